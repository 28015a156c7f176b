#include "GuiTest.h"

#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/TADOConnection.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "sql/TADOQuery.h"
#include "view/CellEditor.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <memory>

namespace {

using State = TDataSet::State;

} // namespace

// The grid as the user drives it with keys, on a real SQLite table.
class TestGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<RecordingPresenter> presenter;

    TDBGrid* grid() { return window->DBGrid1; }
    TADOTable* table() { return window->ADOTable1; }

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

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    void type(const QString& text)
    {
        for (const QChar character : text)
            QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
    }

    QString cell(int row, int column) { return grid()->model()->index(row, column).data().toString(); }

    std::string seen(const std::string& sql)
    {
        odbc::Statement statement = database->connection().statement();
        statement.execDirect(sql);
        if (!statement.fetch())
            return "<no row>";
        return statement.text(1).value_or("<null>");
    }

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database->exec("INSERT INTO t VALUES (1, 'one'), (2, 'two')");
        presenter = std::make_unique<RecordingPresenter>();
        window = std::make_unique<TOstrelKorvalo>();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup()
    {
        window.reset();
        presenter.reset();
        database.reset();
    }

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
        QTest::newRow("ctrl+home") << QStringList{"Ctrl+End", "Right", "Ctrl+Home"} << 0 << 1 << false;
        QTest::newRow("right, left") << QStringList{"Right", "Right", "Left"} << 0 << 0 << false;
        QTest::newRow("end, home") << QStringList{"End", "Home"} << 0 << 0 << false;
        QTest::newRow("tab") << QStringList{"Tab"} << 0 << 1 << false;
        QTest::newRow("tab wraps to the next row") << QStringList{"Tab", "Tab"} << 1 << 0 << false;
        QTest::newRow("shift+tab wraps back") << QStringList{"Down", "Shift+Tab"} << 0 << 1 << false;
        QTest::newRow("shift+tab at the start") << QStringList{"Shift+Tab"} << 0 << 0 << false;
        QTest::newRow("tab past the end appends") << QStringList{"Ctrl+End", "Tab", "Tab"} << 3 << 0 << true;
        QTest::newRow("down past the end appends") << QStringList{"Ctrl+End", "Down"} << 3 << 0 << true;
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
            const QKeyCombination combination = QKeySequence::fromString(name)[0];
            key(combination.key(), combination.keyboardModifiers());
        }
        QCOMPARE(table()->recNo(), row);
        QCOMPARE(grid()->currentColumn(), column);
        QCOMPARE(grid()->currentIndex(), grid()->model()->index(row, column));
        QCOMPARE(table()->state() == State::Insert, inserting);
        QVERIFY(grid()->hasFocus());
        QVERIFY(presenter->shown.empty());
    }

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
        const QString firstRow = cell(0, 0);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(0) + 5, titles->height() / 2));
        QCOMPARE(cell(0, 0), firstRow);
        const int width = titles->sectionSize(1);
        titles->moveSection(1, 0);
        titles->resizeSection(1, width + 40);
        showTable(QStringLiteral("t"));
        QCOMPARE(titles->visualIndex(1), 1);
        QCOMPARE(titles->sectionSize(1), width);
    }

    void theScrollBarTakesTheCurrentRowAlong()
    {
        database->exec("CREATE TABLE many (id INTEGER PRIMARY KEY)");
        database->exec("INSERT INTO many WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 500) SELECT n FROM s");
        showTable(QStringLiteral("many"));
        table()->fetchAll();
        QTRY_VERIFY(grid()->verticalScrollBar()->maximum() > 400);
        grid()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QTRY_VERIFY(table()->recNo() > 400);
        QVERIFY(grid()->rowAt(grid()->visualRect(grid()->currentIndex()).center().y()) == table()->recNo());
    }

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

    void aChangedCellIsPostedWhenTheRowIsLeft()
    {
        showTable(QStringLiteral("t"));
        QCOMPARE(grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
        key(Qt::Key_Right);
        type(QStringLiteral("uno"));
        QCOMPARE(table()->state(), State::Edit);
        key(Qt::Key_Return);
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "one");
        key(Qt::Key_Down);
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(table()->recNo(), 1);
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "uno");
        QCOMPARE(cell(0, 1), QStringLiteral("uno"));
    }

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
        type(QStringLiteral("-"));
        key(Qt::Key_Return);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QCOMPARE(presenter->shown[0].text, QStringLiteral("'-' is not a valid integer value for field 'id'"));
        // The text stays for the user to correct.
        QVERIFY(grid()->cellEditor());
        QCOMPARE(grid()->cellEditor()->text(), QStringLiteral("-"));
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
        database->exec("UPDATE t SET name = 'theirs' WHERE id = 1");
        key(Qt::Key_Down);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QCOMPARE(table()->recNo(), 0);
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(cell(0, 1), QStringLiteral("mine"));
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "theirs");
    }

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

        grid()->setFocus();
        key(Qt::Key_Right);
        type(QStringLiteral("kept"));
        window->Edit1->setFocus();
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(cell(0, 1), QStringLiteral("kept"));
        QCOMPARE(seen("SELECT name FROM t WHERE id = 1"), "one");
    }
};

KORVALO_GUI_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
