#include "catalogue/Catalogue.h"
#include "catalogue/TADOTable.h"
#include "catalogue/TableSelection.h"
#include "data/sets/TADOConnection.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"
#include "support/RowSetFixture.h"
#include "support/VectorNames.h"
#include "view/TDataSource.h"

#include <QTest>

#include <optional>

namespace {

// Names that statement text could mistake for more than a name.
const QStringList hostileNames = {
    QStringLiteral("Sales Items"),
    QStringLiteral("Mixed Case"),
    QStringLiteral(" leading blank"),
    QStringLiteral("trailing blank "),
    QStringLiteral("double\"quote"),
    QStringLiteral("single'quote"),
    QStringLiteral("back`quote"),
    QStringLiteral("all \"'` three"),
    QStringLiteral("[bracketed]"),
    QStringLiteral("a]b c"),
    QStringLiteral("a[b"),
    QStringLiteral("x;DROP TABLE victim"),
    QStringLiteral("x';DELETE FROM victim;--"),
    QStringLiteral("x\";DELETE FROM victim;--"),
    QStringLiteral("x`;DELETE FROM victim;--"),
    QStringLiteral("x];DELETE FROM victim;--"),
    QStringLiteral("dash -- comment"),
    QStringLiteral("--"),
    QStringLiteral("slash /* comment"),
    QStringLiteral("*/ DELETE FROM victim /*"),
    QStringLiteral("select"),
    QStringLiteral("order"),
    QStringLiteral("from"),
    QStringLiteral("Größe"),
    QStringLiteral("Ελληνικά"),
    QStringLiteral("日本語"),
    QStringLiteral("emoji \U0001F4E6"),
    QStringLiteral("a_b"),
    QStringLiteral("a%b"),
    QStringLiteral("back\\slash"),
    QStringLiteral("a.b"),
    QStringLiteral("a b.c"),
    QString(200, QLatin1Char('n')),
};

std::string sql(const QString& text)
{
    return text.toStdString();
}

std::string q(const QString& name)
{
    return quoted(name.toStdString());
}

// The name the catalogue lists for one asked for: the same, or the start of
// it where the data source cuts long names.
std::optional<QString> listedAs(const QStringList& listed, const QString& name)
{
    if (listed.contains(name))
        return name;
    for (const QString& candidate : listed) {
        if (candidate.size() >= 30 && name.startsWith(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace

// Tables, views and columns with hostile names: every one the data source
// takes is listed, opens and (where it can be modified) takes an edit, and
// no name ever runs a statement of its own: the victim table keeps its rows
// throughout.
class TestHostileNames : public QObject {
    Q_OBJECT

    int tried = 0;
    int refusedByDataSource = 0;
    int opened = 0;
    int edited = 0;
    // The tables whose edit must be taken: each made has a key.
    int editable = 0;

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TADOConnection> connection;

    long long victimRows()
    {
        return rowsOf(database->connection(), "SELECT COUNT(*) FROM victim").value(0).toLongLong();
    }

    bool create(const std::string& statement)
    {
        try {
            database->exec(statement);
            return true;
        } catch (const std::exception& error) {
            qInfo("refused by the data source: %s", error.what());
            ++refusedByDataSource;
            return false;
        }
    }

    QStringList tables()
    {
        VectorNames names;
        ListTableNames(*connection, names, false);
        return names.names;
    }

    // Opens the table or view by its listed name; its fields must be the
    // ones listed for it.
    void open(TADOTable& table, const QString& name)
    {
        VectorNames fields;
        TDataSource source;
        try {
            selectTable(name, fields, table, source);
        } catch (const std::exception& error) {
            QFAIL(qPrintable("'" + name + "' fails to open: " + QString::fromUtf8(error.what())));
        }
        ++opened;
        QCOMPARE(fields.names.size(), 2);
        QCOMPARE(table.fieldCount(), 2);
        QCOMPARE(table.fields(0).FieldName(), fields.names.value(0));
        // The SQLite driver names a result column by what follows the last
        // "." of its name.
        const QString column = fields.names.value(1);
        QCOMPARE(table.fields(1).FieldName(),
                 currentDriver() == Driver::SQLite ? column.section(QLatin1Char('.'), -1) : column);
        table.fetchAll();
        QCOMPARE(table.recordCount(), 2);
    }

    // A table's edit must be taken, a view's refused: the second field is
    // read-only or the data set takes no changes.
    void edit(TADOTable& table, const QString& tableName, const QString& column, bool takes)
    {
        QVERIFY(table.Active());
        QCOMPARE(table.canModify() && !table.fields(1).ReadOnly(), takes);
        if (!takes)
            return;
        table.first();
        const QString id = shownText(table, 0, QStringLiteral("id"));
        try {
            table.edit();
            table.setFieldValue(table.fields(1), std::string("edited"));
            table.post();
        } catch (const std::exception& error) {
            table.cancel();
            QFAIL(qPrintable("'" + tableName + "' refuses the edit: " + QString::fromUtf8(error.what())));
        }
        ++edited;
        QCOMPARE(rowsOf(database->connection(),
                        "SELECT " + q(column) + " FROM " + q(tableName) + " WHERE id = " + sql(id)),
                 QStringList{QStringLiteral("edited")});
    }

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        database->exec("CREATE TABLE victim (id INTEGER PRIMARY KEY)");
        database->exec("INSERT INTO victim VALUES (1), (2), (3)");
        // Matches "a_b" and "a%b" as a catalogue pattern would.
        database->exec("CREATE TABLE aXb (decoy INTEGER)");
        connection = std::make_unique<TADOConnection>();
        connection->setConnectionString(database->connectionString());
    }

    void cleanup()
    {
        connection.reset();
        database.reset();
    }

    void cleanupTestCase()
    {
        qInfo("hostile names tried: %d (refused by the data source %d); opened %d, edited %d", tried,
              refusedByDataSource, opened, edited);
        QCOMPARE(edited, editable);
        // Most names make a table on every data source.
        QVERIFY2(editable >= 30, qPrintable(QString::number(editable)));
    }

    void listOpenAndEdit_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : hostileNames)
            QTest::newRow(qPrintable(name)) << name;
    }

    // The name is the table's, its second column's and (with " v") a view's.
    void listOpenAndEdit()
    {
        QFETCH(QString, name);
        const QString viewName = name + QStringLiteral(" v");
        tried += 3;
        if (!create("CREATE TABLE " + q(name) + " (id INTEGER PRIMARY KEY, " + q(name) + " VARCHAR(20))"))
            return;
        database->exec("INSERT INTO " + q(name) + " VALUES (1, 'one'), (2, 'two')");
        // A table whose name differs only in case, where the data source
        // allows one: a catalogue that ignores case must not mix them up.
        if (name == QLatin1String("Mixed Case"))
            create("CREATE TABLE " + q(name.toLower()) + " (decoy INTEGER)");
        const bool view = create("CREATE VIEW " + q(viewName) + " AS SELECT * FROM " + q(name));

        const QStringList listed = tables();
        const std::optional<QString> table = listedAs(listed, name);
        QVERIFY2(table, qPrintable(name + " is not listed"));
        VectorNames fields;
        ListFieldNames(*connection, *table, fields);
        QCOMPARE(fields.names.size(), 2);
        QCOMPARE(fields.names.value(0), QStringLiteral("id"));
        const QString column = fields.names.value(1);
        QVERIFY(name.startsWith(column));

        TADOTable dataSet(*connection);
        open(dataSet, *table);
        if (QTest::currentTestFailed())
            return;
        // SQLite's driver names a result column by what follows the last "."
        // of its name, so such a column is not traced to its table and is
        // only shown.
        const bool takes = !(currentDriver() == Driver::SQLite && name.contains(QLatin1Char('.')));
        editable += takes ? 1 : 0;
        edit(dataSet, *table, column, takes);
        QCOMPARE(victimRows(), 3);

        if (view) {
            const std::optional<QString> listedView = listedAs(listed, viewName);
            QVERIFY2(listedView, qPrintable(viewName + " is not listed"));
            open(dataSet, *listedView);
            if (QTest::currentTestFailed())
                return;
            edit(dataSet, *listedView, column, false);
        }
        QCOMPARE(victimRows(), 3);
    }
};

KORVALO_DRIVER_TEST_MAIN(TestHostileNames)
#include "tst_hostilenames.moc"
