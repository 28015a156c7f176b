#pragma once

#include "data/rows/CellValue.h"

#include <QtGlobal>

class TDataSet;
class TField;

// How a cell's value becomes text when it leaves the grid.
enum class ValueText {
    // Numbers, dates and booleans as the grid shows them (copying).
    AsShown,
    // As the data source gives them: C-locale numbers, ISO dates (files).
    AsStored,
};

// A cell's whole value as text: NULL stays NULL, long text whole (read from
// the data source), binary as hexadecimal. Throws Exception where a long
// value's row cannot be identified exactly.
CellValue exportedText(TDataSet& dataSet, qsizetype row, const TField& field, ValueText style);
// A whole value of the field as text in that style: binary as hexadecimal,
// numbers, dates and booleans as shown where asked.
CellValue exportedValue(const TField& field, CellValue value, ValueText style);
// Whether exportedValue may give another text than the value's own.
bool exportConverts(const TField& field, ValueText style);
