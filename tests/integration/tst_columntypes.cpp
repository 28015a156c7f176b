#include "catalogue/TADOTable.h"
#include "data/export/CellExport.h"
#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "support/DriverTest.h"
#include "support/Failure.h"
#include "support/FieldAccess.h"

#include <QBuffer>
#include <QTest>

#include <string>

// Values of the data sources' column types: shown, kept when another column
// of the row is edited, stored as typed, and copied and saved whole, each
// checked against the server's own text of the stored value.
namespace {

// The server's text of a column's value.
std::string serverText(const std::string& column)
{
    switch (currentDriver()) {
    case Driver::SQLite: return "CAST(" + column + " AS TEXT)";
    case Driver::PostgreSQL: return column + "::text";
    case Driver::MariaDB: return "CAST(" + column + " AS CHAR)";
    }
    return column;
}

struct TypeCase {
    const char* name;
    const char* type;
    // As an SQL literal, and the server's text of it.
    const char* literal;
    const char* stored;
    // What the cell shows in the C locale.
    const char* shown;
    // What is typed into the cell, and the server's text of what it stored;
    // nothing for a type whose cell is not typed into.
    const char* typed;
    const char* typedStored;
    // What Copy gives, and what a CSV file holds.
    const char* copied;
    const char* saved;
    // How the server's text of the value is read, where not as text.
    const char* readAs = nullptr;
    // The column cannot be written: a table without a key cannot be either.
    bool readOnly = false;
};

// A table of the scratch database, open on a connection of its own.
struct OpenTable {
    OpenTable(const ScratchDatabase& database, const char* name)
    {
        connection.setConnectionString(database.connectionString());
        table.setTableName(QString::fromLatin1(name));
        table.open();
    }
    TADOConnection connection;
    TADOTable table{connection};
};

std::vector<TypeCase> typeCases()
{
    switch (currentDriver()) {
    case Driver::SQLite:
        return {
            {"time stamp, microseconds", "TIMESTAMP", "'2024-05-06 07:08:09.654321'", "2024-05-06 07:08:09.654321",
             "6 May 2024 07:08:09", "2024-05-06 07:08:09.123456", "2024-05-06 07:08:09.123456",
             "6 May 2024 07:08:09.654321", "2024-05-06 07:08:09.654321"},
            {"largest integer", "INTEGER", "9223372036854775807", "9223372036854775807", "9223372036854775807",
             "-9223372036854775808", "-9223372036854775808", "9223372036854775807", "9223372036854775807"},
            {"decimal", "DECIMAL(10,2)", "'12.30'", "12.3", "12.3", "-0.5", "-0.5", "12.3", "12.3"},
            {"date", "DATE", "'2024-02-29'", "2024-02-29", "29 Feb 2024", "2000-01-01", "2000-01-01", "29 Feb 2024",
             "2024-02-29"},
            {"time", "TIME", "'23:59:59'", "23:59:59", "23:59:59", "00:00:01", "00:00:01", "23:59:59", "23:59:59"},
            {"text", "TEXT", "'x''y \"z\"'", "x'y \"z\"", "(MEMO)", "plain", "plain", "x'y \"z\"", "x'y \"z\""},
            // A column holds whatever type each value has: these compare as
            // the text the driver read, not as the column's type.
            {"decimal holding a sum", "DECIMAL(10,2)", "0.1 + 0.2", "0.3", "0.3", "0.25", "0.25", "0.3", "0.3"},
            {"no declared type holding a number", "", "5", "5", "5", "abc", "abc", "5", "5"},
            {"real", "REAL", "1.5", "1.5", "1.5", "-2.25", "-2.25", "1.5", "1.5"},
            // The library's own text has 15 digits; "%!.20e" has all that
            // tell a double from its neighbours.
            {"real, 17 digits", "REAL", "123456789.12345679", "1.23456789123456791039e+08", "123456789.123457",
             "0.30000000000000004", "3.00000000000000044408e-01", "123456789.12345679", "123456789.12345679",
             "printf('%!.20e', v)"},
            {"largest double", "DOUBLE", "1.7976931348623157e308", "1.79769313486231562234e+308",
             "1.79769313486232e+308", "-1e-300", "-1.00000000000000002504e-300", "1.7976931348623157e+308",
             "1.7976931348623157e+308", "printf('%!.20e', v)"},
            {"float holding a sum", "FLOAT", "0.1 + 0.2", "3.00000000000000044408e-01", "0.3", "0.1",
             "1.00000000000000005551e-01", "0.30000000000000004", "0.30000000000000004", "printf('%!.20e', v)"},
            {"integer holding a blob", "INTEGER", "X'0102'", "0102", "X'0102'", "7", "37", "X'0102'", "X'0102'",
             "hex(v)"},
            {"infinite real", "REAL", "1e999", "Inf", "inf", "-0.5", "-5.0e-01", "inf", "inf",
             "printf('%!.20e', v)"},
            {"boolean", "BOOLEAN", "1", "1", "True", "F", "0", "True", "1"},
            {"blob", "BLOB", "X'00FF10'", "00FF10", "(BYTES)", nullptr, nullptr, "00FF10", "00FF10", "hex(v)"},
        };
    case Driver::PostgreSQL:
        return {
            {"time stamp, microseconds", "TIMESTAMP(6)", "'2024-05-06 07:08:09.654321'", "2024-05-06 07:08:09.654321",
             "6 May 2024 07:08:09", "2024-05-06 07:08:09.123456", "2024-05-06 07:08:09.123456",
             "6 May 2024 07:08:09.654321", "2024-05-06 07:08:09.654321"},
            {"money", "MONEY", "12.34", "$12.34", "$12.34", "5", "$5.00", "$12.34", "$12.34"},
            {"boolean", "BOOLEAN", "TRUE", "true", "True", "F", "false", "True", "1"},
            // No "=" for these: compared in the server's text.
            {"json", "JSON", "'{\"a\": [1, 2]}'", "{\"a\": [1, 2]}", "{\"a\": [1, 2]}", "{\"b\": null}",
             "{\"b\": null}", "{\"a\": [1, 2]}", "{\"a\": [1, 2]}"},
            {"point", "POINT", "'(1.5,2)'", "(1.5,2)", "(1.5,2)", "(3,4)", "(3,4)", "(1.5,2)", "(1.5,2)"},
            {"jsonb", "JSONB", "'{\"a\": 1}'", "{\"a\": 1}", "{\"a\": 1}", "[1,2]", "[1, 2]", "{\"a\": 1}",
             "{\"a\": 1}"},
            // The driver's GUID text is upper case.
            {"uuid", "UUID", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
             "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11", "00000000-0000-0000-0000-00000000000f",
             "00000000-0000-0000-0000-00000000000f", "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11",
             "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11"},
            {"inet", "INET", "'192.168.0.1/24'", "192.168.0.1/24", "192.168.0.1/24", "::1", "::1/128",
             "192.168.0.1/24", "192.168.0.1/24"},
            {"numeric, 38 digits", "NUMERIC(38,10)", "1234567890123456789012345678.0123456789",
             "1234567890123456789012345678.0123456789", "1234567890123456789012345678.0123456789",
             "-0.0000000001", "-0.0000000001", "1234567890123456789012345678.0123456789",
             "1234567890123456789012345678.0123456789"},
            {"largest bigint", "BIGINT", "9223372036854775807", "9223372036854775807", "9223372036854775807",
             "-9223372036854775808", "-9223372036854775808", "9223372036854775807", "9223372036854775807"},
            {"interval", "INTERVAL", "'1 day 02:03:04.5'", "1 day 02:03:04.5", "1 day 02:03:04.5", "3 hours",
             "03:00:00", "1 day 02:03:04.5", "1 day 02:03:04.5"},
            {"integer array", "INTEGER[]", "'{1,2,3}'", "{1,2,3}", "{1,2,3}", "{4}", "{4}", "{1,2,3}", "{1,2,3}"},
            {"double, 17 digits", "DOUBLE PRECISION", "123456789.12345679", "123456789.12345679", "123456789.123457",
             "1e-300", "1e-300", "123456789.12345679", "123456789.12345679"},
            {"largest double", "DOUBLE PRECISION", "1.7976931348623157e308", "1.7976931348623157e+308",
             "1.79769313486232e+308", "0.30000000000000004", "0.30000000000000004", "1.7976931348623157e+308",
             "1.7976931348623157e+308"},
            {"double, not a number", "DOUBLE PRECISION", "'NaN'", "NaN", "NaN", "-1.5", "-1.5", "NaN", "NaN"},
            {"double, infinite", "DOUBLE PRECISION", "'-Infinity'", "-Infinity", "-Infinity", "2", "2", "-Infinity",
             "-Infinity"},
            {"real", "REAL", "0.1", "0.1", "0.1", "3.4028235e38", "3.4028235e+38", "0.1", "0.1"},
            // The driver misreads these; the server's text is read beside.
            {"infinite date", "DATE", "'infinity'", "infinity", "infinity", "2000-01-01", "2000-01-01", "infinity",
             "infinity"},
            {"date before the common era", "DATE", "'0044-03-15 BC'", "0044-03-15 BC", "0044-03-15 BC",
             "2000-01-01", "2000-01-01", "0044-03-15 BC", "0044-03-15 BC"},
            {"infinite time stamp", "TIMESTAMP", "'-infinity'", "-infinity", "-infinity", "2024-05-06 07:08:09",
             "2024-05-06 07:08:09", "-infinity", "-infinity"},
            {"largest time stamp", "TIMESTAMP", "'9999-12-31 23:59:59'", "9999-12-31 23:59:59",
             "31 Dec 9999 23:59:59", "2024-05-06 07:08:09", "2024-05-06 07:08:09", "31 Dec 9999 23:59:59",
             "9999-12-31 23:59:59"},
            // Shown in the session's time zone, as the server gives it.
            {"time stamp with zone", "TIMESTAMPTZ", "'2024-05-06 07:08:09.5'", "2024-05-06 07:08:09.5",
             "6 May 2024 07:08:09", "2024-05-06 07:08:09.123456", "2024-05-06 07:08:09.123456",
             "6 May 2024 07:08:09.5", "2024-05-06 07:08:09.5",
             "CAST(v AT TIME ZONE current_setting('TimeZone') AS text)"},
            // The driver names no base column for it.
            {"bit string", "BIT(3)", "B'101'", "101", "101", nullptr, nullptr, "101", "101", nullptr, true},
            {"bytea", "BYTEA", "'\\x00ff10'", "00ff10", "(BLOB)", nullptr, nullptr, "00FF10", "00FF10",
             "encode(v, 'hex')"},
        };
    case Driver::MariaDB:
        return {
            {"time stamp, microseconds", "DATETIME(6)", "'2024-05-06 07:08:09.654321'", "2024-05-06 07:08:09.654321",
             "6 May 2024 07:08:09", "2024-05-06 07:08:09.123456", "2024-05-06 07:08:09.123456",
             "6 May 2024 07:08:09.654321", "2024-05-06 07:08:09.654321"},
            {"time stamp with zone", "TIMESTAMP(6)", "'2024-05-06 07:08:09.5'", "2024-05-06 07:08:09.500000",
             "6 May 2024 07:08:09", "2024-05-06 07:08:09.25", "2024-05-06 07:08:09.250000", "6 May 2024 07:08:09.5",
             "2024-05-06 07:08:09.500000"},
            {"largest tinyint unsigned", "TINYINT UNSIGNED", "255", "255", "255", "0", "0", "255", "255"},
            {"bigint unsigned above the signed range", "BIGINT UNSIGNED", "18446744073709551615",
             "18446744073709551615", "18446744073709551615", "18446744073709551614", "18446744073709551614",
             "18446744073709551615", "18446744073709551615"},
            {"int unsigned above the signed range", "INT UNSIGNED", "4294967295", "4294967295", "4294967295",
             "3000000000", "3000000000", "4294967295", "4294967295"},
            {"smallest bigint", "BIGINT", "-9223372036854775808", "-9223372036854775808", "-9223372036854775808",
             "9223372036854775807", "9223372036854775807", "-9223372036854775808", "-9223372036854775808"},
            {"decimal, 38 digits", "DECIMAL(38,10)", "1234567890123456789012345678.0123456789",
             "1234567890123456789012345678.0123456789", "1234567890123456789012345678.0123456789",
             "-0.0000000001", "-0.0000000001", "1234567890123456789012345678.0123456789",
             "1234567890123456789012345678.0123456789"},
            {"date", "DATE", "'2024-02-29'", "2024-02-29", "29 Feb 2024", "2000-01-01", "2000-01-01", "29 Feb 2024",
             "2024-02-29"},
            {"time", "TIME", "'23:59:59'", "23:59:59", "23:59:59", "00:00:01", "00:00:01", "23:59:59", "23:59:59"},
            {"enum", "ENUM('red','green')", "'green'", "green", "green", "red", "red", "green", "green"},
            {"set", "SET('a','b','c')", "'a,c'", "a,c", "a,c", "b", "b", "a,c", "a,c"},
            {"year", "YEAR", "2024", "2024", "2024", "1999", "1999", "2024", "2024"},
            // Times past a day and zero dates are no QTime or QDate: shown as
            // the driver gives them.
            {"time beyond a day", "TIME", "'838:59:59'", "838:59:59", "838:59:59", "00:00:01", "00:00:01",
             "838:59:59", "838:59:59"},
            {"time with a fraction", "TIME(6)", "'12:34:56.5'", "12:34:56.500000", "12:34:56", "00:00:01.25",
             "00:00:01.250000", "12:34:56.5", "12:34:56.500000"},
            {"inet6", "INET6", "'::1'", "::1", "::1", "2001:db8::2", "2001:db8::2", "::1", "::1"},
            {"uuid", "UUID", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
             "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "00000000-0000-0000-0000-00000000000f",
             "00000000-0000-0000-0000-00000000000f", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11",
             "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
            {"zero date", "DATE", "'0000-00-00'", "0000-00-00", "0000-00-00", "2000-01-01", "2000-01-01",
             "0000-00-00", "0000-00-00"},
            // The driver gives the raw byte; the server's text is its number.
            {"bit", "BIT(1)", "b'1'", "1", "True", "F", "0", "True", "1", "CAST(v + 0 AS CHAR)"},
            {"double, 17 digits", "DOUBLE", "123456789.12345679", "123456789.12345679", "123456789.123457",
             "1e-300", "1e-300", "123456789.12345679", "123456789.12345679"},
            {"largest double", "DOUBLE", "1.7976931348623157e308", "1.7976931348623157e308",
             "1.79769313486232e+308", "0.30000000000000004", "0.30000000000000004", "1.7976931348623157e+308",
             "1.7976931348623157e+308"},
            // The server's own text of a FLOAT has six digits: read as a
            // double, which holds it exactly.
            {"float", "FLOAT", "0.1", "0.10000000149011612", "0.1", "3.4028234e38", "3.4028234663852886e38",
             "0.1", "0.1", "CAST(v AS DOUBLE)"},
            {"float, 7 digits", "FLOAT", "1.234567", "1.2345670461654663", "1.234567", "-0.5", "-0.5", "1.234567",
             "1.234567", "CAST(v AS DOUBLE)"},
            // The driver gives BIT(n) as binary: bytes, shown as such.
            {"bit, 8 places", "BIT(8)", "b'10100101'", "A5", "(BYTES)", nullptr, nullptr, "A5", "A5", "HEX(v)"},
            {"varbinary", "VARBINARY(10)", "X'00FF10'", "00FF10", "(VARBYTES)", nullptr, nullptr, "00FF10",
             "00FF10", "HEX(v)"},
        };
    }
    return {};
}

} // namespace

class TestColumnTypes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void valuesStayExact_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("typedStored");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("readAs");
        QTest::addColumn<bool>("readOnly");
        for (const bool keyed : {true, false}) {
            for (const TypeCase& row : typeCases())
                QTest::addRow("%s, %s", row.name, keyed ? "keyed" : "keyless")
                    << keyed << row.type << row.literal << row.stored << row.shown << QString::fromUtf8(row.typed)
                    << QString::fromUtf8(row.typedStored)
                    << row.copied << row.saved
                    << QString::fromLatin1(row.readAs ? row.readAs : serverText("v").c_str()) << row.readOnly;
        }
    }
    void valuesStayExact()
    {
        QFETCH(bool, keyed);
        QFETCH(QString, type);
        QFETCH(QString, literal);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, typedStored);
        QFETCH(QString, copied);
        QFETCH(QString, saved);
        QFETCH(QString, readAs);
        QFETCH(bool, readOnly);
        ScratchDatabase database;
        database.exec(std::string("CREATE TABLE k (") + (keyed ? "id INTEGER PRIMARY KEY, " : "id INTEGER, ") + "v "
                      + type.toStdString() + ", other VARCHAR(10))");
        database.exec("INSERT INTO k (id, v, other) VALUES (1, " + literal.toStdString() + ", 'x')");
        const std::string value = "SELECT " + readAs.toStdString() + " FROM k";
        QCOMPARE(QString::fromStdString(database.firstText(value)), stored);

        OpenTable opened(database, "k");
        TADOTable& table = opened.table;
        QCOMPARE(table.canModify(), keyed || !readOnly);
        const TField& field = fieldNamed(table, QStringLiteral("v"));
        QCOMPARE(shownText(table, 0, QStringLiteral("v")), shown);
        QCOMPARE(QString::fromStdString(exportedText(table, 0, field, ValueText::AsShown).value_or("NULL")), copied);
        QCOMPARE(QString::fromStdString(exportedText(table, 0, field, ValueText::AsStored).value_or("NULL")), saved);
        // Saving reads the rows again: they give the values the cells hold.
        QBuffer file;
        file.open(QIODevice::WriteOnly);
        QVERIFY(writeAllRows(table, file, Delimiter::Tab, ValueText::AsStored, [](qsizetype, qsizetype, bool) {
            return true;
        }));
        QCOMPARE(file.data(), QByteArray::fromStdString(titleLine(table, Delimiter::Tab)
                                                         + rowLine(table, 0, Delimiter::Tab, ValueText::AsStored)));

        if (!table.canModify())
            return;
        // Another column's edit proves the row by this value and leaves it.
        table.edit();
        const TField& other = fieldNamed(table, QStringLiteral("other"));
        table.setFieldValue(other, other.valueFromText(QStringLiteral("y")));
        QCOMPARE(failure([&] { table.post(); }), QString());
        QCOMPARE(database.firstText("SELECT other FROM k"), std::string("y"));
        QCOMPARE(QString::fromStdString(database.firstText(value)), stored);
        // The row as read back after the write holds the value whole too.
        QCOMPARE(shownText(table, 0, QStringLiteral("v")), shown);
        QCOMPARE(QString::fromStdString(exportedText(table, 0, field, ValueText::AsStored).value_or("NULL")), saved);

        if (typed.isNull()) {
            QVERIFY(!field.canEdit());
            return;
        }
        table.edit();
        table.setFieldValue(field, field.valueFromText(typed));
        QCOMPARE(failure([&] { table.post(); }), QString());
        QCOMPARE(QString::fromStdString(database.firstText(value)), typedStored);
    }

    // The catalogue is asked for the table by its name alone: where another
    // schema has a table of that name, the columns planned for are still
    // the ones the command reads, each value in its column.
    void aTableOfTheSameNameElsewhereLeavesTheColumnsRight()
    {
        if (currentDriver() != Driver::PostgreSQL)
            QSKIP("only PostgreSQL has schemas here");
        ScratchDatabase database;
        database.exec("CREATE SCHEMA elsewhere");
        database.exec("CREATE TABLE elsewhere.twin (a DATE, b DATE, c DATE)");
        database.exec("CREATE TABLE twin (id INTEGER PRIMARY KEY, day DATE, note VARCHAR(10))");
        database.exec("INSERT INTO twin VALUES (1, '2024-02-29', 'x')");
        OpenTable opened(database, "twin");
        TADOTable& table = opened.table;
        QCOMPARE(table.fieldCount(), 3);
        QCOMPARE(shownText(table, 0, QStringLiteral("day")), QStringLiteral("29 Feb 2024"));
        QCOMPARE(shownText(table, 0, QStringLiteral("note")), QStringLiteral("x"));
        table.edit();
        const TField& note = fieldNamed(table, QStringLiteral("note"));
        table.setFieldValue(note, note.valueFromText(QStringLiteral("y")));
        QCOMPARE(failure([&] { table.post(); }), QString());
        QCOMPARE(database.firstText("SELECT note FROM twin"), std::string("y"));
    }

    // A type without "=" still proves the row, in the server's own text:
    // another user's change of it refuses an edit beside it.
    void aValueWithoutEqualityProvesTheRow()
    {
        if (currentDriver() != Driver::PostgreSQL)
            QSKIP("only PostgreSQL has types without \"=\" that it compares as text");
        ScratchDatabase database;
        database.exec("CREATE TABLE k (id INTEGER PRIMARY KEY, v JSON, other VARCHAR(10))");
        database.exec("INSERT INTO k VALUES (1, '{\"a\": 1}', 'x')");
        OpenTable opened(database, "k");
        TADOTable& table = opened.table;
        database.exec("UPDATE k SET v = '{\"a\": 2}'");
        table.edit();
        const TField& other = fieldNamed(table, QStringLiteral("other"));
        table.setFieldValue(other, other.valueFromText(QStringLiteral("y")));
        QVERIFY(failure([&] { table.post(); }).startsWith(QStringLiteral("Row cannot be located for updating")));
        QCOMPARE(database.firstText("SELECT other FROM k"), std::string("x"));
    }
};

KORVALO_DRIVER_TEST_MAIN(TestColumnTypes)
#include "tst_columntypes.moc"
