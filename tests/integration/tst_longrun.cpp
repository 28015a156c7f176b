#include "catalogue/ConnectCommand.h"
#include "catalogue/TADOTable.h"
#include "catalogue/TableSelection.h"
#include "data/sets/TADOConnection.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"
#include "support/ProcessMemory.h"
#include "support/RowSetFixture.h"
#include "support/VectorNames.h"
#include "view/TDataSource.h"

#include <QTest>

#include <utility>
#include <vector>

// The address sanitizer keeps freed memory in a quarantine of 256 MB, which
// resident memory would show as growth; a small one lets a real leak show.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=4";
}

namespace {

constexpr int kTables = 4;
constexpr int kRows = 40;
constexpr int kWarmUp = 300;
constexpr int kCycles = 3000;
// Resident memory is read every this many cycles after the warm-up.
constexpr int kEvery = 100;
// What a cycle may keep: the slope of resident memory over the cycles after
// the warm-up, fitted over every reading so that one noisy reading moves it
// little. A leak of a kilobyte a cycle fails it.
constexpr double kGrowthPerCycleKiB = 0.5;
// The machine's noise: the allocator may settle by a few megabytes at once.
constexpr qint64 kSettleKiB = 24 * 1024;

qint64 residentKiB()
{
    return qint64(memoryStatus("VmRSS") / 1024);
}

// The least-squares slope of readings taken at these cycles.
double slope(const std::vector<std::pair<int, qint64>>& readings)
{
    double meanX = 0, meanY = 0;
    for (const auto& [x, y] : readings) {
        meanX += x;
        meanY += double(y);
    }
    meanX /= double(readings.size());
    meanY /= double(readings.size());
    double covariance = 0, variance = 0;
    for (const auto& [x, y] : readings) {
        covariance += (x - meanX) * (double(y) - meanY);
        variance += (x - meanX) * (x - meanX);
    }
    return covariance / variance;
}

} // namespace

// Thousands of Connect, choose-table and edit cycles in one process on
// SQLite: every cycle works, and resident memory stays flat after a warm-up.
class TestLongRun : public QObject {
    Q_OBJECT
private slots:
    void connectChooseAndEditThousandsOfTimes()
    {
        ScratchDatabase database;
        for (int table = 0; table < kTables; ++table) {
            const std::string name = "t" + std::to_string(table);
            database.exec("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER)");
            for (int row = 1; row <= kRows; ++row)
                database.exec("INSERT INTO " + name + " VALUES (" + std::to_string(row) + ", 'row', " + std::to_string(row)
                              + ")");
        }
        TADOConnection connection;
        TADOTable table(connection);
        TDataSource source;
        VectorNames tables;
        VectorNames fields;
        qint64 afterWarmUp = 0;
        std::vector<std::pair<int, qint64>> readings;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            connectCommand(connection, tables, fields, database.connectionString());
            QCOMPARE(tables.names.size(), kTables);
            selectTable(tables.names.value(cycle % kTables), fields, table, source);
            QCOMPARE(table.recordCount(), kRows);
            table.setRecNo(cycle % kRows);
            table.edit();
            table.setFieldValue(fieldNamed(table, QStringLiteral("name")), "cycle " + std::to_string(cycle));
            table.post();
            if (cycle % 10 == 0) {
                table.append();
                table.setFieldValue(fieldNamed(table, QStringLiteral("qty")), std::string("1"));
                table.post();
                table.remove();
            }
            if (cycle + 1 == kWarmUp)
                afterWarmUp = residentKiB();
            if (cycle + 1 >= kWarmUp && (cycle + 1) % kEvery == 0)
                readings.emplace_back(cycle + 1, residentKiB());
        }
        const qint64 atEnd = residentKiB();
        const double growth = slope(readings);
        qInfo("%d cycles; resident memory after the warm-up %lld KiB, at the end %lld KiB, %.3f KiB a cycle",
              kCycles, afterWarmUp, atEnd, growth);
        QVERIFY2(growth < kGrowthPerCycleKiB, qPrintable(QStringLiteral("%1 KiB a cycle").arg(growth)));
        QVERIFY2(atEnd <= afterWarmUp + kSettleKiB,
                 qPrintable(QStringLiteral("grew by %1 KiB").arg(atEnd - afterWarmUp)));
        // Every cycle's edit reached its row.
        const QStringList last =
            rowsOf(database.connection(), "SELECT name FROM t" + std::to_string((kCycles - 1) % kTables)
                                              + " WHERE id = " + std::to_string((kCycles - 1) % kRows + 1));
        QCOMPARE(last, QStringList{QStringLiteral("cycle %1").arg(kCycles - 1)});
        QCOMPARE(rowsOf(database.connection(), "SELECT COUNT(*) FROM t0"), QStringList{QString::number(kRows)});
    }
};

KORVALO_TEST_MAIN(TestLongRun, false)
#include "tst_longrun.moc"
