/*
 * Drives the data grid's context menu through simulated mouse and keyboard input and checks the
 * outcome in the menu, the dataset, the clipboard and the stored rows. Each test starts from a new
 * scratch database and main window, attaches a table or a query to the grid, right-clicks a cell
 * and chooses an entry. Stored values are read back through the scratch database rather than the
 * grid, so a pending edit can be told from a posted one. The installed presenter keeps what the
 * row view is given instead of opening a window, and the last test builds that window itself from
 * the kept values.
 */
#include "GuiTest.h"

#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "view/DataPresenter.h"
#include "view/GridDataActions.h"
#include "view/RowWindow.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"
#include "view/ValuePane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableWidget>

#include <memory>

namespace {

using State = TDataSet::State;

// Long enough to be cut in a list, with a second line and two letters that take two bytes each in
// UTF-8: 3000 + 1 + 15 = 3016 characters, but 3018 bytes.
const QString longMemo = QString(3000, QLatin1Char('m')) + QStringLiteral("\nsecond line \u00e9t\u00e9");

// Records the row windows the menu would open.
class RowRecorder : public DataPresenter {
public:
    // Registers a plain pointer to this object, so the destructor has to withdraw it before the
    // object is gone.
    RowRecorder() { DataPresenter::install(this); }
    ~RowRecorder() override { DataPresenter::install(nullptr); }

    QString saveFileName(QWidget*, const QString&) override { return {}; }
    std::unique_ptr<RowsProgress> progress(QWidget*, const QString&) override { return nullptr; }
    void showValue(QWidget*, const ShownValue&) override {}
    // Keeps a copy of the values, so a test can look at them after the menu action has returned.
    // One call adds one entry to both lists, which keeps titles[i] and rows[i] about the same row.
    void showRow(QWidget*, const QString& title, const std::vector<ShownValue>& values) override
    {
        titles << title;
        rows.push_back(values);
    }
    void inform(QWidget*, const QString&) override {}
    void warn(QWidget*, const QString&) override {}

    QStringList titles;
    std::vector<std::vector<ShownValue>> rows;
};

} // namespace

// The grid's menu on a real SQLite database, opened and used with the
// mouse: why a result is read-only, Set to NULL, Copy Row as INSERT and
// View Row.
class TestGridMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    // Left to themselves, members are destroyed in reverse order, which would take the presenters
    // away before the window; cleanup() therefore resets them explicitly.
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<RowRecorder> recorder;

    TDBGrid* grid() { return window->DBGrid1; }
    // Looked up anew on each call, because every test gets a new window and with it a new grid.
    GridDataActions* actions() { return grid()->findChild<GridDataActions*>(); }
    QMenu* menu() { return actions()->menu(); }
    TDataSet* shown() { return window->DataSource1->DataSet(); }

    // The table is closed before its name changes and attached to the grid before it opens. The
    // focus matters for the device:: key calls, which name no widget to receive them.
    void showTable(const QString& name)
    {
        window->ADOConnection1->setConnectionString(database->connectionString());
        window->ADOTable1->close();
        window->ADOTable1->setTableName(name);
        window->DataSource1->setDataSet(window->ADOTable1);
        window->ADOTable1->open();
        grid()->setFocus();
    }

    void showQuery(const QString& sql)
    {
        window->ADOConnection1->setConnectionString(database->connectionString());
        window->ADOQuery1->close();
        window->ADOQuery1->setSQL({sql});
        window->DataSource1->setDataSet(window->ADOQuery1);
        window->ADOQuery1->open();
        grid()->setFocus();
    }

    // In viewport coordinates, which is why the mouse events go to the viewport and not to the
    // grid. The cell must be scrolled into view, or its rectangle is empty.
    QPoint cellCentre(int row, int column) { return grid()->visualRect(grid()->model()->index(row, column)).center(); }

    // The right button as the X server gives it: the press, the menu
    // request that follows it, the release.
    void rightClick(int row, int column)
    {
        const QPoint at = cellCentre(row, column);
        QTest::mousePress(grid()->viewport(), Qt::RightButton, {}, at);
        // QTest's mouse press brings no menu request of its own, so one is sent by hand with both
        // the local and the global position.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, grid()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid()->viewport(), &request);
        QTest::mouseRelease(grid()->viewport(), Qt::RightButton, {}, at);
        QTRY_VERIFY(menu()->isVisible());
    }

    // A left click on the menu's entry, as a user chooses it.
    void choose(QAction* action)
    {
        // A failed check in a helper returns from the helper only; the calling test carries on
        // with its next line.
        QVERIFY(menu()->isVisible());
        QVERIFY(action->isVisible() && action->isEnabled());
        QTest::mouseClick(menu(), Qt::LeftButton, {}, menu()->actionGeometry(action).center());
        QTRY_VERIFY(!menu()->isVisible());
    }

    // Gives the entries from top to bottom as the user sees them, with the ampersand of the
    // shortcut still in the text. For an editable result the hidden reason is skipped and the list
    // starts with "&Copy".
    QStringList visibleEntries()
    {
        QStringList entries;
        for (QAction* action : menu()->actions()) {
            if (!action->isSeparator() && action->isVisible())
                entries << action->text();
        }
        return entries;
    }

    std::string seen(const std::string& sql) { return database->firstText(sql); }

private slots:
    // Qt Test runs this before every test function and again for every data row, so no row sees
    // the changes of another.
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        // The tests address these columns by position: 0 id, 1 name, 2 code, 3 note, 4 data. Only
        // code is declared NOT NULL, which the Set to NULL test relies on.
        database->exec("CREATE TABLE kinds (id INTEGER PRIMARY KEY, name VARCHAR(60), code VARCHAR(10) NOT NULL, "
                       "note TEXT, data BLOB)");
        // The memo can be put between quotes as it is because it contains none; the name's quote
        // is doubled for SQL and stored as it's. The blob begins with a zero byte, so code that
        // stops at one would lose all of it.
        database->exec("INSERT INTO kinds VALUES (1, 'it''s', 'a', '" + longMemo.toStdString() + "', X'00FF41')");
        database->exec("INSERT INTO kinds VALUES (2, 'two', 'b', NULL, NULL)");
        database->exec("CREATE VIEW named AS SELECT id, name FROM kinds");
        recorder = std::make_unique<RowRecorder>();
        QVERIFY(showMainWindow(presenter, window));
    }

    void cleanup()
    {
        // The window goes first, while the presenters and the database that its datasets use still
        // exist.
        window.reset();
        recorder.reset();
        presenter.reset();
        database.reset();
    }

    // The first entry says why; it does nothing, and the keys that would
    // change the rows still do nothing.
    void aReadOnlyResultSaysWhy_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("first");
        QTest::newRow("view") << "SELECT * FROM named" << "read-only: a view";
        QTest::newRow("grouped") << "SELECT code, count(*) AS n FROM kinds GROUP BY code" << "read-only: grouped rows";
        QTest::newRow("without the key") << "SELECT name, code FROM kinds" << "read-only: no key or row identifier";
        // The expected first entry doubles as the flag for an editable result: the test takes any
        // other text as read-only.
        QTest::newRow("editable") << "SELECT id, name FROM kinds" << "&Copy";
    }

    void aReadOnlyResultSaysWhy()
    {
        QFETCH(QString, sql);
        QFETCH(QString, first);
        showQuery(sql);
        rightClick(0, 0);
        const QStringList entries = visibleEntries();
        // value() yields an empty string for a missing entry, so an empty menu fails the
        // comparison instead of reading past the list.
        QCOMPARE(entries.value(0), first);
        // Taken from all actions, hidden ones included: the reason keeps the first place in the
        // menu even when it is not shown.
        QAction* reason = menu()->actions().first();
        const bool readOnly = first != QStringLiteral("&Copy");
        if (readOnly)
            QCOMPARE(entries.value(1), QStringLiteral("&Copy"));
        QCOMPARE(reason->isVisible(), readOnly);
        QVERIFY(!reason->isEnabled());
        QCOMPARE(actions()->copyInsertAction()->isEnabled(), !readOnly);
        QCOMPARE(actions()->setNullAction()->isEnabled(), !readOnly);
        // An open popup would take the keys sent below, so the menu has to be gone before them.
        menu()->close();
        QTRY_VERIFY(!menu()->isVisible());
        if (!readOnly)
            return;
        // Joins both rows into one text, such as 1it'sa,2twob, so a change, an insert or a delete
        // would all show.
        const std::string before = seen("SELECT group_concat(id || name || code, ',') FROM kinds");
        device::type(QStringLiteral("x"));
        device::pressAll({QStringLiteral("F2"), QStringLiteral("Ins"), QStringLiteral("Ctrl+Del")});
        QCOMPARE(shown()->state(), State::Browse);
        // Two for each read-only result: the view and the keyless query return both rows, and the
        // codes a and b make two groups.
        QCOMPARE(shown()->recordCount(), qsizetype(2));
        QVERIFY(!grid()->cellEditor());
        QVERIFY(presenter->questions.empty());
        QCOMPARE(seen("SELECT group_concat(id || name || code, ',') FROM kinds"), before);
    }

    // The cell becomes NULL as typing changes it: the row is being edited
    // and posts when left; a column that takes no NULL, or a result that
    // cannot be changed, offers it disabled.
    void setToNullEditsTheRowLikeTyping_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("check");
        // quote() turns NULL into the text NULL and an empty string into '', so the two cannot be
        // confused.
        QTest::newRow("text") << 1 << "SELECT quote(name) FROM kinds WHERE id = 1";
        QTest::newRow("memo") << 3 << "SELECT quote(note) FROM kinds WHERE id = 1";
        QTest::newRow("blob") << 4 << "SELECT quote(data) FROM kinds WHERE id = 1";
    }

    void setToNullEditsTheRowLikeTyping()
    {
        QFETCH(int, column);
        QFETCH(QString, check);
        showTable(QStringLiteral("kinds"));
        const std::string before = seen(check.toStdString());
        rightClick(0, column);
        choose(actions()->setNullAction());
        // Nothing is written yet: the row is in edit and modified while the database still holds
        // the old value.
        QCOMPARE(shown()->state(), State::Edit);
        QVERIFY(shown()->modified());
        QCOMPARE(seen(check.toStdString()), before);
        // Painted as a NULL of its kind is: row 2 holds NULL in the memo and
        // the blob.
        const QString nullShown = column >= 3 ? grid()->model()->index(1, column).data().toString() : QString();
        // Row 2 has a name, 'two', and so gives no sample of a NULL there; for that column empty
        // text is expected.
        QCOMPARE(grid()->model()->index(0, column).data().toString(), nullShown);

        // Leaving the row is what posts the edit.
        device::press(Qt::Key_Down);
        QCOMPARE(shown()->state(), State::Browse);
        QCOMPARE(seen(check.toStdString()), std::string("NULL"));
        QCOMPARE(seen("SELECT code || '|' || quote(name) FROM kinds WHERE id = 2"), std::string("b|'two'"));
        QVERIFY(presenter->shown.empty());

        // NOT NULL: offered, disabled, and choosing it anyway does nothing.
        rightClick(1, 2);
        QVERIFY(!actions()->setNullAction()->isEnabled());
        menu()->close();
        actions()->setNullAction()->trigger();
        QCOMPARE(shown()->state(), State::Browse);
    }

    // The clipboard gets the row's INSERT, which after the row was deleted
    // makes it again; a read-only result offers it disabled.
    void copyRowAsInsertRecreatesTheRow()
    {
        showTable(QStringLiteral("kinds"));
        // Quoting each column keeps the blob comparable as text and stops a single NULL from
        // turning the whole concatenation into NULL.
        const std::string exact = "SELECT quote(id) || quote(name) || quote(code) || quote(note) || quote(data) FROM kinds WHERE id = 1";
        const std::string before = seen(exact);
        // A known text goes in first, so a copy that did nothing cannot pass on what an earlier
        // test left there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        rightClick(0, 2);
        choose(actions()->copyInsertAction());
        const QString statement = QGuiApplication::clipboard()->text();
        QVERIFY2(statement.startsWith(QStringLiteral("INSERT INTO \"kinds\" (\"id\", \"name\", \"code\", \"note\", \"data\") VALUES (1, 'it''s', 'a', '")),
                 qPrintable(statement.left(200)));
        QCOMPARE(shown()->state(), State::Browse);
        // The id is the primary key, so the copied INSERT could not run while the old row was
        // still there.
        database->exec("DELETE FROM kinds WHERE id = 1");
        database->exec(statement.toStdString());
        QCOMPARE(seen(exact), before);
        QVERIFY(presenter->shown.empty());
    }

    // Every field, name and whole value, in a read-only window; the pane
    // below shows the field chosen in the list.
    void viewRowShowsEveryFieldWhole()
    {
        showTable(QStringLiteral("kinds"));
        rightClick(0, 1);
        choose(actions()->viewRowAction());
        // The title counts rows from 1, the grid's model from 0.
        QCOMPARE(recorder->titles, QStringList{QStringLiteral("Row 1 of kinds")});
        QCOMPARE(recorder->rows.size(), size_t(1));
        const std::vector<ShownValue>& values = recorder->rows[0];
        QCOMPARE(values.size(), size_t(5));
        QCOMPARE(values[3].fieldName, QStringLiteral("note"));
        QVERIFY(values[3].value == longMemo.toStdString());
        // The length is given because a plain literal would end at its leading zero byte and
        // compare as empty.
        QVERIFY(values[4].binary && values[4].value == std::string("\x00\xFF\x41", 3));
        QCOMPARE(shown()->state(), State::Browse);

        RowWindow rowWindow(recorder->titles[0], values);
        rowWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rowWindow));
        QTableWidget* list = rowWindow.list();
        QCOMPARE(list->rowCount(), 5);
        QCOMPARE(list->item(1, 0)->text(), QStringLiteral("name"));
        QCOMPARE(list->item(1, 1)->text(), QStringLiteral("it's"));
        QCOMPARE(list->item(1, 2)->text(), QStringLiteral("4 characters, 4 bytes"));
        // The memo's first line only, cut short.
        QCOMPARE(list->item(3, 1)->text(), QString(80, QLatin1Char('m')) + QStringLiteral("\u2026"));
        QCOMPARE(list->item(4, 1)->text(), QStringLiteral("00 FF 41"));
        QCOMPARE(list->item(4, 2)->text(), QStringLiteral("3 bytes"));
        // Before any click the pane already shows the first field, the id.
        QCOMPARE(rowWindow.pane()->valueText(), QStringLiteral("1"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3, 0)).center());
        QCOMPARE(rowWindow.pane()->valueText(), longMemo);
        // The counts are for the whole memo, not the shortened text in the list, and are grouped
        // as the locale writes numbers.
        QCOMPARE(rowWindow.pane()->lengthText(), QStringLiteral("%1 characters, %2 bytes")
                                                     .arg(QLocale().toString(longMemo.size()),
                                                          QLocale().toString(longMemo.toUtf8().size())));
        QVERIFY(list->editTriggers() == QAbstractItemView::NoEditTriggers);
    }
};

KORVALO_GUI_TEST_MAIN(TestGridMenu)
#include "tst_gridmenu.moc"
