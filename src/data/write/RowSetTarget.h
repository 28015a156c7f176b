#pragma once

#include "data/write/ReadOnlyReason.h"
#include "data/write/RowIdentity.h"
#include "odbc/ColumnOrigin.h"
#include "odbc/Statement.h"
#include "odbc/TableName.h"

#include <optional>
#include <string>
#include <vector>

namespace odbc {
class Connection;
}

// One row-set column as the base table sees it.
struct TargetColumn {
    std::string name;
    // The base table's column it shows; empty for expressions, other tables'
    // columns and hidden row identifiers.
    std::string baseColumn;
    // How statements name it: the quoted base column or a pseudo column;
    // empty when the base table has nothing for it.
    std::string expression;
    // How its values are sent, and its SQL type in the row set.
    odbc::ParameterDescription type;
    SQLSMALLINT describedType = SQL_UNKNOWN_TYPE;
    // Whether its text compares exactly with the stored value: not floating
    // point (the text round trip is not exact), not long text or binary.
    bool comparable = false;
    // How a condition names it where "=" cannot compare a value read: the
    // server's text of it, compared with the driver's text. Empty for the
    // expression itself.
    std::string comparedAs;
    // Beside comparedAs, where the column's type makes "=" take a value's
    // text exactly: the expression itself, which an index can seek by.
    std::string soughtAs;
    // Whether "=" compares a value written with the stored one, as the data
    // source converts both the same way.
    bool equality = true;
    bool writable = false;
    bool autoIncrement = false;
    // The base column may hold NULL, as far as the catalogue tells.
    bool nullable = true;
    // The data source computes its values from the row's other columns.
    bool computed = false;
};

// The condition that the column holds a value read from it.
Condition holds(const TargetColumn& column, const CellValue& value);
// The condition that it holds a value written to it; none where "=" cannot
// tell.
std::optional<Condition> holdsWritten(const TargetColumn& column, const CellValue& value);

// The base table a row set's changes go to, what each column is there, and
// how rows are found.
struct RowSetTarget {
    odbc::TableName table;
    std::string qualifiedName;
    std::vector<TargetColumn> columns;
    // The base table's primary key and pseudo row identifier columns, whether
    // or not the row set holds them.
    std::vector<std::string> primaryKey;
    std::vector<std::string> rowIdentifier;
    // The pseudo column by which the dialect's query finds a row just added;
    // empty where it has none.
    std::string newRowIdentifier;
    RowIdentity identity;
};

// The row's identity and the value read of every other column shown whose
// base column is known and compares exactly: what proves that a row is the
// one the user saw, for a write and for a value read again.
std::vector<Condition> provingConditions(const RowSetTarget& target, const RowValues& row);

// Checks what the driver says of each column against the catalogue: a column
// belongs to a table only when the catalogue lists that table as a TABLE and
// has a column of exactly its base column name and of its type, and the
// statement names that table once as a relation, a common table expression
// that names it counting as often as it is named, and no view or function
// beside it (a view's rows, or a table joined to itself, are not told
// apart). A column the select list aliases is no column of it. The base table is the first, in column order,
// whose rows the row set tells apart by its key or row identifier, else the
// first without a key whose every column it shows, told apart by their
// values. None when no such table has a writable column, and none for a
// statement whose rows may each stand for several rows or none (grouping,
// DISTINCT, set operations, aggregates).
// The columns' origins are read while the row set is open; the decision may
// be made after its cursor closed.
struct TargetDecision {
    std::optional<RowSetTarget> target;
    // Why there is none: for a join, the reason of the first table in column
    // order that could not be the target.
    ReadOnlyReason reason = ReadOnlyReason::None;
};
TargetDecision rowSetTarget(odbc::Connection& connection,
                                         const std::vector<odbc::ColumnOrigin>& origins,
                                         std::string_view statementText,
                                         const std::vector<odbc::ColumnDescription>& columns,
                                         size_t hiddenColumns);
