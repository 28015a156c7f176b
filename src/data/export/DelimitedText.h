#pragma once

#include "data/rows/CellValue.h"

#include <string>
#include <string_view>
#include <vector>

// Lines of delimited values as spreadsheets read them back: tab-separated
// for the clipboard, RFC 4180 comma-separated for files. A field holding the
// delimiter, a quote or a line break is quoted, its quotes doubled; NULL is an
// empty field, and so is empty text on the clipboard, but "" in CSV.
enum class Delimiter { Tab, Comma };

// The field as it goes into a line.
std::string delimitedField(std::string_view value, Delimiter delimiter);
// The fields joined, ended by the delimiter's line end (CR LF for comma,
// LF for tab).
std::string delimitedLine(const std::vector<CellValue>& fields, Delimiter delimiter);

// The same, a piece at a time onto a line being made: a value (nothing for
// NULL), the separator before every value but the first, the line end.
void appendValue(std::string& line, std::optional<std::string_view> value, Delimiter delimiter);
void appendSeparator(std::string& line, Delimiter delimiter);
void appendLineEnd(std::string& line, Delimiter delimiter);

// Bytes as upper-case hexadecimal digits, two per byte, nothing between.
std::string hexText(std::string_view bytes);
