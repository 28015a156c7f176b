#pragma once

#include <string>
#include <vector>

namespace odbc {

class Connection;

// A table's name with only the parts the driver uses: no catalog or no
// schema where it knows none. Empty parts are absent.
struct TableName {
    std::string catalog;
    std::string schema;
    std::string table;

    bool operator==(const TableName&) const = default;
};

TableName tableName(Connection& connection, const std::string& catalog, const std::string& schema,
                    const std::string& table);
// From the parts a table command names: the last is the table; before it the
// schema, or the catalog where the driver has no schemas.
TableName tableName(Connection& connection, const std::vector<std::string>& parts);

// The parts a statement names the table by: the schema where there is one,
// else the catalog, then the table.
std::vector<std::string> nameParts(const TableName& name);

// The name as statement text, each of those parts quoted.
std::string qualifiedName(Connection& connection, const TableName& name);

} // namespace odbc
