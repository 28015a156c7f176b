#include "data/rows/BlockFetcher.h"
#include "data/rows/RowStore.h"
#include "odbc/Connection.h"
#include "odbc/dialect/Dialect.h"
#include "odbc/Environment.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/FaultDriver.h"

#include <QTest>

#include <memory>
#include <string>
#include <vector>

// Block fetching on each real driver: row counts, the end of a row set,
// values of every type as text, null-only columns and truncated values.
namespace {

// A fetcher's first block unless told otherwise: the rows opening shows
// before the window has an idle moment.
constexpr size_t kFirstBlockRows = 256;

// Returns a reference to one of its arguments, not a copy. Callers pass literals, which become
// temporaries that die at the end of the full expression, so the result must be used there or
// copied into a std::string, as the callers do. Binding it to a reference variable would leave
// that reference dangling.
const std::string& pick(const std::string& sqlite, const std::string& postgres, const std::string& mariadb)
{
    switch (currentDriver()) {
    case Driver::SQLite: return sqlite;
    case Driver::PostgreSQL: return postgres;
    case Driver::MariaDB: return mariadb;
    }
    // Reached only if currentDriver() gives a value outside the cases above; it also gives every
    // path a return value.
    return sqlite;
}

std::string repeated(const std::string& text, size_t count)
{
    std::string result;
    // Reserves the final size once, so that appending thousands of times does not reallocate.
    result.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// Reads blocks until the end; returns the rows read.
size_t fetchToEnd(BlockFetcher& fetcher, RowStore& store)
{
    // Counts only the rows fetched by this call, so a caller that has already read a block must
    // add it: millionRows adds kBlockRows to the result. When the last block is exactly full, the
    // loop makes one more call, which adds 0 and sets atEnd. A fetcher already at its end gives 0.
    size_t rows = 0;
    while (!fetcher.atEnd())
        rows += fetcher.fetchBlock(store);
    return rows;
}

SQLULEN statementAttribute(odbc::Statement& statement, SQLINTEGER attribute)
{
    SQLULEN value = 0;
    // The attribute is a fixed-size integer, so the buffer length is 0 and no length comes back.
    statement.check(odbc::api().SQLGetStmtAttr(statement.handle(), attribute, &value, 0, nullptr),
                    "SQLGetStmtAttr");
    return value;
}

void* pointerAttribute(odbc::Statement& statement, SQLINTEGER attribute)
{
    // Pointer attributes need a void* as the target, since the driver writes an address there;
    // hence a function apart from statementAttribute.
    void* value = nullptr;
    statement.check(odbc::api().SQLGetStmtAttr(statement.handle(), attribute, &value, 0, nullptr),
                    "SQLGetStmtAttr");
    return value;
}

// For row sets without values longer than their buffers: blocks as asked.
odbc::CutValueReading blocksAsAsked()
{
    return odbc::CutValueReading::InBlock;
}

QString show(const CellView& cell)
{
    // A NULL cell becomes the word NULL, which a stored text "NULL" would match too. Tests where
    // the difference matters check cell.null instead.
    if (cell.null)
        return QStringLiteral("NULL");
    // The length is passed explicitly because the text is a view into the store and its end is
    // given by its size, not by a terminator.
    return QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()));
}

} // namespace

class TestBlockFetch : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database_;
    // Lets the data rows of millionRows share one table. Without it the second row would run
    // CREATE TABLE big again and fail, as the database is kept between tests.
    bool millionRowsMade_ = false;
    // Numbers the tables of valuesOfEachType and longerThanBuffer. It is raised before use and
    // shared by both, so each data row gets a fresh name such as v_1 or wide_20.
    int valueTables_ = 0;

    // Valid only between initTestCase and cleanupTestCase, because the pointer is dereferenced
    // without a check.
    ScratchDatabase& database() { return *database_; }

    // A connection of its own, with driver options added to the string.
    std::unique_ptr<odbc::Connection> connect(const std::string& options)
    {
        auto connection = std::make_unique<odbc::Connection>(*odbc::Environment::instance());
        // The options are appended as they stand, so a non-empty string must begin with a
        // semicolon to part it from the connection string, as in ";Timeout=200".
        connection->open(database().connectionString().toStdString() + options);
        return connection;
    }

    void makeMillionRows()
    {
        if (millionRowsMade_)
            return;
        // Only the type of the stamp column differs: MariaDB gets DATETIME where the others get
        // TIMESTAMP.
        database().exec(pick("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(40), amount DECIMAL(12,2), "
                             "day DATE, stamp TIMESTAMP, code VARCHAR(10))",
                             "CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(40), amount DECIMAL(12,2), "
                             "day DATE, stamp TIMESTAMP, code VARCHAR(10))",
                             "CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(40), amount DECIMAL(12,2), "
                             "day DATE, stamp DATETIME, code VARCHAR(10))"));
        // Every value follows from n, so any row can be checked without a second query. Row
        // 1000000 has name "Customer 0" (1000000 % 5000 = 0) and a NULL code, as has every tenth
        // row. The day offset runs from 0 to 365 and 2024 has 366 days, so the dates stay within
        // that year.
        database().exec(pick("INSERT INTO big SELECT n, 'Customer ' || (n % 5000), (n % 100000) + 0.25, "
                             "date('2024-01-01', '+' || (n % 366) || ' days'), "
                             "datetime('2024-01-01 00:00:00', '+' || n || ' seconds'), "
                             "CASE WHEN n % 10 = 0 THEN NULL ELSE 'C' || (n % 97) END",
                             "INSERT INTO big SELECT n, 'Customer ' || (n % 5000), (n % 100000) + 0.25, "
                             "DATE '2024-01-01' + (n % 366), TIMESTAMP '2024-01-01 00:00:00' + n * INTERVAL '1 second', "
                             "CASE WHEN n % 10 = 0 THEN NULL ELSE 'C' || (n % 97) END",
                             "INSERT INTO big SELECT n, CONCAT('Customer ', n % 5000), (n % 100000) + 0.25, "
                             "DATE '2024-01-01' + INTERVAL (n % 366) DAY, "
                             "TIMESTAMP '2024-01-01 00:00:00' + INTERVAL n SECOND, "
                             "IF(n % 10 = 0, NULL, CONCAT('C', n % 97))")
                        + " FROM " + numbersUpTo(currentDriver(), 1000000));
        // A small table to write to while big is being read or has just been read; its contents
        // are never checked.
        database().exec("CREATE TABLE marks (n INTEGER)");
        // Set last, so the flag is true only once both tables exist and big is filled.
        millionRowsMade_ = true;
    }

private slots:
    // Runs before any data function, which matters because longerThanBuffer_data already asks the
    // database for its dialect.
    void initTestCase() { database_ = std::make_unique<ScratchDatabase>(); }
    void cleanupTestCase() { database_.reset(); }

    // Opening reads one block whatever the size; reading on gets every row
    // and closes the cursor at the end.
    void millionRows_data()
    {
        QTest::addColumn<QString>("options");
        QTest::newRow("result read at execute") << QString();
        switch (currentDriver()) {
        case Driver::SQLite: QTest::newRow("streamed") << QStringLiteral(";StepAPI=1"); break;
        case Driver::PostgreSQL: QTest::newRow("streamed") << QStringLiteral(";UseDeclareFetch=1;Fetch=256"); break;
        case Driver::MariaDB: break; // Connector/ODBC 3.1 always stores the whole result.
        }
    }
    void millionRows()
    {
        QFETCH(QString, options);
        makeMillionRows();
        auto connection = connect(options.toStdString());
        odbc::Statement statement = connection->statement();
        statement.execDirect("SELECT id, name, amount, day, stamp, code FROM big ORDER BY id");
        const auto columns = statement.describeColumns();
        BlockFetcher fetcher(statement, columns, std::vector<bool>(columns.size(), false), blocksAsAsked());
        RowStore store(columns.size());

        QCOMPARE(fetcher.fetchBlock(store), kFirstBlockRows);
        QCOMPARE(store.rowCount(), kFirstBlockRows);
        QVERIFY(!fetcher.atEnd());
        QCOMPARE(show(store.cell(0, 0)), QStringLiteral("1"));
        QCOMPARE(show(store.cell(0, 1)), QStringLiteral("Customer 1"));

        // A streaming SQLite statement halfway through holds the file's read
        // lock: another writer gives up (after a short busy time-out).
        if (currentDriver() == Driver::SQLite && !options.isEmpty()) {
            auto writer = connect(";Timeout=200");
            odbc::Statement insert = writer->statement();
            try {
                insert.execDirect("INSERT INTO marks VALUES (1)");
                QFAIL("a writer got through while the cursor was open");
            } catch (const odbc::OdbcError& error) {
                QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1String("database is locked")), error.what());
            }
        }

        const size_t rest = fetchToEnd(fetcher, store);
        QCOMPARE(kFirstBlockRows + rest, size_t(1000000));
        QCOMPARE(store.rowCount(), size_t(1000000));
        QCOMPARE(fetcher.rowsFetched(), size_t(1000000));
        QVERIFY(fetcher.atEnd());
        QCOMPARE(fetcher.fetchBlock(store), size_t(0));
        QCOMPARE(show(store.cell(999999, 0)), QStringLiteral("1000000"));
        QCOMPARE(show(store.cell(999999, 1)), QStringLiteral("Customer 0"));
        QVERIFY(store.cell(999999, 5).null);
        QCOMPARE(show(store.cell(999998, 5)), QStringLiteral("C") + QString::number(999999 % 97));

        // The end closed the cursor: another connection writes at once.
        database().exec("INSERT INTO marks VALUES (2)");

        size_t textBytes = 0;
        for (size_t row = 0; row < store.rowCount(); ++row) {
            for (size_t column = 0; column < columns.size(); ++column)
                textBytes += store.cell(row, column).text.size();
        }
        const double ratio = double(store.bytesUsed()) / double(textBytes);
        qInfo("%s: 1M rows x 6 columns, %zu bytes of text, %zu bytes used, ratio %.3f", driverName(currentDriver()),
              textBytes, store.bytesUsed(), ratio);
        QVERIFY(ratio <= 1.3);
    }

    // The statement can outlive the fetcher: afterwards it fetches row by
    // row again, from where the blocks stopped.
    void statementStaysUsable()
    {
        database().exec("CREATE TABLE few (id INTEGER)");
        database().exec("INSERT INTO few SELECT n FROM " + numbersUpTo(currentDriver(), 20));
        odbc::Statement statement = database().connection().statement();
        statement.execDirect("SELECT id FROM few ORDER BY id");
        {
            // The inner scope destroys the fetcher after one block of 8 of the 20 rows, while the
            // cursor is still open. The checks that follow depend on that destruction.
            BlockFetcher fetcher(statement, statement.describeColumns(), {false}, blocksAsAsked(), 8);
            RowStore store(1);
            QCOMPARE(fetcher.fetchBlock(store), size_t(8));
            QCOMPARE(show(store.cell(7, 0)), QStringLiteral("8"));
        }
        // An array size left at 8 would make the next plain fetch take eight rows at once, and a
        // row-count pointer left set would have the driver write into an object that is gone. Both
        // must be back at their defaults, 1 and null.
        QCOMPARE(statementAttribute(statement, SQL_ATTR_ROW_ARRAY_SIZE), SQLULEN(1));
        QCOMPARE(pointerAttribute(statement, SQL_ATTR_ROWS_FETCHED_PTR), nullptr);
        QVERIFY(statement.fetch());
        // The block took ids 1 to 8, so the next single fetch must give 9: no row is skipped or
        // read twice.
        QCOMPARE(statement.text(1), std::optional<std::string>("9"));
        statement.closeCursor();

        // At the end the cursor is closed and nothing stays bound: the
        // statement runs another query and reads it cell by cell.
        statement.execDirect("SELECT id FROM few ORDER BY id");
        // This fetcher stays alive to the end of the test, so here the attributes must be reset by
        // reaching the end of the rows, not by the destructor. The 20 rows come as blocks of 8, 8
        // and 4.
        BlockFetcher fetcher(statement, statement.describeColumns(), {false}, blocksAsAsked(), 8);
        RowStore store(1);
        QCOMPARE(fetchToEnd(fetcher, store), size_t(20));
        QCOMPARE(statementAttribute(statement, SQL_ATTR_ROW_ARRAY_SIZE), SQLULEN(1));
        QCOMPARE(pointerAttribute(statement, SQL_ATTR_ROWS_FETCHED_PTR), nullptr);
        statement.execDirect("SELECT id FROM few WHERE id = 20");
        QVERIFY(statement.fetch());
        QCOMPARE(statement.text(1), std::optional<std::string>("20"));
        QVERIFY(!statement.fetch());
    }

    // A row set that fills its last block exactly ends at the next call;
    // the block after a full one asks for four times its rows.
    void endOnBlockBoundary()
    {
        odbc::Statement statement = database().connection().statement();
        statement.execDirect("SELECT n FROM " + numbersUpTo(currentDriver(), 40));
        BlockFetcher fetcher(statement, statement.describeColumns(), {false}, blocksAsAsked(), 8);
        RowStore store(1);
        QCOMPARE(fetcher.fetchBlock(store), size_t(8));
        QCOMPARE(fetcher.fetchBlock(store), size_t(32));
        QVERIFY(!fetcher.atEnd());
        QCOMPARE(fetcher.fetchBlock(store), size_t(0));
        QVERIFY(fetcher.atEnd());
        QCOMPARE(show(store.cell(39, 0)), QStringLiteral("40"));
    }

    // Blocks grow fourfold from the first, until one carries at least about
    // a megabyte of values (more where the round trip is long beside it);
    // every row arrives once and in order across them.
    void blocksGrowToAMegabyte()
    {
        makeMillionRows();
        odbc::Statement statement = database().connection().statement();
        statement.execDirect("SELECT id, name FROM big ORDER BY id");
        BlockFetcher fetcher(statement, statement.describeColumns(), {false, false}, blocksAsAsked());
        RowStore store(2);
        std::vector<size_t> blocks;
        while (!fetcher.atEnd())
            blocks.push_back(fetcher.fetchBlock(store));
        QCOMPARE(store.rowCount(), size_t(1000000));
        for (size_t row = 0; row < store.rowCount(); ++row) {
            if (show(store.cell(row, 0)) != QString::number(row + 1))
                QFAIL(qPrintable(QStringLiteral("row %1 holds id %2").arg(row + 1).arg(show(store.cell(row, 0)))));
        }
        QCOMPARE(std::vector<size_t>(blocks.begin(), blocks.begin() + 4),
                 (std::vector<size_t>{256, 1024, 4096, 16384}));
        // The fifth block carries a megabyte at the fourth one's bytes a row.
        size_t bytes = 0;
        for (size_t row = 256 + 1024 + 4096; row < 256 + 1024 + 4096 + 16384; ++row)
            bytes += store.cell(row, 0).text.size() + store.cell(row, 1).text.size();
        QVERIFY(blocks[4] >= (size_t(1) << 20) / (bytes / 16384));
        QVERIFY(blocks[4] <= 4 * 16384);
        QVERIFY(blocks[5] >= blocks[4]);
    }

    // A server a round trip away (every fetch waits 20 ms in the fault
    // driver in front of the real one): blocks read in bulk grow past a
    // megabyte, idle slices ask for fewer rows, so the driver's cursor is
    // read in blocks that grow and shrink; every row arrives once and in
    // order across them. The names come as text, whose first buffer would
    // hold too few rows for such blocks: it narrows to the names, and the
    // long text of the last row still arrives whole.
    void blocksGrowAndShrinkFromAFarServer()
    {
        if (currentDriver() != Driver::PostgreSQL)
            QSKIP("the streaming driver fetches a block a round trip; the others read the result at once");
        makeMillionRows();
        const QString real = database().connectionString().section(QStringLiteral("DRIVER={"), 1).section(u'}', 0, 0);
        qputenv("KORVALO_FAULT_TARGET", real.toUtf8());
        odbc::Connection far(*odbc::Environment::instance());
        // The fault driver's name hides the streaming settings' driver.
        far.open(faultdriver::connectionString(database(), QStringLiteral("UseDeclareFetch=1;Fetch=1000;FAULT=SQLFetch;"
                                                                          "FAULTEFFECT=delay;FAULTDELAY=20;"
                                                                          "FAULTMODE=always"))
                     .toStdString());
        odbc::Statement statement = far.statement();
        statement.execDirect("SELECT id, CAST(name AS text) AS name FROM big "
                             "UNION ALL SELECT 1000001, repeat('long text ', 1000) ORDER BY 1");
        BlockFetcher fetcher(statement, statement.describeColumns(), {false, false}, blocksAsAsked());
        RowStore store(2);
        std::vector<std::pair<BlockPace::Reading, size_t>> blocks;
        for (int turn = 0; !fetcher.atEnd(); ++turn) {
            const auto reading = turn % 3 == 2 ? BlockPace::Reading::Slice : BlockPace::Reading::Bulk;
            blocks.emplace_back(reading, fetcher.fetchBlock(store, reading));
        }
        QCOMPARE(store.rowCount(), size_t(1000001));
        for (size_t row = 0; row < store.rowCount(); ++row) {
            if (show(store.cell(row, 0)) != QString::number(row + 1))
                QFAIL(qPrintable(QStringLiteral("row %1 holds id %2").arg(row + 1).arg(show(store.cell(row, 0)))));
        }
        QCOMPARE(show(store.cell(999999, 1)), QStringLiteral("Customer 0"));
        QCOMPARE(show(store.cell(1000000, 1)), QStringLiteral("long text ").repeated(1000));
        size_t bytes = 0;
        for (size_t row = 0; row < 1000; ++row)
            bytes += store.cell(row, 0).text.size() + store.cell(row, 1).text.size();
        const size_t megabyteRows = (size_t(1) << 20) / (bytes / 1000);
        size_t largest = 0;
        bool shrank = false;
        for (size_t block = 1; block + 1 < blocks.size(); ++block) {
            largest = std::max(largest, blocks[block].second);
            shrank = shrank || (blocks[block].first == BlockPace::Reading::Slice && blocks[block].second < blocks[block - 1].second);
        }
        QVERIFY2(largest > megabyteRows, qPrintable(QStringLiteral("largest block %1 rows, a megabyte %2")
                                                         .arg(largest).arg(megabyteRows)));
        QVERIFY(shrank);
    }

    // An empty row set ends at the first call.
    void emptyRowSet()
    {
        odbc::Statement statement = database().connection().statement();
        statement.execDirect(
            pick("SELECT 1 AS x WHERE 1 = 0", "SELECT 1 AS x WHERE 1 = 0", "SELECT 1 AS x FROM DUAL WHERE 1 = 0"));
        // No block size is given, so the default applies.
        BlockFetcher fetcher(statement, statement.describeColumns(), {false}, blocksAsAsked());
        RowStore store(1);
        QCOMPARE(fetcher.fetchBlock(store), size_t(0));
        QVERIFY(fetcher.atEnd());
        QCOMPARE(store.rowCount(), size_t(0));
    }

    void valuesOfEachType_data()
    {
        // Column types on SQLite, PostgreSQL and MariaDB, the literal stored,
        // and the text expected back (one for all drivers, or one each).
        QTest::addColumn<QStringList>("types");
        // The literal is pasted into the INSERT as it stands, so text, dates and times carry their
        // own SQL quotes while numbers and TRUE or FALSE do not.
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QStringList>("expected");
        // MariaDB's column names utf8mb4 explicitly so that four-byte characters such as emoji can
        // be stored whatever the default character set is.
        const QStringList varchar{"VARCHAR(40)", "VARCHAR(40)", "VARCHAR(40) CHARACTER SET utf8mb4"};
        QTest::newRow("integer") << QStringList{"INTEGER", "INTEGER", "INT"} << "-42" << QStringList{"-42"};
        // The magnitude is 2^53 + 1, which a double cannot hold: a detour through floating point
        // would come back ending in 992.
        QTest::newRow("bigint") << QStringList{"BIGINT", "BIGINT", "BIGINT"} << "-9007199254740993"
                                << QStringList{"-9007199254740993"};
        QTest::newRow("smallint") << QStringList{"SMALLINT", "SMALLINT", "SMALLINT"} << "32767" << QStringList{"32767"};
        QTest::newRow("decimal") << QStringList{"DECIMAL(12,2)", "DECIMAL(12,2)", "DECIMAL(12,2)"} << "-12345.67"
                                 << QStringList{"-12345.67"};
        // SQLite has no exact decimal type and stores this literal as a floating-point number, so
        // its text has 15 significant digits and an exponent. The other two keep every digit.
        QTest::newRow("wide decimal") << QStringList{"NUMERIC(30,10)", "NUMERIC(30,10)", "DECIMAL(30,10)"}
                                      << "12345678901234567890.0123456789"
                                      << QStringList{"1.23456789012346e+19", "12345678901234567890.0123456789",
                                                     "12345678901234567890.0123456789"};
        QTest::newRow("float") << QStringList{"REAL", "DOUBLE PRECISION", "DOUBLE"} << "2.5" << QStringList{"2.5"};
        QTest::newRow("small float") << QStringList{"REAL", "DOUBLE PRECISION", "DOUBLE"} << "-0.000125"
                                     << QStringList{"-0.000125"};
        QTest::newRow("date") << QStringList{"DATE", "DATE", "DATE"} << "'2024-01-31'" << QStringList{"2024-01-31"};
        QTest::newRow("time") << QStringList{"TIME", "TIME", "TIME"} << "'13:45:07'" << QStringList{"13:45:07"};
        QTest::newRow("timestamp") << QStringList{"TIMESTAMP", "TIMESTAMP", "DATETIME"} << "'2024-01-31 13:45:07'"
                                   << QStringList{"2024-01-31 13:45:07"};
        QTest::newRow("boolean true") << QStringList{"BOOLEAN", "BOOLEAN", "BOOLEAN"} << "TRUE" << QStringList{"1"};
        QTest::newRow("boolean false") << QStringList{"BOOLEAN", "BOOLEAN", "BOOLEAN"} << "FALSE" << QStringList{"0"};
        QTest::newRow("ASCII text") << varchar << "'plain'" << QStringList{"plain"};
        QTest::newRow("empty text") << varchar << "''" << QStringList{""};
        QTest::newRow("accented text") << varchar << QStringLiteral("'Zoë Straße Łódź'")
                                       << QStringList{QStringLiteral("Zoë Straße Łódź")};
        QTest::newRow("CJK text") << varchar << QStringLiteral("'漢字かな'") << QStringList{QStringLiteral("漢字かな")};
        QTest::newRow("emoji") << varchar << QStringLiteral("'ok \U0001F600\U0001F680'")
                               << QStringList{QStringLiteral("ok \U0001F600\U0001F680")};
        // Ten four-byte characters fill a VARCHAR(10) to its declared size.
        const QString tenEmoji = QStringLiteral("\U0001F600").repeated(10);
        // Ten characters take 40 bytes in UTF-8 and 20 units in UTF-16, so a buffer that counted
        // the declared size of 10 in either unit would cut the value.
        QTest::newRow("emoji to the declared size")
            << QStringList{"VARCHAR(10)", "VARCHAR(10)", "VARCHAR(10) CHARACTER SET utf8mb4"}
            << QLatin1Char('\'') + tenEmoji + QLatin1Char('\'') << QStringList{tenEmoji};
    }
    void valuesOfEachType()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, literal);
        QFETCH(QStringList, expected);
        // Used as an index into the lists, so the enum's values must run in the lists' order:
        // SQLite 0, PostgreSQL 1, MariaDB 2.
        const int driver = int(currentDriver());
        // A list of three holds one text per driver; otherwise the first entry serves for all.
        const QString want = expected.size() == 3 ? expected[driver] : expected[0];
        const std::string table = "v_" + std::to_string(++valueTables_);
        database().exec("CREATE TABLE " + table + " (id INTEGER, v " + types[driver].toStdString() + ")");
        // The second row is NULL in the tested type, so each type is checked for its NULL flag as
        // well. Its id of 2 shows that the neighbouring column is still read correctly beside a
        // NULL.
        database().exec("INSERT INTO " + table + " VALUES (1, " + literal.toStdString() + "), (2, NULL)");
        odbc::Statement statement = database().connection().statement();
        const std::string sql = "SELECT v, id FROM " + table + " ORDER BY id";
        statement.execDirect(sql);
        BlockFetcher fetcher(statement, statement.describeColumns(), {false, false},
                             odbc::dialectOf(database().connection()).cutValueReading);
        RowStore store(2);
        QCOMPARE(fetchToEnd(fetcher, store), size_t(2));
        QCOMPARE(show(store.cell(0, 0)), want);
        QVERIFY(store.cell(1, 0).null);
        QCOMPARE(show(store.cell(1, 1)), QStringLiteral("2"));
    }

    // Long text and binary columns given as null-only keep their NULL flag
    // and nothing of their contents, across several blocks.
    void nullOnlyColumns()
    {
        database().exec(pick("CREATE TABLE memos (id INTEGER, note TEXT, photo BLOB)",
                             "CREATE TABLE memos (id INTEGER, note TEXT, photo BYTEA)",
                             "CREATE TABLE memos (id INTEGER, note LONGTEXT, photo LONGBLOB)"));
        // Each expression builds the 200,000 characters inside the database, which keeps the
        // INSERT short.
        const std::string longText = pick("printf('%.*c', 200000, 'x')", "repeat('x', 200000)", "REPEAT('x', 200000)");
        // In the hex forms two digits make one byte, so repeating the pair 200,000 times gives
        // 200,000 bytes.
        const std::string longBinary =
            pick("randomblob(200000)", "decode(repeat('ab', 200000), 'hex')", "UNHEX(REPEAT('AB', 200000))");
        const std::string emptyBinary = pick("X''", "decode('', 'hex')", "X''");
        database().exec("INSERT INTO memos VALUES (1, " + longText + ", " + longBinary + ")");
        database().exec("INSERT INTO memos VALUES (2, NULL, NULL)");
        // Empty text and empty binary are not NULL. With no contents kept, the flag is all that
        // tells this row from row 2.
        database().exec("INSERT INTO memos VALUES (3, '', " + emptyBinary + ")");
        database().exec("INSERT INTO memos VALUES (4, 'short', " + longBinary + ")");
        database().exec("INSERT INTO memos VALUES (5, " + longText + ", NULL)");
        odbc::Statement statement = database().connection().statement();
        statement.execDirect("SELECT id, note, photo FROM memos ORDER BY id");
        // The flags leave id readable and make note and photo null-only. Their long values
        // therefore never count as cut, and blocksAsAsked is enough. A block size of 2 splits the
        // five rows into blocks of 2, 2 and 1.
        BlockFetcher fetcher(statement, statement.describeColumns(), {false, true, true}, blocksAsAsked(), 2);
        RowStore store(3);
        QCOMPARE(fetchToEnd(fetcher, store), size_t(5));
        // One line per row, holding the NULL state of note and photo. The id column is not in it,
        // hence column - 1 in the lookup below.
        const bool nulls[5][2] = {{false, false}, {true, true}, {false, false}, {false, false}, {false, true}};
        for (size_t row = 0; row < 5; ++row) {
            QCOMPARE(show(store.cell(row, 0)), QString::number(row + 1));
            for (size_t column = 1; column < 3; ++column) {
                const CellView cell = store.cell(row, column);
                QVERIFY2(cell.null == nulls[row][column - 1],
                         qPrintable(QStringLiteral("row %1 column %2").arg(row).arg(column)));
                QVERIFY(cell.text.empty());
            }
        }
    }

    // A value longer than its column's buffer is read again whole, in its
    // block and after, and the column grows for the blocks after it. Each
    // way of reading it again either gives the whole value or fails: the
    // driver's own way works, and a way the driver gets wrong never leaves
    // a prefix or another row's value behind.
    void longerThanBuffer_data()
    {
        QTest::addColumn<int>("reading");
        QTest::addColumn<bool>("works");
        // The way of reading travels through the test table as an int and is cast back to the enum
        // in longerThanBuffer.
        const odbc::CutValueReading own = odbc::dialectOf(database().connection()).cutValueReading;
        QTest::newRow("driver's own way") << int(own) << true;
        // Expected to succeed on PostgreSQL only; on the other drivers the test demands an
        // exception.
        QTest::newRow("in the block") << int(odbc::CutValueReading::InBlock)
                                      << (currentDriver() == Driver::PostgreSQL);
        QTest::newRow("row by row") << int(odbc::CutValueReading::RowByRow) << true;
    }
    void longerThanBuffer()
    {
        QFETCH(int, reading);
        QFETCH(bool, works);
        // SQLite ignores the declared size; elsewhere 2,000 two-byte
        // characters pass the first buffer's cap.
        const std::string type = pick("VARCHAR(5)", "VARCHAR(2000)", "VARCHAR(2000) CHARACTER SET utf8mb4");
        // The two bytes are one accented letter in UTF-8, so the value is 10,000 bytes on SQLite
        // and 4,000 bytes elsewhere, where 2,000 characters fill the declared size exactly.
        const std::string longValue = currentDriver() == Driver::SQLite ? repeated("\xc3\xa9", 5000)
                                                                        : repeated("\xc3\xa9", 2000);
        const std::string table = "wide_" + std::to_string(++valueTables_);
        database().exec("CREATE TABLE " + table + " (id INTEGER, v " + type + ")");
        database().exec("INSERT INTO " + table + " SELECT n, 'abc' FROM " + numbersUpTo(currentDriver(), 600));
        // Long values stand near each other at 10 and 20, later at 300, and just before the last
        // row at 599. The short rows between them would show a value carried over to the wrong
        // row.
        for (int id : {10, 20, 300, 599})
            database().exec("UPDATE " + table + " SET v = '" + longValue + "' WHERE id = " + std::to_string(id));
        const std::string sql = "SELECT id, v FROM " + table + " ORDER BY id";
        odbc::Connection& connection = database().connection();
        odbc::Statement statement = connection.statement();
        statement.execDirect(sql);
        BlockFetcher fetcher(statement, statement.describeColumns(), {false, false}, odbc::CutValueReading(reading));
        RowStore store(2);
        if (!works) {
            // The exception may come from any fetchBlock call, so the whole read is wrapped. Any
            // type derived from std::exception is accepted.
            QVERIFY_THROWS_EXCEPTION(std::exception, fetchToEnd(fetcher, store));
            // The first long value is at id 10, so exactly the nine whole rows before it may be in
            // the store. A tenth would mean that a cut value was kept.
            QCOMPARE(store.rowCount(), size_t(9));
            return;
        }
        QCOMPARE(fetchToEnd(fetcher, store), size_t(600));
        for (size_t row = 0; row < 600; ++row) {
            QCOMPARE(show(store.cell(row, 0)), QString::number(row + 1));
            // Row indexes start at 0 and ids at 1, so ids 10, 20, 300 and 599 are rows 9, 19, 299
            // and 598.
            const bool isLong = row == 9 || row == 19 || row == 299 || row == 598;
            // Compares raw bytes as views instead of going through show; longValue outlives the
            // view made of it.
            QCOMPARE(store.cell(row, 1).text, isLong ? std::string_view(longValue) : std::string_view("abc"));
        }
    }

    // A value of megabytes makes the blocks shorter instead of the buffers
    // hundreds of times larger; it is read whole all the same.
    void megabyteValue()
    {
        if (currentDriver() != Driver::SQLite)
            QSKIP("Only SQLite holds a 10 MB value in a VARCHAR column");
        database().exec("CREATE TABLE huge (id INTEGER, v VARCHAR(5))");
        database().exec("INSERT INTO huge SELECT n, CASE WHEN n IN (5, 400) THEN printf('%.*c', 10000000, 'y') "
                        "ELSE 'v' || n END FROM " + numbersUpTo(Driver::SQLite, 600));
        const std::string sql = "SELECT id, v FROM huge ORDER BY id";
        odbc::Connection& connection = database().connection();
        odbc::Statement statement = connection.statement();
        statement.execDirect(sql);
        BlockFetcher fetcher(statement, statement.describeColumns(), {false, false},
                             odbc::dialectOf(connection).cutValueReading);
        RowStore store(2);
        QCOMPARE(fetcher.fetchBlock(store), kFirstBlockRows);
        QCOMPARE(store.cell(4, 1).text.size(), size_t(10000000));
        QCOMPARE(fetchToEnd(fetcher, store), size_t(600) - kFirstBlockRows);
        const std::string whole(10000000, 'y');
        for (size_t row = 0; row < 600; ++row) {
            QCOMPARE(show(store.cell(row, 0)), QString::number(row + 1));
            if (row == 4 || row == 399)
                QVERIFY(store.cell(row, 1).text == whole);
            else
                QCOMPARE(show(store.cell(row, 1)), QStringLiteral("v%1").arg(row + 1));
        }
    }
};

KORVALO_DRIVER_TEST_MAIN(TestBlockFetch)
#include "tst_blockfetch.moc"
