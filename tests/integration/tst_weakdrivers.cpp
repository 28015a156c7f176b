#include "data/rows/BlockFetcher.h"
#include "data/rows/RowStore.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "catalogue/TADOTable.h"
#include "core/Exception.h"
#include "odbc/Connection.h"
#include "odbc/Environment.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/FaultDriver.h"

#include <QTest>

#include <memory>
#include <string>

namespace {

// A fetcher's first block unless told otherwise: the rows opening shows
// before the window has an idle moment.
constexpr size_t kFirstBlockRows = 256;

// Every fiftieth row's name is its id and a dot, repeated past the 81 bytes
// its VARCHAR(20) gets; the others are short. A prefix or another row's value
// never passes for it.
std::string nameOf(int id)
{
    std::string name;
    // Id 51 gives "n51", while 50 gives "50." a hundred times, 300 bytes, and 600 gives 400 bytes.
    // The SQL that fills the table many in partialSuccessOfAFetch builds the same text, so the two
    // must change together.
    if (id % 50 != 0)
        return "n" + std::to_string(id);
    for (int i = 0; i < 100; ++i)
        name += std::to_string(id) + ".";
    return name;
}

} // namespace

// The tests' fault driver on its own, and the program on drivers that can do
// less than the SQLite driver: tables still open and queries still run.
class TestWeakDrivers : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;

    std::unique_ptr<odbc::Connection> connect(const QString& faultKeywords)
    {
        auto connection = std::make_unique<odbc::Connection>(*odbc::Environment::instance());
        connection->open(faultdriver::connectionString(*database, faultKeywords).toStdString());
        return connection;
    }

private slots:
    // Qt Test calls this before every data row as well as before every plain test, so rows
    // inserted by one run do not change the counts that the next one expects.
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database->exec("CREATE TABLE loose (a INTEGER, b VARCHAR(20))");
        database->exec("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        database->exec("INSERT INTO loose VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        // An empty string leaves no process-wide fault armed. The call also restarts the call
        // counts, which rowsArriveOneAtATimeWithoutBlocks relies on.
        faultdriver::arm(QString());
    }

    void cleanup()
    {
        faultdriver::arm(QString());
        database.reset();
        // The test's locals are destroyed by now, so a statement still counted was left open by
        // the code under test. The count spans the process, so one leak can fail later tests too.
        QCOMPARE(faultdriver::openStatements(), 0);
    }

    // Which calls of a statement fail, by mode, with the chosen SQLSTATE and
    // message reaching the program through the driver manager.
    void theNamedCallFails_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<bool>>("outcomes");
        // Without FAULTMODE the fault strikes once: the first run fails at execDirect, the other
        // two pass. HY000 is the state reported when FAULTSTATE is not given.
        QTest::newRow("once") << "FAULT=SQLExecDirect" << "HY000" << "[Fault driver]Injected fault in SQLExecDirect"
                              << QList<bool>{false, true, true};
        QTest::newRow("always") << "FAULT=SQLFetch;FAULTMODE=always;FAULTSTATE=HYT00"
                                << "HYT00" << "[Fault driver]Timeout expired in SQLFetch"
                                << QList<bool>{false, false, false};
        // Each run makes one SQLExecDirect, so at:2 fails the second run alone and the third works
        // again.
        QTest::newRow("at the second") << "FAULT=SQLExecDirect;FAULTMODE=at:2;FAULTSTATE=08S01"
                                       << "08S01" << "[Fault driver]Communication link failure in SQLExecDirect"
                                       << QList<bool>{true, false, true};
        // One count runs over all the functions listed. In the first run SQLExecDirect is call 1
        // and passes, SQLGetData is call 2 and fails, hence the message; the later runs already
        // fail at SQLExecDirect.
        QTest::newRow("from the second") << "FAULT=SQLExecDirect,SQLGetData;FAULTMODE=from:2;FAULTSTATE=IM001"
                                         << "IM001" << "[Fault driver]Driver does not support SQLGetData"
                                         << QList<bool>{false, false, false};
        QTest::newRow("own message") << "FAULT=SQLExecDirect;FAULTMESSAGE=disk on fire" << "HY000"
                                     << "disk on fire" << QList<bool>{false, true, true};
        // No run calls SQLTables, so the fault stays idle. The empty state and message mean that
        // no error was caught.
        QTest::newRow("another function") << "FAULT=SQLTables;FAULTMODE=always" << "" << ""
                                          << QList<bool>{true, true, true};
    }

    void theNamedCallFails()
    {
        QFETCH(QString, keywords);
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(QList<bool>, outcomes);
        auto connection = connect(keywords);
        QString firstState;
        QString firstMessage;
        QList<bool> seen;
        for (int run = 0; run < outcomes.size(); ++run) {
            try {
                // Each run has its own statement but shares the connection, so calls add up from
                // run to run while a failed run leaves no open cursor to the next.
                odbc::Statement statement = connection->statement();
                statement.execDirect("SELECT name FROM t WHERE id = 1");
                seen << (statement.fetch() && statement.text(1) == "one");
            } catch (const odbc::OdbcError& error) {
                seen << false;
                // Keeps the first failure only: in the row "from the second" the later ones come
                // from SQLExecDirect and would replace the expected message about SQLGetData.
                if (firstState.isEmpty()) {
                    firstState = QString::fromStdString(error.sqlState());
                    firstMessage = QString::fromStdString(error.what());
                }
            }
        }
        QCOMPARE(seen, outcomes);
        QCOMPARE(firstState, state);
        QCOMPARE(firstMessage, message);
    }

    void theProgramsOwnKeywordsReachTheRealDriver()
    {
        // The fault names a call that direct execution does without, so nothing fails although the
        // keywords are there. The count of 3 shows that the scratch database itself was reached.
        auto connection = connect(QStringLiteral("FAULT=SQLPrepare"));
        {
            odbc::Statement statement = connection->statement();
            statement.execDirect("SELECT COUNT(*) FROM t");
            QVERIFY(statement.fetch());
            QCOMPARE(statement.text(1), std::optional<std::string>("3"));
            QCOMPARE(faultdriver::openStatements(), 1);
        }
        QCOMPARE(faultdriver::openConnections(), 1);
        connection.reset();
        QCOMPARE(faultdriver::openConnections(), 0);
    }

    // A driver without the catalogue calls that tell rows apart, or without
    // column lists, shows the table without letting it be changed, and the
    // driver is the reason.
    void aTableOpensReadOnlyWithoutRowIdentity_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("modifiable");
        // Each row puts the functions before this and the SQLSTATE after it, as in
        // FAULT=SQLPrimaryKeys;FAULTMODE=always;FAULTSTATE=IM001. IM001 refuses a whole function,
        // HYC00 an optional feature; the program has to cope with both.
        const QString always = QStringLiteral(";FAULTMODE=always;FAULTSTATE=");
        QTest::newRow("keyed, no SQLPrimaryKeys")
            << "t" << "FAULT=SQLPrimaryKeys" + always + "IM001" << false;
        QTest::newRow("keyed, no SQLPrimaryKeys nor SQLSpecialColumns")
            << "t" << "FAULT=SQLPrimaryKeys,SQLSpecialColumns" + always + "IM001" << false;
        QTest::newRow("keyless, no SQLSpecialColumns")
            << "loose" << "FAULT=SQLSpecialColumns" + always + "HYC00" << false;
        QTest::newRow("keyless, no SQLPrimaryKeys nor SQLSpecialColumns")
            << "loose" << "FAULT=SQLPrimaryKeys,SQLSpecialColumns" + always + "IM001" << false;
        QTest::newRow("keyed, no SQLColumns") << "t" << "FAULT=SQLColumns" + always + "IM001" << false;
        // The counter-case: a refused query time-out takes away nothing that identifies rows, so t
        // must stay modifiable. The part after the colon narrows the fault to one statement
        // attribute.
        QTest::newRow("keyed, no query time-out") << "t" << "FAULT=SQLSetStmtAttr:QUERY_TIMEOUT" + always + "HYC00"
                                                  << true;
        QTest::newRow("keyless, no SQLColAttribute")
            << "loose" << "FAULT=SQLColAttribute" + always + "IM001" << false;
    }

    void aTableOpensReadOnlyWithoutRowIdentity()
    {
        QFETCH(QString, table);
        QFETCH(QString, keywords);
        QFETCH(bool, modifiable);
        TADOConnection connection;
        connection.setConnectionString(faultdriver::connectionString(*database, keywords));
        TADOTable dataSet(connection);
        dataSet.setTableName(table);
        dataSet.open();
        QVERIFY(dataSet.Active());
        dataSet.fetchAll();
        QCOMPARE(dataSet.recordCount(), 3);
        QCOMPARE(dataSet.fieldCount(), 2);
        QCOMPARE(dataSet.canModify(), modifiable);
        QCOMPARE(dataSet.readOnlyReason(),
                 modifiable ? ReadOnlyReason::None : ReadOnlyReason::DriverCannotUpdate);
    }

    // Without block cursors every fetch brings one row.
    void rowsArriveOneAtATimeWithoutBlocks()
    {
        database->exec("INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 609) "
                       "SELECT i, 'row ' || i FROM n");
        TADOConnection connection;
        connection.setConnectionString(faultdriver::connectionString(
            *database, QStringLiteral("FAULT=SQLSetStmtAttr:ROW_ARRAY_SIZE;FAULTMODE=always;FAULTSTATE=HYC00")));
        TADOTable dataSet(connection);
        dataSet.setTableName(QStringLiteral("t"));
        dataSet.open();
        // Opening reads a block's worth of rows, one fetch each.
        QCOMPARE(dataSet.recordCount(), int(kFirstBlockRows));
        faultdriver::arm(QString());
        dataSet.fetchAll();
        QCOMPARE(dataSet.recordCount(), 603);
        // One fetch per further row and one that finds the end.
        QCOMPARE(faultdriver::calls("SQLFetch"), 603 - int(kFirstBlockRows) + 1);
        QVERIFY(dataSet.canModify());
    }

    // Opening a table and making it writable asks each catalogue question
    // once: the answers are remembered while it is open. Opening it again
    // asks again, as another user may have changed the table.
    void theCatalogueIsAskedOncePerOpen_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("keyed") << QStringLiteral("keyed");
        QTest::newRow("keyless") << QStringLiteral("t");
    }
    void theCatalogueIsAskedOncePerOpen()
    {
        QFETCH(QString, table);
        database->exec("CREATE TABLE IF NOT EXISTS keyed (id INTEGER PRIMARY KEY, name TEXT)");
        TADOConnection connection;
        connection.setConnectionString(faultdriver::connectionString(*database));
        TADOTable dataSet(connection);
        dataSet.setTableName(table);
        for (int open = 1; open <= 2; ++open) {
            faultdriver::arm(QString());
            dataSet.open();
            QVERIFY(dataSet.canModify());
            for (const char* function : {"SQLTables", "SQLColumns", "SQLPrimaryKeys", "SQLSpecialColumns"})
                QVERIFY2(faultdriver::calls(function) <= 1,
                         qPrintable(QStringLiteral("%1 asked %2 times").arg(function).arg(faultdriver::calls(function))));
            dataSet.close();
        }
    }

    void queriesRunWithoutParameterDescriptionsOrMoreResults_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("sql");
        // The parameter is not given a value, so IS NULL holds and all three rows must come back,
        // though the driver cannot say what type the parameter has.
        QTest::newRow("no SQLDescribeParam, named")
            << "FAULT=SQLDescribeParam;FAULTMODE=always;FAULTSTATE=IM001" << "SELECT id FROM t WHERE :p IS NULL";
        QTest::newRow("no SQLDescribeParam, unnamed")
            << "FAULT=SQLDescribeParam;FAULTMODE=always;FAULTSTATE=IM001" << "SELECT id FROM t WHERE ? IS NULL";
        QTest::newRow("no blocks") << "FAULT=SQLSetStmtAttr:ROW_ARRAY_SIZE;FAULTMODE=always;FAULTSTATE=HYC00"
                                   << "SELECT id FROM t";
        QTest::newRow("no query time-out") << "FAULT=SQLSetStmtAttr:QUERY_TIMEOUT;FAULTMODE=always;FAULTSTATE=HYC00"
                                           << "SELECT id FROM t";
    }

    void queriesRunWithoutParameterDescriptionsOrMoreResults()
    {
        QFETCH(QString, keywords);
        QFETCH(QString, sql);
        TADOConnection connection;
        connection.setConnectionString(faultdriver::connectionString(*database, keywords));
        TADOQuery query(connection);
        query.setSQL({sql});
        query.open();
        query.fetchAll();
        QCOMPARE(query.recordCount(), 3);
    }

    // A batch whose rows come after a result without columns: the program
    // moves on to them with SQLMoreResults, and where the driver lacks it,
    // says the text gives no rows. The insert before them ran either way.
    void rowsAfterARowlessResultNeedMoreResults_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("failure");
        QTest::newRow("SQLMoreResults") << "" << "";
        QTest::newRow("no SQLMoreResults") << "FAULT=SQLMoreResults;FAULTMODE=always;FAULTSTATE=IM001"
                                           << "ADOQuery1: CommandText does not return a result set";
    }
    void rowsAfterARowlessResultNeedMoreResults()
    {
        QFETCH(QString, keywords);
        QFETCH(QString, failure);
        TADOConnection connection;
        connection.setConnectionString(faultdriver::connectionString(*database, keywords));
        TADOQuery query(connection);
        // Both strings form one command text. The semicolon ends the insert, whose result has no
        // columns, and the rows of the select come only as the next result.
        query.setSQL({QStringLiteral("INSERT INTO t VALUES (4, 'four');"), QStringLiteral("SELECT id FROM t")});
        // The check below uses the difference from this count. A refused call counts too, so both
        // cases expect exactly one: the program neither repeats a refused call nor asks again once
        // it has the rows.
        const long before = faultdriver::calls("SQLMoreResults");
        QString said;
        try {
            query.open();
            query.fetchAll();
        } catch (const std::exception& error) {
            said = QString::fromUtf8(error.what());
        }
        QCOMPARE(said, failure);
        QCOMPARE(faultdriver::calls("SQLMoreResults") - before, 1L);
        // Minus one stands for a query that stayed closed. Where it opened, the three rows from
        // init and the inserted one make 4.
        QCOMPARE(query.Active() ? query.recordCount() : -1, failure.isEmpty() ? 4 : -1);
        QCOMPARE(database->firstText("SELECT COUNT(*) FROM t"), "4");
    }

    // The log-in time-out is set before the connection string is known, so
    // the refusal is armed for the whole process.
    void connectsWithoutLoginTimeOut()
    {
        faultdriver::arm(QStringLiteral("FAULT=SQLSetConnectAttr:LOGIN_TIMEOUT;FAULTMODE=always;FAULTSTATE=HYC00"));
        TADOConnection connection;
        connection.setConnectionString(faultdriver::connectionString(*database));
        TADOTable dataSet(connection);
        dataSet.setTableName(QStringLiteral("t"));
        dataSet.open();
        QCOMPARE(dataSet.recordCount(), 3);
        // Without this check the test would also pass if no log-in time-out were ever set and the
        // armed fault met no call.
        QVERIFY(faultdriver::matched() >= 1);
    }

    // Partial success of a fetch: a row that failed alone ends the rows after
    // the ones before it, with the driver's message for that row (or one of
    // the fetcher's own where the driver gave none), and a later call fails
    // the same way; a truncation warning neither cuts nor rejects whole
    // values, and a cut value whose length the driver gave as the bytes it
    // copied is read whole all the same.
    void partialSuccessOfAFetch_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<int>("reading");
        QTest::addColumn<bool>("longValues");
        QTest::addColumn<int>("rowsKept");
        QTest::addColumn<QString>("message");
        const int inBlock = int(odbc::CutValueReading::InBlock);
        const int rowByRow = int(odbc::CutValueReading::RowByRow);
        const QString rowError = QStringLiteral("FAULT=SQLFetch;FAULTEFFECT=rowerror;");
        const QString driverMessage = QStringLiteral("[Fault driver]Injected error in one row of SQLFetch");
        QTest::newRow("row error in the first block")
            << rowError + "FAULTROW=10" << inBlock << false << 9 << driverMessage;
        // The first fetch fills a block of 256 rows and the second fails at its fifth row, so 256
        // + 4 = 260 rows are kept.
        QTest::newRow("row error in a later block")
            << rowError + "FAULTROW=5;FAULTMODE=at:2" << inBlock << false << 260 << driverMessage;
        // With one row a fetch, fetch 300 is row 300, so 299 rows are kept, among them long ones
        // such as row 50.
        QTest::newRow("row error, one row a fetch")
            << rowError + "FAULTMODE=at:300" << rowByRow << true << 299 << driverMessage;
        QTest::newRow("row error without a record")
            << rowError + "FAULTROW=3;FAULTDIAG=lost" << inBlock << false << 2
            << QStringLiteral("The driver could not read row 3 of the result; the rows after it were not read");
        // The query leaves out the 12 ids up to 600 that are multiples of 50, so 588 short names
        // remain.
        QTest::newRow("truncation warning, whole values in blocks")
            << QStringLiteral("FAULT=SQLFetch;FAULTEFFECT=warning;FAULTMODE=always") << inBlock << false << 588
            << QString();
        QTest::newRow("truncation warning, one row a fetch")
            << QStringLiteral("FAULT=SQLFetch;FAULTEFFECT=warning;FAULTMODE=always") << rowByRow << true << 600
            << QString();
        QTest::newRow("cut lengths given as the bytes copied")
            << QStringLiteral("FAULT=SQLFetch;FAULTEFFECT=cutlength;FAULTMODE=always") << rowByRow << true << 600
            << QString();
    }
    void partialSuccessOfAFetch()
    {
        QFETCH(QString, keywords);
        QFETCH(int, reading);
        QFETCH(bool, longValues);
        QFETCH(int, rowsKept);
        QFETCH(QString, message);
        database->exec("CREATE TABLE many (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        // printf makes a hundred x and replace turns each into the id and a dot, which is the text
        // nameOf gives. SQLite does not enforce the length in VARCHAR(20), so long names are
        // stored whole.
        database->exec("INSERT INTO many SELECT n, CASE WHEN n % 50 = 0 THEN replace(printf('%.*c', 100, 'x'), 'x', "
                       "n || '.') ELSE 'n' || n END FROM " + numbersUpTo(Driver::SQLite, 600));
        auto connection = connect(keywords);
        odbc::Statement statement = connection->statement();
        // The SQLite driver cannot read a cut value inside a block: in
        // blocks, no value may be cut.
        statement.execDirect(longValues ? "SELECT id, name FROM many ORDER BY id"
                                        : "SELECT id, name FROM many WHERE id % 50 <> 0 ORDER BY id");
        // Declared outside the fetcher's block, because the rows read before a failure are
        // compared after the fetcher is gone.
        RowStore store(2);
        {
            BlockFetcher fetcher(statement, statement.describeColumns(), {false, false},
                                 odbc::CutValueReading(reading));
            // The second pass asks again once the outcome is settled. After a failure atEnd must
            // still be false and fetchBlock must throw the same message; after a complete read the
            // inner loop is simply not entered.
            for (int call = 0; call < 2; ++call) {
                try {
                    while (!fetcher.atEnd())
                        fetcher.fetchBlock(store);
                    QVERIFY2(message.isEmpty(), "the rows were read to their end");
                } catch (const Exception& failure) {
                    QCOMPARE(QString::fromUtf8(failure.what()), message);
                }
            }
        }
        QCOMPARE(store.rowCount(), size_t(rowsKept));
        int id = 0;
        for (size_t row = 0; row < store.rowCount(); ++row) {
            ++id;
            // Steps over the ids the query left out: at row index 49 the id goes from 49 to 50 and
            // on to 51.
            if (!longValues && id % 50 == 0)
                ++id;
            QCOMPARE(store.cell(row, 0).text, std::string_view(std::to_string(id)));
            QCOMPARE(store.cell(row, 1).text, std::string_view(nameOf(id)));
        }
        statement.closeCursor();
    }
};

KORVALO_TEST_MAIN(TestWeakDrivers, false)
#include "tst_weakdrivers.moc"
