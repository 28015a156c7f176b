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
struct FaultPlan {
    struct Target {
        std::string function;
        long attribute = -1; // any
    };

    std::vector<Target> targets;
    std::string state = "HY000";
    std::string message;
    bool diagnosticsLost = false;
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
