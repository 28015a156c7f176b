#pragma once

#include "data/rows/CellValue.h"
#include "data/sets/RowReading.h"
#include "odbc/Statement.h"

#include <vector>

// The rows of an executed statement's row set, each value read whole with
// SQLGetData in parts, so that only one row's values are held. For row sets
// with binary columns, which block fetching would give as the driver's text.
class StatementRows final : public RowReading {
public:
    // binary[i] tells whether column i is read as raw bytes; floating point
    // is read as numbers where floatsAsNumbers is set.
    StatementRows(odbc::Statement statement, std::vector<bool> binary, bool floatsAsNumbers = false);
    ~StatementRows() override;
    StatementRows(const StatementRows&) = delete;
    StatementRows& operator=(const StatementRows&) = delete;

    size_t readBlock(RowSink& sink) override;

private:
    odbc::Statement statement_;
    std::vector<bool> binary_;
    // The SQL type of each column, where floating point is read as numbers.
    std::vector<SQLSMALLINT> types_;
    std::vector<CellValue> values_;
    std::vector<CellView> cells_;
};
