#pragma once

#include "data/rows/RowSink.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

// Rows written while the row set was not read to its end, by the values
// that single each out: a reading that sees its own connection's writes (a
// row given a key further on, a row added) would give them again, and the
// row set holds them already where the user left them. Rows read on pass
// to the target unless they are one of these.
class WrittenRows final : public RowSink {
public:
    explicit WrittenRows(RowSink& target) : target_(target) {}

    // The columns whose values tell rows apart; none turns the check off.
    void setUniqueColumns(std::vector<size_t> columns);
    // A row now holding these values was written.
    void note(const std::vector<std::optional<std::string>>& row);

    // The last column of the last row passed on.
    const std::optional<std::string>& lastCellRead() const { return lastCell_; }

    size_t columnCount() const override { return target_.columnCount(); }
    void append(std::span<const CellView> row) override;

private:
    using Key = std::vector<std::optional<std::string>>;

    RowSink& target_;
    std::vector<size_t> unique_;
    std::set<Key> written_;
    std::optional<std::string> lastCell_;
};
