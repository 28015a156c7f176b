#pragma once

#include "odbc/ConnectionString.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odbc {

// What the driver manager reads to find a data source's driver: the DSN
// entries (odbc.ini), file DSNs and the installed drivers (odbcinst.ini).
class OdbcSettings {
public:
    virtual ~OdbcSettings() = default;
    // A key of a DSN's entry; nullopt when there is no such DSN or key.
    virtual std::optional<std::string> dataSourceValue(const std::string& dsn, const std::string& key) const = 0;
    // The [ODBC] section of a file DSN; empty when it cannot be read.
    virtual std::vector<ConnectionAttribute> fileDataSource(const std::string& path) const = 0;
    // The library file of an installed driver; empty when none has that name.
    virtual std::string driverLibrary(const std::string& name) const = 0;
};

// The connection string with the keywords a known driver needs to stream
// rows as they are fetched and to keep the log-in and command time-outs
// (the connection keywords of the driver file's dialect).
// A keyword the user set, in the string or in the DSN's entry, stays as set;
// a driver that cannot be told, or a string whose braces drivers read each
// their own way, leaves the string unchanged.
struct DriverKeywords {
    std::string connectionString;
    // A keyword added bounds every statement of the session by the command
    // time-out.
    bool statementsTimedOut = false;
};
DriverKeywords withDriverKeywords(const std::string& connectionString, const OdbcSettings& settings);

} // namespace odbc
