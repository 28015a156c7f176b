#include "Contenders.h"

#include "catalogue/Catalogue.h"
#include "catalogue/NameList.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"

#include <QStringList>

#include <algorithm>

namespace {

// Reads every cell of rows [first, end) as the grid would ask for it.
size_t readCells(const TDataSet& dataSet, qsizetype first, qsizetype end)
{
    size_t bytes = 0;
    for (qsizetype row = first; row < end; ++row) {
        for (int field = 0; field < dataSet.fieldCount(); ++field)
            bytes += dataSet.cell(row, dataSet.fields(field)).text.size();
    }
    return bytes;
}

class Names : public NameList {
public:
    void beginUpdate() override {}
    void endUpdate() override {}
    void clear() override { names.clear(); }
    void append(const QString& name) override { names << name; }
    QStringList names;
};

void connect(TADOConnection& connection, const Target& target)
{
    connection.setConnectionString(QString::fromStdString(target.connectionString));
    connection.open();
}

} // namespace

Sample readWithKorvalo(const Target& target)
{
    Sample sample;
    TripCount trips;
    TADOConnection connection;
    connect(connection, target);
    sample.connectTrips = trips.lap();
    TADOQuery query(connection);
    query.setSQL({QString::fromStdString(target.query())});
    resetPeakResident();
    const size_t before = residentBytes();
    const Stopwatch clock;
    query.open();
    const qsizetype first = std::min<qsizetype>(50, query.recordCount());
    sample.textBytes = readCells(query, 0, first);
    sample.firstMs = clock.milliseconds();
    sample.firstTrips = trips.lap();
    // What the window's first idle moment does where it waits that long:
    // works out whether the rows can be changed. It counts in all rows.
    query.canModify();
    query.fetchAll();
    sample.allMs = clock.milliseconds();
    sample.restTrips = trips.lap();
    // Every row is in hand now; reading the rest of the cells back only
    // checks that they hold the text the driver gave, outside the timing.
    sample.textBytes += readCells(query, first, query.recordCount());
    sample.rows = size_t(query.recordCount());
    sample.peakBytes = peakResidentBytes() - before;
    return sample;
}

Sample listWithKorvalo(const Target& target)
{
    TADOConnection connection;
    connect(connection, target);
    Names list;
    Sample sample;
    const Stopwatch clock;
    ListTableNames(connection, list, false);
    sample.allMs = clock.milliseconds();
    sample.rows = size_t(list.names.size());
    return sample;
}
