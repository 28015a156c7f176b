/*
 * Reads the main window, a message box and a value window through Qt's accessibility interfaces
 * and compares what they say with what is shown. collect and spoken walk the interface tree, the
 * first to look a control up by its object, the second to list roles and names. Each test gets a
 * fresh database and window from init; one that needs rows must open the table or the query before
 * it asks for the grid's cells. Each call of tree() walks again, so it sees the window as it is
 * then.
 */
#include "GuiTest.h"

#include "app/MessagePresenter.h"
#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "view/DataPresenter.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"
#include "view/ValueWindow.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <map>
#include <memory>

namespace {

// Every interface under this one, by the object it stands for (cells and
// headers have none and are reached through the table).
void collect(QAccessibleInterface* node, std::map<QObject*, QAccessibleInterface*>& found, int depth = 0)
{
    // The window stands at depth 0, so nine levels are read; a control nested deeper would be
    // missing from the map. A null child ends its branch here.
    if (!node || depth > 8)
        return;
    if (node->object())
        found.emplace(node->object(), node);
    for (int child = 0; child < node->childCount(); ++child)
        collect(node->child(child), found, depth + 1);
}

// The texts and roles of the interfaces under this one.
QStringList spoken(QAccessibleInterface* node, int depth = 0)
{
    QStringList said;
    if (!node || depth > 8)
        return said;
    // Each entry is the role's number, a colon and the name, parents before children, so that a
    // test can ask for a role and a text together and is not satisfied by the same text on another
    // kind of control.
    said << QString::number(int(node->role())) + QLatin1Char(':') + node->text(QAccessible::Name);
    for (int child = 0; child < node->childCount(); ++child)
        said << spoken(node->child(child), depth + 1);
    return said;
}

} // namespace

// What a screen reader learns from the window: each control's name and role
// from the accessibility tree, the grid's cells, current cell and row state,
// and the texts and buttons of message boxes and the value window.
class TestAccessibility : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<RecordingPresenter> presenter;

    std::map<QObject*, QAccessibleInterface*> tree()
    {
        std::map<QObject*, QAccessibleInterface*> found;
        collect(QAccessible::queryAccessibleInterface(window.get()), found);
        return found;
    }

    // What the row header of a row reads: the indicator's state.
    QString rowState(int row)
    {
        // operator[] gives null for a grid the walk did not reach, and the loop below then does
        // not run.
        QAccessibleInterface* table = tree()[window->DBGrid1];
        int seen = 0;
        for (int child = 0; table && child < table->childCount(); ++child) {
            QAccessibleInterface* node = table->child(child);
            // The role is tested first, so seen counts row headers only. For row 1 the first
            // header compares 0 and raises seen to 1, and the second one matches.
            if (node->role() == QAccessible::RowHeader && seen++ == row)
                return node->text(QAccessible::Name);
        }
        // Not an empty string, because the header of a row that is not current reads empty and a
        // missing header must not pass for it.
        return QStringLiteral("<no row header>");
    }

    QAccessibleTableInterface* grid()
    {
        QAccessibleInterface* table = tree()[window->DBGrid1];
        return table ? table->tableInterface() : nullptr;
    }

    void showTable()
    {
        window->ADOConnection1->setConnectionString(database->connectionString());
        window->ADOTable1->setTableName(QStringLiteral("t"));
        window->DataSource1->setDataSet(window->ADOTable1);
        window->ADOTable1->open();
        // device::press and device::type send keys to the focused window, which hands them to its
        // focus widget, so the grid must have the focus before a test types.
        window->DBGrid1->setFocus();
    }

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), note TEXT, data BLOB)");
        // The second row's NULL memo is what theGridReadsWhatIsShown tells apart from the first
        // row's text: "(Memo)" against "(MEMO)".
        database->exec("INSERT INTO t VALUES (1, 'apple', 'long', x'00'), (2, 'pear', NULL, NULL)");
        QVERIFY(showMainWindow(presenter, window));
    }
    void cleanup()
    {
        // Spelled out because the members would otherwise go in reverse order of declaration, the
        // presenter before the window.
        window.reset();
        presenter.reset();
        database.reset();
    }

    void eachControlIsNamed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("connection string") << "Edit1" << "Connectionstring:" << int(QAccessible::EditableText);
        QTest::newRow("table list") << "ListBox1" << "Table Names" << int(QAccessible::List);
        QTest::newRow("field list") << "ListBox2" << "Field Names" << int(QAccessible::List);
        QTest::newRow("SQL editor") << "Memo1" << "SQL Query" << int(QAccessible::EditableText);
        QTest::newRow("grid") << "DBGrid1" << "Rows" << int(QAccessible::Table);
        QTest::newRow("Connect") << "Button2" << "Connect" << int(QAccessible::Button);
        QTest::newRow("Query") << "Button1" << "Query" << int(QAccessible::Button);
    }
    void eachControlIsNamed()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        auto* widget = window->findChild<QWidget*>(control);
        QVERIFY(widget);
        const auto found = tree();
        const auto node = found.find(widget);
        QVERIFY2(node != found.end(), "reached from the window");
        QCOMPARE(node->second->text(QAccessible::Name), name);
        QCOMPARE(int(node->second->role()), role);
    }

    // No control that takes the focus is left without a name.
    void noFocusableControlIsNameless()
    {
        for (const auto& [object, node] : tree()) {
            auto* widget = qobject_cast<QWidget*>(object);
            // StrongFocus and WheelFocus contain the TabFocus bit, so the mask takes in the
            // controls that the Tab key reaches and passes over click-only ones. The cast gives
            // null for objects that are not widgets.
            if (widget && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus))
                QVERIFY2(!node->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
        }
    }

    // The cells read as they are shown, the current one has the focus, and
    // the row header of the current row tells its state.
    void theGridReadsWhatIsShown()
    {
        showTable();
        QAccessibleTableInterface* table = grid();
        QVERIFY(table);
        QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("apple"));
        QCOMPARE(table->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("(MEMO)"));
        QCOMPARE(table->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("(BYTES)"));
        QCOMPARE(table->cellAt(1, 2)->text(QAccessible::Name), QStringLiteral("(Memo)"));
        QCOMPARE(table->columnDescription(1), QStringLiteral("name"));
        device::press(Qt::Key_Down);
        device::press(Qt::Key_Right);
        QVERIFY(table->cellAt(1, 1)->state().focused);
        QVERIFY(!table->cellAt(0, 1)->state().focused);
        QCOMPARE(rowState(1), QStringLiteral("browsing"));
        QCOMPARE(rowState(0), QString());
        device::type(QStringLiteral("plum"));
        QCOMPARE(rowState(1), QStringLiteral("editing"));
        device::press(Qt::Key_Escape);
        device::press(Qt::Key_Escape);
        device::press(Qt::Key_Insert);
        // The new row stands at the current position, so the header that read "editing" now reads
        // "inserting".
        QCOMPARE(rowState(1), QStringLiteral("inserting"));
        QCOMPARE(table->cellAt(1, 1)->text(QAccessible::Description), QString());
    }

    // A cell that takes no typing says so, as a result that cannot be
    // changed does for each of its cells.
    void aReadOnlyResultReadsAsReadOnly()
    {
        window->ADOConnection1->setConnectionString(database->connectionString());
        // Each row of a GROUP BY stands for a group and not for one row of t, so a change would
        // have no row to go to; even the plain name column reads as read-only.
        window->ADOQuery1->setSQL({QStringLiteral("SELECT name, count(*) AS n FROM t GROUP BY name")});
        window->DataSource1->setDataSet(window->ADOQuery1);
        window->ADOQuery1->open();
        QAccessibleTableInterface* table = grid();
        QVERIFY(table);
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("apple"));
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Description), QStringLiteral("read-only"));
        QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Description), QStringLiteral("read-only"));
    }

    // The program's own message box, as the user meets it.
    void aMessageBoxReadsItsTextAndButton()
    {
        // Takes the recorder out, so that current() below is the presenter that puts up a real
        // box.
        MessagePresenter::install(nullptr);
        QStringList said;
        // Queued before showError, which does not return until the box is closed: the timer fires
        // in the box's own event loop, reads the box and closes it. said can be captured by
        // reference because this function is still waiting there.
        QTimer::singleShot(0, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            said = spoken(QAccessible::queryAccessibleInterface(box));
            box->close();
        });
        MessagePresenter::current().showError(QStringLiteral("Korvalo"), QStringLiteral("Lost connection to server."));
        QVERIFY2(said.contains(QStringLiteral("%1:Lost connection to server.").arg(int(QAccessible::StaticText))),
                 qPrintable(said.join(QLatin1Char('\n'))));
        QVERIFY2(said.contains(QStringLiteral("%1:OK").arg(int(QAccessible::Button))), qPrintable(said.join(QLatin1Char('\n'))));
    }

    void theValueWindowReadsItsValueAndLength()
    {
        ValueWindow value(ShownValue{QStringLiteral("name"), std::string("apple"), false});
        value.show();
        const QStringList said = spoken(QAccessible::queryAccessibleInterface(&value));
        QVERIFY2(said.contains(QStringLiteral("%1:Value of name").arg(int(QAccessible::EditableText))),
                 qPrintable(said.join(QLatin1Char('\n'))));
        QVERIFY2(said.contains(QStringLiteral("%1:Close").arg(int(QAccessible::Button))), qPrintable(said.join(QLatin1Char('\n'))));
        auto* text = value.findChild<QPlainTextEdit*>();
        QVERIFY(text);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(text);
        QCOMPARE(node->text(QAccessible::Value), QStringLiteral("apple"));
        // The length the window shows is also the text's description, so it can be heard with the
        // value.
        QCOMPARE(node->text(QAccessible::Description), value.lengthText());
    }
};

KORVALO_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
