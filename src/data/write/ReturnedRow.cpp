#include "data/write/ReturnedRow.h"

#include "data/write/RowSetTarget.h"

std::vector<size_t> returnedColumns(const RowSetTarget& target)
{
    std::vector<size_t> columns;
    for (size_t column = 0; column < target.columns.size(); ++column) {
        if (!target.columns[column].expression.empty())
            columns.push_back(column);
    }
    return columns;
}

std::string returningClause(const RowSetTarget& target)
{
    const std::vector<size_t> columns = returnedColumns(target);
    if (columns.empty())
        return {};
    std::string clause = " RETURNING ";
    for (size_t column : columns)
        clause += (column == columns.front() ? "" : ", ") + target.columns[column].expression;
    return clause;
}

std::optional<RowValues> returnedRow(odbc::Statement& statement, const RowSetTarget& target, const RowValues& sent)
{
    if (!statement.fetch())
        return std::nullopt;
    RowValues row = sent;
    const std::vector<size_t> columns = returnedColumns(target);
    for (size_t index = 0; index < columns.size(); ++index)
        row[columns[index]] = statement.text(SQLUSMALLINT(index + 1));
    statement.closeCursor();
    return row;
}
