#pragma once

#include "data/rows/CellValue.h"
#include "data/write/UpdateWriter.h"
#include "odbc/Connection.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class ScratchDatabase;

// Korvalo's own connection to a scratch database, a row set read on it as
// the data set reads one, and the update writer for it.
class RowSetFixture {
public:
    // Options are added to the database's connection string.
    explicit RowSetFixture(ScratchDatabase& database, const QString& options = {});

    // Runs the query, makes its writer and reads every row as text.
    void open(const std::string& sql, size_t hiddenColumns = 0);

    odbc::Connection& connection() { return *connection_; }
    UpdateWriter* writer() const { return writer_.get(); }
    const std::vector<RowValues>& rows() const { return rows_; }
    size_t columnCount() const { return columns_.size(); }

private:
    std::unique_ptr<odbc::Connection> connection_;
    std::vector<odbc::ColumnDescription> columns_;
    std::unique_ptr<UpdateWriter> writer_;
    std::vector<RowValues> rows_;
};

// Flags for a row of this many columns, set for the columns given.
std::vector<bool> flags(size_t count, std::initializer_list<size_t> set);

// A name in the current driver's identifier quotes.
std::string quoted(const std::string& name);

// DDL for an integer primary key the data source numbers itself.
std::string autoIncrementKey();

// Every row of a query, each as its cells joined by "|", NULL as "NULL".
QStringList rowsOf(odbc::Connection& connection, const std::string& sql);

// A row's values the same way, for comparisons.
QString joined(const RowValues& row);
