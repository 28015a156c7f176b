#include "catalogue/TADOTable.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"
#include "support/DriverTest.h"
#include "support/FieldAccess.h"
#include "support/RowSetFixture.h"

#include <QTest>

namespace {

// Values a literal can get wrong: quotes, backslashes (an escape in
// MariaDB's default mode), line breaks, text outside ASCII, a NUL byte where
// the data source keeps one, a long text, every byte value, the extreme
// integers, doubles and decimals, dates at the ends of the calendar.
std::string awkwardText()
{
    std::string text = "it's \"quoted\", C:\\path\\ \\' \\\\n\nline two\r\n\ttab \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80";
    if (currentDriver() == Driver::MariaDB)
        text += std::string("nul\0after", 9);
    return text;
}

std::string longText()
{
    std::string text;
    for (int i = 0; text.size() < 70000; ++i)
        text += "line " + std::to_string(i) + " with 'quotes' and \\backslash\\\n";
    return text;
}

// SQLite keeps a DECIMAL as a REAL, whose text its driver gives in 15
// digits: more would not come back as they went.
std::string wideDecimal()
{
    return currentDriver() == Driver::SQLite ? "12345.0123456789" : "12345678901234567890.0123456789";
}

struct Types {
    std::string text, memo, binary, boolean, real, timestamp;
};

Types types()
{
    switch (currentDriver()) {
    case Driver::SQLite: return {"VARCHAR(200)", "TEXT", "BLOB", "BOOLEAN", "DOUBLE", "DATETIME"};
    case Driver::PostgreSQL: return {"VARCHAR(200)", "TEXT", "BYTEA", "BOOLEAN", "DOUBLE PRECISION", "TIMESTAMP(6)"};
    case Driver::MariaDB: return {"VARCHAR(200)", "LONGTEXT", "LONGBLOB", "BIT(1)", "DOUBLE", "DATETIME(6)"};
    }
    return {};
}

// Each column's value in the data source's own exact text, so that a value
// that comes back changed in any byte, or of another kind, differs.
std::string exactRowsSql()
{
    const char* columns[] = {"id", "t", "memo", "b", "n", "d", "amount", "day", "ts", "flag"};
    std::string select;
    for (const char* column : columns) {
        std::string expression;
        switch (currentDriver()) {
        case Driver::SQLite: expression = std::string("quote(") + column + ")"; break;
        case Driver::PostgreSQL: expression = std::string("quote_nullable(") + column + ")"; break;
        case Driver::MariaDB:
            expression = std::string("IFNULL(HEX(") + column + "), 'NULL')";
            if (std::string(column) == "flag")
                expression = "IFNULL(flag + 0, 'NULL')";
            break;
        }
        select += (select.empty() ? "" : ", ") + expression;
    }
    return "SELECT " + select + " FROM kinds ORDER BY id";
}

} // namespace

// Copy Row as INSERT on every driver: the statement copied, run after the
// row was deleted, makes exactly the row again, every value of every kind.
class TestRowAsInsert : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> database;
    std::unique_ptr<TADOConnection> connection;

    void insertRow(const std::string& values)
    {
        database->exec("INSERT INTO kinds (id, t, memo, b, n, d, amount, day, ts, flag) VALUES (" + values + ")");
    }

    std::string literal(const std::string& text)
    {
        std::string quoted = "'";
        for (char c : text) {
            if (c == '\'')
                quoted += '\'';
            if (c == '\\' && currentDriver() == Driver::MariaDB)
                quoted += '\\';
            if (c == '\0') {
                quoted += "\\0";
                continue;
            }
            quoted += c;
        }
        return quoted + "'";
    }

    std::string binary(const std::string& hex)
    {
        return currentDriver() == Driver::PostgreSQL ? "'\\x" + hex + "'" : "X'" + hex + "'";
    }

private slots:
    void init()
    {
        database = std::make_unique<ScratchDatabase>();
        const Types type = types();
        database->exec("CREATE TABLE kinds (id INTEGER PRIMARY KEY, t " + type.text + ", memo " + type.memo + ", b "
                       + type.binary + ", n BIGINT, d " + type.real + ", amount DECIMAL(30,10), day DATE, ts "
                       + type.timestamp + ", flag " + type.boolean + ")");
        std::string everyByte;
        for (int byte = 0; byte < 256; ++byte)
            everyByte += "0123456789ABCDEF"[byte >> 4], everyByte += "0123456789ABCDEF"[byte & 15];
        const std::string yes = currentDriver() == Driver::MariaDB ? "b'1'" : "TRUE";
        const std::string no = currentDriver() == Driver::MariaDB ? "b'0'" : "FALSE";
        insertRow("1, " + literal(awkwardText()) + ", " + literal(longText()) + ", " + binary(everyByte)
                  + ", -9223372036854775808, 1.7976931348623157e308, " + wideDecimal()
                  + ", '2024-02-29', '2024-01-31 13:45:07.123456', " + yes);
        insertRow("2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL");
        insertRow("3, '', '', " + binary("") + ", 9223372036854775807, 5e-324, -0.0000000001, '9999-12-31', "
                  "'1000-01-01 00:00:00', " + no);
        insertRow("4, 'x', 'y', " + binary("27") + ", 0, 0.1, 0, '1000-01-01', '2000-02-29 23:59:59.999999', "
                  + yes);
        connection = std::make_unique<TADOConnection>();
        connection->setConnectionString(database->connectionString());
    }

    void cleanup()
    {
        connection.reset();
        database.reset();
    }

    void theCopiedStatementMakesTheRowAgain()
    {
        const QStringList before = rowsOf(database->connection(), exactRowsSql());
        QCOMPARE(before.size(), 4);
        TADOTable table(*connection);
        table.setTableName(QStringLiteral("kinds"));
        table.open();
        std::vector<std::string> statements;
        for (qsizetype row = 0; row < table.recordCount(); ++row)
            statements.push_back(table.rowAsInsert(row));
        table.close();
        for (size_t row = 0; row < statements.size(); ++row) {
            database->exec("DELETE FROM kinds WHERE id = " + std::to_string(row + 1));
            database->exec(statements[row]);
        }
        const QStringList after = rowsOf(database->connection(), exactRowsSql());
        for (qsizetype row = 0; row < before.size(); ++row) {
            // Where they part, as a long text would hide it.
            const QString was = before[row];
            const QString is = after.value(row);
            qsizetype at = 0;
            while (at < was.size() && at < is.size() && was[at] == is[at])
                ++at;
            QCOMPARE(is.mid(std::max<qsizetype>(at - 20, 0), 200), was.mid(std::max<qsizetype>(at - 20, 0), 200));
            QCOMPARE(is.size(), was.size());
        }
        // The data source's own quotes, every column named.
        const QString names = QStringLiteral("%1 (%2, %3, ").arg(quotedName(QStringLiteral("kinds")),
                                                                  quotedName(QStringLiteral("id")),
                                                                  quotedName(QStringLiteral("t")));
        QVERIFY2(QString::fromStdString(statements[1]).contains(names), statements[1].c_str());
    }

    // A keyed result names the columns it shows of its table, once each;
    // a result that is no table's rows has no INSERT.
    void aKeyedResultGivesItsColumnsOnly()
    {
        TADOQuery query(*connection);
        query.setSQL({QStringLiteral("SELECT t, id, t AS again, n + 1 AS later FROM kinds WHERE id = 4")});
        query.open();
        const std::string statement = query.rowAsInsert(0);
        database->exec("DELETE FROM kinds WHERE id = 4");
        database->exec(statement);
        QCOMPARE(rowsOf(database->connection(), "SELECT id, t, memo, n FROM kinds WHERE id = 4"),
                 QStringList{QStringLiteral("4|x|NULL|NULL")});
        query.close();

        query.setSQL({QStringLiteral("SELECT count(*) AS n FROM kinds")});
        query.open();
        QVERIFY_THROWS_EXCEPTION(std::exception, query.rowAsInsert(0));
    }
};

KORVALO_DRIVER_TEST_MAIN(TestRowAsInsert)
#include "tst_rowasinsert.moc"
