#include "data/sets/StatementRows.h"

#include "core/Exception.h"

StatementRows::StatementRows(odbc::Statement statement, std::vector<bool> binary)
    : statement_(std::move(statement))
    , binary_(std::move(binary))
{
    if (statement_.numResultCols() < SQLSMALLINT(binary_.size()))
        throw Exception("The rows read again have fewer columns than the rows shown.");
}

StatementRows::~StatementRows()
{
    statement_.closeCursor();
}

bool StatementRows::next()
{
    return statement_.fetch();
}

CellValue StatementRows::value(size_t column)
{
    const auto number = SQLUSMALLINT(column + 1);
    return binary_[column] ? statement_.bytes(number) : statement_.text(number);
}
