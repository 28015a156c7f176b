#include "GuiTest.h"

#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/Failure.h"
#include "support/HangGuard.h"
#include "support/SpillTrace.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QTimer>

#include <memory>

namespace {

// A recursive query without its stop condition: rows for ever.
QString endlessQuery()
{
    return perDriver(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                                    "SELECT i, printf('%-200d', i) AS padded FROM c"),
                     QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
                                    "SELECT i, rpad(CAST(i AS text), 200) AS padded FROM c"),
                     QString());
}

constexpr size_t kBudget = size_t(8) << 20;

} // namespace

// A result without end neither fills the memory nor the disk by itself, and
// a read to its end that the user asked for stops at Esc.
class TestEndlessResult : public QObject {
    Q_OBJECT
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TOstrelKorvalo> window;
    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<SpillFolder> spill;

    void runEndlessQuery()
    {
        TADOQuery* query = window->ADOQuery1;
        window->ADOConnection1->setConnectionString(database->connectionString());
        query->close();
        query->setRowMemoryBudget(kBudget);
        query->setSQL({endlessQuery()});
        window->DataSource1->setDataSet(query);
        query->open();
        window->DBGrid1->setFocus();
        QVERIFY(window->DBGrid1->hasFocus());
    }

private slots:
    void initTestCase()
    {
        // The server stops a recursion at its depth limit, and the driver
        // holds a whole result before the first row.
        if (currentDriver() == Driver::MariaDB)
            QSKIP("MariaDB ends every recursive query, and holds its result whole");
    }

    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        // In a rollback journal an open reader would lock the file, and a
        // query that cannot read on after its last row is read to its end.
        if (currentDriver() == Driver::SQLite)
            QCOMPARE(database->firstText("PRAGMA journal_mode = WAL"), std::string("wal"));
        // Made after the database, whose files stay out of it.
        spill = std::make_unique<SpillFolder>();
        QVERIFY(showMainWindow(presenter, window));
    }

    void cleanup()
    {
        window.reset();
        presenter.reset();
        database.reset();
        spill.reset();
    }

    void leftAloneItHoldsItsMemoryBudgetAndSpillsNothing()
    {
        runEndlessQuery();
        QTest::qWait(2000);
        const qsizetype rows = window->ADOQuery1->recordCount();
        QTest::qWait(1000);
        QCOMPARE(window->ADOQuery1->recordCount(), rows);
        // 200 characters a row: the budget holds some tens of thousands.
        QVERIFY2(rows > 1000 && rows < qsizetype(kBudget / 200), qPrintable(QString::number(rows)));
        QCOMPARE(heldFilesIn(spill->path()), QStringList());
        QVERIFY(presenter->shown.empty());
    }

    void escStopsCtrlEndAndSaysSoAfterwards()
    {
        runEndlessQuery();
        TADOQuery* query = window->ADOQuery1;
        const qsizetype before = query->recordCount();
        bool busyWhileReading = false;
        QTimer::singleShot(400, [&] {
            busyWhileReading = QGuiApplication::overrideCursor() != nullptr;
            device::press(Qt::Key_Escape);
        });
        {
            // Unstopped, it reads until the disk's reserve.
            const HangGuard guard("Ctrl+End on an endless result, Esc pressed", std::chrono::seconds(60));
            device::press(Qt::Key_End, Qt::ControlModifier);
        }
        QVERIFY(busyWhileReading);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(presenter->shown.size(), size_t(1));
        QVERIFY2(presenter->shown[0].text.contains(QStringLiteral("Reading was stopped (Esc) after")),
                 qPrintable(presenter->shown[0].text));
        QVERIFY(!presenter->shown[0].busyCursor);
        const qsizetype rows = query->recordCount();
        QVERIFY2(rows > before, qPrintable(QString::number(rows)));
        QCOMPARE(query->recNo(), rows - 1);
        // Nothing reads on behind it; what needs every row says why not.
        QTest::qWait(300);
        QCOMPARE(query->recordCount(), rows);
        const QString message = failure([&] { query->requireAllRows(); });
        QVERIFY2(message.contains(QStringLiteral("Reading was stopped (Esc)")), qPrintable(message));
        // Esc again is the grid's own.
        device::press(Qt::Key_Escape);
        QCOMPARE(presenter->shown.size(), size_t(1));
        query->close();
        QCOMPARE(heldFilesIn(spill->path()), QStringList());
    }
};

KORVALO_GUI_TEST_MAIN(TestEndlessResult)
#include "tst_endlessresult.moc"
