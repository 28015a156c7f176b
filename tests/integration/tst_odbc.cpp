/*
 * Runs the ODBC layer against the driver that currentDriver() names and compares what comes back
 * with what that driver is expected to do. Each test makes its own ScratchDatabase and creates the
 * tables it needs there, so no test relies on rows left by another. Statements come from the
 * scratch connection, are executed directly or prepared and bound first, and are then fetched by
 * column number. Where drivers differ, the expectation branches on the driver or on its Dialect,
 * and a check known not to hold is marked as an expected failure or skipped.
 */
#include "data/write/ParameterisedSql.h"
#include "odbc/Connection.h"
#include "odbc/ConnectionString.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "odbc/dialect/Dialect.h"
#include "support/DriverTest.h"

#include <QElapsedTimer>
#include <QTest>

// The service layer on each real driver: statements, parameters, batches,
// diagnostics and text encoding.
namespace {

// Runs the query on a statement of its own and gives column 1 of the first row; further rows are
// ignored. A result without rows gives nullopt, so callers compare with a filled optional and a
// missing row fails the comparison instead of passing as empty text.
std::optional<std::string> valueOf(odbc::Connection& connection, const std::string& sql)
{
    odbc::Statement statement = connection.statement();
    statement.execDirect(sql);
    return statement.fetch() ? statement.text(1) : std::nullopt;
}

} // namespace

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
            // Declared inside the loop so that a driver that cannot describe parameter 2 leaves a
            // default description, not the one found for parameter 1.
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
        // The row (1, 'a') exists, but comparing with NULL is never true in SQL, so neither side
        // of the OR selects it.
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
            // Only SQLite's wording is pinned down to the last character; for the other drivers it
            // is enough that the offending word comes through.
            if (currentDriver() == Driver::SQLite)
                QCOMPARE(message, QStringLiteral("[SQLite]near \"SELEC\": syntax error (1)"));
            QVERIFY(!error.sqlState().empty());
        }
    }

    // Statements without columns are skipped to reach a row set. The SQLite
    // driver takes one statement at a time, and MariaDB's takes a batch only
    // where the connection allows several statements; each says so in its
    // own words, and only those words skip.
    void batchReachesSecondResult()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE t (id INTEGER)");
        odbc::Statement statement = database.connection().statement();
        try {
            statement.execDirect("INSERT INTO t VALUES (7); SELECT id FROM t");
        } catch (const odbc::OdbcError& error) {
            const QString message = QString::fromUtf8(error.what());
            // PostgreSQL has no accepted refusal: the null pointer sends any error there to the
            // failure below.
            const char* refusal = currentDriver() == Driver::SQLite    ? "[SQLite]only one SQL statement allowed"
                                  : currentDriver() == Driver::MariaDB ? "near 'SELECT id FROM t'"
                                                                       : nullptr;
            if (refusal && message.contains(QLatin1String(refusal)))
                QSKIP(error.what());
            QFAIL(error.what());
        }
        // The INSERT comes first and has no columns, so the loop steps on to the SELECT. If the
        // results run out before a row set appears, the check ends the test rather than looping
        // on.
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
        // Both characters lie beyond U+FFFF: each is a surrogate pair in the QString and four
        // bytes in UTF-8, so a conversion that handles only single UTF-16 units would damage them.
        QTest::newRow("emoji") << QStringLiteral("ok \U0001F600\U0001F680");
        // 3001 characters but 3002 bytes in UTF-8. The two-byte character stands last, so a value
        // cut short or measured in the wrong unit loses it.
        QTest::newRow("long") << QString(3000, QLatin1Char('x')) + QStringLiteral("é");
    }
    void textSurvivesRoundTrip()
    {
        QFETCH(QString, value);
        ScratchDatabase database;
        // The character set is named on the column so that four-byte characters fit whatever the
        // server's default is.
        database.exec(currentDriver() == Driver::MariaDB
                          ? "CREATE TABLE t (v LONGTEXT CHARACTER SET utf8mb4)"
                          : "CREATE TABLE t (v TEXT)");
        QString literal = value;
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        database.exec(QStringLiteral("INSERT INTO t VALUES ('%1')").arg(literal).toStdString());
        odbc::Statement statement = database.connection().statement();
        statement.execDirect("SELECT v FROM t");
        QVERIFY(statement.fetch());
        // A NULL read back becomes a visible marker, which differs from every test value and shows
        // up in the failure message.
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
        // The mark applies to the next comparison only. That comparison must then fail on SQLite:
        // if it passed, Qt Test would report an unexpected pass as a failure.
        if (currentDriver() == Driver::SQLite)
            QEXPECT_FAIL("", "The SQLite driver has no login and reports its busy time-out", Continue);
        QCOMPARE(login, SQLULEN(15));
        odbc::Statement statement = connection.statement();
        SQLULEN query = 0;
        QVERIFY(SQL_SUCCEEDED(odbc::api().SQLGetStmtAttr(statement.handle(), SQL_ATTR_QUERY_TIMEOUT,
                                                         &query, 0, nullptr)));
        if (currentDriver() == Driver::PostgreSQL) {
            // The session bounds every statement: none sets it again, which
            // would cost the driver a SET before it.
            QCOMPARE(query, SQLULEN(0));
            QCOMPARE(valueOf(connection, "SHOW statement_timeout"), std::optional<std::string>("30s"));
            return;
        }
        QEXPECT_FAIL("", "Only the PostgreSQL driver keeps a query time-out (01S02)", Continue);
        QCOMPARE(query, SQLULEN(30));
    }

    // The bound holds: a statement running past it ends with the server's
    // message.
    void aStatementPastTheTimeOutEnds()
    {
        if (currentDriver() != Driver::PostgreSQL)
            QSKIP("the other drivers' statements are bounded by their read time-out or lock wait");
        ScratchDatabase database;
        odbc::Statement statement = database.connection().statement();
        QElapsedTimer clock;
        clock.start();
        try {
            // The sleep is longer than the 30 s bound, so finishing under 50 s shows that it was
            // cut short. The lower limit of 29.9 s leaves 100 ms for timer differences.
            statement.execDirect("SELECT pg_sleep(50)");
            QFAIL("the statement ran past the time-out");
        } catch (const odbc::OdbcError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QLatin1String("statement timeout")), error.what());
        }
        // Not before the bound; after it only by the machine's delay.
        QVERIFY2(clock.elapsed() >= 29'900 && clock.elapsed() < 50'000, qPrintable(QString::number(clock.elapsed())));
    }

    // The driver is recognised by its DBMS name and by its file alike, and
    // what the writer takes from its dialect holds on the data source.
    void theDialectMatchesTheDataSource()
    {
        ScratchDatabase database;
        odbc::Connection& connection = database.connection();
        const odbc::Dialect& dialect = currentDialect();
        QCOMPARE(QString::fromStdString(odbc::dialectOf(connection).name), QString::fromStdString(dialect.name));
        const auto driver =
            odbc::attributeValue(odbc::connectionAttributes(database.connectionString().toStdString()), "DRIVER");
        QVERIFY(driver);
        QCOMPARE(QString::fromStdString(odbc::dialectOfDriverFile(*driver).name), QString::fromStdString(dialect.name));

        database.exec("CREATE TABLE e (a VARCHAR(10) DEFAULT 'd')");
        // The dialect's text follows the table name and supplies no value, so reading 'd' back
        // proves that a row was added and that its column default was applied.
        database.exec("INSERT INTO e " + dialect.emptyInsert);
        QCOMPARE(valueOf(connection, "SELECT a FROM e"), std::optional<std::string>("d"));

        database.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(10))");
        database.exec("INSERT INTO t VALUES (1, 'x')");
        odbc::Statement same = connection.statement();
        // The new value equals the old one: the row is matched but not changed. A data source that
        // counts changed rows reports 0, one that counts matched rows reports 1.
        same.execDirect("UPDATE t SET a = 'x' WHERE id = 1");
        QCOMPARE(same.rowCount(), SQLLEN(dialect.updateCountsChangedRows ? 0 : 1));

        // A dialect may give no exact form, and then there is nothing to check. Otherwise the
        // comparison must tell case and trailing spaces apart, which a column's collation may
        // ignore: of 'x', 'X' and 'x ', only the first finds the row.
        if (!dialect.exactText("a").empty()) {
            const std::string exact = "SELECT COUNT(*) FROM t WHERE " + dialect.exactText("a");
            QCOMPARE(valueOf(connection, exact + " = 'x'"), std::optional<std::string>("1"));
            QCOMPARE(valueOf(connection, exact + " = 'X'"), std::optional<std::string>("0"));
            QCOMPARE(valueOf(connection, exact + " = 'x '"), std::optional<std::string>("0"));
        }

        // The length is passed explicitly, because construction from the bare literal would stop
        // at the NUL and leave just "a".
        const std::string withNul("a\0b", 3);
        ParameterisedSql insert("INSERT INTO t VALUES (2, ");
        insert.parameter(withNul, odbc::ParameterDescription{});
        insert += ")";
        std::optional<std::string> stored;
        try {
            insert.execute(connection);
            stored = valueOf(connection, "SELECT a FROM t WHERE id = 2");
        } catch (const odbc::OdbcError& error) {
            qInfo("refused: %s", error.what());
        }
        // A refused insert leaves the optional empty and a truncated value differs from the one
        // sent, so both count as not keeping NUL bytes. Only all three bytes coming back count as
        // keeping them.
        QCOMPARE(stored == withNul, dialect.textKeepsNulBytes);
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
