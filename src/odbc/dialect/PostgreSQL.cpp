#include "odbc/dialect/Kinds.h"

#include "odbc/Connection.h"

#include <sqlext.h>

namespace odbc::dialects {
namespace {

// Rows the driver fetches per round trip while streaming. Measured on a
// million rows of six columns: 1000 gives the first rows as soon as 256 does
// and reads the whole row set an eighth sooner; 2000 and more delay the first
// rows.
constexpr int kFetchRows = 1000;

// libpq's own settings. The server ends a statement after the query
// time-out, but a link that drops packets brings no answer, and TCP alone
// gives up after minutes. Data unacknowledged for the query time-out ends
// the connection (tcp_user_timeout), as do keepalive probes, sent after 10 s
// of silence and every 5 s, unanswered for it: a dead link ends a statement
// within 30 s. Connect is bounded by the driver itself, which passes the
// login time-out on as connect_timeout.
std::string libpqOptions()
{
    const std::string bound = std::to_string(Connection::kQueryTimeoutSeconds * 1000);
    constexpr int idle = 10;
    constexpr int interval = 5;
    constexpr int probes = (Connection::kQueryTimeoutSeconds - idle) / interval;
    return "{options=-cstatement_timeout=" + bound + " tcp_user_timeout=" + bound
           + " keepalives=1 keepalives_idle=" + std::to_string(idle) + " keepalives_interval="
           + std::to_string(interval) + " keepalives_count=" + std::to_string(probes) + "}";
}

} // namespace

const Dialect& postgreSql()
{
    static const Dialect kind{
        .name = "PostgreSQL",
        .dbmsNames = {"PostgreSQL"},
        .driverFiles = {"psqlodbc"},
        // A server-side cursor read a block at a time. B6 and A7 are the
        // driver's short forms; CX packs UseDeclareFetch among other flags.
        // With it the driver's rollback closes the connection's cursors,
        // which Transaction learns from SQL_CURSOR_ROLLBACK_BEHAVIOR.
        // BoolsAsChar (B9): booleans as SQL_BIT, shown "True"/"False", not as
        // the text "1"/"0".
        .connectionKeywords = {{{"UseDeclareFetch", "B6", "CX"}, "1"},
                               {{"Fetch", "A7"}, std::to_string(kFetchRows)},
                               {{"BoolsAsChar", "B9", "CX"}, "0"},
                               {{"pqopt"}, libpqOptions(), true}},
        .transactionControl = Transaction::Control::CommitMode,
        // lastval() fails where no sequence was used.
        .insertedKey = InsertedKey::Returning,
        // Its driver names none: rows of a table without a key are told
        // apart by their values.
        .pseudoRowIdentifiers = false,
        // attgenerated is 's' for a STORED generated column. A table named
        // without its schema is the one the search path finds.
        .columnRolesQuery
        = "SELECT c.relname, a.attname, array_position(CAST(i.indkey AS int2[]), a.attnum), "
          "CASE WHEN a.attgenerated <> '' THEN 1 ELSE 0 END, pg_catalog.format_type(a.atttypid, a.atttypmod) "
          "FROM pg_catalog.pg_class c "
          "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
          "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
          "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND i.indisprimary "
          "WHERE c.relname = ? AND (n.nspname = ? OR (? = '' AND pg_catalog.pg_table_is_visible(c.oid))) "
          "ORDER BY a.attnum",
        .columnRolesParameters = "tss",
        .columnRolesTellKey = true,
        // "=" on text is exact already.
        .emptyInsert = "DEFAULT VALUES",
        // A text cannot hold a NUL byte; the driver cuts it off there.
        .textKeepsNulBytes = false,
        .lexis = {.dollarQuotes = true},
        // The driver re-reads a row inside a block correctly, streaming or
        // not.
        .cutValueReading = CutValueReading::InBlock,
        // The server's cursor reads the rows as they were when it opened;
        // the driver declares it WITH HOLD.
        .writesBesideOpenCursor = true,
        .writesOnOwnConnection = true,
        .blockRows = kFetchRows / 4,
        // No "=" operator for these; their text is what the driver reads.
        .typesWithoutEquality = {"json", "xml", "point", "line", "lseg", "box", "path", "polygon", "circle"},
        .serverTextExpression = "CAST({} AS text)",
        // Its driver reads them from the server's row description.
        .originsFromServer = true,
        // The driver turns an infinite date into 0000-00-00 and an infinite
        // time stamp into 9999-12-31 23:59:59 (which a real one may be), and
        // leaves out the BC of a date before the common era: values of these
        // types are sent as text, which the server reads itself, and read
        // in its text where they are such.
        .typesSentAsText = {SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, SQL_DATE, SQL_TIMESTAMP},
        .updateReturning = true,
        // Shut down by its administrator, after a crash, or starting up; the
        // driver does not always mark the connection dead for them.
        .sessionEndStates = {"57P01", "57P02", "57P03"},
        .cutTypes = {SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, SQL_DATE, SQL_TIMESTAMP},
        .wholeValueExpression = "CASE WHEN NOT isfinite({}) OR {} < '0001-01-01' THEN CAST({} AS text) END",
        // bytea's hexadecimal input form, in a string whose backslash is
        // its own (standard_conforming_strings, on by default).
        .binaryLiteralPattern = "'\\x{}'",
    };
    return kind;
}

} // namespace odbc::dialects
