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
    command_ = odbc::tableCommandSql(parts, connection.identifierQuote(), rowIdentifier_);
    // Where the driver cuts or misreads values of some types, their whole
    // values are read beside them, as the catalogue's columns plan.
    wholeValues_ = WholeValueColumns::forTable(connection, parts);
    odbc::Statement statement = connection.statement();
    if (!wholeValues_.empty()) {
        const std::string& quote = connection.identifierQuote();
        statement.execDirect(odbc::tableCommandSql(
            parts, quote, wholeValues_.selectList() + (rowIdentifier_.empty() ? "" : ", " + rowIdentifier_)));
        if (wholeValues_.describes(statement.describeColumns(), hiddenColumnCount()))
            return statement;
        // Not the columns planned for: read as the driver gives them.
        wholeValues_ = {};
        statement = connection.statement();
    }
    statement.execDirect(command_);
    return statement;
}
