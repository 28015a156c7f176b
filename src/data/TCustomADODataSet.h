#pragma once

#include "data/TDataSet.h"
#include "odbc/Statement.h"

#include <memory>
#include <vector>

class TADOConnection;

// A data set whose rows come from one statement on the shared connection.
class TCustomADODataSet : public TDataSet {
    Q_OBJECT
public:
    TCustomADODataSet(const QString& name, TADOConnection& connection, QObject* parent = nullptr);
    ~TCustomADODataSet() override;

    TADOConnection& connection() const { return connection_; }
    // The columns of the open row set; empty while closed.
    const std::vector<odbc::ColumnDescription>& columns() const { return columns_; }

protected:
    // Runs the data set's command on the open connection; the returned
    // statement is positioned on a row set.
    virtual odbc::Statement execute() = 0;
    // Raises "<name>: <message>".
    [[noreturn]] void fail(const QString& message) const;

private:
    void openCursor() override;
    void closeCursor() noexcept override;

    TADOConnection& connection_;
    std::unique_ptr<odbc::Statement> statement_;
    std::vector<odbc::ColumnDescription> columns_;
};
