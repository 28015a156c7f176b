/*
 * Filters rows on their way to the target: note() stores keys built from the unique columns, and
 * append() drops a row whose key is stored.
 */
#include "data/sets/WrittenRows.h"

void WrittenRows::setUniqueColumns(std::vector<size_t> columns)
{
    unique_ = std::move(columns);
    // Keys built from the former columns cannot be compared with new ones.
    written_.clear();
}

void WrittenRows::note(const std::vector<std::optional<std::string>>& row)
{
    if (unique_.empty())
        return;
    Key key;
    for (size_t column : unique_) {
        // A key not known finds nothing to drop.
        if (column >= row.size() || !row[column])
            return;
        key.push_back(row[column]);
    }
    written_.insert(std::move(key));
}

void WrittenRows::append(std::span<const CellView> row)
{
    if (!written_.empty()) {
        Key key;
        // A NULL or absent value matches nothing, as note() stores no such key.
        for (size_t column : unique_)
            key.push_back(column < row.size() ? row[column].value() : std::nullopt);
        if (written_.contains(key))
            return;
    }
    target_.append(row);
    lastCell_ = row.empty() ? std::nullopt : row.back().value();
}
