/*
 * Drives the main window on a scratch SQLite database and checks what leaves the grid: clipboard
 * text, values shown, CSV files, and the cases where nothing may leave it. RecordingDataPresenter
 * stands in for the dialogs: it hands out the file name, decides through cancelAfterRows whether a
 * long run goes on, and keeps what would have been shown, while RecordingPresenter does the same
 * for error boxes. init makes all of it anew for each test, and showTable or showQuery must open a
 * data set before rows can be used. columnOf, goTo and cell look at the table, not at the query.
 */
#include "GuiTest.h"

#include "app/Unit1.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "catalogue/TADOTable.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "support/SpillTrace.h"
#include "view/CellEditor.h"
#include "view/DataPresenter.h"
#include "view/GridDataActions.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"
#include "view/ValueWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

namespace {

using State = TDataSet::State;

// A memo longer than any fetch buffer, with text outside ASCII.
const QString longMemo = QString(5000, QLatin1Char('m')) + QStringLiteral(" \u00e9t\u00e9 \U0001F600 end");
// Holds a tab, a comma, double quotes and a line break, so both the tab-separated copy and the CSV
// file have to quote it and double its inner quotes, while a copy of the single cell must leave it
// unchanged.
const QString tricky = QStringLiteral("tab\there, \"quoted\"\nsecond line");

// Records what the data actions would open, and answers for the user.
class RecordingDataPresenter : public DataPresenter {
public:
    class Progress : public RowsProgress {
    public:
        // Keeps a reference, so the presenter must outlive each progress object it hands out.
        explicit Progress(RecordingDataPresenter& owner) : owner_(owner) {}
        bool report(qsizetype written, qsizetype, bool) override
        {
            ++owner_.reports;
            // True lets the work go on. A negative limit never stops it; 0 stops it at the first
            // report, since no row count is below 0. The report that is refused has been counted
            // too.
            return owner_.cancelAfterRows < 0 || written < owner_.cancelAfterRows;
        }

    private:
        RecordingDataPresenter& owner_;
    };

    RecordingDataPresenter() { DataPresenter::install(this); }
    // Without a recorder current() gives the program's own presenter again, which
    // progressBarIsBusyUntilTheTotalIsKnown uses by dropping the recorder early.
    ~RecordingDataPresenter() override { DataPresenter::install(nullptr); }

    QString saveFileName(QWidget*, const QString& proposed) override
    {
        proposedNames << proposed;
        return fileName;
    }
    std::unique_ptr<RowsProgress> progress(QWidget*, const QString&) override
    {
        return std::make_unique<Progress>(*this);
    }
    void showValue(QWidget*, const ShownValue& value) override { shownValues.push_back(value); }
    void showRow(QWidget*, const QString& title, const std::vector<ShownValue>& values) override
    {
        rowTitles << title;
        shownRows.push_back(values);
    }
    void inform(QWidget*, const QString& text) override { notes.push_back(text); }
    void warn(QWidget*, const QString& text) override { warnings.push_back(text); }

    QString fileName;
    qsizetype cancelAfterRows = -1;
    int reports = 0;
    std::vector<ShownValue> shownValues;
    QStringList rowTitles;
    std::vector<std::vector<ShownValue>> shownRows;
    QStringList notes;
    QStringList warnings;
    QStringList proposedNames;
};

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

// Taking data out of the grid on a real SQLite table: the clipboard, the
// menu, the value window, the CSV file, and the keys that run the query.
class TestDataOut : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<RecordingDataPresenter> dataPresenter;

    TDBGrid* grid() { return window->DBGrid1; }
    TADOTable* table() { return window->ADOTable1; }
    GridDataActions* actions() { return grid()->findChild<GridDataActions*>(); }

    void showTable(const QString& name)
    {
        window->ADOConnection1->setConnectionString(database->connectionString());
        // Closed first, so that a second call reads the rows afresh. Tests that change the memory
        // budget or the long value limit do so on a closed table and then call this to open it.
        table()->close();
        table()->setTableName(name);
        window->DataSource1->setDataSet(table());
        table()->open();
        grid()->setFocus();
        // A failed QVERIFY in a helper marks the test as failed but returns from the helper only;
        // the test function itself runs on.
        QVERIFY(grid()->hasFocus());
    }

    // 80,000 rows of a hundred digits each: about 8 MB of text to read.
    void makeManyRows()
    {
        database->exec("CREATE TABLE many (id INTEGER PRIMARY KEY, filler VARCHAR(120))");
        // printf pads n with zeros to 100 digits, so each filler has the same size whatever the
        // number.
        database->exec("INSERT INTO many SELECT n, printf('%0100d', n) FROM " + numbersUpTo(Driver::SQLite, 80000));
    }

    // Binds the grid to the query and leaves the table's fields alone, so tests on a query move
    // with the arrow keys instead of goTo, which would count the table's columns.
    void showQuery(const QString& sql)
    {
        window->ADOConnection1->setConnectionString(database->connectionString());
        window->ADOQuery1->setSQL({sql});
        window->DataSource1->setDataSet(window->ADOQuery1);
        window->ADOQuery1->open();
        grid()->setFocus();
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Goes to whichever widget has the focus at that moment, so a test must set the focus
        // before it presses a key.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    int columnOf(const QString& name)
    {
        for (int column = 0; column < table()->fieldCount(); ++column)
            if (table()->fields(column).FieldName() == name)
                return column;
        return -1;
    }

    void goTo(int row, const QString& column)
    {
        // Rows count from 0: goTo(1, "born") makes the row with id 2 current. Home then leads to
        // the first column and three Rights to column 3, and the last check catches a key that was
        // not taken as a move.
        table()->setRecNo(row);
        const int target = columnOf(column);
        QVERIFY(target >= 0);
        key(Qt::Key_Home);
        for (int step = 0; step < target; ++step)
            key(Qt::Key_Right);
        QCOMPARE(grid()->currentColumn(), target);
    }

    QString cell(int row, const QString& column)
    {
        // The text as displayed, not as stored; the copy tests take it as the expected text for
        // numbers and dates, whose format they leave to the grid.
        return grid()->model()->index(row, columnOf(column)).data().toString();
    }

    // Asks the scratch database and not the window's data sets, so it tells what was really
    // stored.
    std::string seen(const std::string& sql) { return database->firstText(sql); }

    void openMenu(QWidget* receiver, QContextMenuEvent::Reason reason, QPoint position)
    {
        QContextMenuEvent request(reason, position, receiver->mapToGlobal(position));
        // sendEvent delivers the event before it returns, which is why the event can live on the
        // stack.
        QApplication::sendEvent(receiver, &request);
    }

    // What the X server's right button gives: the press, the menu request
    // that follows it, the release.
    void rightClick(QPoint position)
    {
        // A press that QTest sends straight to a widget brings no context-menu event with it, so
        // the request is sent by hand between press and release.
        QTest::mousePress(grid()->viewport(), Qt::RightButton, {}, position);
        openMenu(grid()->viewport(), QContextMenuEvent::Mouse, position);
        QTest::mouseRelease(grid()->viewport(), Qt::RightButton, {}, position);
    }

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE kinds (id INTEGER PRIMARY KEY, name VARCHAR(60), amount DOUBLE, "
                       "born DATE, note TEXT, data BLOB)");
        // The constants go into the SQL text between single quotes as they are; this works only as
        // long as neither longMemo nor tricky contains a single quote.
        database->exec("INSERT INTO kinds VALUES (1, 'plain', 12.5, '2024-01-31', '" + longMemo.toStdString()
                       + "', X'00FF41')");
        database->exec("INSERT INTO kinds VALUES (2, '" + tricky.toStdString()
                       + "', -3, NULL, 'short', NULL)");
        // The blob here is empty and the one in row 2 is NULL: both copy as nothing, but the CSV
        // file tells them apart.
        database->exec("INSERT INTO kinds VALUES (3, NULL, NULL, NULL, NULL, X'')");
        dataPresenter = std::make_unique<RecordingDataPresenter>();
        QVERIFY(showMainWindow(presenter, window));
        // A known text to start from: tests in which nothing may be copied expect to find "before"
        // again.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void cleanup()
    {
        // The window goes before both presenters, and the database last. Left to the members'
        // destructors the presenters would go first.
        window.reset();
        dataPresenter.reset();
        presenter.reset();
        database.reset();
    }

    void copyPutsTheWholeValueOnTheClipboard_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        // Null: the cell's text as the grid shows it.
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << 0 << "name" << QStringLiteral("plain");
        QTest::newRow("integer") << 0 << "id" << QString();
        QTest::newRow("floating point as shown") << 0 << "amount" << QString();
        QTest::newRow("date as shown") << 0 << "born" << QString();
        QTest::newRow("memo, whole") << 0 << "note" << longMemo;
        QTest::newRow("blob as hexadecimal") << 0 << "data" << QStringLiteral("00FF41");
        QTest::newRow("tab, quote and line break unchanged") << 1 << "name" << tricky;
        QTest::newRow("negative number") << 1 << "amount" << QString();
        // Empty but not null, so the test expects an empty clipboard here; QString() would make it
        // expect the cell's displayed text instead.
        QTest::newRow("null text") << 2 << "name" << QStringLiteral("");
        QTest::newRow("null date") << 2 << "born" << QStringLiteral("");
        QTest::newRow("null memo") << 2 << "note" << QStringLiteral("");
        QTest::newRow("empty blob") << 2 << "data" << QStringLiteral("");
    }

    void copyPutsTheWholeValueOnTheClipboard()
    {
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        showTable(QStringLiteral("kinds"));
        goTo(row, column);
        // isNull() and not isEmpty(): the rows for NULL cells and the empty blob carry an empty
        // string that must stay the expected text.
        if (expected.isNull())
            expected = cell(row, column);
        for (const QKeyCombination copy : {QKeyCombination(Qt::CTRL, Qt::Key_C), QKeyCombination(Qt::CTRL, Qt::Key_Insert)}) {
            // Put back for each shortcut, or Ctrl+Insert would pass on the text that Ctrl+C had
            // left.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            key(copy.key(), copy.keyboardModifiers());
            QCOMPARE(clipboardText(), expected);
        }
        QCOMPARE(table()->recNo(), row);
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(table()->recordCount(), 3);
        QVERIFY(presenter->shown.empty());
    }

    void copyRowAndAllRowsAreTabSeparatedWithTitles()
    {
        showTable(QStringLiteral("kinds"));
        const QString titles = QStringLiteral("id\tname\tamount\tborn\tnote\tdata\n");
        // The memo stands unquoted, long as it is, because it holds no tab, quote or line break.
        const QString first = QStringLiteral("1\tplain\t%1\t%2\t%3\t00FF41\n")
                                  .arg(cell(0, QStringLiteral("amount")), cell(0, QStringLiteral("born")), longMemo);
        const QString second = QStringLiteral("2\t\"tab\there, \"\"quoted\"\"\nsecond line\"\t%1\t\tshort\t\n")
                                   .arg(cell(1, QStringLiteral("amount")));
        // Six columns make five tabs. The empty blob in the last one looks like a NULL here.
        const QString third = QStringLiteral("3\t\t\t\t\t\n");

        // The current column plays no part in copying a row: all six values are expected although
        // "born" is current.
        goTo(1, QStringLiteral("born"));
        key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(clipboardText(), titles + second);

        actions()->copyAllRowsAction()->trigger();
        QCOMPARE(clipboardText(), titles + first + second + third);
        // Even three rows bring at least one report, so there is a moment at which the user can
        // cancel.
        QVERIFY(dataPresenter->reports > 0);
        // Reading through all rows leaves the current row where it was.
        QCOMPARE(table()->recNo(), 1);
        QVERIFY(presenter->shown.empty());
    }

    void cancellingCopyAllRowsLeavesTheClipboard()
    {
        showTable(QStringLiteral("kinds"));
        dataPresenter->cancelAfterRows = 0;
        actions()->copyAllRowsAction()->trigger();
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        QVERIFY(presenter->shown.empty());
    }

    // The text is built whole in memory before it goes to the clipboard:
    // past the limit Copy All Rows stops, says so, and copies nothing.
    void copyAllRowsStopsAtItsLimit_data()
    {
        QTest::addColumn<int>("slack");
        QTest::newRow("text exactly at the limit") << 0;
        QTest::newRow("one byte over") << -1;
    }

    void copyAllRowsStopsAtItsLimit()
    {
        QFETCH(int, slack);
        showQuery(QStringLiteral("SELECT id, name FROM kinds ORDER BY id"));
        const QByteArray whole = QStringLiteral("id\tname\n1\tplain\n2\t\"tab\there, \"\"quoted\"\"\nsecond line\"\n3\t\n")
                                     .toUtf8();
        // The expected text has 56 bytes: 8 for the titles, 8 for the first row, 37 for the second
        // with its quotes, 3 for the third. A limit of 56 lets it through and one of 55 refuses
        // it, so the limit itself is still allowed.
        actions()->setCopyLimit(whole.size() + slack);
        actions()->copyAllRowsAction()->trigger();
        if (slack >= 0) {
            QCOMPARE(clipboardText().toUtf8(), whole);
            QVERIFY(dataPresenter->warnings.isEmpty());
        } else {
            QCOMPARE(clipboardText(), QStringLiteral("before"));
            QCOMPARE(dataPresenter->warnings.size(), 1);
            // The refusal has to name the way out, saving to a file.
            QVERIFY2(dataPresenter->warnings[0].contains(QStringLiteral("Save Rows as CSV")),
                     qPrintable(dataPresenter->warnings[0]));
        }
        QVERIFY(presenter->shown.empty());
    }

    // Over the limit, reading stops where the text passes it rather than
    // after the whole table.
    void copyAllRowsStopsReadingAtItsLimit()
    {
        makeManyRows();
        showTable(QStringLiteral("many"));
        actions()->setCopyLimit(100'000);
        actions()->copyAllRowsAction()->trigger();
        QCOMPARE(dataPresenter->warnings.size(), 1);
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        // A report every block of 256 rows. Lines reach the text a megabyte
        // at a time, so reading stops within a megabyte past the limit: about
        // 10,000 rows of 105 bytes, far from the 80,000 of the table.
        QVERIFY2(dataPresenter->reports < 80, qPrintable(QString::number(dataPresenter->reports)));
    }

    // Reading the rest of a table (Ctrl+End) stops on a full disk: the rows read are
    // not the table, so Save Rows and Copy All Rows each show the read's
    // message, leave no file and leave the clipboard as it was.
    void afterAFailedReadNothingPassesForAllRows()
    {
        makeManyRows();
        SpillFolder spill;
        table()->close();
        // Set while the table is closed, before showTable opens it. The 8,000,000 bytes of filler
        // are more than this budget of 4,194,304 bytes and a file of 3,145,728 bytes can hold
        // together, so the read cannot finish.
        table()->setRowMemoryBudget(size_t(4) << 20);
        {
            // Lives only in this block. Save Rows and Copy All Rows run after it, so what stops
            // them is the failed read and not a disk that is still full.
            const FileSizeLimit fullDisk(size_t(3) << 20);
            showTable(QStringLiteral("many"));
            // Left alone the rows stop at the memory budget; Ctrl+End reads on.
            key(Qt::Key_End, Qt::ControlModifier);
            // The failure may come after the key press has returned, so the event loop runs until
            // a box is recorded, for up to 100 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(!presenter->shown.empty(), 100000);
        }
        const QString message = presenter->shown[0].text;
        QVERIFY2(message.startsWith(QStringLiteral("Reading stopped after")), qPrintable(message));
        QTemporaryDir folder;
        dataPresenter->fileName = folder.filePath(QStringLiteral("many.csv"));
        key(Qt::Key_S, Qt::ControlModifier);
        actions()->copyAllRowsAction()->trigger();
        // One error from Ctrl+End, one from Ctrl+S and one from Copy All Rows.
        QCOMPARE(presenter->shown.size(), size_t(3));
        QCOMPARE(presenter->shown[1].text, message);
        QCOMPARE(presenter->shown[2].text, message);
        // Hidden files are asked for as well, so a temporary file left under a dotted name would
        // be noticed.
        QVERIFY(QDir(folder.path()).isEmpty(QDir::Files | QDir::Hidden));
        QCOMPARE(clipboardText(), QStringLiteral("before"));
        QVERIFY(dataPresenter->notes.isEmpty());
    }

    void rightClickMakesTheCellCurrentThenOpensTheMenu()
    {
        showTable(QStringLiteral("kinds"));
        goTo(0, QStringLiteral("name"));
        // Starts an edit that replaces "plain" by "x" and is not posted yet; the right click below
        // has to post it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QCOMPARE(table()->state(), State::Edit);

        // A right click on another row's cell leaves the row as any move
        // does, makes that cell current and opens the menu there.
        const int name = columnOf(QStringLiteral("name"));
        // In the viewport's coordinates, which are the ones rightClick needs.
        const QPoint second = grid()->visualRect(grid()->model()->index(1, name)).center();
        rightClick(second);
        QMenu* menu = actions()->menu();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(table()->recNo(), 1);
        QCOMPARE(grid()->currentColumn(), name);
        // Leaving the row has posted the edit: the table is browsing again, and the next line
        // finds "x" in the database.
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(seen("SELECT name FROM kinds WHERE id = 1"), std::string("x"));
        QStringList entries;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            // Text, a bar and the shortcut; nothing after the bar means that the entry has no
            // shortcut.
            entries << action->text() + QLatin1Char('|') + action->shortcut().toString();
            QVERIFY(action->isEnabled());
        }
        QCOMPARE(entries, (QStringList{QStringLiteral("&Copy|Ctrl+C"), QStringLiteral("Copy &Row|Ctrl+Shift+C"),
                                       QStringLiteral("Copy Row as &INSERT|"), QStringLiteral("Copy &All Rows|"),
                                       QStringLiteral("&View Value\u2026|F3"), QStringLiteral("View Ro&w\u2026|"),
                                       QStringLiteral("&Save Rows as CSV\u2026|Ctrl+S"),
                                       QStringLiteral("Set to &NULL|")}));
        // Triggered while the menu is open, and it must show the clicked cell's value, tricky, not
        // that of the cell that was current before.
        actions()->viewValueAction()->trigger();
        menu->close();
        QCOMPARE(dataPresenter->shownValues.size(), size_t(1));
        QVERIFY(dataPresenter->shownValues[0].value == tricky.toStdString());

        // On the current cell it opens no editor.
        rightClick(second);
        QTRY_VERIFY(menu->isVisible());
        menu->close();
        QVERIFY(!grid()->cellEditor());
        QVERIFY(presenter->shown.empty());
    }

    // Where the row cannot be left (its post fails), the row, its change
    // and the current cell stay, the failure is shown and no menu opens.
    void aRightClickThatCannotLeaveTheRowOpensNoMenu()
    {
        showTable(QStringLiteral("kinds"));
        goTo(0, QStringLiteral("id"));
        // Changes the key of row 0 from 1 to 2, which the second row already has, so the primary
        // key makes the post fail when the click tries to leave the row.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        const QPoint third = grid()->visualRect(grid()->model()->index(2, columnOf(QStringLiteral("name")))).center();
        rightClick(third);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QVERIFY(!actions()->menu()->isVisible());
        QCOMPARE(table()->recNo(), 0);
        QCOMPARE(grid()->currentColumn(), columnOf(QStringLiteral("id")));
        QCOMPARE(table()->state(), State::Edit);
        // The stored row still has its old key; the typed one exists only in the pending edit.
        QCOMPARE(seen("SELECT count(*) FROM kinds WHERE id = 1"), std::string("1"));
    }

    void theMenuKeyOpensTheMenuAtTheCurrentCell()
    {
        showTable(QStringLiteral("kinds"));
        goTo(0, QStringLiteral("name"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QMenu* menu = actions()->menu();
        // The Menu key opens it at the current cell.
        grid()->setFocus();
        // The event carries the position (0, 0), so a menu that opened where the event says would
        // not be at the current cell.
        openMenu(grid(), QContextMenuEvent::Keyboard, QPoint());
        QTRY_VERIFY(menu->isVisible());
        const QRect current = grid()->visualRect(grid()->currentIndex());
        // Both sides are in screen coordinates. The point one pixel inside the cell's lower-left
        // corner, to the right and down, must lie in the menu.
        QVERIFY(menu->geometry().contains(grid()->viewport()->mapToGlobal(current.bottomLeft()) + QPoint(1, 1)));
        menu->close();
        // Unlike a right click on another row, the Menu key leaves no row, so the edit stays open
        // and unposted.
        QCOMPARE(table()->state(), State::Edit);
        QVERIFY(presenter->shown.empty());
    }

    void withoutRowsTheMenuOffersOnlyWhatThereIs()
    {
        // The empty grid: no menu, no copy.
        openMenu(grid()->viewport(), QContextMenuEvent::Mouse, QPoint(5, 5));
        // init opens no data set, so the grid has neither rows nor columns at this point.
        QVERIFY(!actions()->menu()->isVisible());
        key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), QStringLiteral("before"));

        // A result without rows: its titles only.
        showQuery(QStringLiteral("SELECT id, name FROM kinds WHERE id < 0"));
        openMenu(grid()->viewport(), QContextMenuEvent::Mouse, QPoint(5, 5));
        QMenu* menu = actions()->menu();
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!actions()->copyAction()->isEnabled());
        QVERIFY(!actions()->viewValueAction()->isEnabled());
        QVERIFY(actions()->copyAllRowsAction()->isEnabled());
        actions()->copyAllRowsAction()->trigger();
        menu->close();
        QCOMPARE(clipboardText(), QStringLiteral("id\tname\n"));
        // The action is off only while the menu is open. Qt does not run the shortcut of a
        // disabled action, so leaving it off would cost the user Ctrl+C later on.
        QVERIFY(actions()->copyAction()->isEnabled());
        QVERIFY(presenter->shown.empty());
    }

    void viewValueShowsMemoAndBlobWhole()
    {
        showTable(QStringLiteral("kinds"));
        goTo(0, QStringLiteral("note"));
        key(Qt::Key_F3);
        goTo(0, QStringLiteral("data"));
        key(Qt::Key_F3);
        goTo(2, QStringLiteral("note"));
        key(Qt::Key_F3);
        QCOMPARE(dataPresenter->shownValues.size(), size_t(3));
        QVERIFY(presenter->shown.empty());

        const ValueWindow memo(dataPresenter->shownValues[0]);
        QCOMPARE(memo.valueText(), longMemo);
        QCOMPARE(memo.lengthText(), QStringLiteral("%1 characters, %2 bytes")
                                        .arg(QLocale().toString(5010), QLocale().toString(5015)));
        QCOMPARE(memo.windowTitle(), QStringLiteral("Value of note"));

        // Each missing byte leaves three columns blank, so the characters start at the same place
        // as in a full line of sixteen. 00 and FF have no printable form and show as dots, 41 as
        // A.
        const ValueWindow blob(dataPresenter->shownValues[1]);
        // Offset, three bytes, the room of thirteen more, the characters.
        QCOMPARE(blob.valueText(), QStringLiteral("00000000  00 FF 41 ") + QString(13 * 3 + 1, QLatin1Char(' '))
                                       + QStringLiteral(" ..A\n"));
        QCOMPARE(blob.lengthText(), QStringLiteral("3 bytes"));

        const ValueWindow null(dataPresenter->shownValues[2]);
        QCOMPARE(null.valueText(), QString());
        // The value's text is empty here, so the length line is what tells NULL from an empty
        // value.
        QCOMPARE(null.lengthText(), QStringLiteral("NULL"));
        QCOMPARE(table()->recNo(), 2);
    }

    // A long text is held with the row it was read with: another user's
    // change or deletion afterwards never puts their value beside the
    // values shown. One past the limit held is read again, from that row.
    void viewValueShowsTheValueReadWithTheRow()
    {
        showTable(QStringLiteral("kinds"));
        // The table is already open, so this change comes after the row was read and must not
        // show.
        database->exec("UPDATE kinds SET note = 'changed meanwhile' WHERE id = 2");
        goTo(1, QStringLiteral("note"));
        key(Qt::Key_F3);
        database->exec("DELETE FROM kinds WHERE id = 2");
        key(Qt::Key_F3);
        QCOMPARE(dataPresenter->shownValues.size(), size_t(2));
        for (const auto& shown : dataPresenter->shownValues)
            QCOMPARE(shown.value, CellValue("short"));
        QVERIFY(presenter->shown.empty());

        table()->close();
        // The memo of 5015 bytes is now past the limit, so F3 has to fetch it from the database,
        // while its row still exists.
        table()->setLongValueLimit(4);
        // Row 2 was deleted above, so ids 1 and 3 are left and row 0 is still id 1.
        showTable(QStringLiteral("kinds"));
        goTo(0, QStringLiteral("note"));
        key(Qt::Key_F3);
        QCOMPARE(dataPresenter->shownValues.size(), size_t(3));
        QCOMPARE(dataPresenter->shownValues[2].value, CellValue(longMemo.toStdString()));
        database->exec("DELETE FROM kinds WHERE id = 1");
        key(Qt::Key_F3);
        // No value is shown for the deleted row, not even a part of the old one; the error takes
        // its place.
        QCOMPARE(dataPresenter->shownValues.size(), size_t(3));
        QCOMPARE(presenter->shown.size(), size_t(1));
        QVERIFY2(presenter->shown[0].text.contains(QStringLiteral("cannot be found")),
                 qPrintable(presenter->shown[0].text));
        table()->close();
        table()->setLongValueLimit(TCustomADODataSet::kLongValueLimit);
    }

    void viewValueShowsTheHeldValueOfARowWithoutIdentity_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("rows alike but for the memo") << "SELECT a, note FROM twins";
        QTest::newRow("no single base table") << "SELECT twins.note FROM twins JOIN kinds ON kinds.id = twins.a";
    }

    void viewValueShowsTheHeldValueOfARowWithoutIdentity()
    {
        QFETCH(QString, sql);
        database->exec("CREATE TABLE twins (a INTEGER, note TEXT)");
        // The table has no key and both rows have the same a, so only the memo tells them apart.
        // Reading the memo again by the other column could bring back either one. In the join both
        // rows match the kinds row with id 1.
        database->exec("INSERT INTO twins VALUES (1, 'first'), (1, 'second')");
        showQuery(sql);
        QCOMPARE(window->ADOQuery1->recordCount(), 2);
        // The memo is the last column of both queries: column 1 of the first, reached with one
        // step, and column 0 of the join, where the loop does nothing.
        const int note = window->ADOQuery1->fieldCount() - 1;
        for (int step = 0; step < note; ++step)
            key(Qt::Key_Right);
        key(Qt::Key_Down);
        key(Qt::Key_F3);
        key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(dataPresenter->shownValues.size(), size_t(1));
        QCOMPARE(dataPresenter->shownValues[0].value, CellValue("second"));
        // The copy takes the held value as well, not only the value window.
        QCOMPARE(clipboardText(), QStringLiteral("second"));
        QVERIFY(presenter->shown.empty());
    }

    // The dialog proposes the table's name, or "query"; a name typed
    // without a suffix gets ".csv". NULL is an empty field, empty text "".
    void saveRowsWritesCsvOrNothing()
    {
        QTemporaryDir folder;
        // Empty text and an empty memo beside the NULLs of row 3: the file must write the first as
        // "" and the second as nothing at all.
        database->exec("INSERT INTO kinds VALUES (4, '', 0, NULL, '', NULL)");
        showTable(QStringLiteral("kinds"));
        dataPresenter->fileName = folder.filePath(QStringLiteral("rows"));
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dataPresenter->proposedNames, QStringList{QStringLiteral("kinds.csv")});
        QFile file(folder.filePath(QStringLiteral("rows.csv")));
        // Opened without QIODevice::Text, which would turn each \r\n into \n and hide the line
        // ends compared below.
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Rows end in \r\n, but the line break inside the quoted name stays a plain \n. The last
        // field tells a NULL blob, nothing, from the empty one in row 3, "".
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("id,name,amount,born,note,data\r\n"
                                "1,plain,12.5,2024-01-31,%1,00FF41\r\n"
                                "2,\"tab\there, \"\"quoted\"\"\nsecond line\",-3,,short,\r\n"
                                "3,,,,,\"\"\r\n"
                                "4,\"\",0,,\"\",\r\n")
                     .arg(longMemo));
        QVERIFY(presenter->shown.empty());

        dataPresenter->fileName = folder.filePath(QStringLiteral("cancelled.csv"));
        // Refuses at the first report. The only file in the folder afterwards is the one saved
        // before.
        dataPresenter->cancelAfterRows = 0;
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dataPresenter->notes, QStringList{QStringLiteral("Saving was cancelled; no file was written.")});
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("rows.csv")});

        showQuery(QStringLiteral("SELECT id FROM kinds"));
        dataPresenter->cancelAfterRows = -1;
        // A suffix that was typed is kept: the file is looked for under exactly this name.
        dataPresenter->fileName = folder.filePath(QStringLiteral("ids.txt"));
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dataPresenter->proposedNames.last(), QStringLiteral("query.csv"));
        QVERIFY(QFile::exists(dataPresenter->fileName));
    }

    // The window's bar is busy while rows are still being read, then runs
    // to the total; past INT_MAX rows it is scaled, not wrapped.
    void progressBarIsBusyUntilTheTotalIsKnown()
    {
        // Takes the recorder out, so that current() gives the real progress window.
        dataPresenter.reset();
        const std::unique_ptr<RowsProgress> progress
            = DataPresenter::current().progress(window.get(), QStringLiteral("Saving rows to a.csv"));
        auto* dialog = window->findChild<QProgressDialog*>();
        QVERIFY(dialog);
        QTest::qWait(50);
        QVERIFY(progress->report(256, 256, false));
        // A QProgressDialog whose minimum and maximum are both 0 shows a busy bar instead of a
        // share done.
        QCOMPARE(dialog->maximum(), 0);
        QVERIFY(dialog->labelText().endsWith(QStringLiteral("256 rows, more being read")));
        QTest::qWait(50);
        QVERIFY(progress->report(512, 1000, true));
        QCOMPARE(dialog->maximum(), 1000);
        QCOMPARE(dialog->value(), 512);
        QTest::qWait(50);
        // Three thousand million is more than an int holds (2,147,483,647), and the dialog counts
        // in int. Both numbers have to be scaled alike, so half of the rows still stands at half
        // of the bar.
        QVERIFY(progress->report(1'500'000'000, 3'000'000'000, true));
        QVERIFY(dialog->maximum() > 1'000'000'000);
        QCOMPARE(dialog->value(), dialog->maximum() / 2);
    }

    void queryKeysRunTheQueryLikeTheButton_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("sql");
        for (const char* trigger : {"F5 in the grid", "F5 in the editor", "F5 in the list", "Ctrl+Return", "Ctrl+Enter"}) {
            QTest::addRow("%s, select", trigger) << trigger << "SELECT id, name FROM kinds";
            QTest::addRow("%s, update", trigger) << trigger << "UPDATE kinds SET name = 'new' WHERE id = 1";
        }
    }

    void queryKeysRunTheQueryLikeTheButton()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, sql);
        struct Outcome {
            std::vector<QString> messages;
            // One entry for each dataChanged signal during the command: whether the wait cursor
            // was up at that moment.
            std::vector<bool> busyWhileOpening;
            qsizetype rows;
            std::string name;
            QString editorText;
            bool busyUnderAMessage = false;
            bool busyLeft = false;
        };
        // Both runs start alike: the same connection string and text, no recorded messages and the
        // grid bound to the table. Whatever differs in the outcomes then comes from the way the
        // command was given.
        auto run = [&](const std::function<void()>& press) {
            window->ADOConnection1->setConnectionString(database->connectionString());
            window->Memo1->setPlainText(sql);
            presenter->shown.clear();
            Outcome outcome;
            // The query binds the grid to its data set: a moment inside the command.
            window->DataSource1->setDataSet(table());
            const QMetaObject::Connection watch
                = connect(window->DataSource1, &TDataSource::dataChanged, this, [&] {
                      outcome.busyWhileOpening.push_back(QGuiApplication::overrideCursor()
                                                         && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
                  });
            press();
            // The watch writes to outcome, which is gone once this lambda returns, while the
            // connection would live on with the data source. It has to end here, before the code
            // below changes the query again.
            disconnect(watch);
            for (const auto& shown : presenter->shown) {
                outcome.messages.push_back(shown.text);
                outcome.busyUnderAMessage = outcome.busyUnderAMessage || shown.busyCursor;
            }
            outcome.busyLeft = QGuiApplication::overrideCursor() != nullptr;
            // -1 stands for a query that is not open, to keep it apart from a result without rows.
            outcome.rows = window->ADOQuery1->Active() ? window->ADOQuery1->recordCount() : -1;
            outcome.name = seen("SELECT name FROM kinds WHERE id = 1");
            outcome.editorText = window->Memo1->toPlainText();
            // Undoes the update, so that the second run can find "new" only if its own command
            // wrote it.
            database->exec("UPDATE kinds SET name = 'plain' WHERE id = 1");
            window->ADOQuery1->close();
            return outcome;
        };
        const Outcome byButton = run([&] { QTest::mouseClick(window->Button1, Qt::LeftButton); });
        const Outcome byKey = run([&] {
            if (trigger == QLatin1String("F5 in the grid"))
                grid()->setFocus();
            else if (trigger == QLatin1String("F5 in the list"))
                window->ListBox1->setFocus();
            else
                window->Memo1->setFocus();
            if (trigger.startsWith(QLatin1String("F5")))
                key(Qt::Key_F5);
            else
                key(trigger.endsWith(QLatin1String("Return")) ? Qt::Key_Return : Qt::Key_Enter, Qt::ControlModifier);
        });
        for (const Outcome* outcome : {&byButton, &byKey}) {
            // A message box must not come up under the wait cursor, and none may be left when the
            // command is over.
            QVERIFY(!outcome->busyUnderAMessage);
            QVERIFY(!outcome->busyLeft);
        }
        QCOMPARE(byKey.messages, byButton.messages);
        QCOMPARE(byKey.rows, byButton.rows);
        QCOMPARE(byKey.name, byButton.name);
        // Ctrl+Return and Ctrl+Enter run the query without also putting a line break into the
        // editor.
        QCOMPARE(byKey.editorText, sql);
        // Without this the comparison below would also hold for two empty lists, that is, if no
        // signal had been seen at all.
        QVERIFY(!byButton.busyWhileOpening.empty());
        QCOMPARE(byKey.busyWhileOpening, byButton.busyWhileOpening);
        if (sql.startsWith(QLatin1String("SELECT"))) {
            QCOMPARE(byKey.rows, 3);
            QVERIFY(byKey.messages.empty());
        } else {
            QCOMPARE(byKey.name, std::string("new"));
            // An update has no rows to show, and exactly one message comes up although the change
            // was made; the comparison above holds the button to the same message.
            QCOMPARE(byKey.messages.size(), size_t(1));
        }
    }
};

KORVALO_GUI_TEST_MAIN(TestDataOut)

#include "tst_dataout.moc"
