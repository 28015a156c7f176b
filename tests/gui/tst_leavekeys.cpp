#include "GuiTest.h"

#include "app/Unit1.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <memory>
#include <string>

// Every key that leaves a row writes the cell being typed in first, and the
// row is posted before the grid moves on, on every driver.
class TestLeaveKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<RecordingPresenter> presenter;

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        // More rows than a page, so that PgDn moves on.
        std::string values;
        for (int id = 1; id <= 80; ++id)
            values += (values.empty() ? "" : ", ") + ("(" + std::to_string(id) + ", 'n" + std::to_string(id) + "')");
        database->exec("INSERT INTO t VALUES " + values);
        QVERIFY(showMainWindow(presenter, window));
    }

    void cleanup()
    {
        window.reset();
        presenter.reset();
        database.reset();
    }

    void leavingTheRowPostsTheTypedText_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        // The row the grid is on afterwards; -1 for one further down.
        QTest::addColumn<int>("landsOn");
        QTest::newRow("Up") << QKeyCombination(Qt::Key_Up) << 0;
        QTest::newRow("PgUp") << QKeyCombination(Qt::Key_PageUp) << 0;
        QTest::newRow("PgDn") << QKeyCombination(Qt::Key_PageDown) << -1;
        QTest::newRow("Down") << QKeyCombination(Qt::Key_Down) << 2;
        // Shift+Tab in the first column goes on to the row before; X11
        // sends it as Backtab with Shift.
        QTest::newRow("Shift+Tab past the first column") << QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab) << 0;
    }

    void leavingTheRowPostsTheTypedText()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(int, landsOn);
        // The name first: Shift+Tab from its cell leaves the row.
        TADOQuery* query = window->ADOQuery1;
        window->ADOConnection1->setConnectionString(database->connectionString());
        query->setSQL({QStringLiteral("SELECT name, id FROM t ORDER BY id")});
        window->DataSource1->setDataSet(query);
        query->open();
        window->DBGrid1->setFocus();
        device::press(Qt::Key_Down);
        QCOMPARE(query->recNo(), 1);
        device::type(QStringLiteral("typed"));
        QCOMPARE(query->state(), TDataSet::State::Edit);
        device::press(key);
        QCOMPARE(query->state(), TDataSet::State::Browse);
        if (landsOn >= 0)
            QCOMPARE(query->recNo(), landsOn);
        else
            QVERIFY2(query->recNo() > 2, qPrintable(QString::number(query->recNo())));
        QCOMPARE(database->firstText("SELECT name FROM t WHERE id = 2"), "typed");
        QCOMPARE(database->firstText("SELECT COUNT(*) FROM t WHERE name = 'typed'"), "1");
        QVERIFY(presenter->shown.empty());
    }
};

KORVALO_TEST_MAIN(TestLeaveKeys, true)
#include "tst_leavekeys.moc"
