#include "data/export/RowsExport.h"

#include "core/Exception.h"
#include "data/sets/TDataSet.h"

#include <QIODevice>
#include <QSaveFile>

namespace {

// Progress is told often enough for a smooth bar, rarely enough to cost
// nothing measurable.
constexpr qsizetype progressEvery = 256;

void write(QIODevice& device, const std::string& text)
{
    if (device.write(text.data(), qint64(text.size())) != qint64(text.size()))
        throw Exception("The rows cannot be written: " + device.errorString().toStdString());
}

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
    // Rows held after a failed read are only part of the row set.
    if (const std::exception_ptr failure = dataSet.readFailure())
        std::rethrow_exception(failure);
    write(device, titleLine(dataSet, delimiter));
    for (qsizetype row = 0;; ++row) {
        // Progress may run the event loop; the rows must still be there.
        if (!dataSet.Active())
            throw Exception("The rows were closed before all of them were written.");
        if (row % progressEvery == 0 && !progress(row, dataSet.recordCount(), dataSet.allRowsRead()))
            return false;
        if (!dataSet.readRecord(row))
            break;
        write(device, rowLine(dataSet, row, delimiter, style));
    }
    // Reading may also have failed in idle time, while progress ran the
    // event loop: the rows then ended short of the row set's end.
    dataSet.requireAllRows();
    return progress(dataSet.recordCount(), dataSet.recordCount(), true);
}

bool saveRowsAsCsv(TDataSet& dataSet, const QString& path, const RowProgress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception("Cannot save to " + path.toStdString() + ": " + file.errorString().toStdString());
    // An unfinished QSaveFile removes its temporary file when it goes.
    if (!writeAllRows(dataSet, file, Delimiter::Comma, ValueText::AsStored, progress))
        return false;
    if (!file.commit())
        throw Exception("Cannot save to " + path.toStdString() + ": " + file.errorString().toStdString());
    return true;
}
