/*
 * Runs UpdateWriter against a real database and checks both which columns it says it can write and
 * what its statements leave in the tables. A typical test makes its tables in a ScratchDatabase,
 * opens a query through a RowSetFixture, passes a row as read and a changed copy to the writer,
 * then rereads the table with a query of its own. Expectations that differ go through perDriver in
 * the order SQLite, PostgreSQL, MariaDB. The database is declared before the fixture that refers
 * to it, so that the fixture is destroyed first.
 */
#include "core/Exception.h"
#include "data/write/UpdateWriter.h"
#include "odbc/TableCommand.h"
#include "support/DriverTest.h"
#include "support/RowSetFixture.h"
#include "support/UnusualNames.h"

#include <QTest>

// What the update writer takes a row set to be on each real driver: which
// columns it may write, how it finds rows, and how it finds a row it added.
namespace {

// One character per column, '1' for writable; "none" when the row set
// takes no changes.
QString writability(const UpdateWriter* writer, size_t columns)
{
    if (!writer)
        return QStringLiteral("none");
    QString marks;
    // The marks follow the order of the select list: 110 for "id, name, name" means that only the
    // second name is refused.
    for (size_t column = 0; column < columns; ++column)
        marks += writer->writable(column) ? QLatin1Char('1') : QLatin1Char('0');
    return marks;
}

} // namespace

// QTest runs each private slot as a test, except that a slot ending in _data supplies rows to its
// namesake, which then runs once per row and so starts with a new database each time.
class TestWriterTargets : public QObject {
    Q_OBJECT
private slots:
    // Drivers' claims differ: SQLite names an alias as its own base column,
    // PostgreSQL and MariaDB name a view as its own base table and SQLite the
    // view's table, which the statement does not name: a view is read-only.
    void writableColumns_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("writable");
        QTest::newRow("table") << "SELECT id, name, qty FROM t" << "111";
        // The expressions up and twice are refused everywhere. The alias label can be written only
        // where the driver traces it back to name, hence 1000 on SQLite and 1100 on the others.
        QTest::newRow("aliases and expressions")
            << "SELECT id, name AS label, UPPER(name) AS up, qty * 2 AS twice FROM t"
            << perDriver("1000", "1100", "1100");
        // Here the alias is also a real column of t. A writer that took SQLite's claim at its word
        // would put an edited name into qty.
        QTest::newRow("alias naming another column") << "SELECT id, name AS qty FROM t" << perDriver("10", "11", "11");
        // The row set holds the key of t but not that of o, so label has no row of o that it could
        // be written to.
        QTest::newRow("join") << "SELECT t.id, t.name, o.label FROM t JOIN o ON o.t_id = t.id" << "110";
        // One statement cannot give a column two values, so the first name is writable and its
        // repeat is not.
        QTest::newRow("same column twice") << "SELECT id, name, name FROM t" << "110";
        QTest::newRow("view") << "SELECT id, name FROM v" << "none";
        // Where the server hands out the key, the key column is refused and only name may be
        // written; on SQLite the key stays writable.
        QTest::newRow("auto-increment key") << "SELECT id, name FROM a" << perDriver("11", "01", "01");
        // With no column that comes from a table there is no writer at all, rather than a writer
        // that answers 00.
        QTest::newRow("no table column") << "SELECT qty + 1 AS more, 'x' AS letter FROM t" << "none";
    }
    void writableColumns()
    {
        QFETCH(QString, query);
        QFETCH(QString, writable);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER)");
        database.exec("CREATE TABLE o (id INTEGER PRIMARY KEY, label VARCHAR(20), t_id INTEGER)");
        database.exec("CREATE TABLE a (id " + autoIncrementKey() + ", name VARCHAR(20))");
        database.exec("CREATE VIEW v AS SELECT id, name FROM t");
        // The tables need a row each: the join must yield one, and the refusal check below reads
        // rows()[0].
        database.exec("INSERT INTO t VALUES (1, 'a', 10)");
        database.exec("INSERT INTO o VALUES (5, 'other', 1)");
        database.exec("INSERT INTO a (name) VALUES ('a')");
        RowSetFixture set(database);
        set.open(query.toStdString());
        QCOMPARE(writability(set.writer(), set.columnCount()), writable);
        if (!set.writer())
            return;
        for (size_t column = 0; column < set.columnCount(); ++column) {
            // The mark must agree with what update does. The same row is passed as old and new, so
            // it is the flag on the column, not a changed value, that has to bring the exception.
            if (!set.writer()->writable(column))
                QVERIFY_THROWS_EXCEPTION(Exception, set.writer()->update(set.rows()[0], set.rows()[0],
                                                                         flags(set.columnCount(), {column})).values);
        }
    }

    // An edit through a join changes the row of the table whose key the row
    // set holds, and nothing else.
    void joinWritesItsBaseTable()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database.exec("CREATE TABLE o (id INTEGER PRIMARY KEY, name VARCHAR(20), t_id INTEGER)");
        // All names are 'a', in both rows of t and in o, so a change that reached the wrong row or
        // table would show when the tables are reread.
        database.exec("INSERT INTO t VALUES (1, 'a'), (2, 'a')");
        database.exec("INSERT INTO o VALUES (1, 'a', 2)");
        RowSetFixture set(database);
        set.open("SELECT o.name AS other, t.id, t.name FROM o JOIN t ON t.id = o.t_id");
        QCOMPARE(writability(set.writer(), 3), QStringLiteral("011"));
        // A copy is edited because update needs both rows: the one as read, and the one with the
        // new values. The flags tell which columns to write, here only index 2, t.name.
        RowValues current = set.rows()[0];
        current[2] = "b";
        // The whole joined row comes back, including the column of o that was not written: a, key
        // 2 and the new b.
        QCOMPARE(joined(set.writer()->update(set.rows()[0], current, flags(3, {2})).values), QStringLiteral("a|2|b"));
        QCOMPARE(rowsOf(database.connection(), "SELECT id, name FROM t ORDER BY id"), QStringList({"1|a", "2|b"}));
        QCOMPARE(rowsOf(database.connection(), "SELECT id, name, t_id FROM o"), QStringList({"1|a|2"}));
    }

    void hiddenRowIdentifier_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        QTest::newRow("primary key") << "k" << "";
        QTest::newRow("no key") << "n" << perDriver("_ROWID_", "", "");
        QTest::newRow("view") << "w" << "";
        // Table r has no key either, but it has a real column of that name. SQLite compares names
        // without regard to case, so _ROWID_ would read this column instead of the row's own
        // identifier.
        QTest::newRow("column named like the row identifier") << "r" << "";
        // No table of this name is made; the lookup must end without an exception, which would
        // fail the test.
        QTest::newRow("missing") << "gone" << "";
    }
    void hiddenRowIdentifier()
    {
        QFETCH(QString, table);
        QFETCH(QString, expected);
        ScratchDatabase database;
        database.exec("CREATE TABLE k (id INTEGER PRIMARY KEY, v INTEGER)");
        database.exec("CREATE TABLE n (v INTEGER)");
        database.exec("CREATE VIEW w AS SELECT v FROM n");
        database.exec("CREATE TABLE r (_rowid_ INTEGER, v INTEGER)");
        RowSetFixture set(database);
        // The leading :: is needed because this slot has the same name as the free function under
        // test and would hide it.
        const auto identifier = ::hiddenRowIdentifier(set.connection(), {table.toStdString()});
        QCOMPARE(QString::fromStdString(identifier.value_or("")), expected);
    }

    // The table command fetches SQLite's rowid as a hidden column; it tells
    // identical rows apart and finds a new row at once.
    void rowIdentifierTellsIdenticalRowsApart()
    {
        if (currentDriver() != Driver::SQLite)
            QSKIP("Only SQLite's driver names a pseudo column as row identifier");
        ScratchDatabase database;
        database.exec("CREATE TABLE u (a INTEGER, b VARCHAR(10))");
        // Two equal rows without a key: in a new table they get the rowids 1 and 2, the only
        // difference between them.
        database.exec("INSERT INTO u VALUES (1, 'x'), (1, 'x')");
        RowSetFixture set(database);
        const auto identifier = ::hiddenRowIdentifier(set.connection(), {"u"});
        QVERIFY(identifier);
        set.open(odbc::tableCommandSql("u", set.connection().identifierQuote(), *identifier), 1);
        // The identifier is fetched as the third column, after a and b, and must not be writable.
        QCOMPARE(writability(set.writer(), 3), QStringLiteral("110"));
        const char* all = "SELECT a, b FROM u ORDER BY _ROWID_";

        RowValues current = set.rows()[1];
        current[1] = "z";
        QCOMPARE(joined(set.writer()->update(set.rows()[1], current, flags(3, {1})).values), QStringLiteral("1|z|2"));
        QCOMPARE(rowsOf(database.connection(), all), QStringList({"1|x", "1|z"}));
        // This row still reads 1|x with rowid 1, just as its twin did before the update, so
        // removing it must leave 1|z alone.
        set.writer()->remove(set.rows()[0]);
        QCOMPARE(rowsOf(database.connection(), all), QStringList({"1|z"}));

        // The added row is again a twin of the one left. Its identifier is not sent; SQLite gives
        // one more than the highest in use, 2, so 3 comes back.
        const RowValues added = set.writer()->insert({"1", "z", {}}, flags(3, {0, 1})).values;
        QCOMPARE(joined(added), QStringLiteral("1|z|3"));
        current = added;
        current[1] = "n";
        // Works only from returned values: update gets the row that insert gave back, and remove
        // the row that update gave back. The older 1|z must survive both.
        set.writer()->remove(set.writer()->update(added, current, flags(3, {1})).values);
        QCOMPARE(rowsOf(database.connection(), all), QStringList({"1|z"}));
    }

    // The new row comes back with its key and defaults, so that it can be
    // changed and deleted at once.
    void insertedRowCanBeChangedAtOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id");
        // A null id, told by isNull, makes the test leave the key to the database; the other row
        // sends its own.
        QTest::newRow("auto-increment key") << QString::fromStdString(autoIncrementKey()) << QString();
        QTest::newRow("given key") << "INTEGER PRIMARY KEY" << "5";
    }
    void insertedRowCanBeChangedAtOnce()
    {
        QFETCH(QString, key);
        QFETCH(QString, id);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id " + key.toStdString() + ", name VARCHAR(20), qty INTEGER DEFAULT 7)");
        // An older row is put in first, so that the writer has to tell the new row from one
        // already there.
        database.exec(id.isNull() ? "INSERT INTO t (name) VALUES ('old')" : "INSERT INTO t (id, name) VALUES (1, 'old')");
        const char* all = "SELECT id, name, qty FROM t ORDER BY id";
        RowSetFixture set(database);
        set.open(all);
        QVERIFY(set.writer());
        // Only flagged columns are sent. The qty value is null but not flagged, so the default 7
        // applies; the key is flagged only when the test gives one.
        const RowValues added = id.isNull() ? set.writer()->insert({{}, "new", {}}, flags(3, {1})).values
                                            : set.writer()->insert({id.toStdString(), "new", {}}, flags(3, {0, 1})).values;
        QVERIFY(added[0]);
        // The expected text takes its key from the returned row, since a generated key is not
        // known beforehand. The check above keeps this dereference from meeting a null.
        QCOMPARE(joined(added), QStringLiteral("%1|new|7").arg(QString::fromStdString(*added[0])));
        // The new key sorts after the old row's, so the new row is at index 1; value() gives an
        // empty string instead of failing if it is missing.
        QCOMPARE(rowsOf(database.connection(), all).value(1), joined(added));

        RowValues current = added;
        current[1] = "newer";
        const RowValues changed = set.writer()->update(added, current, flags(3, {1})).values;
        QCOMPARE(rowsOf(database.connection(), all).value(1), joined(changed));
        set.writer()->remove(changed);
        QCOMPARE(rowsOf(database.connection(), all), QStringList({"1|old|7"}));
    }

    // Without a key the new row is found again by SQLite's row identifier or
    // by what PostgreSQL's INSERT returns; MariaDB tells nothing of it, so
    // the values sent come back, marked as not found.
    void insertWithoutKey()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE u (name VARCHAR(20), qty INTEGER DEFAULT 7)");
        RowSetFixture set(database);
        set.open("SELECT name, qty FROM u");
        // The text "ignored" stands in an unflagged column and must not reach the statement; qty
        // is an integer column and gets its default.
        const UpdateWriter::WrittenRow added = set.writer()->insert({"new", "ignored"}, flags(2, {0}));
        // On MariaDB the unsent qty comes back as NULL although the table holds 7, as the last
        // check shows; foundAgain tells callers not to rely on such values.
        QCOMPARE(joined(added.values), perDriver("new|7", "new|7", "new|NULL"));
        QCOMPARE(added.foundAgain, currentDriver() != Driver::MariaDB);
        QCOMPARE(rowsOf(database.connection(), "SELECT name, qty FROM u"), QStringList({"new|7"}));
    }

    // Statements name the table by its schema, which need not be on the
    // search path.
    void tableInAnotherSchema()
    {
        if (currentDriver() != Driver::PostgreSQL)
            QSKIP("Only PostgreSQL has schemas within a database");
        ScratchDatabase database;
        database.exec("CREATE SCHEMA \"other s\"");
        database.exec("CREATE TABLE \"other s\".t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        // A table of the same name, with the same key 1, in the default schema: a statement that
        // left out the schema would change this one unnoticed.
        database.exec("CREATE TABLE public.t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database.exec("INSERT INTO \"other s\".t VALUES (1, 'a')");
        database.exec("INSERT INTO public.t VALUES (1, 'public')");
        RowSetFixture set(database);
        set.open("SELECT id, name FROM \"other s\".t");
        QCOMPARE(writability(set.writer(), 2), QStringLiteral("11"));
        RowValues current = set.rows()[0];
        current[1] = "b";
        QCOMPARE(joined(set.writer()->update(set.rows()[0], current, flags(2, {1})).values), QStringLiteral("1|b"));
        QCOMPARE(rowsOf(database.connection(), "SELECT name FROM \"other s\".t"), QStringList({"b"}));
        QCOMPARE(rowsOf(database.connection(), "SELECT name FROM public.t"), QStringList({"public"}));
    }

    // Names with blanks, quotes and non-ASCII characters reach every
    // statement intact.
    void unusualNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        addUnusualNameRows();
    }
    void unusualNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        ScratchDatabase database;
        const std::string name = quoted(table.toStdString());
        database.exec("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, " + quoted(column.toStdString())
                      + " VARCHAR(20))");
        database.exec("INSERT INTO " + name + " VALUES (1, 'a'), (2, 'b')");
        // The order makes rows()[0] the row with id 1, to be changed, and rows()[1] the one with
        // id 2, to be removed.
        const std::string all = "SELECT * FROM " + name + " ORDER BY id";
        RowSetFixture set(database);
        set.open(all);
        QCOMPARE(writability(set.writer(), 2), QStringLiteral("11"));
        RowValues current = set.rows()[0];
        current[1] = "changed";
        // The returned values are not looked at here; the final read checks update, remove and
        // insert together.
        set.writer()->update(set.rows()[0], current, flags(2, {1})).values;
        set.writer()->remove(set.rows()[1]);
        QCOMPARE(joined(set.writer()->insert({"3", "new"}, flags(2, {0, 1})).values), QStringLiteral("3|new"));
        QCOMPARE(rowsOf(database.connection(), all), QStringList({"1|changed", "3|new"}));
    }
};

// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
KORVALO_DRIVER_TEST_MAIN(TestWriterTargets)
#include "tst_writertargets.moc"
