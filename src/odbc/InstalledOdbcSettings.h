#pragma once

#include "odbc/DriverKeywords.h"

namespace odbc {

// The ODBC settings as unixODBC's installer library reads them (ODBCSYSINI,
// ODBCINI, the user's and the system's files). The library is loaded at run
// time like the driver manager; without it nothing is found.
class InstalledOdbcSettings : public OdbcSettings {
public:
    std::optional<std::string> dataSourceValue(const std::string& dsn, const std::string& key) const override;
    std::vector<ConnectionAttribute> fileDataSource(const std::string& path) const override;
    std::string driverLibrary(const std::string& name) const override;
};

} // namespace odbc
