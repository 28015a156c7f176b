/*
 * Runs TADOQuery against a scratch database on the driver under test and compares what the query
 * shows with what is really stored. Most tests build a Fixture, which creates table t, points a
 * TADOConnection at it and hangs a query on that; tests that need a missing or late connection
 * string assemble the same parts themselves. Text goes in through setSQL, which also describes the
 * parameters, and the statement runs at open. Expected errors are caught as messages by failure,
 * and stored values are read back by valueSeen, outside the query.
 */
#include "data/sets/TADOConnection.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "sql/StatementText.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/Failure.h"
#include "support/UnknownDataSource.h"

#include <QTest>

#include <sqlext.h>

#include <functional>

namespace {

// Reads through the scratch database's own connection, not the query's, so it shows what reached
// the data source rather than what the data set holds. Gives the first column of the first row, or
// nullopt when there is no row.
std::optional<std::string> valueSeen(ScratchDatabase& database, const std::string& sql)
{
    odbc::Statement statement = database.connection().statement();
    statement.execDirect(sql);
    if (!statement.fetch())
        return std::nullopt;
    // ODBC counts columns from 1, while the data set's fields count from 0.
    return statement.text(1);
}


// Row and field both count from 0: text(query, 1, 1) is the name in the second row, 'two'.
QString text(TDataSet& dataSet, qsizetype row, int field)
{
    return dataSet.fields(field).displayText(dataSet.cell(row, dataSet.fields(field)));
}


// A table t (id, name) with rows 1 'one', 2 'two', and Korvalo's query on it.
struct Fixture {
    // The options are appended as they are, so they must bring their own leading semicolon, as in
    // ";OPTION=67108864".
    explicit Fixture(const QString& options = {})
    {
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database.exec("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
        connection.setConnectionString(database.connectionString() + options);
    }

    // Fetches to the end so that recordCount can be compared with the whole result. An exception
    // from any of the three calls passes through to the caller, which the tests of refused
    // statements rely on.
    void open(const QString& sql)
    {
        query.setSQL({sql});
        query.open();
        query.fetchAll();
    }

    // The order matters: the query takes the connection by reference, and members are destroyed in
    // reverse, so the query goes first, then its connection, then the database.
    ScratchDatabase database;
    TADOConnection connection;
    TADOQuery query{connection};
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row; QFETCH must use the column names and types added
// there.
class TestQuery : public QObject {
    Q_OBJECT
private slots:
    void aSelectShowsItsRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");
        QTest::newRow("rows") << "SELECT id, name FROM t ORDER BY id" << 2;
        QTest::newRow("no rows") << "SELECT id, name FROM t WHERE id < 0" << 0;
    }
    void aSelectShowsItsRows()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        Fixture fixture;
        fixture.open(sql);
        TADOQuery& query = fixture.query;
        QVERIFY(query.Active());
        QCOMPARE(query.fieldCount(), 2);
        QCOMPARE(query.fields(0).FieldName(), QStringLiteral("id"));
        QCOMPARE(query.fields(1).FieldName(), QStringLiteral("name"));
        QCOMPARE(query.recordCount(), qsizetype(rows));
        // Records count from 0, and an empty result has no current one, shown as -1.
        QCOMPARE(query.recNo(), rows ? 0 : -1);
        if (rows)
            QCOMPARE(text(query, 1, 1), QStringLiteral("two"));
    }

    void aStatementWithoutRowSetRunsEachTimeAndFails_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("step");
        // Finds the row by name, because its id changes with each run and the second run must find
        // it again.
        QTest::newRow("changes a row") << "UPDATE t SET id = id + 10 WHERE name = 'two'" << 10;
        QTest::newRow("touches no row") << "UPDATE t SET id = id + 10 WHERE id < 0" << 0;
    }
    void aStatementWithoutRowSetRunsEachTimeAndFails()
    {
        QFETCH(QString, sql);
        QFETCH(int, step);
        Fixture fixture;
        fixture.query.setSQL({sql});
        for (int time = 1; time <= 2; ++time) {
            QCOMPARE(failure([&] { fixture.query.open(); }),
                     QStringLiteral("ADOQuery1: CommandText does not return a result set"));
            QVERIFY(!fixture.query.Active());
            // The id starts at 2, so a step of 10 gives 12 after the first open and 22 after the
            // second: each failed open ran the update exactly once. With step 0 it stays 2.
            QCOMPARE(valueSeen(fixture.database, "SELECT id FROM t WHERE name = 'two'"),
                     std::optional<std::string>(std::to_string(2 + (step ? time * step : 0))));
        }
    }

    // A batch's first statement gives no row set; the second's rows show
    // where the driver runs batches at all.
    void aBatchShowsItsFirstRowSet()
    {
        const bool mariaDB = currentDriver() == Driver::MariaDB;
        // MariaDB takes several statements in one text only with this option; the next test opens
        // without it and is refused.
        Fixture fixture(mariaDB ? QStringLiteral(";OPTION=67108864") : QString());
        const QString batch = QStringLiteral("INSERT INTO t VALUES (3, 'three'); SELECT id, name FROM t");
        if (currentDriver() == Driver::SQLite) {
            QCOMPARE(failure([&] { fixture.open(batch); }), QStringLiteral("[SQLite]only one SQL statement allowed"));
            // The text was refused as a whole: the INSERT did not run either.
            QCOMPARE(valueSeen(fixture.database, "SELECT COUNT(*) FROM t"), std::optional<std::string>("2"));
            return;
        }
        fixture.open(batch);
        QCOMPARE(fixture.query.fieldCount(), 2);
        // Three rows, not two: the INSERT ran before the SELECT read the table.
        QCOMPARE(fixture.query.recordCount(), 3);
        QCOMPARE(valueSeen(fixture.database, "SELECT COUNT(*) FROM t"), std::optional<std::string>("3"));
    }

    void aBatchIsRefusedWithoutTheMariaDBOption()
    {
        if (currentDriver() != Driver::MariaDB)
            QSKIP("only MariaDB needs a connection option for batches");
        Fixture fixture;
        const QString message = failure([&] { fixture.open(QStringLiteral("INSERT INTO t VALUES (3, 'three'); SELECT 1")); });
        // Only the two ends of the message are compared, and what the server puts between them is
        // left open.
        QVERIFY2(message.contains(QStringLiteral("You have an error in your SQL syntax"))
                     && message.endsWith(QStringLiteral("near 'SELECT 1' at line 1")),
                 qPrintable(message));
        QCOMPARE(valueSeen(fixture.database, "SELECT COUNT(*) FROM t"), std::optional<std::string>("2"));
    }

    void parametersRunAsNullWithTheDescribedType_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << "SELECT * FROM t WHERE id = :ID" << "ID";
        // A bare marker counts as a parameter too, with an empty name.
        QTest::newRow("typed by the user") << "SELECT * FROM t WHERE id = ?" << "";
    }
    void parametersRunAsNullWithTheDescribedType()
    {
        QFETCH(QString, sql);
        QFETCH(QString, name);
        Fixture fixture;
        fixture.open(sql);
        const std::vector<QueryParameter>& parameters = fixture.query.Parameters();
        QCOMPARE(parameters.size(), size_t(1));
        QCOMPARE(parameters[0].name, name);
        // Checked before the switch, which dereferences it.
        QVERIFY(parameters[0].type);
        // Only PostgreSQL reports the integer type of the column compared with; the other two
        // drivers describe the parameter as text.
        switch (currentDriver()) {
        case Driver::SQLite:
            QCOMPARE(parameters[0].type->sqlType, SQLSMALLINT(SQL_LONGVARCHAR));
            break;
        case Driver::PostgreSQL:
            QCOMPARE(parameters[0].type->sqlType, SQLSMALLINT(SQL_INTEGER));
            break;
        case Driver::MariaDB:
            QCOMPARE(parameters[0].type->sqlType, SQLSMALLINT(SQL_VARCHAR));
            break;
        }
        QVERIFY(fixture.query.Active());
        QCOMPARE(fixture.query.fieldCount(), 2);
        // The parameter is sent as NULL, and id = NULL is true for no row, so the result is open
        // and has its columns but is empty.
        QCOMPARE(fixture.query.recordCount(), 0);
    }

    // Describing is only tried: nothing is raised until the statement runs,
    // and the references stay untyped unless each has its description.
    void aFailedDescriptionLeavesTheParametersUntyped_data()
    {
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("sql");
        QTest::newRow("missing table") << true << "SELECT * FROM nosuch WHERE id = :ID";
        QTest::newRow("no connection") << false << "SELECT * FROM t WHERE id = :ID";
        // The driver describes two where the text has one reference.
        QTest::newRow("a marker besides") << true << "SELECT * FROM t WHERE id = :ID OR id = ?";
    }
    void aFailedDescriptionLeavesTheParametersUntyped()
    {
        QFETCH(bool, connects);
        QFETCH(QString, sql);
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");
        TADOConnection connection;
        if (connects)
            connection.setConnectionString(database.connectionString());
        TADOQuery query(connection);
        query.setSQL({sql});
        // Holds for the mixed text as well: beside a named reference the bare marker is not
        // listed.
        QCOMPARE(query.Parameters().size(), size_t(1));
        QCOMPARE(query.Parameters()[0].name, QStringLiteral("ID"));
        QVERIFY(!query.Parameters()[0].type);
        const QString message = failure([&] { query.open(); });
        QVERIFY(!message.isEmpty());
        // Only this message is fixed; the others are worded by the driver.
        if (!connects)
            QCOMPARE(message, noDataSourceMessage);
    }

    // The parameters are described when the text changes, not when the
    // same text is set again; an empty text has none.
    void theSameTextKeepsItsParameters()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY)");
        TADOConnection connection;
        TADOQuery query(connection);
        const QString sql = QStringLiteral("SELECT * FROM t WHERE id = :ID");
        query.setSQL({sql});
        // There is no connection string yet, so the description fails. A type appearing later
        // shows that describing was tried again.
        QVERIFY(!query.Parameters().at(0).type);
        connection.setConnectionString(database.connectionString());
        query.setSQL({sql});
        QVERIFY(!query.Parameters().at(0).type);
        // The extra empty line makes the text a different one without changing its meaning, so the
        // parameters are described again, now with a connection.
        query.setSQL({sql, QString()});
        QVERIFY(query.Parameters().at(0).type);
        query.setSQL({});
        QVERIFY(query.Parameters().empty());
        QVERIFY(query.CommandText().isEmpty());
    }

    void anEmptyStatementIsRefusedAfterConnecting_data()
    {
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("message");
        QTest::newRow("connected") << true << "ADOQuery1: Missing SQL property";
        QTest::newRow("no data source") << false << noDataSourceMessage;
    }
    void anEmptyStatementIsRefusedAfterConnecting()
    {
        QFETCH(bool, connects);
        QFETCH(QString, message);
        ScratchDatabase database;
        TADOConnection connection;
        if (connects)
            connection.setConnectionString(database.connectionString());
        TADOQuery query(connection);
        query.setSQL({});
        QCOMPARE(failure([&] { query.open(); }), message);
        // With a data source the connection is open although the statement was refused. Without
        // one, the connection error comes before the complaint about the empty text.
        QCOMPARE(connection.Connected(), connects);
    }

    void aSingleTableResultIsEditable()
    {
        Fixture fixture;
        fixture.open(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
        TADOQuery& query = fixture.query;
        QVERIFY(query.canModify());
        // The second record, which ORDER BY id makes the row with id 2 that is read back below.
        query.setRecNo(1);
        query.edit();
        query.setFieldValue(query.fields(1), std::string("changed"));
        query.post();
        QCOMPARE(valueSeen(fixture.database, "SELECT name FROM t WHERE id = 2"), std::optional<std::string>("changed"));

        fixture.query.close();
        fixture.open(QStringLiteral("SELECT COUNT(*) FROM t"));
        // A count stands for no single row of t, so there is nothing an edit could be written to.
        QVERIFY(!query.canModify());
    }

    void aTrailingLineBreakMakesTheSameStatement()
    {
        Fixture fixture;
        TADOQuery& query = fixture.query;
        query.setSQL(editorLines(QStringLiteral("SELECT id, name\nFROM t")));
        const QString plain = query.CommandText();
        query.setSQL(editorLines(QStringLiteral("SELECT id, name\nFROM t\n")));
        QCOMPARE(query.CommandText(), plain);
        // Each line ends in CR LF, the last one included, so a final line break in the editor adds
        // no empty line.
        QCOMPARE(plain, QStringLiteral("SELECT id, name\r\nFROM t\r\n"));
        query.open();
        query.fetchAll();
        QCOMPARE(query.recordCount(), 2);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class declared in a source file
// needs its generated code in that same file.
KORVALO_DRIVER_TEST_MAIN(TestQuery)
#include "tst_query.moc"
