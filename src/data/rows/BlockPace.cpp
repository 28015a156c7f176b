#include "data/rows/BlockPace.h"

#include <algorithm>

namespace {

using std::chrono::nanoseconds;

// Each block asks for up to this many times the rows of the one before.
constexpr size_t kGrowth = 4;
// Blocks grow at least until they carry about this many bytes of values.
constexpr size_t kGrowthBytes = size_t(1) << 20;
// A block read in bulk grows until the fixed cost is at most this share of
// its time: one part in ten.
constexpr long kTimeShares = 10;
// A block read in idle time takes at most about this beyond the fixed cost.
constexpr nanoseconds kSliceTime = std::chrono::milliseconds(40);

} // namespace

BlockPace::BlockPace(size_t firstRows) : firstRows_(std::max<size_t>(firstRows, 1)), bulkRows_(firstRows_) {}

void BlockPace::fullBlock(size_t rows, size_t bytes, nanoseconds took)
{
    if (rows == 0)
        return;
    if (rows > largest_.rows) {
        second_ = largest_;
        largest_ = {rows, took};
    } else if (rows == largest_.rows) {
        // The newer time of the same size, so that a slow start is forgotten.
        largest_.took = took;
    } else if (rows > second_.rows) {
        second_ = {rows, took};
    } else if (rows == second_.rows) {
        second_.took = took;
    }
    if (second_.rows != 0) {
        const auto extraRows = long(largest_.rows - second_.rows);
        perRow_ = std::max(nanoseconds(0), (largest_.took - second_.took) / extraRows);
        fixed_ = std::max(nanoseconds(0), largest_.took - perRow_ * long(largest_.rows));
    }
    if (rows < bulkRows_)
        return;
    const size_t bytesPerRow = std::max<size_t>(bytes / rows, 1);
    size_t wanted = std::max<size_t>(kGrowthBytes / bytesPerRow, 1);
    // Rows at which the fixed cost is a tenth of the block's time.
    if (perRow_.count() > 0)
        wanted = std::max(wanted, size_t((kTimeShares - 1) * fixed_ / perRow_));
    bulkRows_ = std::max(rows, std::min(rows * kGrowth, wanted));
}

size_t BlockPace::nextRows(Reading reading) const
{
    if (reading == Reading::Bulk || perRow_.count() == 0)
        return bulkRows_;
    const auto forSlice = size_t(kSliceTime / perRow_);
    return std::clamp(forSlice, firstRows_, bulkRows_);
}
