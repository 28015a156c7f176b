/*
 * Tries table selection against a live database: every table picked from the list must open at the
 * location listed with it, even when two schemas or databases hold the same name. The fixture is
 * built through place(), which creates a table and also records it, so that record is what the
 * test later compares with. The test lists the tables over a connection of its own, opens the
 * lines of each recorded name, reads the marker and then edits it. Reading has to come before
 * editing, because the edit overwrites the marker that identifies the table.
 */
#include "catalogue/Catalogue.h"
#include "catalogue/TADOTable.h"
#include "catalogue/TableSelection.h"
#include "data/sets/TADOConnection.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"
#include "support/VectorNames.h"
#include "view/TDataSource.h"

#include <QTest>

#include <memory>

namespace {

// Cuts at every semicolon, braced or not, so it suits strings whose values hold none. The value
// runs from the first equals sign to the end of its part: "UID=a=b" gives "a=b".
QString keyValue(const QString& connectionString, const QString& key)
{
    for (const QString& part : connectionString.split(QLatin1Char(';')))
        if (part.section(QLatin1Char('='), 0, 0).compare(key, Qt::CaseInsensitive) == 0)
            return part.section(QLatin1Char('='), 1);
    // A missing key gives an empty string, which the caller can't tell from a key with an empty
    // value by isEmpty().
    return {};
}

// One table of the fixture: where it is (a schema, or on MariaDB a
// database; empty for the connection's own), its name, and the column and
// value that only it has.
struct Placed {
    QString qualifier;
    QString table;
    QString column;
    QString marker;
};

} // namespace

// Each line of the table list opens the very table it was listed from, with
// its own fields, where schemas or databases hold tables the connection does
// not see by name alone.
class TestTableLocations : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> here_;
    std::unique_ptr<ScratchDatabase> other_;
    // Names are kept already quoted, ready for the DROP statements. Only the MariaDB fixture fills
    // this list.
    std::vector<std::string> madeDatabases_;
    QString connectionString_;
    std::vector<Placed> placed_;

    QString qualified(const Placed& table) const
    {
        // Each part is quoted by itself, so a dot inside a name stays in that name and only the
        // dot between the two quoted parts separates them.
        return table.qualifier.isEmpty() ? quotedName(table.table) : quotedName(table.qualifier) + '.' + quotedName(table.table);
    }

    void place(const Placed& table)
    {
        placed_.push_back(table);
        // Both names go into one arg() call, which fills the places in a single pass; a percent
        // sign and digit inside a name would not be replaced again.
        const QString create = QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, %2 VARCHAR(20))")
                                   .arg(qualified(table), quotedName(table.column));
        // The marker goes between plain single quotes, so it must hold no quote itself, and it
        // must fit the 20 characters of the column.
        const QString insert = QStringLiteral("INSERT INTO %1 VALUES (1, '%2')").arg(qualified(table), table.marker);
        // The scratch login is granted no more than SELECT and UPDATE on the databases made here,
        // so it can't create or fill tables there; the admin login does it.
        if (currentDriver() == Driver::MariaDB && !table.qualifier.isEmpty()) {
            execAsAdmin(create.toStdString());
            execAsAdmin(insert.toStdString());
        } else {
            here_->exec(create.toStdString());
            here_->exec(insert.toStdString());
        }
    }

    // On MariaDB, a database of the scratch login's own beside its first.
    void makeDatabase(const QString& name)
    {
        execAsAdmin("CREATE DATABASE " + quotedName(name).toStdString());
        madeDatabases_.push_back(quotedName(name).toStdString());
        const QString user = keyValue(here_->connectionString(), QStringLiteral("UID"));
        // MariaDB treats the same user name at two hosts as two accounts, so both get the grant.
        // SELECT serves listing and reading, UPDATE the edit that the test posts.
        for (const char* host : {"%", "localhost"})
            execAsAdmin(QStringLiteral("GRANT SELECT, UPDATE ON %1.* TO '%2'@'%3'").arg(quotedName(name), user, QLatin1String(host)).toStdString());
    }

private slots:
    void initTestCase()
    {
        here_ = std::make_unique<ScratchDatabase>();
        connectionString_ = here_->connectionString();
        // Between them the odd names hold both kinds of quote character, blanks and dots, so a
        // name that is quoted wrongly or split at a dot fails to open.
        const QString odd = QStringLiteral("Odd \"S\" `x.y");
        const QString oddTable = QStringLiteral("t.y \"q\" `r");
        switch (currentDriver()) {
        case Driver::SQLite:
            place({{}, QStringLiteral("plain"), QStringLiteral("p"), QStringLiteral("plain")});
            place({{}, oddTable, QStringLiteral("o"), QStringLiteral("odd")});
            break;
        case Driver::PostgreSQL:
            for (const QString& schema : {QStringLiteral("crm"), QStringLiteral("s2"), odd})
                here_->exec(("CREATE SCHEMA " + quotedName(schema)).toStdString());
            place({QStringLiteral("crm"), QStringLiteral("people"), QStringLiteral("who"), QStringLiteral("crm")});
            // With no qualifier this lands in the connection's own schema, while the next line
            // puts a second "dup" in s2. The differing columns v and w tell which one was opened.
            place({{}, QStringLiteral("dup"), QStringLiteral("v"), QStringLiteral("public")});
            place({QStringLiteral("s2"), QStringLiteral("dup"), QStringLiteral("w"), QStringLiteral("s2")});
            place({odd, oddTable, QStringLiteral("o"), QStringLiteral("odd")});
            break;
        case Driver::MariaDB: {
            // Without DATABASE= the connection has none of its own and lists
            // every database the login sees.
            const QString own = keyValue(connectionString_, QStringLiteral("DATABASE"));
            QStringList kept;
            for (const QString& part : connectionString_.split(QLatin1Char(';')))
                if (!part.startsWith(QStringLiteral("DATABASE="), Qt::CaseInsensitive))
                    kept << part;
            connectionString_ = kept.join(QLatin1Char(';'));
            const QString second = own + QStringLiteral("_2");
            const QString oddDatabase = own + QStringLiteral(" Odd \"S\" `x");
            makeDatabase(second);
            makeDatabase(oddDatabase);
            place({second, QStringLiteral("people"), QStringLiteral("who"), QStringLiteral("second")});
            // The connection under test names no database, so even the login's own one has to be
            // given as a qualifier here.
            place({own, QStringLiteral("dup"), QStringLiteral("v"), QStringLiteral("own")});
            place({second, QStringLiteral("dup"), QStringLiteral("w"), QStringLiteral("second")});
            place({oddDatabase, oddTable, QStringLiteral("o"), QStringLiteral("odd")});
            break;
        }
        }
    }

    void cleanupTestCase()
    {
        for (const std::string& database : madeDatabases_)
            execAsAdmin("DROP DATABASE " + database);
        here_.reset();
    }

    // For each name, its lines open as many different tables as hold it,
    // each with its own column and row; an edit lands in the table opened.
    void eachLineOpensTheTableItWasListedFrom()
    {
        TADOConnection connection;
        connection.setConnectionString(connectionString_);
        VectorNames tables;
        ListTableNames(connection, tables, false);
        // The two lists run in parallel: the location at an index belongs to the name at that
        // index, which the loop below relies on.
        QCOMPARE(tables.locations.size(), tables.names.size());
        QStringList names;
        // A name held twice, such as "dup", is taken once. A second round would find "edited ..."
        // where it expects the marker.
        for (const Placed& table : placed_)
            if (!names.contains(table.table))
                names << table.table;
        for (const QString& name : names) {
            QStringList expected;
            // For "dup" on PostgreSQL this collects "v=public" and "w=s2".
            for (const Placed& table : placed_)
                if (table.table == name)
                    expected << table.column + '=' + table.marker;
            QStringList opened;
            for (qsizetype line = 0; line < tables.names.size(); ++line) {
                if (tables.names[line] != name)
                    continue;
                TADOTable table(connection);
                TDataSource source;
                VectorNames fields;
                selectTable(ListedTable{name, tables.locations[line]}, fields, table, source);
                QCOMPARE(fields.names.size(), 2);
                QCOMPARE(fields.names[0], QStringLiteral("id"));
                QCOMPARE(table.recordCount(), 1);
                opened << fields.names[1] + '=' + shownText(table, 0, fields.names[1]);
                table.edit();
                // The line's index makes the text differ from line to line, so an edit that landed
                // in another line's table can't pass for this one.
                typeInto(table, fields.names[1].toUtf8().constData(), QStringLiteral("edited ") + QString::number(line));
                table.post();
                // Closing and opening again makes the comparison use rows fetched after the post,
                // not those the edit left in the table.
                table.close();
                table.open();
                QCOMPARE(shownText(table, 0, fields.names[1]), QStringLiteral("edited ") + QString::number(line));
            }
            // The order in which equal names are listed doesn't matter, so both sides are sorted.
            // A missing or surplus line still shows as a difference in length.
            opened.sort();
            expected.sort();
            QCOMPARE(opened, expected);
        }
    }
};

KORVALO_DRIVER_TEST_MAIN(TestTableLocations)

#include "tst_tablelocations.moc"
