/*
 * Logs in twice with the same connection string, once straight through the ODBC driver manager and
 * once through odbc::Connection, and requires the same refusal or the same session values from
 * both. The bare login sets the standard, so a malformed string needs no expected result of its
 * own. Server rows get the address of the admin login put in front and use logins created
 * beforehand, while SQLite rows get a driver name and a file path. A last test, for MariaDB, lets
 * a statement sleep past the time-out to show that the limit holds with a braced password.
 */
#include "odbc/Connection.h"
#include "odbc/ConnectionString.h"
#include "odbc/Environment.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/HangGuard.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// What one connection string gives: the login's refusal, or the values the
// session was opened with.
struct Outcome {
    // Empty when the login succeeded. The bare path also puts a failed session query here, with a
    // prefix that sets it apart from a refused login.
    QString refusal;
    // One entry for each column of the session row. Both paths write NULL as "<null>", so the
    // lists can be compared directly.
    QStringList values;
};

// The query whose answer shows who logged in where.
std::string sessionQuery()
{
    // The part of the MariaDB account after the at sign is cut off: 'kv_typed_x@%' becomes
    // 'kv_typed_x'. SQLite has no users, so the path of the open file stands for the session.
    switch (currentDriver()) {
    case Driver::PostgreSQL:
        return "SELECT current_user, current_database()";
    case Driver::MariaDB:
        return "SELECT SUBSTRING_INDEX(CURRENT_USER(), '@', 1), DATABASE()";
    case Driver::SQLite:
        break;
    }
    return "SELECT file FROM pragma_database_list WHERE name = 'main'";
}

// Reads just the first diagnostic record. The buffers start zeroed, so a handle without a record
// gives an empty string. Call it before the handle is used again or freed, since the next ODBC
// call on it discards its records.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {};
    SQLCHAR text[2048] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    odbc::api().SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// The string handed to the driver manager as it stands, as any program
// that knows nothing of Korvalo's keywords does.
Outcome bareOutcome(const std::string& connectionString)
{
    const odbc::Api& api = odbc::api();
    SQLHANDLE connection = SQL_NULL_HANDLE;
    api.SQLAllocHandle(SQL_HANDLE_DBC, odbc::Environment::instance()->handle(), &connection);
    Outcome outcome;
    SQLCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    // With SQL_DRIVER_NOPROMPT an incomplete string is refused instead of opening a dialog that
    // would stall the test. The completed string is not used afterwards.
    const SQLRETURN rc = api.SQLDriverConnect(connection, nullptr, const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(connectionString.c_str())),
                                              SQL_NTS, completed, sizeof completed, &completedLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        outcome.refusal = diagnostics(SQL_HANDLE_DBC, connection);
    } else {
        SQLHANDLE statement = SQL_NULL_HANDLE;
        api.SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
        const std::string query = sessionQuery();
        if (SQL_SUCCEEDED(api.SQLExecDirect(statement, const_cast<SQLCHAR*>(reinterpret_cast<const SQLCHAR*>(query.c_str())), SQL_NTS))
            && SQL_SUCCEEDED(api.SQLFetch(statement))) {
            SQLSMALLINT columns = 0;
            api.SQLNumResultCols(statement, &columns);
            for (SQLUSMALLINT column = 1; column <= columns; ++column) {
                char value[1024] = {};
                SQLLEN indicator = 0;
                api.SQLGetData(statement, column, SQL_C_CHAR, value, sizeof value, &indicator);
                // For NULL the driver reports through the indicator and the buffer stays as it
                // was, so the indicator is what tells NULL from an empty string.
                outcome.values << (indicator == SQL_NULL_DATA ? QStringLiteral("<null>") : QString::fromUtf8(value));
            }
        } else {
            outcome.refusal = QStringLiteral("query failed: ") + diagnostics(SQL_HANDLE_STMT, statement);
        }
        // Handles are released from the inside out: the statement, then the session, then the
        // connection handle, which is freed below whether or not the login succeeded.
        api.SQLFreeHandle(SQL_HANDLE_STMT, statement);
        api.SQLDisconnect(connection);
    }
    api.SQLFreeHandle(SQL_HANDLE_DBC, connection);
    return outcome;
}

struct KorvaloOutcome {
    Outcome outcome;
    // The session's statement time-out, where the server tells it.
    std::string statementTimeout;
};

// Only open() is guarded, so a refused login becomes a result to compare, while an error in a
// later query leaves as an exception and fails the test.
KorvaloOutcome korvaloOutcome(const std::string& connectionString)
{
    KorvaloOutcome result;
    odbc::Connection connection(*odbc::Environment::instance());
    try {
        connection.open(connectionString);
    } catch (const odbc::OdbcError& error) {
        // The first record's message alone is taken, to match diagnostics(), which reads record 1.
        result.outcome.refusal = QString::fromStdString(error.records().empty() ? std::string() : error.records().front().message);
        return result;
    }
    odbc::Statement statement = connection.statement();
    statement.execDirect(sessionQuery());
    if (statement.fetch()) {
        for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(statement.numResultCols()); ++column)
            result.outcome.values << QString::fromStdString(statement.text(column).value_or("<null>"));
    }
    if (currentDriver() == Driver::PostgreSQL) {
        odbc::Statement setting = connection.statement();
        setting.execDirect("SHOW statement_timeout");
        setting.fetch();
        result.statementTimeout = setting.text(1).value_or("");
    }
    return result;
}

// DRIVER, SERVER, PORT (and DATABASE) of the admin login, without its user.
std::string serverPart()
{
    // Any driver but PostgreSQL reads the MariaDB variable; the SQLite tests don't come here. An
    // unset variable gives an empty part.
    const char* admin = std::getenv(currentDriver() == Driver::PostgreSQL ? "KORVALO_TEST_POSTGRES" : "KORVALO_TEST_MARIADB");
    std::string part;
    for (const auto& [key, value] : odbc::connectionAttributes(admin ? admin : "")) {
        // The typed string brings its own UID and PWD. Leaving the admin's in front of them would
        // give the driver each keyword twice.
        if (odbc::sameKeyword(key, "UID") || odbc::sameKeyword(key, "PWD"))
            continue;
        part += key + "=" + value + ";";
    }
    return part;
}

// Logins whose passwords hold the characters connection strings treat
// specially.
const std::vector<std::pair<std::string, std::string>> kLogins = {
    {"kv_typed_x", "x"}, {"kv_typed_brace", "x}"}, {"kv_typed_semi", "a;b"}, {"kv_typed_key", "a;UseDeclareFetch=0"}};

} // namespace

// Korvalo adds keywords of its own to a connection string (time-outs, the
// driver's streaming); a string the user typed must still log in as the
// same user with the same values as when a bare program hands it over.
class TestTypedStrings : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    std::string sqliteFile_;
    std::string sqliteDriver_;

private slots:
    void initTestCase()
    {
        if (currentDriver() == Driver::SQLite) {
            ScratchDatabase database;
            const QString scratch = database.connectionString();
            // Keeps everything up to and including the first closing brace:
            // "Driver={X};Database=f" would give "Driver={X}".
            sqliteDriver_ = scratch.left(scratch.indexOf(QLatin1Char('}')) + 1).toStdString();
            sqliteFile_ = folder_.filePath(QStringLiteral("typed.sqlite")).toStdString();
            database.exec("ATTACH '" + sqliteFile_ + "' AS made");
            // The table makes SQLite write the attached file to disk, so the later logins open a
            // file that already exists.
            database.exec("CREATE TABLE made.t (a)");
            return;
        }
        for (const auto& [user, password] : kLogins) {
            if (currentDriver() == Driver::PostgreSQL) {
                // Dropping first clears a role left by a run that ended before its cleanup; CREATE
                // would fail on it.
                execAsAdmin("DROP ROLE IF EXISTS " + user);
                execAsAdmin("CREATE ROLE " + user + " LOGIN PASSWORD '" + password + "'");
            } else {
                execAsAdmin("DROP USER IF EXISTS " + user);
                execAsAdmin("CREATE USER " + user + " IDENTIFIED BY '" + password + "'");
            }
        }
    }

    void cleanupTestCase()
    {
        if (currentDriver() == Driver::SQLite)
            return;
        for (const auto& login : kLogins)
            execAsAdmin((currentDriver() == Driver::PostgreSQL ? "DROP ROLE IF EXISTS " : "DROP USER IF EXISTS ") + login.first);
    }

    void theUsersValuesStayAsTheDriverReadsThem_data()
    {
        QTest::addColumn<QString>("typed");
        // Every brace stands where the ODBC grammar puts it; such a string
        // names a real login.
        QTest::addColumn<bool>("wellFormed");
        if (currentDriver() == Driver::SQLite) {
            QTest::newRow("plain") << "Database=%f" << true;
            QTest::newRow("other case") << "DATABASE=%f;" << true;
            // Inside the braces the semicolon is plain text, and of the three closing braces the
            // first two stand for one and the third ends the value: a;b=c}.
            QTest::newRow("braced value of another key") << "Database=%f;Note={a;b=c}}}" << true;
            QTest::newRow("unclosed brace at the end") << "Database=%f;Note={g" << false;
            QTest::newRow("unclosed brace of the file") << "Database={%f" << false;
            return;
        }
        QTest::newRow("plain") << "UID=kv_typed_x;PWD=x" << true;
        QTest::newRow("other case") << "uid=kv_typed_x;Pwd=x;" << true;
        QTest::newRow("braced") << "UID=kv_typed_x;PWD={x}" << true;
        QTest::newRow("doubled closing brace") << "UID=kv_typed_brace;PWD={x}}}" << true;
        QTest::newRow("semicolon in braces") << "UID=kv_typed_semi;PWD={a;b}" << true;
        // The whole braced text is the password. A reader that cut at the semicolon would log in
        // with "a" and take the rest for a driver setting.
        QTest::newRow("keyword in braces") << "UID=kv_typed_key;PWD={a;UseDeclareFetch=0}" << true;
        // The two closing braces count as one literal brace, so the value is still open when the
        // string ends.
        QTest::newRow("doubled brace left open") << "UID=kv_typed_brace;PWD={x}}" << false;
        QTest::newRow("unclosed password") << "UID=kv_typed_x;PWD={x" << false;
        QTest::newRow("unclosed semicolon password") << "UID=kv_typed_semi;PWD={a;b" << false;
        QTest::newRow("text after the brace") << "UID=kv_typed_x;PWD={x}junk" << false;
        QTest::newRow("blank after the brace") << "UID=kv_typed_x;PWD={x} " << false;
        QTest::newRow("unclosed database") << "UID=kv_typed_x;PWD=x;DATABASE={g" << false;
        QTest::newRow("unclosed driver keyword") << "UID=kv_typed_x;PWD=x;UseDeclareFetch={0" << false;
    }

    void theUsersValuesStayAsTheDriverReadsThem()
    {
        QFETCH(QString, typed);
        QFETCH(bool, wellFormed);
        std::string text = typed.toStdString();
        if (currentDriver() == Driver::SQLite) {
            // Every SQLite row must hold %f; without it, replace() would throw for a position
            // outside the string.
            const auto file = text.find("%f");
            text.replace(file, 2, sqliteFile_);
            text = sqliteDriver_ + ";" + text;
        } else {
            text = serverPart() + text;
        }
        HangGuard guard("connect", 60s);
        const Outcome bare = bareOutcome(text);
        const KorvaloOutcome korvalo = korvaloOutcome(text);
        qInfo("bare: %s %s", qPrintable(bare.refusal), qPrintable(bare.values.join(QLatin1Char('|'))));
        // Well-formed rows have to log in, which keeps two equal refusals from passing as success.
        // The other rows may go either way as long as both paths agree.
        if (wellFormed)
            QCOMPARE(bare.refusal, QString());
        QCOMPARE(korvalo.outcome.refusal, bare.refusal);
        QCOMPARE(korvalo.outcome.values, bare.values);
        // Added to the string or set by the driver for each statement, the
        // command time-out is in force.
        if (currentDriver() == Driver::PostgreSQL && bare.refusal.isEmpty())
            QCOMPARE(QString::fromStdString(korvalo.statementTimeout), QStringLiteral("30s"));
    }

    // The read time-out added to a string with braced values holds: a
    // statement that sleeps past it ends with the driver's message.
    void aBracedStringKeepsTheReadTimeOut()
    {
        if (currentDriver() != Driver::MariaDB)
            QSKIP("PostgreSQL's bound is the session setting checked above; SQLite does not wait on a server");
        odbc::Connection connection(*odbc::Environment::instance());
        // The password read from these braces is x}, the one that kv_typed_brace was created with.
        connection.open(serverPart() + "UID=kv_typed_brace;PWD={x}}}");
        QElapsedTimer timer;
        // Started after the login, so that only the statement's time is measured.
        timer.start();
        QString message;
        {
            HangGuard guard("sleep", 120s);
            try {
                odbc::Statement statement = connection.statement();
                // Without a limit the sleep would end normally after 40 seconds and leave the
                // message empty, which fails the first check below.
                statement.execDirect("SELECT SLEEP(40)");
            } catch (const odbc::OdbcError& error) {
                message = QString::fromUtf8(error.what());
            }
        }
        const auto seconds = timer.elapsed() / 1000.0;
        qInfo("ended after %.1f s: %s", seconds, qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Lost connection")), qPrintable(message));
        // Half a second is allowed for timers that fire slightly early. The upper bound of 39
        // stays below the full sleep, so the statement must have been cut short.
        QVERIFY(seconds >= odbc::Connection::kQueryTimeoutSeconds - 0.5);
        QVERIFY(seconds < 39);
    }
};

KORVALO_TEST_MAIN(TestTypedStrings, true)

#include "tst_typedstrings.moc"
