#pragma once

#include "data/rows/CellValue.h"
#include "odbc/dialect/Dialect.h"

namespace odbc {
class Connection;
}
struct RowSetTarget;

// Reads one column's whole value of one row from the base table, finding and
// proving the row as the update writer does (its identity and every value
// shown that compares exactly). Long text and binary values are kept out of the row store, so this
// is how they are read when someone wants to see them.
class WholeValueReader {
public:
    WholeValueReader(odbc::Connection& connection, const RowSetTarget& target, const odbc::Dialect& dialect);

    // The value as the base table holds it now: UTF-8 text, or the raw bytes
    // of a binary column. Throws Exception when the column has no base
    // column, or when no row or more than one row answers to the row's
    // identity; never returns another row's value.
    CellValue read(const RowValues& row, size_t column) const;

private:
    odbc::Connection& connection_;
    const RowSetTarget& target_;
    const odbc::Dialect& dialect_;
};
