#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "gui/GuiTest.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "support/FieldAccess.h"
#include "support/HangGuard.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The driver's lock wait in milliseconds, as a user may set it, short so
// that the tests run quickly; a write waits about twice this.
const QString lockTimeout = QStringLiteral(";Timeout=1000");
// The lock wait the program gives the driver where the user sets none.
constexpr auto kOwnLockWait = 15s;
// What a loaded machine may add to the waits, apart from them.
constexpr auto kMachineNoise = 60s;

// Another writer on the same file that holds a write transaction (BEGIN
// IMMEDIATE) until it commits: a sqlite3 process of its own, or a second
// connection in this process.
class OtherWriter {
public:
    // An exclusive writer keeps readers out too.
    OtherWriter(ScratchDatabase& database, bool ownProcess, bool exclusive = false)
        : database_(database), ownProcess_(ownProcess)
    {
        const std::string begin = exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
        if (!ownProcess_) {
            database_.exec(begin);
            return;
        }
        const QString file = QRegularExpression(QStringLiteral("Database=([^;]*)"))
                                 .match(database.connectionString())
                                 .captured(1);
        process_.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), file});
        say((begin + ";\nSELECT 'locked';\n").c_str(), "locked");
    }

    ~OtherWriter()
    {
        if (ownProcess_) {
            process_.closeWriteChannel();
            process_.waitForFinished();
        }
    }

    void commit()
    {
        if (ownProcess_)
            say("COMMIT;\nSELECT 'committed';\n", "committed");
        else
            database_.exec("COMMIT");
    }

private:
    // Writes to the process and waits for its answer, so that the lock is
    // known to be held (or released) when this returns.
    void say(const char* text, const char* answer)
    {
        process_.write(text);
        QByteArray output;
        while (!output.contains(answer)) {
            if (!process_.waitForReadyRead(30'000))
                qFatal("sqlite3 did not answer: %s", process_.readAllStandardError().constData());
            output += process_.readAllStandardOutput();
        }
    }

    ScratchDatabase& database_;
    bool ownProcess_;
    QProcess process_;
};

std::string seen(ScratchDatabase& database, const std::string& sql)
{
    odbc::Statement statement = database.connection().statement();
    statement.execDirect(sql);
    return statement.fetch() ? statement.text(1).value_or("NULL") : "<no row>";
}

} // namespace

// Korvalo posts to a SQLite file while another writer holds it locked.
class TestSqliteLock : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TOstrelKorvalo> window;

    int refusals = 0;

    TADOTable& table() { return *window->ADOTable1; }
    void key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER)");
        database->exec("INSERT INTO t VALUES (1, 'one', 10), (2, 'two', 20)");
        QVERIFY(showMainWindow(presenter, window));
        window->ADOConnection1->setConnectionString(database->connectionString() + lockTimeout);
        table().setTableName(QStringLiteral("t"));
        window->DataSource1->setDataSet(&table());
        table().open();
        window->DBGrid1->setFocus();
    }

    void cleanupTestCase() { qInfo("writes refused on a locked file: %d", refusals); }

    void cleanup()
    {
        window.reset();
        presenter.reset();
        database.reset();
    }

    void aLockedFileRefusesThePostOnceAndTakesItAfterTheCommit_data()
    {
        QTest::addColumn<bool>("ownProcess");
        QTest::newRow("another process") << true;
        QTest::newRow("another connection") << false;
    }

    void aLockedFileRefusesThePostOnceAndTakesItAfterTheCommit()
    {
        QFETCH(bool, ownProcess);
        key(Qt::Key_Right);
        type(QStringLiteral("mine"));
        key(Qt::Key_Tab);
        type(QStringLiteral("42"));
        {
            OtherWriter other(*database, ownProcess);
            {
                HangGuard guard("post to a locked file", 120s);
                QElapsedTimer elapsed;
                elapsed.start();
                key(Qt::Key_Down);
                qInfo("refused after %lld ms", elapsed.elapsed());
            }
            QCOMPARE(presenter->shown.size(), size_t(1));
            ++refusals;
            QVERIFY2(presenter->shown[0].text.contains(QLatin1String("database is locked")),
                     qPrintable(presenter->shown[0].text));
            QCOMPARE(table().state(), TDataSet::State::Edit);
            QCOMPARE(table().recNo(), 0);
            QCOMPARE(shownText(table(), 0, QStringLiteral("name")), QStringLiteral("mine"));
            QCOMPARE(shownText(table(), 0, QStringLiteral("qty")), QStringLiteral("42"));
            QCOMPARE(shownText(table(), 1, QStringLiteral("name")), QStringLiteral("two"));
            other.commit();
            QCOMPARE(seen(*database, "SELECT name FROM t WHERE id = 1"), "one");
        }
        key(Qt::Key_Down);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QCOMPARE(table().state(), TDataSet::State::Browse);
        QCOMPARE(table().recNo(), 1);
        QCOMPARE(seen(*database, "SELECT name || '/' || qty FROM t WHERE id = 1"), "mine/42");
        QCOMPARE(seen(*database, "SELECT name || '/' || qty FROM t WHERE id = 2"), "two/20");
    }

    // A delete and an insert meet the lock the same way: refused once, the
    // row kept, and done once the lock is gone.
    void deleteAndInsertWaitForTheLockToo()
    {
        {
            OtherWriter other(*database, true);
            QVERIFY_THROWS_EXCEPTION(std::exception, table().remove());
            ++refusals;
            QCOMPARE(table().recordCount(), 2);
            table().append();
            table().setFieldValue(fieldNamed(table(), QStringLiteral("name")), std::string("new"));
            QVERIFY_THROWS_EXCEPTION(std::exception, table().post());
            ++refusals;
            QCOMPARE(table().state(), TDataSet::State::Insert);
            QCOMPARE(table().recordCount(), 3);
            other.commit();
        }
        table().post();
        table().first();
        table().remove();
        QCOMPARE(seen(*database, "SELECT group_concat(name) FROM (SELECT name FROM t ORDER BY id)"), "two,new");
        QVERIFY(presenter->shown.empty());
    }

    // Where the user sets no lock wait, the program's own ends a post to a
    // file another writer holds, and a Connect to a file another holds
    // exclusively, within the command time-out, with the driver's message.
    void theProgramsOwnLockWaitGivesTheWindowBackInTime()
    {
        table().close();
        window->ADOConnection1->close();
        window->ADOConnection1->setConnectionString(database->connectionString());
        table().open();
        window->DBGrid1->setFocus();
        key(Qt::Key_Right);
        type(QStringLiteral("mine"));
        // The wait is the program's lock wait, as many times as the step
        // waits, plus what the machine adds: never less, and not without end.
        const auto timed = [&](const char* step, int waits, const std::function<void()>& action) {
            const size_t before = presenter->shown.size();
            QElapsedTimer elapsed;
            elapsed.start();
            {
                HangGuard guard(step, 120s);
                action();
            }
            qInfo("%s: the window was back after %lld ms", step, elapsed.elapsed());
            const std::chrono::milliseconds waited(elapsed.elapsed());
            QVERIFY2(waited >= waits * kOwnLockWait, step);
            QVERIFY2(waited < waits * kOwnLockWait + kMachineNoise, step);
            QCOMPARE(presenter->shown.size(), before + 1);
            QVERIFY2(presenter->shown.back().text.contains(QLatin1String("database is locked")),
                     qPrintable(presenter->shown.back().text));
            ++refusals;
        };
        {
            OtherWriter other(*database, true);
            timed("post to a locked file", 2, [&] { key(Qt::Key_Down); });
            QCOMPARE(table().state(), TDataSet::State::Edit);
            QCOMPARE(shownText(table(), 0, QStringLiteral("name")), QStringLiteral("mine"));
            key(Qt::Key_Escape);
        }
        {
            OtherWriter other(*database, true, true);
            window->Edit1->setText(database->connectionString());
            timed("connect to a file locked exclusively", 2, [&] { QTest::mouseClick(window->Button2, Qt::LeftButton); });
            other.commit();
        }
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        QCOMPARE(presenter->shown.size(), size_t(2));
        QVERIFY(window->ADOConnection1->Connected());
    }
};

KORVALO_GUI_TEST_MAIN(TestSqliteLock)
#include "tst_sqlitelock.moc"
