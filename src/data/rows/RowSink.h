#pragma once

#include "data/rows/CellValue.h"

#include <cstddef>
#include <span>

// Where fetched rows go: the row store keeps them, an export writes them out.
class RowSink {
public:
    virtual ~RowSink() = default;

    virtual size_t columnCount() const = 0;
    // One row of columnCount() cells, none truncated; the views last only
    // for the call.
    virtual void append(std::span<const CellView> row) = 0;
};
