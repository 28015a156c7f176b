#pragma once

#include "data/rows/CellValue.h"
#include "odbc/Statement.h"

#include <optional>
#include <string>
#include <vector>

struct RowSetTarget;

// A change that returns the row as it was written (RETURNING): the row the
// statement itself wrote, so nothing has to find it again.

// The target columns that the base table holds, in row-set order.
std::vector<size_t> returnedColumns(const RowSetTarget& target);

// " RETURNING" and those columns; empty where the target has none.
std::string returningClause(const RowSetTarget& target);

// The row the change returned, the other values as sent; none where it
// returned no row.
std::optional<RowValues> returnedRow(odbc::Statement& statement, const RowSetTarget& target, const RowValues& sent);
