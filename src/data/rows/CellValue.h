#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A cell's value as the data source gives and takes it: the driver's text for
// it in UTF-8 (numbers "-12.5", dates "2024-01-31", times "13:45:00",
// date-times "2024-01-31 13:45:00[.fff]", booleans "1"/"0"), or NULL.
using CellValue = std::optional<std::string>;
// One row's values, one per row-set column (hidden columns included).
using RowValues = std::vector<CellValue>;

// A cell as the row store holds it. A truncated cell holds only the start of
// a text longer than its fetch buffer: the fetcher marks such a cell until it
// has read the whole value, and the store refuses one, so that no cut value
// is ever kept.
struct CellView {
    std::string_view text;
    bool null = true;
    bool truncated = false;
    // A value longer than its column holds per value is not held: its text is
    // empty, and this is its length in bytes.
    size_t unheldBytes = 0;

    CellValue value() const { return null ? CellValue() : CellValue(std::string(text)); }
};
