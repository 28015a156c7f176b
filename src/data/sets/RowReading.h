#pragma once

#include <cstddef>

class RowSink;

// A row set read once more from the data source, a block of rows at a time,
// none of it kept: what a data set's rows are where they leave it whole.
class RowReading {
public:
    virtual ~RowReading() = default;

    // Hands the next rows, up to a block, to the sink, each value whole: text
    // as UTF-8, binary as its raw bytes. Returns how many; 0 after the last.
    virtual size_t readBlock(RowSink& sink) = 0;
};
