#pragma once

#include "data/sets/RowReading.h"
#include "odbc/Statement.h"

#include <vector>

// The rows of an executed statement's row set, each value read whole with
// SQLGetData in parts as it is asked for, so that only one value is held.
class StatementRows final : public RowReading {
public:
    // binary[i] tells whether column i is read as raw bytes.
    StatementRows(odbc::Statement statement, std::vector<bool> binary);
    ~StatementRows() override;
    StatementRows(const StatementRows&) = delete;
    StatementRows& operator=(const StatementRows&) = delete;

    bool next() override;
    CellValue value(size_t column) override;

private:
    odbc::Statement statement_;
    std::vector<bool> binary_;
};
