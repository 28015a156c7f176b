/*
 * Builds an INSERT as plain text, its values written as literals instead of parameters.
 * insertStatement() picks the columns and pairs each with its literal. literal() chooses the form
 * by the column's described type and falls back to a quoted string where the text does not fit
 * that form.
 */
#include "data/write/InsertStatement.h"

#include "data/write/RowSetTarget.h"
#include "odbc/dialect/Dialect.h"

#include <sqlext.h>

#include <algorithm>
#include <regex>

namespace {

enum class LiteralKind { Number, Boolean, Binary, Text };

LiteralKind kindOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return LiteralKind::Number;
    case SQL_BIT:
        return LiteralKind::Boolean;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return LiteralKind::Binary;
    default:
        return LiteralKind::Text;
    }
}

// A number the SQL grammar reads as one; NaN, infinities and money amounts
// go as strings, which the data source converts as it reads them.
bool isNumberLiteral(const std::string& text)
{
    // The whole text must match: "-1.5e3", "5." and ".5" pass, while "1,5", "NaN" and an empty
    // text do not. What passes goes into the statement without quotes, so a looser pattern could
    // let other SQL text in.
    static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    return std::regex_match(text, number);
}

std::string literal(const TargetColumn& column, const CellValue& value, const odbc::Dialect& dialect)
{
    if (!value)
        return "NULL";
    switch (kindOf(column.describedType)) {
    case LiteralKind::Number:
        if (isNumberLiteral(*value))
            return *value;
        break;
    case LiteralKind::Boolean:
        if (*value == "1" || *value == "0")
            return *value == "1" ? "TRUE" : "FALSE";
        break;
    case LiteralKind::Binary:
        return dialect.binaryLiteral(*value);
    case LiteralKind::Text:
        break;
    }
    return stringLiteral(*value, dialect);
}

} // namespace

std::string stringLiteral(std::string_view text, const odbc::Dialect& dialect)
{
    std::string quoted = "'";
    quoted.reserve(text.size() + 2);
    for (const char character : text) {
        // Doubling keeps a quote from ending the literal: it's becomes 'it''s'. A backslash is
        // doubled only where the dialect reads it as an escape, since elsewhere both would be
        // stored.
        if (character == '\'')
            quoted += "''";
        else if (dialect.lexis.backslashEscapes && character == '\\')
            quoted += "\\\\";
        else if (dialect.lexis.backslashEscapes && character == '\0')
            quoted += "\\0";
        else
            quoted += character;
    }
    return quoted + "'";
}

std::string insertStatement(const RowSetTarget& target, const RowValues& row, const odbc::Dialect& dialect)
{
    std::string names;
    std::string values;
    std::vector<std::string> named;
    // The shorter of the two lists ends the loop, so target columns beyond the row's values are
    // left out.
    for (size_t column = 0; column < target.columns.size() && column < row.size(); ++column) {
        const TargetColumn& candidate = target.columns[column];
        // "SELECT a, a" shows one column twice; hidden row identifiers are
        // the data source's own, and so are the values of a column it
        // computes, which no INSERT may set.
        if (candidate.baseColumn.empty() || candidate.computed
            || std::find(named.begin(), named.end(), candidate.baseColumn) != named.end())
            continue;
        // Names and values grow in the same pass, so the nth literal belongs to the nth name.
        named.push_back(candidate.baseColumn);
        names += (names.empty() ? "" : ", ") + candidate.expression;
        values += (values.empty() ? "" : ", ") + literal(candidate, row[column], dialect);
    }
    return "INSERT INTO " + target.qualifiedName + " (" + names + ") VALUES (" + values + ")";
}
