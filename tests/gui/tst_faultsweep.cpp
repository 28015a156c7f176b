#include "GuiTest.h"

#include "app/Unit1.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "catalogue/TADOTable.h"
#include "odbc/Connection.h"
#include "odbc/OdbcApi.h"
#include "odbc/Statement.h"
#include "support/FaultDriver.h"
#include "support/FieldAccess.h"
#include "view/TDBGrid.h"
#include "view/TDataSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace {

using State = TDataSet::State;

constexpr int kRows = 600;

// The name of a row of the keyed table: for ids 50, 150, 250, … its id and a
// dot repeated past the 81 bytes a VARCHAR(20) is fetched into, so that
// those values are read again whole; short for the others. A prefix or
// another row's value never passes for it.
QString nameOf(int id)
{
    if (id % 100 != 50)
        return QStringLiteral("n%1").arg(id);
    return QStringLiteral("%1.").arg(id).repeated(60);
}

// What the user does, each from the state the ones before it leave.
enum class Action {
    Connect,
    ChooseKeyedTable,
    ChooseKeylessTable,
    IdleReading,
    ReadToTheEnd,
    PostEdit,
    Insert,
    Delete,
    Query,
    QueryWithParameter,
    SecondConnect,
    CloseWindow,
};

const std::vector<std::pair<Action, const char*>> actions = {
    {Action::Connect, "connect"},
    {Action::ChooseKeyedTable, "choose keyed table"},
    {Action::ChooseKeylessTable, "choose keyless table"},
    {Action::IdleReading, "idle reading"},
    {Action::ReadToTheEnd, "Ctrl+End"},
    {Action::PostEdit, "post edit"},
    {Action::Insert, "insert"},
    {Action::Delete, "delete"},
    {Action::Query, "query"},
    {Action::QueryWithParameter, "query with parameter"},
    {Action::SecondConnect, "second connect"},
    {Action::CloseWindow, "close window"},
};

struct FaultKind {
    const char* label;
    const char* state;
    enum Mode { At, From, Always } mode;
    // The calls for one attribute only ("" for all).
    const char* attribute;
    // A driver that lacks a feature or a clean-up that reports a failure:
    // the user must see nothing and the action must succeed.
    bool harmless;
    // Fails another call of the action and loses its diagnostic record, for
    // the diagnostics function, which no call reaches on its own.
    bool diagnosticsLost = false;
    // What the call does instead of failing (the fault driver's FAULTEFFECT).
    const char* effect = "";
};

const FaultKind failure{"fault", "HY000", FaultKind::At, "", false};
const FaultKind timeOut{"time-out", "HYT00", FaultKind::At, "", false};
const FaultKind linkLost{"link lost", "08S01", FaultKind::From, "", false};
const FaultKind unsupported{"not supported", "IM001", FaultKind::Always, "", true};
const FaultKind cleanUpFailure{"fault", "HY000", FaultKind::At, "", true};
const FaultKind noLoginTimeOut{"no log-in time-out", "HYC00", FaultKind::Always, "LOGIN_TIMEOUT", true};
const FaultKind noQueryTimeOut{"no query time-out", "HYC00", FaultKind::Always, "QUERY_TIMEOUT", true};
const FaultKind noBlocks{"no blocks", "HYC00", FaultKind::Always, "ROW_ARRAY_SIZE", true};
const FaultKind diagnosticsLost{"record lost", "HY000", FaultKind::At, "", false, true};
// Partial success: one row of a fetch fails alone; a fetch warns of cut
// values although its values are whole; a fetch gives a cut value's length
// as the bytes it copied; a SELECT run again during the action gives other
// rows (without its first). The last three must change nothing the user sees.
const FaultKind rowError{"row error", "HY000", FaultKind::At, "", false, false, "rowerror"};
const FaultKind truncationWarning{"truncation warning", "01004", FaultKind::Always, "", true, false, "warning"};
const FaultKind cutLength{"cut length as copied", "01004", FaultKind::Always, "", true, false, "cutlength"};
const FaultKind otherRows{"other rows when run again", "HY000", FaultKind::Always, "", true, false, "otherrows"};

// The calls whose failure the diagnostics case loses, the first an action makes.
const std::vector<std::string> diagnosedCalls = {"SQLDriverConnect", "SQLExecute", "SQLExecDirect", "SQLFetch"};

// Every ODBC function the program calls, with the fault kinds whose effects
// differ for it. A function added to odbc/OdbcApi.h fails
// everyFunctionHasARow until it is listed here.
const std::map<std::string, std::vector<FaultKind>> faultsByFunction = {
    {"SQLAllocHandle", {failure, linkLost}},
    {"SQLFreeHandle", {cleanUpFailure}},
    // Called once, when the program starts: no user action reaches it.
    {"SQLSetEnvAttr", {failure}},
    {"SQLSetConnectAttr", {failure, noLoginTimeOut}},
    {"SQLGetConnectAttr", {failure}},
    {"SQLDriverConnect", {failure, timeOut, linkLost}},
    {"SQLDisconnect", {cleanUpFailure}},
    // Reached only after another failure.
    {"SQLGetDiagRec", {diagnosticsLost}},
    // Asked only which row a record of a fetch is about, after a row the
    // driver could not read.
    {"SQLGetDiagField", {failure}},
    {"SQLGetInfo", {failure, linkLost}},
    {"SQLTables", {failure, timeOut}},
    {"SQLColumns", {failure, timeOut, unsupported}},
    {"SQLPrimaryKeys", {failure, unsupported}},
    {"SQLSpecialColumns", {failure, unsupported}},
    {"SQLExecDirect", {failure, timeOut, linkLost, otherRows}},
    {"SQLPrepare", {failure, linkLost, otherRows}},
    {"SQLExecute", {failure, timeOut, linkLost}},
    {"SQLNumResultCols", {failure}},
    {"SQLDescribeCol", {failure}},
    {"SQLColAttribute", {failure, unsupported}},
    {"SQLBindCol", {failure}},
    {"SQLFetch", {failure, timeOut, linkLost, rowError, truncationWarning, cutLength}},
    {"SQLGetData", {failure, linkLost}},
    // Re-reads a cut value inside its block, on drivers whose dialect says
    // so; the SQLite driver behind the fault driver reads it otherwise.
    {"SQLSetPos", {failure}},
    {"SQLSetStmtAttr", {failure, noQueryTimeOut, noBlocks}},
    {"SQLGetStmtAttr", {failure}},
    {"SQLMoreResults", {failure, unsupported}},
    {"SQLNumParams", {failure}},
    {"SQLDescribeParam", {failure, unsupported}},
    {"SQLBindParameter", {failure}},
    {"SQLRowCount", {failure}},
    {"SQLCloseCursor", {cleanUpFailure}},
    // Closing the cursor at the end of the rows reports a failure: an open
    // cursor may keep others from writing.
    {"SQLFreeStmt", {failure}},
    {"SQLEndTran", {failure, linkLost}},
};

// What a fault is aimed at: the function, or one attribute of it.
std::string targetOf(const std::string& function, const FaultKind& kind)
{
    return *kind.attribute ? function + ':' + kind.attribute : function;
}

// The planned (action, function, fault) cases that no fault can reach: the
// action makes the call, but never for the attribute the fault is aimed at,
// or makes none of the calls whose diagnostics the fault would lose.
struct Unreachable {
    // None for every action.
    std::vector<Action> actions;
    const char* function;
    const char* kind;
    const char* reason;
};

const std::vector<Unreachable> unreachable = {
    {{}, "SQLSetStmtAttr", "no blocks",
     "the SQLite dialect reads cut values row by row: every fetch asks for one row, which no driver refuses"},
    {{Action::IdleReading, Action::ReadToTheEnd, Action::CloseWindow}, "SQLSetStmtAttr", "no query time-out",
     "makes no statement; the time-out is set on a statement when it is made"},
    {{Action::CloseWindow}, "SQLGetDiagRec", "record lost",
     "neither connects, runs a statement nor fetches, the calls whose record is lost"},
};

// The functions no action makes a call of, here, behind the SQLite driver.
const std::map<std::string, const char*> calledByNoAction = {
    {"SQLGetConnectAttr", "the driver manager answers the autocommit mode itself, and the catalogue is asked only "
                          "of drivers with catalogues, which SQLite's is not"},
    {"SQLGetDiagField", "asks which row a record is about only after a row the driver could not read"},
    {"SQLSetPos", "re-reads cut values inside a block only where the dialect says so; SQLite's does not"},
    {"SQLMoreResults", "asked only after a result without rows, which no statement of the actions gives"},
    {"SQLCloseCursor", "cursors are closed with SQLFreeStmt; the function is only looked up"},
};

// The planned cases the sweep reaches, all actions together: an action that
// stops making a call it made loses its cases and changes the count.
constexpr int kReachedCases = 340;

std::vector<std::string> programFunctions()
{
    return {
#define KORVALO_FUNCTION_NAME(name) #name,
        KORVALO_ODBC_FUNCTIONS(KORVALO_FUNCTION_NAME)
#undef KORVALO_FUNCTION_NAME
    };
}

// The n-th calls to fail: the first, the second and the last of the action.
std::vector<std::string> attributeTargets()
{
    std::set<std::string> targets;
    for (const auto& [function, kinds] : faultsByFunction) {
        for (const FaultKind& kind : kinds) {
            if (*kind.attribute)
                targets.insert(targetOf(function, kind));
        }
    }
    return {targets.begin(), targets.end()};
}

std::vector<long> positions(const FaultKind& kind, long calls)
{
    if (kind.mode == FaultKind::Always)
        return {1};
    std::set<long> chosen{1, std::min(2L, calls), calls};
    return {chosen.begin(), chosen.end()};
}

QString keywords(const std::string& function, const FaultKind& kind, long position)
{
    if (kind.diagnosticsLost)
        return QStringLiteral("FAULT=%1;FAULTDIAG=lost").arg(QString::fromStdString(function));
    QString target = QString::fromStdString(function);
    if (*kind.attribute)
        target += QLatin1Char(':') + QLatin1String(kind.attribute);
    const QString mode = kind.mode == FaultKind::Always ? QStringLiteral("always")
                         : kind.mode == FaultKind::From ? QStringLiteral("from:%1").arg(position)
                                                        : QStringLiteral("at:%1").arg(position);
    QString text = QStringLiteral("FAULT=%1;FAULTSTATE=%2;FAULTMODE=%3").arg(target, QLatin1String(kind.state), mode);
    if (*kind.effect)
        text += QStringLiteral(";FAULTEFFECT=") + QLatin1String(kind.effect);
    return text;
}

} // namespace

Q_DECLARE_METATYPE(Action)

// Every ODBC call the program makes, failed once during every user action
// that makes it, through the fault driver and the real SQLite driver: the
// window always comes back, and nothing is half done.
class TestFaultSweep : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<RecordingPresenter> presenter;
    std::unique_ptr<TOstrelKorvalo> window;
    qsizetype rowsBefore = 0;
    // Handles of the fault driver in use before the case.
    long connectionsBefore = 0;
    // Calls of each function during each action, from a run without faults.
    std::map<Action, std::map<std::string, long>> callsDuring;
    int cases = 0;
    int reported = 0;
    std::map<std::string, int> casesPerFunction;
    std::set<std::pair<Action, QString>> pairs;
    std::set<QString> kinds;

    TADOTable* table() { return window->ADOTable1; }

    // The first call of the action whose diagnostics a fault can lose.
    const std::string* diagnosedCall(Action action)
    {
        for (const std::string& call : diagnosedCalls) {
            if (callsDuring[action][call] > 0)
                return &call;
        }
        return nullptr;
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

    void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    void chooseTable(const QString& name)
    {
        const QList<QListWidgetItem*> found = window->ListBox1->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        QTest::mouseClick(window->ListBox1->viewport(), Qt::LeftButton, {},
                          window->ListBox1->visualItemRect(found.front()).center());
    }

    QString cell(int row, int column) { return window->DBGrid1->model()->index(row, column).data().toString(); }

    std::string seen(const std::string& sql) { return database->firstText(sql); }

    QStringList tableNames()
    {
        QStringList names;
        for (int row = 0; row < window->ListBox1->count(); ++row)
            names << window->ListBox1->item(row)->text();
        names.sort();
        return names;
    }

    void openWindow()
    {
        QVERIFY(showMainWindow(presenter, window));
        window->Edit1->setText(faultdriver::connectionString(*database));
    }

    void startSession()
    {
        connectionsBefore = faultdriver::openConnections();
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE keyed (id INTEGER PRIMARY KEY, name VARCHAR(20))");
        database->exec("INSERT INTO keyed SELECT n, CASE WHEN n % 100 = 50 THEN replace(printf('%.*c', 60, 'x'), "
                       "'x', n || '.') ELSE 'n' || n END FROM " + numbersUpTo(Driver::SQLite, kRows));
        database->exec("CREATE TABLE loose (a INTEGER, b VARCHAR(20))");
        database->exec("INSERT INTO loose VALUES (1, 'one'), (1, 'one'), (2, NULL)");
        openWindow();
    }

    void endSession()
    {
        faultdriver::arm(QString());
        window.reset();
        presenter.reset();
        database.reset();
    }

    // Brings the window to where the action starts, without faults.
    void prepare(Action action)
    {
        if (action == Action::Connect)
            return;
        click(window->Button2);
        switch (action) {
        case Action::ChooseKeyedTable:
        case Action::ChooseKeylessTable:
            return;
        case Action::Query:
            window->Memo1->setPlainText(QStringLiteral("SELECT id, name FROM keyed WHERE id <= 10"));
            return;
        case Action::QueryWithParameter:
            window->Memo1->setPlainText(QStringLiteral("SELECT id, name FROM keyed WHERE :wanted IS NULL AND id <= 10"));
            return;
        default:
            break;
        }
        chooseTable(QStringLiteral("keyed"));
        window->DBGrid1->setFocus();
        rowsBefore = table()->recordCount();
        switch (action) {
        case Action::PostEdit:
            table()->fetchAll();
            key(Qt::Key_Right);
            type(QStringLiteral("edited"));
            break;
        case Action::Insert:
            table()->fetchAll();
            key(Qt::Key_Insert);
            type(QStringLiteral("9001"));
            key(Qt::Key_Tab);
            type(QStringLiteral("new"));
            break;
        case Action::Delete:
            table()->fetchAll();
            break;
        default:
            break;
        }
    }

    void perform(Action action)
    {
        switch (action) {
        case Action::Connect:
        case Action::SecondConnect:
            click(window->Button2);
            break;
        case Action::ChooseKeyedTable:
            chooseTable(QStringLiteral("keyed"));
            break;
        case Action::ChooseKeylessTable:
            chooseTable(QStringLiteral("loose"));
            break;
        case Action::IdleReading:
            QTRY_VERIFY_WITH_TIMEOUT(table()->allRowsRead() || !presenter->shown.empty(), 10000);
            break;
        case Action::ReadToTheEnd:
            key(Qt::Key_End, Qt::ControlModifier);
            break;
        case Action::PostEdit:
        case Action::Insert:
            key(Qt::Key_Down);
            break;
        case Action::Delete:
            key(Qt::Key_Delete, Qt::ControlModifier);
            break;
        case Action::Query:
        case Action::QueryWithParameter:
            click(window->Button1);
            break;
        case Action::CloseWindow:
            window->close();
            window.reset();
            break;
        }
    }

    // The action did all it does.
    void checkDone(Action action)
    {
        switch (action) {
        case Action::Connect:
        case Action::SecondConnect:
            QVERIFY(window->ADOConnection1->Connected());
            QCOMPARE(tableNames(), QStringList({"keyed", "loose"}));
            break;
        case Action::ChooseKeyedTable:
        case Action::ChooseKeylessTable:
            QVERIFY(table()->Active());
            QCOMPARE(window->ListBox2->count(), 2);
            QCOMPARE(table()->fieldCount(), 2);
            QVERIFY(table()->recordCount() > 0);
            QCOMPARE(cell(0, 0), QStringLiteral("1"));
            QCOMPARE(window->DataSource1->DataSet(), table());
            break;
        case Action::IdleReading:
        case Action::ReadToTheEnd:
            QVERIFY(table()->allRowsRead());
            QCOMPARE(table()->recordCount(), kRows);
            if (action == Action::ReadToTheEnd)
                QCOMPARE(table()->recNo(), kRows - 1);
            break;
        case Action::PostEdit:
            QCOMPARE(table()->state(), State::Browse);
            QCOMPARE(seen("SELECT name FROM keyed WHERE id = 1"), "edited");
            QCOMPARE(cell(0, 1), QStringLiteral("edited"));
            break;
        case Action::Insert:
            QCOMPARE(table()->state(), State::Browse);
            QCOMPARE(seen("SELECT name FROM keyed WHERE id = 9001"), "new");
            QCOMPARE(table()->recordCount(), kRows + 1);
            break;
        case Action::Delete:
            QCOMPARE(seen("SELECT COUNT(*) FROM keyed WHERE id = 1"), "0");
            QCOMPARE(table()->recordCount(), kRows - 1);
            QCOMPARE(cell(0, 0), QStringLiteral("2"));
            break;
        case Action::Query:
        case Action::QueryWithParameter:
            QVERIFY(window->ADOQuery1->Active());
            window->ADOQuery1->fetchAll();
            QCOMPARE(window->ADOQuery1->recordCount(), 10);
            break;
        case Action::CloseWindow:
            break;
        }
    }

    // The action failed: what the user had stays, and the data source holds
    // none of the change.
    void checkKept(Action action)
    {
        switch (action) {
        case Action::IdleReading:
        case Action::ReadToTheEnd:
            QVERIFY(table()->Active());
            QVERIFY(table()->recordCount() >= rowsBefore);
            break;
        case Action::PostEdit:
            QCOMPARE(table()->state(), State::Edit);
            QCOMPARE(table()->recNo(), 0);
            QCOMPARE(cell(0, 1), QStringLiteral("edited"));
            QCOMPARE(seen("SELECT name FROM keyed WHERE id = 1"), "n1");
            break;
        case Action::Insert:
            QCOMPARE(table()->state(), State::Insert);
            QCOMPARE(cell(table()->recNo(), 0), QStringLiteral("9001"));
            QCOMPARE(cell(table()->recNo(), 1), QStringLiteral("new"));
            QCOMPARE(seen("SELECT COUNT(*) FROM keyed WHERE id = 9001"), "0");
            break;
        case Action::Delete:
            QCOMPARE(seen("SELECT COUNT(*) FROM keyed WHERE id = 1"), "1");
            QCOMPARE(table()->recordCount(), kRows);
            QCOMPARE(cell(0, 0), QStringLiteral("1"));
            break;
        default:
            break;
        }
    }

    // Every row the keyed table shows is a row of the table with its own
    // values, whole, and no row between two shown is left out. A row being
    // edited or inserted holds what was typed.
    void checkShownRowsAreTheirOwn()
    {
        if (!window || !table()->Active() || table()->TableName() != QLatin1String("keyed"))
            return;
        const TField& id = fieldNamed(*table(), QStringLiteral("id"));
        const TField& name = fieldNamed(*table(), QStringLiteral("name"));
        int previous = 0;
        for (qsizetype row = 0; row < table()->recordCount(); ++row) {
            if (table()->state() != State::Browse && row == table()->recNo())
                continue;
            const CellView idCell = table()->cell(row, id);
            const CellView nameCell = table()->cell(row, name);
            const int rowId = QString::fromUtf8(idCell.text.data(), qsizetype(idCell.text.size())).toInt();
            const QString shown = QString::fromUtf8(nameCell.text.data(), qsizetype(nameCell.text.size()));
            const bool edited = rowId == 1 && shown == QLatin1String("edited");
            const bool inserted = rowId == 9001 && shown == QLatin1String("new");
            QVERIFY2(edited || inserted || shown == nameOf(rowId),
                     qPrintable(QStringLiteral("row %1, id %2: %3").arg(row).arg(rowId).arg(shown.left(40))));
            if (previous != 0 && previous <= kRows && rowId <= kRows)
                QVERIFY2(rowId == previous + 1, qPrintable(QStringLiteral("id %1 after %2").arg(rowId).arg(previous)));
            previous = rowId;
        }
    }

    // No transaction is left open on the window's connection, and no data
    // set holds more than its one statement.
    void checkNothingLeftOpen()
    {
        QVERIFY(faultdriver::openStatements() <= 2);
        if (!window || !window->ADOConnection1->Connected())
            return;
        SQLULEN autocommit = SQL_AUTOCOMMIT_OFF;
        QVERIFY(SQL_SUCCEEDED(odbc::api().SQLGetConnectAttr(window->ADOConnection1->odbc().handle(),
                                                            SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr)));
        QCOMPARE(autocommit, SQLULEN(SQL_AUTOCOMMIT_ON));
    }

    // The next actions work as if nothing had failed.
    void checkNextActionsSucceed(bool disconnectFailed)
    {
        if (!window)
            openWindow();
        const size_t messages = presenter->shown.size();
        window->Edit1->setText(faultdriver::connectionString(*database));
        click(window->Button2);
        chooseTable(QStringLiteral("keyed"));
        window->DBGrid1->setFocus();
        key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(presenter->shown.size(), messages);
        QCOMPARE(table()->recordCount(), std::stoi(seen("SELECT COUNT(*) FROM keyed")));
        window->close();
        window.reset();
        QCOMPARE(faultdriver::openStatements(), 0);
        // A connection whose disconnect failed stays with the driver manager,
        // which then refuses to free it; nothing the program can change.
        if (!disconnectFailed)
            QCOMPARE(faultdriver::openConnections(), connectionsBefore);
    }

private slots:
    void initTestCase()
    {
        for (const auto& [action, name] : actions) {
            startSession();
            prepare(action);
            faultdriver::arm(QString());
            perform(action);
            for (const std::string& function : programFunctions())
                callsDuring[action][function] = faultdriver::calls(function.c_str());
            QVERIFY2(presenter->shown.empty(), name);
            checkDone(action);
            endSession();
            // The calls for one attribute, counted by a fault armed past the
            // last call's number, so that none fails.
            for (const std::string& target : attributeTargets()) {
                startSession();
                prepare(action);
                faultdriver::arm(QStringLiteral("FAULT=%1;FAULTSTATE=HY000;FAULTMODE=at:%2")
                                     .arg(QString::fromStdString(target))
                                     .arg(std::numeric_limits<long>::max()));
                perform(action);
                callsDuring[action][target] = faultdriver::matched();
                faultdriver::arm(QString());
                QVERIFY2(presenter->shown.empty(), name);
                endSession();
            }
        }
    }

    void cleanupTestCase()
    {
        QStringList unreached;
        for (const std::string& function : programFunctions()) {
            if (!casesPerFunction.count(function))
                unreached << QString::fromStdString(function);
        }
        qInfo("fault sweep: %d cases: %zu (action, function) pairs over %zu actions and %zu functions, "
              "%zu fault kinds; %d reported to the user, the rest absorbed; not reached by any action: %s",
              cases, pairs.size(), actions.size(), casesPerFunction.size(), kinds.size(), reported,
              qPrintable(unreached.join(u' ')));
    }

    void init() { faultdriver::arm(QString()); }

    void cleanup() { endSession(); }

    void everyFunctionHasARow()
    {
        for (const std::string& function : programFunctions())
            QVERIFY2(faultsByFunction.count(function), function.c_str());
    }

    // Every planned (action, function, fault) is reached, or listed above as
    // not reachable: a fault that can no longer be reached, or a listed one
    // that now can, fails here instead of dropping out of the sweep.
    void everyPlannedFaultIsReachedOrListed()
    {
        int reached = 0;
        QStringList wrong;
        std::set<std::tuple<Action, std::string, std::string>> listed;
        for (const Unreachable& entry : unreachable) {
            for (const auto& [action, actionName] : actions) {
                if (entry.actions.empty() || std::count(entry.actions.begin(), entry.actions.end(), action))
                    listed.emplace(action, entry.function, entry.kind);
            }
        }
        for (const auto& [action, actionName] : actions) {
            for (const auto& [function, kinds] : faultsByFunction) {
                if (callsDuring[action][function] == 0 && function != "SQLGetDiagRec")
                    continue;
                for (const FaultKind& kind : kinds) {
                    const bool reachable = kind.diagnosticsLost ? diagnosedCall(action) != nullptr
                                                                : callsDuring[action][targetOf(function, kind)] > 0;
                    const bool isListed = listed.erase({action, function, kind.label}) > 0;
                    const QString name = QStringLiteral("%1 / %2 / %3").arg(QLatin1String(actionName),
                                                                             QString::fromStdString(function),
                                                                             QLatin1String(kind.label));
                    if (reachable == isListed)
                        wrong << name + (reachable ? QStringLiteral(": listed but reached") : QStringLiteral(": not reached"));
                    reached += reachable;
                }
            }
        }
        for (const auto& [function, kinds] : faultsByFunction) {
            const bool called = std::any_of(actions.begin(), actions.end(),
                                            [&](const auto& action) {
                                                // Reached only after another call failed.
                                                if (function == "SQLGetDiagRec")
                                                    return diagnosedCall(action.first) != nullptr;
                                                return callsDuring[action.first][function] > 0;
                                            });
            if (called == bool(calledByNoAction.count(function)))
                wrong << QString::fromStdString(function)
                             + (called ? QStringLiteral(": listed but called") : QStringLiteral(": called by no action"));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY2(listed.empty(), "a listed case whose action does not make the call at all");
        QCOMPARE(reached, kReachedCases);
    }

    void sweep_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("faultKeywords");
        QTest::addColumn<long>("position");
        QTest::addColumn<bool>("harmless");
        QTest::addColumn<QString>("kind");
        // A failed disconnect leaves its connection with the driver manager,
        // which from then on keeps the driver's environment and so makes
        // fewer calls: those cases run last.
        for (const bool disconnects : {false, true}) {
        for (const auto& [action, actionName] : actions) {
            for (const std::string& function : programFunctions()) {
                if ((function == "SQLDisconnect") != disconnects)
                    continue;
                const long calls = callsDuring[action][function];
                auto row = faultsByFunction.find(function);
                if (row == faultsByFunction.end())
                    continue;
                for (const FaultKind& kind : row->second) {
                    if (kind.diagnosticsLost) {
                        if (const std::string* diagnosed = diagnosedCall(action))
                            QTest::addRow("%s / %s / %s of %s", actionName, function.c_str(), kind.label,
                                          diagnosed->c_str())
                                << action << QString::fromStdString(function) << keywords(*diagnosed, kind, 1)
                                << 1L << kind.harmless << QString::fromLatin1(kind.label);
                        continue;
                    }
                    if (calls == 0 || callsDuring[action][targetOf(function, kind)] == 0)
                        continue;
                    for (long position : positions(kind, calls)) {
                        QTest::addRow("%s / %s / %s %ld of %ld", actionName, function.c_str(), kind.label,
                                      position, calls)
                            << action << QString::fromStdString(function) << keywords(function, kind, position)
                            << position << kind.harmless << QString::fromLatin1(kind.label);
                    }
                }
            }
        }
        }
    }

    void sweep()
    {
        QFETCH(Action, action);
        QFETCH(QString, function);
        QFETCH(QString, faultKeywords);
        QFETCH(long, position);
        QFETCH(bool, harmless);
        QFETCH(QString, kind);
        startSession();
        prepare(action);
        faultdriver::arm(faultKeywords);
        perform(action);
        const long matched = faultdriver::matched();
        faultdriver::arm(QString());
        QVERIFY2(matched >= position, "the fault was not reached");
        ++cases;
        ++casesPerFunction[function.toStdString()];
        pairs.emplace(action, function);
        kinds.insert(kind);

        QVERIFY(presenter->shown.size() <= 1);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        checkShownRowsAreTheirOwn();
        if (presenter->shown.empty()) {
            checkDone(action);
        } else {
            ++reported;
            QVERIFY2(!harmless, qPrintable(presenter->shown.front().text));
            QVERIFY(!presenter->shown.front().busyCursor);
            // Without the driver's record the program still names the call.
            const QString expected = kind == QLatin1String(diagnosticsLost.label)
                                         ? faultKeywords.section(QLatin1Char(';'), 0, 0).section(QLatin1Char('='), 1)
                                               + QStringLiteral(" failed")
                                         : QStringLiteral("[Fault driver]");
            QVERIFY2(presenter->shown.front().text.contains(expected), qPrintable(presenter->shown.front().text));
            // A row that failed alone is told with the driver's message for it.
            if (kind == QLatin1String(rowError.label)) {
                const QString rowMessage = QStringLiteral("Injected error in one row of SQLFetch");
                QCOMPARE(presenter->shown.front().text.count(rowMessage), 1);
            }
            checkKept(action);
        }
        checkNothingLeftOpen();
        checkNextActionsSucceed(function == QStringLiteral("SQLDisconnect"));
    }
};

KORVALO_GUI_TEST_MAIN(TestFaultSweep)
#include "tst_faultsweep.moc"
