#pragma once

#include <string>

namespace odbc {

// Letters, digits and "_", not opening with a digit: safe in statement text
// without quotes.
bool isPlainIdentifier(const std::string& name);

// The name in the driver's identifier quotes, embedded quotes doubled. Without
// a quote character only plain identifiers are accepted; anything else throws
// Exception, so that no name can change what a statement does.
std::string quotedIdentifier(const std::string& name, const std::string& quote);

// A catalogue search pattern that matches this name: "_" and "%" are escaped
// to match themselves. The escape character itself is matched by "_", since
// drivers disagree on how it escapes itself (one reads "\\" as two
// backslashes); with it, and with drivers that match case-insensitively, the
// pattern can match other names too, so every row must be checked.
std::string exactPattern(const std::string& name, const std::string& escape);

} // namespace odbc
