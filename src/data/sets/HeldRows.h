#pragma once

#include "data/rows/CellValue.h"
#include "data/sets/RowReading.h"

#include <functional>
#include <optional>
#include <vector>

// The rows a data set holds, handed on as a row set read again would be:
// for a statement that must not run twice, the rows it gave are the only
// ones there are.
class HeldRows final : public RowReading {
public:
    // A row's whole values by its number from 0; none past the last.
    using RowSource = std::function<std::optional<RowValues>(size_t row)>;

    explicit HeldRows(RowSource source) : source_(std::move(source)) {}

    size_t readBlock(RowSink& sink) override;

private:
    RowSource source_;
    size_t next_ = 0;
};
