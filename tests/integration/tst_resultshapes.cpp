#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"
#include "support/RowSetFixture.h"

#include <QTest>

Q_DECLARE_METATYPE(ReadOnlyReason)

namespace {

// Orders, an archive holding an order of the same id, and a log without a
// key. 'paid' stands for one row of orders, so that a grouped result that
// wrongly accepted changes would reach that row.
void createTables(ScratchDatabase& database)
{
    database.exec("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(20))");
    database.exec("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, status VARCHAR(10), qty INTEGER)");
    database.exec("CREATE TABLE archive (id INTEGER PRIMARY KEY, customer_id INTEGER, status VARCHAR(10), qty INTEGER)");
    database.exec("CREATE TABLE log (a VARCHAR(10), b INTEGER)");
    database.exec("INSERT INTO customers VALUES (1, 'ann'), (2, 'bob')");
    database.exec("INSERT INTO orders VALUES (1, 1, 'open', 1), (2, 2, 'open', 2), (3, 1, 'paid', 3)");
    database.exec("INSERT INTO archive VALUES (3, 1, 'old', 9)");
    database.exec("INSERT INTO log VALUES ('x', 1), ('x', 1), ('y', 2)");
    database.exec("CREATE VIEW grouped AS SELECT status, count(*) AS n FROM orders GROUP BY status");
    database.exec("CREATE VIEW plain AS SELECT id, status FROM orders");
    database.exec("CREATE TABLE tag (id INTEGER PRIMARY KEY, tag VARCHAR(10))");
    database.exec("INSERT INTO tag VALUES (1, 'red'), (2, 'blue')");
    // Keyed by both columns: 'due' is one row, but a = 1 is two.
    database.exec("CREATE TABLE pairs (a INTEGER, b INTEGER, status VARCHAR(10), PRIMARY KEY (a, b))");
    database.exec("INSERT INTO pairs VALUES (1, 1, 'due'), (1, 2, 'open')");
    const std::string numbered = currentDriver() == Driver::SQLite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : autoIncrementKey();
    database.exec("CREATE TABLE stamped (id " + numbered + ", status VARCHAR(10))");
    database.exec("INSERT INTO stamped (status) VALUES ('paid')");
}

// Every table's rows, one text.
QString snapshot(ScratchDatabase& database)
{
    QStringList all;
    for (const char* table : {"customers", "orders", "archive", "log", "tag", "pairs"}) {
        const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
        all << QString::fromLatin1(table) + QLatin1Char(':') + rowsOf(database.connection(), sql).join(QLatin1Char(' '));
    }
    return all.join(QLatin1Char('\n'));
}

} // namespace

// A query result accepts changes only where each of its rows stands for
// exactly one row of one base table, which its key, its row identifier or
// (for a table without a key) all its columns single out. Every other shape
// is read-only, and says why: an edit or a delete forced on it changes
// nothing.
class TestResultShapes : public QObject {
    Q_OBJECT
private slots:
    void onlyRowsThatStandForOneRowAcceptChanges_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("accepts");
        // The edit forced on the row whose field shows "from": the table it
        // would change, and the text its rows hold afterwards.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<ReadOnlyReason>("reason");

        using enum ReadOnlyReason;
        auto readOnly = [](const char* name, const QString& sql, ReadOnlyReason why) {
            QTest::newRow(name) << sql << false << "status" << "paid" << "shipped" << why;
        };
        readOnly("group by, no key", "SELECT status, count(*) AS n FROM orders GROUP BY status", GroupedRows);
        readOnly("group by the key", "SELECT id, status FROM orders GROUP BY id, status", GroupedRows);
        readOnly("group by, key of any row",
                 perDriver("SELECT id, status FROM orders GROUP BY status",
                           "SELECT min(id) AS id, status FROM orders GROUP BY status",
                           "SELECT id, status FROM orders GROUP BY status"), GroupedRows);
        readOnly("having", "SELECT status FROM orders GROUP BY status HAVING count(*) = 1", GroupedRows);
        readOnly("distinct", "SELECT DISTINCT status FROM orders", GroupedRows);
        readOnly("distinct with the key", "SELECT DISTINCT id, status FROM orders", GroupedRows);
        readOnly("aggregate without group by",
                 perDriver("SELECT id, status, max(qty) AS m FROM orders WHERE status = 'paid'",
                           "SELECT max(id) AS id, CAST(max(status) AS VARCHAR(10)) AS status FROM orders WHERE status = 'paid'",
                           "SELECT id, status, max(qty) AS m FROM orders WHERE status = 'paid'"), GroupedRows);
        readOnly("union", "SELECT id, status FROM orders UNION SELECT id, status FROM archive", GroupedRows);
        readOnly("union all", "SELECT id, status FROM orders UNION ALL SELECT id, status FROM archive", GroupedRows);
        readOnly("intersect", "SELECT id, status FROM orders INTERSECT SELECT id, status FROM orders", GroupedRows);
        readOnly("except", "SELECT id, status FROM orders EXCEPT SELECT id, status FROM archive", GroupedRows);
        readOnly("table joined to itself",
                 "SELECT a.id, b.status FROM orders a JOIN orders b ON b.id = a.id + 1", TableNamedTwice);
        readOnly("grouped subquery in from",
                 "SELECT * FROM (SELECT status, count(*) AS n FROM orders GROUP BY status) g", GroupedRows);
        readOnly("grouped view", "SELECT * FROM grouped", View);
        readOnly("view", "SELECT * FROM plain", View);
        readOnly("keyed table without its key", "SELECT status, qty FROM orders", NoRowIdentity);
        QTest::newRow("one part of a two-column key") << "SELECT a, status FROM pairs" << false << "status" << "due"
                                                      << "done" << NoRowIdentity;
        // SQLite names an alias as its base column: customer_id shown as "id"
        // would find the order whose id is that customer's.
        readOnly("alias naming the key", "SELECT customer_id AS id, status, qty FROM orders ORDER BY qty DESC", NoRowIdentity);
        readOnly("alias without AS naming the key", "SELECT customer_id id, status, qty FROM orders", NoRowIdentity);
        // A common table expression or a view over the table names it again.
        readOnly("self-join through a common table expression",
                 "WITH c AS (SELECT * FROM orders) SELECT a.id, b.status, b.qty FROM c a JOIN c b ON b.id = a.id + 1", TableNamedTwice);
        readOnly("joined to a view of itself",
                 "SELECT v.id AS shown_id, v.status, a.id FROM orders a JOIN plain v ON v.id = a.id + 1", View);
        readOnly("view beside a subquery of its table", "SELECT status, id FROM plain WHERE id IN (SELECT id FROM orders)", View);
        QTest::newRow("keyless table, some columns") << "SELECT a FROM log" << false << "a" << "y" << "z" << NoRowIdentity;
        QTest::newRow("keyless table grouped") << "SELECT a, b FROM log GROUP BY a, b" << false << "a" << "y"
                                               << "z"
                                               << GroupedRows;

        readOnly("no column from a table", "SELECT CAST('paid' AS VARCHAR(10)) AS status", NoBaseTable);
        // Its key the data source numbers, its other column an expression.
        readOnly("no column of the table writable",
                 perDriver("SELECT id, status || '' AS status FROM stamped",
                           "SELECT id, CAST(status || '' AS VARCHAR(10)) AS status FROM stamped",
                           "SELECT id, CONCAT(status, '') AS status FROM stamped"),
                 NoWritableColumn);

        auto writable = [](const char* name, const QString& sql) {
            QTest::newRow(name) << sql << true << "status" << "paid" << "shipped" << None;
        };
        writable("the key among the columns", "SELECT id, status FROM orders");
        QTest::newRow("both parts of a two-column key") << "SELECT b, status, a FROM pairs" << true << "status" << "due"
                                                        << "done" << None;
        writable("window function", "SELECT id, status, count(*) OVER () AS n FROM orders");
        writable("join", "SELECT o.id, o.status, c.name FROM orders o JOIN customers c ON c.id = o.customer_id");
        writable("grouping words in a string and a comment",
                 "SELECT id, status, 'GROUP BY' AS s FROM orders -- DISTINCT, count(*)");
        writable("alias naming another column", "SELECT id, customer_id AS qty, status FROM orders");
        writable("aliases that name their own columns", "SELECT id AS id, o.status AS status FROM orders o");
        QTest::newRow("keyless table, every column") << "SELECT * FROM log" << true << "a" << "y" << "z" << None;
        // The table's name is a column's name too: named once as a table.
        QTest::newRow("column named like its table") << "SELECT id, tag FROM tag" << true << "tag" << "blue" << "green"
                                                      << None;
    }

    void onlyRowsThatStandForOneRowAcceptChanges()
    {
        QFETCH(QString, sql);
        QFETCH(bool, accepts);
        QFETCH(QString, field);
        QFETCH(QString, from);
        QFETCH(QString, to);
        ScratchDatabase database;
        createTables(database);
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOQuery query(connection);
        query.setSQL({sql});
        query.open();
        QFETCH(ReadOnlyReason, reason);
        // Asked first: the reason is decided where no edit decided it yet.
        QCOMPARE(query.readOnlyReason(), reason);
        QCOMPARE(query.canModify(), accepts);

        const QString before = snapshot(database);
        const qsizetype row = rowShowing(query, field, from);
        QVERIFY2(row >= 0, "the result shows the row the edit is forced on");
        query.setRecNo(row);
        const TField& target = fieldNamed(query, field);
        if (!accepts) {
            QVERIFY_THROWS_EXCEPTION(std::exception, query.edit());
            QVERIFY_THROWS_EXCEPTION(std::exception, query.remove());
            QCOMPARE(snapshot(database), before);
            return;
        }
        query.edit();
        query.setFieldValue(target, target.valueFromText(to));
        query.post();
        // Exactly the row shown changed, and only the field typed.
        QString expected = before;
        expected.replace(from, to);
        QCOMPARE(snapshot(database), expected);
    }

    // Set to NULL is offered by this: the catalogue's word, where the
    // driver describes every column as nullable.
    void aColumnWithoutNullIsKnown()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE strict (id INTEGER PRIMARY KEY, code VARCHAR(10) NOT NULL, note VARCHAR(10))");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOQuery query(connection);
        query.setSQL({QStringLiteral("SELECT code, note, id FROM strict")});
        query.open();
        QVERIFY(query.canModify());
        QVERIFY(!fieldNamed(query, QStringLiteral("code")).nullable());
        QVERIFY(fieldNamed(query, QStringLiteral("note")).nullable());
    }
};

KORVALO_DRIVER_TEST_MAIN(TestResultShapes)
#include "tst_resultshapes.moc"
