#include "Contenders.h"

#include "catalogue/Catalogue.h"
#include "catalogue/NameList.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <vector>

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
    void appendTable(const QString& name, const odbc::TableName&) override { names << name; }
    QStringList names;
};

void connect(TADOConnection& connection, const Target& target)
{
    connection.setConnectionString(QString::fromStdString(target.connectionString));
    connection.open();
}

// Opens the data set as the window does and reads every row.
template <typename DataSet, typename Choose>
Sample readWith(const Target& target, Choose choose)
{
    Sample sample;
    TripCount trips;
    TADOConnection connection;
    connect(connection, target);
    sample.connectTrips = trips.lap();
    DataSet dataSet(connection);
    choose(dataSet);
    resetPeakResident();
    const size_t before = residentBytes();
    const Stopwatch clock;
    dataSet.open();
    const qsizetype first = std::min<qsizetype>(50, dataSet.recordCount());
    sample.textBytes = readCells(dataSet, 0, first);
    sample.firstMs = clock.milliseconds();
    sample.firstTrips = trips.lap();
    // What the window's first idle moment does where it waits that long:
    // works out whether the rows can be changed. It counts in all rows.
    dataSet.canModify();
    dataSet.fetchAll();
    sample.allMs = clock.milliseconds();
    sample.restTrips = trips.lap();
    // Every row is in hand now; reading the rest of the cells back only
    // checks that they hold the text the driver gave, outside the timing.
    sample.textBytes += readCells(dataSet, first, dataSet.recordCount());
    sample.rows = size_t(dataSet.recordCount());
    sample.peakBytes = peakResidentBytes() - before;
    return sample;
}

} // namespace

Sample readWithKorvalo(const Target& target)
{
    return readWith<TADOQuery>(target, [&](TADOQuery& query) { query.setSQL({QString::fromStdString(target.query())}); });
}

// As a click on the table's name in the list opens it.
Sample readTableWithKorvalo(const Target& target)
{
    return readWith<TADOTable>(target, [&](TADOTable& table) { table.setTableName(QString::fromStdString(target.table)); });
}

// Opens a query as the window does and leaves the rest of the rows to the
// idle reading, while a timer due every millisecond, as a key typed would
// be, sees how long each slice holds the event loop.
Sample idleWithKorvalo(const Target& target)
{
    Sample sample;
    TADOConnection connection;
    connect(connection, target);
    TADOQuery query(connection);
    query.setSQL({QString::fromStdString(target.query())});
    const Stopwatch clock;
    query.open();
    sample.firstMs = clock.milliseconds();
    std::vector<double> holds;
    QElapsedTimer sinceTick;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        holds.push_back(double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.start();
        if (query.allRowsRead())
            loop.quit();
    });
    sinceTick.start();
    tick.start();
    loop.exec();
    sample.allMs = clock.milliseconds();
    sample.rows = size_t(query.recordCount());
    if (!holds.empty()) {
        std::sort(holds.begin(), holds.end());
        sample.holdMedianMs = holds[holds.size() / 2];
        sample.holdLongestMs = holds.back();
    }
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
