/*
 * Hands on rows from the source in blocks of up to 256, with next_ marking where the next call
 * resumes.
 */
#include "data/sets/HeldRows.h"

#include "data/rows/RowSink.h"

namespace {

constexpr size_t kRowsPerBlock = 256;

} // namespace

size_t HeldRows::readBlock(RowSink& sink)
{
    std::vector<CellView> cells;
    size_t rows = 0;
    for (; rows < kRowsPerBlock; ++rows) {
        const std::optional<RowValues> values = source_(next_);
        if (!values)
            break;
        // Advanced only after a row came, so a call past the end asks for the same row again.
        ++next_;
        cells.clear();
        for (const CellValue& value : *values)
            cells.push_back(value ? CellView{*value, false, false} : CellView{});
        sink.append(cells);
    }
    return rows;
}
