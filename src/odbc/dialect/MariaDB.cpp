#include "odbc/dialect/Kinds.h"

#include "odbc/Connection.h"

#include <sqlext.h>

#include <string>

namespace odbc::dialects {

// Also the kind of MySQL, which shares its SQL and driver behaviour here.
const Dialect& mariaDb()
{
    static const Dialect kind{
        .name = "MariaDB",
        .dbmsNames = {"MariaDB", "MySQL"},
        .driverFiles = {"libmaodbc", "libmyodbc"},
        // The driver reads the whole result at execute whatever it is told,
        // and ignores the log-in and command time-outs: without these a
        // server that keeps the connection but stops answering holds a
        // connect or a statement for good. Each ends the wait after its
        // seconds, measured; a lapsed read or write also ends the
        // connection.
        .connectionKeywords = {{{"CONN_TIMEOUT"}, std::to_string(Connection::kLoginTimeoutSeconds)},
                               {{"READ_TIMEOUT"}, std::to_string(Connection::kQueryTimeoutSeconds)},
                               {{"WRITE_TIMEOUT"}, std::to_string(Connection::kQueryTimeoutSeconds)}},
        // Without a database chosen the driver reports the catalogue "null",
        // which is also a name a database may have.
        .currentCatalogQuery = "SELECT DATABASE()",
        .transactionControl = Transaction::Control::CommitMode,
        // LAST_INSERT_ID() keeps the last value made on this connection, for
        // any table: it is the new row's only when its key column is
        // auto-increment.
        .insertedKey = InsertedKey::AutoIncrementQuery,
        .insertedKeyQuery = "SELECT LAST_INSERT_ID()",
        // Its driver names none: rows of a table without a key are told
        // apart by their values.
        .pseudoRowIdentifiers = false,
        // A generated column, VIRTUAL or STORED (PERSISTENT), has its
        // expression (MySQL gives '' for none, MariaDB NULL). A table named
        // without its database is in the connection's.
        .columnRolesQuery
        = "SELECT c.TABLE_NAME, c.COLUMN_NAME, "
          "(SELECT s.SEQ_IN_INDEX FROM information_schema.STATISTICS s WHERE s.TABLE_SCHEMA = c.TABLE_SCHEMA "
          "AND s.TABLE_NAME = c.TABLE_NAME AND s.INDEX_NAME = 'PRIMARY' AND s.COLUMN_NAME = c.COLUMN_NAME), "
          "CASE WHEN COALESCE(c.GENERATION_EXPRESSION, '') <> '' THEN 1 ELSE 0 END, c.DATA_TYPE "
          "FROM information_schema.COLUMNS c "
          "WHERE c.TABLE_NAME = ? AND c.TABLE_SCHEMA = COALESCE(NULLIF(?, ''), DATABASE()) "
          "ORDER BY c.ORDINAL_POSITION",
        .columnRolesParameters = "tc",
        .columnRolesTellKey = true,
        // The default collations ignore case and trailing blanks. Any column
        // character set converts to utf8mb4 without loss.
        .exactTextBefore = "CONVERT(",
        .exactTextAfter = " USING utf8mb4) COLLATE utf8mb4_nopad_bin",
        .emptyInsert = "() VALUES ()",
        .updateCountsChangedRows = true,
        .textKeepsNulBytes = true,
        // Its default SQL mode: "#" comments, executable comments and
        // backslash escapes in strings.
        .lexis = {.hashComments = true, .executableComments = true, .backslashEscapes = true},
        // The driver accepts SQLSetPos but answers SQLGetData from another
        // row; as it holds the whole result, reading row by row costs it
        // nothing.
        .cutValueReading = CutValueReading::RowByRow,
        // The result is the driver's, whole: the server is free for writes.
        .writesBesideOpenCursor = true,
        // The driver gives a BIT as its raw bytes, and cannot send back a
        // TIME past 24 hours or with a fraction, nor a zero date: compared
        // in the server's text, which is the driver's.
        .typesWithoutEquality = {"bit", "time", "date", "datetime", "timestamp"},
        .serverTextExpression = "CAST({} AS CHAR)",
        // Its catalogue gives INET6 and UUID as binary.
        .originsFromServer = true,
        // It refuses a TIME with a fraction or past a day.
        .typesSentAsText = {SQL_TYPE_TIME},
        // Its text of a FLOAT has six significant digits.
        .floatsReadAsNumbers = true,
    };
    return kind;
}

} // namespace odbc::dialects
