/*
 * Drives the main window's grid with key presses, typed text and mouse clicks, then compares what
 * the grid shows, the record and state of the data set, and what the database holds. Before each
 * test, init builds a new database and window; a test then usually calls showTable, which
 * connects, opens a table and gives the grid the focus. Typed text passes through stages, from the
 * cell editor to the row being edited and, once the row is posted, to the database, and the tests
 * check how far each key takes it. Messages and questions end up in the presenter, where the tests
 * count them. A function whose name ends in _data supplies the rows for the test of the same name.
 */
#include "GuiTest.h"

#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "sql/TADOQuery.h"
#include "view/CellEditor.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using State = TDataSet::State;

} // namespace

// The grid as the user drives it with keys, on a real SQLite table.
class TestGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    // The members are destroyed in reverse order of declaration, which would end the presenter
    // before the window; cleanup therefore resets them by hand in its own order.
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<RecordingPresenter> presenter;

    // Looked up through the window on each call, since init makes a new window for each test and a
    // stored pointer would outlive it.
    TDBGrid* grid() { return window->DBGrid1; }
    TADOTable* table() { return window->ADOTable1; }

    // Closes the table before giving it another name, so it also serves to reopen a table that is
    // already shown. A failing QVERIFY in here returns from this helper alone: the failure is
    // recorded, but the calling test goes on.
    void showTable(const QString& name)
    {
        window->ADOConnection1->setConnectionString(database->connectionString());
        table()->close();
        table()->setTableName(name);
        window->DataSource1->setDataSet(table());
        table()->open();
        grid()->setFocus();
        QVERIFY(grid()->hasFocus());
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { device::press(key, modifiers); }

    void type(const QString& text) { device::type(text); }

    // Reads what the grid shows, including changes that are not posted yet. Compare it with seen,
    // which asks the database: a pending edit is one where the two differ.
    QString cell(int row, int column) { return grid()->model()->index(row, column).data().toString(); }

    std::string seen(const std::string& sql) { return database->firstText(sql); }

private slots:
    // Qt Test runs this before each test function and again for each of its data rows, so no row
    // sees the changes another one made. Two rows, ids 1 and 2, are the starting point the record
    // numbers and counts below rely on.
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database->exec("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
        QVERIFY(showMainWindow(presenter, window));
    }

    // The window goes first, while the presenter and the database it works with still exist.
    void cleanup()
    {
        window.reset();
        presenter.reset();
        database.reset();
    }

    // Rows and columns count from 0. The test adds a third record, so the last row is 2 and an
    // appended one is 3; the columns are 0 for id and 1 for name.
    void keysMoveTheCurrentCell_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("inserting");
        QTest::newRow("down") << QStringList{"Down"} << 1 << 0 << false;
        QTest::newRow("up at the top") << QStringList{"Up"} << 0 << 0 << false;
        QTest::newRow("page down") << QStringList{"PgDown"} << 2 << 0 << false;
        QTest::newRow("page up") << QStringList{"PgDown", "PgUp"} << 0 << 0 << false;
        QTest::newRow("ctrl+end") << QStringList{"Ctrl+End"} << 2 << 0 << false;
        // Ctrl+Home and Ctrl+End change the row and keep the column: row 2, then column 1, then
        // row 0 still in column 1.
        QTest::newRow("ctrl+home") << QStringList{"Ctrl+End", "Right", "Ctrl+Home"} << 0 << 1 << false;
        QTest::newRow("right, left") << QStringList{"Right", "Right", "Left"} << 0 << 0 << false;
        QTest::newRow("end, home") << QStringList{"End", "Home"} << 0 << 0 << false;
        QTest::newRow("tab") << QStringList{"Tab"} << 0 << 1 << false;
        QTest::newRow("tab wraps to the next row") << QStringList{"Tab", "Tab"} << 1 << 0 << false;
        QTest::newRow("shift+tab wraps back") << QStringList{"Down", "Shift+Tab"} << 0 << 1 << false;
        QTest::newRow("shift+tab at the start") << QStringList{"Shift+Tab"} << 0 << 0 << false;
        // Ctrl+End stands on row 2, column 0; the first Tab goes to column 1, and the second finds
        // no next row and starts a new one at row 3, column 0.
        QTest::newRow("tab past the end appends") << QStringList{"Ctrl+End", "Tab", "Tab"} << 3 << 0 << true;
        QTest::newRow("down past the end appends") << QStringList{"Ctrl+End", "Down"} << 3 << 0 << true;
        // The new row takes the place of the current one: Down goes to row 1, and after Insert the
        // current row is still 1, now the new record.
        QTest::newRow("insert") << QStringList{"Down", "Insert"} << 1 << 0 << true;
    }

    void keysMoveTheCurrentCell()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, inserting);
        database->exec("INSERT INTO t VALUES (3, 'three')");
        showTable(QStringLiteral("t"));
        for (const QString& name : keys) {
            // A name such as "Ctrl+End" parses to a sequence of one combination, so element 0
            // holds the key together with its modifiers.
            const QKeyCombination combination = QKeySequence::fromString(name)[0];
            key(combination.key(), combination.keyboardModifiers());
        }
        QCOMPARE(table()->recNo(), row);
        QCOMPARE(grid()->currentColumn(), column);
        // The view's own current index has to agree with the record of the data set and the column
        // of the grid; a move that updates just one of them fails here.
        QCOMPARE(grid()->currentIndex(), grid()->model()->index(row, column));
        QCOMPARE(table()->state() == State::Insert, inserting);
        QVERIFY(grid()->hasFocus());
        QVERIFY(presenter->shown.empty());
    }

    // Typed with real keys: Shift around capitals and symbols, a character
    // beyond 16 bits as one key with its surrogate pair.
    void typedTextReachesTheDatabaseByteForByte_data()
    {
        QTest::addColumn<QString>("text");
        // In UTF-16 this text is four units, since the emoji takes two; in the database it is six
        // bytes of UTF-8, one for each letter and four for the emoji.
        QTest::newRow("emoji") << QStringLiteral("a\U0001F600b");
        QTest::newRow("ideograph beyond the BMP") << QStringLiteral("\U00020BB7\u91CE\u5BB6");
        QTest::newRow("capitals and shifted symbols") << QStringLiteral("Hi! (A&B) \"Q\"?");
        QTest::newRow("accented") << QStringLiteral("\u00C9t\u00E9 \u00FC");
    }

    // The text is checked at three stages: in the open editor, in the database after Down has
    // posted the row, and in the grid's cell. toStdString gives UTF-8, so the comparison with the
    // database is one of bytes.
    void typedTextReachesTheDatabaseByteForByte()
    {
        QFETCH(QString, text);
        showTable(QStringLiteral("t"));
        key(Qt::Key_Right);
        type(text);
        QVERIFY(grid()->cellEditor());
        QCOMPARE(grid()->cellEditor()->text(), text);
        key(Qt::Key_Down);
        QVERIFY(presenter->shown.empty());
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), text.toStdString());
        QCOMPARE(cell(0, 1), text);
    }

    // The current cell is the integer id in column 0. An editor may open on the key, but it must
    // hold no change and the table must not enter Edit.
    void aNumberCellRefusesACharacterBeyondTheBmp()
    {
        showTable(QStringLiteral("t"));
        type(QStringLiteral("\U0001F600"));
        QCOMPARE(table()->state(), State::Browse);
        QVERIFY(!grid()->cellEditor() || !grid()->cellEditor()->isModified());
    }

    // The keys every line edit has, inside the open editor of "one" with its
    // whole text selected.
    void lineEditKeysWorkInTheOpenEditor_data()
    {
        // The second column is the editor's text after the keys, the third the clipboard's. The
        // test puts "pasted" on the clipboard first, so that value at the end means nothing was
        // copied or cut.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("ctrl+c") << QStringList{"Ctrl+C"} << "one" << "one";
        QTest::newRow("ctrl+insert") << QStringList{"Ctrl+Ins"} << "one" << "one";
        QTest::newRow("ctrl+x") << QStringList{"Ctrl+X"} << "" << "one";
        QTest::newRow("shift+delete") << QStringList{"Shift+Del"} << "" << "one";
        QTest::newRow("ctrl+v") << QStringList{"Ctrl+V"} << "pasted" << "pasted";
        QTest::newRow("shift+insert") << QStringList{"Shift+Ins"} << "pasted" << "pasted";
        // End drops the initial selection, so Ctrl+A has to select "one" again for the z to
        // replace it; without that the text would be "onez".
        QTest::newRow("ctrl+a") << QStringList{"End", "Ctrl+A", "type:z"} << "z" << "pasted";
        // Typing replaces the selected "one" by "zz", and a single Ctrl+Z takes back the typing
        // and the replacement together.
        QTest::newRow("ctrl+z") << QStringList{"type:zz", "Ctrl+Z"} << "one" << "pasted";
        QTest::newRow("ctrl+shift+z") << QStringList{"type:zz", "Ctrl+Z", "Ctrl+Shift+Z"} << "zz" << "pasted";
        // The cut empties the cell and puts "one" on the clipboard, x is typed into the empty
        // editor, and two pastes after it give "xoneone".
        QTest::newRow("cut, move, paste") << QStringList{"Ctrl+X", "type:x", "Ctrl+V", "Ctrl+V"} << "xoneone" << "one";
    }

    void lineEditKeysWorkInTheOpenEditor()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        showTable(QStringLiteral("t"));
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QVERIFY(grid()->cellEditor());
        for (const QString& step : keys) {
            if (step.startsWith(QLatin1String("type:")))
                type(step.mid(5));
            else
                device::press(step);
        }
        // The keys must have reached the editor and not the grid, where some of them mean
        // something else: the editor stays open with the focus, and the record count shows that no
        // row was inserted or deleted.
        QVERIFY(grid()->cellEditor());
        QVERIFY(grid()->cellEditor()->hasFocus());
        QCOMPARE(grid()->cellEditor()->text(), text);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(table()->recordCount(), 2);
        key(Qt::Key_Down);
        QVERIFY(presenter->shown.empty());
        QCOMPARE(cell(0, 1), text);
        // The rows that cut the whole text leave an empty cell. COALESCE lets the check pass
        // whether that is stored as an empty string or as NULL.
        QCOMPARE(seen("SELECT COALESCE(name, '') FROM t WHERE id = 1"), text.toStdString());
    }

    // Pasted text passes the same filter as typed text, by key and by the
    // editor's context menu.
    void aNumberCellFiltersPastedText_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("byMenu");
        QTest::addColumn<QString>("text");
        QTest::newRow("letters by key") << "abc" << false << "1";
        QTest::newRow("letters by menu") << "abc" << true << "1";
        // A paste is taken or refused as a whole: "4a2" leaves the 1 as it was and is not reduced
        // to "42".
        QTest::newRow("digits with a letter by key") << "4a2" << false << "1";
        QTest::newRow("digits by key") << "42" << false << "42";
        QTest::newRow("digits by menu") << "42" << true << "42";
    }

    void aNumberCellFiltersPastedText()
    {
        QFETCH(QString, clipboard);
        QFETCH(bool, byMenu);
        QFETCH(QString, text);
        QGuiApplication::clipboard()->setText(clipboard);
        showTable(QStringLiteral("t"));
        key(Qt::Key_Return);
        CellEditor* editor = grid()->cellEditor();
        QVERIFY(editor);
        if (byMenu) {
            bool triggered = false;
            // The menu runs its own loop; pick Paste once it shows. The timer
            // stops with this scope, whether or not a menu came.
            QTimer pick;
            // Looks for the popup every 10 ms, because the click below may not return until the
            // menu is closed.
            pick.setInterval(10);
            connect(&pick, &QTimer::timeout, this, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                // Stopped before the action runs, so that a further tick cannot trigger Paste a
                // second time.
                pick.stop();
                for (QAction* action : menu->actions()) {
                    // The text of a menu action may carry its shortcut after a tab, so just the
                    // part before it is compared. Asking QLineEdit for the translation keeps the
                    // match right in another language.
                    if (action->text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste")) {
                        triggered = true;
                        action->trigger();
                    }
                }
                // Triggering an action from code does not close the menu, so it is closed here to
                // end its loop.
                menu->close();
            });
            pick.start();
            device::click(editor, editor->rect().center(), Qt::RightButton);
            // Keeps the event loop running for a while, in case the menu comes up after the click
            // has returned.
            QTRY_VERIFY(triggered);
        } else {
            device::press(QStringLiteral("Ctrl+V"));
        }
        QVERIFY(grid()->cellEditor());
        QCOMPARE(grid()->cellEditor()->text(), text);
        // Opening the editor does not put the table into Edit by itself, so a refused paste, which
        // leaves "1", still finds it in Browse. An accepted one starts the edit.
        QCOMPARE(table()->state(), text == QLatin1String("1") ? State::Browse : State::Edit);
    }

    // Delete edits only inside an open editor; on a closed one it changes
    // nothing, and leaving the row writes nothing.
    void deleteNeedsAnOpenEditor_data()
    {
        // The text column is what the database holds at the end. In the open editor Home removes
        // the selection and sets the cursor before the o, so Delete turns "one" into "ne".
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("editorOpen");
        QTest::addColumn<QString>("text");
        QTest::newRow("delete, editor closed") << QStringList{"Right", "Del"} << false << "one";
        QTest::newRow("shift+delete, editor closed") << QStringList{"Right", "Shift+Del"} << false << "one";
        QTest::newRow("delete in the open editor") << QStringList{"Right", "F2", "Home", "Del"} << true << "ne";
    }

    void deleteNeedsAnOpenEditor()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, editorOpen);
        QFETCH(QString, text);
        showTable(QStringLiteral("t"));
        device::pressAll(keys);
        QCOMPARE(grid()->cellEditor() != nullptr, editorOpen);
        if (editorOpen)
            QCOMPARE(grid()->cellEditor()->text(), text);
        else
            QCOMPARE(table()->state(), State::Browse);
        // Leaving the row would post a pending change, so a deletion that went unnoticed above
        // would reach the database here. A name wiped to NULL would read as <null> and not as
        // "one".
        key(Qt::Key_Down);
        QCOMPARE(seen("SELECT COALESCE(name, '<null>') FROM t WHERE id = 1"), text.toStdString());
        QVERIFY(presenter->shown.empty());
    }

    // The first click on a cell makes it current, and a second one on the same cell opens its
    // editor. A click on the row indicator then moves to that record and closes the editor.
    void theMouseMovesAndOpensTheEditor()
    {
        showTable(QStringLiteral("t"));
        const QRect second = grid()->visualRect(grid()->model()->index(1, 1));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(table()->recNo(), 1);
        QCOMPARE(grid()->currentColumn(), 1);
        QVERIFY(!grid()->cellEditor());
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, second.center());
        QVERIFY(grid()->cellEditor());
        QCOMPARE(grid()->cellEditor()->text(), QStringLiteral("two"));

        QHeaderView* indicator = grid()->verticalHeader();
        // Two pixels below the top of section 0 is still inside the first row.
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                          QPoint(indicator->width() / 2, indicator->sectionViewportPosition(0) + 2));
        QCOMPARE(table()->recNo(), 0);
        QVERIFY(!grid()->cellEditor());
    }

    void titlesDoNotSortAndReopeningRestoresTheColumns()
    {
        database->exec("INSERT INTO t VALUES (0, 'zero')");
        showTable(QStringLiteral("t"));
        QHeaderView* titles = grid()->horizontalHeader();
        // Remembered instead of written out, so the check does not depend on the order in which
        // the table delivers its rows.
        const QString firstRow = cell(0, 0);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(0) + 5, titles->height() / 2));
        QCOMPARE(cell(0, 0), firstRow);
        const int width = titles->sectionSize(1);
        // moveSection takes visual positions, while resizeSection and visualIndex take the column
        // itself, so column 1 is moved to the front and widened by 40. Reopening the table has to
        // undo both.
        titles->moveSection(1, 0);
        titles->resizeSection(1, width + 40);
        showTable(QStringLiteral("t"));
        QCOMPARE(titles->visualIndex(1), 1);
        QCOMPARE(titles->sectionSize(1), width);
    }

    // Ctrl+End reads the rest of the rows under the busy cursor, and the
    // normal one is back once the last row is current; with every row read,
    // it does not flicker.
    void controlEndReadsTheRestUnderTheBusyCursor()
    {
        database->exec("CREATE TABLE long (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database->exec("INSERT INTO long SELECT n, 'n' FROM " + numbersUpTo(Driver::SQLite, 300000));
        showTable(QStringLiteral("long"));
        // Makes sure there is something left to read; if opening had read all the rows, Ctrl+End
        // would have no reason to show the busy cursor.
        QVERIFY(!table()->allRowsRead());
        std::vector<Qt::CursorShape> whileReading;
        // Samples the cursor each time a block of rows arrives, since it is back to normal by the
        // time the key press returns. With no override cursor the pointer is null, and that is
        // noted as the arrow.
        connect(table(), &TDataSet::rowsInserted, this, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            whileReading.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
        });
        key(Qt::Key_End, Qt::ControlModifier);
        // Records count from 0, so the last of 300000 rows is number 299999.
        QCOMPARE(table()->recNo(), 299999);
        QVERIFY(!whileReading.empty());
        QCOMPARE(whileReading.back(), Qt::WaitCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // The bar stands at the current record and moving it moves the current
    // row, by keys, by the bar's own actions and by a real click on it.
    void theScrollBarShowsAndMovesTheCurrentRow()
    {
        database->exec("CREATE TABLE many (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database->exec("INSERT INTO many SELECT n, 'n' FROM " + numbersUpTo(Driver::SQLite, 500));
        showTable(QStringLiteral("many"));
        // With all 500 rows read the range of the bar is settled: it runs from 0 to 499, and its
        // value equals the record number.
        table()->fetchAll();
        QScrollBar* bar = grid()->rowScrollBar();
        QVERIFY(bar->isVisible());
        // The rows have a scroll bar of their own; the one the view inherits from Qt must stay
        // hidden, or the grid would show two.
        QVERIFY(!grid()->verticalScrollBar()->isVisible());
        QCOMPARE(bar->maximum(), 499);
        QCOMPARE(bar->value(), 0);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QCOMPARE(bar->value(), 2);
        key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), 499);

        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        // Moves made through the bar are waited for, as they need not have taken effect when
        // triggerAction returns.
        QTRY_COMPARE(table()->recNo(), 0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QTRY_COMPARE(table()->recNo(), bar->pageStep());
        // Hit testing at the middle of the current cell has to find the row the data set is on.
        QCOMPARE(grid()->rowAt(grid()->visualRect(grid()->currentIndex()).center().y()), table()->recNo());

        // A move by the bar leaves a changed row as every move does.
        const qsizetype row = table()->recNo();
        key(Qt::Key_Right);
        type(QStringLiteral("moved"));
        // Three pixels above the bottom edge lies the arrow button of the bar, which moves on by
        // one row.
        device::click(bar, QPoint(bar->width() / 2, bar->height() - 3));
        QTRY_COMPARE(table()->recNo(), row + 1);
        QCOMPARE(bar->value(), int(row + 1));
        QCOMPARE(table()->state(), State::Browse);
        // Here row + 1 is the id of the changed row, as ids start at 1 and records at 0: record 10
        // has id 11. In the checks above, the same sum is the number of the record moved to.
        QCOMPARE(seen("SELECT name FROM many WHERE id = " + std::to_string(row + 1)), "moved");
        QVERIFY(presenter->shown.empty());
    }

    // The current cell is highlighted while the grid has the focus, and
    // only then.
    void theCurrentCellIsHighlightedOnlyWithTheFocus()
    {
        showTable(QStringLiteral("t"));
        key(Qt::Key_Down);
        key(Qt::Key_Right);
        const QRect rect = grid()->visualRect(grid()->currentIndex());
        // Near the right edge, clear of the short text at the left, so that the pixel shows the
        // background of the cell.
        const QPoint inside(rect.right() - 4, rect.center().y());
        // Grabs the viewport anew on each call, so each check sees the cell as it is painted after
        // the latest change of focus.
        auto colourAt = [&] { return QColor(grid()->viewport()->grab().toImage().pixel(inside)); };
        const QColor highlight = grid()->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor base = grid()->palette().color(QPalette::Active, QPalette::Base);
        // The style may shade its highlight a little.
        auto near = [](const QColor& a, const QColor& b) {
            // Each channel may differ by at most 15 of 255.
            return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16
                   && std::abs(a.blue() - b.blue()) < 16;
        };
        QVERIFY(near(colourAt(), highlight));
        window->Edit1->setFocus();
        QVERIFY(near(colourAt(), base));
        grid()->setFocus();
        QVERIFY(near(colourAt(), highlight));
    }

    // A column wider than the view still shows its title at its left edge.
    void titlesStartAtTheirColumnsLeftEdge()
    {
        database->exec("CREATE TABLE wide (id INTEGER PRIMARY KEY, description VARCHAR(255))");
        database->exec("INSERT INTO wide VALUES (1, 'one')");
        showTable(QStringLiteral("wide"));
        QHeaderView* titles = grid()->horizontalHeader();
        // The case needs a column wider than the view; in a narrower one a centred title would be
        // visible as well.
        QVERIFY(titles->sectionSize(1) > titles->viewport()->width());
        const QImage image = titles->viewport()->grab().toImage();
        const int left = titles->sectionViewportPosition(1);
        // Covers the place where the title stands when it begins at the left edge of the column. A
        // title centred in the wide column would lie further right and leave this strip blank.
        const QRect start(left + 2, 0, titles->fontMetrics().horizontalAdvance(QStringLiteral("description")) + 8,
                          titles->height());
        const QColor background = titles->palette().color(QPalette::Button);
        int inked = 0;
        for (int x = start.left(); x <= start.right(); ++x)
            for (int y = start.top() + 2; y < start.bottom() - 2; ++y)
                inked += std::abs(QColor(image.pixel(x, y)).lightness() - background.lightness()) > 80;
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));

        // Its cell, made current by a click, shows from its start too.
        device::click(grid()->viewport(), grid()->visualRect(grid()->model()->index(0, 1)).topLeft() + QPoint(40, 5));
        QCOMPARE(grid()->currentColumn(), 1);
        // This rectangle hides the cell method for the rest of the test.
        const QRect cell = grid()->visualRect(grid()->currentIndex());
        QVERIFY2(cell.left() >= 0 && cell.left() < grid()->viewport()->width() / 2, qPrintable(QString::number(cell.left())));
        // And so does its open editor.
        key(Qt::Key_F2);
        QVERIFY(grid()->cellEditor());
        // Opening the editor must not scroll the view sideways, so the left edge of the cell is
        // where it was before F2.
        QCOMPARE(grid()->visualRect(grid()->currentIndex()).left(), cell.left());
        QVERIFY(grid()->cellEditor()->geometry().left() < grid()->viewport()->width() / 2);
    }

    // With no data set open the model still has one blank cell, so there is a current place for
    // keys to act on. None of them may open an editor, raise a message or pass the focus on, Tab
    // and Backtab included.
    void theEmptyGridTakesNoKeysAndKeepsTheFocus()
    {
        grid()->setFocus();
        QCOMPARE(grid()->model()->rowCount(), 1);
        QCOMPARE(grid()->model()->columnCount(), 1);
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Insert, Qt::Key_Tab, Qt::Key_A, Qt::Key_F2})
            key(k);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(grid()->hasFocus());
        QVERIFY(!grid()->cellEditor());
        QVERIFY(presenter->shown.empty());
    }

    // The grid takes Tab for its cells; Ctrl+Tab and Ctrl+Shift+Tab (which
    // X11 sends as Backtab with Shift) leave it along the tab order, and the
    // typed text stays in the row as when the focus leaves by the mouse.
    void controlTabLeavesTheGrid_data()
    {
        // Going forward the focus must land on Memo1, going back on Button1, with or without an
        // open editor.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("forward");
        QTest::newRow("empty grid, Ctrl+Tab") << false << true;
        QTest::newRow("empty grid, Ctrl+Shift+Tab") << false << false;
        QTest::newRow("editing a cell, Ctrl+Tab") << true << true;
        QTest::newRow("editing a cell, Ctrl+Shift+Tab") << true << false;
    }
    void controlTabLeavesTheGrid()
    {
        QFETCH(bool, editing);
        QFETCH(bool, forward);
        if (editing) {
            showTable(QStringLiteral("t"));
            key(Qt::Key_Right);
            type(QStringLiteral("kept"));
            QVERIFY(grid()->cellEditor());
        } else {
            grid()->setFocus();
        }
        if (forward)
            key(Qt::Key_Tab, Qt::ControlModifier);
        else
            key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        // The two widgets have different pointer types, and the cast gives the conditional
        // expression a common one.
        QCOMPARE(QApplication::focusWidget(), forward ? static_cast<QWidget*>(window->Memo1) : window->Button1);
        QVERIFY(presenter->shown.empty());
        if (!editing)
            return;
        // Losing the focus writes the editor's text into the row but does not post it: the grid
        // shows "kept" while the database still has "one".
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(cell(0, 1), QStringLiteral("kept"));
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "one");
    }

    void aChangedCellIsPostedWhenTheRowIsLeft()
    {
        showTable(QStringLiteral("t"));
        QCOMPARE(grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
        key(Qt::Key_Right);
        type(QStringLiteral("uno"));
        QCOMPARE(table()->state(), State::Edit);
        // Return takes the text into the row and stays on it, so the table remains in Edit and the
        // database keeps "one" until Down posts the row.
        key(Qt::Key_Return);
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "one");
        key(Qt::Key_Down);
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(table()->recNo(), 1);
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "uno");
        QCOMPARE(cell(0, 1), QStringLiteral("uno"));
    }

    // Two changes are pending when Escape is first pressed: "uno", already taken into the row by
    // Return, and "9", still in the editor of the id. The first Escape drops the 9 alone, the
    // second cancels the whole row and brings back "one".
    void escapeRestoresTheCellThenTheRow()
    {
        showTable(QStringLiteral("t"));
        key(Qt::Key_Right);
        type(QStringLiteral("uno"));
        key(Qt::Key_Return);
        key(Qt::Key_Left);
        type(QStringLiteral("9"));
        QCOMPARE(grid()->cellEditor()->text(), QStringLiteral("9"));
        key(Qt::Key_Escape);
        QVERIFY(!grid()->cellEditor());
        QCOMPARE(cell(0, 0), QStringLiteral("1"));
        QCOMPARE(cell(0, 1), QStringLiteral("uno"));
        QCOMPARE(table()->state(), State::Edit);
        key(Qt::Key_Escape);
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(cell(0, 1), QStringLiteral("one"));
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "one");
    }

    // Takes one record through insert, update and delete without reopening the table, so a row
    // just posted has to be found again in the database when it is changed and deleted.
    void anInsertedRowIsPostedAndCanBeChangedAndDeletedAgain()
    {
        showTable(QStringLiteral("t"));
        key(Qt::Key_Insert);
        QCOMPARE(table()->state(), State::Insert);
        QCOMPARE(grid()->model()->rowCount(), 3);
        type(QStringLiteral("7"));
        key(Qt::Key_Tab);
        type(QStringLiteral("seven"));
        key(Qt::Key_Down);
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(seen("SELECT name FROM t WHERE id = 7"), "seven");

        key(Qt::Key_Up);
        // Asks for the current record instead of a fixed row, which confirms that Up came back to
        // the new row before it is changed.
        QCOMPARE(cell(table()->recNo(), 0), QStringLiteral("7"));
        key(Qt::Key_End);
        type(QStringLiteral("again"));
        key(Qt::Key_Down);
        QCOMPARE(seen("SELECT name FROM t WHERE id = 7"), "again");

        key(Qt::Key_Up);
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(presenter->questions.size(), size_t(1));
        QCOMPARE(presenter->questions[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(presenter->questions[0].text, QStringLiteral("Delete record?"));
        QCOMPARE(seen("SELECT COUNT(*) FROM t WHERE id = 7"), "0");
        QCOMPARE(grid()->model()->rowCount(), 2);
    }

    void cancellingTheDeleteKeepsTheRow()
    {
        showTable(QStringLiteral("t"));
        // Set before the key, because the question is asked and answered while the key is being
        // handled.
        presenter->answer = false;
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(presenter->questions.size(), size_t(1));
        QCOMPARE(seen("SELECT COUNT(*) FROM t"), "2");
        QCOMPARE(grid()->model()->rowCount(), 2);
    }

    void aNumberCellRefusesLettersAndReportsBadText()
    {
        showTable(QStringLiteral("t"));
        type(QStringLiteral("a"));
        QCOMPARE(table()->state(), State::Browse);
        QVERIFY(!grid()->cellEditor() || !grid()->cellEditor()->isModified());
        // A minus sign passes the filter, as it can begin a negative number, but alone it is no
        // integer. The error therefore comes when the cell is written, not while typing.
        type(QStringLiteral("-"));
        key(Qt::Key_Return);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QCOMPARE(presenter->shown[0].text, QStringLiteral("'-' is not a valid integer value for field 'id'"));
        // The text stays for the user to correct.
        QVERIFY(grid()->cellEditor());
        QCOMPARE(grid()->cellEditor()->text(), QStringLiteral("-"));
        // Leaving the row tries to write the cell again: the same text fails a second time, a
        // second message appears, and the grid stays on record 0.
        key(Qt::Key_Down);
        QCOMPARE(table()->recNo(), 0);
        QCOMPARE(presenter->shown.size(), size_t(2));
    }

    void downOnTheLastRowAppendsAndUpDropsIt()
    {
        showTable(QStringLiteral("t"));
        key(Qt::Key_End, Qt::ControlModifier);
        key(Qt::Key_Down);
        QCOMPARE(table()->state(), State::Insert);
        QCOMPARE(table()->recNo(), 2);
        // On a new row that is still untouched Down does nothing, so the count stays at 3 and no
        // second blank row is added. Up then drops the row without posting it.
        key(Qt::Key_Down);
        QCOMPARE(table()->recordCount(), 3);
        key(Qt::Key_Up);
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(table()->recordCount(), 2);
        QCOMPARE(seen("SELECT COUNT(*) FROM t"), "2");
        QVERIFY(presenter->shown.empty());
    }

    void anEmptyTableShowsTitlesAndTypingStartsANewRow()
    {
        database->exec("CREATE TABLE e (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        showTable(QStringLiteral("e"));
        // An open table without records still shows one blank row under its two titles, which
        // gives the first typed character a place to go.
        QCOMPARE(grid()->model()->rowCount(), 1);
        QCOMPARE(grid()->model()->columnCount(), 2);
        type(QStringLiteral("5"));
        QCOMPARE(table()->state(), State::Insert);
        key(Qt::Key_Down);
        QCOMPARE(seen("SELECT COUNT(*) FROM e WHERE id = 5"), "1");
    }

    void aConflictKeepsTheRowAndItsTypedValues()
    {
        showTable(QStringLiteral("t"));
        key(Qt::Key_Right);
        type(QStringLiteral("mine"));
        // Changes the row in the database while the edit is pending, so that the values the grid
        // read no longer match when Down tries to post. The post must fail with one message and
        // must not overwrite "theirs".
        database->exec("UPDATE t SET name = 'theirs' WHERE id = 1");
        key(Qt::Key_Down);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QCOMPARE(table()->recNo(), 0);
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(cell(0, 1), QStringLiteral("mine"));
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "theirs");
    }

    // A count has no table row behind it, so typing, inserting, appending by Down and deleting are
    // all ignored without a word; even the question before a delete is not asked.
    void aResultThatCannotBeUpdatedTakesNoChange()
    {
        window->ADOConnection1->setConnectionString(database->connectionString());
        window->ADOQuery1->setSQL({QStringLiteral("SELECT COUNT(*) AS n FROM t")});
        window->DataSource1->setDataSet(window->ADOQuery1);
        window->ADOQuery1->open();
        grid()->setFocus();
        type(QStringLiteral("5"));
        key(Qt::Key_Insert);
        key(Qt::Key_Down);
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(window->ADOQuery1->state(), State::Browse);
        QCOMPARE(window->ADOQuery1->recordCount(), 1);
        QVERIFY(presenter->questions.empty());
        QVERIFY(presenter->shown.empty());
    }

    void leavingTheGridDropsAnUntouchedNewRowAndKeepsAnEditedOne()
    {
        showTable(QStringLiteral("t"));
        key(Qt::Key_Insert);
        window->Edit1->setFocus();
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(table()->recordCount(), 2);

        // Dropping the new row has put the grid back on the record with id 1, in column 0, so
        // Right leads to its name. This time something is typed, and the edit stays pending
        // instead of being cancelled or posted.
        grid()->setFocus();
        key(Qt::Key_Right);
        type(QStringLiteral("kept"));
        window->Edit1->setFocus();
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(cell(0, 1), QStringLiteral("kept"));
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "one");
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included below it.
KORVALO_GUI_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
