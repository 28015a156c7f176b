#pragma once

#include "odbc/Transaction.h"

#include <string>
#include <string_view>
#include <vector>

namespace odbc {

class Connection;

// A keyword Korvalo adds to a connection string unless the user set it.
struct ConnectionKeyword {
    // The spelling added first, then the others the driver takes for it.
    std::vector<std::string> names;
    std::string value;
    // It bounds every statement of the session by the command time-out, so
    // that statements need not each set it (which may cost round trips).
    bool timesOutStatements = false;
};

// Rows per block fetch where a driver sets no other.
inline constexpr size_t kDefaultBlockRows = 256;

// How the key of a row just inserted is read back, where the values sent do
// not hold it.
enum class InsertedKey {
    NotTold,            // the data source does not tell
    Returning,          // the INSERT returns the primary key (RETURNING)
    RowIdentifierQuery, // the query gives the row identifier of the last insert
    AutoIncrementQuery, // the query gives this connection's last auto-increment value
};

// How the whole of a value longer than its fetch buffer is read again, always
// from the cursor that fetched it and on its row: a second execution of the
// statement is no way, as its rows may differ in content and order. A
// forward-only cursor cannot fetch a block twice, and where SQLGetData may be
// called on a row of a fetched block differs from driver to driver.
enum class CutValueReading {
    // SQLSetPos to the row inside the block, then SQLGetData.
    InBlock,
    // Blocks of one row, so that SQLGetData reads the row just fetched;
    // correct on any driver.
    RowByRow,
};

// How a data source's SQL text is read, so that a word inside a string or a
// comment is never taken for a keyword, and one in code always is.
struct SqlLexis {
    // "#" starts a comment that runs to the end of the line.
    bool hashComments = false;
    // "/*!" and "/*M!" comments hold statement text that is run.
    bool executableComments = false;
    // A backslash in a quoted string escapes the character after it.
    bool backslashEscapes = false;
    // $tag$ ... $tag$ quotes a string.
    bool dollarQuotes = false;
};

// Everything that differs by the kind of data source behind a connection,
// where ODBC leaves it to the data source or its driver. Each recognised kind
// has one object, in a file of its own beside this one; every driver not
// recognised gets "Other", which asks for nothing beyond ODBC.
struct Dialect {
    std::string name{};

    // How it is recognised: the DBMS name its driver reports
    // (SQL_DBMS_NAME), or the start of its driver's library file name.
    std::vector<std::string> dbmsNames{};
    std::vector<std::string> driverFiles{};

    // Added to a connection string that leaves them unset, so that the driver
    // streams rows as they are fetched instead of reading the whole result
    // at execute, and keeps the log-in and command time-outs where it does
    // not take them from the ODBC attributes.
    std::vector<ConnectionKeyword> connectionKeywords{};

    // A query run before the table catalogue is read, where the driver
    // answers a catalogue it cannot read with no rows and no error: the
    // query fails with the data source's own message instead.
    std::string catalogueCheck{};

    // A query for the database the connection works in (NULL for none),
    // where the driver's SQL_ATTR_CURRENT_CATALOG cannot tell "none" from a
    // name; empty where the attribute tells.
    std::string currentCatalogQuery{};

    // How the writer's transactions are begun and ended.
    Transaction::Control transactionControl = Transaction::Control::CommitMode;

    // How a new row's key is read back, and the query for it where one is
    // run.
    InsertedKey insertedKey = InsertedKey::NotTold;
    std::string insertedKeyQuery{};
    // For RowIdentifierQuery: the names of the pseudo column every row of a
    // table has, which the query's value finds also where the driver names
    // a key as the table's best row identifier; the first that no real
    // column hides is used.
    std::vector<std::string> rowIdentifierNames{};
    // The driver may name a pseudo column that identifies a table's rows
    // (SQLSpecialColumns); where it names none for any table, a table
    // without a key is not asked for one.
    bool pseudoRowIdentifiers = true;

    // A query of a table's columns in their order, asked in place of the
    // driver's primary key call: each row gives the table's name (NULL where
    // the query names the table exactly), the column's, its place in the
    // primary key (NULL for none), 1 where the data source computes its
    // values (0 else) and its declared type. Its parameters, in order, by
    // the letters of columnRolesParameters: 't' the table, 'c' its catalog,
    // 's' its schema, as text, empty for none. Empty: the driver's call,
    // and no column is known to be computed.
    std::string columnRolesQuery{};
    std::string columnRolesParameters{};
    // Its key places stand in for the driver's primary key call, saving a
    // round trip to a server; an in-process data source keeps the driver's.
    bool columnRolesTellKey = false;
    // The driver's column list (SQLColumns) leaves computed columns out,
    // although the table's rows have them.
    bool columnListOmitsComputed = false;

    // A text comparison made exact, as before + expression + after; both
    // empty where the data source's own "=" compares exactly already.
    std::string exactTextBefore{};
    std::string exactTextAfter{};

    // What follows "INSERT INTO table" for a row with no value given.
    std::string emptyInsert = "DEFAULT VALUES";

    // An UPDATE's row count counts the rows it changed rather than the rows
    // it matched: a row that already held the new values counts 0.
    bool updateCountsChangedRows = false;

    // A text parameter reaches the data source whole past a NUL byte (where
    // it does not, the driver cuts the text off there without a word).
    bool textKeepsNulBytes = false;

    // How statement text is read where the writer looks at its words.
    SqlLexis lexis{};

    // How a value longer than its fetch buffer is read again whole.
    CutValueReading cutValueReading = CutValueReading::RowByRow;

    // Executing a statement makes the driver read the rest of another open
    // cursor of the connection into its memory first: rows read beside an
    // open cursor then go through a connection of their own.
    bool executeReadsOpenCursors = false;
    // A row set's changes may be written while its cursor is open on the
    // same connection, and the cursor reads on afterwards; elsewhere every
    // row is read before a write.
    bool writesBesideOpenCursor = false;
    // That cursor sees its own connection's writes: a row written with a key
    // further on, or added, comes again as the cursor reaches it.
    bool cursorSeesOwnWrites = false;
    // A commit on the cursor's connection makes the server keep every row
    // the cursor has still to give first: writes go through a connection of
    // their own while it is open, where the session is the same.
    bool writesOnOwnConnection = false;

    // Rows per block fetch. Where the driver itself fetches a set number of
    // rows per round trip, a divisor of it: a block reaching past the
    // driver's rows costs it a short extra round trip.
    size_t blockRows = kDefaultBlockRows;

    // Run before a row set's statement is prepared, where the driver
    // describes a statement by the schema its connection last read: after
    // another connection changed a table, it would describe the old columns
    // and fetch the new ones (the SQLite driver then crashes).
    std::string schemaRefresh{};
    // Gives 1 where an open read keeps every other connection from writing:
    // a row set is then not left half read, whatever its size.
    std::string readerBlocksWritersQuery{};

    // Types (the catalogue's names, lower case) whose values the writer
    // cannot compare with "=" as the driver's text: no such operator, or a
    // text the driver cannot send back. A write's conditions compare them in
    // the server's own text form where it has one, and leave them out
    // elsewhere.
    std::vector<std::string> typesWithoutEquality{};
    // The server's own text of an expression's value ("{}" stands for the
    // expression), the same text the driver reads; empty where there is none
    // to rely on.
    std::string serverTextExpression{};
    // A column holds values of any type, whatever it declares: every value
    // a write's conditions compare beside the key or row identifier is
    // compared in the server's text, floating point included.
    bool valuesOfAnyType = false;
    // Words of a declared type (any case) whose column turns a text
    // compared with "=" into its own kind of value, so that a stored value
    // always equals its text that way: a row's key is then also compared
    // plainly, which an index can seek by, where the server's text of it
    // would read every row.
    std::vector<std::string> typesComparingText{};

    // Every integer column holds 64-bit values, whatever the width its
    // driver reports.
    bool integersAreWide = false;

    // The driver's column origins come from the server, which names a
    // column's own base column and never an alias: the catalogue's type
    // need not confirm them (it may be another for a type the driver does
    // not know).
    bool originsFromServer = false;

    // SQL types whose values are sent as text, which the server converts:
    // the driver's own conversion cuts or refuses some of them.
    std::vector<short> typesSentAsText{};

    // Whether an UPDATE may end in RETURNING, to give the row as written.
    bool updateReturning = false;

    // SQLSTATEs beside class 08 by which the data source says it ended the
    // session: the connection is gone.
    std::vector<std::string> sessionEndStates{};

    // Floating-point values are read as numbers: the driver's text of them
    // has fewer digits than they hold.
    bool floatsReadAsNumbers = false;
    // SQL types of which the driver gives some values wrongly or in fewer
    // digits than they hold, and an expression ("{}" stands for the column)
    // of the server's whole text of such a value, NULL where the driver's
    // own text is right. A table's rows read it beside each such column; a
    // floating-point value's text is then made the shortest that reads back
    // the same.
    std::vector<short> cutTypes{};
    std::string wholeValueExpression{};

    // A binary value written as a literal ("{}" stands for its bytes in
    // hexadecimal), where a row is copied as an INSERT statement.
    std::string binaryLiteralPattern = "X'{}'";

    // The expression in a form that "=" compares exactly; empty where it
    // needs none.
    std::string exactText(const std::string& expression) const;
    // The expression as the server's own text; empty where there is none.
    std::string serverText(const std::string& expression) const;
    // The bytes as a binary literal.
    std::string binaryLiteral(std::string_view bytes) const;
    // Whether the driver cuts or misreads some values of this type.
    bool cuts(short sqlType) const;
    // The whole value of a column of a cut type; empty where the type is
    // not cut.
    std::string wholeValue(const std::string& column, short sqlType) const;
};

// By the DBMS name the connection's driver reports (Connection::dialect).
const Dialect& dialectOf(Connection& connection);
const Dialect& dialectOfDbms(std::string_view dbmsName);
// By a driver's library file, with or without its folder.
const Dialect& dialectOfDriverFile(std::string_view library);
// A recognised kind, or "Other", by its name; null for any other name.
const Dialect* dialectNamed(std::string_view name);

} // namespace odbc
