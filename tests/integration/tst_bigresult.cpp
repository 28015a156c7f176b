// A result several times the row memory budget (a small one given by the
// test): read to its end through a table data set, every row read back
// whole, edits of rows in the temporary file, the file gone after close and
// after a kill, and a full disk stopping the reading once, after which
// nothing takes the rows read for the whole result.
#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "catalogue/TADOTable.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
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
#include <chrono>
#include <functional>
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
    const std::string count = std::to_string(kRows);
    switch (currentDriver()) {
    case Driver::SQLite:
        database.exec("INSERT INTO spill WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < "
                      + count
                      + ") SELECT n, replace(substr('" + std::string(200, ' ')
                      + "', 1, n % 200), ' ', substr('abcdefghijklmnopqrstuvwxyz', n % 26 + 1, 1)),"
                        " CASE WHEN n % 5 = 0 THEN NULL ELSE 'b' || (n * 7) END FROM s");
        break;
    case Driver::PostgreSQL:
        database.exec("INSERT INTO spill SELECT n, repeat(chr(97 + n % 26), n % 200),"
                      " CASE WHEN n % 5 = 0 THEN NULL ELSE 'b' || (n * 7) END FROM generate_series(1, "
                      + count + ") AS n");
        break;
    case Driver::MariaDB:
        database.exec("INSERT INTO spill SELECT seq, REPEAT(CHAR(97 + seq % 26 USING ascii), seq % 200),"
                      " CASE WHEN seq % 5 = 0 THEN NULL ELSE CONCAT('b', seq * 7) END FROM seq_1_to_"
                      + count);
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

// The full disk: the temporary file stops growing past a few megabytes.
constexpr size_t kFileLimit = size_t(3) << 20;

// Opens the table with the temporary file limited and lets the idle reader
// run into the limit; returns the message it reported, the limit lifted.
QString failIdleRead(TADOTable& table)
{
    QSignalSpy failures(&table, &TCustomADODataSet::readFailed);
    {
        const FileSizeLimit limit(kFileLimit);
        table.open();
        if (!QTest::qWaitFor([&] { return !failures.isEmpty(); }, 100000))
            return {};
    }
    return failures.first().first().toString();
}

QString messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no failure>");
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

    // One value far wider than its column's declared size and than the
    // budget is read whole and goes to the file at once: no copy of it stays
    // in memory. (The peak is logged: the driver holds two copies of its own
    // while the value is read.)
    void oneWideValueGoesToTheFile()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child holds a result only");
        if (currentDriver() != Driver::SQLite)
            QSKIP("SQLite keeps a value longer than its declared size");
        const size_t wide = size_t(40) << 20;
        ScratchDatabase database;
        database.exec("CREATE TABLE spill (id INTEGER PRIMARY KEY, a VARCHAR(10), b VARCHAR(10))");
        database.exec("INSERT INTO spill VALUES (1, 'x', 'y'), (2, hex(zeroblob(" + std::to_string(wide / 2)
                      + ")), 'z'), (3, 'w', NULL)");
        SpillFolder folder;
        Korvalo korvalo(database.connectionString());
        TADOTable& table = korvalo.table;
        resetPeakMemory();
        const size_t before = memoryStatus("VmRSS");
        table.open();
        table.fetchAll();
        const size_t grown = memoryStatus("VmHWM") - std::min(before, memoryStatus("VmHWM"));
        const size_t resident = memoryStatus("VmRSS") - std::min(before, memoryStatus("VmRSS"));
        qInfo("peak memory grew by %zu bytes, resident by %zu, for a value of %zu", grown, resident, wide);
        QCOMPARE(table.recordCount(), qsizetype(3));
        const qsizetype row = rowOfId(table, 2);
        QVERIFY(row >= 0);
        const std::string_view value = table.cell(row, fieldNamed(table, QStringLiteral("a"))).text;
        QVERIFY(value.size() == wide && value.find_first_not_of('0') == std::string_view::npos);
        QCOMPARE(shownText(table, rowOfId(table, 3), QStringLiteral("a")), QStringLiteral("w"));
#ifndef __SANITIZE_ADDRESS__
        QVERIFY2(resident < kBudget + wide / 2, qPrintable(QString::number(resident)));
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

    // The file cannot grow: the idle reading stops with one message, and the
    // rows read stay whole and usable.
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
        {
            const FileSizeLimit limit(size_t(3) << 20);
            table.open();
            QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty(), 100000);
        }
        QCOMPARE(failures.count(), 1);
        QVERIFY(!table.allRowsRead());
        const QString message = failures.first().first().toString();
        qInfo("%s", qPrintable(message));
        const qsizetype rows = table.recordCount();
        QVERIFY(rows > 0 && rows < kRows);
        QVERIFY2(message.contains(QStringLiteral("Reading stopped after %1 rows").arg(rows))
                     && message.contains(QString::fromUtf8(std::strerror(EFBIG))),
                 qPrintable(message));
        table.last();
        QCOMPARE(table.recNo(), rows - 1);
        QTest::qWait(50);
        QCOMPARE(failures.count(), 1);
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
        const QString message = failIdleRead(table);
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
        const QString message = failIdleRead(table);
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
