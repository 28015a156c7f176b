#pragma once

#include "data/sets/RowReading.h"
#include "odbc/Connection.h"

#include <memory>

// Rows read through a connection opened for them alone, which closes after
// the reading.
class RowsOnOwnConnection final : public RowReading {
public:
    RowsOnOwnConnection(std::unique_ptr<odbc::Connection> connection, std::unique_ptr<RowReading> rows)
        : connection_(std::move(connection)), rows_(std::move(rows))
    {
    }
    ~RowsOnOwnConnection() override { rows_.reset(); }

    size_t readBlock(RowSink& sink) override { return rows_->readBlock(sink); }

private:
    std::unique_ptr<odbc::Connection> connection_;
    std::unique_ptr<RowReading> rows_;
};
