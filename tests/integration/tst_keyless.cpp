#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"
#include "support/RowSetFixture.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <set>

namespace {

// The writer's own refusals; anything else (a driver's syntax error, say)
// would mean a statement was built wrong.
const QRegularExpression clearRefusal(QStringLiteral(
    "cannot be told apart from other rows|Cannot modify a read-only dataset|Row cannot be located"));

struct Change {
    int removed = 0;
    int added = 0;
};

// Rows that one state has and the other has not, counted with repeats.
Change compare(const QStringList& before, const QStringList& after)
{
    Change change;
    for (const QString& row : std::set<QString>(before.begin(), before.end()))
        change.removed += int(std::max<qsizetype>(0, before.count(row) - after.count(row)));
    for (const QString& row : std::set<QString>(after.begin(), after.end()))
        change.added += int(std::max<qsizetype>(0, after.count(row) - before.count(row)));
    return change;
}

} // namespace

// Tables whose rows nothing tells apart for certain: duplicates, NULLs in
// every column, floating-point and long text columns. Every edit and every
// delete of every row changes exactly one row, or, for the rows that cannot
// be told apart and those alone, is refused with the writer's message and
// changes none.
class TestKeyless : public QObject {
    Q_OBJECT

    int accepted = 0;
    int refused = 0;

private slots:
    void cleanupTestCase() { qInfo("keyless tables: %d changes accepted, %d refused", accepted, refused); }

    void everyChangeReachesOneRowOrNone_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("field");
        // "%1" is the row's number, so that no edit repeats a value.
        QTest::addColumn<QString>("value");
        // The edits and deletes refused on PostgreSQL and MariaDB: those of
        // rows whose comparable columns (not floating-point, not long text)
        // match another row's. SQLite finds every row by its rowid.
        QTest::addColumn<int>("refusedOnServers");
        const QString longText = QStringLiteral("'%1'").arg(QString(5000, QLatin1Char('x')));
        QTest::newRow("duplicates") << "a VARCHAR(20), b INTEGER"
                                    << QStringList{"'same', 1", "'same', 1", "'other', 2"} << "a" << "edited%1" << 4;
        QTest::newRow("nulls everywhere") << "a VARCHAR(20), b INTEGER, c DATE"
                                          << QStringList{"NULL, NULL, NULL", "NULL, NULL, NULL", "'x', NULL, NULL",
                                                         "NULL, 3, NULL"}
                                          << "b" << "4%1" << 4;
        QTest::newRow("floating point") << "f DOUBLE PRECISION, b INTEGER"
                                        << QStringList{"0.1, 1", "0.1, 1", "1e-300, 2", "3.141592653589793, 2",
                                                       "2.5, 3"}
                                        << "f" << "0.2%1" << 8;
        QTest::newRow("floating point only") << "f DOUBLE PRECISION, g REAL"
                                             << QStringList{"0.1, 0.1", "0.1, 0.1", "0.2, 0.2"} << "f" << "0.2%1"
                                             << 6;
        QTest::newRow("long text") << "m TEXT, b INTEGER"
                                   << QStringList{longText + ", 1", longText + ", 1", "'short', 2", "NULL, 3"} << "b"
                                   << "9%1" << 4;
    }

    void everyChangeReachesOneRowOrNone()
    {
        QFETCH(QString, columns);
        QFETCH(QStringList, rows);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, refusedOnServers);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (" + columns.toStdString() + ")");
        for (const QString& row : rows)
            database.exec("INSERT INTO t VALUES (" + row.toStdString() + ")");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("t"));

        const auto attempt = [&](qsizetype row, bool remove) {
            table.close();
            table.open();
            table.fetchAll();
            table.setRecNo(row);
            const QStringList before = rowsOf(database.connection(), "SELECT * FROM t");
            QString refusal;
            try {
                if (remove) {
                    table.remove();
                } else {
                    table.edit();
                    table.setFieldValue(fieldNamed(table, field), value.arg(row + 1).toStdString());
                    table.post();
                }
            } catch (const std::exception& error) {
                refusal = QString::fromUtf8(error.what());
                table.cancel();
            }
            const QStringList after = rowsOf(database.connection(), "SELECT * FROM t");
            const Change change = compare(before, after);
            if (!refusal.isEmpty()) {
                ++refused;
                QVERIFY2(clearRefusal.match(refusal).hasMatch(), qPrintable(refusal));
                QCOMPARE(change.removed + change.added, 0);
            } else {
                ++accepted;
                QCOMPARE(change.removed, 1);
                QCOMPARE(change.added, remove ? 0 : 1);
            }
        };
        const int refusedBefore = refused;
        for (qsizetype row = rows.size() - 1; row >= 0; --row) {
            attempt(row, false);
            attempt(row, true);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(refused - refusedBefore, currentDriver() == Driver::SQLite ? 0 : refusedOnServers);
    }

    // A SQLite table without a key is edited by its rowid: of two identical
    // rows, the second takes the edit and then the delete, and the first
    // keeps its rowid and values.
    void sqliteTwinsAreToldApartByRowid()
    {
        if (currentDriver() != Driver::SQLite)
            QSKIP("only SQLite tables have a rowid");
        ScratchDatabase database;
        database.exec("CREATE TABLE t (a VARCHAR(20), b INTEGER)");
        database.exec("INSERT INTO t VALUES ('same', 1), ('same', 1), ('other', 2)");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("t"));
        table.open();
        table.fetchAll();
        QCOMPARE(table.recordCount(), 3);
        const std::string byRowid = "SELECT rowid, a, b FROM t ORDER BY rowid";
        table.setRecNo(1);
        table.edit();
        table.setFieldValue(fieldNamed(table, QStringLiteral("a")), std::string("edited"));
        table.post();
        QCOMPARE(rowsOf(database.connection(), byRowid), (QStringList{"1|same|1", "2|edited|1", "3|other|2"}));
        table.setRecNo(1);
        table.remove();
        QCOMPARE(rowsOf(database.connection(), byRowid), (QStringList{"1|same|1", "3|other|2"}));
    }
};

KORVALO_DRIVER_TEST_MAIN(TestKeyless)
#include "tst_keyless.moc"
