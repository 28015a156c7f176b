#include "data/export/RowsExport.h"

#include "core/Exception.h"
#include "data/export/LineWriter.h"
#include "data/sets/FieldType.h"
#include "data/sets/RowReading.h"
#include "data/sets/TDataSet.h"

#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

// Progress is told often enough for a smooth bar, rarely enough to cost
// nothing measurable.
constexpr qsizetype progressEvery = 256;

} // namespace

std::string titleLine(const TDataSet& dataSet, Delimiter delimiter)
{
    std::vector<CellValue> titles;
    for (int index = 0; index < dataSet.fieldCount(); ++index)
        titles.emplace_back(dataSet.fields(index).FieldName().toStdString());
    return delimitedLine(titles, delimiter);
}

std::string rowLine(TDataSet& dataSet, qsizetype row, Delimiter delimiter, ValueText style)
{
    std::vector<CellValue> values;
    for (int index = 0; index < dataSet.fieldCount(); ++index)
        values.push_back(exportedText(dataSet, row, dataSet.fields(index), style));
    return delimitedLine(values, delimiter);
}

bool writeAllRows(TDataSet& dataSet, QIODevice& device, Delimiter delimiter, ValueText style,
                  const RowProgress& progress)
{
    // Fails with the read's failure where the rows held are only a part.
    const std::unique_ptr<RowReading> rows = dataSet.readAgain();
    // Kept apart from the data set, which progress may close.
    std::vector<TField> fields;
    for (int index = 0; index < dataSet.fieldCount(); ++index)
        fields.push_back(dataSet.fields(index));
    LineWriter writer(device, std::move(fields), delimiter, style);
    writer.appendText(titleLine(dataSet, delimiter));
    for (qsizetype told = -progressEvery;;) {
        const qsizetype written = writer.rows();
        if (written - told >= progressEvery) {
            told = written;
            // The total is the data set's row count once it holds every row;
            // the rows read again may have changed since, so never below.
            if (!progress(written, std::max(dataSet.recordCount(), written), dataSet.allRowsRead()))
                return false;
            // The statement reads through the data set's connection.
            if (!dataSet.Active())
                throw Exception("The rows were closed before all of them were written.");
        }
        if (rows->readBlock(writer) == 0)
            break;
    }
    writer.flush();
    return progress(writer.rows(), writer.rows(), true);
}

bool saveRowsAsCsv(TDataSet& dataSet, const QString& path, const RowProgress& progress)
{
    QSaveFile file(path);
    // Unbuffered: the writer's own blocks reach the file as they are, so that
    // a failing write tells its reason there, not as an unknown error at the
    // commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Exception("Cannot save to " + path.toStdString() + ": " + file.errorString().toStdString());
    // An unfinished QSaveFile removes its temporary file when it goes.
    if (!writeAllRows(dataSet, file, Delimiter::Comma, ValueText::AsStored, progress))
        return false;
    if (!file.commit())
        throw Exception("Cannot save to " + path.toStdString() + ": " + file.errorString().toStdString());
    return true;
}
