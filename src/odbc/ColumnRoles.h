#pragma once

#include <optional>
#include <string>
#include <vector>

namespace odbc {

class Connection;
struct CatalogueColumn;
struct TableName;

// What a table's column is for beyond its type, from the data source's own
// catalogue: its place in the primary key, and whether the data source
// computes its values (a generated column), which no write may set.
struct ColumnRole {
    std::string name;
    std::optional<int> keyPlace;
    bool computed = false;
    // The declared type, as the catalogue writes it.
    std::string typeName;
};

// Every column of the table in its order; empty where the dialect has no
// query for them or the data source did not answer it (an older server).
struct ColumnRoles {
    bool known = false;
    std::vector<ColumnRole> columns;
};

// Asked once while a row set is open, in place of the driver's primary key
// catalogue call: one round trip tells both.
const ColumnRoles& columnRoles(Connection& connection, const TableName& name);
// Asked now, whatever is remembered.
ColumnRoles askColumnRoles(Connection& connection, const TableName& name);

// The listed columns with the computed ones the driver's list leaves out put
// in at their places, and every computed column marked. A column put in has
// no SQL type (SQL_UNKNOWN_TYPE): the catalogue names only its declared type.
std::vector<CatalogueColumn> withColumnRoles(const std::vector<CatalogueColumn>& listed, const ColumnRoles& roles);

} // namespace odbc
