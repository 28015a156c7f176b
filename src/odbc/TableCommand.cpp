#include "odbc/TableCommand.h"

#include "core/Exception.h"

#include <algorithm>
#include <cctype>

namespace odbc {
namespace {

bool isPlainIdentifier(const std::string& part)
{
    return !part.empty() && !std::isdigit(static_cast<unsigned char>(part.front()))
           && std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::string quoted(const std::string& part, const std::string& quote)
{
    if (quote.empty()) {
        if (!isPlainIdentifier(part))
            throw Exception("The data source cannot quote the table name '" + part + "'");
        return part;
    }
    std::string result = quote;
    for (size_t at = 0; at < part.size();) {
        if (part.compare(at, quote.size(), quote) == 0) {
            result += quote + quote;
            at += quote.size();
        } else {
            result += part[at++];
        }
    }
    return result + quote;
}

} // namespace

std::vector<std::string> tableNameParts(const std::string& nameForm)
{
    std::vector<std::string> parts(1);
    for (size_t at = 0; at < nameForm.size(); ++at) {
        const char c = nameForm[at];
        if (c == '[' && parts.back().empty()) {
            // The bracket closes before the first ";" the name had, or at the end.
            const std::string rest = nameForm.substr(at + 1);
            size_t close = rest.find("];");
            if (close == std::string::npos)
                close = rest.rfind(']');
            parts.back() += close == std::string::npos ? rest : rest.substr(0, close) + rest.substr(close + 1);
            break;
        }
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string tableCommandSql(const std::string& nameForm, const std::string& identifierQuote)
{
    std::string sql = "SELECT * FROM ";
    bool first = true;
    for (const std::string& part : tableNameParts(nameForm)) {
        if (!first)
            sql += '.';
        sql += quoted(part, identifierQuote);
        first = false;
    }
    return sql;
}

} // namespace odbc
