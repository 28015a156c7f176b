#pragma once

#include "odbc/Handle.h"

#include <string>

namespace odbc {

// The one ODBC environment of the process (ODBC 3 behaviour), made at
// start-up on the GUI thread and freed at shut-down.
class Environment {
public:
    // Loads the driver manager and allocates the environment; throws
    // DriverManagerMissing or OdbcError.
    explicit Environment(const std::string& driverManagerLibrary);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    SQLHANDLE handle() const { return handle_.get(); }

    // The environment made at start-up; null before and after.
    static Environment* instance();

private:
    Handle handle_;
};

// Makes LC_CTYPE a UTF-8 locale when the environment gives none, so that
// drivers convert text to and from UTF-8. Returns the codeset in force.
std::string ensureUtf8Ctype();

} // namespace odbc
