#pragma once

#include <future>
#include <memory>
#include <string>

namespace odbc {
class Connection;
}

// A second connection to a row set's data source for its writes while its
// cursor is still open, opened in the background as soon as the row set can
// be changed, so that the first write does not wait for a log-in.
class WriteConnection {
public:
    // `probe` runs once it is open: a statement that makes the session look
    // up what the writes will need.
    WriteConnection(std::string connectionString, std::string probe);
    // Waits for an opening still under way, then closes.
    ~WriteConnection();
    WriteConnection(const WriteConnection&) = delete;
    WriteConnection& operator=(const WriteConnection&) = delete;

    // The open connection, once the opening has ended; null where it failed.
    odbc::Connection* get();

private:
    std::future<std::unique_ptr<odbc::Connection>> opening_;
    std::unique_ptr<odbc::Connection> connection_;
};
