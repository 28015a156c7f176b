#include "data/rows/BlockPace.h"

#include <algorithm>

namespace {

// Each block asks for up to this many times the rows of the one before.
constexpr size_t kGrowth = 4;
// Blocks grow at least until they carry about this many bytes of values.
constexpr size_t kGrowthBytes = size_t(1) << 20;
// Doubling goes on where the fixed cost may be more than this share of a
// block's time, and while a row gets at least this much quicker.
constexpr double kFixedShare = 0.1;
constexpr double kGain = 0.1;
// A block read in idle time doubles while it takes at most this beyond the
// fixed cost, and halves when it takes more than the longer time: a doubled
// block stays within the longer.
constexpr double kSliceNanoseconds = 20e6;
constexpr double kSliceTooLongNanoseconds = 40e6;

} // namespace

BlockPace::BlockPace(size_t firstRows)
    : firstRows_(std::max<size_t>(firstRows, 1)), bulkRows_(firstRows_), sliceRows_(firstRows_)
{
}

void BlockPace::fullBlock(size_t rows, size_t bytes, std::chrono::nanoseconds took)
{
    if (rows == 0)
        return;
    const double time = double(took.count());
    const double perRow = time / double(rows);
    // A driver may hold the rows of a first request and hand out smaller
    // blocks from them at no cost: only blocks of four first blocks or more
    // surely made a request of their own.
    if (rows >= kGrowth * firstRows_ && (!fixedKnown_ || time < fixedBound_)) {
        fixedBound_ = time;
        fixedKnown_ = true;
    }
    // Until such a block tells, a block's own time stands for the fixed cost.
    const double fixed = fixedKnown_ ? fixedBound_ : time;
    if (time <= fixed + kSliceNanoseconds && rows >= sliceRows_)
        sliceRows_ = 2 * rows;
    else if (time > fixed + kSliceTooLongNanoseconds && rows <= sliceRows_)
        sliceRows_ = std::max(firstRows_, rows / 2);
    if (rows < bulkRows_)
        return;
    switch (phase_) {
    case Phase::Fourfold: {
        const size_t bytesPerRow = std::max<size_t>(bytes / rows, 1);
        const size_t forBytes = std::max<size_t>(kGrowthBytes / bytesPerRow, 1);
        const size_t next = std::min(rows * kGrowth, forBytes);
        if (next > rows) {
            bulkRows_ = next;
        } else if (!fixedKnown_ || fixedBound_ > kFixedShare * time) {
            phase_ = Phase::Doubling;
            keptRows_ = rows;
            keptPerRow_ = perRow;
            bulkRows_ = 2 * rows;
        } else {
            phase_ = Phase::Settled;
        }
        break;
    }
    case Phase::Doubling:
        if (perRow <= (1 - kGain) * keptPerRow_) {
            keptRows_ = rows;
            keptPerRow_ = perRow;
            bulkRows_ = 2 * rows;
        } else {
            bulkRows_ = keptRows_;
            phase_ = Phase::Settled;
        }
        break;
    case Phase::Settled:
        break;
    }
}

size_t BlockPace::nextRows(Reading reading) const
{
    return reading == Reading::Bulk ? bulkRows_ : std::clamp(sliceRows_, firstRows_, bulkRows_);
}
