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
    const std::string form = TableCommandName(tableName_).toStdString();
    rowIdentifier_ = hiddenRowIdentifier(connection, odbc::tableNameParts(form)).value_or(std::string());
    command_ = odbc::tableCommandSql(form, connection.identifierQuote(), rowIdentifier_);
    wholeValues_ = {};
    std::string sql = command_;
    if (!odbc::dialectOf(connection).cutTypes.empty()) {
        // The prepared command tells the columns' types: at no round trip
        // where the driver reads the file itself, at one to a server.
        odbc::Statement prepared = connection.statement();
        prepared.prepare(command_);
        wholeValues_ = WholeValueColumns::forColumns(odbc::dialectOf(connection), prepared.describeColumns(),
                                                     hiddenColumnCount(), connection.identifierQuote());
        if (!wholeValues_.empty())
            sql = odbc::tableCommandSql(form, connection.identifierQuote(),
                                        wholeValues_.selectList()
                                            + (rowIdentifier_.empty() ? "" : ", " + rowIdentifier_));
    }
    odbc::Statement statement = connection.statement();
    statement.execDirect(sql);
    return statement;
}
