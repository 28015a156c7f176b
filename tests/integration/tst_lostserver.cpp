#include "app/Unit1.h"
#include "catalogue/ConnectCommand.h"
#include "catalogue/TADOTable.h"
#include "catalogue/TableSelection.h"
#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "gui/GuiTest.h"
#include "odbc/Connection.h"
#include "odbc/Environment.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "support/FieldAccess.h"
#include "support/HangGuard.h"
#include "support/PrivateServers.h"
#include "support/VectorNames.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString database = QStringLiteral("lost");
constexpr int kBigRows = 20000;
// A lost server fails at once; a step that runs longer than the login and
// command time-outs together, with room to spare, hangs.
constexpr auto kStepBound = 120s;
// The time-outs the program gives MariaDB's driver as keywords: a read or
// write, and a login.
constexpr auto kOwnIoTimeout = 30s;
constexpr auto kOwnLoginTimeout = 15s;
// What a loaded machine may add to a time-out, apart from it.
constexpr auto kMachineNoise = 60s;

void run(const QString& connectionString, const std::string& sql)
{
    odbc::Connection connection(*odbc::Environment::instance());
    connection.open(connectionString.toStdString());
    connection.statement().execDirect(sql);
}

std::string seen(const QString& connectionString, const std::string& sql)
{
    odbc::Connection connection(*odbc::Environment::instance());
    connection.open(connectionString.toStdString());
    odbc::Statement statement = connection.statement();
    statement.execDirect(sql);
    return statement.fetch() ? statement.text(1).value_or("NULL") : "<no row>";
}

// Runs a step that must fail with the driver's own diagnostics, in bounded
// time; returns the message, empty when the step failed otherwise or not.
QString driverError(const char* step, const std::function<void()>& action)
{
    HangGuard guard(step, kStepBound);
    try {
        action();
    } catch (const odbc::OdbcError& error) {
        qInfo("%s: [%s] %s", step, error.sqlState().c_str(), error.what());
        return QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        qWarning("%s failed, but not with the driver's error: %s", step, error.what());
        return {};
    }
    qWarning("%s did not fail", step);
    return {};
}

} // namespace

// A PostgreSQL or MariaDB server that goes away under an open connection:
// every step fails with the driver's message, once, in bounded time, the
// program goes on, and Connect works again once the server is back.
class TestLostServer : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateServers> servers;
    int faults = 0;

    QString connectionString(Driver driver, const QString& options = {}) const
    {
        return servers->connectionString(driver, database) + options;
    }

    static void addDrivers()
    {
        QTest::addColumn<Driver>("driver");
        QTest::newRow("postgres") << Driver::PostgreSQL;
        QTest::newRow("mariadb") << Driver::MariaDB;
    }

    // Halts the server; it comes back however the test ends.
    auto halted(Driver driver)
    {
        servers->halt(driver);
        return qScopeGuard([this, driver] { servers->resume(driver); });
    }

private slots:
    void initTestCase()
    {
        try {
            servers = std::make_unique<PrivateServers>();
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        for (Driver driver : {Driver::PostgreSQL, Driver::MariaDB}) {
            servers->exec(driver, "CREATE DATABASE " + database.toStdString());
            const QString string = connectionString(driver);
            run(string, "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20))");
            run(string, "INSERT INTO items VALUES (1, 'one'), (2, 'two'), (3, 'three')");
            run(string, "CREATE TABLE other (id INTEGER PRIMARY KEY)");
            run(string, "CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20))");
            run(string, std::string("INSERT INTO big SELECT n, ")
                            + (driver == Driver::PostgreSQL ? "'row ' || n" : "CONCAT('row ', n)") + " FROM "
                            + numbersUpTo(driver, kBigRows));
        }
    }

    void cleanupTestCase()
    {
        servers.reset();
        qInfo("lost-server faults survived: %d", faults);
    }

    void theDataLayerFailsCleanlyAndConnectsAgain_data() { addDrivers(); }
    void theDataLayerFailsCleanlyAndConnectsAgain()
    {
        QFETCH(Driver, driver);
        const QString string = connectionString(driver);
        TADOConnection connection;
        TADOTable table(connection);
        TDataSource source;
        VectorNames tables;
        VectorNames fields;
        connectCommand(connection, tables, fields, string);
        selectTable(QStringLiteral("items"), fields, table, source);
        QCOMPARE(table.recordCount(), 3);
        {
            auto back = halted(driver);

            table.edit();
            table.setFieldValue(fieldNamed(table, QStringLiteral("name")), std::string("mine"));
            QVERIFY(!driverError("post", [&] { table.post(); }).isEmpty());
            QCOMPARE(table.state(), TDataSet::State::Edit);
            QCOMPARE(shownText(table, 0, QStringLiteral("name")), QStringLiteral("mine"));
            table.cancel();
            QCOMPARE(shownText(table, 0, QStringLiteral("name")), QStringLiteral("one"));

            table.close();
            QVERIFY(!driverError("re-read", [&] { table.open(); }).isEmpty());
            QVERIFY(!table.Active());

            QVERIFY(!driverError("choose", [&] { selectTable(QStringLiteral("other"), fields, table, source); })
                         .isEmpty());
            QVERIFY(!table.Active());

            QVERIFY(!driverError("connect", [&] { connectCommand(connection, tables, fields, string); })
                         .isEmpty());
            QVERIFY(!connection.Connected());
            QVERIFY(tables.names.isEmpty());
            faults += 4;
        }

        HangGuard guard("connect again", kStepBound);
        connectCommand(connection, tables, fields, string);
        QVERIFY(tables.names.contains(QStringLiteral("items")));
        selectTable(QStringLiteral("items"), fields, table, source);
        table.edit();
        table.setFieldValue(fieldNamed(table, QStringLiteral("name")), std::string("back"));
        table.post();
        QCOMPARE(seen(string, "SELECT name FROM items WHERE id = 1"), "back");
        run(string, "UPDATE items SET name = 'one' WHERE id = 1");
    }

    // Through the window: each failed step shows one error box with the
    // driver's message; the grid keeps the typed value of a failed post.
    void theWindowShowsEachFailureOnce_data() { addDrivers(); }
    void theWindowShowsEachFailureOnce()
    {
        QFETCH(Driver, driver);
        RecordingPresenter presenter;
        TOstrelKorvalo window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.Edit1->setText(connectionString(driver));
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        choose(window, QStringLiteral("items"));
        QVERIFY(window.ADOTable1->Active());
        QVERIFY(presenter.shown.empty());
        window.DBGrid1->setFocus();
        QTest::keyClick(window.DBGrid1, Qt::Key_Right);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mine"));
        {
            auto back = halted(driver);
            const auto step = [&](const char* name, const std::function<void()>& action) {
                const size_t before = presenter.shown.size();
                HangGuard guard(name, kStepBound);
                action();
                QCOMPARE(presenter.shown.size(), before + 1);
                QVERIFY(!presenter.shown.back().text.isEmpty());
                qInfo("%s: %s", name, qPrintable(presenter.shown.back().text));
                ++faults;
            };
            step("post", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); });
            QCOMPARE(window.ADOTable1->state(), TDataSet::State::Edit);
            QCOMPARE(shownText(*window.ADOTable1, 0, QStringLiteral("name")), QStringLiteral("mine"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(window.ADOTable1->state(), TDataSet::State::Browse);

            step("re-read", [&] { choose(window, QStringLiteral("items")); });
            step("choose", [&] { choose(window, QStringLiteral("other")); });
            step("connect", [&] { QTest::mouseClick(window.Button2, Qt::LeftButton); });
            QCOMPARE(window.ListBox1->count(), 0);
        }
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        choose(window, QStringLiteral("items"));
        QCOMPARE(presenter.shown.size(), size_t(4));
        QCOMPARE(window.ADOTable1->recordCount(), 3);
        QCOMPARE(seen(connectionString(driver), "SELECT name FROM items WHERE id = 1"), "one");
    }

    // Stopped between two blocks of a large table: a driver that streams
    // (psqlODBC with UseDeclareFetch) fails the idle reader, which reports
    // once and stops, and saving the rows read fails with its message; the
    // others hold the whole result and read on. Either way the next write
    // fails once.
    void stoppedBetweenBlocks_data()
    {
        QTest::addColumn<Driver>("driver");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("streams");
        QTest::newRow("postgres streaming") << Driver::PostgreSQL << QStringLiteral(";UseDeclareFetch=1;Fetch=256") << true;
        // What the user sets wins over the keywords Korvalo adds for streaming.
        QTest::newRow("postgres holding the result") << Driver::PostgreSQL << QStringLiteral(";UseDeclareFetch=0") << false;
        QTest::newRow("mariadb") << Driver::MariaDB << QString() << false;
    }
    void stoppedBetweenBlocks()
    {
        QFETCH(Driver, driver);
        QFETCH(QString, options);
        QFETCH(bool, streams);
        RecordingPresenter presenter;
        TOstrelKorvalo window;
        window.Edit1->setText(connectionString(driver, options));
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        choose(window, QStringLiteral("big"));
        TADOTable& table = *window.ADOTable1;
        QVERIFY(table.Active());
        QVERIFY(!table.allRowsRead());
        QSignalSpy failures(&table, &TCustomADODataSet::readFailed);
        {
            auto back = halted(driver);
            HangGuard guard("read on", kStepBound);
            // Bounded like the step itself; the idle reader needs only the
            // event loop.
            QTRY_VERIFY_WITH_TIMEOUT(table.allRowsRead() || !failures.isEmpty(), 100'000);
            QCOMPARE(failures.count(), streams ? 1 : 0);
            QCOMPARE(presenter.shown.size(), size_t(failures.count()));
            if (streams) {
                QVERIFY(table.recordCount() < kBigRows);
                QVERIFY(!table.allRowsRead());
                // The rows read are not the table: saving them fails with
                // the read's message and leaves no file.
                QTemporaryDir folder;
                const QString path = folder.filePath(QStringLiteral("big.csv"));
                QCOMPARE(driverError("save", [&] { saveRowsAsCsv(table, path, [](qsizetype, qsizetype, bool) { return true; }); }),
                         failures.first().first().toString());
                QVERIFY(QDir(folder.path()).isEmpty(QDir::Files | QDir::Hidden));
                ++faults;
            } else {
                QCOMPARE(table.recordCount(), kBigRows);
            }
            QTest::qWait(50);
            QCOMPARE(failures.count(), streams ? 1 : 0);

            table.edit();
            table.setFieldValue(fieldNamed(table, QStringLiteral("name")), std::string("mine"));
            QVERIFY(!driverError("post", [&] { table.post(); }).isEmpty());
            QCOMPARE(table.state(), TDataSet::State::Edit);
            table.cancel();
            ++faults;
        }
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        choose(window, QStringLiteral("big"));
        QVERIFY(table.Active());
        QCOMPARE(presenter.shown.size(), size_t(streams ? 1 : 0));
    }

    // MariaDB's driver ignores the log-in and command time-outs: a server
    // that keeps its connections but stops answering would hold the window
    // for good. The keywords the program adds end a post within the command
    // time-out and a Connect within the log-in one, with the driver's
    // message; once the server answers again, Connect works.
    void aFrozenMariaDBGivesTheWindowBackInTime()
    {
        RecordingPresenter presenter;
        TOstrelKorvalo window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.Edit1->setText(connectionString(Driver::MariaDB));
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        choose(window, QStringLiteral("items"));
        QVERIFY(window.ADOTable1->Active());
        window.DBGrid1->setFocus();
        QTest::keyClick(window.DBGrid1, Qt::Key_Right);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("mine"));
        const auto timed = [&](const char* step, std::chrono::seconds bound, const std::function<void()>& action) {
            const size_t before = presenter.shown.size();
            QElapsedTimer elapsed;
            elapsed.start();
            {
                HangGuard guard(step, kStepBound);
                action();
            }
            qInfo("%s: the window was back after %lld ms", step, elapsed.elapsed());
            // The program's time-out ended the wait: never before it, and
            // within what the machine may add.
            const std::chrono::milliseconds waited(elapsed.elapsed());
            QVERIFY2(waited >= bound, step);
            QVERIFY2(waited < bound + kMachineNoise, step);
            QCOMPARE(presenter.shown.size(), before + 1);
            QVERIFY2(presenter.shown.back().text.contains(QLatin1String("Lost connection")),
                     qPrintable(presenter.shown.back().text));
            ++faults;
        };
        servers->freezeMariaDB();
        {
            auto thaw = qScopeGuard([this] { servers->thawMariaDB(); });
            timed("post to a frozen server", kOwnIoTimeout, [&] { QTest::keyClick(window.DBGrid1, Qt::Key_Down); });
            QCOMPARE(window.ADOTable1->state(), TDataSet::State::Edit);
            QCOMPARE(shownText(*window.ADOTable1, 0, QStringLiteral("name")), QStringLiteral("mine"));
            QTest::keyClick(window.DBGrid1, Qt::Key_Escape);
            timed("connect to a frozen server", kOwnLoginTimeout, [&] { QTest::mouseClick(window.Button2, Qt::LeftButton); });
            QVERIFY(!window.ADOConnection1->Connected());
        }
        HangGuard guard("connect again", kStepBound);
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        choose(window, QStringLiteral("items"));
        QCOMPARE(window.ADOTable1->recordCount(), 3);
        QCOMPARE(shownText(*window.ADOTable1, 0, QStringLiteral("name")), QStringLiteral("one"));

        // Describing the parameter is where the wait ends; the message is
        // that step's, not the closed connection the statement then meets.
        window.Memo1->setPlainText(QStringLiteral("SELECT name FROM items WHERE id = :id"));
        servers->freezeMariaDB();
        auto thaw = qScopeGuard([this] { servers->thawMariaDB(); });
        timed("query a frozen server", kOwnIoTimeout, [&] { QTest::mouseClick(window.Button1, Qt::LeftButton); });
    }

private:
    static void choose(TOstrelKorvalo& window, const QString& name)
    {
        const QList<QListWidgetItem*> found = window.ListBox1->findItems(name, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(name + " is not listed"));
        window.ListBox1->scrollToItem(found.front());
        QTest::mouseClick(window.ListBox1->viewport(), Qt::LeftButton, {},
                          window.ListBox1->visualItemRect(found.front()).center());
    }
};

KORVALO_GUI_TEST_MAIN(TestLostServer)
#include "tst_lostserver.moc"
