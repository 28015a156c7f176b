#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odbc {

struct ConnectionAttribute {
    std::string key;
    std::string value;
};

// The KEY=value pairs of a connection string, in order. Pairs are separated
// by ';'; a value in braces may hold ';' and '=' and stands without its
// braces ("}}" inside them is one '}'). Keys lose surrounding blanks; a part
// without '=' is skipped.
struct ParsedConnectionString {
    std::vector<ConnectionAttribute> attributes;
    // Every brace stands where the ODBC grammar allows it: a value starts
    // with '{' straight after '=', is closed, and the closing brace ends the
    // pair. Drivers read anything else each their own way (an unclosed
    // brace may run to the end of the string or stop at the next ';').
    bool wellFormed = true;
};
ParsedConnectionString parseConnectionString(std::string_view text);
std::vector<ConnectionAttribute> connectionAttributes(std::string_view text);

// Whether two keys are the same keyword: ODBC keywords ignore case.
bool sameKeyword(std::string_view left, std::string_view right);

// The value of a keyword; the last pair wins, as with the driver manager.
std::optional<std::string> attributeValue(const std::vector<ConnectionAttribute>& attributes,
                                          std::string_view key);

} // namespace odbc
