#pragma once

#include <string>
#include <vector>

namespace odbc {

// Reads a table command's name form back into the parts of the name: "."
// separates parts until a part opens with "["; that part runs to the end of
// the form, its brackets taken off, so no character of the name can end the
// identifier.
std::vector<std::string> tableNameParts(const std::string& nameForm);

// "SELECT * FROM" and the parts, each quoted with the driver's identifier
// quote (embedded quotes doubled). Without a quote character only plain
// identifiers are accepted; anything else throws, so that no name can
// change what the statement does. A trailing expression (a row identifier
// such as hiddenRowIdentifier gives) is selected after the table's columns.
std::string tableCommandSql(const std::string& nameForm, const std::string& identifierQuote,
                            const std::string& trailingExpression = {});
// The same for a name's parts as they stand.
std::string tableCommandSql(const std::vector<std::string>& parts, const std::string& identifierQuote,
                            const std::string& trailingExpression = {});

} // namespace odbc
