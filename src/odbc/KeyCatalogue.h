#pragma once

#include <string>
#include <vector>

namespace odbc {

class Connection;
struct CatalogueColumn;
struct TableName;

// The table's primary key columns in key order; empty when it has none.
std::vector<std::string> primaryKeyColumns(Connection& connection, const TableName& name);

// The columns SQLSpecialColumns names as the best row identifier that it
// marks as pseudo columns (such as _ROWID_), are no real column of the table
// and are plain identifiers, so that they can stand unquoted in a statement:
// quoted, an unknown name may be taken as a string literal. Drivers that answer
// with real columns or do not say what they answer give nothing here.
std::vector<std::string> pseudoRowIdentifier(Connection& connection, const TableName& name,
                                             const std::vector<CatalogueColumn>& realColumns);

// The first of the names that no real column of the table hides; empty when
// each is hidden.
std::string unhiddenName(const std::vector<std::string>& names, const std::vector<CatalogueColumn>& realColumns);

} // namespace odbc
