/*
 * Drives the main window end to end through ODBC: text goes into the edit field, a real click
 * starts the connection, and the results are read from the recorded messages, the list box and the
 * table. The demo configuration and database are built once in the folder named by ODBCSYSINI, and
 * each data row then gets its own window and presenter. The database file is the state shared
 * between tests, so a test that moves it has to put it back before it can return.
 */
#include "GuiTest.h"

#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "support/UnknownDataSource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include <memory>

// The demo's ODBC configuration and database as scripts/run.sh makes them
// (ctest points the driver manager at the folder they go to): the start text
// "DSN=" finds no data source there and creates nothing, while "DSN=Demo"
// opens the demo with its tables and views.
class TestDemoConfig : public QObject {
    Q_OBJECT

    QString folder = QString::fromLocal8Bit(qgetenv("ODBCSYSINI"));
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<RecordingPresenter> presenter;

    void connectWith(const QString& text)
    {
        window->Edit1->setText(text);
        device::click(window->Button2, window->Button2->rect().center());
    }

private slots:
    void initTestCase()
    {
        // An empty folder would turn the path below into "/demo.sqlite", at the file system's
        // root. A failure here makes Qt Test skip the test functions.
        QVERIFY(!folder.isEmpty());
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral("bash"), {QStringLiteral(KORVALO_DEMO_ODBC_SCRIPT), folder,
                                              folder + QStringLiteral("/demo.sqlite")});
        // False on a timeout and also when bash could not be started, so the exit code is read
        // only for a script that really ended.
        QVERIFY(script.waitForFinished(30000));
        QCOMPARE(script.exitCode(), 0);
        const QString database = folder + QStringLiteral("/demo.sqlite");
        // A database left by an earlier run would otherwise be opened and the SQL run on top of
        // it. The result is ignored because having no such file is just as good.
        QDir(folder).remove(QStringLiteral("demo.sqlite"));
        QProcess build;
        build.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        build.setStandardInputFile(QStringLiteral(KORVALO_DEMO_SQL));
        // sqlite3 reads its statements from standard input; -bail stops it at the first error with
        // a non-zero exit code, which fails the setup below.
        build.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), database});
        QVERIFY(build.waitForFinished(120000));
        QCOMPARE(build.exitCode(), 0);
    }

    void init()
    {
        QVERIFY(showMainWindow(presenter, window));
    }

    void cleanup()
    {
        // The window goes first, while the presenter it was shown with still exists.
        window.reset();
        presenter.reset();
    }

    void theStartTextFindsNoDataSourceAndCreatesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("start text") << QStringLiteral("DSN=");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank name") << QStringLiteral("DSN= ");
    }

    void theStartTextFindsNoDataSourceAndCreatesNothing()
    {
        QFETCH(QString, text);
        // Watches the working directory, where a file created under a relative name would land;
        // hidden entries count too.
        const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        connectWith(text);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QCOMPARE(presenter->shown[0].text, noDataSourceMessage + QLatin1Char('.'));
        QVERIFY(!window->ADOConnection1->Connected());
        QCOMPARE(window->ListBox1->count(), 0);
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    // The README's strings name the drivers as the machine installs them;
    // with nothing listening, each is the driver's own refusal, not the
    // driver manager's "Can't open lib".
    void theReadmeDriverNamesReachTheirDrivers_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("PostgreSQL") << "PostgreSQL Unicode" << "Connection refused";
        QTest::newRow("MariaDB") << "MariaDB Unicode" << "Can't connect to server on '127.0.0.1'";
    }
    void theReadmeDriverNamesReachTheirDrivers()
    {
        QFETCH(QString, driver);
        QFETCH(QString, refusal);
        connectWith(QStringLiteral("DRIVER=%1;SERVER=127.0.0.1;PORT=1;DATABASE=db;UID=user;PWD=secret").arg(driver));
        QCOMPARE(presenter->shown.size(), size_t(1));
        QVERIFY2(presenter->shown[0].text.contains(refusal), qPrintable(presenter->shown[0].text));
    }

    // Before run.sh has made the database, the DSN makes no empty one.
    void aMissingDemoDatabaseIsNotMade()
    {
        const QString database = folder + QStringLiteral("/demo.sqlite");
        const QString kept = database + QStringLiteral(".kept");
        QVERIFY(QFile::rename(database, kept));
        connectWith(QStringLiteral("DSN=Demo"));
        // Record the outcome, then restore the database before any check on it: a failing check
        // returns at once and would leave later tests without their data. The stray file must go
        // first, since QFile::rename does not overwrite an existing target.
        const bool made = QFileInfo::exists(database);
        QFile::remove(database);
        QVERIFY(QFile::rename(kept, database));
        QCOMPARE(presenter->shown.size(), size_t(1));
        QVERIFY(!window->ADOConnection1->Connected());
        QVERIFY(!made);
    }

    // Each of the demo's tables and views is listed, opens on a click and
    // holds its rows.
    void theDemoTablesAndViewsOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::newRow("table with a blank in its name") << QStringLiteral("Order Items") << 25;
        QTest::newRow("100,000 sales") << QStringLiteral("sales") << 100000;
        QTest::newRow("view") << QStringLiteral("order_totals") << 12;
        QTest::newRow("view with blanks in its name") << QStringLiteral("Sales by Month") << 24;
    }

    void theDemoTablesAndViewsOpen()
    {
        QFETCH(QString, name);
        QFETCH(int, rows);
        connectWith(QStringLiteral("DSN=Demo"));
        QVERIFY(presenter->shown.empty());
        const QList<QListWidgetItem*> found = window->ListBox1->findItems(name, Qt::MatchExactly);
        // Also guards the front() calls below against an empty list.
        QCOMPARE(found.size(), 1);
        // The click position is in viewport coordinates, so an item scrolled out of view could not
        // be hit.
        window->ListBox1->scrollToItem(found.front());
        device::click(window->ListBox1->viewport(), window->ListBox1->visualItemRect(found.front()).center());
        QVERIFY(presenter->shown.empty());
        TADOTable* table = window->ADOTable1;
        QVERIFY(table->Active());
        QCOMPARE(table->TableName(), name);
        // Fetch everything first, so that the count, up to 100000 for sales, does not depend on
        // how many rows opening the table has read.
        table->fetchAll();
        QCOMPARE(table->recordCount(), rows);
    }
};

KORVALO_GUI_TEST_MAIN(TestDemoConfig)
#include "tst_democonfig.moc"
