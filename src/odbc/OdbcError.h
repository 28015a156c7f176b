#pragma once

#include "core/Exception.h"

#include <sql.h>

#include <string>
#include <vector>

namespace odbc {

struct DiagRecord {
    std::string sqlState;
    SQLINTEGER nativeError = 0;
    std::string message;
};

// A failure the driver manager or driver reported. The message is the
// drivers' own text, unchanged; several records are joined by line breaks.
class OdbcError : public Exception {
public:
    explicit OdbcError(std::vector<DiagRecord> records);
    const std::vector<DiagRecord>& records() const { return records_; }
    // SQLSTATE of the first record, empty when there is none.
    std::string sqlState() const;

private:
    std::vector<DiagRecord> records_;
};

// The driver manager library cannot be loaded.
class DriverManagerMissing : public Exception {
public:
    explicit DriverManagerMissing(std::string detail);
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

// Reads every diagnostic record of a handle.
std::vector<DiagRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The records of a fetch about one row of its rowset (counted from 1): those
// the driver numbered with that row or, where it numbered none, the errors
// among them (warnings left out, but for 01S01, "error in row").
std::vector<DiagRecord> rowDiagnostics(SQLHANDLE statement, SQLLEN row);

// Throws OdbcError with the handle's diagnostics unless rc is a success
// (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA).
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* what);

} // namespace odbc
