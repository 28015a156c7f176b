/*
 * Opens a connection on a background task; get() waits for that task the first time and keeps the
 * result for later calls.
 */
#include "data/sets/WriteConnection.h"

#include "odbc/Connection.h"
#include "odbc/Environment.h"
#include "odbc/Statement.h"

WriteConnection::WriteConnection(std::string connectionString, std::string probe)
    : opening_(std::async(std::launch::async, [text = std::move(connectionString), probe = std::move(probe)] {
          auto connection = std::make_unique<odbc::Connection>(*odbc::Environment::instance());
          connection->open(text);
          odbc::Statement statement = connection->statement();
          statement.execDirect(probe);
          return connection;
      }))
{
}

WriteConnection::~WriteConnection()
{
    if (opening_.valid())
        opening_.wait();
}

odbc::Connection* WriteConnection::get()
{
    if (opening_.valid()) {
        // The future rethrows here whatever the task threw. Either way it is no longer valid
        // afterwards, so later calls skip this block and return connection_ at once.
        try {
            connection_ = opening_.get();
        } catch (const std::exception&) {
            // The writes then go through the row set's own connection.
            connection_.reset();
        }
    }
    return connection_.get();
}
