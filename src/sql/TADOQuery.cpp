#include "sql/TADOQuery.h"

#include "data/sets/TADOConnection.h"
#include "data/write/StatementShape.h"
#include "odbc/Connection.h"
#include "odbc/OdbcError.h"
#include "odbc/dialect/Dialect.h"
#include "sql/StatementText.h"

namespace {

// Moves past results without columns (counts of changed rows); false when no
// row set follows or the driver cannot move on. A failure to count the
// columns, or a lost connection, is the driver's to report.
bool reachRowSet(odbc::Connection& connection, odbc::Statement& statement)
{
    while (statement.numResultCols() == 0) {
        try {
            if (!statement.moreResults())
                return false;
        } catch (const odbc::OdbcError& error) {
            if (connection.lostBy(error))
                throw;
            return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

} // namespace

TADOQuery::TADOQuery(TADOConnection& connection, QObject* parent)
    : TCustomADODataSet(QStringLiteral("ADOQuery1"), connection, parent)
{
}

void TADOQuery::setSQL(const QStringList& lines)
{
    close();
    sql_ = lines;
    const QString text = statementText(lines);
    if (text == commandText_)
        return;
    commandText_ = text;
    if (text.isEmpty()) {
        marked_ = {};
        parameters_.clear();
        return;
    }
    marked_ = markParameters(text);
    describe();
}

bool TADOQuery::mayHaveParameters() const
{
    return marked_.text.contains(u'?');
}

void TADOQuery::describe()
{
    std::vector<odbc::ParameterDescription> described;
    // Without a marker there is nothing to describe, and preparing would
    // cost a round trip on a driver that prepares on the server.
    if (!mayHaveParameters()) {
        parameters_.clear();
        return;
    }
    // Describing is a courtesy: a driver that cannot answer leaves the
    // parameters untyped, and running the statement reports whatever is
    // really wrong. A connection lost on the way is that: the statement would
    // only be told the connection is closed.
    try {
        described = describeParameters(connection().odbc(), marked_.text.toStdString());
    } catch (const odbc::OdbcError& error) {
        // Not when the connection could not be opened: running says so.
        if (connection().Connected() && connection().odbc().lostBy(error)) {
            parameters_ = queryParameters(marked_.names, {});
            throw;
        }
        described.clear();
    } catch (const std::exception&) {
        described.clear();
    }
    parameters_ = queryParameters(marked_.names, described);
}

odbc::Statement TADOQuery::execute(odbc::Connection& connection)
{
    if (commandText_.isEmpty())
        fail(QStringLiteral("Missing SQL property"));
    // A second statement or anything but reading counts as a change; that
    // costs speed only, never the right rows.
    if (!StatementShape(marked_.text.toStdString(), odbc::dialectOf(connection).lexis).isPlainQuery())
        connection.noteSessionChange();
    odbc::Statement statement = connection.statement();
    if (mayHaveParameters()) {
        statement.prepare(marked_.text.toStdString());
        bindNullParameters(statement, parameters_);
        statement.execute();
    } else {
        // Prepared and run in one request.
        statement.execDirect(marked_.text.toStdString());
    }
    if (!reachRowSet(connection, statement))
        fail(QStringLiteral("CommandText does not return a result set"));
    return statement;
}
