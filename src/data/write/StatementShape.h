#pragma once

#include "data/write/SqlWords.h"
#include "odbc/dialect/Dialect.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What a statement's text says about how its result rows stand to the rows
// of the tables it names: read from its words outside strings and comments.
// A hint for deciding what may be changed, never the proof: the writer's
// conditions prove the row.
class StatementShape {
public:
    StatementShape(std::string_view sql, const odbc::SqlLexis& lexis);

    // Whether a result row may stand for several rows, or for none in
    // particular: grouping, DISTINCT, a set operation or an aggregate
    // function anywhere in the text, a subquery's included.
    bool combinesRows() const { return combinesRows_; }

    // Whether running the text again changes nothing: one SELECT, WITH,
    // VALUES or TABLE query, with no data-modifying part, no INTO and no
    // second statement.
    bool isPlainQuery() const { return plainQuery_; }

    // A relation the text reads rows from (after FROM, JOIN, a comma of a
    // FROM list, UPDATE, INTO or TABLE), with a common table expression's
    // name replaced by what its body names.
    struct Relation {
        // As written: [catalog or schema.]name, quotes removed.
        std::vector<std::string> parts;
        // A function call giving rows (its rows may be any table's).
        bool call = false;
        // How often its rows may enter the result: a relation named in a
        // common table expression counts as often as that is named.
        int times = 0;
    };
    const std::vector<Relation>& relations() const { return relations_; }

    // How often the text names the table as a relation (ignoring case).
    int timesNamed(const std::string& table) const;

    // Whether a select list gives this name (ignoring case) to something
    // other than a column of that name: "x AS name", "x name".
    bool isAlias(const std::string& name) const { return aliases_.count(lowerCase(name)) > 0; }

private:
    struct Reference {
        size_t at;
        std::vector<std::string> parts;
        bool call;
    };
    void judgeCombining();
    void judgePlainQuery();
    void findReferences();
    void findCommonTables();
    void findAliases();
    void weighRelations();
    // The index after a relation's name parts starting at "at".
    size_t readReference(size_t at, bool mayBeCall);
    // The times a reference at "at" counts: by the common table expression
    // whose body holds it, or once in the main text.
    int weightAt(size_t at, std::set<std::string>& visiting) const;
    int weightOf(const std::string& commonTable, std::set<std::string>& visiting) const;

    size_t afterClosing(size_t open) const;
    // The arguments of the call whose parentheses open at "open".
    size_t argumentCount(size_t open, size_t after) const;
    // Whether the word at index is this unquoted word (lower case).
    bool isWord(size_t index, const char* text) const;
    bool isMark(size_t index, char mark) const;

    std::vector<SqlWord> words_;
    bool combinesRows_ = false;
    bool plainQuery_ = false;
    std::vector<Reference> references_;
    // Each common table expression's body, by its name in lower case:
    // [first, end) word indices.
    std::map<std::string, std::pair<size_t, size_t>> commonTables_;
    std::set<std::string> aliases_;
    // Each common table expression's count once worked out.
    mutable std::map<std::string, int> weights_;
    std::vector<Relation> relations_;
};
