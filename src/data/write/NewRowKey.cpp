#include "data/write/NewRowKey.h"

#include "data/write/ReturnedRow.h"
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

// The whole row as stored, so that a table without a key gets its defaults
// and its trigger's values back as surely as one with a key.
std::string NewRowKey::returningClause() const
{
    return dialect_.insertedKey == odbc::InsertedKey::Returning ? ::returningClause(target_, dialect_) : std::string();
}

std::optional<std::vector<Condition>> NewRowKey::typedKey(const RowValues& sent, const std::vector<bool>& given) const
{
    if (!returningClause().empty())
        return std::nullopt;
    return givenKey(sent, given, nullptr);
}

NewRowKey::Found NewRowKey::find(odbc::Statement& insert, const RowValues& sent, const std::vector<bool>& given,
                                 bool typedKeyWasFree)
{
    if (!returningClause().empty())
        return {returnedRow(insert, target_, sent, dialect_), {}};
    // A typed key that a row held before the INSERT finds that row: a
    // trigger gave the new one another key.
    if (auto key = givenKey(sent, given, nullptr); key && typedKeyWasFree)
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
