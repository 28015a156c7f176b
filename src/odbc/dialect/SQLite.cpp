#include "odbc/dialect/Kinds.h"

#include "odbc/Connection.h"

#include <sqlext.h>

#include <string>

namespace odbc::dialects {

const Dialect& sqlite()
{
    static const Dialect kind{
        .name = "SQLite",
        .dbmsNames = {"SQLite"},
        .driverFiles = {"libsqlite3odbc"},
        // Steps through the result as rows are fetched. Timeout is the wait
        // for another connection's lock, in milliseconds: the driver ignores
        // the command time-out, and a write waits twice this (measured), so
        // half the command time-out ends it in time (its default, 100 s,
        // held a write over three minutes). NoCreat: a mistyped file name
        // fails with the driver's message instead of making an empty
        // database; NoCreat=0 in the string makes a new file.
        .connectionKeywords = {{{"StepAPI"}, "1"},
                               {{"Timeout"}, std::to_string(Connection::kQueryTimeoutSeconds * 1000 / 2)},
                               {{"NoCreat"}, "1"}},
        // The driver lists no tables, without an error, from a file another
        // connection holds locked.
        .catalogueCheck = "SELECT count(*) FROM sqlite_master",
        // The driver silently ends a streaming cursor of the row set when
        // autocommit is switched; BEGIN and COMMIT leave it alone.
        .transactionControl = Transaction::Control::Statements,
        // For a table whose key is its row identifier, or that has no key.
        .insertedKey = InsertedKey::RowIdentifierQuery,
        .insertedKeyQuery = "SELECT last_insert_rowid()",
        // A table without a row identifier fails "no such column": its key
        // cannot be generated, so a new row there is found by its given key.
        .rowIdentifierNames = {"_ROWID_", "ROWID", "OID"},
        // hidden is 2 for a VIRTUAL generated column, 3 for a STORED one, 1
        // for a virtual table's hidden column, which rows do not show.
        .columnRolesQuery = "SELECT NULL, name, NULLIF(pk, 0), hidden IN (2, 3), type "
                            "FROM pragma_table_xinfo(?) WHERE hidden <> 1 ORDER BY cid",
        .columnRolesParameters = "t",
        .columnListOmitsComputed = true,
        // A column may be declared NOCASE or RTRIM.
        .exactTextAfter = " COLLATE BINARY",
        // The driver ends a text parameter at its first NUL byte and stores
        // the rest cut off.
        .textKeepsNulBytes = false,
        // The driver refuses SQLSetPos on a streaming cursor and answers
        // SQLGetData from the block's last row.
        .cutValueReading = CutValueReading::RowByRow,
        // It steps one statement of a connection at a time.
        .executeReadsOpenCursors = true,
        // The library steps the read on after a write of the same connection,
        // from the key it stopped at.
        .writesBesideOpenCursor = true,
        .cursorSeesOwnWrites = true,
        // Stepping a statement makes the library read the schema anew when
        // another connection changed it; preparing alone does not.
        .schemaRefresh = "SELECT 1 FROM sqlite_master LIMIT 1",
        // Outside write-ahead logging a reader holds the file's shared lock.
        .readerBlocksWritersQuery = "SELECT lower(journal_mode) <> 'wal' FROM pragma_journal_mode",
        // Its text of a value is the driver's, 15 digits for a REAL included;
        // the driver writes a BLOB in a column of another type as X'...'.
        .serverTextExpression = "CASE typeof({}) WHEN 'blob' THEN 'X''' || hex({}) || '''' "
                                "ELSE CAST({} AS TEXT) END",
        .valuesOfAnyType = true,
        // Integer and text affinity.
        .typesComparingText = {"int", "char", "clob", "text"},
        // The driver reports an INTEGER column as SQL_INTEGER; it holds any
        // 64-bit integer, as does every column of integer affinity.
        .integersAreWide = true,
        // The library's own text of a REAL, which the driver reads even as
        // a number, has 15 significant digits; printf's "%!.20e" has every
        // digit that tells it from its neighbours.
        .cutTypes = {SQL_REAL, SQL_FLOAT, SQL_DOUBLE},
        .wholeValueExpression = "CASE WHEN typeof({}) = 'real' THEN printf('%!.20e', {}) END",
    };
    return kind;
}

} // namespace odbc::dialects
