#include "data/write/UpdateWriter.h"

#include "data/write/RowSetTarget.h"
#include "data/write/TableWriter.h"
#include "odbc/Connection.h"
#include "odbc/KeyCatalogue.h"
#include "odbc/OdbcError.h"
#include "odbc/TableCatalogue.h"
#include "odbc/TableName.h"
#include "odbc/dialect/Dialect.h"

std::unique_ptr<UpdateWriter> UpdateWriter::forRowSet(odbc::Connection& connection, odbc::Statement& statement,
                                                      std::string_view statementText,
                                                      const std::vector<odbc::ColumnDescription>& columns,
                                                      size_t hiddenColumns, ReadOnlyReason* why)
{
    std::vector<odbc::ColumnOrigin> origins;
    try {
        origins = odbc::columnOrigins(statement);
    } catch (const odbc::OdbcError& error) {
        // A driver that cannot describe where its columns come from gives a
        // row set that is only shown, not one that fails to open.
        if (connection.lostBy(error))
            throw;
        if (why)
            *why = ReadOnlyReason::DriverCannotUpdate;
        return nullptr;
    }
    return forRowSet(connection, origins, statementText, columns, hiddenColumns, why);
}

std::unique_ptr<UpdateWriter> UpdateWriter::forRowSet(odbc::Connection& connection,
                                                      const std::vector<odbc::ColumnOrigin>& origins,
                                                      std::string_view statementText,
                                                      const std::vector<odbc::ColumnDescription>& columns,
                                                      size_t hiddenColumns, ReadOnlyReason* why)
{
    ReadOnlyReason reason = ReadOnlyReason::None;
    std::unique_ptr<UpdateWriter> writer;
    try {
        TargetDecision decision = rowSetTarget(connection, origins, statementText, columns, hiddenColumns);
        reason = decision.reason;
        if (decision.target)
            writer = std::make_unique<TableWriter>(connection, std::move(*decision.target), odbc::dialectOf(connection));
    } catch (const odbc::OdbcError& error) {
        // Nor does one whose catalogue cannot place them; a lost connection
        // says nothing about the row set and is reported as it is.
        if (connection.lostBy(error))
            throw;
        reason = ReadOnlyReason::DriverCannotUpdate;
    }
    if (why)
        *why = writer ? ReadOnlyReason::None
                      : reason == ReadOnlyReason::None ? ReadOnlyReason::DriverCannotUpdate : reason;
    return writer;
}

namespace {

std::optional<std::string> rowIdentifierFromCatalogue(odbc::Connection& connection,
                                                      const std::vector<std::string>& tableNameParts)
{
    const odbc::TableName name = odbc::tableName(connection, tableNameParts);
    if (name.table.empty() || odbc::tableType(connection, name) != "TABLE"
        || !odbc::primaryKeyColumns(connection, name).empty())
        return std::nullopt;
    const auto pseudo = odbc::pseudoRowIdentifier(connection, name, odbc::tableColumns(connection, name));
    if (pseudo.empty())
        return std::nullopt;
    std::string expression;
    for (const std::string& column : pseudo)
        expression += (expression.empty() ? "" : ", ") + column;
    return expression;
}

} // namespace

std::optional<std::string> orderingRowIdentifier(odbc::Connection& connection,
                                                 const std::vector<std::string>& tableNameParts)
{
    if (odbc::dialectOf(connection).readerBlocksWritersQuery.empty())
        return std::nullopt;
    try {
        const odbc::TableName name = odbc::tableName(connection, tableNameParts);
        if (name.table.empty() || odbc::tableType(connection, name) != "TABLE")
            return std::nullopt;
        const auto pseudo = odbc::pseudoRowIdentifier(connection, name, odbc::tableColumns(connection, name));
        if (pseudo.size() != 1)
            return std::nullopt;
        return pseudo.front();
    } catch (const odbc::OdbcError& error) {
        if (connection.lostBy(error))
            throw;
        return std::nullopt;
    }
}

std::optional<std::string> hiddenRowIdentifier(odbc::Connection& connection,
                                               const std::vector<std::string>& tableNameParts)
{
    // Where the driver names no pseudo column for any table, asking costs
    // round trips for nothing.
    if (!odbc::dialectOf(connection).pseudoRowIdentifiers)
        return std::nullopt;
    // A driver without these catalogue calls shows the table by its columns
    // alone; a connection lost on the way is reported as it is.
    try {
        return rowIdentifierFromCatalogue(connection, tableNameParts);
    } catch (const odbc::OdbcError& error) {
        if (connection.lostBy(error))
            throw;
        return std::nullopt;
    }
}
