#include "data/export/CellExport.h"

#include "data/export/DelimitedText.h"
#include "data/sets/TDataSet.h"

CellValue exportedText(TDataSet& dataSet, qsizetype row, const TField& field, ValueText style)
{
    // Long text and binary are not held with the rows.
    if (showsTypeNameOnly(field.dataType()))
        return exportedValue(field, dataSet.wholeValue(row, field), style);
    return exportedValue(field, dataSet.cell(row, field).value(), style);
}

CellValue exportedValue(const TField& field, CellValue value, ValueText style)
{
    if (!value)
        return value;
    if (isBinary(field.dataType()))
        return hexText(*value);
    // A BIT(1) column's driver gives a raw byte.
    if (style == ValueText::AsStored && field.dataType() == FieldType::Boolean && value->size() == 1
        && static_cast<unsigned char>((*value)[0]) <= 1)
        return std::string((*value)[0] ? "1" : "0");
    // Other text goes as it is stored, so a value of megabytes is not
    // converted twice over.
    if (style == ValueText::AsStored || !hasRegionalForm(field.dataType()))
        return value;
    return field.editText(CellView{*value, false, false}).toStdString();
}

bool exportConverts(const TField& field, ValueText style)
{
    const FieldType type = field.dataType();
    return isBinary(type) || type == FieldType::Boolean
        || (style == ValueText::AsShown && hasRegionalForm(type));
}
