/*
 * Drives the main window's Connect button with real widgets and checks what the user would see
 * after a failed and a successful connection. Each test starts with a fresh window whose lists
 * already hold stale entries, so that clearing them leaves a trace. A hook on the first list's
 * model notes the cursor at that moment, and a recording presenter stands in for error boxes. The
 * last test destroys the window while a table is still open.
 */
#include "GuiTest.h"

#include "app/Unit1.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "support/DriverTest.h"
#include "support/UnknownDataSource.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace {


} // namespace

// Pressing Connect in the window: the busy cursor while it runs, the lists
// refilled without reporting a selection, the error box over the normal cursor.
class TestConnect : public QObject {
    Q_OBJECT

    std::unique_ptr<TOstrelKorvalo> window;
    // Stays empty until the list is reset, so comparing it with the wait cursor also fails when
    // the list was never cleared.
    std::optional<Qt::CursorShape> cursorWhileClearing;

    void pressConnect(const QString& connectionString)
    {
        window->Edit1->setText(connectionString);
        QTest::mouseClick(window->Button2, Qt::LeftButton);
    }

private slots:
    void init()
    {
        window = std::make_unique<TOstrelKorvalo>();
        window->ListBox1->addItems({QStringLiteral("stale1"), QStringLiteral("stale2")});
        // A selected row is what makes the later signal counts meaningful: clearing the list would
        // normally report the change of current row.
        window->ListBox1->setCurrentRow(1);
        window->ListBox2->addItem(QStringLiteral("stale field"));
        cursorWhileClearing.reset();
        // Connected after the stale rows are added. The slot runs directly inside the reset, so it
        // sees the cursor in force while the connect is still working.
        connect(window->ListBox1->model(), &QAbstractItemModel::modelReset, this, [this] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            cursorWhileClearing = cursor ? cursor->shape() : Qt::ArrowCursor;
        });
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup() { window.reset(); }

    void failedConnectShowsTheDriverManagersMessage_data()
    {
        addUnknownDataSourceRows();
    }

    void failedConnectShowsTheDriverManagersMessage()
    {
        QFETCH(QString, connectionString);
        RecordingPresenter presenter;
        // The spy starts after the stale row was selected, so it counts only changes that pressing
        // Connect reports.
        QSignalSpy selection(window->ListBox1, &QListWidget::currentRowChanged);
        pressConnect(connectionString);

        // QCOMPARE leaves the test on a mismatch, so front() below is not reached with an empty
        // vector.
        QCOMPARE(presenter.shown.size(), size_t(1));
        QCOMPARE(presenter.shown.front().caption, QStringLiteral("Korvalo"));
        QCOMPARE(presenter.shown.front().text, noDataSourceMessage + QLatin1Char('.'));
        QVERIFY2(!presenter.shown.front().busyCursor, "the box must come up over the normal cursor");
        QCOMPARE(cursorWhileClearing, std::optional(Qt::WaitCursor));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(window->ListBox1->count(), 0);
        QCOMPARE(window->ListBox2->count(), 0);
        QCOMPARE(selection.count(), 0);
        QVERIFY(!window->ADOConnection1->Connected());
    }

    void connectListsTheTables()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE beta (id INTEGER)");
        database.exec("CREATE TABLE alpha (id INTEGER)");
        RecordingPresenter presenter;
        QSignalSpy selection(window->ListBox1, &QListWidget::currentRowChanged);
        pressConnect(database.connectionString());

        QVERIFY(presenter.shown.empty());
        QVERIFY(window->ADOConnection1->Connected());
        QStringList listed;
        for (int row = 0; row < window->ListBox1->count(); ++row)
            listed << window->ListBox1->item(row)->text();
        // Sorted here so that the check covers which tables are listed, not the order they come
        // in.
        listed.sort();
        QCOMPARE(listed, QStringList({"alpha", "beta"}));
        QCOMPARE(window->ListBox1->currentRow(), -1);
        QCOMPARE(window->ListBox2->count(), 0);
        QCOMPARE(selection.count(), 0);
        QCOMPARE(cursorWhileClearing, std::optional(Qt::WaitCursor));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // The data sets go before the connection they use, which closes last
    // (the sanitizer build catches a wrong order).
    void closingTheWindowWhileATableIsOpen()
    {
        ScratchDatabase database;
        database.exec("CREATE TABLE alpha (id INTEGER)");
        RecordingPresenter presenter;
        pressConnect(database.connectionString());
        window->ADOTable1->setTableName(QStringLiteral("alpha"));
        window->ADOTable1->open();
        QVERIFY(window->ADOTable1->Active());

        // Closing only hides the window, as the unique_ptr still owns it; the reset destroys it
        // along with the open table. The presenter outlives both steps and so records an error box
        // raised during either. The reset in cleanup then finds an empty pointer and does nothing.
        window->close();
        window.reset();
        QVERIFY(presenter.shown.empty());
    }
};

KORVALO_GUI_TEST_MAIN(TestConnect)
#include "tst_connect.moc"
