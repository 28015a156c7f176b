#include "odbc/Connection.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"

#include <QTest>

// The service layer on each real driver: statements, parameters, batches,
// diagnostics and text encoding.
class TestOdbc : public QObject {
    Q_OBJECT
private slots:
    void nullParametersExecuteAndMatchNothing()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER, name VARCHAR(20))");
        database.exec("INSERT INTO t VALUES (1, 'a')");
        odbc::Statement statement = database.connection().statement();
        statement.prepare("SELECT id, name FROM t WHERE id = ? OR name = ?");
        QCOMPARE(statement.numParams(), SQLSMALLINT(2));
        for (SQLUSMALLINT number = 1; number <= 2; ++number) {
            odbc::ParameterDescription type;
            try {
                type = statement.describeParam(number);
            } catch (const odbc::OdbcError&) {
                // Describing is optional for a driver; binding must work regardless.
            }
            statement.bindNullParameter(number, type);
        }
        statement.execute();
        QCOMPARE(statement.numResultCols(), SQLSMALLINT(2));
        QVERIFY(!statement.fetch());
    }

    void driverMessagesArriveUnchanged()
    {
        ScratchDatabase database;
        odbc::Statement statement = database.connection().statement();
        try {
            statement.execDirect("SELEC 1");
            QFAIL("executed");
        } catch (const odbc::OdbcError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(QLatin1String("SELEC")), qPrintable(message));
            if (currentDriver() == Driver::SQLite)
                QCOMPARE(message, QStringLiteral("[SQLite]near \"SELEC\": syntax error (1)"));
            QVERIFY(!error.sqlState().empty());
        }
    }

    // Statements without columns are skipped to reach a row set; where the
    // driver refuses batches its own message says so.
    void batchReachesSecondResult()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER)");
        odbc::Statement statement = database.connection().statement();
        try {
            statement.execDirect("INSERT INTO t VALUES (7); SELECT id FROM t");
        } catch (const odbc::OdbcError& error) {
            if (currentDriver() == Driver::PostgreSQL)
                throw;
            QSKIP(error.what());
        }
        while (statement.numResultCols() == 0)
            QVERIFY(statement.moreResults());
        QVERIFY(statement.fetch());
        QCOMPARE(statement.text(1), std::optional<std::string>("7"));
    }

    void textSurvivesRoundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("ASCII") << "plain";
        QTest::newRow("accents") << QStringLiteral("Zoë Straße ĳ");
        QTest::newRow("CJK") << QStringLiteral("漢字かな");
        QTest::newRow("emoji") << QStringLiteral("ok \U0001F600\U0001F680");
        QTest::newRow("long") << QString(3000, QLatin1Char('x')) + QStringLiteral("é");
    }
    void textSurvivesRoundTrip()
    {
        QFETCH(QString, value);
        ScratchDatabase database;
        database.exec(currentDriver() == Driver::MariaDB
                          ? "CREATE TABLE t (v LONGTEXT CHARACTER SET utf8mb4)"
                          : "CREATE TABLE t (v TEXT)");
        QString literal = value;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        database.exec(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(literal).toStdString());
        odbc::Statement statement = database.connection().statement();
        statement.execDirect("SELECT v FROM t");
        QVERIFY(statement.fetch());
        QCOMPARE(QString::fromStdString(statement.text(1).value_or("<null>")), value);
    }

    // A dead server must not hang the window for ever.
    void timeoutsAreSet()
    {
        ScratchDatabase database;
        odbc::Connection& connection = database.connection();
        SQLULEN login = 0;
        QVERIFY(SQL_SUCCEEDED(odbc::api().SQLGetConnectAttr(connection.handle(), SQL_ATTR_LOGIN_TIMEOUT,
                                                            &login, 0, nullptr)));
        if (currentDriver() == Driver::SQLite)
            QEXPECT_FAIL("", "The SQLite driver has no login and reports its busy time-out", Continue);
        QCOMPARE(login, SQLULEN(15));
        odbc::Statement statement = connection.statement();
        SQLULEN query = 0;
        QVERIFY(SQL_SUCCEEDED(odbc::api().SQLGetStmtAttr(statement.handle(), SQL_ATTR_QUERY_TIMEOUT,
                                                         &query, 0, nullptr)));
        if (currentDriver() != Driver::PostgreSQL)
            QEXPECT_FAIL("", "Only the PostgreSQL driver keeps a query time-out (01S02)", Continue);
        QCOMPARE(query, SQLULEN(30));
    }

    void identifierQuoteAndEscapeAreKnown()
    {
        ScratchDatabase database;
        odbc::Connection& connection = database.connection();
        QCOMPARE(QString::fromStdString(connection.identifierQuote()),
                 currentDriver() == Driver::MariaDB ? QStringLiteral("`") : QStringLiteral("\""));
        QCOMPARE(QString::fromStdString(connection.searchPatternEscape()), QStringLiteral("\\"));
    }
};

KORVALO_DRIVER_TEST_MAIN(TestOdbc)
#include "tst_odbc.moc"
