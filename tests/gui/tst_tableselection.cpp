/*
 * Drives the main window's table list with simulated keys and clicks against a scratch database
 * and checks what each user action leaves behind. Each test gets a new database and window,
 * creates its tables, connects through the window's own controls, then plays a list of text steps.
 * Signal handlers set up beforehand count the runs that open the table and note the cursor shown
 * while the fields are listed. The tests compare these with the chosen name, the field list, the
 * grid's binding and the messages recorded. Time is a plain number the steps advance, so typing
 * pauses need no real waiting.
 */
#include "GuiTest.h"

#include "app/SelectionListBox.h"
#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/UnknownDataSource.h"
#include "support/UnusualNames.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <map>
#include <memory>
#include <optional>

namespace {

// Listed in this order by the driver; the names differ from the prefixes the
// tests type only in case.
const std::map<QString, QStringList> fixtureTables = {
    {"Apple", {"apple_id", "apple_name"}},
    {"Bear", {"bear_id"}},
    {"Beaver", {"beaver_id", "dam"}},
    {"Bee", {"bee_id", "hive", "honey"}},
    {"Cat", {"cat_id"}},
};

QStringList names(const QListWidget& list)
{
    QStringList result;
    for (int row = 0; row < list.count(); ++row)
        result << list.item(row)->text();
    return result;
}

} // namespace

// Choosing a table in the table list: which user actions run the command, how
// often, and what the command leaves behind when it succeeds or fails.
class TestTableSelection : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    // Declared after the database, so that it is also destroyed before it if cleanup did not run.
    std::unique_ptr<TOstrelKorvalo> window;
    // What the list's clock returns; only a "wait" step moves it, so two keys without a wait
    // between them come at the same instant.
    qint64 now = 0;
    // Grows by one for each state change that leaves ADOTable1 active and by nothing for a close.
    // A run whose table fails to open is therefore not counted; the failure tests look at the
    // recorded messages instead.
    int runs = 0;
    // Empty until the field list's model is first reset, then the cursor at the latest reset. An
    // arrow stands for no override cursor, so "listed without a busy cursor" differs from "never
    // listed".
    std::optional<Qt::CursorShape> cursorWhileListing;

    SelectionListBox* list() const { return window->ListBox1; }

    // Creates the tables, connects through the window and gives the list the keyboard. Bee becomes
    // "Bee" (bee_id INTEGER, hive INTEGER, honey INTEGER). Both arguments go to one arg() call,
    // which fills them in a single pass, so a percent sign in a table name is not taken for a
    // placeholder. Only the table name is quoted: columns must be plain identifiers.
    void connectTo(const std::map<QString, QStringList>& tables)
    {
        // A double quote inside the name is written twice.
        for (const auto& [name, columns] : tables)
            database->exec(QStringLiteral("CREATE TABLE \"%1\" (%2 INTEGER)")
                               .arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")),
                                    columns.join(QStringLiteral(" INTEGER, ")))
                               .toStdString());
        // The tables must exist by now, since the list is filled on the click that follows.
        window->Edit1->setText(database->connectionString());
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        list()->setFocus();
    }

    // The point is in viewport coordinates, which is why the mouse steps send their events to the
    // viewport. A name scrolled out of view gives a point outside it, so scroll to the item first.
    // A name not in the list gives (0, 0).
    QPoint centreOf(const QString& name) const
    {
        const QList<QListWidgetItem*> found = list()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? QPoint() : list()->visualItemRect(found.front()).center();
    }

    // Empty both when nothing is chosen and when the chosen line has no text; a test that must
    // tell these apart compares chosenRow() too.
    QString chosenName() const
    {
        const int row = list()->chosenRow();
        return row < 0 ? QString() : list()->item(row)->text();
    }

    // Steps are "verb:argument"; "wait" advances the list's clock. Keys and
    // clicks are sent as a real keyboard and mouse send them; "empty" is the
    // part of the list below its names.
    void perform(const QStringList& steps)
    {
        QWidget* viewport = list()->viewport();
        auto at = [&](const QString& name) {
            // Three pixels above the bottom edge, which is below the names only while they do not
            // fill the list.
            return name == QLatin1String("empty") ? QPoint(10, viewport->height() - 3) : centreOf(name);
        };
        for (const QString& step : steps) {
            const QString verb = step.section(':', 0, 0);
            // Takes everything after the first colon, so a table name may itself contain colons.
            const QString argument = step.section(':', 1);
            if (verb == "select") {
                // Chooses by code, without any input event. An unlisted name gives index -1, which
                // leaves no current row.
                list()->setCurrentRow(names(*list()).indexOf(argument));
            } else if (verb == "click") {
                device::click(viewport, at(argument));
            } else if (verb == "rightclick") {
                device::click(viewport, at(argument), Qt::RightButton);
            } else if (verb == "middleclick") {
                device::click(viewport, at(argument), Qt::MiddleButton);
            } else if (verb == "ctrlclick") {
                device::click(viewport, at(argument), Qt::LeftButton, Qt::ControlModifier);
            } else if (verb == "dblclick") {
                device::doubleClick(viewport, at(argument));
            } else if (verb == "drag") {
                // The argument is "from>to": the button goes down on the first name and comes up
                // on the second.
                QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(argument.section('>', 0, 0)));
                QTest::mouseMove(viewport, centreOf(argument.section('>', 1)));
                QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(argument.section('>', 1)));
            } else if (verb == "key") {
                device::press(argument);
            } else if (verb == "shift") {
                // Shift pressed and released alone.
                QTest::sendKeyEvent(QTest::Press, device::focusWindow(), Qt::Key_Shift, QString(), {});
                QTest::sendKeyEvent(QTest::Release, device::focusWindow(), Qt::Key_Shift, QString(),
                                    Qt::ShiftModifier);
            } else if (verb == "type") {
                device::type(argument);
            } else if (verb == "wait") {
                now += argument.toLongLong();
            } else {
                // Leaves only this function, not the test that called it, so a caller has to check
                // currentTestFailed().
                QFAIL(qPrintable("unknown step " + step));
            }
        }
    }

private slots:
    // Runs before every test and every data row, so the counters start from zero for each row of
    // the table below.
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        window = std::make_unique<TOstrelKorvalo>();
        now = 0;
        runs = 0;
        cursorWhileListing.reset();
        list()->setClock([this] { return now; });
        // Every run that succeeds opens the table once.
        connect(window->ADOTable1, &TDataSet::stateChanged, this, [this] { runs += window->ADOTable1->Active(); });
        // Clearing a list widget resets its model, so this fires in the middle of a run, when the
        // override cursor can be seen; after the run it is gone.
        connect(window->ListBox2->model(), &QAbstractItemModel::modelReset, this, [this] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            cursorWhileListing = cursor ? cursor->shape() : Qt::ArrowCursor;
        });
        window->show();
        // Key steps go to the focused widget, which needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup()
    {
        // The window goes first because its connection still uses the database.
        window.reset();
        database.reset();
    }

    void triggers_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("expectedRuns");

        QTest::newRow("chosen by code") << QStringList{"select:Bear"} << "Bear" << 0;
        QTest::newRow("click") << QStringList{"click:Bee"} << "Bee" << 1;
        // A click runs the command even when it does not change the choice, so counting changes of
        // the current row would not do.
        QTest::newRow("click on the chosen name") << QStringList{"select:Bear", "click:Bear"} << "Bear" << 1;
        QTest::newRow("two clicks") << QStringList{"click:Bear", "click:Bear"} << "Bear" << 2;
        // In a plain single-selection list, Ctrl-click on the selected item would deselect it.
        QTest::newRow("ctrl-click keeps the choice") << QStringList{"select:Bear", "ctrlclick:Bear"} << "Bear" << 1;
        QTest::newRow("double-click") << QStringList{"dblclick:Cat"} << "Cat" << 1;
        QTest::newRow("drag to another name") << QStringList{"drag:Bear>Cat"} << "Cat" << 1;
        QTest::newRow("Down") << QStringList{"select:Bear", "key:Down"} << "Beaver" << 1;
        QTest::newRow("Up") << QStringList{"select:Bear", "key:Up"} << "Apple" << 1;
        QTest::newRow("Down twice") << QStringList{"select:Bear", "key:Down", "key:Down"} << "Bee" << 2;
        QTest::newRow("Home") << QStringList{"select:Bee", "key:Home"} << "Apple" << 1;
        QTest::newRow("End") << QStringList{"select:Bear", "key:End"} << "Cat" << 1;
        QTest::newRow("PgDn") << QStringList{"select:Apple", "key:PgDown"} << "Cat" << 1;
        // A move key that cannot move does not run the command, unlike a letter that finds the
        // name already chosen.
        QTest::newRow("Up at the top") << QStringList{"select:Apple", "key:Up"} << "Apple" << 0;
        QTest::newRow("letter") << QStringList{"type:c"} << "Cat" << 1;
        QTest::newRow("capital") << QStringList{"type:C"} << "Cat" << 1;
        QTest::newRow("letter of the chosen name") << QStringList{"select:Bear", "type:b"} << "Bear" << 1;
        // One run for each key that matches: "b" and "be" both find Bear, then "bee" finds Bee.
        QTest::newRow("prefix") << QStringList{"type:bee"} << "Bee" << 3;
        // The interval counts from the previous key, not the first: the last "e" comes 998 after
        // the "b" and still extends the prefix.
        QTest::newRow("prefix, each key within the interval")
            << QStringList{"type:b", "wait:499", "type:e", "wait:499", "type:e"} << "Bee" << 3;
        // At exactly 500 the prefix ends. Had it gone on, "bc" would match nothing and Bear would
        // stay with one run.
        QTest::newRow("pause starts a new prefix") << QStringList{"type:b", "wait:500", "type:c"} << "Cat" << 2;
        // The second "b" makes the prefix "bb", which matches nothing; it does not step on to the
        // next name with that letter.
        QTest::newRow("repeated letter") << QStringList{"type:bb"} << "Bear" << 1;
        QTest::newRow("no match") << QStringList{"select:Bear", "type:x"} << "Bear" << 0;
        // Three runs for the typing, then a fourth as the prefix shrinks to "be" and finds Bear
        // again.
        QTest::newRow("Backspace") << QStringList{"type:bee", "key:Backspace"} << "Bear" << 4;
        // The unmatched "x" stays in the prefix and is what Backspace removes, leaving "b". Had it
        // been dropped, Backspace would have emptied the prefix and chosen Apple, as in the next
        // case.
        QTest::newRow("Backspace over an unmatched letter")
            << QStringList{"type:bx", "key:Backspace"} << "Bear" << 2;
        QTest::newRow("Backspace to empty") << QStringList{"type:c", "key:Backspace"} << "Apple" << 2;
        // The pause does not apply to Backspace: "be" still shrinks to "b" after 2000. An expired
        // prefix would have led to Apple.
        QTest::newRow("Backspace after a pause") << QStringList{"type:be", "wait:2000", "key:Backspace"} << "Bear" << 3;
        QTest::newRow("capital after a pause starts a new prefix")
            << QStringList{"type:b", "wait:600", "type:A"} << "Apple" << 2;
        QTest::newRow("capitals within a prefix") << QStringList{"type:bEE"} << "Bee" << 3;
        // The "e" comes 600 after the "b", so it starts a new prefix that no name matches. If
        // Shift had restarted the clock, "be" would have run the command a second time.
        QTest::newRow("shift alone does not restart the clock")
            << QStringList{"type:b", "wait:300", "shift", "wait:300", "type:e"} << "Bear" << 1;
        QTest::newRow("shift alone does not end the prefix")
            << QStringList{"type:b", "shift", "type:e", "shift", "type:e"} << "Bee" << 3;
        // After Down the "e" stands alone and matches nothing. With the old prefix, "be" would
        // have gone back to Bear in a third run.
        QTest::newRow("a move ends the prefix") << QStringList{"type:b", "key:Down", "type:e"} << "Beaver" << 2;
        QTest::newRow("Right") << QStringList{"select:Bear", "key:Right"} << "Beaver" << 1;
        QTest::newRow("Left") << QStringList{"select:Bear", "key:Left"} << "Apple" << 1;
        QTest::newRow("Right at the end") << QStringList{"select:Cat", "key:Right"} << "Cat" << 0;
        // The one run is that of the first click; the click on the empty part neither runs nor
        // clears the choice.
        QTest::newRow("click below the names") << QStringList{"click:Bear", "click:empty"} << "Bear" << 1;
        QTest::newRow("double-click below the names") << QStringList{"click:Bear", "dblclick:empty"} << "Bear" << 1;
        QTest::newRow("right click") << QStringList{"click:Bear", "rightclick:Cat"} << "Bear" << 1;
        QTest::newRow("middle click") << QStringList{"click:Bear", "middleclick:Cat"} << "Bear" << 1;
        QTest::newRow("right click, none chosen") << QStringList{"rightclick:Cat"} << "" << 0;
    }

    void triggers()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, chosen);
        QFETCH(int, expectedRuns);
        RecordingPresenter presenter;
        connectTo(fixtureTables);
        QCOMPARE(names(*list()), QStringList({"Apple", "Bear", "Beaver", "Bee", "Cat"}));

        perform(steps);
        // A failed step ended only perform(), so stop here before comparing half-played results.
        if (QTest::currentTestFailed())
            return;

        QVERIFY(presenter.shown.empty());
        QCOMPARE(chosenName(), chosen);
        QCOMPARE(runs, expectedRuns);
        QCOMPARE(QApplication::focusWidget(), list());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Without a run nothing may have been touched: the grid is still bound to the query, as it
        // was before any table was chosen.
        if (expectedRuns == 0) {
            QCOMPARE(window->ListBox2->count(), 0);
            QVERIFY(!window->ADOTable1->Active());
            QCOMPARE(window->DataSource1->DataSet(), window->ADOQuery1);
            return;
        }
        // A row that expects runs must name a fixture table, as at() throws for any other name.
        QCOMPARE(names(*window->ListBox2), fixtureTables.at(chosen));
        QVERIFY(window->ADOTable1->Active());
        QCOMPARE(window->ADOTable1->TableName(), chosen);
        QCOMPARE(window->DataSource1->DataSet(), window->ADOTable1);
        QCOMPARE(cursorWhileListing, std::optional(Qt::WaitCursor));
    }

    // A list filled anew shows its first line, however far the old one was
    // scrolled: the table list after Connect, the field list after a choice.
    void refilledListsShowTheirFirstLine()
    {
        RecordingPresenter presenter;
        std::map<QString, QStringList> tables;
        for (int table = 0; table < 20; ++table) {
            QStringList columns;
            for (int column = 0; column < 20; ++column)
                columns << QStringLiteral("t%1_c%2").arg(table).arg(column);
            tables[QStringLiteral("t%1").arg(table, 2, 10, QLatin1Char('0'))] = columns;
        }
        connectTo(tables);
        QListWidget* fields = window->ListBox2;
        perform({"click:t00"});
        for (QListWidget* box : {static_cast<QListWidget*>(list()), fields}) {
            box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
            // Makes sure both lists really were scrolled; otherwise the checks for zero below
            // would prove nothing.
            QVERIFY(box->verticalScrollBar()->value() > 0);
        }
        // The list stands at its end, so t01 has to be brought into view before it can be clicked.
        list()->scrollToItem(list()->item(1));
        perform({"click:t01"});
        QCOMPARE(fields->item(0)->text(), QStringLiteral("t1_c0"));
        QCOMPARE(fields->verticalScrollBar()->value(), 0);
        // Asks what is drawn at the top, besides the scroll bar's value.
        QCOMPARE(fields->itemAt(5, 2), fields->item(0));

        list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        QCOMPARE(list()->verticalScrollBar()->value(), 0);
        QCOMPARE(list()->itemAt(5, 2), list()->item(0));
        QVERIFY(presenter.shown.empty());
    }

    // Reconnecting refills the list by code: the command does not run.
    void connectDoesNotRun()
    {
        RecordingPresenter presenter;
        connectTo(fixtureTables);
        perform({"click:Bear"});
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        QVERIFY(presenter.shown.empty());
        // Still the one run of the click on Bear; the refill also leaves nothing chosen.
        QCOMPARE(runs, 1);
        QCOMPARE(list()->chosenRow(), -1);
    }

    void namesOpenAsListed_data()
    {
        QTest::addColumn<QString>("name");
        for (const UnusualName& unusual : unusualNames())
            QTest::newRow(unusual.tag) << unusual.table;
        QTest::newRow("hyphen") << "order-lines";
    }

    void namesOpenAsListed()
    {
        QFETCH(QString, name);
        RecordingPresenter presenter;
        connectTo({{"Sales", {"id"}}, {name, {"item_id", "amount"}}});

        perform({"click:" + name});
        QVERIFY(presenter.shown.empty());
        QCOMPARE(names(*window->ListBox2), QStringList({"item_id", "amount"}));
        QVERIFY(window->ADOTable1->Active());
        QCOMPARE(window->ADOTable1->TableName(), name);

        // Typed in capitals, the name is chosen again.
        perform({"select:Sales", "wait:1000", "type:" + name.toUpper()});
        // Sales was chosen by code in between, so only the typing can have brought the choice
        // back.
        QCOMPARE(chosenName(), name);
        QVERIFY(window->ADOTable1->Active());
        QVERIFY(presenter.shown.empty());
    }

    // The table went away after the list was made: its (no) columns are
    // listed, the table is bound but stays closed, the driver's error shows.
    void droppedTable()
    {
        RecordingPresenter presenter;
        connectTo({{"kept", {"id"}}, {"gone", {"gone_id"}}});
        // A line that only a run can remove: the count of zero below then shows that the list was
        // emptied, not that it was never filled.
        window->ListBox2->addItem(QStringLiteral("stale"));
        database->exec("DROP TABLE gone");

        perform({"click:gone"});
        QCOMPARE(presenter.shown.size(), size_t(1));
        QVERIFY2(presenter.shown.front().text.contains(QStringLiteral("no such table: gone")),
                 qPrintable(presenter.shown.front().text));
        // The busy cursor is already taken off when the message appears, not just after the run.
        QVERIFY(!presenter.shown.front().busyCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(window->ListBox2->count(), 0);
        QVERIFY(!window->ADOTable1->Active());
        QCOMPARE(window->ADOTable1->TableName(), QStringLiteral("gone"));
        QCOMPARE(window->DataSource1->DataSet(), window->ADOTable1);
        QCOMPARE(chosenName(), QStringLiteral("gone"));
        QCOMPARE(QApplication::focusWidget(), list());
    }

    // The column listing fails (here the connection cannot be made again):
    // nothing after it runs.
    void columnListingFails()
    {
        RecordingPresenter presenter;
        connectTo(fixtureTables);
        perform({"click:Apple"});
        window->ADOConnection1->close();
        window->ADOConnection1->setConnectionString(QStringLiteral("DSN=NoSuchSource"));
        // The first run bound the grid to the table. Binding it back to the query lets the check
        // below show that the failed run did not get as far as binding.
        window->DataSource1->setDataSet(window->ADOQuery1);

        perform({"click:Bee"});
        QCOMPARE(presenter.shown.size(), size_t(1));
        QCOMPARE(presenter.shown.front().text, noDataSourceMessage + QLatin1Char('.'));
        QVERIFY(!presenter.shown.front().busyCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Fields and table name are still those of Apple, while the choice has already moved to
        // Bee.
        QCOMPARE(names(*window->ListBox2), fixtureTables.at("Apple"));
        QCOMPARE(window->ADOTable1->TableName(), QStringLiteral("Apple"));
        QCOMPARE(window->DataSource1->DataSet(), window->ADOQuery1);
        QCOMPARE(chosenName(), QStringLiteral("Bee"));
    }

    void emptyLineFailsToOpen()
    {
        RecordingPresenter presenter;
        connectTo(fixtureTables);
        list()->addItem(QString());

        perform({"key:End"});
        QCOMPARE(chosenName(), QString());
        // An empty name alone could also mean that nothing is chosen.
        QCOMPARE(list()->chosenRow(), list()->count() - 1);
        QCOMPARE(presenter.shown.size(), size_t(1));
        QCOMPARE(presenter.shown.front().text, QStringLiteral("ADOTable1: Missing TableName property."));
        QVERIFY(!window->ADOTable1->Active());
        // The grid is bound before the table is opened, so the binding stays although the opening
        // failed.
        QCOMPARE(window->DataSource1->DataSet(), window->ADOTable1);
    }

    // With no names, Backspace runs the command with none chosen: fields
    // emptied and the table closed, quietly, the grid's binding untouched.
    void backspaceInAnEmptyList()
    {
        RecordingPresenter presenter;
        connectTo({{"only", {"id"}}});
        // Opens the table and adds a field directly, without a run, so that there is something to
        // close and to empty while the grid is still bound to the query.
        window->ADOTable1->setTableName(QStringLiteral("only"));
        window->ADOTable1->open();
        window->ListBox2->addItem(QStringLiteral("id"));
        list()->clear();

        perform({"key:Backspace"});
        QVERIFY(presenter.shown.empty());
        QCOMPARE(window->ListBox2->count(), 0);
        QVERIFY(!window->ADOTable1->Active());
        QCOMPARE(window->DataSource1->DataSet(), window->ADOQuery1);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

KORVALO_GUI_TEST_MAIN(TestTableSelection)
#include "tst_tableselection.moc"
