#pragma once

#include "data/rows/CellValue.h"

#include <cstddef>

// A row set read once more from the data source, one row at a time, none of
// it kept: what a data set's rows are where they leave it whole.
class RowReading {
public:
    virtual ~RowReading() = default;

    // Moves to the next row; false after the last.
    virtual bool next() = 0;
    // A column of the current row, whole: text as UTF-8, binary as its raw
    // bytes; NULL as nullopt. Columns are read in ascending order, each once.
    virtual CellValue value(size_t column) = 0;
};
