#pragma once

namespace odbc {

class Connection;

// A transaction on a connection for as long as it lives: whatever is not
// committed is rolled back when it goes, and the connection's commit mode is
// as it was before either way.
class Transaction {
public:
    // How it is begun and ended: by switching autocommit off and SQLEndTran,
    // or by BEGIN, COMMIT and ROLLBACK statements for a driver that ends the
    // connection's open cursors when autocommit is switched (a streaming
    // cursor may stop without an error). Where SQLEndTran's rollback closes
    // the connection's cursors (the row set's next fetch fails with HY010),
    // a ROLLBACK statement undoes the work instead; the held cursor outlives
    // it. The data source's dialect says which control it needs.
    enum class Control { CommitMode, Statements };

    explicit Transaction(Connection& connection, Control control = Control::CommitMode);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws OdbcError; the destructor then rolls back.
    void commit();

private:
    void rollBack() noexcept;

    Connection& connection_;
    Control control_;
    bool wasAutocommit_ = true;
    bool rollbackClosesCursors_ = false;
    bool committed_ = false;
};

} // namespace odbc
