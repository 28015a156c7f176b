#pragma once

#include "data/export/CellExport.h"
#include "data/export/DelimitedText.h"

#include <QString>

#include <functional>
#include <string>

class QIODevice;
class TDataSet;

// Told how many rows are written and how many the data set holds so far
// (final once allKnown); false cancels.
using RowProgress = std::function<bool(qsizetype written, qsizetype known, bool allKnown)>;

// The fields' names as a title line.
std::string titleLine(const TDataSet& dataSet, Delimiter delimiter);
// One row's whole values as a line.
std::string rowLine(TDataSet& dataSet, qsizetype row, Delimiter delimiter, ValueText style);

// Writes the title line and every row of the data set's row set read again
// from the data source (TDataSet::readAgain: the rows held for a statement
// that may change data), a block at a time, so only a block and about a
// megabyte of lines are held; the data set's own rows are not read further
// for a plain query. False when cancelled; throws Exception when the rows
// cannot be read again or the device refuses a write, and the data set's read
// failure when its rows cannot all be read (also by an earlier failure).
bool writeAllRows(TDataSet& dataSet, QIODevice& device, Delimiter delimiter, ValueText style,
                  const RowProgress& progress);

// Saves every row as RFC 4180 CSV in UTF-8, values as stored. The file is
// written beside its place under a temporary name and appears only when
// complete: on Cancel (false) or a failure (Exception) nothing is left.
bool saveRowsAsCsv(TDataSet& dataSet, const QString& path, const RowProgress& progress);
