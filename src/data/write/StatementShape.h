#pragma once

#include "odbc/dialect/Dialect.h"

#include <string>
#include <string_view>
#include <vector>

// What a statement's text says about how its result rows stand to the rows
// of the tables it names: read from its words outside strings and comments.
class StatementShape {
public:
    StatementShape(std::string_view sql, const odbc::SqlLexis& lexis);

    // Whether a result row may stand for several rows, or for none in
    // particular: grouping, DISTINCT, a set operation or an aggregate
    // function anywhere in the text, a subquery's included.
    bool combinesRows() const { return combinesRows_; }
    // How often the text names the table (ignoring case): a name followed
    // by "." qualifies a column and is not counted.
    int timesNamed(const std::string& table) const;

private:
    struct Word {
        std::string text;
        // Quoted words are names, never keywords.
        bool quoted = false;
    };
    void read(std::string_view sql, const odbc::SqlLexis& lexis);
    void judge();
    size_t afterClosing(size_t open) const;
    // The arguments of the call whose parentheses open at "open".
    size_t argumentCount(size_t open, size_t after) const;
    // Whether the word at index is this unquoted word (lower case).
    bool isWord(size_t index, const char* text) const;

    std::vector<Word> words_;
    // The character after each word, blanks skipped; '\0' at the end.
    std::vector<char> following_;
    bool combinesRows_ = false;
};
