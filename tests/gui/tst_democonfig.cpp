#include "GuiTest.h"

#include "app/Unit1.h"
#include "data/sets/TADOConnection.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include <memory>

// The demo's ODBC configuration as scripts/run.sh writes it (ctest points
// the driver manager at the folder it goes to): the start text "DSN=" finds
// no data source there and creates nothing, while "DSN=Demo" opens the demo.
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
        QVERIFY(!folder.isEmpty());
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral("bash"), {QStringLiteral(KORVALO_DEMO_ODBC_SCRIPT), folder,
                                              folder + QStringLiteral("/demo.sqlite")});
        QVERIFY(script.waitForFinished(30000));
        QCOMPARE(script.exitCode(), 0);
        QDir(folder).remove(QStringLiteral("demo.sqlite"));
    }

    void init()
    {
        QVERIFY(showMainWindow(presenter, window));
    }

    void cleanup()
    {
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
        const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        connectWith(text);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QVERIFY2(presenter->shown[0].text.contains(QStringLiteral("Data source name not found")),
                 qPrintable(presenter->shown[0].text));
        QVERIFY(!window->ADOConnection1->Connected());
        QCOMPARE(window->ListBox1->count(), 0);
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    // Before run.sh has made the database, the DSN makes no empty one.
    void aMissingDemoDatabaseIsNotMade()
    {
        connectWith(QStringLiteral("DSN=Demo"));
        QCOMPARE(presenter->shown.size(), size_t(1));
        QVERIFY(!window->ADOConnection1->Connected());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/demo.sqlite")));
    }

    void theDemoDataSourceOpensItsDatabase()
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {folder + QStringLiteral("/demo.sqlite"), QStringLiteral("CREATE TABLE marker (x INTEGER)")});
        QVERIFY(sqlite.waitForFinished(30000));
        QCOMPARE(sqlite.exitCode(), 0);
        connectWith(QStringLiteral("DSN=Demo"));
        QVERIFY(presenter->shown.empty());
        QVERIFY(window->ADOConnection1->Connected());
        QCOMPARE(window->ListBox1->count(), 1);
        QCOMPARE(window->ListBox1->item(0)->text(), QStringLiteral("marker"));
    }
};

KORVALO_GUI_TEST_MAIN(TestDemoConfig)
#include "tst_democonfig.moc"
