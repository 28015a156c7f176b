#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

namespace odbc {

class Statement;

// Where a result column comes from, as the driver reports it. Drivers differ:
// one names an alias as its own base column, another a view as its own base
// table, so these are claims to check against the catalogue.
struct ColumnOrigin {
    std::string catalog;
    std::string schema;
    std::string table;
    std::string column;
    bool autoIncrement = false;
    // SQL_ATTR_READONLY, SQL_ATTR_WRITE or SQL_ATTR_READWRITE_UNKNOWN.
    SQLLEN updatable = SQL_ATTR_READWRITE_UNKNOWN;
};

// The origins of every result column of an executed statement.
std::vector<ColumnOrigin> columnOrigins(const Statement& statement);

// Whether each result column is unsigned (SQL_DESC_UNSIGNED; true for
// non-numeric columns too).
std::vector<bool> unsignedColumns(const Statement& statement);

} // namespace odbc
