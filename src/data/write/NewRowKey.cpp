#include "data/write/NewRowKey.h"

#include "data/write/RowSetTarget.h"
#include "odbc/Connection.h"

#include <sqlext.h>

#include <algorithm>

namespace {

constexpr size_t kNone = size_t(-1);

} // namespace

NewRowKey::NewRowKey(odbc::Connection& connection, const odbc::Dialect& dialect, const RowSetTarget& target)
    : connection_(connection), dialect_(dialect), target_(target)
{
}

std::vector<size_t> NewRowKey::returnedColumns() const
{
    std::vector<size_t> columns;
    for (size_t column = 0; column < target_.columns.size(); ++column) {
        if (!target_.columns[column].expression.empty())
            columns.push_back(column);
    }
    return columns;
}

// The whole row as stored, so that a table without a key gets its defaults
// and its trigger's values back as surely as one with a key.
std::string NewRowKey::returningClause() const
{
    const std::vector<size_t> columns = returnedColumns();
    if (dialect_.insertedKey != odbc::InsertedKey::Returning || columns.empty())
        return {};
    std::string clause = " RETURNING ";
    for (size_t column : columns)
        clause += (column == columns.front() ? "" : ", ") + target_.columns[column].expression;
    return clause;
}

NewRowKey::Found NewRowKey::find(odbc::Statement& insert, const RowValues& sent, const std::vector<bool>& given)
{
    if (!returningClause().empty())
        return {returned(insert, sent), {}};
    if (auto key = givenKey(sent, given, nullptr))
        return {std::nullopt, *key};
    if (dialect_.insertedKey == odbc::InsertedKey::RowIdentifierQuery && !target_.newRowIdentifier.empty()) {
        odbc::ParameterDescription type;
        type.sqlType = SQL_BIGINT;
        return {std::nullopt, {{target_.newRowIdentifier, queryValue(dialect_.insertedKeyQuery), type}}};
    }
    // The last auto-increment value is the new row's only for a key column
    // that is auto-increment and was given no value.
    if (dialect_.insertedKey == odbc::InsertedKey::AutoIncrementQuery) {
        size_t missing = kNone;
        auto key = givenKey(sent, given, &missing);
        if (key && missing != kNone && target_.columns[missing].autoIncrement) {
            const TargetColumn& column = target_.columns[missing];
            key->push_back({column.expression, queryValue(dialect_.insertedKeyQuery), column.type});
            return {std::nullopt, *key};
        }
    }
    return {};
}

std::optional<RowValues> NewRowKey::returned(odbc::Statement& insert, const RowValues& sent) const
{
    if (!insert.fetch())
        return std::nullopt;
    RowValues row = sent;
    const std::vector<size_t> columns = returnedColumns();
    for (size_t index = 0; index < columns.size(); ++index)
        row[columns[index]] = insert.text(SQLUSMALLINT(index + 1));
    insert.closeCursor();
    return row;
}

// The primary key from the values sent; none when the table has no key or a
// key column has no value. With "missing", one key column of the row set may
// lack a value: its column comes back there.
std::optional<std::vector<Condition>> NewRowKey::givenKey(const RowValues& sent, const std::vector<bool>& given,
                                                          size_t* missing) const
{
    if (target_.primaryKey.empty())
        return std::nullopt;
    std::vector<Condition> key;
    for (const std::string& name : target_.primaryKey) {
        auto found = std::find_if(target_.columns.begin(), target_.columns.end(),
                                  [&](const TargetColumn& column) { return column.baseColumn == name; });
        const size_t column = size_t(found - target_.columns.begin());
        if (found != target_.columns.end() && given[column] && sent[column])
            key.push_back({found->expression, sent[column], found->type});
        else if (missing && *missing == kNone && found != target_.columns.end())
            *missing = column;
        else
            return std::nullopt;
    }
    return key;
}

CellValue NewRowKey::queryValue(const std::string& sql)
{
    odbc::Statement statement = connection_.statement();
    statement.execDirect(sql);
    return statement.fetch() ? statement.text(1) : CellValue();
}
