/*
 * Runs the catalogue functions against scratch databases of the driver under test and compares the
 * name lists they fill with what the database really holds. A test creates its tables over the
 * scratch database's own connection, then opens a separate connection from the same connection
 * string, so that what it lists comes through the code being tested. Expected lists are written
 * out, or read from the driver's catalogue where its order matters. The tests that need a second
 * catalogue share one pair of databases, built at first use and dropped after the last test; the
 * others make their own and leave nothing behind for each other.
 */
#include "catalogue/Catalogue.h"
#include "catalogue/ConnectCommand.h"
#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "odbc/Connection.h"
#include "odbc/OdbcError.h"
#include "odbc/Statement.h"
#include "support/DriverTest.h"
#include "support/UnknownDataSource.h"
#include "support/UnusualNames.h"
#include "support/VectorNames.h"

#include <QTest>

#include <algorithm>

#include <memory>

namespace {

// Only the table name is quoted here. The column list goes in as SQL, so a caller with an unusual
// column name must quote it first. Both arguments are filled in by one arg call, so a "%" in a
// name, as in "p%", is not taken for a placeholder.
void createTable(ScratchDatabase& database, const QString& name, const QString& columns = QStringLiteral("id INTEGER"))
{
    database.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName(name), columns).toStdString());
}

// A key's value in a scratch database's connection string.
std::string keyValue(const ScratchDatabase& database, const QString& key)
{
    // The key compares without regard to case, and the value is all that follows the first "=", so
    // "PWD=a=b" gives "a=b". A value holding a ";" would be cut there.
    for (const QString& part : database.connectionString().split(QLatin1Char(';')))
        if (part.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
            return part.section(QLatin1Char('='), 1).toStdString();
    // Ends the program, which is why no value is returned after it: no test can go on without the
    // key.
    qFatal("no %s in the connection string", qPrintable(key));
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT

    // This database and another catalogue its login sees, each with a table
    // "same" of other columns.
    struct CataloguePair {
        std::unique_ptr<ScratchDatabase> here;
        std::unique_ptr<ScratchDatabase> other;
    };
    // Shared by the tests that call cataloguePair(), so they may read these databases but must not
    // change them.
    CataloguePair pair_;

    // Builds the pair at the first call and returns the same one afterwards, so the rows of a
    // data-driven test do not each pay for two databases. A set "here" is the sign that the pair
    // exists.
    const CataloguePair& cataloguePair()
    {
        if (pair_.here)
            return pair_;
        pair_.here = std::make_unique<ScratchDatabase>();
        pair_.other = std::make_unique<ScratchDatabase>();
        createTable(*pair_.here, QStringLiteral("same"), QStringLiteral("m1 INTEGER"));
        createTable(*pair_.here, QStringLiteral("mine"));
        pair_.here->exec("CREATE VIEW v AS SELECT m1 FROM same");
        // The two "same" tables share no column name, so a field list shows which catalogue it was
        // read from.
        createTable(*pair_.other, QStringLiteral("same"), QStringLiteral("o1 INTEGER, o2 INTEGER"));
        createTable(*pair_.other, QStringLiteral("onlyother"));
        if (currentDriver() == Driver::MariaDB) {
            // A database whose name the current one's matches as a LIKE
            // pattern ("_" against "X") must not be listed either.
            std::string lookalike = keyValue(*pair_.here, "DATABASE");
            // With a database named "a_b" this gives "aXb", which the pattern "a_b" matches
            // because "_" stands for any one character.
            std::replace(lookalike.begin(), lookalike.end(), '_', 'X');
            execAsAdmin("CREATE DATABASE " + lookalike);
            execAsAdmin("CREATE TABLE " + lookalike + ".lookalike (id INTEGER)");
            lookalike_ = lookalike;
            const std::string user = keyValue(*pair_.here, "UID");
            // MariaDB tells accounts apart by user and host together, so the rights are granted
            // for both hosts.
            for (const char* host : {"%", "localhost"}) {
                // Without these rights the login would not see the other databases, and the lists
                // would leave them out for that reason alone, proving nothing.
                execAsAdmin("GRANT SELECT ON " + keyValue(*pair_.other, "DATABASE") + ".* TO '" + user + "'@'" + host + "'");
                execAsAdmin("GRANT SELECT ON " + lookalike + ".* TO '" + user + "'@'" + host + "'");
            }
        }
        return pair_;
    }
    std::string lookalike_;

private slots:
    void cleanupTestCase()
    {
        // Assigning an empty pair destroys both scratch databases now, before the test object
        // itself goes.
        pair_ = {};
        // Empty unless the driver is MariaDB and some test asked for the pair. This database was
        // made by hand, so no ScratchDatabase drops it.
        if (!lookalike_.empty())
            execAsAdmin("DROP DATABASE " + lookalike_);
    }

    void connectListsTablesAndViewsInDriverOrder()
    {
        ScratchDatabase database;
        createTable(database, QStringLiteral("beta"));
        createTable(database, QStringLiteral("alpha"));
        database.exec("CREATE VIEW gamma AS SELECT id FROM alpha");
        TADOConnection connection;
        VectorNames tables, fields;
        // Left over on purpose: connecting must empty the field list, since no table is chosen
        // yet.
        fields.names << QStringLiteral("stale");
        connectCommand(connection, tables, fields, database.connectionString());

        QVERIFY(connection.Connected());
        QVERIFY(fields.names.isEmpty());
        // The driver's own order, unsorted: the catalogue is read once more
        // to learn it, and the list must hold exactly its TABLE and VIEW rows.
        QStringList expected;
        // In the result of an ODBC table listing, counted from 1, column 3 is the name and column
        // 4 the type.
        odbc::Statement catalogue = database.connection().tables();
        while (catalogue.fetch()) {
            const auto name = catalogue.text(3);
            const auto type = catalogue.text(4);
            if (type == "TABLE" || type == "VIEW")
                expected << QString::fromStdString(name.value_or(""));
        }
        QCOMPARE(tables.names, expected);
        // Two empty lists would compare equal above, so the three names are looked for as well.
        for (const char* name : {"alpha", "beta", "gamma"})
            QVERIFY2(tables.names.contains(QLatin1String(name)), name);
        // A begun update that is never ended would leave whatever shows the list waiting.
        QCOMPARE(tables.updatesBegun, tables.updatesEnded);
    }

    // A materialized view (PostgreSQL) and a sequence (MariaDB) are in the
    // driver's catalogue under types of their own; the list leaves them out.
    void otherTableTypesAreLeftOut()
    {
        ScratchDatabase database;
        createTable(database, QStringLiteral("t"));
        switch (currentDriver()) {
        case Driver::SQLite: QSKIP("the SQLite driver lists tables and views only");
        case Driver::PostgreSQL: database.exec("CREATE MATERIALIZED VIEW other AS SELECT id FROM t"); break;
        case Driver::MariaDB: database.exec("CREATE SEQUENCE other"); break;
        }
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        VectorNames tables;
        ListTableNames(connection, tables, false);
        // The driver's own type for "other" is checked first. Were the object missing from the
        // catalogue, its absence from the list would say nothing about the filter.
        QStringList otherTypes;
        odbc::Statement catalogue = database.connection().tables();
        while (catalogue.fetch()) {
            const auto name = QString::fromStdString(catalogue.text(3).value_or(""));
            const auto type = catalogue.text(4).value_or("");
            if (name == QLatin1String("other"))
                otherTypes << QString::fromStdString(type);
        }
        QCOMPARE(otherTypes, QStringList{currentDriver() == Driver::PostgreSQL ? "MATVIEW" : "SEQUENCE"});
        QCOMPARE(tables.names, QStringList{"t"});
    }

    void emptyDataSourceConnectsWithEmptyList()
    {
        ScratchDatabase database;
        TADOConnection connection;
        VectorNames tables, fields;
        // Connecting replaces the old names even when there is nothing to put in their place.
        tables.names << QStringLiteral("old");
        connectCommand(connection, tables, fields, database.connectionString());
        QVERIFY(connection.Connected());
        // Not even the tables of the databases every MariaDB login sees.
        QCOMPARE(tables.names, QStringList());
    }

    // Another catalogue the login sees (an attached file on SQLite, another
    // database on PostgreSQL and MariaDB) holds a table of the same name as
    // one here and one of another name: neither is listed, nor are their
    // fields; this database's tables and views are.
    void listsHoldTheCurrentCatalogueOnly_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("same name in both") << QStringLiteral("same") << QStringList{QStringLiteral("m1")};
        // The table exists, but not in the current catalogue, so its field list is empty rather
        // than an error.
        QTest::newRow("only in the other") << QStringLiteral("onlyother") << QStringList();
        QTest::newRow("only here") << QStringLiteral("mine") << QStringList{QStringLiteral("id")};
        QTest::newRow("view here") << QStringLiteral("v") << QStringList{QStringLiteral("m1")};
    }
    void listsHoldTheCurrentCatalogueOnly()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        const CataloguePair& pair = cataloguePair();
        TADOConnection connection;
        connection.setConnectionString(pair.here->connectionString());
        // An attachment belongs to the SQLite connection that made it, so it is made on the very
        // connection the lists are then read through.
        if (currentDriver() == Driver::SQLite)
            connection.odbc().statement().execDirect("ATTACH DATABASE '" + keyValue(*pair.other, "Database") + "' AS other");
        VectorNames tables, fieldList;
        ListTableNames(connection, tables, false);
        // Order is not the point here. The comparison still fails on a second "same", as
        // duplicates survive the sort.
        tables.names.sort();
        QCOMPARE(tables.names, (QStringList{QStringLiteral("mine"), QStringLiteral("same"), QStringLiteral("v")}));
        ListFieldNames(connection, table, fieldList);
        QCOMPARE(fieldList.names, fields);
    }

    // A MariaDB login without a database chosen works in none: every
    // database it sees is listed, as the driver lists them.
    void withoutADatabaseEveryDatabaseIsListed()
    {
        if (currentDriver() != Driver::MariaDB)
            QSKIP("only MariaDB connects without choosing a database");
        const CataloguePair& pair = cataloguePair();
        QStringList kept;
        for (const QString& part : pair.here->connectionString().split(QLatin1Char(';')))
            if (!part.startsWith(QStringLiteral("DATABASE="), Qt::CaseInsensitive))
                kept << part;
        TADOConnection connection;
        connection.setConnectionString(kept.join(QLatin1Char(';')));
        VectorNames tables;
        ListTableNames(connection, tables, false);
        // One from each database of the pair. The list is not compared whole, because the login
        // may see further databases.
        QCOMPARE(tables.names.count(QStringLiteral("same")), 2);
        QVERIFY(tables.names.contains(QStringLiteral("onlyother")));
        QVERIFY(tables.names.contains(QStringLiteral("mine")));
    }

    void unknownDataSourceFailsWithDriverManagerMessage_data()
    {
        addUnknownDataSourceRows();
    }
    void unknownDataSourceFailsWithDriverManagerMessage()
    {
        QFETCH(QString, connectionString);
        ScratchDatabase database;
        TADOConnection connection;
        VectorNames tables, fields;
        // A working connection comes first, so that the failing one has an open connection and
        // filled lists to clear.
        connectCommand(connection, tables, fields, database.connectionString());
        fields.names << QStringLiteral("f");
        try {
            connectCommand(connection, tables, fields, connectionString);
            QFAIL("connect succeeded");
        } catch (const odbc::OdbcError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), noDataSourceMessage);
            // The ODBC state for a data source name that was not found and no default driver.
            QCOMPARE(error.sqlState(), std::string("IM002"));
        }
        // The failed attempt does not fall back to the earlier connection: that one is closed,
        // both lists are empty, and the new connection string stays set.
        QVERIFY(!connection.Connected());
        QCOMPARE(tables.names, QStringList());
        QCOMPARE(fields.names, QStringList());
        QCOMPARE(connection.ConnectionString(), connectionString);
    }

    // "_" and "%" in a name are not wildcards.
    void fieldNamesOfExactlyThatTable()
    {
        ScratchDatabase database;
        // Taken as a pattern, "my_table" would also match "myXtable" and add "wrong" to the
        // fields; "p%" would likewise match "pq" and add "wrong2".
        createTable(database, QStringLiteral("my_table"), QStringLiteral("a INTEGER, b INTEGER"));
        createTable(database, QStringLiteral("myXtable"), QStringLiteral("wrong INTEGER"));
        createTable(database, QStringLiteral("p%"), QStringLiteral("c INTEGER"));
        createTable(database, QStringLiteral("pq"), QStringLiteral("wrong2 INTEGER"));
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        VectorNames fields;
        ListFieldNames(connection, QStringLiteral("my_table"), fields);
        QCOMPARE(fields.names, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        ListFieldNames(connection, QStringLiteral("p%"), fields);
        QCOMPARE(fields.names, QStringList{QStringLiteral("c")});
        // An unknown table empties the list, so "c" from the call before must be gone.
        ListFieldNames(connection, QStringLiteral("gone"), fields);
        QCOMPARE(fields.names, QStringList());
        QCOMPARE(fields.updatesBegun, fields.updatesEnded);
    }

    // Names with a blank or a quote reach the catalogue unchanged; non-ASCII
    // and emoji survive the round trip where the server accepts them.
    void unusualNamesListIntact_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        addUnusualNameRows();
        QTest::newRow("hyphen") << QStringLiteral("Sales-Items") << QStringLiteral("x-y");
        QTest::newRow("emoji") << QStringLiteral("t\U0001F600") << QStringLiteral("c\U0001F680");
    }
    void unusualNamesListIntact()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        // U+1F600 is stored in UTF-16 as the pair D83D DE00, so looking for the first half finds
        // the emoji.
        if (currentDriver() == Driver::MariaDB && table.contains(QChar(0xD83D)))
            QSKIP("MariaDB refuses emoji in identifiers");
        ScratchDatabase database;
        createTable(database, table, quotedName(column) + QStringLiteral(" INTEGER"));
        TADOConnection connection;
        VectorNames tables, fields;
        connectCommand(connection, tables, fields, database.connectionString());
        QVERIFY2(tables.names.contains(table), qPrintable(tables.names.join(QLatin1Char('|'))));
        ListFieldNames(connection, table, fields);
        QCOMPARE(fields.names, QStringList{column});

        // Listing a name is not enough: the table must also open under it, and its one field must
        // carry the column's name unchanged.
        TADOTable adoTable(connection);
        adoTable.setTableName(table);
        adoTable.open();
        QCOMPARE(adoTable.fieldCount(), 1);
        QCOMPARE(adoTable.fields(0).FieldName(), column);
    }

    void hostileTableNameRunsNoSecondStatement()
    {
        ScratchDatabase database;
        createTable(database, QStringLiteral("victim"));
        database.exec("INSERT INTO victim VALUES (1)");
        const QString hostile = QStringLiteral("x;DELETE FROM victim");
        // The table really exists under this name, so opening it must succeed. Put into a command
        // unquoted, the part after ";" would be a statement of its own and empty "victim".
        createTable(database, hostile);
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        table.setTableName(hostile);
        table.open();
        table.close();
        // Counted over the scratch database's own connection, apart from the one that opened the
        // table.
        odbc::Statement count = database.connection().statement();
        count.execDirect("SELECT COUNT(*) FROM victim");
        QVERIFY(count.fetch());
        QCOMPARE(count.text(1), std::optional<std::string>("1"));
    }

    void secondConnectClosesOpenDataSets()
    {
        ScratchDatabase database;
        createTable(database, QStringLiteral("t"));
        TADOConnection connection;
        VectorNames tables, fields;
        connectCommand(connection, tables, fields, database.connectionString());
        TADOTable table(connection);
        table.setTableName(QStringLiteral("t"));
        table.open();
        // Filled first, so that the empty list further down is the second connect's doing.
        ListFieldNames(connection, QStringLiteral("t"), fields);
        QCOMPARE(fields.names.size(), 1);
        connectCommand(connection, tables, fields, database.connectionString());
        QVERIFY(!table.Active());
        QVERIFY(fields.names.isEmpty());
        QVERIFY(connection.Connected());
        QVERIFY(tables.names.contains(QStringLiteral("t")));
    }

    void listingWhileClosedOpensFirst()
    {
        TADOConnection connection;
        VectorNames tables;
        tables.names << QStringLiteral("kept");
        // There is no connection string yet, so opening fails before the list is touched and
        // "kept" stays. A failed connectCommand, by contrast, empties its lists.
        QVERIFY_THROWS_EXCEPTION(odbc::OdbcError, ListTableNames(connection, tables, false));
        QCOMPARE(tables.names, QStringList{QStringLiteral("kept")});
        ScratchDatabase database;
        createTable(database, QStringLiteral("t"));
        connection.setConnectionString(database.connectionString());
        ListTableNames(connection, tables, false);
        QVERIFY(connection.Connected());
        QVERIFY(tables.names.contains(QStringLiteral("t")));
    }

    void emptyTableNameFailsWithMissingProperty()
    {
        ScratchDatabase database;
        TADOConnection connection;
        connection.setConnectionString(database.connectionString());
        TADOTable table(connection);
        // The table name was never set. The connection string is good, so the error comes from the
        // missing name and not from connecting.
        try {
            table.open();
            QFAIL("opened");
        } catch (const Exception& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("ADOTable1: Missing TableName property"));
        }
        QVERIFY(!table.Active());
    }
};

KORVALO_DRIVER_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
