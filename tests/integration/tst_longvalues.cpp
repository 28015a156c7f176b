#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "catalogue/TADOTable.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"
#include "support/RowSetFixture.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

// Values longer than their column's declared size or fetch buffer reach the
// grid, the cell editor and the writer whole: in the first block and in later
// ones, in table views and query results, with a key, with only SQLite's
// rowid, and without any key.
namespace {

constexpr int kRows = 600;
// Blocks hold 256 rows: row 3 is in the first, row 400 in the second.
constexpr int kFirstBlockRow = 3;
constexpr int kLaterBlockRow = 400;

enum class Key { Primary, RowIdOnly, None };

// The filler repeats "0123456789"; the row's id starts the value and ":end"
// closes it, so that another row's value or a prefix never passes for it.
std::string longValue(int id, int length)
{
    std::string value = std::to_string(id);
    value.insert(0, 1, 'L');
    value += ':';
    for (int i = 0; i < length / 10; ++i)
        value += "0123456789";
    return value + ":end";
}

std::string longValueSql(int id, int length)
{
    const std::string count = std::to_string(length / 10);
    std::string head = std::to_string(id);
    head.insert(0, "'L");
    head += ":'";
    switch (currentDriver()) {
    case Driver::SQLite:
        return head + " || replace(printf('%.*c', " + count + ", 'x'), 'x', '0123456789') || ':end'";
    case Driver::PostgreSQL: return head + " || repeat('0123456789', " + count + ") || ':end'";
    case Driver::MariaDB: return "CONCAT(" + head + ", REPEAT('0123456789', " + count + "), ':end')";
    }
    return {};
}

// A text column of the declared size that holds the value: SQLite keeps
// anything in any column; PostgreSQL's VARCHAR without a size holds any
// text, and its driver declares it as 255 characters; MariaDB enforces sizes,
// so the column is as wide as the value.
std::string textType(int declared, int length)
{
    switch (currentDriver()) {
    case Driver::SQLite: return "VARCHAR(" + std::to_string(declared) + ")";
    case Driver::PostgreSQL: return "VARCHAR";
    case Driver::MariaDB: return "VARCHAR(" + std::to_string(std::max(declared, length + 20)) + ") CHARACTER SET ascii";
    }
    return {};
}

// Rows of ids 1 to count, each with a short name and its id as quantity,
// but for the one row whose name is given. Inserted in id order, so that a
// table without ORDER BY lists them in that order on every data source.
std::string rowsSql(int count, int longRow, const std::string& longName)
{
    const Driver driver = currentDriver();
    const std::string shortName = driver == Driver::MariaDB ? "CONCAT('r', n)" : "'r' || n";
    return "SELECT n, CASE WHEN n = " + std::to_string(longRow) + " THEN " + longName + " ELSE " + shortName
           + " END, n FROM " + numbersUpTo(driver, count) + " ORDER BY n";
}

QString whole(const std::string& text)
{
    return QString::fromStdString(text);
}

// A row's value is its id and a dot, repeated: 1,200 times (longer than any
// first fetch buffer) for every fifth id past the first block, twice for the
// others. A value from another row, or a prefix, never passes for it.
std::string idRepeatedSql(const std::string& id, const std::string& count)
{
    switch (currentDriver()) {
    case Driver::SQLite: return "replace(printf('%.*c', " + count + ", 'x'), 'x', " + id + " || '.')";
    case Driver::PostgreSQL: return "repeat(" + id + " || '.', " + count + ")";
    case Driver::MariaDB: return "REPEAT(CONCAT(" + id + ", '.'), " + count + ")";
    }
    return {};
}

constexpr int kLongRepeats = 1200;

bool isLongId(int id)
{
    return id % 5 == 0 && id > 260;
}

// Inserts the rows of ids from to to, values as above.
std::string idRowsSql(const std::string& table, int from, int to)
{
    const std::string value = idRepeatedSql(
        "i", "CASE WHEN i % 5 = 0 AND i > 260 THEN " + std::to_string(kLongRepeats) + " ELSE 2 END");
    const std::string first = std::to_string(from);
    const std::string last = std::to_string(to);
    const std::string insert = "INSERT INTO " + table + " (id, v) ";
    switch (currentDriver()) {
    case Driver::SQLite:
        return insert + "WITH RECURSIVE s(i) AS (SELECT " + first + " UNION ALL SELECT i + 1 FROM s WHERE i < " + last
               + ") SELECT i, " + value + " FROM s";
    case Driver::PostgreSQL:
        return insert + "SELECT i, " + value + " FROM generate_series(" + first + ", " + last + ") AS s(i)";
    case Driver::MariaDB:
        return insert + "SELECT i, " + value + " FROM (SELECT seq AS i FROM seq_" + first + "_to_" + last + ") AS s";
    }
    return {};
}

} // namespace

class TestLongValues : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database_;
    int tables_ = 0;

    // Opens the table or the query on it and moves to the row of this id,
    // reading on only as far as that (the first block is read at opening).
    std::unique_ptr<TCustomADODataSet> openAt(TADOConnection& connection, const std::string& table, bool query,
                                              int id)
    {
        std::unique_ptr<TCustomADODataSet> dataSet;
        if (query) {
            auto adoQuery = std::make_unique<TADOQuery>(connection);
            adoQuery->setSQL({QString::fromStdString("SELECT id, name, qty FROM " + table + " ORDER BY id")});
            dataSet = std::move(adoQuery);
        } else {
            auto adoTable = std::make_unique<TADOTable>(connection);
            adoTable->setTableName(QString::fromStdString(table));
            dataSet = std::move(adoTable);
        }
        dataSet->open();
        const QString wanted = QString::number(id);
        for (qsizetype row = 0; row < dataSet->recordCount() || !dataSet->allRowsRead(); ++row) {
            dataSet->setRecNo(row);
            if (shownText(*dataSet, row, QStringLiteral("id")) == wanted)
                break;
        }
        return dataSet;
    }

private slots:
    void initTestCase() { database_ = std::make_unique<ScratchDatabase>(); }
    void cleanupTestCase() { database_.reset(); }

    void reachesGridEditorAndWriter_data()
    {
        QTest::addColumn<int>("declared");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("query");
        QTest::addColumn<int>("key");
        const int first = kFirstBlockRow;
        const int later = kLaterBlockRow;
        const int key = int(Key::Primary);
        const int rowId = int(Key::RowIdOnly);
        const int none = int(Key::None);
        // Every size, block, kind of row set and key, without the full product.
        QTest::newRow("5 x 108, first block, table, key") << 5 << 108 << first << false << key;
        QTest::newRow("5 x 108, later block, query, no key") << 5 << 108 << later << true << none;
        QTest::newRow("5 x 108, later block, table, rowid only") << 5 << 108 << later << false << rowId;
        QTest::newRow("20 x 3,000, later block, query, key") << 20 << 3000 << later << true << key;
        QTest::newRow("20 x 3,000, first block, table, rowid only") << 20 << 3000 << first << false << rowId;
        QTest::newRow("20 x 3,000, first block, query, no key") << 20 << 3000 << first << true << none;
        QTest::newRow("255 x 64 KB, first block, query, key") << 255 << 65536 << first << true << key;
        QTest::newRow("255 x 64 KB, later block, table, key") << 255 << 65536 << later << false << key;
        QTest::newRow("255 x 64 KB, later block, query, no key") << 255 << 65536 << later << true << none;
        QTest::newRow("50 x 10 MB, later block, table, rowid only") << 50 << 10000000 << later << false << rowId;
        QTest::newRow("50 x 10 MB, first block, query, no key") << 50 << 10000000 << first << true << none;
    }

    void sameRowWhileOthersWrite_data()
    {
        // The row set's SQL (table: the table itself), with %1 for the table.
        QTest::addColumn<QString>("select");
        const QString random =
            currentDriver() == Driver::MariaDB ? QStringLiteral("RAND()") : QStringLiteral("random()");
        const QString copied = currentDriver() == Driver::SQLite     ? QStringLiteral("v || ''")
                               : currentDriver() == Driver::MariaDB ? QStringLiteral("CONCAT(v, '')")
                                                                    : QStringLiteral("CAST(v || '' AS VARCHAR)");
        QTest::newRow("table") << QString();
        QTest::newRow("query in id order") << QStringLiteral("SELECT id, v FROM %1 ORDER BY id");
        QTest::newRow("query in random order") << QStringLiteral("SELECT id, v FROM %1 ORDER BY ") + random;
        QTest::newRow("expressions, no identity")
            << QStringLiteral("SELECT id + 0 AS id, %2 AS v FROM %1").arg(QStringLiteral("%1"), copied);
    }

    // Another connection deletes, inserts and updates rows between the first
    // block and the rest (SQLite in WAL mode, so that it may write while the
    // cursor is open): every row still shows its own value, whole, and the
    // rows are those of the moment the cursor opened, each once.
    void sameRowWhileOthersWrite()
    {
        QFETCH(QString, select);
        const std::string table = "same" + std::to_string(++tables_);
        // The driver runs a PRAGMA only when its row is fetched.
        if (currentDriver() == Driver::SQLite)
            QCOMPARE(database_->firstText("PRAGMA journal_mode=WAL"), std::string("wal"));
        const std::string type = currentDriver() == Driver::SQLite       ? "VARCHAR(10)"
                                 : currentDriver() == Driver::PostgreSQL ? "VARCHAR"
                                                                          : "VARCHAR(8000) CHARACTER SET ascii";
        database_->exec("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, v " + type + ")");
        database_->exec(idRowsSql(table, 1, kRows));

        TADOConnection connection;
        connection.setConnectionString(database_->connectionString());
        std::unique_ptr<TCustomADODataSet> dataSet;
        if (select.isEmpty()) {
            auto adoTable = std::make_unique<TADOTable>(connection);
            adoTable->setTableName(QString::fromStdString(table));
            dataSet = std::move(adoTable);
        } else {
            auto adoQuery = std::make_unique<TADOQuery>(connection);
            adoQuery->setSQL({select.arg(QString::fromStdString(table))});
            dataSet = std::move(adoQuery);
        }
        dataSet->open();
        QVERIFY(!dataSet->allRowsRead());
        database_->exec("DELETE FROM " + table + " WHERE id = 270");
        database_->exec(idRowsSql(table, 2000, 2005));
        database_->exec("UPDATE " + table + " SET v = " + idRepeatedSql("id", "1500") + " WHERE id IN (300, 455)");
        dataSet->fetchAll();

        const TField& id = fieldNamed(*dataSet, QStringLiteral("id"));
        const TField& value = fieldNamed(*dataSet, QStringLiteral("v"));
        std::set<int> seen;
        for (qsizetype row = 0; row < dataSet->recordCount(); ++row) {
            const std::string idText(dataSet->cell(row, id).text);
            const std::string_view text = dataSet->cell(row, value).text;
            const int rowId = std::stoi(idText);
            QVERIFY2(seen.insert(rowId).second, idText.c_str());
            const std::string unit = idText + ".";
            const size_t repeats = text.size() / unit.size();
            std::string expected;
            for (size_t i = 0; i < repeats; ++i)
                expected += unit;
            QVERIFY2(text == expected && repeats >= (isLongId(rowId) ? size_t(kLongRepeats) : size_t(2)),
                     qPrintable(QStringLiteral("row of id %1 shows %2 characters: %3…")
                                    .arg(rowId)
                                    .arg(text.size())
                                    .arg(QString::fromUtf8(text.substr(0, 40)))));
        }
        // Every data source reads the rows as they were when the cursor
        // opened.
        QCOMPARE(seen.size(), size_t(kRows));
        QCOMPARE(*seen.begin(), 1);
        QCOMPARE(*seen.rbegin(), kRows);
    }

    // What the data set hands the grid and the cell editor is the whole
    // value; appending to it posts the whole value and the addition; editing
    // another column of its row posts without a conflict and leaves it whole.
    void reachesGridEditorAndWriter()
    {
        QFETCH(int, declared);
        QFETCH(int, length);
        QFETCH(int, row);
        QFETCH(bool, query);
        QFETCH(int, key);
        if (currentDriver() == Driver::MariaDB && length > 65536)
            QSKIP("MariaDB holds values past 64 KB only in long text columns, which show as (MEMO)");
        // A MariaDB row holds at most 65,535 bytes.
        if (currentDriver() == Driver::MariaDB)
            length = std::min(length, 64900);
        const std::string table = "t" + std::to_string(++tables_);
        const std::string id = Key(key) == Key::Primary ? "id INTEGER PRIMARY KEY" : "id INTEGER";
        database_->exec("CREATE TABLE " + table + " (" + id + ", name " + textType(declared, length)
                        + ", qty INTEGER)");
        database_->exec("INSERT INTO " + table + " (id, name, qty) " + rowsSql(kRows, row, longValueSql(row, length)));
        const std::string value = longValue(row, length);
        const std::string stored = "SELECT name, qty FROM " + table + " WHERE id = " + std::to_string(row);

        TADOConnection connection;
        connection.setConnectionString(database_->connectionString());
        {
            auto dataSet = openAt(connection, table, query, row);
            // Rows were inserted in id order: the row is in the block asked for.
            QCOMPARE(dataSet->recNo(), qsizetype(row - 1));
            const TField& name = fieldNamed(*dataSet, QStringLiteral("name"));
            const CellView cell = dataSet->cell(row - 1, name);
            QCOMPARE(cell.text.size(), value.size());
            QCOMPARE(name.displayText(cell), whole(value));
            QCOMPARE(name.editText(cell), whole(value));
            QVERIFY(dataSet->canModify());
            dataSet->edit();
            dataSet->setFieldValue(name, value + "!");
            dataSet->post();
            QCOMPARE(dataSet->cell(row - 1, name).text.size(), value.size() + 1);
        }
        QCOMPARE(rowsOf(database_->connection(), stored), QStringList{whole(value + "!|") + QString::number(row)});
        {
            // PostgreSQL lists a changed row of a table last.
            auto dataSet = openAt(connection, table, query, row);
            const qsizetype at = dataSet->recNo();
            const TField& name = fieldNamed(*dataSet, QStringLiteral("name"));
            QCOMPARE(name.editText(dataSet->cell(at, name)), whole(value + "!"));
            dataSet->edit();
            dataSet->setFieldValue(fieldNamed(*dataSet, QStringLiteral("qty")), std::string("7"));
            dataSet->post();
            QCOMPARE(name.displayText(dataSet->cell(at, name)), whole(value + "!"));
        }
        QCOMPARE(rowsOf(database_->connection(), stored), QStringList{whole(value + "!|7")});
    }
};

KORVALO_DRIVER_TEST_MAIN(TestLongValues)
#include "tst_longvalues.moc"
