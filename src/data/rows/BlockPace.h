#pragma once

#include <chrono>
#include <cstddef>

// How many rows each block of a row set asks for, learned from the blocks
// before it, where the driver fetches a block's rows in one request. The
// first block stays small, so the first rows come in one short trip. After
// it, each block asks for four times as many rows until a block carries about
// a megabyte of values. Beyond that, a block read in bulk (to the end, or to
// a file) grows while the request's fixed cost, the round trip, is more than
// a tenth of its time; a block read in idle time stays small enough to take
// about 40 ms beyond that fixed cost, so the window is never held longer.
// The fixed cost and the cost per row are told apart by two full blocks of
// different sizes.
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

    // The fixed cost of one request and the cost of one row, once two full
    // blocks of different sizes told them; both zero before.
    std::chrono::nanoseconds fixedCost() const { return fixed_; }
    std::chrono::nanoseconds costPerRow() const { return perRow_; }

private:
    struct Block {
        size_t rows = 0;
        std::chrono::nanoseconds took{};
    };

    size_t firstRows_;
    size_t bulkRows_;
    // The two largest sizes of full block seen, the larger first.
    Block largest_;
    Block second_;
    std::chrono::nanoseconds fixed_{};
    std::chrono::nanoseconds perRow_{};
};
