/*
 * Integration tests that drive TADOTable and TADOQuery against a real database, through whichever
 * driver the run selects. A test builds its tables in a ScratchDatabase, opens them through a
 * second connection, usually the one in Korvalo, and then edits, posts or closes. What was really
 * stored is read back over the scratch database's own connection with valueSeen, countSeen or
 * rowsOf, so a value cached in the data set cannot pass for a saved one. Order matters in many
 * tests: a change by "the other user" has to fall between opening and posting, or between two
 * openings, to mean anything.
 */
#include "catalogue/TADOTable.h"
#include "data/rows/BlockFetcher.h"
#include "data/sets/TADOConnection.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "odbc/dialect/Dialect.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/ProcessMemory.h"
#include "support/RowSetFixture.h"
#include "support/UnusualNames.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// What the other user sees in one column of one row.
std::optional<std::string> valueSeen(ScratchDatabase& database, const std::string& sql)
{
    odbc::Statement statement = database.connection().statement();
    statement.execDirect(sql);
    // An empty optional means that no row matched, which keeps a missing row distinct from a row
    // with some other value.
    if (!statement.fetch())
        return std::nullopt;
    return statement.text(1);
}

// Gives -1 when the query returns no row. No COUNT(*) can equal that, so the caller's comparison
// fails with readable numbers instead of an exception from an empty optional.
long long countSeen(ScratchDatabase& database, const std::string& sql)
{
    return std::stoll(valueSeen(database, sql).value_or("-1"));
}

// Fills the table inside the database with a single INSERT ... SELECT, so a million rows need no
// round trip per row. The row with n = 7 gets the label 'row 7'. The table must have exactly two
// columns, number first, because the INSERT names none.
void fillSequence(ScratchDatabase& database, const char* table, int rows)
{
    // MariaDB by default reads || as a logical OR, which would store a number instead of the
    // joined text.
    const char* const label = currentDriver() == Driver::MariaDB ? "CONCAT('row ', n)" : "'row ' || n";
    database.exec("INSERT INTO " + std::string(table) + " SELECT n, " + label + " FROM "
                  + numbersUpTo(currentDriver(), rows));
}

// Ignores case, so a test need not care how a driver reports column names. An unknown name throws,
// which ends the test at the lookup rather than at a later comparison.
const TField& field(TDataSet& dataSet, const QString& name)
{
    for (int index = 0; index < dataSet.fieldCount(); ++index) {
        if (dataSet.fields(index).FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return dataSet.fields(index);
    }
    throw std::runtime_error("no field " + name.toStdString());
}

// Compares what a user would read: the raw cell goes through the field's own display formatting.
// The row is a zero-based position and need not be the current one.
QString text(TDataSet& dataSet, qsizetype row, const QString& name)
{
    const TField& f = field(dataSet, name);
    return f.displayText(dataSet.cell(row, f));
}

// The row whose id shows this text, or -1.
qsizetype rowOf(TDataSet& dataSet, const QString& id)
{
    // Searches just the rows fetched so far, since recordCount grows as blocks arrive. For a large
    // table call fetchAll first, or -1 may merely mean that the row has not been read yet.
    for (qsizetype row = 0; row < dataSet.recordCount(); ++row) {
        if (text(dataSet, row, QStringLiteral("id")) == id)
            return row;
    }
    return -1;
}

// One user's side of a test: a connection of its own to the scratch database, with a table on it.
// The connection has to be declared before the table, because members are built in declaration
// order and the table is constructed from it; on destruction the table goes first.
struct Korvalo {
    explicit Korvalo(ScratchDatabase& database)
    {
        connection.setConnectionString(database.connectionString());
    }
    TADOConnection connection;
    TADOTable table{connection};

    // Closes before opening, so a second call with the same name starts a fresh read instead of
    // keeping the rows already held.
    void open(const QString& name)
    {
        table.close();
        table.setTableName(name);
        table.open();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test creates its own ScratchDatabase, so none relies on tables left
// by another.
class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void opensAfterTheFirstBlockAndReadsTheRestWhenIdle()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        const int rows = 1000000;
        fillSequence(database, "big", rows);
        Korvalo korvalo(database);
        // The peak is reset after filling the table and before the baseline is taken. Otherwise
        // memory used earlier in the process could count as growth caused by opening.
        resetPeakMemory();
        const size_t before = memoryStatus("VmRSS");
        korvalo.open(QStringLiteral("big"));
        // Peak minus the resident size before opening, so memory that was taken and released again
        // during the open still counts. The limit checked below is 16 * 1,048,576 = 16,777,216
        // bytes.
        const size_t grown = memoryStatus("VmHWM") - before;
        // A PostgreSQL block divides the driver's 1,000-row fetch.
        QCOMPARE(korvalo.table.recordCount(), qsizetype(currentDriver() == Driver::PostgreSQL ? 250 : 256));
        // This has to be checked before events are processed, because the loop below is what lets
        // the remaining blocks arrive.
        QVERIFY(!korvalo.table.allRowsRead());
        QCOMPARE(korvalo.table.recNo(), 0);
        qInfo("peak memory grew by %zu bytes while opening", grown);
        // Where the driver streams, opening holds one block, not the result
        // (50 to 100 MB where the driver reads it all at execute, as
        // MariaDB's does whatever it is told).
        if (currentDriver() != Driver::MariaDB)
            QVERIFY2(grown < size_t(16) << 20, qPrintable(QString::number(grown)));
        // The keywords that make it stream went to the driver only.
        QCOMPARE(korvalo.connection.ConnectionString(), database.connectionString());

        // Attached after opening, so the first block is not counted. More than one signal then
        // shows that the rest came in several batches, not in one long read.
        QSignalSpy arrivals(&korvalo.table, &TDataSet::rowsInserted);
        while (!korvalo.table.allRowsRead())
            QCoreApplication::processEvents();
        QCOMPARE(korvalo.table.recordCount(), qsizetype(rows));
        QVERIFY(arrivals.count() > 1);
        // Positions count from 0 and labels from 1, so position 999,999 must show "row 1000000".
        QCOMPARE(text(korvalo.table, rows - 1, QStringLiteral("name")), QStringLiteral("row %1").arg(rows));
        // The cursor is closed: another writer is not locked out of the file.
        database.exec("INSERT INTO big VALUES (0, 'other')");

        korvalo.open(QStringLiteral("big"));
        // No events are processed here, so last() itself has to read everything that remains. With
        // the extra row there are 1,000,001 rows, and the last position is 1,000,000, which equals
        // rows.
        korvalo.table.last();
        QVERIFY(korvalo.table.allRowsRead());
        QCOMPARE(korvalo.table.recNo(), qsizetype(rows));
        QCOMPARE(korvalo.table.recordCount(), qsizetype(rows + 1));
    }

    void tablesAndViewsOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("view");
        QTest::addColumn<int>("rows");
        QTest::newRow("table") << QStringLiteral("plain") << false << 2;
        QTest::newRow("view") << QStringLiteral("plain view") << true << 2;
        QTest::newRow("empty") << QStringLiteral("empty") << false << 0;
        for (const UnusualName& unusual : unusualNames())
            QTest::newRow(unusual.tag) << unusual.table << false << 2;
        // Without quotes SQL would read this name as sales minus items.
        QTest::newRow("hyphen") << QStringLiteral("sales-items") << false << 2;
    }

    void tablesAndViewsOpen()
    {
        QFETCH(QString, name);
        QFETCH(bool, view);
        QFETCH(int, rows);
        ScratchDatabase database;
        database.exec("CREATE TABLE base (id INTEGER PRIMARY KEY, label VARCHAR(20))");
        database.exec("INSERT INTO base VALUES (1, 'one'), (2, 'two')");
        // Quoting is for the test's own statements. The table is opened with the plain name, so it
        // has to do its own quoting for the unusual names to work.
        const QString target = quotedName(name);
        if (view)
            database.exec(QStringLiteral("CREATE VIEW %1 AS SELECT id, label FROM base").arg(target).toStdString());
        else
            database.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, label VARCHAR(20))").arg(target).toStdString());
        // A view needs no rows of its own, as it shows the two in base, and the "empty" case must
        // stay empty.
        if (!view && rows > 0)
            database.exec(QStringLiteral("INSERT INTO %1 VALUES (1, 'one'), (2, 'two')").arg(target).toStdString());

        Korvalo korvalo(database);
        korvalo.open(name);
        QCOMPARE(korvalo.table.fieldCount(), 2);
        QCOMPARE(korvalo.table.fields(0).FieldName(), QStringLiteral("id"));
        QCOMPARE(korvalo.table.fields(1).FieldName(), QStringLiteral("label"));
        korvalo.table.fetchAll();
        QCOMPARE(korvalo.table.recordCount(), qsizetype(rows));
        // An open data set stands on its first row, position 0; with no rows there is no current
        // row and the position is -1.
        QCOMPARE(korvalo.table.recNo(), rows ? 0 : -1);
        if (rows)
            QVERIFY(rowOf(korvalo.table, QStringLiteral("2")) >= 0);
    }

    void postSendsTheChangeToItsRowOnly()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(20), b VARCHAR(20))");
        database.exec("INSERT INTO t VALUES (1, 'a1', 'b1'), (2, 'a2', 'b2')");
        Korvalo korvalo(database);
        korvalo.open(QStringLiteral("t"));
        TADOTable& table = korvalo.table;
        QVERIFY(table.canModify());
        // The row is looked up by its id because the SELECT order is not taken for granted.
        table.setRecNo(rowOf(table, QStringLiteral("2")));
        table.edit();
        table.setFieldValue(field(table, QStringLiteral("a")), std::string("mine"));
        QCOMPARE(table.state(), TDataSet::State::Edit);
        table.post();
        QCOMPARE(table.state(), TDataSet::State::Browse);
        QCOMPARE(valueSeen(database, "SELECT a FROM t WHERE id = 2"), std::optional<std::string>("mine"));
        // Column b and row 1 were not edited. Checking them catches an UPDATE that writes too many
        // columns or whose WHERE matches too many rows.
        QCOMPARE(valueSeen(database, "SELECT b FROM t WHERE id = 2"), std::optional<std::string>("b2"));
        QCOMPARE(valueSeen(database, "SELECT a FROM t WHERE id = 1"), std::optional<std::string>("a1"));
        QCOMPARE(text(table, table.recNo(), QStringLiteral("a")), QStringLiteral("mine"));
    }

    // Another connection changed the table's columns since this one last
    // read it: opening it again shows the columns as they now are.
    void aTableAnotherConnectionChangedOpensWithItsColumnsNow_data()
    {
        QTest::addColumn<bool>("query");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("shown");
        // Dropping and re-adding the column puts it last: id, secret, shown becomes id, shown,
        // secret. The names stay the same while the positions change, so a remembered column order
        // would put values under the wrong headings.
        const QString moved = QStringLiteral("ALTER TABLE s DROP COLUMN secret; ALTER TABLE s ADD COLUMN secret VARCHAR(20)");
        const QString dropped = QStringLiteral("ALTER TABLE s DROP COLUMN secret");
        for (const bool query : {false, true}) {
            const char* form = query ? "query" : "table";
            // The new secret column holds NULL, which is displayed as empty text, hence "secret="
            // with nothing after it.
            QTest::addRow("%s, column moved", form) << query << moved << "id=1 shown=public secret=";
            QTest::addRow("%s, column dropped", form) << query << dropped << "id=1 shown=public";
        }
    }
    void aTableAnotherConnectionChangedOpensWithItsColumnsNow()
    {
        QFETCH(bool, query);
        QFETCH(QString, theirs);
        QFETCH(QString, shown);
        ScratchDatabase database;
        database.exec("CREATE TABLE s (id INTEGER PRIMARY KEY, secret VARCHAR(20), shown VARCHAR(20))");
        database.exec("INSERT INTO s VALUES (1, 'old-secret', 'public')");
        Korvalo korvalo(database);
        TADOQuery select(korvalo.connection);
        select.setSQL({QStringLiteral("SELECT * FROM s")});
        // Both forms are checked through the common base class. The cast is needed because the two
        // branches of the conditional have different types.
        TDataSet& rows = query ? static_cast<TDataSet&>(select) : korvalo.table;
        auto open = [&] {
            if (query) {
                select.close();
                select.open();
            } else {
                korvalo.open(QStringLiteral("s"));
            }
        };
        // The first opening makes this connection read the old columns. Without it there would be
        // nothing outdated to hold on to, and the second opening would prove little.
        open();
        // The statements are sent one at a time, as not every driver accepts several in one call.
        // The separator must match the "; " used in the data rows.
        for (const QString& statement : theirs.split(QStringLiteral("; ")))
            database.exec(statement.toStdString());
        open();
        QStringList cells;
        for (int index = 0; index < rows.fieldCount(); ++index) {
            const TField& column = rows.fields(index);
            cells << column.FieldName() + QLatin1Char('=') + text(rows, 0, column.FieldName());
        }
        QCOMPARE(cells.join(QLatin1Char(' ')), shown);
    }

    void aConflictKeepsTheRowAndOverwritesNothing_data()
    {
        QTest::addColumn<QString>("theirs");
        QTest::newRow("changed") << QStringLiteral("UPDATE t SET a = 'theirs' WHERE id = 1");
        // The conflict is in b while the test edits a. The post must still be refused, so
        // comparing the edited column alone would not be enough.
        QTest::newRow("another column changed") << QStringLiteral("UPDATE t SET b = 'theirs' WHERE id = 1");
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM t WHERE id = 1");
    }

    void aConflictKeepsTheRowAndOverwritesNothing()
    {
        QFETCH(QString, theirs);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(20), b VARCHAR(20))");
        database.exec("INSERT INTO t VALUES (1, 'a1', 'b1')");
        Korvalo korvalo(database);
        korvalo.open(QStringLiteral("t"));
        TADOTable& table = korvalo.table;
        // Runs after the table was read and before the edit, so the data set still holds 'a1' and
        // 'b1' while the database has moved on.
        database.exec(theirs.toStdString());
        // Taken after the other user's change, so it is the state the failed post must leave
        // alone. In the "deleted" case it is empty, which also catches a post that would insert
        // the row again.
        const QStringList stored = rowsOf(database.connection(), "SELECT id, a, b FROM t");
        table.edit();
        table.setFieldValue(field(table, QStringLiteral("a")), std::string("mine"));
        QVERIFY_THROWS_EXCEPTION(std::exception, table.post());
        // A refused post leaves the edit open with the typed value in place, so the user's work is
        // not lost.
        QCOMPARE(table.state(), TDataSet::State::Edit);
        QCOMPARE(text(table, 0, QStringLiteral("a")), QStringLiteral("mine"));
        QCOMPARE(rowsOf(database.connection(), "SELECT id, a, b FROM t"), stored);
        table.cancel();
        // Cancel restores the value as it was read, 'a1', even where the database now holds
        // 'theirs' or no row at all; it does not read the row again.
        QCOMPARE(text(table, 0, QStringLiteral("a")), QStringLiteral("a1"));
    }

    void anInsertedRowCanBeChangedAndDeletedAtOnce()
    {
        ScratchDatabase database;
        // Each driver needs its own way to have the database assign the key. In SQLite an INTEGER
        // PRIMARY KEY column gets a number by itself when the INSERT leaves it out.
        const char* autoKey = currentDriver() == Driver::PostgreSQL ? "SERIAL PRIMARY KEY"
                              : currentDriver() == Driver::MariaDB  ? "INTEGER AUTO_INCREMENT PRIMARY KEY"
                                                                    : "INTEGER PRIMARY KEY";
        database.exec(std::string("CREATE TABLE t (id ") + autoKey + ", a VARCHAR(20))");
        database.exec("INSERT INTO t (a) VALUES ('first')");
        Korvalo korvalo(database);
        korvalo.open(QStringLiteral("t"));
        TADOTable& table = korvalo.table;
        table.append();
        QCOMPARE(table.state(), TDataSet::State::Insert);
        // The new row counts as soon as it is appended, before anything is sent to the database.
        QCOMPARE(table.recordCount(), 2);
        table.setFieldValue(field(table, QStringLiteral("a")), std::string("new"));
        table.post();
        QCOMPARE(table.state(), TDataSet::State::Browse);
        QCOMPARE(table.recNo(), 1);
        // The id was never typed, so the data set can know it only from the database. The edit and
        // the deletion that follow need it to find this row.
        const QString id = text(table, 1, QStringLiteral("id"));
        QVERIFY2(!id.isEmpty(), "the new row's key was read back");

        table.edit();
        table.setFieldValue(field(table, QStringLiteral("a")), std::string("changed"));
        table.post();
        QCOMPARE(valueSeen(database, "SELECT a FROM t WHERE id = " + id.toStdString()),
                 std::optional<std::string>("changed"));
        table.remove();
        QCOMPARE(countSeen(database, "SELECT COUNT(*) FROM t"), 1);
        QCOMPARE(table.recordCount(), 1);
    }

    void aNewRowWithNothingTypedIsDropped()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(20))");
        database.exec("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
        Korvalo korvalo(database);
        korvalo.open(QStringLiteral("t"));
        TADOTable& table = korvalo.table;
        table.setRecNo(1);
        table.insert();
        // The blank row takes the current position and pushes the old row 1 down to 2, giving
        // three rows.
        QCOMPARE(table.recNo(), 1);
        QCOMPARE(table.recordCount(), 3);
        // Leaving the untouched row discards it instead of posting it. The move goes from position
        // 1 to 2, and once the blank row is gone that same row, the former second one, is at
        // position 1 again.
        table.moveBy(1);
        QCOMPARE(table.state(), TDataSet::State::Browse);
        QCOMPARE(table.recordCount(), 2);
        QCOMPARE(table.recNo(), 1);
        QCOMPARE(countSeen(database, "SELECT COUNT(*) FROM t"), 2);
    }

    void keylessDuplicatesChangeOneRowOrNone()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (a VARCHAR(20), b INTEGER)");
        database.exec("INSERT INTO t VALUES ('same', 1), ('same', 1), ('other', 2)");
        Korvalo korvalo(database);
        korvalo.open(QStringLiteral("t"));
        TADOTable& table = korvalo.table;
        table.fetchAll();
        // Rows are told apart by all their values (or SQLite's rowid).
        QVERIFY(table.canModify());
        table.setRecNo(0);
        table.edit();
        table.setFieldValue(field(table, QStringLiteral("a")), std::string("edited"));
        // Either outcome is accepted: a driver that can single out one duplicate posts the change,
        // another refuses it. After a refusal the edit is still open, so it is cancelled before
        // the deletion is tried.
        try {
            table.post();
        } catch (const std::exception&) {
            table.cancel();
        }
        // Two would mean that the change reached both identical rows.
        QVERIFY(countSeen(database, "SELECT COUNT(*) FROM t WHERE a = 'edited'") <= 1);
        QCOMPARE(countSeen(database, "SELECT COUNT(*) FROM t"), 3);
        bool deleted = true;
        try {
            table.remove();
        } catch (const std::exception&) {
            deleted = false;
        }
        // One deletion may take one row, 3 to 2, or fail and take none. A result of 1 would mean
        // that both duplicates went together.
        QCOMPARE(countSeen(database, "SELECT COUNT(*) FROM t"), deleted ? 2 : 3);
    }

    void aResultThatCannotBeUpdatedIsBrowsedOnly()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(20))");
        database.exec("INSERT INTO t VALUES (1, 'a')");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOQuery query(connection);
        // An aggregate row is computed from the whole table, so there is no stored row that an
        // edit could be written back to.
        query.setSQL({QStringLiteral("SELECT COUNT(*) AS n, MAX(a) AS m FROM t")});
        query.open();
        QVERIFY(!query.canModify());
        QCOMPARE(query.recordCount(), 1);
        QVERIFY_THROWS_EXCEPTION(std::exception, query.edit());
        QVERIFY_THROWS_EXCEPTION(std::exception, query.append());
        QCOMPARE(query.state(), TDataSet::State::Browse);
        // Still one row, so the refused append left no blank row behind.
        QCOMPARE(query.recordCount(), 1);
    }

    void closingDropsAnUnpostedChange()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(20))");
        database.exec("INSERT INTO t VALUES (1, 'a')");
        Korvalo korvalo(database);
        korvalo.open(QStringLiteral("t"));
        korvalo.table.edit();
        korvalo.table.setFieldValue(field(korvalo.table, QStringLiteral("a")), std::string("lost"));
        korvalo.table.close();
        // Closing neither posts the pending edit nor fails because of it. Rows and fields are gone
        // afterwards, so both counts are 0.
        QCOMPARE(valueSeen(database, "SELECT a FROM t"), std::optional<std::string>("a"));
        QCOMPARE(korvalo.table.recordCount(), 0);
        QCOMPARE(korvalo.table.fieldCount(), 0);
    }
};

// TestDataSet is defined in a source file, not a header, so the code moc generates for Q_OBJECT
// has to be included after the class.
KORVALO_DRIVER_TEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
