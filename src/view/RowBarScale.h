#pragma once

#include <QtGlobal>

#include <algorithm>
#include <limits>

// Where the row scroll bar, whose positions are ints, stands for a record
// among all records, and which record a position stands for: a position a
// record while they fit, proportionally beyond. Every position stands for
// the first record at or after its share, so a step of the bar always moves
// at least one record and the bar's ends are the first and last records.
class RowBarScale {
public:
    explicit RowBarScale(qsizetype records)
        : last_(std::max<qsizetype>(records - 1, 0)),
          maximum_(int(std::min<qsizetype>(last_, std::numeric_limits<int>::max())))
    {
    }

    int maximum() const { return maximum_; }

    int position(qsizetype record) const { return distance(std::clamp<qsizetype>(record, 0, last_)); }

    // How far the bar moves for a move by this many records (not negative).
    int distance(qsizetype records) const
    {
        if (last_ == maximum_)
            return int(std::min<qsizetype>(records, std::numeric_limits<int>::max()));
        return int(Wide(std::min(records, last_)) * maximum_ / last_);
    }

    qsizetype record(int position) const
    {
        position = std::clamp(position, 0, maximum_);
        if (last_ == maximum_)
            return position;
        return qsizetype((Wide(position) * last_ + maximum_ - 1) / maximum_);
    }

private:
    // Wide enough for a record times a position.
    using Wide = __int128;

    qsizetype last_;
    int maximum_;
};
