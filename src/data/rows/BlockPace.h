#pragma once

#include <chrono>
#include <cstddef>

// How many rows each block of a row set asks for, learned from the blocks
// before it, where the driver fetches a block's rows in one request. The
// first block stays small, so the first rows come in one short trip. After
// it, each block asks for four times as many rows until a block carries about
// a megabyte of values. Where the request's fixed cost, the round trip, may
// still be a large share of such a block's time (or nothing tells yet),
// blocks read in bulk (to the end, or to a file) double while that makes a
// row at least a tenth quicker.
// A block read in idle time doubles while it takes at most 20 ms beyond the
// fixed cost and halves when it takes more than 40 ms beyond, never more
// than a bulk block: the window is held about a round trip and 40 ms at a
// time.
class BlockPace {
public:
    enum class Reading { Bulk, Slice };

    explicit BlockPace(size_t firstRows);

    // A block asked for these rows and got them all, with these bytes of
    // values, in this time. A shorter block ends the row set and teaches
    // nothing.
    void fullBlock(size_t rows, size_t bytes, std::chrono::nanoseconds took);
    // Rows the next block asks for; never fewer than the first block's.
    size_t nextRows(Reading reading) const;

private:
    enum class Phase { Fourfold, Doubling, Settled };

    size_t firstRows_;
    size_t bulkRows_;
    Phase phase_ = Phase::Fourfold;
    // The shortest time of a block that surely made a request of its own: a
    // bound on the fixed cost.
    double fixedBound_ = 0;
    bool fixedKnown_ = false;
    // Rows a block read in idle time asks for, before the bulk blocks' bound.
    size_t sliceRows_;
    // The size doubling started from or last kept, and its time per row.
    size_t keptRows_ = 0;
    double keptPerRow_ = 0;
};
