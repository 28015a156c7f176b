#pragma once

#include <QRect>
#include <QSize>

// Where a window's frame goes on a screen's available area: where it was
// asked for if it fits there; otherwise moved into the area, and where it is
// still larger, shrunk to the area, but never below its minimum (which then
// keeps its top left corner in the area).
QRect placedWithin(const QRect& wanted, const QSize& minimum, const QRect& available);
