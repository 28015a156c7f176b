#include "odbc/Connection.h"
#include "odbc/Environment.h"
#include "odbc/Statement.h"
#include "support/CutLink.h"
#include "support/HangGuard.h"
#include "support/PrivateServers.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString database = QStringLiteral("dropped");
constexpr int kBigRows = 20000;
// Korvalo's bounds: a login, and a statement on a link that stopped
// answering.
constexpr auto kLogin = std::chrono::seconds(odbc::Connection::kLoginTimeoutSeconds);
constexpr auto kStatement = std::chrono::seconds(odbc::Connection::kQueryTimeoutSeconds);
// libpq counts its connect time-out in whole seconds of the clock, so it
// may end up to a second early.
constexpr auto kClockGrain = 1s;
// What a loaded machine may add to a time-out, apart from it.
constexpr auto kMachineNoise = 60s;
// Getting ready and all the steps together; only catches a hang.
constexpr auto kRunBound = 300s;
// The statement runs on the server before the link is cut under it.
constexpr auto kRunningBeforeCut = 2s;

qint64 ms(std::chrono::milliseconds duration)
{
    return duration.count();
}

struct Outcome {
    qint64 ms = -1;
    QString kind;
    int readFailures = 0;
    QString message;
};

// One step in a process of its own (korvalo_linkstep), told when to go.
class StepProcess {
public:
    StepProcess(const QString& step, const QString& connectionString, const QString& statement = {})
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{step, connectionString};
        if (!statement.isEmpty())
            arguments << statement;
        process_.start(QStringLiteral(KORVALO_LINK_STEP), arguments);
    }
    ~StepProcess()
    {
        process_.kill();
        process_.waitForFinished();
    }
    StepProcess(const StepProcess&) = delete;
    StepProcess& operator=(const StepProcess&) = delete;

    // The next line it prints; empty when it ended or the deadline passed.
    QString line(const QDeadlineTimer& deadline)
    {
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning || deadline.hasExpired())
                return {};
            process_.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // Written at once: the buffer is otherwise flushed only when this
    // process's events are next handled.
    void go()
    {
        process_.write("go\n");
        process_.waitForBytesWritten();
    }

private:
    QProcess process_;
};

// The port a connection string names.
int portOf(const QString& connectionString)
{
    const auto match = QRegularExpression(QStringLiteral("PORT=(\\d+)")).match(connectionString);
    return match.captured(1).toInt();
}

QString fetched(const QString& connectionString, const std::string& sql)
{
    odbc::Connection connection(*odbc::Environment::instance());
    connection.open(connectionString.toStdString());
    odbc::Statement statement = connection.statement();
    statement.execDirect(sql);
    if (!statement.fetch())
        return QStringLiteral("<no row>");
    return QString::fromStdString(statement.text(1).value_or("NULL") + " " + statement.text(2).value_or("NULL"));
}

} // namespace

// A server the network cuts off: its packets vanish and nothing answers,
// as with a pulled cable or a host that stopped. Every wait of the data
// layer ends with the driver's error within Korvalo's bound. So does a
// PostgreSQL log-in that a server answers one byte a second. The steps run
// side by side, each in a process of its own, so the whole takes one
// time-out.
class TestDroppedLink : public QObject {
    Q_OBJECT

    std::unique_ptr<CutLink> link;
    std::unique_ptr<PrivateServers> servers;
    std::unique_ptr<QProcess> slowServer;
    std::map<QString, Outcome> outcomes;

    QString connectionString(Driver driver) const { return servers->connectionString(driver, database); }

    QString slowServerString()
    {
        slowServer = std::make_unique<QProcess>();
        slowServer->start(QStringLiteral("python3"), {QStringLiteral(KORVALO_SLOW_SERVER), QStringLiteral("postgres")});
        if (!slowServer->waitForReadyRead(30'000))
            return {};
        const QString port = QString::fromUtf8(slowServer->readLine()).trimmed();
        // The driver and a user of the private PostgreSQL, the port of the
        // slow server.
        QString string = connectionString(Driver::PostgreSQL);
        return string.replace(QRegularExpression(QStringLiteral("PORT=\\d+")), QStringLiteral("PORT=") + port);
    }

private slots:
    void initTestCase()
    {
        try {
            link = std::make_unique<CutLink>();
            servers = std::make_unique<PrivateServers>();
        } catch (const std::exception& error) {
            QFAIL(error.what());
        }
        for (Driver driver : {Driver::PostgreSQL, Driver::MariaDB}) {
            servers->exec(driver, "CREATE DATABASE " + database.toStdString());
            odbc::Connection connection(*odbc::Environment::instance());
            connection.open(connectionString(driver).toStdString());
            connection.statement().execDirect(
                "CREATE TABLE items (id INTEGER PRIMARY KEY, name VARCHAR(20), note VARCHAR(20))");
            connection.statement().execDirect("INSERT INTO items VALUES (1, 'old', 'old')");
            connection.statement().execDirect("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(20))");
            connection.statement().execDirect("INSERT INTO big SELECT n, 'row' FROM " + numbersUpTo(driver, kBigRows));
        }
        const QString slowString = slowServerString();
        QVERIFY2(!slowString.isEmpty(), "the slow server did not start");

        HangGuard guard("the steps across a cut link", kRunBound);
        const QString postgres = connectionString(Driver::PostgreSQL);
        const QString mariadb = connectionString(Driver::MariaDB);
        struct Planned {
            QString name;
            std::unique_ptr<StepProcess> process;
            // Started before the cut: a statement already running.
            bool beforeCut = false;
        };
        std::vector<Planned> steps;
        const auto plan = [&](const char* name, const char* step, const QString& string, bool beforeCut = false,
                              const char* statement = "") {
            steps.push_back({QString::fromLatin1(name),
                             std::make_unique<StepProcess>(QString::fromLatin1(step), string,
                                                           QString::fromLatin1(statement)),
                             beforeCut});
        };
        plan("postgres connect", "connect", postgres);
        plan("postgres query", "query", postgres, true, "SELECT pg_sleep(120)");
        plan("postgres post", "post", postgres);
        plan("postgres idle read", "idle", postgres);
        plan("mariadb connect", "connect", mariadb);
        plan("mariadb query", "query", mariadb, true, "SELECT SLEEP(120)");
        plan("mariadb post", "post", mariadb);
        plan("postgres slow log-in", "connect", slowString, true);

        const QDeadlineTimer deadline(kRunBound);
        for (Planned& step : steps) {
            const QString ready = step.process->line(deadline);
            QVERIFY2(ready == QLatin1String("ready"), qPrintable(step.name + ": " + ready));
        }
        for (Planned& step : steps)
            if (step.beforeCut)
                step.process->go();
        QTest::qWait(int(ms(kRunningBeforeCut)));
        link->cut({portOf(postgres), portOf(mariadb)});
        for (Planned& step : steps)
            if (!step.beforeCut)
                step.process->go();
        static const QRegularExpression done(QStringLiteral("^done (\\d+) (\\w+) (\\d+) ?(.*)$"));
        for (Planned& step : steps) {
            const QString line = step.process->line(deadline);
            const auto match = done.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(step.name + ": " + line));
            outcomes[step.name] = {match.captured(1).toLongLong(), match.captured(2), match.captured(3).toInt(),
                                   match.captured(4)};
            qInfo("%s: %s ms, %s: %s", qPrintable(step.name), qPrintable(match.captured(1)),
                  qPrintable(match.captured(2)), qPrintable(match.captured(4)));
        }
        link->mend();
    }

    void cleanupTestCase()
    {
        if (slowServer) {
            slowServer->kill();
            slowServer->waitForFinished();
        }
        slowServer.reset();
        servers.reset();
    }

    // Each wait ended with one error of the driver's, telling of the link,
    // never before Korvalo's bound and within what the machine may add.
    void eachWaitEndsWithinItsBound_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<QString>("told");
        QTest::newRow("postgres connect") << QStringLiteral("postgres connect")
                                          << ms(kLogin - kClockGrain) << QStringLiteral("timeout expired");
        QTest::newRow("postgres query") << QStringLiteral("postgres query") << ms(kStatement)
                                        << QStringLiteral("connection has been lost");
        QTest::newRow("postgres post") << QStringLiteral("postgres post") << ms(kStatement)
                                       << QStringLiteral("connection has been lost");
        QTest::newRow("postgres idle read") << QStringLiteral("postgres idle read")
                                            << ms(kStatement) << QStringLiteral("connection has been lost");
        QTest::newRow("mariadb connect") << QStringLiteral("mariadb connect") << ms(kLogin)
                                         << QStringLiteral("Can't connect to server");
        QTest::newRow("mariadb query") << QStringLiteral("mariadb query") << ms(kStatement)
                                       << QStringLiteral("Lost connection");
        QTest::newRow("mariadb post") << QStringLiteral("mariadb post") << ms(kStatement)
                                      << QStringLiteral("Lost connection");
        QTest::newRow("postgres slow log-in") << QStringLiteral("postgres slow log-in")
                                              << ms(kLogin - kClockGrain)
                                              << QStringLiteral("timeout expired");
    }
    void eachWaitEndsWithinItsBound()
    {
        QFETCH(QString, step);
        QFETCH(qint64, bound);
        QFETCH(QString, told);
        QVERIFY(outcomes.count(step));
        const Outcome& outcome = outcomes[step];
        QCOMPARE(outcome.kind, QStringLiteral("odbc"));
        QVERIFY2(outcome.message.contains(told), qPrintable(outcome.message));
        QVERIFY2(outcome.ms >= bound, qPrintable(QString::number(outcome.ms)));
        QVERIFY2(outcome.ms < bound + ms(kMachineNoise), qPrintable(QString::number(outcome.ms)));
        if (step.endsWith(QLatin1String("idle read")))
            QCOMPARE(outcome.readFailures, 1);
    }

    // The link went before the post: once it is back, the table holds none
    // of the edit, and Connect works again.
    void nothingOfTheEditIsWritten_data()
    {
        QTest::addColumn<Driver>("driver");
        QTest::newRow("postgres") << Driver::PostgreSQL;
        QTest::newRow("mariadb") << Driver::MariaDB;
    }
    void nothingOfTheEditIsWritten()
    {
        QFETCH(Driver, driver);
        HangGuard guard("reading the table back", kRunBound);
        QCOMPARE(fetched(connectionString(driver), "SELECT name, note FROM items WHERE id = 1"), QStringLiteral("old old"));
    }
};

KORVALO_TEST_MAIN(TestDroppedLink, false)
#include "tst_droppedlink.moc"
