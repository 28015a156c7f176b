#pragma once

#include "odbc/dialect/Dialect.h"

#include <string>
#include <string_view>
#include <vector>

// One token of statement text outside comments.
struct SqlWord {
    enum class Kind {
        Name,    // an unquoted word: a keyword or a name
        Quoted,  // a quoted name, never a keyword
        Literal, // a string or a number; its text is not kept
        Mark,    // one punctuation or operator character
    };
    Kind kind = Kind::Name;
    std::string text;

    bool isMark(char mark) const { return kind == Kind::Mark && text.size() == 1 && text[0] == mark; }
    bool isName() const { return kind == Kind::Name || kind == Kind::Quoted; }
};

// The statement's tokens as the data source's lexis reads them: strings,
// comments and quoted names are never taken for keywords, and the text of an
// executable comment is read as code.
std::vector<SqlWord> sqlWords(std::string_view sql, const odbc::SqlLexis& lexis);

// Lower case of ASCII letters, as unquoted keywords compare.
std::string lowerCase(std::string_view text);
