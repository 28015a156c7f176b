#pragma once

#include "data/rows/CellValue.h"

#include <string>

namespace odbc {
struct Dialect;
}
struct RowSetTarget;

// An INSERT of a row into its base table that gives the row back as it is:
// every column shown of the table once, each value as a literal the data
// source reads as that value (NULL, numbers as they are, binary in its
// hexadecimal form, everything else as a string in the data source's
// quoting). The row's long values must be whole.
std::string insertStatement(const RowSetTarget& target, const RowValues& row, const odbc::Dialect& dialect);

// A string literal in the data source's quoting.
std::string stringLiteral(std::string_view text, const odbc::Dialect& dialect);
