/*
 * Splits statement text into tokens in one pass from left to right. sqlWords holds a single
 * position that every branch has to move forward, and the order of the branches decides what a
 * character opens. Comments and white space yield no token, the contents of strings and numbers
 * are dropped, and quoted names keep their text without the quotes. Tokens keep their spelling, so
 * callers pass them through lowerCase before they compare keywords.
 */
#include "data/write/SqlWords.h"

#include <algorithm>
#include <cctype>

namespace {

// Bytes from 0x80 up count as letters, so a name in UTF-8 stays one word. The cast matters because
// std::isalpha is undefined for negative char values.
bool isWordStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// A "$" continues a word but does not start one: a$b is one word, while $1 is left to the branch
// for dollar quotes or becomes a mark.
bool isWordPart(char c)
{
    return isWordStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}

} // namespace

std::string lowerCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

std::vector<SqlWord> sqlWords(std::string_view sql, const odbc::SqlLexis& lexis)
{
    std::vector<SqlWord> words;
    size_t at = 0;
    const size_t end = sql.size();
    // Returns the text without its quotes and leaves the position after the closing one; 'it''s'
    // gives it's. Without a closing quote it runs to the end of the statement.
    auto skipQuoted = [&](char close, bool escapes) {
        // at is on the opening quote; a doubled closing quote stays inside.
        std::string text;
        for (++at; at < end; ++at) {
            // The backslash is looked at before the closing quote, or \' would end the string
            // early.
            if (escapes && sql[at] == '\\' && at + 1 < end) {
                text += sql[++at];
                continue;
            }
            if (sql[at] == close) {
                if (at + 1 < end && sql[at + 1] == close) {
                    text += sql[++at];
                    continue;
                }
                ++at;
                break;
            }
            text += sql[at];
        }
        return text;
    };
    while (at < end) {
        const char c = sql[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if ((c == '-' && sql.substr(at, 2) == "--") || (c == '#' && lexis.hashComments)) {
            // The newline is left for the white space branch; a comment on the last line ends at
            // the end of the text.
            at = std::min(sql.find('\n', at), end);
        } else if (c == '/' && sql.substr(at, 2) == "/*") {
            const bool run = lexis.executableComments && (sql.substr(at, 3) == "/*!" || sql.substr(at, 4) == "/*M!");
            if (run) {
                // Its text is read as code, a version number first; the
                // closing "*/" is skipped below.
                at += sql[at + 2] == '!' ? 3 : 4;
                while (at < end && std::isdigit(static_cast<unsigned char>(sql[at])))
                    ++at;
                continue;
            }
            const size_t close = sql.find("*/", at + 2);
            at = close == std::string_view::npos ? end : close + 2;
        } else if (c == '*' && lexis.executableComments && sql.substr(at, 2) == "*/") {
            at += 2;
        } else if (c == '\'') {
            // The E of E'...' has already been pushed as a name. The character before it must not
            // belong to a word, or the last letter of a longer word would count as the prefix.
            const bool escapeString = at > 0 && (sql[at - 1] == 'E' || sql[at - 1] == 'e')
                                      && (at < 2 || !isWordPart(sql[at - 2]));
            skipQuoted('\'', lexis.backslashEscapes || escapeString);
            words.push_back({SqlWord::Kind::Literal, {}});
        } else if (c == '"' || c == '`') {
            // Where backslashes escape, "..." is a string as '...' is.
            const bool string = c == '"' && lexis.backslashEscapes;
            std::string name = skipQuoted(c, string);
            words.push_back({string ? SqlWord::Kind::Literal : SqlWord::Kind::Quoted, string ? std::string() : name});
        } else if (c == '[' && sql.find(']', at) != std::string_view::npos) {
            const size_t close = sql.find(']', at);
            words.push_back({SqlWord::Kind::Quoted, std::string(sql.substr(at + 1, close - at - 1))});
            at = close + 1;
        } else if (c == '$' && lexis.dollarQuotes && (at == 0 || !isWordPart(sql[at - 1]))) {
            // $tag$ or $$ opens a string that the same tag closes; $1 is a
            // parameter.
            size_t tagEnd = at + 1;
            while (tagEnd < end && isWordPart(sql[tagEnd]) && sql[tagEnd] != '$')
                ++tagEnd;
            if (tagEnd < end && sql[tagEnd] == '$') {
                // The tag includes both dollar signs, so in $a$ x $b$ y $a$ the inner $b$ closes
                // nothing.
                const std::string_view tag = sql.substr(at, tagEnd - at + 1);
                const size_t close = sql.find(tag, tagEnd + 1);
                at = close == std::string_view::npos ? end : close + tag.size();
            } else {
                at = tagEnd;
            }
            words.push_back({SqlWord::Kind::Literal, {}});
        } else if (isWordStart(c)) {
            const size_t start = at;
            while (at < end && isWordPart(sql[at]))
                ++at;
            words.push_back({SqlWord::Kind::Name, std::string(sql.substr(start, at - start))});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Takes 1.5 or 0x1F as one literal. The sign in 1e-5 splits it into a literal, a mark
            // and a literal.
            while (at < end && (isWordPart(sql[at]) || sql[at] == '.'))
                ++at;
            words.push_back({SqlWord::Kind::Literal, {}});
        } else {
            // Operators of several characters come out one mark at a time: "<=" gives two.
            words.push_back({SqlWord::Kind::Mark, std::string(1, c)});
            ++at;
        }
    }
    return words;
}
