/*
 * Describes and builds the data that the benchmarks read, on SQLite and on the servers set in the
 * environment. A caller picks a source, gets a Target for it with the connection string, table
 * name and size, and passes that to the matching ensure function before reading. The ensure
 * functions build only what is missing or has the wrong count, so data stays from one run to the
 * next. SQLite data lives in one file per shape and size, written under a temporary name and
 * renamed when complete. Server data lives in two databases made through the admin connection.
 */
#include "Sources.h"

#include "odbc/Connection.h"
#include "odbc/ConnectionString.h"
#include "odbc/Environment.h"
#include "odbc/OdbcApi.h"
#include "odbc/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

// Kept apart because ensureCatalogue counts, and may drop, everything in its database or schema;
// tables of rows in there would upset the count and be lost.
const char* kDatabase = "korvalo_bench";
const char* kCatalogueDatabase = "korvalo_bench_catalogue";

std::string sqliteDriver()
{
    // The first folder that holds the driver wins. Its full path goes into the connection string,
    // so the driver need not be registered with the driver manager.
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"}) {
        const std::string path = std::string(folder) + "/libsqlite3odbc.so";
        if (std::filesystem::exists(path))
            return path;
    }
    throw std::runtime_error("the SQLite ODBC driver (libsqliteodbc) is not installed");
}

// Quotes a value by the rules of ODBC connection strings: one with a semicolon, brace or blank
// goes into braces and a closing brace inside is doubled. Thus a}b;c becomes {a}}b;c}, while plain
// values stay as they are.
std::string braced(const std::string& value)
{
    if (value.find_first_of(";{} ") == std::string::npos)
        return value;
    std::string text = "{";
    for (char c : value)
        text += c == '}' ? std::string("}}") : std::string(1, c);
    return text + "}";
}

// The connection string with one keyword set to a value.
std::string withAttribute(const std::string& connectionString, const std::string& key, const std::string& value)
{
    // Leaves out what was set for the key and adds the new value at the end, so that it occurs
    // once: SERVER=db;DATABASE=x with DATABASE set to y becomes SERVER=db;DATABASE=y.
    std::string result;
    for (const auto& attribute : odbc::connectionAttributes(connectionString)) {
        if (!odbc::sameKeyword(attribute.key, key))
            result += attribute.key + "=" + braced(attribute.value) + ";";
    }
    return result + key + "=" + braced(value);
}

std::unique_ptr<odbc::Connection> connect(const std::string& connectionString)
{
    auto connection = std::make_unique<odbc::Connection>(*odbc::Environment::instance());
    connection->open(connectionString);
    return connection;
}

// Runs a statement without the command time-out: making data takes long.
void run(odbc::Connection& connection, const std::string& sql)
{
    odbc::Statement statement = connection.statement();
    // ODBC takes this number in the pointer argument itself, so the null pointer is a time-out of
    // 0, which means no limit.
    odbc::api().SQLSetStmtAttr(statement.handle(), SQL_ATTR_QUERY_TIMEOUT, nullptr, 0);
    statement.execDirect(sql);
    // Steps through the results of every statement in a batch, such as the DROP SCHEMA and CREATE
    // SCHEMA sent together below.
    while (statement.moreResults()) {
    }
}

// The number in the first column of the first row, or -1 on any failure, a missing table included.
// As -1 equals no wanted size, the ensure functions then build the data.
long long count(odbc::Connection& connection, const std::string& sql)
{
    try {
        odbc::Statement statement = connection.statement();
        statement.execDirect(sql);
        return statement.fetch() ? std::stoll(statement.text(1).value_or("-1")) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

void sqliteRun(const std::string& file, const std::string& sql)
{
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open(file.c_str(), &raw);
    // SQLite usually hands out a handle even when opening fails, and it has to be closed too, so
    // it gets its owner before the result is looked at.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> database(raw, sqlite3_close);
    char* message = nullptr;
    if (opened != SQLITE_OK || sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // There is no message when opening failed, so the text then comes from the handle. It is
        // copied before the message is freed.
        const std::string text = message ? message : sqlite3_errmsg(raw);
        sqlite3_free(message);
        throw std::runtime_error(file + ": " + text);
    }
}

// Six columns of usual kinds and lengths: a key, a name, money, a date, a
// small number and a sentence. With long values, the sentence column is one
// that holds them on each data source: SQLite keeps any length in any column;
// psqlODBC declares a VARCHAR without size as 255 characters; MariaDB keeps
// only what the size allows.
std::string columnsOf(const Target& target)
{
    // Enough for the plain sentence, whose numbers stay below 100003 and 17: the longest, "Order
    // 100002 shipped to warehouse 16", has 36 characters. The 6200 for MariaDB leaves room for the
    // longest padded one.
    std::string note = "VARCHAR(60)";
    if (target.longValues && target.source.kind == Source::Kind::PostgreSQL)
        note = "VARCHAR";
    else if (target.longValues && target.source.kind == Source::Kind::MariaDB)
        note = "VARCHAR(6200)";
    return "(id INTEGER PRIMARY KEY, name VARCHAR(40), amount DECIMAL(12,2), created DATE, quantity INTEGER, note "
           + note + (target.remarks ? ", remarks TEXT)" : ")");
}

// The sentence of row n, or for long values, in one row of a hundred, that
// sentence padded with blanks and a closing mark to 2,100 characters in the
// first rows, growing to 6,100 in the last.
std::string noteSql(const Target& target, const std::string& sentence, const std::string& n)
{
    if (!target.longValues)
        return sentence;
    // Multiplies before dividing, since 4000 / 100000 in whole numbers would be 0 for every row.
    // With 100,000 rows, row 1 gets 2,100 characters and row 50,001 gets 4,100.
    const std::string length = "(2100 + " + n + " * 4000 / " + std::to_string(target.rows) + ")";
    // Each form pads to one character less than the length, and the bar makes up the last. Ending
    // in a bar instead of blanks, the value keeps its full length even where trailing blanks are
    // dropped.
    switch (target.source.kind) {
    case Source::Kind::SQLite:
        return "CASE WHEN " + n + " % 100 = 1 THEN printf('%-*s|', " + length + " - 1, " + sentence + ") ELSE "
               + sentence + " END";
    case Source::Kind::PostgreSQL:
        // rpad wants an integer, while the length is a bigint because n comes in as one.
        return "CASE WHEN " + n + " % 100 = 1 THEN rpad(" + sentence + ", " + length + "::int - 1) || '|' ELSE "
               + sentence + " END";
    case Source::Kind::MariaDB:
        return "IF(" + n + " % 100 = 1, CONCAT(RPAD(" + sentence + ", " + length + " - 1, ' '), '|'), " + sentence
               + ")";
    }
    return sentence;
}

// Words without a comma, quote or line break, cut to 150 to 449 characters.
const char* kRemarkWords =
    "Handed over at the loading bay after the second call; the driver waited twenty minutes for the signature "
    "and left a copy of the delivery note with the night porter. Pallets were wrapped and dry; one carton showed "
    "a dent on its lower edge but the contents were checked and found complete. Next delivery by arrangement only; "
    "the yard is closed on public holidays and the gate code changes monthly. Invoice to follow by post";

// The remarks of row n: NULL in one row of twenty, empty text in another, a
// quoted word and a comma in one of nine, a line break in one of thirteen.
std::string remarksSql(const Target& target, const std::string& n)
{
    // The text starts with a comma so that it can follow the note in the SELECT list. Without
    // remarks the whole term goes, in step with columnsOf, which then leaves out the column.
    if (!target.remarks)
        return "";
    // Set between single quotes as it stands, so the words must never contain an apostrophe.
    const std::string words = std::string("'") + kRemarkWords + "'";
    const std::string length = "150 + " + n + " % 300";
    switch (target.source.kind) {
    case Source::Kind::SQLite:
    case Source::Kind::PostgreSQL: {
        const std::string lineBreak = target.source.kind == Source::Kind::SQLite ? "char(10)" : "chr(10)";
        // NULL and empty text are decided first, so row 27 is empty although it divides by nine.
        // Row 117 gets everything: "Remark 117: ", then 150 + 117 = 267 characters of the words,
        // the quoted word after a comma, and the second line.
        return ", CASE WHEN " + n + " % 20 = 3 THEN NULL WHEN " + n + " % 20 = 7 THEN '' ELSE 'Remark ' || " + n
               + " || ': ' || substr(" + words + ", 1, " + length + ") || CASE WHEN " + n
               + " % 9 = 0 THEN ', \"checked\" twice' ELSE '' END || CASE WHEN " + n + " % 13 = 0 THEN " + lineBreak
               + " || 'second line' ELSE '' END END";
    }
    case Source::Kind::MariaDB:
        // CONCAT instead of ||, which MariaDB reads as a logical OR by default.
        return ", CASE WHEN " + n + " % 20 = 3 THEN NULL WHEN " + n + " % 20 = 7 THEN '' ELSE CONCAT('Remark ', " + n
               + ", ': ', SUBSTRING(" + words + ", 1, " + length + "), IF(" + n
               + " % 9 = 0, ', \"checked\" twice', ''), IF(" + n + " % 13 = 0, CONCAT(CHAR(10), 'second line'), '')) END";
    }
    return "";
}

void makeTable(const Target& target)
{
    const std::string n = std::to_string(target.rows);
    switch (target.source.kind) {
    case Source::Kind::SQLite: {
        const std::string temporary = target.sqliteFile + ".new";
        // Clears what an interrupted run may have left, on which CREATE TABLE would fail.
        std::filesystem::remove(temporary);
        // The rollback journal can be off because a file that fails halfway never gets its final
        // name. The recursive query counts from 1 to the number of rows, and every value is worked
        // out from n, so each build gives the same data: row 200 has the amount (1583800 %
        // 1000000) / 100.0 = 5838.
        sqliteRun(temporary, "PRAGMA journal_mode=OFF; CREATE TABLE " + target.table + " " + columnsOf(target)
                                 + "; WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " + n
                                 + ") INSERT INTO " + target.table
                                 + " SELECT n, 'Customer ' || n, (n * 7919 % 1000000) / 100.0, "
                                   "date('2020-01-01', '+' || (n % 1500) || ' days'), n % 997, "
                                 + noteSql(target, "'Order ' || (n * 31 % 100003) || ' shipped to warehouse ' || (n % 17)",
                                           "n")
                                 + remarksSql(target, "n") + " FROM s");
        // Only now does the final name exist. ensureTable looks for nothing but that name, so the
        // rename must stay the last step.
        std::filesystem::rename(temporary, target.sqliteFile);
        return;
    }
    case Source::Kind::PostgreSQL: {
        auto connection = connect(target.connectionString);
        run(*connection, "DROP TABLE IF EXISTS " + target.table);
        run(*connection, "CREATE TABLE " + target.table + " " + columnsOf(target));
        // The casts to bigint keep the products from overflowing a 32-bit integer, which n * 7919
        // would do from row 271,182 on.
        run(*connection, "INSERT INTO " + target.table
                             + " SELECT n, 'Customer ' || n, (n::bigint * 7919 % 1000000) / 100.0, "
                               "DATE '2020-01-01' + n % 1500, n % 997, "
                             + noteSql(target,
                                       "'Order ' || (n::bigint * 31 % 100003) || ' shipped to warehouse ' || (n % 17)",
                                       "n::bigint")
                             + remarksSql(target, "n") + " FROM generate_series(1, " + n + ") AS n");
        // Cleans up and gathers statistics now, so that this is less likely to happen in the
        // background during a timed run. It is sent by itself because VACUUM cannot run inside a
        // transaction block.
        run(*connection, "VACUUM ANALYZE " + target.table);
        return;
    }
    case Source::Kind::MariaDB: {
        auto connection = connect(target.connectionString);
        run(*connection, "DROP TABLE IF EXISTS " + target.table);
        run(*connection, "CREATE TABLE " + target.table + " " + columnsOf(target));
        // The seq_1_to_N tables come from MariaDB's Sequence engine: they are not stored and give
        // the numbers in a column named seq.
        run(*connection, "INSERT INTO " + target.table
                             + " SELECT seq, CONCAT('Customer ', seq), (seq * 7919 % 1000000) / 100.0, "
                               "DATE_ADD('2020-01-01', INTERVAL (seq % 1500) DAY), seq % 997, "
                             + noteSql(target, "CONCAT('Order ', seq * 31 % 100003, ' shipped to warehouse ', seq % 17)",
                                       "seq")
                             + remarksSql(target, "seq") + " FROM seq_1_to_" + n);
        return;
    }
    }
}

void ensureDatabase(const Source& source, const std::string& name)
{
    // Goes through the admin connection, since a target's own string names a database that may not
    // exist yet.
    auto admin = connect(source.adminConnectionString);
    if (source.kind == Source::Kind::PostgreSQL) {
        // PostgreSQL has no IF NOT EXISTS for databases, hence the count. Only a true 0 creates
        // one; a failed query gives -1 and does not. template0 allows an encoding other than that
        // of the server's default template.
        if (count(*admin, "SELECT COUNT(*) FROM pg_database WHERE datname = '" + name + "'") == 0)
            run(*admin, "CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0");
    } else {
        run(*admin, "CREATE DATABASE IF NOT EXISTS " + name + " CHARACTER SET utf8mb4");
    }
}

// Keywords to try on every connection string (KORVALO_BENCH_KEYWORDS, e.g.
// "Fetch=1000"); what the user sets wins over what the data layer adds.
std::string withTriedKeywords(std::string connectionString)
{
    if (const char* keywords = std::getenv("KORVALO_BENCH_KEYWORDS"); keywords && *keywords)
        connectionString += std::string(";") + keywords;
    return connectionString;
}

Target targetIn(const Source& source, const std::string& database, const std::string& file)
{
    // The table name and row count stay empty here; the callers fill them in.
    Target target{source, {}, {}, {}, 0};
    if (source.kind == Source::Kind::SQLite) {
        // SQLite creates a missing file but not a missing folder. The path is made absolute so
        // that the connection string does not depend on the working directory.
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        target.sqliteFile = std::filesystem::absolute(file).string();
        target.connectionString = "DRIVER={" + sqliteDriver() + "};Database=" + target.sqliteFile + ";NoCreat=0";
    } else {
        target.connectionString = withAttribute(source.adminConnectionString, "DATABASE", database);
    }
    target.connectionString = withTriedKeywords(target.connectionString);
    return target;
}

} // namespace

std::vector<Source> availableSources()
{
    // SQLite needs no server and is always listed. The others join only when their variable holds
    // a connection string, which then serves as the admin connection.
    std::vector<Source> sources{{Source::Kind::SQLite, "SQLite", {}}};
    if (const char* postgres = std::getenv("KORVALO_TEST_POSTGRES"); postgres && *postgres)
        sources.push_back({Source::Kind::PostgreSQL, "PostgreSQL", postgres});
    if (const char* mariadb = std::getenv("KORVALO_TEST_MARIADB"); mariadb && *mariadb)
        sources.push_back({Source::Kind::MariaDB, "MariaDB", mariadb});
    return sources;
}

// Also throws for a server known by name whose environment variable is unset or empty, as it is
// then not in the list.
Source sourceNamed(const std::string& name)
{
    for (const Source& source : availableSources()) {
        if (source.name == name)
            return source;
    }
    throw std::runtime_error("no data source " + name);
}

Target tableTarget(const Source& source, size_t rows, const std::string& dataFolder, bool longValues, bool remarks)
{
    // The shape is part of the name so that variants of one size do not replace each other: both
    // flags with 1000 rows give rows_long_remarks_1000.sqlite, or the table
    // bench_long_remarks_1000 on a server. In SQLite the file tells them apart, so its table is
    // always "bench".
    const std::string shape = std::string(longValues ? "long_" : "") + (remarks ? "remarks_" : "");
    Target target =
        targetIn(source, kDatabase, dataFolder + "/rows_" + shape + std::to_string(rows) + ".sqlite");
    target.table = source.kind == Source::Kind::SQLite ? "bench" : "bench_" + shape + std::to_string(rows);
    target.rows = rows;
    target.longValues = longValues;
    target.remarks = remarks;
    return target;
}

ClientLogin clientLogin(const Target& target)
{
    ClientLogin login;
    for (const auto& attribute : odbc::connectionAttributes(target.connectionString)) {
        // Pairs each keyword with the address of the field it fills. A keyword given twice leaves
        // the later value, and one not given leaves its field untouched.
        for (auto [key, field] : {std::pair{"SERVER", &login.host}, {"PORT", &login.port}, {"UID", &login.user},
                                  {"PWD", &login.password}, {"DATABASE", &login.database}}) {
            if (odbc::sameKeyword(attribute.key, key))
                *field = attribute.value;
        }
    }
    return login;
}

Target catalogueTarget(const Source& source, size_t tables, const std::string& dataFolder)
{
    Target target = targetIn(source, kCatalogueDatabase, dataFolder + "/tables_" + std::to_string(tables) + ".sqlite");
    // For a catalogue, rows holds the number of tables, and no table name is set.
    target.rows = tables;
    return target;
}

void ensureTable(const Target& target)
{
    if (target.source.kind == Source::Kind::SQLite) {
        // The file's presence is enough, its rows are not counted. After a change to the columns
        // or values made here, old files have to be deleted by hand to be built anew.
        if (!std::filesystem::exists(target.sqliteFile))
            makeTable(target);
        return;
    }
    ensureDatabase(target.source, kDatabase);
    auto connection = connect(target.connectionString);
    // A missing table counts as -1 and is built, and one of another size is replaced. A table with
    // the right count is kept whatever its columns, so a change to them needs the old table
    // dropped first.
    if (count(*connection, "SELECT COUNT(*) FROM " + target.table) != (long long)target.rows)
        makeTable(target);
}

void ensureCatalogue(const Target& target, size_t tables)
{
    switch (target.source.kind) {
    case Source::Kind::SQLite: {
        if (std::filesystem::exists(target.sqliteFile))
            return;
        // One transaction around all the tables spares SQLite a commit for each.
        std::string sql = "PRAGMA journal_mode=OFF; BEGIN;";
        for (size_t table = 1; table <= tables; ++table)
            sql += "CREATE TABLE t_" + std::to_string(table) + " (id INTEGER PRIMARY KEY, name TEXT);";
        sqliteRun(target.sqliteFile + ".new", sql + "COMMIT;");
        std::filesystem::rename(target.sqliteFile + ".new", target.sqliteFile);
        return;
    }
    case Source::Kind::PostgreSQL: {
        ensureDatabase(target.source, kCatalogueDatabase);
        auto connection = connect(target.connectionString);
        if (count(*connection, "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'") == (long long)tables)
            return;
        // The count was wrong, so the schema goes with all its tables and the numbering can start
        // again from t_1.
        run(*connection, "DROP SCHEMA public CASCADE; CREATE SCHEMA public");
        // In batches: one transaction cannot lock ten thousand new tables.
        for (size_t first = 1; first <= tables; first += 500) {
            // The last batch ends at the number wanted: 1,200 tables are made as 1 to 500, 501 to
            // 1000 and 1001 to 1200. Each DO block is a transaction of its own and gives up its
            // locks at the end.
            const std::string last = std::to_string(std::min(tables, first + 499));
            run(*connection, "DO $$ BEGIN FOR i IN " + std::to_string(first) + ".." + last
                                 + " LOOP EXECUTE format('CREATE TABLE t_%s (id integer PRIMARY KEY, name text)', i); "
                                   "END LOOP; END $$");
        }
        return;
    }
    case Source::Kind::MariaDB: {
        ensureDatabase(target.source, kCatalogueDatabase);
        auto connection = connect(target.connectionString);
        if (count(*connection, "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '"
                                   + std::string(kCatalogueDatabase) + "'") == (long long)tables)
            return;
        run(*connection, "DROP DATABASE " + std::string(kCatalogueDatabase));
        ensureDatabase(target.source, kCatalogueDatabase);
        // Dropping the database left the old connection without a current one, so the tables need
        // a new connection to the database just made again.
        connection = connect(target.connectionString);
        // Aria tables are made far faster than InnoDB's and list the same.
        for (size_t table = 1; table <= tables; ++table)
            run(*connection, "CREATE TABLE t_" + std::to_string(table) + " (id INTEGER PRIMARY KEY, name TEXT) ENGINE=Aria");
        return;
    }
    }
}

Target hugeValueTarget(size_t characters, const std::string& dataFolder)
{
    // Always SQLite, whatever servers are set up; the size is in the file name, so each size has
    // its own file.
    Target target = targetIn({Source::Kind::SQLite, "SQLite", {}}, kDatabase,
                             dataFolder + "/huge_value_" + std::to_string(characters) + ".sqlite");
    target.table = "h";
    target.rows = 2;
    return target;
}

void ensureHugeValue(const Target& target, size_t characters)
{
    if (std::filesystem::exists(target.sqliteFile))
        return;
    const std::string temporary = target.sqliteFile + ".new";
    std::filesystem::remove(temporary);
    // SQLite's printf repeats a character as often as the precision says, so 5 characters would
    // give ZZZZZ. SQLite does not enforce the declared 100 characters, so the first value can be
    // far longer than the driver is told.
    sqliteRun(temporary, "CREATE TABLE h (id INTEGER PRIMARY KEY, v VARCHAR(100)); "
                         "INSERT INTO h VALUES (1, printf('%.*c', "
                             + std::to_string(characters) + ", 'Z')), (2, 'short')");
    std::filesystem::rename(temporary, target.sqliteFile);
}
