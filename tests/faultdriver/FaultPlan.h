#pragma once

#include <string>
#include <utility>
#include <vector>

namespace faultdriver {

// Which calls fail, as the connection-string keywords name them:
//   FAULT=SQLExecute[,SQLFetch,SQLSetStmtAttr:ROW_ARRAY_SIZE,...]
//     a function, optionally with the attribute, option or info type it is
//     called for (a name below or a number); SQLSetStmtAttr:ROW_ARRAY_SIZE
//     refuses only blocks of more than one row, as a driver without block
//     cursors does.
//   FAULTSTATE=HY000|HYT00|08S01|IM001|HYC00|...   (default HY000)
//   FAULTMODE=once|always|at:N|from:N              (default once = at:1)
//     counted over the calls the targets match.
//   FAULTMESSAGE=text                              (default by state)
//   FAULTDIAG=lost   the failures leave no diagnostic record to read
//   FAULTEFFECT=fail|rowerror|warning|cutlength|otherrows|delay (default fail)
//     what a matched call does instead of failing:
//     rowerror   SQLFetch: the row FAULTROW of the rowset (1-based, default 1;
//                the last one fetched if fewer came) fails alone: its status
//                is SQL_ROW_ERROR, its buffers hold rubbish, and the call
//                returns SQL_SUCCESS_WITH_INFO with a record for that row
//                (SQL_ERROR where no row status array is set)
//     warning    SQLFetch: returns SQL_SUCCESS_WITH_INFO with 01004 (string
//                data right truncated) whatever the values
//     cutlength  SQLFetch: as warning, and a cut text value's length is given
//                as the bytes copied instead of its whole length
//     otherrows  SQLExecDirect, SQLPrepare: a SELECT executed before (since
//                the driver was loaded or last armed; a prepared one counts
//                once executed) runs again without its first row
//     delay      SQLFetch: waits FAULTDELAY milliseconds (default 40) before
//                passing the call on, as a server a round trip away would
struct FaultPlan {
    enum class Effect { Fail, RowError, Warning, CutLength, OtherRows, Delay };

    struct Target {
        std::string function;
        long attribute = -1; // any
    };

    std::vector<Target> targets;
    std::string state = "HY000";
    std::string message;
    bool diagnosticsLost = false;
    Effect effect = Effect::Fail;
    long row = 1;
    long delayMilliseconds = 40;
    bool fromOn = false;
    long number = 1;
    long matched = 0;

    bool names(const std::string& function) const;
    // Counts a matching call; true when this one fails.
    bool fails(const std::string& function, long attribute, unsigned long value);
    std::string messageFor(const std::string& function) const;

    // The fault keywords of a connection string, and the string without them.
    static std::pair<FaultPlan, std::string> parse(const std::string& connectionString);
};

} // namespace faultdriver
