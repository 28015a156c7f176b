#pragma once

#include "data/rows/CellValue.h"
#include "odbc/Statement.h"

#include <sql.h>

// Floating-point values read as numbers rather than as the driver's text,
// where that text has fewer digits than the value holds (a single-precision
// value given with six). The text kept is the shortest that reads back as
// the same number, of the column's own precision.
namespace floats {

// The C type that reads a value of this SQL type as a number; 0 for a type
// read as text.
SQLSMALLINT numberType(SQLSMALLINT sqlType);
// The shortest text of the number in these bytes, of that C type.
std::string numberText(SQLSMALLINT cType, const void* bytes);
// A column's value on the statement's current row, read as a number where
// the type is floating point and asNumbers is set, else as text.
CellValue readValue(odbc::Statement& statement, SQLUSMALLINT number, SQLSMALLINT sqlType, bool asNumbers);
// A number's text made the shortest that reads back the same; other text
// as it is.
std::string shortestText(std::string_view text);
// The server's whole text of a value of this SQL type as a cell holds it:
// a floating-point value's made the shortest, any other as it is.
std::string wholeText(std::string_view text, SQLSMALLINT sqlType);

} // namespace floats
