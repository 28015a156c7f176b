#pragma once

#include "data/rows/BlockPace.h"
#include "odbc/dialect/Dialect.h"
#include "odbc/Statement.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

class RowSink;

// Reads a row set in blocks through bound column buffers (one fetch call per
// block) and appends the rows to a sink, such as a row store. Every column is
// bound as UTF-8 text, floating point as numbers where floatsAsNumbers is
// set; a column marked null-only is bound with a tiny buffer and only its
// NULL flag is kept, so long text and binary contents are never read. Every
// other value is given whole: one longer than its buffer is read again from
// the same cursor, on its own row.
class BlockFetcher {
public:
    static constexpr size_t kBlockRows = odbc::kDefaultBlockRows;

    // The statement must be positioned on a row set with these columns; it
    // must outlive the fetcher. Destroying the fetcher unbinds its buffers
    // and resets the block attributes but leaves an open cursor open.
    BlockFetcher(odbc::Statement& statement, const std::vector<odbc::ColumnDescription>& columns,
                 std::vector<bool> nullOnly, odbc::CutValueReading cutValueReading,
                 size_t blockRows = kBlockRows, bool floatsAsNumbers = false);
    ~BlockFetcher();
    BlockFetcher(const BlockFetcher&) = delete;
    BlockFetcher& operator=(const BlockFetcher&) = delete;

    // Appends up to one block of rows (fetched one at a time where cut values
    // are read row by row); returns how many. Reaching the end
    // closes the cursor, unbinds the buffers and sets atEnd(); a block shorter
    // than asked for is the last, so the end is confirmed in the same call.
    // A value longer than its column's buffer is read again whole and makes
    // the column's buffer wider for the blocks after it (blocks get fewer
    // rows when the buffers would pass 12 MiB). Throws OdbcError, and
    // Exception when a value read again does not continue the one cut. A row
    // the driver could not read ends the reading after the rows before it:
    // this call and every later one throw that row's diagnostics, or a
    // message of its own where the driver gave none, and the cursor is
    // closed.
    // Where the driver fetches a block at once, the blocks' sizes follow the
    // pace learned so far for this reading; the column buffers' budget may
    // grant fewer rows.
    size_t fetchBlock(RowSink& store, BlockPace::Reading reading = BlockPace::Reading::Bulk);
    // The marked columns' values hold at most this many bytes: a longer one
    // is read through, measured and given as not held (CellView::unheldBytes).
    void holdAtMost(const std::vector<bool>& columns, size_t bytes);
    bool atEnd() const { return atEnd_; }
    // Rows read from the driver and appended so far.
    size_t rowsFetched() const { return rowsFetched_; }

private:
    // Closes the cursor and unbinds the buffers.
    void finish();
    // Ends the reading at a row the driver could not read; never returns.
    [[noreturn]] void failAtRow(std::exception_ptr failure);
    // The failure of a row of the fetched block the driver could not read.
    std::exception_ptr rowError(size_t rowInBlock) const;

    struct Buffers;
    // Replaces the cells of a fetched block's row whose values were cut by
    // the whole values, read from the same cursor on that row.
    void readCutCells(size_t rowInBlock);

    odbc::Statement& statement_;
    std::unique_ptr<Buffers> buffers_;
    odbc::CutValueReading reading_;
    BlockPace pace_;
    // Rows the driver delivered, rows without data included.
    size_t driverRows_ = 0;
    // Why the reading ended early, thrown again by every later call.
    std::exception_ptr failure_;
    // Rows one fetchBlock() call reads at most.
    size_t callRows_ = kBlockRows;
    size_t rowsFetched_ = 0;
    bool atEnd_ = false;
};
