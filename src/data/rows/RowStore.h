#pragma once

#include "data/rows/CellValue.h"
#include "data/rows/RowSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class ByteArena;

// The rows of a row set, held compactly: each row is one record in a byte
// arena (cell lengths, then the cells' bytes). Records of consecutive rows
// lie back to back in groups of up to kGroupRows, found through one entry
// per group, so that the index stays small however many rows there are.
// A changed row gets its group copied anew; the old bytes stay until reset().
//
// Row data beyond the memory budget moves to a temporary file (see
// ByteArena), so memory stays flat whatever the size of the row set. The
// views cell() gives stay valid until reset() or the store's end, whatever
// is read or changed in between. Reading changes what stays resident: one
// store is not for two threads at once, readers included.
class RowStore final : public RowSink {
public:
    // Row data held in memory at most, by default.
    static constexpr size_t kMemoryBudget = size_t(256) << 20;
    static constexpr size_t kGroupRows = 64;

    explicit RowStore(size_t columnCount = 0, size_t memoryBudget = kMemoryBudget);
    ~RowStore() override;
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;

    size_t columnCount() const override { return columnCount_; }
    size_t rowCount() const { return rowCount_; }

    CellView cell(size_t row, size_t column) const;
    // A value not held (CellView::unheldBytes) is given as empty text here,
    // as a value never read is: only cell() tells it apart.
    RowValues values(size_t row) const;

    // Each row is given as columnCount() cells. Appending throws once the
    // temporary file could not take more rows (a full disk): the rows held
    // stay usable, and edits still go to memory.
    void append(std::span<const CellView> row) override;
    void insert(size_t position, std::span<const CellView> row);
    void replace(size_t position, std::span<const CellView> row);
    void insert(size_t position, const RowValues& row);
    void replace(size_t position, const RowValues& row);
    void remove(size_t position);
    // Drops every row and sets a new column count; the temporary file goes.
    void reset(size_t columnCount);

    // Bytes held by the arena and the row index, in memory or in the file.
    size_t bytesUsed() const;
    // Row data beyond this many bytes goes to the temporary file.
    size_t memoryBudget() const { return budget_; }
    // Bytes of row data in memory, and in the temporary file.
    size_t bytesResident() const;
    size_t bytesSpilled() const;

private:
    struct Group {
        const std::byte* first = nullptr;
        size_t firstRow = 0;
    };
    using Record = std::pair<const std::byte*, size_t>;

    void checkShape(std::span<const CellView> row) const;
    ByteArena& arena();
    const std::byte* locate(size_t row) const;
    size_t groupOf(size_t row) const;
    size_t groupEnd(size_t group) const;
    std::vector<Record> recordsOf(size_t group) const;
    // Writes the records anew, back to back, as groups in place of group;
    // the rows after them shift by rowShift.
    void rebuild(size_t group, const std::vector<Record>& records, std::ptrdiff_t rowShift);
    enum class Edit { Insert, Replace, Remove };
    void edit(Edit kind, size_t position, std::span<const CellView> row);

    size_t columnCount_ = 0;
    size_t budget_ = kMemoryBudget;
    size_t rowCount_ = 0;
    std::vector<Group> groups_;
    // Where the last group's next record would have to start to join it.
    const std::byte* groupEnd_ = nullptr;
    size_t groupChunks_ = 0;
    // The row found last, so that reading a row's cells in turn, or the next
    // row, does not search again.
    mutable size_t foundRow_ = SIZE_MAX;
    mutable size_t foundGroup_ = 0;
    mutable const std::byte* foundRecord_ = nullptr;
    std::unique_ptr<ByteArena> arena_;
};
