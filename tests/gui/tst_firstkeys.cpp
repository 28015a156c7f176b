#include "GuiTest.h"

#include "app/Unit1.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/FieldAccess.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <memory>
#include <string>

// Keys on every driver. Typed the moment a row set is open, before the
// window has had an idle moment: whether the row set can be changed is
// worked out after its first rows where the driver allows, and a key must
// not act on it before it is known. And every key that leaves a row writes
// the cell being typed in first, and the row is posted before the grid
// moves on.
class TestFirstKeys : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<RecordingPresenter> presenter;

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        // More rows than the first block, so that the cursor is still open.
        std::string values;
        for (int id = 1; id <= 600; ++id)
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

    void aKeyAtOnceFindsEditabilityDecided_data()
    {
        QTest::addColumn<QString>("sql");
        // The id of the row that now holds the typed name; none when refused.
        QTest::addColumn<QString>("changedRow");
        QTest::newRow("table rows are changed in the row typed in")
            << QStringLiteral("SELECT name, id FROM t ORDER BY id") << QStringLiteral("1");
        QTest::newRow("grouped rows refuse") << QStringLiteral("SELECT name, COUNT(*) AS n FROM t GROUP BY name ORDER BY name")
                                             << QStringLiteral("<no row>");
        QTest::newRow("distinct rows refuse") << QStringLiteral("SELECT DISTINCT name, id FROM t ORDER BY id")
                                              << QStringLiteral("<no row>");
    }

    void aKeyAtOnceFindsEditabilityDecided()
    {
        QFETCH(QString, sql);
        QFETCH(QString, changedRow);
        TADOQuery* query = window->ADOQuery1;
        window->ADOConnection1->setConnectionString(database->connectionString());
        query->setSQL({sql});
        window->DataSource1->setDataSet(query);
        query->open();
        window->DBGrid1->setFocus();
        // The first character is delivered before the event loop runs.
        device::type(QStringLiteral("typed"));
        device::press(Qt::Key_Down);
        QCOMPARE(query->state(), TDataSet::State::Browse);
        QCOMPARE(query->recNo(), 1);
        QCOMPARE(QString::fromStdString(database->firstText("SELECT id FROM t WHERE name = 'typed'")), changedRow);
        QCOMPARE(QString::fromStdString(database->firstText("SELECT COUNT(*) FROM t")), QStringLiteral("600"));
        QVERIFY(presenter->shown.empty());
    }

    // Once it is known that the rows can be changed, the fields say which
    // columns can: an expression takes no typing, its base column does.
    void anExpressionStaysReadOnlyOnceEditabilityIsDecided()
    {
        TADOQuery* query = window->ADOQuery1;
        window->ADOConnection1->setConnectionString(database->connectionString());
        query->setSQL({QStringLiteral("SELECT id, name, id + 1 AS d FROM t ORDER BY id")});
        window->DataSource1->setDataSet(query);
        query->open();
        QVERIFY(query->canModify());
        QVERIFY(fieldNamed(*query, QStringLiteral("d")).ReadOnly());
        QVERIFY(!fieldNamed(*query, QStringLiteral("name")).ReadOnly());
        window->DBGrid1->setFocus();
        device::press(Qt::Key_End);
        device::type(QStringLiteral("5"));
        QCOMPARE(query->state(), TDataSet::State::Browse);
        QVERIFY(!window->DBGrid1->cellEditor());
        device::press(Qt::Key_Left);
        device::type(QStringLiteral("typed"));
        QCOMPARE(query->state(), TDataSet::State::Edit);
        device::press(Qt::Key_Down);
        QCOMPARE(QString::fromStdString(database->firstText("SELECT id FROM t WHERE name = 'typed'")), QStringLiteral("1"));
        QVERIFY(presenter->shown.empty());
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

KORVALO_TEST_MAIN(TestFirstKeys, true)
#include "tst_firstkeys.moc"
