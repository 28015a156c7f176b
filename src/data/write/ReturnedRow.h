#pragma once

#include "data/rows/CellValue.h"
#include "odbc/Statement.h"

#include <optional>
#include <string>
#include <vector>

struct RowSetTarget;
struct TargetColumn;

namespace odbc {
struct Dialect;
}

// A change that returns the row as it was written (RETURNING): the row the
// statement itself wrote, so nothing has to find it again.

// The target columns that the base table holds, in row-set order.
std::vector<size_t> returnedColumns(const RowSetTarget& target);

// " RETURNING" and those columns; empty where the target has none.
std::string returningClause(const RowSetTarget& target, const odbc::Dialect& dialect);

// The row the change returned, the other values as sent; none where it
// returned no row.
std::optional<RowValues> returnedRow(odbc::Statement& statement, const RowSetTarget& target, const RowValues& sent,
                                     const odbc::Dialect& dialect);

// How a statement reads a target column's value back: the column, and after
// it its whole value where the driver cuts or misreads some of its type's.
std::string readBackExpression(const TargetColumn& column, const odbc::Dialect& dialect);
// The value of a column so read from the statement's columns from `number`
// on, as the row set's rows give it; `number` moves past them.
CellValue readBackValue(odbc::Statement& statement, SQLUSMALLINT& number, const TargetColumn& column,
                        const odbc::Dialect& dialect);
