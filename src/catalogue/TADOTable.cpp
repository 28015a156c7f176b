#include "catalogue/TADOTable.h"

#include "catalogue/TableNameForm.h"
#include "data/sets/TADOConnection.h"
#include "data/write/UpdateWriter.h"
#include "odbc/Connection.h"
#include "odbc/TableCommand.h"
#include "odbc/dialect/Dialect.h"

TADOTable::TADOTable(TADOConnection& connection, QObject* parent)
    : TCustomADODataSet(QStringLiteral("ADOTable1"), connection, parent)
{
}

odbc::Statement TADOTable::execute(odbc::Connection& connection)
{
    if (tableName_.isEmpty())
        fail(QStringLiteral("Missing TableName property"));
    const std::vector<std::string> parts =
        location_ ? odbc::nameParts(*location_) : odbc::tableNameParts(TableCommandName(tableName_).toStdString());
    rowIdentifier_ = hiddenRowIdentifier(connection, parts).value_or(std::string());
    // Rows read in the order of a row identifier can stop and go on later
    // after the last row read; it is fetched last, hidden, where it is not
    // the row identifier already.
    ordering_ = orderingRowIdentifier(connection, parts).value_or(std::string());
    if (rowIdentifier_.empty())
        rowIdentifier_ = ordering_;
    else if (rowIdentifier_ != ordering_)
        ordering_.clear();
    const std::string& quote = connection.identifierQuote();
    select_ = odbc::tableCommandSql(parts, quote, rowIdentifier_);
    command_ = select_ + orderClause({});
    // Where the driver cuts or misreads values of some types, their whole
    // values are read beside them, as the catalogue's columns plan.
    wholeValues_ = WholeValueColumns::forTable(connection, parts);
    if (!wholeValues_.empty()) {
        odbc::Statement statement = connection.statement();
        const std::string withWholeValues = odbc::tableCommandSql(
            parts, quote, wholeValues_.selectList() + (rowIdentifier_.empty() ? "" : ", " + rowIdentifier_));
        statement.execDirect(withWholeValues + orderClause({}));
        if (wholeValues_.describes(statement.describeColumns(), hiddenColumnCount())) {
            select_ = withWholeValues;
            return statement;
        }
        // Not the columns planned for: read as the driver gives them.
        wholeValues_ = {};
    }
    odbc::Statement statement = connection.statement();
    statement.execDirect(command_);
    return statement;
}

// " ORDER BY rowid", after the condition that starts past the last row read.
std::string TADOTable::orderClause(const std::string& after) const
{
    if (ordering_.empty())
        return {};
    return (after.empty() ? "" : " WHERE " + ordering_ + " > " + after) + " ORDER BY " + ordering_;
}

std::optional<odbc::Statement> TADOTable::executeAfter(odbc::Connection& connection, const CellValue& lastRead)
{
    if (ordering_.empty() || !lastRead)
        return std::nullopt;
    // The row identifier is the last column, and an integer: a literal of
    // its sign and digits alone.
    const std::string& last = *lastRead;
    const size_t digits = last.starts_with('-') ? 1 : 0;
    if (last.size() == digits || last.find_first_not_of("0123456789", digits) != std::string::npos)
        return std::nullopt;
    odbc::Statement statement = connection.statement();
    statement.execDirect(select_ + orderClause(last));
    return statement;
}
