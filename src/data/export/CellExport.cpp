#include "data/export/CellExport.h"

#include "data/export/DelimitedText.h"
#include "data/sets/TDataSet.h"

CellValue exportedText(TDataSet& dataSet, qsizetype row, const TField& field, ValueText style)
{
    if (showsTypeNameOnly(field.dataType())) {
        const CellValue value = dataSet.wholeValue(row, field);
        if (!value || !isBinary(field.dataType()))
            return value;
        return hexText(*value);
    }
    const CellView view = dataSet.cell(row, field);
    if (view.null)
        return std::nullopt;
    if (style == ValueText::AsStored)
        return std::string(view.text);
    return field.displayText(view).toStdString();
}
