#pragma once

#include <QString>

class TDataSet;
class TField;

// A data set's field by name, regardless of case; throws when there is none.
const TField& fieldNamed(const TDataSet& dataSet, const QString& name);

// What the grid shows in a cell of the row.
QString shownText(const TDataSet& dataSet, qsizetype row, const QString& field);

// The first row whose field shows this text, every row read first; -1
// where none does.
qsizetype rowShowing(TDataSet& dataSet, const QString& field, const QString& text);

// Sets the field of the row being edited from text as a user types it.
void typeInto(TDataSet& dataSet, const char* field, const QString& text);
