#include "catalogue/TADOTable.h"
#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/Failure.h"
#include "support/FieldAccess.h"
#include "support/RowSetFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

// Nothing is written that the user did not see: saving never runs a change
// again, a write lands on the row shown or nowhere, and a row is read back
// only where the write itself tells which row it wrote.
namespace {

// Runs each statement of a "; "-separated list as the other user.
void execAll(ScratchDatabase& database, const QString& statements)
{
    for (const QString& statement : statements.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        database.exec(statement.toStdString());
}

QString contents(ScratchDatabase& database, const std::string& table)
{
    return rowsOf(database.connection(), "SELECT * FROM " + table + " ORDER BY 1, 2").join(QLatin1Char(' '));
}

bool keepGoing(qsizetype, qsizetype, bool)
{
    return true;
}

// What Copy All Rows would put on the clipboard.
QString copiedRows(TDataSet& dataSet)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeAllRows(dataSet, buffer, Delimiter::Tab, ValueText::AsStored, keepGoing);
    return QString::fromUtf8(buffer.data());
}

} // namespace

class TestProvenRows : public QObject {
    Q_OBJECT
private slots:
    // The statement changed the table once, as it ran; saving and copying
    // its rows leave the table as that left it and give the rows it gave.
    void savingNeverRunsAChangeAgain_data()
    {
        QTest::addColumn<QString>("sql");
        // The rows saved, a space between lines and "_" for a space.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("after");
        // SQLite's driver gives no rows for RETURNING, and MariaDB's runs
        // one statement at a time unless told otherwise.
        const QString all = QStringLiteral("1|a|note a 2|b|note b 3|c|NULL");
        if (currentDriver() != Driver::SQLite) {
            QTest::newRow("delete returning")
                << perDriver("", "DELETE FROM t WHERE id = (SELECT min(id) FROM t) RETURNING id, name, note",
                             "DELETE FROM t ORDER BY id LIMIT 1 RETURNING id, name, note")
                << "1,a,note_a" << "2|b|note b 3|c|NULL";
            QTest::newRow("insert returning") << "INSERT INTO t (name, note) VALUES ('d', 'note d') RETURNING id, name, note"
                                              << "4,d,note_d" << all + " 4|d|note d";
        }
        if (currentDriver() == Driver::PostgreSQL) {
            QTest::newRow("update returning")
                << "UPDATE t SET name = name || 'x' WHERE id = 2 RETURNING id, name, note" << "2,bx,note_b"
                << "1|a|note a 2|bx|note b 3|c|NULL";
            QTest::newRow("batch") << "INSERT INTO t (name) VALUES ('e'); SELECT id, name, note FROM t WHERE id > 2"
                                   << "3,c, 4,e," << all + " 4|e|NULL";
        }
        QTest::newRow("query after a comment") << "/* first */ SELECT id, name, note FROM t WHERE id < 3"
                                               << "1,a,note_a 2,b,note_b" << all;
    }
    void savingNeverRunsAChangeAgain()
    {
        QFETCH(QString, sql);
        QFETCH(QString, rows);
        QFETCH(QString, after);
        ScratchDatabase database;
        // Its long text cannot be looked up again once its row is gone.
        database.exec("CREATE TABLE t (id " + autoIncrementKey() + ", name VARCHAR(20), note TEXT)");
        database.exec("INSERT INTO t (name, note) VALUES ('a', 'note a')");
        database.exec("INSERT INTO t (name, note) VALUES ('b', 'note b')");
        database.exec("INSERT INTO t (name, note) VALUES ('c', NULL)");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOQuery query(connection);
        query.setSQL({sql});
        query.open();
        QCOMPARE(contents(database, "t"), after);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rows.csv"));
        QVERIFY(saveRowsAsCsv(query, path, keepGoing));
        QCOMPARE(contents(database, "t"), after);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString expected = QStringLiteral("id,name,note");
        for (const QString& row : rows.split(QLatin1Char(' ')))
            expected += QStringLiteral("\r\n") + QString(row).replace(QLatin1Char('_'), QLatin1Char(' '));
        expected += QStringLiteral("\r\n");
        QCOMPARE(QString::fromUtf8(file.readAll()), expected);

        QCOMPARE(copiedRows(query), QString(expected).replace(QLatin1Char(','), QLatin1Char('\t')).remove(QLatin1Char('\r')));
        QCOMPARE(contents(database, "t"), after);
    }

    // Another user dropped and added columns after the rows were read: the
    // query run again gives other columns, and nothing is saved under the
    // titles shown.
    void aRunAgainWithOtherColumnsSavesNothing_data()
    {
        QTest::addColumn<QString>("theirs");
        QTest::newRow("column moved")
            << "ALTER TABLE s DROP COLUMN secret; ALTER TABLE s ADD COLUMN secret VARCHAR(20); "
               "UPDATE s SET secret = 'new-secret'";
        QTest::newRow("column dropped") << "ALTER TABLE s DROP COLUMN secret";
    }
    void aRunAgainWithOtherColumnsSavesNothing()
    {
        QFETCH(QString, theirs);
        ScratchDatabase database;
        database.exec("CREATE TABLE s (id INTEGER PRIMARY KEY, secret VARCHAR(20), shown VARCHAR(20))");
        database.exec("INSERT INTO s VALUES (1, 'old-secret', 'public')");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOQuery query(connection);
        query.setSQL({QStringLiteral("SELECT * FROM s")});
        query.open();
        execAll(database, theirs);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("s.csv"));
        const QString message = failure([&] { saveRowsAsCsv(query, path, keepGoing); });
        QVERIFY2(message.contains(QStringLiteral("Nothing was saved")), qPrintable(message));
        QVERIFY(!QFile::exists(path));
        QVERIFY(QDir(folder.path()).isEmpty());
        QVERIFY(failure([&] { copiedRows(query); }).contains(QStringLiteral("Nothing was saved")));
    }

    // The row shown is no longer there as it was read: another user
    // replaced it under the same key, or took its rowid for a new row. The
    // edit and the delete both change nothing.
    void aReplacedRowIsNeitherChangedNorDeleted_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<QString>("after");
        QTest::newRow("same key")
            << "CREATE TABLE r (id INTEGER PRIMARY KEY, name VARCHAR(20)); "
               "INSERT INTO r VALUES (1, 'a'); INSERT INTO r VALUES (2, 'b')"
            << "DELETE FROM r WHERE id = 2; INSERT INTO r VALUES (2, 'theirs')" << "1|a 2|theirs";
        // On SQLite the new row takes the freed rowid.
        QTest::newRow("no key, rowid taken again")
            << "CREATE TABLE r (id INTEGER, name VARCHAR(20)); "
               "INSERT INTO r VALUES (1, 'a'); INSERT INTO r VALUES (2, 'b')"
            << "DELETE FROM r WHERE id = 2; INSERT INTO r VALUES (3, 'theirs')" << "1|a 3|theirs";
    }
    void aReplacedRowIsNeitherChangedNorDeleted()
    {
        QFETCH(QString, create);
        QFETCH(QString, theirs);
        QFETCH(QString, after);
        ScratchDatabase database;
        execAll(database, create);
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("r"));
        table.open();
        QVERIFY(table.canModify());
        execAll(database, theirs);
        table.setRecNo(rowShowing(table, QStringLiteral("name"), QStringLiteral("b")));
        table.edit();
        typeInto(table, "name", QStringLiteral("mine"));
        QVERIFY(failure([&] { table.post(); }).startsWith(QStringLiteral("Row cannot be located for updating")));
        table.cancel();
        QVERIFY(failure([&] { table.remove(); }).startsWith(QStringLiteral("Row cannot be located for deleting")));
        QCOMPARE(contents(database, "r"), after);
    }

    // A long value is held with its row; one past the limit held is read
    // again by the row's identity and every value shown: a row another user
    // changed under the same key gives nothing, never their value.
    void aLongValueIsReadOnlyFromTheRowShown_data()
    {
        QTest::addColumn<size_t>("limit");
        QTest::newRow("held") << TCustomADODataSet::kLongValueLimit;
        QTest::newRow("past the limit, read again") << size_t(4);
    }

    void aLongValueIsReadOnlyFromTheRowShown()
    {
        QFETCH(size_t, limit);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), note TEXT)");
        database.exec("INSERT INTO t VALUES (1, 'a', 'my note'), (2, 'b', 'other note')");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("t"));
        table.setLongValueLimit(limit);
        table.open();
        const TField& note = fieldNamed(table, QStringLiteral("note"));
        const qsizetype first = rowShowing(table, QStringLiteral("name"), QStringLiteral("a"));
        const qsizetype second = rowShowing(table, QStringLiteral("name"), QStringLiteral("b"));
        QCOMPARE(table.wholeValue(first, note), CellValue("my note"));
        database.exec("UPDATE t SET name = 'theirs', note = 'their note' WHERE id = 1");
        if (limit < 7) {
            const QString message = failure([&] { table.wholeValue(first, note); });
            QVERIFY2(message.contains(QStringLiteral("cannot be found any more")), qPrintable(message));
        } else {
            QCOMPARE(table.wholeValue(first, note), CellValue("my note"));
        }
        QCOMPARE(table.wholeValue(second, note), CellValue("other note"));
    }

    // Rows alike but for their text: the other user deleted the row edited
    // into the other's values. Where the data source counts changed rows,
    // the row already holding the new values is not taken for it.
    void aWriteThatMatchedNoRowFails()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE u (a INTEGER, b VARCHAR(10))");
        database.exec("INSERT INTO u VALUES (1, 'x'), (1, 'y')");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("u"));
        table.open();
        table.setRecNo(rowShowing(table, QStringLiteral("b"), QStringLiteral("x")));
        database.exec("DELETE FROM u WHERE b = 'x'");
        table.edit();
        typeInto(table, "b", QStringLiteral("y"));
        QVERIFY(failure([&] { table.post(); }).startsWith(QStringLiteral("Row cannot be located for updating")));
        QCOMPARE(table.state(), TDataSet::State::Edit);
        QCOMPARE(contents(database, "u"), QStringLiteral("1|y"));
    }

    // A table without a key whose data source stamps a row on every
    // change: the row written no longer holds what was sent, and the other
    // row with the same stamp now holds exactly that. The row shown is never
    // taken from the other row: it is the row as written where the write
    // tells it (SQLite's rowid, PostgreSQL's RETURNING), else it stays as
    // typed and a later change says that it cannot be found again.
    void aStampedRowIsNotReadBackFromAnother()
    {
        ScratchDatabase database;
        const std::string stamp = "2000-01-01 00:00:00";
        switch (currentDriver()) {
        case Driver::SQLite:
            database.exec("CREATE TABLE n (note VARCHAR(20), changed VARCHAR(30))");
            database.exec("CREATE TRIGGER stamp AFTER UPDATE OF note ON n BEGIN "
                          "UPDATE n SET changed = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE rowid = NEW.rowid; END");
            break;
        case Driver::PostgreSQL:
            database.exec("CREATE TABLE n (note VARCHAR(20), changed TIMESTAMP)");
            database.exec("CREATE FUNCTION stamp() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$ BEGIN NEW.changed := clock_timestamp(); RETURN NEW; END $$");
            database.exec("CREATE TRIGGER stamp BEFORE UPDATE ON n FOR EACH ROW EXECUTE FUNCTION stamp()");
            break;
        case Driver::MariaDB:
            database.exec("CREATE TABLE n (note VARCHAR(20), "
                          "changed TIMESTAMP NOT NULL DEFAULT '2000-01-01 00:00:00' ON UPDATE CURRENT_TIMESTAMP)");
            break;
        }
        database.exec("INSERT INTO n VALUES ('x', '" + stamp + "'), ('y', '" + stamp + "')");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("n"));
        table.open();
        const qsizetype row = rowShowing(table, QStringLiteral("note"), QStringLiteral("x"));
        table.setRecNo(row);
        table.edit();
        typeInto(table, "note", QStringLiteral("y"));
        table.post();
        QCOMPARE(database.firstText("SELECT count(*) FROM n WHERE note = 'y' AND changed = '" + stamp + "'"),
                 std::string("1"));
        QCOMPARE(database.firstText("SELECT count(*) FROM n WHERE note = 'y'"), std::string("2"));

        const bool foundAgain = currentDriver() != Driver::MariaDB;
        const QString shownStamp = shownText(table, row, QStringLiteral("changed"));
        QCOMPARE(shownStamp.contains(QStringLiteral("2000")), !foundAgain);
        table.edit();
        typeInto(table, "note", QStringLiteral("z"));
        const QString message = failure([&] { table.post(); });
        if (foundAgain) {
            QCOMPARE(message, QString());
            QCOMPARE(database.firstText("SELECT count(*) FROM n WHERE note = 'z'"), std::string("1"));
        } else {
            QVERIFY2(message.contains(QStringLiteral("cannot be found again exactly")), qPrintable(message));
            table.cancel();
            QVERIFY(failure([&] { table.remove(); }).contains(QStringLiteral("cannot be found again exactly")));
            QCOMPARE(database.firstText("SELECT count(*) FROM n WHERE note = 'z'"), std::string("0"));
        }
        // The other row is as it was.
        QCOMPARE(database.firstText("SELECT count(*) FROM n WHERE changed = '" + stamp + "'"), std::string("1"));
    }

    // A trigger gives the new row another key than the one typed, which an
    // older row holds (SQLite's triggers cannot change a row before it is
    // stored: there the key typed is free and a trigger moves the row on).
    // The new row never shows or writes the older one.
    void aNewRowMovedByATriggerIsNotTheOlderRow()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database.exec("INSERT INTO t VALUES (5, 'old')");
        switch (currentDriver()) {
        case Driver::SQLite:
            database.exec("CREATE TRIGGER bump AFTER INSERT ON t BEGIN UPDATE t SET id = id + 100 WHERE id = NEW.id; END");
            break;
        case Driver::PostgreSQL:
            database.exec("CREATE FUNCTION bump() RETURNS trigger LANGUAGE plpgsql AS "
                          "$$ BEGIN NEW.id := NEW.id + 100; RETURN NEW; END $$");
            database.exec("CREATE TRIGGER bump BEFORE INSERT ON t FOR EACH ROW EXECUTE FUNCTION bump()");
            break;
        case Driver::MariaDB:
            database.exec("CREATE TRIGGER bump BEFORE INSERT ON t FOR EACH ROW SET NEW.id = NEW.id + 100");
            break;
        }
        const QString typedId = currentDriver() == Driver::SQLite ? QStringLiteral("6") : QStringLiteral("5");
        const QString storedId = currentDriver() == Driver::SQLite ? QStringLiteral("106") : QStringLiteral("105");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("t"));
        table.open();
        table.append();
        typeInto(table, "id", typedId);
        typeInto(table, "name", QStringLiteral("new"));
        table.post();
        const qsizetype row = table.recNo();
        QCOMPARE(contents(database, "t"), QStringLiteral("5|old ") + storedId + QStringLiteral("|new"));
        QVERIFY(shownText(table, row, QStringLiteral("name")) != QLatin1String("old"));

        // PostgreSQL's RETURNING gives the row as stored; elsewhere the typed
        // key finds nothing, or the older row, and the row stays as typed.
        const bool foundAgain = currentDriver() == Driver::PostgreSQL;
        QCOMPARE(shownText(table, row, QStringLiteral("id")), foundAgain ? storedId : typedId);
        table.edit();
        typeInto(table, "name", QStringLiteral("changed"));
        const QString message = failure([&] { table.post(); });
        if (foundAgain) {
            QCOMPARE(message, QString());
            QCOMPARE(contents(database, "t"), QStringLiteral("5|old 105|changed"));
        } else {
            QVERIFY2(message.contains(QStringLiteral("cannot be found again exactly")), qPrintable(message));
            table.cancel();
            QVERIFY(failure([&] { table.remove(); }).contains(QStringLiteral("cannot be found again exactly")));
            QCOMPARE(contents(database, "t"), QStringLiteral("5|old ") + storedId + QStringLiteral("|new"));
        }
    }
};

KORVALO_DRIVER_TEST_MAIN(TestProvenRows)
#include "tst_provenrows.moc"
