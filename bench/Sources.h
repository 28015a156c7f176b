#pragma once

#include <string>
#include <vector>

// A data source the benchmark reads from, and how to reach it.
struct Source {
    enum class Kind { SQLite, PostgreSQL, MariaDB };
    Kind kind;
    std::string name;
    // The admin login of a server; empty for SQLite.
    std::string adminConnectionString;
};

// What one run reads: the query on a connection string as a user would type
// it (the data layer adds the streaming keywords itself), and for SQLite the
// file for the native API.
struct Target {
    Source source;
    std::string connectionString;
    std::string sqliteFile;
    std::string table;
    size_t rows = 0;
    // One note in a hundred is longer than its declared size (and than the
    // first fetch buffer), from 2,100 characters in the first block to 6,100
    // in the last: the fetcher reads such values again whole.
    bool longValues = false;
    // A seventh column of remarks, a few hundred characters of text each;
    // some NULL, some empty, some with quotes, commas or line breaks.
    bool remarks = false;
    // Only the key and the note made PostgreSQL text, which its driver
    // gives as a long text type.
    bool noteAsText = false;
    std::string query() const
    {
        return noteAsText ? "SELECT id, note || '' AS note_text FROM " + table : "SELECT * FROM " + table;
    }
};

// SQLite always; PostgreSQL and MariaDB when KORVALO_TEST_POSTGRES and
// KORVALO_TEST_MARIADB hold their admin logins.
std::vector<Source> availableSources();
Source sourceNamed(const std::string& name);

// Where the data of a table of this many rows lives (nothing is made).
Target tableTarget(const Source& source, size_t rows, const std::string& dataFolder, bool longValues = false,
                   bool remarks = false);
// Its database, host, port, user and password, for the data source's own
// client; empty for SQLite.
struct ClientLogin {
    std::string host, port, user, password, database;
};
ClientLogin clientLogin(const Target& target);
// Where a data source of this many tables lives (nothing is made).
Target catalogueTarget(const Source& source, size_t tables, const std::string& dataFolder);

// Make the data when it is not there already; the ODBC environment must exist.
void ensureTable(const Target& target);
void ensureCatalogue(const Target& target, size_t tables);

// A SQLite table h (id INTEGER PRIMARY KEY, v VARCHAR(100)) whose first row
// holds this many "Z" in v, far beyond the declared size, and whose second
// row holds "short"; made once.
Target hugeValueTarget(size_t characters, const std::string& dataFolder);
void ensureHugeValue(const Target& target, size_t characters);
