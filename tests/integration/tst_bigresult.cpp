// A result several times the row memory budget (a small one given by the
// test): read to its end through a table data set, every row read back
// whole, edits of rows in the temporary file, the file gone after close and
// after a kill, and a full disk stopping the reading once, after which
// nothing takes the rows read for the whole result.
#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "catalogue/TADOTable.h"
#include "data/sets/ReadWatch.h"
#include "odbc/Connection.h"
#include "odbc/Environment.h"
#include "odbc/OdbcApi.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/Failure.h"
#include "support/HangGuard.h"
#include "support/ProcessMemory.h"
#include "support/FieldAccess.h"
#include "support/SpillTrace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <map>
#include <chrono>
#include <functional>
#include <memory>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 80000;
constexpr size_t kBudget = size_t(4) << 20;
// Set in the child process that holds a result until it is killed.
const char* const kChildVariable = "KORVALO_SPILL_CHILD_CONNECTION";

// Row n: id n, a: n % 200 times one letter (longer texts would be memos), b: NULL for every fifth row.
std::string expectedA(long long id)
{
    return std::string(size_t(id % 200), char('a' + id % 26));
}

CellValue expectedB(long long id)
{
    return id % 5 == 0 ? CellValue() : CellValue("b" + std::to_string(id * 7));
}

void fill(ScratchDatabase& database)
{
    database.exec("CREATE TABLE spill (id INTEGER PRIMARY KEY, a VARCHAR(200), b VARCHAR(40))");
    const std::string numbers = numbersUpTo(currentDriver(), kRows);
    switch (currentDriver()) {
    case Driver::SQLite:
        database.exec("INSERT INTO spill SELECT n, replace(substr('" + std::string(200, ' ')
                      + "', 1, n % 200), ' ', substr('abcdefghijklmnopqrstuvwxyz', n % 26 + 1, 1)),"
                        " CASE WHEN n % 5 = 0 THEN NULL ELSE 'b' || (n * 7) END FROM " + numbers);
        break;
    case Driver::PostgreSQL:
        database.exec("INSERT INTO spill SELECT n, repeat(chr(97 + n % 26), n % 200),"
                      " CASE WHEN n % 5 = 0 THEN NULL ELSE 'b' || (n * 7) END FROM " + numbers);
        break;
    case Driver::MariaDB:
        database.exec("INSERT INTO spill SELECT n, REPEAT(CHAR(97 + n % 26 USING ascii), n % 200),"
                      " CASE WHEN n % 5 = 0 THEN NULL ELSE CONCAT('b', n * 7) END FROM " + numbers);
        break;
    }
}

struct Korvalo {
    explicit Korvalo(const QString& connectionString)
    {
        connection.setConnectionString(connectionString);
        table.setTableName(QStringLiteral("spill"));
        table.setRowMemoryBudget(kBudget);
    }
    TADOConnection connection;
    TADOTable table{connection};
};

// Every row of the data set holds its id's values byte for byte, read in a
// random order, and every id is there once; empty when so.
QString differences(const TDataSet& table, qsizetype rows)
{
    const TField& id = fieldNamed(table, QStringLiteral("id"));
    const TField& a = fieldNamed(table, QStringLiteral("a"));
    const TField& b = fieldNamed(table, QStringLiteral("b"));
    std::vector<qsizetype> order(size_t(rows), 0);
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::shuffle(order.begin(), order.end(), std::mt19937(15));
    std::vector<bool> seen(size_t(kRows) + 1);
    for (qsizetype row : order) {
        const long long number = std::stoll(std::string(table.cell(row, id).text));
        if (number < 1 || number > kRows || seen[size_t(number)])
            return QStringLiteral("row %1: id %2 out of place").arg(row).arg(number);
        seen[size_t(number)] = true;
        if (table.cell(row, a).value() != CellValue(expectedA(number)) || table.cell(row, b).value() != expectedB(number))
            return QStringLiteral("row %1 (id %2) differs").arg(row).arg(number);
    }
    return {};
}

// The rows held once a few idle slices in a row add none.
qsizetype rowsOnceIdle(const TDataSet& table)
{
    qsizetype rows = -1;
    for (int still = 0; still < 20; ++still) {
        QTest::qWait(25);
        if (table.recordCount() != rows) {
            rows = table.recordCount();
            still = 0;
        }
    }
    return rows;
}

// The full disk: the temporary file stops growing past a few megabytes.
constexpr size_t kFileLimit = size_t(3) << 20;

QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no failure>");
}

// Opens the table with the temporary file limited and reads to the end, as
// Ctrl+End does, into the limit; returns the read's message, the limit
// lifted.
QString failReadingAll(TADOTable& table)
{
    const FileSizeLimit limit(kFileLimit);
    table.open();
    return messageOf([&] { table.fetchAll(); });
}

bool copyAll(TDataSet& table, QByteArray& text)
{
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    return writeAllRows(table, buffer, Delimiter::Tab, ValueText::AsShown, [](qsizetype, qsizetype, bool) { return true; });
}

qsizetype rowOfId(const TDataSet& table, long long wanted)
{
    const TField& id = fieldNamed(table, QStringLiteral("id"));
    for (qsizetype row = 0; row < table.recordCount(); ++row) {
        if (table.cell(row, id).text == std::to_string(wanted))
            return row;
    }
    return -1;
}

// The wide value of oneWideValueGoesToTheFile, far above the budget.
constexpr size_t kWide = size_t(40) << 20;
// Set in a child process that reads the wide value's table and reports the
// growth of its peak memory: "bare" or "korvalo".
const char* const kWideReadVariable = "KORVALO_WIDE_READ";
const char* const kWidePeakLine = "wide peak ";

// The least any reader needs: every row fetched and column a read with
// SQLGetData into one buffer of the wide value's length.
void readBare(const std::string& connectionString)
{
    odbc::Connection connection(*odbc::Environment::instance());
    connection.open(connectionString);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kWide + 1);
    odbc::Statement statement = connection.statement();
    resetPeakMemory();
    const size_t before = memoryStatus("VmRSS");
    statement.execDirect("SELECT id, a, b FROM spill");
    while (statement.fetch()) {
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(odbc::api().SQLGetData(statement.handle(), 2, SQL_C_CHAR, buffer.get(),
                                                  SQLLEN(kWide + 1), &indicator)))
            throw std::runtime_error("the bare read failed");
    }
    std::printf("%s%zu %zu\n", kWidePeakLine, memoryStatus("VmHWM") - before, std::max(memoryStatus("VmRSS"), before) - before);
}

void readWithKorvalo(const std::string& connectionString)
{
    Korvalo korvalo(QString::fromStdString(connectionString));
    korvalo.connection.open();
    resetPeakMemory();
    const size_t before = memoryStatus("VmRSS");
    korvalo.table.open();
    korvalo.table.fetchAll();
    if (korvalo.table.recordCount() != 3)
        throw std::runtime_error("the table was not read whole");
    std::printf("%s%zu %zu\n", kWidePeakLine, memoryStatus("VmHWM") - before, std::max(memoryStatus("VmRSS"), before) - before);
}

// In the child: reads as the reader says and prints the peak's growth.
void reportWidePeak(const QString& reader, const std::string& connectionString)
{
    if (reader == QStringLiteral("bare"))
        readBare(connectionString);
    else
        readWithKorvalo(connectionString);
    std::fflush(stdout);
}

// The sanitizer build does not weigh memory.
#ifndef __SANITIZE_ADDRESS__
struct Growth {
    size_t peak = 0;
    size_t resident = 0;
};

// Runs a child process that reads the wide value's table as the reader says;
// returns the growth of its peak and resident memory, zero when it gave none.
Growth widePeakOf(const char* reader, const QString& connectionString)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), connectionString);
    environment.insert(QString::fromLatin1(kWideReadVariable), QString::fromLatin1(reader));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("oneWideValueGoesToTheFile:") + QString::fromUtf8(QTest::currentDataTag())});
    if (!child.waitForFinished(300000))
        child.kill();
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> figures = line.mid(qsizetype(std::strlen(kWidePeakLine))).split(' ');
        if (line.startsWith(kWidePeakLine) && figures.size() == 2)
            return {size_t(figures[0].toULongLong()), size_t(figures[1].toULongLong())};
    }
    qWarning("the %s reader gave no peak: %s", reader, child.readAllStandardError().constData());
    return {};
}
#endif

} // namespace

class TestBigResult : public QObject {
    Q_OBJECT

    // The filled table for the tests that only read it, or whose writes
    // must be refused.
    std::unique_ptr<ScratchDatabase> shared;

    ScratchDatabase& filled()
    {
        if (!shared) {
            shared = std::make_unique<ScratchDatabase>();
            fill(*shared);
        }
        return *shared;
    }

private slots:
    void cleanupTestCase() { shared.reset(); }

    void readsAResultLargerThanTheBudget()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        ScratchDatabase database;
        fill(database);
        SpillFolder folder;
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        table.open();
        table.fetchAll();
        QCOMPARE(table.recordCount(), qsizetype(kRows));
        // The file is open and mapped, but has no name.
        const QStringList held = heldFilesIn(folder.path());
        QVERIFY(!held.isEmpty());
        QVERIFY2(held.first().endsWith(QStringLiteral("(deleted)")), qPrintable(held.join(QLatin1Char('\n'))));
        QCOMPARE(namesIn(folder.path()), QStringList());
        const QString differs = differences(table, kRows);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));

        // A row long since in the file is edited and posted as any other.
        const qsizetype row = rowOfId(table, 10);
        QVERIFY(row >= 0);
        table.setRecNo(row);
        table.edit();
        table.setFieldValue(fieldNamed(table, QStringLiteral("b")), std::string("edited"));
        table.post();
        QCOMPARE(shownText(table, row, QStringLiteral("b")), QStringLiteral("edited"));
        QCOMPARE(shownText(table, row, QStringLiteral("a")), QString::fromStdString(expectedA(10)));
        odbc::Statement check = database.connection().statement();
        check.execDirect("SELECT b FROM spill WHERE id = 10");
        QVERIFY(check.fetch());
        QCOMPARE(check.text(1), CellValue("edited"));

        table.close();
        QCOMPARE(heldFilesIn(folder.path()), QStringList());
        QCOMPARE(namesIn(folder.path()), QStringList());
    }

    // With no budget given, a table larger than the default one is read to
    // its end: what the budget cannot hold moves to the file, and the peak
    // memory stays near the budget, not the table.
    void readsATableOverTheDefaultBudget()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        if (currentDriver() != Driver::SQLite)
            QSKIP("the budget is the store's own; the fastest driver to fill is enough");
        constexpr size_t kDefaultBudget = size_t(256) << 20;
        constexpr int kWideRows = 180000;
        constexpr size_t kTableBytes = size_t(kWideRows) * 10 * 200;
        static_assert(kTableBytes > kDefaultBudget + (size_t(64) << 20));
        ScratchDatabase database;
        // Ten columns of 200 characters: wider ones would be memos, which
        // are read on demand and not held.
        std::string columns, values;
        for (int column = 0; column < 10; ++column) {
            columns += ", v" + std::to_string(column) + " VARCHAR(200)";
            values += ", printf('%08d', n) || hex(zeroblob(96))";
        }
        database.exec("CREATE TABLE wide (id INTEGER PRIMARY KEY" + columns + ")");
        database.exec("INSERT INTO wide SELECT n" + values + " FROM " + numbersUpTo(Driver::SQLite, kWideRows));
        SpillFolder folder;
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("wide"));
        resetPeakMemory();
        const size_t before = memoryStatus("VmRSS");
        table.open();
        table.fetchAll();
        const size_t peak = memoryStatus("VmHWM");
        QCOMPARE(table.recordCount(), qsizetype(kWideRows));
        for (const int id : {1, kWideRows / 2, kWideRows}) {
            const qsizetype row = id - 1;
            QCOMPARE(shownText(table, row, QStringLiteral("id")), QString::number(id));
            for (const char* column : {"v0", "v9"})
                QCOMPARE(shownText(table, row, QLatin1String(column)),
                         QString::number(id).rightJustified(8, u'0') + QString(192, u'0'));
        }
        const qint64 inFile = heldFileBytesIn(folder.path());
        qInfo("%zu bytes of values: %lld bytes in the file, peak memory %zu bytes above the start", kTableBytes,
              inFile, peak - before);
        // All the budget cannot hold, and not much more.
        QVERIFY2(inFile >= qint64(kTableBytes - kDefaultBudget) && inFile < qint64(kTableBytes - kDefaultBudget / 2),
                 qPrintable(QString::number(inFile)));
#ifndef __SANITIZE_ADDRESS__
        // The budget, the row index and the driver's buffers; not the table.
        QVERIFY2(peak - before < kDefaultBudget + (size_t(48) << 20), qPrintable(QString::number(peak - before)));
#endif
        table.close();
        QCOMPARE(heldFilesIn(folder.path()), QStringList());
    }

    // A value far wider than its column's declared size and than the budget
    // is read whole, goes to the file at once and reads back whole, in the
    // grid and in an export; a later one comes through the column's widened
    // buffer. The driver holds copies of its own while a value is read, so
    // the peak memory of reading the table is measured against a bare read
    // of the same rows through the same driver into one buffer of the
    // value's length, each in a fresh child process: beyond that, only the
    // budget and half a value may be added. Ids of the rows whose column a
    // is wide.
    void oneWideValueGoesToTheFile_data()
    {
        QTest::addColumn<QList<int>>("wideIds");
        QTest::newRow("one value") << QList<int>{2};
        QTest::newRow("two rows") << QList<int>{2, 3};
    }

    void oneWideValueGoesToTheFile()
    {
        const QString wideReader = qEnvironmentVariable(kWideReadVariable);
        if (!wideReader.isEmpty()) {
            reportWidePeak(wideReader, qEnvironmentVariable(kChildVariable).toStdString());
            return;
        }
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        if (currentDriver() != Driver::SQLite)
            QSKIP("SQLite keeps a value longer than its declared size");
        QFETCH(QList<int>, wideIds);
        const auto a = [&](int id, const char* shortText) {
            return wideIds.contains(id) ? "hex(zeroblob(" + std::to_string(kWide / 2) + "))"
                                        : "'" + std::string(shortText) + "'";
        };
        ScratchDatabase database;
        database.exec("CREATE TABLE spill (id INTEGER PRIMARY KEY, a VARCHAR(10), b VARCHAR(10))");
        database.exec("INSERT INTO spill VALUES (1, 'x', 'y'), (2, " + a(2, "v") + ", 'z'), (3, " + a(3, "w")
                      + ", NULL)");
        SpillFolder folder;
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        table.open();
        table.fetchAll();
        QCOMPARE(table.recordCount(), qsizetype(3));
        QByteArray text;
        QVERIFY(copyAll(table, text));
        const QList<QByteArray> lines = text.split('\n');
        for (const int id : {2, 3}) {
            const qsizetype row = rowOfId(table, id);
            QVERIFY(row >= 0);
            const std::string_view value = table.cell(row, fieldNamed(table, QStringLiteral("a"))).text;
            const QByteArray start = QByteArray::number(id) + '\t';
            if (!wideIds.contains(id)) {
                QCOMPARE(value, std::string_view(id == 2 ? "v" : "w"));
                continue;
            }
            QVERIFY2(value.size() == kWide && value.find_first_not_of('0') == std::string_view::npos,
                     qPrintable(QString::number(id)));
            const QByteArray wideLine = start + QByteArray(qsizetype(kWide), '0') + '\t';
            QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) { return line.startsWith(wideLine); }),
                     qPrintable(QString::number(id)));
        }
#ifdef __SANITIZE_ADDRESS__
        QSKIP("memory figures mean nothing under the sanitizer");
#else
        const size_t bare = widePeakOf("bare", database.connectionString()).peak;
        const Growth read = widePeakOf("korvalo", database.connectionString());
        qInfo("peak memory grew by %zu bytes reading the table, %zu in a bare read, for values of %zu;"
              " %zu stayed resident",
              read.peak, bare, kWide, read.resident);
        // Both reads hold a value at least once: the figures are real.
        QVERIFY2(bare >= kWide && read.peak >= kWide, qPrintable(QStringLiteral("%1, %2").arg(bare).arg(read.peak)));
        QVERIFY2(read.peak < bare + kBudget + kWide / 2,
                 qPrintable(QStringLiteral("%1 against %2 bare").arg(read.peak).arg(bare)));
        // Nothing of the values stays in memory once they are stored.
        QVERIFY2(read.resident < kBudget + kWide / 2, qPrintable(QString::number(read.resident)));
#endif
    }

    // A process killed while it holds a spilled result leaves nothing in the
    // folder: the file never had a name there. Without $TMPDIR the file goes
    // to the user's cache folder (the child's own temporary folders go to
    // /tmp, and stay there after the kill).
    void killedProcessLeavesNoFile()
    {
        const QString childConnection = qEnvironmentVariable(kChildVariable);
        if (!childConnection.isEmpty()) {
            Korvalo korvalo(childConnection);
            korvalo.table.open();
            korvalo.table.fetchAll();
            std::printf("spill ready %lld\n", static_cast<long long>(korvalo.table.recordCount()));
            std::fflush(stdout);
            QTest::qWait(600000);
            return;
        }
        ScratchDatabase database;
        fill(database);
        QTemporaryDir folder;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("TMPDIR"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.path());
        environment.insert(QString::fromLatin1(kChildVariable), database.connectionString());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("killedProcessLeavesNoFile")});
        // Generous: a sanitizer build on a busy machine reads slowly.
        QByteArray output;
        const QDeadlineTimer deadline(std::chrono::minutes(10));
        while (!output.contains("spill ready") && !deadline.hasExpired() && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(1000);
            output += child.readAllStandardOutput();
        }
        QVERIFY2(output.contains(QStringLiteral("spill ready %1").arg(kRows).toUtf8()),
                 output.constData());
        const QStringList held = heldFilesIn(folder.path(), child.processId());
        QVERIFY(!held.isEmpty());
        QVERIFY2(namesIn(folder.path()).isEmpty(), qPrintable(namesIn(folder.path()).join(QLatin1Char(' '))));
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(namesIn(folder.path()), QStringList());
    }

    // Left alone, the rows are read as far as their memory budget and no
    // further: nothing goes to the file, however long the window waits, and
    // the rest comes when asked for.
    void idleReadingStopsAtTheMemoryBudget()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        ScratchDatabase& database = filled();
        SpillFolder folder;
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        QSignalSpy failures(&table, &TCustomADODataSet::readFailed);
        table.open();
        const qsizetype rows = rowsOnceIdle(table);
        qInfo("idle reading held %lld of %d rows", static_cast<long long>(rows), kRows);
        QVERIFY(rows > 0 && rows < kRows);
        QVERIFY(!table.allRowsRead());
        QCOMPARE(heldFilesIn(folder.path()), QStringList());
        QCOMPARE(failures.count(), 0);
        // Asked for, the rest arrives whole, in the file.
        table.fetchAll();
        QCOMPARE(table.recordCount(), qsizetype(kRows));
        QVERIFY(!heldFilesIn(folder.path()).isEmpty());
        const QString differs = differences(table, kRows);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // A reader left alone past its budget keeps no one from writing: where
    // an open cursor would lock the file (SQLite outside write-ahead
    // logging), it is closed, and the rest is read after the last row read,
    // as the table then stands. Elsewhere the cursor reads on as it opened.
    void anIdleReaderLetsOthersWriteAndReadsOnExactly()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        ScratchDatabase database;
        fill(database);
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        table.open();
        const qsizetype rows = rowsOnceIdle(table);
        QVERIFY(rows > 0 && rows < kRows);
        {
            const HangGuard guard("another connection writing beside an idle reader", std::chrono::seconds(20));
            database.exec("UPDATE spill SET b = 'theirs' WHERE id = 1 OR id = " + std::to_string(kRows));
            database.exec("INSERT INTO spill (id, a, b) VALUES (" + std::to_string(kRows + 1) + ", 'x', 'new')");
        }
        table.fetchAll();
        const bool asItStands = currentDriver() == Driver::SQLite;
        QCOMPARE(table.recordCount(), qsizetype(asItStands ? kRows + 1 : kRows));
        const TField& id = fieldNamed(table, QStringLiteral("id"));
        const TField& b = fieldNamed(table, QStringLiteral("b"));
        // b by id, each id once; SQLite reads in the row identifier's order.
        std::map<long long, CellValue> shown;
        for (qsizetype row = 0; row < table.recordCount(); ++row) {
            const long long number = std::stoll(std::string(table.cell(row, id).text));
            if (shown.count(number) != 0 || (asItStands && number != row + 1))
                QFAIL(qPrintable(QStringLiteral("row %1 holds id %2").arg(row).arg(number)));
            shown[number] = table.cell(row, b).value();
        }
        QCOMPARE(qsizetype(shown.size()), table.recordCount());
        QCOMPARE(shown.begin()->first, 1LL);
        QCOMPARE(shown.rbegin()->first, (long long)table.recordCount());
        QCOMPARE(shown[1], expectedB(1));
        QCOMPARE(shown[kRows], asItStands ? CellValue("theirs") : expectedB(kRows));
        if (asItStands)
            QCOMPARE(shown[kRows + 1], CellValue("new"));
    }

    // A read the user asked for stops where its watch says so, also one that
    // goes on after its cursor was closed at the budget: the rows read stay,
    // and what needs every row says why it has not got them.
    void aWatchedReadStopsWhenTheWatchSays()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        struct StopAtThird final : ReadWatch {
            int blocks = 0;
            int starts = 0;
            int ends = 0;
            void started() override { ++starts; }
            bool goOn() override { return ++blocks < 3; }
            void ended() override { ++ends; }
        } watch;
        ScratchDatabase& database = filled();
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        table.setReadWatch(&watch);
        table.open();
        const qsizetype idle = rowsOnceIdle(table);
        const QString message = failure([&] { table.fetchAll(); });
        QVERIFY2(message.startsWith(QStringLiteral("Reading was stopped (Esc) after %1 rows").arg(table.recordCount())),
                 qPrintable(message));
        QCOMPARE(watch.blocks, 3);
        QCOMPARE(watch.starts, 1);
        QCOMPARE(watch.ends, 1);
        QVERIFY(table.recordCount() > idle && table.recordCount() < kRows);
        QVERIFY(!table.allRowsRead());
        const QString again = failure([&] { table.requireAllRows(); });
        QCOMPARE(again, message);
        const QString differs = differences(table, table.recordCount());
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // The file cannot grow: reading to the end stops with the message, and
    // the rows read stay whole and usable.
    void fullDiskStopsReadingOnce()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        ScratchDatabase database;
        fill(database);
        SpillFolder folder;
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        QSignalSpy failures(&table, &TCustomADODataSet::readFailed);
        const QString message = failReadingAll(table);
        QCOMPARE(failures.count(), 0);
        QVERIFY(!table.allRowsRead());
        qInfo("%s", qPrintable(message));
        const qsizetype rows = table.recordCount();
        QVERIFY(rows > 0 && rows < kRows);
        QVERIFY2(message.contains(QStringLiteral("Reading stopped after %1 rows").arg(rows))
                     && message.contains(QString::fromUtf8(std::strerror(EFBIG))),
                 qPrintable(message));
        table.last();
        QCOMPARE(table.recNo(), rows - 1);
        // Nothing reads on behind the failure, nor reports it again.
        QTest::qWait(50);
        QCOMPARE(failures.count(), 0);
        QCOMPARE(table.recordCount(), rows);
        const QString differs = differences(table, rows);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        table.close();
        QCOMPARE(heldFilesIn(folder.path()), QStringList());
    }

    // Copying and saving every row read them on a statement of their own:
    // the data set does not read its rest for them, and every row leaves
    // exactly.
    void takingAllRowsOutLeavesTheDataSetsRowsUnread_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("copy") << false;
        QTest::newRow("save as CSV") << true;
    }
    void takingAllRowsOutLeavesTheDataSetsRowsUnread()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        QFETCH(bool, save);
        ScratchDatabase& database = filled();
        SpillFolder spill;
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        QSignalSpy idleFailures(&table, &TCustomADODataSet::readFailed);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rows.csv"));
        QByteArray text;
        table.open();
        const qsizetype opened = table.recordCount();
        QVERIFY(opened < kRows);
        if (save)
            QVERIFY(saveRowsAsCsv(table, path, [](qsizetype, qsizetype, bool) { return true; }));
        else
            QVERIFY(copyAll(table, text));
        QCOMPARE(table.recordCount(), opened);
        QVERIFY(!table.allRowsRead());
        QCOMPARE(idleFailures.count(), 0);
        if (save) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            text = file.readAll();
        }
        const char* const lineEnd = save ? "\r\n" : "\n";
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), kRows + 2);
        QCOMPARE(lines.first() + '\n', QByteArray("id") + (save ? ',' : '\t') + "a" + (save ? ',' : '\t') + "b" + lineEnd);
        std::vector<bool> seen(size_t(kRows) + 1);
        for (qsizetype line = 1; line <= kRows; ++line) {
            const QList<QByteArray> values = (lines[line] + '\n').chopped(qstrlen(lineEnd)).split(save ? ',' : '\t');
            QCOMPARE(values.size(), 3);
            const long long id = values[0].toLongLong();
            QVERIFY(id >= 1 && id <= kRows && !seen[size_t(id)]);
            seen[size_t(id)] = true;
            // Empty text is quoted in CSV, bare on the clipboard; NULL is empty.
            const std::string a = expectedA(id);
            QCOMPARE(values[1].toStdString(), a.empty() && save ? std::string("\"\"") : a);
            QCOMPARE(values[2].toStdString(), expectedB(id).value_or(std::string()));
        }
    }

    // Saving and copying all rows after a failed read fail with the read's
    // message and leave no file and no text, however often they are tried;
    // the rows read stay browsable.
    void takingAllRowsOutFailsOnAFailedRead()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        // Made before the spill folder, which goes at the end of the case.
        ScratchDatabase& database = filled();
        SpillFolder spill;
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        QByteArray copied;
        const QString message = failReadingAll(table);
        QVERIFY2(message.startsWith(QStringLiteral("Reading stopped after")), qPrintable(message));
        const qsizetype rows = table.recordCount();
        QVERIFY(rows > 0 && rows < kRows);
        QVERIFY(!table.allRowsRead());

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rows.csv"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            copied.clear();
            QCOMPARE(messageOf([&] { copyAll(table, copied); }), message);
            QCOMPARE(messageOf([&] { saveRowsAsCsv(table, path, [](qsizetype, qsizetype, bool) { return true; }); }),
                     message);
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        table.last();
        QCOMPARE(table.recNo(), rows - 1);
        QCOMPARE(table.recordCount(), rows);
    }

    // A write reads the rest first; after a failed read it is refused with
    // the read's message, the row keeps what was typed and the table is as
    // it was.
    void aWriteAfterAFailedReadIsRefused_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("post an edit") << QStringLiteral("edit");
        QTest::newRow("post a new row") << QStringLiteral("insert");
        QTest::newRow("delete") << QStringLiteral("delete");
    }
    void aWriteAfterAFailedReadIsRefused()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        QFETCH(QString, write);
        ScratchDatabase& database = filled();
        SpillFolder spill;
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        const QString message = failReadingAll(table);
        QVERIFY(!message.isEmpty());
        const qsizetype rows = table.recordCount();
        const TField& id = fieldNamed(table, QStringLiteral("id"));
        const TField& b = fieldNamed(table, QStringLiteral("b"));
        const std::string firstId(table.cell(0, id).text);
        // Tens: rows changed to or made with the typed value; ones: the first row still there.
        const std::string untouched = "SELECT (SELECT count(*) FROM spill WHERE b = 'mine') * 10 "
                                      "+ (SELECT count(*) FROM spill WHERE id = " + firstId + ")";
        QCOMPARE(database.firstText(untouched), std::string("1"));

        QString refusal;
        if (write == QStringLiteral("delete")) {
            refusal = messageOf([&] { table.remove(); });
            QCOMPARE(table.state(), TDataSet::State::Browse);
            QCOMPARE(table.recordCount(), rows);
        } else {
            if (write == QStringLiteral("edit")) {
                table.edit();
            } else {
                table.insert();
                table.setFieldValue(id, std::string("900001"));
            }
            table.setFieldValue(b, std::string("mine"));
            refusal = messageOf([&] { table.post(); });
            QCOMPARE(table.state(), write == QStringLiteral("edit") ? TDataSet::State::Edit : TDataSet::State::Insert);
            QCOMPARE(table.cell(table.recNo(), b).value(), CellValue("mine"));
            table.cancel();
        }
        QCOMPARE(refusal, message);
        QCOMPARE(database.firstText(untouched), std::string("1"));
        QCOMPARE(std::string(table.cell(0, id).text), firstId);
    }
};

KORVALO_DRIVER_TEST_MAIN(TestBigResult)
#include "tst_bigresult.moc"
