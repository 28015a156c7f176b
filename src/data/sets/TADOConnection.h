#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace odbc {
class Connection;
}
class TDataSet;

// The window's one connection to a data source. Any use while closed opens it
// with its current connection string; closing it closes its data sets.
class TADOConnection : public QObject {
    Q_OBJECT
public:
    explicit TADOConnection(QObject* parent = nullptr);
    ~TADOConnection() override;

    const QString& ConnectionString() const { return connectionString_; }
    // Only while closed; the text is kept exactly as given.
    void setConnectionString(const QString& text);

    bool Connected() const;
    // Opens with the current connection string; nothing when open already.
    // Throws the driver's error; the connection then stays closed.
    void open();
    // Closes the data sets on it and the connection; never throws.
    void close() noexcept;

    // The open connection, opened first if it is closed.
    odbc::Connection& odbc();

    // Data sets that run on this connection, closed when it closes.
    void attach(TDataSet* dataSet);
    void detach(TDataSet* dataSet);

private:
    QString connectionString_;
    std::unique_ptr<odbc::Connection> connection_;
    std::vector<TDataSet*> dataSets_;
};
