#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "odbc/Connection.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"

#include <QTest>

#include <cctype>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace {

constexpr unsigned kSeed = 20240611;
constexpr int kSteps = 1000;

// A row as both sides see it: id -> (a, b).
using Row = std::pair<CellValue, CellValue>;
using Table = std::map<long long, Row>;

// The table's rows by a column that tells them apart.
Table snapshot(odbc::Connection& connection, const std::string& id = "id")
{
    odbc::Statement statement = connection.statement();
    statement.execDirect("SELECT " + id + ", a, b FROM t");
    Table rows;
    while (statement.fetch()) {
        const long long id = std::stoll(statement.text(1).value());
        CellValue a = statement.text(2);
        rows[id] = {std::move(a), statement.text(3)};
    }
    return rows;
}

std::string literal(const CellValue& value)
{
    return value ? "'" + *value + "'" : "NULL";
}

// How many rows differ between two states of the table.
int differences(const Table& expected, const Table& actual)
{
    int count = 0;
    for (const auto& [id, row] : expected) {
        const auto found = actual.find(id);
        count += found == actual.end() || found->second != row;
    }
    for (const auto& [id, row] : actual)
        count += !expected.count(id);
    return count;
}

// Korvalo's user and another user change one table in turns, at random with
// a fixed seed. The other user's changes include ones that only a case or a
// trailing blank tells apart. After every step of Korvalo's user the table
// must be exactly what the step may make of it: a change of the other user
// that the data set did not see is a conflict that must be refused (with no
// row changed), and an accepted post changes exactly its own row.
class Interleaving {
public:
    explicit Interleaving(ScratchDatabase& database)
        : database_(database), table_(connection_), random_(kSeed)
    {
        // SQLite compares like MariaDB's default where a column says so.
        const char* collation = currentDriver() == Driver::SQLite ? " COLLATE NOCASE" : "";
        database_.exec(std::string("CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(40)") + collation
                       + ", b INTEGER)");
        for (int id = 1; id <= 8; ++id)
            database_.exec("INSERT INTO t VALUES (" + std::to_string(id) + ", 'v" + std::to_string(id) + "', "
                           + std::to_string(id * 10) + ")");
        nextId_ = 9;
        connection_.setConnectionString(database_.connectionString());
        table_.setTableName(QStringLiteral("t"));
        reread();
    }

    void run(int steps)
    {
        for (step_ = 0; step_ < steps && !QTest::currentTestFailed(); ++step_) {
            switch (pick(10)) {
            case 0: case 1: case 2: othersStep(); break;
            case 3: case 4: case 5: edit(); break;
            case 6: append(); break;
            case 7: remove(); break;
            case 8: reread(); break;
            default: othersStep(); edit(); break;
            }
        }
    }

    int conflictsMade = 0;
    int conflictsDetected = 0;
    int falseRefusals = 0;
    int rowsWronglyChanged = 0;

private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
    std::string tag() { return std::to_string(step_); }
    // Appending keeps GCC 12 from a false -Wrestrict on "x" + std::string&&.
    std::string tagged(const char* prefix)
    {
        std::string text(prefix);
        text += tag();
        return text;
    }

    void reread()
    {
        table_.close();
        table_.open();
        table_.fetchAll();
        QVERIFY(table_.canModify());
    }

    // The other user: changes a value (sometimes only its case or a
    // trailing blank), adds a row or deletes one.
    void othersStep()
    {
        const Table now = snapshot(database_.connection());
        const int kind = pick(5);
        if (kind == 0 || now.empty()) {
            const long long id = nextId_++;
            database_.exec("INSERT INTO t VALUES (" + std::to_string(id) + ", 'o" + tag() + "', 1)");
            othersNewIds_.insert(id);
            return;
        }
        auto row = now.begin();
        std::advance(row, pick(int(now.size())));
        const std::string id = std::to_string(row->first);
        const CellValue& a = row->second.first;
        switch (kind) {
        case 1: database_.exec("DELETE FROM t WHERE id = " + id); break;
        case 2: database_.exec("UPDATE t SET b = " + std::to_string(pick(1000)) + " WHERE id = " + id); break;
        case 3: {
            std::string changed = a.value_or("x");
            for (char& c : changed)
                c = char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
            database_.exec("UPDATE t SET a = " + literal(changed) + " WHERE id = " + id);
            break;
        }
        default:
            database_.exec("UPDATE t SET a = " + literal(a.value_or("x") + " ") + " WHERE id = " + id);
            break;
        }
    }

    // A row of the data set, chosen at random; -1 when it is empty.
    qsizetype someRow()
    {
        if (table_.recordCount() == 0)
            return -1;
        const qsizetype row = pick(int(table_.recordCount()));
        table_.setRecNo(row);
        return row;
    }

    CellValue shown(qsizetype row, const char* field) const
    {
        return table_.cell(row, fieldNamed(table_, QString::fromLatin1(field))).value();
    }

    long long idOf(qsizetype row) const { return std::stoll(shown(row, "id").value()); }

    // Runs a write of Korvalo's user and checks the table against what the
    // write may make of it.
    template <typename Write>
    void check(bool conflict, const Table& before, const Table& ifAccepted, Write write, const char* what)
    {
        bool refused = false;
        try {
            write();
        } catch (const std::exception& error) {
            refused = true;
            if (!conflict)
                qWarning("step %d: %s refused without a conflict: %s", step_, what, error.what());
        }
        const Table after = snapshot(database_.connection());
        conflictsMade += conflict;
        conflictsDetected += conflict && refused;
        falseRefusals += !conflict && refused;
        const int wrong = differences(refused ? before : ifAccepted, after);
        if (wrong || (conflict && !refused))
            qWarning("step %d: %s %s, %d rows differ from what it may leave", step_, what,
                     refused ? "refused" : "accepted", wrong);
        rowsWronglyChanged += wrong;
    }

    void edit()
    {
        const qsizetype row = someRow();
        if (row < 0)
            return;
        const long long id = idOf(row);
        const bool onA = pick(2) == 0;
        const char* name = onA ? "a" : "b";
        const CellValue mine = onA ? CellValue(tagged("k")) : CellValue(std::to_string(100000 + step_));
        const Table before = snapshot(database_.connection());
        const bool conflict = !holdsWhatIsShown(before, row);
        Table accepted = before;
        if (!conflict)
            (onA ? accepted[id].first : accepted[id].second) = mine;
        check(conflict, before, accepted, [&] {
            table_.edit();
            table_.setFieldValue(fieldNamed(table_, QString::fromLatin1(name)), mine);
            table_.post();
        }, "edit");
        if (table_.state() != TDataSet::State::Browse)
            table_.cancel();
        else
            QCOMPARE(shown(table_.recNo(), name), mine);
    }

    void append()
    {
        // A key the other user has added unseen collides; else a new one.
        std::vector<long long> unseen;
        for (long long id : othersNewIds_) {
            if (!seenIds().count(id))
                unseen.push_back(id);
        }
        const bool collide = !unseen.empty() && pick(2) == 0;
        const long long id = collide ? unseen[size_t(pick(int(unseen.size())))] : nextId_++;
        const Table before = snapshot(database_.connection());
        const bool conflict = before.count(id) > 0;
        Table accepted = before;
        accepted[id] = {CellValue(tagged("n")), CellValue("7")};
        check(conflict, before, accepted, [&] {
            table_.append();
            table_.setFieldValue(fieldNamed(table_, QStringLiteral("id")), std::to_string(id));
            table_.setFieldValue(fieldNamed(table_, QStringLiteral("a")), tagged("n"));
            table_.setFieldValue(fieldNamed(table_, QStringLiteral("b")), std::string("7"));
            table_.post();
        }, "append");
        if (table_.state() != TDataSet::State::Browse)
            table_.cancel();
    }

    // Whether the data source holds the row as the grid shows it: a write
    // proves its row by every value shown, so a row another user deleted,
    // or changed in any column, is a conflict.
    bool holdsWhatIsShown(const Table& table, qsizetype row) const
    {
        const auto current = table.find(idOf(row));
        return current != table.end() && current->second.first == shown(row, "a")
               && current->second.second == shown(row, "b");
    }

    void remove()
    {
        const qsizetype row = someRow();
        if (row < 0)
            return;
        const long long id = idOf(row);
        const Table before = snapshot(database_.connection());
        const bool conflict = !holdsWhatIsShown(before, row);
        Table accepted = before;
        accepted.erase(id);
        check(conflict, before, accepted, [&] { table_.remove(); }, "delete");
    }

    std::set<long long> seenIds() const
    {
        std::set<long long> ids;
        for (qsizetype row = 0; row < table_.recordCount(); ++row)
            ids.insert(idOf(row));
        return ids;
    }

    ScratchDatabase& database_;
    TADOConnection connection_;
    TADOTable table_;
    std::mt19937 random_;
    int step_ = 0;
    long long nextId_ = 0;
    std::set<long long> othersNewIds_;
};

} // namespace

class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void noChangeOfAnotherUserIsOverwrittenUnseen()
    {
        ScratchDatabase database;
        Interleaving interleaving(database);
        interleaving.run(kSteps);
        qInfo("%s: conflicts made %d, detected %d; false refusals %d; rows wrongly changed %d",
              driverName(currentDriver()), interleaving.conflictsMade, interleaving.conflictsDetected,
              interleaving.falseRefusals, interleaving.rowsWronglyChanged);
        QVERIFY(interleaving.conflictsMade > 20);
        QCOMPARE(interleaving.conflictsDetected, interleaving.conflictsMade);
        QCOMPARE(interleaving.rowsWronglyChanged, 0);
        QCOMPARE(interleaving.falseRefusals, 0);
    }

    // Values that the data source's "=" takes for equal but that differ:
    // the row read is not the row found, whether by key or, in a table
    // without one, by its values.
    void aValueChangedOnlyInCaseOrBlanksIsAConflict_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("theirs");
        QTest::newRow("case") << "id INTEGER PRIMARY KEY," << "UPDATE t SET a = 'V1' WHERE a = 'v1'";
        QTest::newRow("trailing blank") << "id INTEGER PRIMARY KEY," << "UPDATE t SET a = 'v1 ' WHERE a = 'v1'";
        QTest::newRow("no key, row replaced") << ""
                                              << "DELETE FROM t WHERE a = 'v1'; INSERT INTO t (a, b) VALUES ('V1', 1)";
    }
    void aValueChangedOnlyInCaseOrBlanksIsAConflict()
    {
        QFETCH(QString, key);
        QFETCH(QString, theirs);
        ScratchDatabase database;
        const char* collation = currentDriver() == Driver::SQLite ? " COLLATE NOCASE" : "";
        database.exec("CREATE TABLE t (" + key.toStdString() + " a VARCHAR(20)" + collation + ", b INTEGER)");
        database.exec(key.isEmpty() ? "INSERT INTO t VALUES ('v1', 1), ('x', 2)"
                                    : "INSERT INTO t VALUES (1, 'v1', 1), (2, 'x', 2)");
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("t"));
        table.open();
        QVERIFY(table.canModify());
        for (const QString& statement : theirs.split(QStringLiteral("; ")))
            database.exec(statement.toStdString());
        const std::string id = key.isEmpty() ? "b" : "id";
        const Table before = snapshot(database.connection(), id);
        table.edit();
        table.setFieldValue(fieldNamed(table, QStringLiteral("a")), std::string("mine"));
        QVERIFY_THROWS_EXCEPTION(std::exception, table.post());
        table.cancel();
        // By key the row is still the one read; without one, it is gone.
        if (key.isEmpty())
            QVERIFY_THROWS_EXCEPTION(std::exception, table.remove());
        QVERIFY(snapshot(database.connection(), id) == before);
    }
};

KORVALO_DRIVER_TEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
