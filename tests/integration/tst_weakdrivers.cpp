#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "catalogue/TADOTable.h"
#include "odbc/Connection.h"
#include "odbc/Environment.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/FaultDriver.h"

#include <QTest>

#include <memory>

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
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database->exec("CREATE TABLE loose (a INTEGER, b VARCHAR(20))");
        database->exec("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        database->exec("INSERT INTO loose VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        faultdriver::arm(QString());
    }

    void cleanup()
    {
        faultdriver::arm(QString());
        database.reset();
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
        QTest::newRow("once") << "FAULT=SQLExecDirect" << "HY000" << "[Fault driver]Injected fault in SQLExecDirect"
                              << QList<bool>{false, true, true};
        QTest::newRow("always") << "FAULT=SQLFetch;FAULTMODE=always;FAULTSTATE=HYT00"
                                << "HYT00" << "[Fault driver]Timeout expired in SQLFetch"
                                << QList<bool>{false, false, false};
        QTest::newRow("at the second") << "FAULT=SQLExecDirect;FAULTMODE=at:2;FAULTSTATE=08S01"
                                       << "08S01" << "[Fault driver]Communication link failure in SQLExecDirect"
                                       << QList<bool>{true, false, true};
        QTest::newRow("from the second") << "FAULT=SQLExecDirect,SQLGetData;FAULTMODE=from:2;FAULTSTATE=IM001"
                                         << "IM001" << "[Fault driver]Driver does not support SQLGetData"
                                         << QList<bool>{false, false, false};
        QTest::newRow("own message") << "FAULT=SQLExecDirect;FAULTMESSAGE=disk on fire" << "HY000"
                                     << "disk on fire" << QList<bool>{false, true, true};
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
                odbc::Statement statement = connection->statement();
                statement.execDirect("SELECT name FROM t WHERE id = 1");
                seen << (statement.fetch() && statement.text(1) == "one");
            } catch (const odbc::OdbcError& error) {
                seen << false;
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
    // column lists, shows the table without letting it be changed.
    void aTableOpensReadOnlyWithoutRowIdentity_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<bool>("modifiable");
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
        QCOMPARE(dataSet.recordCount(), 1);
        faultdriver::arm(QString());
        dataSet.fetchAll();
        QCOMPARE(dataSet.recordCount(), 603);
        // One fetch per further row and one that finds the end.
        QCOMPARE(faultdriver::calls("SQLFetch"), 603);
        QVERIFY(dataSet.canModify());
    }

    void queriesRunWithoutParameterDescriptionsOrMoreResults_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("sql");
        QTest::newRow("no SQLDescribeParam, named")
            << "FAULT=SQLDescribeParam;FAULTMODE=always;FAULTSTATE=IM001" << "SELECT id FROM t WHERE :p IS NULL";
        QTest::newRow("no SQLDescribeParam, unnamed")
            << "FAULT=SQLDescribeParam;FAULTMODE=always;FAULTSTATE=IM001" << "SELECT id FROM t WHERE ? IS NULL";
        QTest::newRow("no SQLMoreResults") << "FAULT=SQLMoreResults;FAULTMODE=always;FAULTSTATE=IM001"
                                           << "SELECT id FROM t";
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
        QVERIFY(faultdriver::matched() >= 1);
    }
};

KORVALO_TEST_MAIN(TestWeakDrivers, false)
#include "tst_weakdrivers.moc"
