#pragma once

#include <sql.h>

#include <string>
#include <vector>

namespace odbc {

class Connection;
struct TableName;

struct CatalogueColumn {
    std::string name;
    SQLSMALLINT sqlType = 0;
    // The data source's own name of its type, as the catalogue gives it.
    std::string typeName;
    // False only where the catalogue says the column takes no NULL.
    bool nullable = true;
    // The data source computes its values: no write sets it.
    bool computed = false;
};

// The catalogue's type for exactly this table ("TABLE", "VIEW", ...); empty
// when there is no such table.
std::string tableType(Connection& connection, const TableName& name);

// The table's columns in the catalogue's order, names matched exactly.
std::vector<CatalogueColumn> tableColumns(Connection& connection, const TableName& name);

} // namespace odbc
