/*
 * Drives the main window with simulated clicks, keys and clipboard content, then checks the editor
 * text, the lists, the grid and the boxes the presenter recorded. Qt Test calls init before and
 * cleanup after each test function and data row, so a test starts with a fresh scratch database
 * holding one two-row table, an unconnected window and the editor's template. Tests that need data
 * call connectToDatabase first, because the lists fill from the connection. Picking a table in
 * ListBox1 then fills ListBox2 and puts ADOTable1 on view, while Button1 runs the editor text
 * through ADOQuery1, and either can stand behind the grid.
 */
#include "GuiTest.h"

#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "sql/TADOQuery.h"
#include "view/TDBGrid.h"
#include "support/UnknownDataSource.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <memory>

// The SQL editor, name insertion, result invalidation and the Query command,
// driven through the window on a real SQLite file.
class TestSqlEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    // Built by showMainWindow in init and released by cleanup. A test may change the window
    // freely, as none of its state reaches the next row.
    std::unique_ptr<TOstrelKorvalo> window;
    // Keeps the message boxes in shown instead of putting them up, so a test can require that none
    // appeared or read the text of the one that did.
    std::unique_ptr<RecordingPresenter> presenter;

    // Goes through the same edit field and button as a user. A failing QVERIFY returns from this
    // helper only: the failure is recorded, but the calling test carries on with its next
    // statement.
    void connectToDatabase()
    {
        window->Edit1->setText(database->connectionString());
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        QVERIFY(window->ADOConnection1->Connected());
    }

    // The item must already be in the list, so connect first, and for ListBox2 select a table too.
    // The match is on the whole text, which keeps "id" from matching a longer name that contains
    // it.
    void doubleClick(QListWidget* list, const QString& name)
    {
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        // visualItemRect gives viewport coordinates, which is why the mouse events below go to the
        // viewport and not to the list itself.
        const QPoint at = list->visualItemRect(found.front()).center();
        list->setFocus();
        // The single click makes the row the selected one before the double-click arrives, as a
        // real mouse would. The events are processed afterwards so that work the handlers queued
        // is done before the caller checks anything.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    // Puts the caret at the end of a line of the editor.
    void caretAfterLine(int line)
    {
        // Lines count from 0, so 1 is the template's "FROM " line. The end of the block lies
        // behind its trailing space, and an inserted name therefore needs no separator of its own.
        QTextCursor cursor(window->Memo1->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        window->Memo1->setTextCursor(cursor);
    }

    // Replaces the whole editor text, so neither the template nor names inserted earlier take part
    // in the statement. It checks nothing itself, which lets the failure tests use it as well.
    void query(const QString& text)
    {
        window->Memo1->setPlainText(text);
        QTest::mouseClick(window->Button1, Qt::LeftButton);
    }

    int gridRows() { return window->DBGrid1->model()->rowCount(); }

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        // The table name contains a space on purpose: it needs quotes in SQL, yet the lists show
        // it and the editor receives it without them. The two columns and two rows are the counts
        // that later tests expect.
        database->exec("CREATE TABLE \"Sales Items\" (id INTEGER PRIMARY KEY, item_name VARCHAR(20))");
        database->exec("INSERT INTO \"Sales Items\" VALUES (1, 'cup'), (2, 'pot')");
        QVERIFY(showMainWindow(presenter, window));
    }

    void cleanup()
    {
        // The window goes first, while the presenter and the database it was working with still
        // exist. Leaving this to the member destructors would run in reverse order of declaration
        // and destroy the presenter before the window.
        window.reset();
        presenter.reset();
        database.reset();
    }

    void aTableNameGoesInAfterFromAndTheTableIsChosen()
    {
        QCOMPARE(window->Memo1->toPlainText(), QStringLiteral("SELECT *\nFROM \nWHERE\nORDER BY\nGROUP BY"));
        connectToDatabase();
        caretAfterLine(1);
        doubleClick(window->ListBox1, QStringLiteral("Sales Items"));
        QCOMPARE(window->Memo1->document()->findBlockByNumber(1).text(), QStringLiteral("FROM Sales Items"));
        // "FROM " has 5 characters and "Sales Items" has 11, so a caret at 16 stands right behind
        // the inserted name, ready for further typing.
        QCOMPARE(window->Memo1->textCursor().positionInBlock(), 16);
        QCOMPARE(window->ADOTable1->TableName(), QStringLiteral("Sales Items"));
        QVERIFY(window->ADOTable1->Active());
        QVERIFY(window->ListBox1->hasFocus());
        // The same line is expected before and after the undo: inserting a name is not a step that
        // the editor's undo takes back.
        window->Memo1->undo();
        QCOMPARE(window->Memo1->document()->findBlockByNumber(1).text(), QStringLiteral("FROM Sales Items"));
        QVERIFY(presenter->shown.empty());
    }

    void fieldNamesReplaceTheSelectionAndJoinWithNothingBetween()
    {
        connectToDatabase();
        window->ListBox1->setFocus();
        // One click on the table is enough to fill the field list with its two columns; nothing is
        // inserted into the editor, so the first line is still the template's.
        QTest::mouseClick(window->ListBox1->viewport(), Qt::LeftButton, {},
                          window->ListBox1->visualItemRect(window->ListBox1->item(0)).center());
        QCOMPARE(window->ListBox2->count(), 2);
        QTextCursor cursor(window->Memo1->document());
        // Seven steps pass "SELECT " and one more with the anchor kept selects the "*". The first
        // name replaces that selection, and the second lands at the caret left behind it, giving
        // "id" and "item_name" with no comma or space.
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 7);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 1);
        window->Memo1->setTextCursor(cursor);
        doubleClick(window->ListBox2, QStringLiteral("id"));
        doubleClick(window->ListBox2, QStringLiteral("item_name"));
        QCOMPARE(window->Memo1->document()->firstBlock().text(), QStringLiteral("SELECT iditem_name"));
    }

    void doubleClickingAnEmptyListChangesNothing()
    {
        // Nothing has been connected here, so both lists are empty and the point (5, 5) hits no
        // item. The handlers have to cope with having no selected name, without a box and without
        // touching the template.
        QTest::mouseDClick(window->ListBox2->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(window->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QCOMPARE(window->Memo1->toPlainText(), QStringLiteral("SELECT *\nFROM \nWHERE\nORDER BY\nGROUP BY"));
        QVERIFY(presenter->shown.empty());
    }

    // Typed with real keys or pasted, the statement's characters reach the
    // data source unchanged and come back in the result.
    void theStatementKeepsEveryCharacter_data()
    {
        // The rows aim at characters that text handling tends to alter. Those beyond the BMP take
        // two UTF-16 units each, so "a", emoji, "b" is 4 units long, and Qt's plain-text getters
        // turn a no-break space into an ordinary one.
        QTest::addColumn<QString>("literal");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("emoji typed") << QStringLiteral("a\U0001F600b") << false;
        QTest::newRow("ideograph beyond the BMP typed") << QStringLiteral("\U00020BB7") << false;
        QTest::newRow("no-break space pasted") << QStringLiteral("a\u00A0b") << true;
        QTest::newRow("emoji between no-break spaces pasted") << QStringLiteral("\u00A0\U0001F600\u00A0") << true;
    }

    void theStatementKeepsEveryCharacter()
    {
        QFETCH(QString, literal);
        QFETCH(bool, pasted);
        connectToDatabase();
        window->Memo1->setFocus();
        // Selects the template so that the first typed character replaces it; without this the
        // statement would be mixed into the template's lines.
        device::press(QStringLiteral("Ctrl+A"));
        device::type(QStringLiteral("SELECT '"));
        if (pasted) {
            QGuiApplication::clipboard()->setText(literal);
            device::press(QStringLiteral("Ctrl+V"));
        } else {
            device::type(literal);
        }
        device::type(QStringLiteral("' AS v"));
        device::click(window->Button1, window->Button1->rect().center());
        QVERIFY(presenter->shown.empty());
        QVERIFY(window->ADOQuery1->Active());
        // The literal is the only column of the only row, so cell (0, 0) holds what travelled from
        // the editor through the data source and back. Comparing whole strings also catches a
        // split surrogate pair.
        QCOMPARE(window->DBGrid1->model()->index(0, 0).data().toString(), literal);
    }

    void theConnectionStringHasNoLengthLimit()
    {
        // The text is 40004 characters long, above the 32767 that a QLineEdit accepts by default.
        // With that default in force the paste would be cut short and the comparison would fail.
        const QString text = QStringLiteral("DSN=") + QString(40000, QLatin1Char('x'));
        QGuiApplication::clipboard()->setText(text);
        window->Edit1->setFocus();
        device::press(QStringLiteral("Ctrl+A"));
        device::press(QStringLiteral("Ctrl+V"));
        QCOMPARE(window->Edit1->text(), text);
    }

    // Ctrl+V with nothing on the clipboard, or with no text on it, leaves
    // the text as it was; text is pasted as text, markup and all.
    void pastingWhatTheClipboardHolds_data()
    {
        QTest::addColumn<QString>("holds");
        QTest::addColumn<QString>("expected");
        // The null string matches none of the branches in the test, so this row pastes from a
        // clipboard that has only been cleared.
        QTest::newRow("nothing") << QString() << QStringLiteral("SELECT 1");
        // What the X clipboard offers while no program owns it.
        QTest::newRow("an offer without formats") << QStringLiteral("empty") << QStringLiteral("SELECT 1");
        QTest::newRow("an image only") << QStringLiteral("image") << QStringLiteral("SELECT 1");
        QTest::newRow("text") << QStringLiteral("text") << QStringLiteral("SELECT 1 <b>x</b>");
        QTest::newRow("markup with its text") << QStringLiteral("html") << QStringLiteral("SELECT 1 <b>x</b>");
    }

    void pastingWhatTheClipboardHolds()
    {
        QFETCH(QString, holds);
        QFETCH(QString, expected);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The clipboard outlives a single row, so it is cleared to keep the content of the
        // previous one from being pasted. QClipboard takes ownership of the objects given to
        // setMimeData, hence no delete below.
        clipboard->clear();
        if (holds == QLatin1String("empty")) {
            clipboard->setMimeData(new QMimeData);
        } else if (holds == QLatin1String("image")) {
            auto* data = new QMimeData;
            data->setImageData(QImage(4, 4, QImage::Format_RGB32));
            clipboard->setMimeData(data);
        } else if (holds == QLatin1String("text")) {
            clipboard->setText(QStringLiteral(" <b>x</b>"));
        } else if (holds == QLatin1String("html")) {
            auto* data = new QMimeData;
            // The two formats differ deliberately: the markup reads "bold" and the plain text "
            // <b>x</b>". The expected result can only come from the plain text, inserted with its
            // tags as ordinary characters.
            data->setHtml(QStringLiteral("<p>bold</p>"));
            data->setText(QStringLiteral(" <b>x</b>"));
            clipboard->setMimeData(data);
        }
        // The element type is spelled out because the two editors are of different classes and
        // share only a base. Both must give the same result for the same clipboard.
        for (QWidget* editor : std::initializer_list<QWidget*>{window->Memo1, window->Edit1}) {
            editor->setFocus();
            if (editor == window->Memo1)
                window->Memo1->setPlainText(QStringLiteral("SELECT 1"));
            else
                window->Edit1->setText(QStringLiteral("SELECT 1"));
            // setPlainText leaves the caret at the start of the editor, so without this step the
            // pasted text would come before "SELECT 1" instead of after it.
            device::press(QStringLiteral("Ctrl+End"));
            device::press(QStringLiteral("Ctrl+V"));
        }
        QCOMPARE(window->Memo1->toPlainText(), expected);
        QCOMPARE(window->Edit1->text(), expected);
    }

    // A double-click anywhere in a list inserts its selected name; the click
    // beside the names changes no selection.
    void aDoubleClickBesideTheNamesInsertsTheSelectedName_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("name");
        QTest::newRow("table list") << 1 << "Sales Items";
        QTest::newRow("field list") << 2 << "item_name";
    }

    void aDoubleClickBesideTheNamesInsertsTheSelectedName()
    {
        QFETCH(int, list);
        QFETCH(QString, name);
        connectToDatabase();
        caretAfterLine(1);
        QListWidget* tables = window->ListBox1;
        // Selecting the table comes first for both rows: it is the target's own selection for the
        // table list, and it fills ListBox2 for the field list.
        device::click(tables->viewport(), tables->visualItemRect(tables->item(0)).center());
        QListWidget* target = list == 1 ? tables : window->ListBox2;
        const QList<QListWidgetItem*> found = target->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        device::click(target->viewport(), target->visualItemRect(found.front()).center());
        // Three pixels above the lower edge lies below the one or two names in the list. The name
        // inserted must therefore come from the selection made by the click before, not from the
        // item under the mouse.
        device::doubleClick(target->viewport(), QPoint(10, target->viewport()->height() - 3));
        QCOMPARE(window->Memo1->document()->findBlockByNumber(1).text(), QStringLiteral("FROM ") + name);
        QCOMPARE(target->selectedItems().size(), 1);
        QCOMPARE(target->selectedItems().front()->text(), name);
        QVERIFY(window->ADOTable1->Active());
        QCOMPARE(window->ListBox2->count(), 2);
        QVERIFY(presenter->shown.empty());
    }

    // The field list moves like the table list: Left and Right as Up and
    // Down; right and middle clicks select nothing.
    void theFieldListTakesKeysAndClicksAsTheDesktopDoes()
    {
        connectToDatabase();
        QListWidget* tables = window->ListBox1;
        device::click(tables->viewport(), tables->visualItemRect(tables->item(0)).center());
        QListWidget* fields = window->ListBox2;
        auto centre = [&](int row) { return fields->visualItemRect(fields->item(row)).center(); };
        // Gives the row of the selected field, or -1 when there is none, so a lost selection shows
        // up as a plain mismatch in the comparisons below.
        auto selected = [&] { return fields->selectedItems().isEmpty() ? -1 : fields->row(fields->selectedItems().front()); };
        device::click(fields->viewport(), centre(0));
        QCOMPARE(selected(), 0);
        device::press(QStringLiteral("Right"));
        QCOMPARE(selected(), 1);
        device::press(QStringLiteral("Left"));
        QCOMPARE(selected(), 0);
        device::click(fields->viewport(), centre(1), Qt::RightButton);
        QCOMPARE(selected(), 0);
        device::click(fields->viewport(), centre(1), Qt::MiddleButton);
        QCOMPARE(selected(), 0);
        // A left click on the blank area below the names leaves row 0 selected, and the list still
        // has the focus at the end.
        device::click(fields->viewport(), QPoint(10, fields->viewport()->height() - 3));
        QCOMPARE(selected(), 0);
        QVERIFY(fields->hasFocus());
    }

    void aSelectShowsItsRows()
    {
        connectToDatabase();
        query(QStringLiteral("SELECT id, item_name FROM \"Sales Items\" ORDER BY id"));
        QVERIFY(presenter->shown.empty());
        QCOMPARE(window->DataSource1->DataSet(), window->ADOQuery1);
        QVERIFY(window->ADOQuery1->Active());
        QCOMPARE(gridRows(), 2);
        // Indexes count from 0, so (1, 1) is the second row's item_name. With the ORDER BY that is
        // the row with id 2, "pot".
        QCOMPARE(window->DBGrid1->model()->index(1, 1).data().toString(), QStringLiteral("pot"));
    }

    void changesOfTheTextEmptyAQueryResultButNotATable_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("typing in the editor") << "type";
        QTest::newRow("a name double-clicked") << "name";
        QTest::newRow("typing a connection string") << "connection";
    }

    void changesOfTheTextEmptyAQueryResultButNotATable()
    {
        QFETCH(QString, change);
        connectToDatabase();
        doubleClick(window->ListBox1, QStringLiteral("Sales Items"));
        // The same change is made twice, once with a table on view and once with a query result,
        // so only the data set behind the grid differs between the two halves.
        auto makeChange = [&] {
            if (change == "type") {
                window->Memo1->setFocus();
                QTest::keyClick(window->Memo1, Qt::Key_X);
            } else if (change == "name") {
                doubleClick(window->ListBox2, QStringLiteral("id"));
            } else {
                window->Edit1->setFocus();
                QTest::keyClick(window->Edit1, Qt::Key_X);
            }
        };
        // A table on view stays.
        makeChange();
        QVERIFY(window->ADOTable1->Active());
        QCOMPARE(gridRows(), 2);

        query(QStringLiteral("SELECT id FROM \"Sales Items\""));
        QVERIFY(window->ADOQuery1->Active());
        makeChange();
        // The query closes and the grid falls back to a single column, but the connection and the
        // table list stay, even when the change was made to the connection string itself.
        QVERIFY(!window->ADOQuery1->Active());
        QCOMPARE(window->DBGrid1->model()->columnCount(), 1);
        QVERIFY(window->ADOConnection1->Connected());
        QCOMPARE(window->ListBox1->count(), 1);
    }

    void queryFailures_data()
    {
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty editor") << true << QString() << QStringLiteral("ADOQuery1: Missing SQL property.");
        // An empty expected message means that a box must appear but its wording is not compared.
        QTest::newRow("the template") << true << QStringLiteral("SELECT *\nFROM \nWHERE\nORDER BY\nGROUP BY") << QString();
        QTest::newRow("before any Connect")
            << false << QStringLiteral("SELECT 1")
            << noDataSourceMessage + QLatin1Char('.');
    }

    void queryFailures()
    {
        QFETCH(bool, connect);
        QFETCH(QString, text);
        QFETCH(QString, message);
        if (connect) {
            connectToDatabase();
            // Puts an open table behind the grid first, so the later checks show that a failing
            // query takes the grid away from it rather than finding it already empty.
            doubleClick(window->ListBox1, QStringLiteral("Sales Items"));
        }
        presenter->shown.clear();
        query(text);
        QCOMPARE(presenter->shown.size(), size_t(1));
        if (!message.isEmpty())
            QCOMPARE(presenter->shown[0].text, message);
        // The box must come up without the busy cursor. The grid has already moved to ADOQuery1,
        // which stays closed, and the connection is as it was before the query.
        QVERIFY(!presenter->shown[0].busyCursor);
        QVERIFY(!window->ADOQuery1->Active());
        QCOMPARE(window->DataSource1->DataSet(), window->ADOQuery1);
        QCOMPARE(window->DBGrid1->model()->columnCount(), 1);
        QCOMPARE(window->ADOConnection1->Connected(), connect);
    }
};

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
KORVALO_GUI_TEST_MAIN(TestSqlEditor)
#include "tst_sqleditor.moc"
