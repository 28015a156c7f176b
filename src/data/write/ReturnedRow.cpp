/*
 * Reads a written row back from the statement that wrote it. returningClause() names the columns
 * and returnedRow() reads them by position, both in the order of returnedColumns(). A column may
 * take two places in the result, so readBackExpression() and readBackValue() have to agree on
 * which do.
 */
#include "data/write/ReturnedRow.h"

#include "data/rows/FloatReading.h"
#include "data/write/RowSetTarget.h"
#include "odbc/dialect/Dialect.h"

std::vector<size_t> returnedColumns(const RowSetTarget& target)
{
    std::vector<size_t> columns;
    for (size_t column = 0; column < target.columns.size(); ++column) {
        if (!target.columns[column].expression.empty())
            columns.push_back(column);
    }
    return columns;
}

std::string readBackExpression(const TargetColumn& column, const odbc::Dialect& dialect)
{
    const std::string whole = dialect.wholeValue(column.expression, column.describedType);
    return whole.empty() ? column.expression : column.expression + ", " + whole;
}

CellValue readBackValue(odbc::Statement& statement, SQLUSMALLINT& number, const TargetColumn& column,
                        const odbc::Dialect& dialect)
{
    const SQLSMALLINT type = column.describedType;
    CellValue value = floats::readValue(statement, number++, type, dialect.floatsReadAsNumbers);
    if (!dialect.cuts(type))
        return value;
    // Read even when the first value is NULL, so that number moves past it: a cut column at 1
    // leaves the next at 3, and stopping early would shift every later column by one.
    const CellValue whole = statement.text(number++);
    if (!value || !whole)
        return value;
    return floats::wholeText(*whole, type);
}

std::string returningClause(const RowSetTarget& target, const odbc::Dialect& dialect)
{
    const std::vector<size_t> columns = returnedColumns(target);
    if (columns.empty())
        return {};
    std::string clause = " RETURNING ";
    // The indexes are distinct, so only the first column equals front() and goes without a comma.
    for (size_t column : columns)
        clause += (column == columns.front() ? "" : ", ") + readBackExpression(target.columns[column], dialect);
    return clause;
}

std::optional<RowValues> returnedRow(odbc::Statement& statement, const RowSetTarget& target, const RowValues& sent,
                                     const odbc::Dialect& dialect)
{
    if (!statement.fetch())
        return std::nullopt;
    // Columns without an expression are not in the clause and keep the value sent.
    RowValues row = sent;
    const std::vector<size_t> columns = returnedColumns(target);
    SQLUSMALLINT number = 1;
    for (size_t column : columns)
        row[column] = readBackValue(statement, number, target.columns[column], dialect);
    statement.closeCursor();
    return row;
}
