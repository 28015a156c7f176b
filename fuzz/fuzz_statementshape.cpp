// The statement shape's reading of SQL text: whatever the text, reading it
// ends, and text inside a string or a comment never counts as grouping, as
// a change, as a table's name or as an alias, while grouping in code always
// counts.
//
// Input: the first byte picks the lexis by its value modulo 3 (0 none of
// the extras, 1 dollar quotes, 2 "#" comments, executable comments and
// backslash escapes), the rest is the text.

#include "data/write/StatementShape.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void violated(const char* what, const std::string& sql)
{
    std::fprintf(stderr, "INVARIANT VIOLATED: %s\nsql: [%s]\n", what, sql.c_str());
    std::abort();
}

// The text as a '...' string literal in this lexis: quotes doubled, or
// escaped with a backslash where backslashes escape.
std::string quotedString(const std::string& text, bool backslashEscapes)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'' || (c == '\\' && backslashEscapes))
            quoted += backslashEscapes ? '\\' : '\'';
        quoted += c;
    }
    return quoted + "'";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    odbc::SqlLexis lexis;
    switch (data[0] % 3) {
    case 1: lexis = {.dollarQuotes = true}; break;
    case 2: lexis = {.hashComments = true, .executableComments = true, .backslashEscapes = true}; break;
    default: break;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Any text at all is read to its end.
    StatementShape raw(text, lexis);
    (void)raw.timesNamed("t");

    const std::string inString = "SELECT a FROM t WHERE b = " + quotedString(text, lexis.backslashEscapes);
    const StatementShape stringShape(inString, lexis);
    if (stringShape.combinesRows())
        violated("a string's text counted as grouping", inString);
    if (stringShape.timesNamed("t") != 1)
        violated("a string's text counted as the table's name", inString);
    if (!stringShape.isPlainQuery())
        violated("a string's text counted as changing data", inString);
    if (stringShape.isAlias("a") || stringShape.isAlias("b"))
        violated("a string's text counted as an alias", inString);

    std::string line = text;
    for (char& c : line) {
        if (c == '\n')
            c = ' ';
    }
    const std::string commented = "SELECT a FROM t -- " + line;
    const StatementShape commentShape(commented, lexis);
    if (commentShape.combinesRows())
        violated("a comment's text counted as grouping", commented);
    if (!commentShape.isPlainQuery() || commentShape.timesNamed("t") != 1)
        violated("a comment's text counted as code", commented);
    const std::string grouped = "SELECT a FROM t GROUP BY a -- " + line;
    if (!StatementShape(grouped, lexis).combinesRows())
        violated("grouping in code not counted", grouped);
    return 0;
}
