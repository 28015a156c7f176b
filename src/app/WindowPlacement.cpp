/*
 * Works on the frame in two steps: the size is settled first, then each axis is placed separately
 * with that size.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

namespace {

// The start of a span of this length within [first, first + room).
int placedStart(int wanted, int length, int first, int room)
{
    if (length >= room)
        return first;
    // Wanted 1800 with length 400 in a room of 1920 from 0 becomes 1520, so the far edge meets
    // 1920.
    return std::clamp(wanted, first, first + room - length);
}

} // namespace

QRect placedWithin(const QRect& wanted, const QSize& minimum, const QRect& available)
{
    if (available.isEmpty() || available.contains(wanted))
        return wanted;
    const QSize size = wanted.size().boundedTo(available.size()).expandedTo(minimum);
    return {placedStart(wanted.x(), size.width(), available.x(), available.width()),
            placedStart(wanted.y(), size.height(), available.y(), available.height()), size.width(), size.height()};
}
