#pragma once

#include "data/rows/BlockFetcher.h"
#include "data/sets/RowReading.h"
#include "data/sets/WholeValueColumns.h"
#include "odbc/Statement.h"

#include <memory>

// The rows of an executed statement's row set fetched in blocks through bound
// buffers, a value longer than its buffer read again whole: the quick way for
// row sets without binary columns. Only one block is held.
class FetchedRows final : public RowReading {
public:
    // Reads the row set's first columns, as many as given, floating point as
    // numbers where floatsAsNumbers is set; the whole values' expressions
    // among them get buffers for their short texts.
    FetchedRows(odbc::Statement statement, size_t columns, odbc::CutValueReading cutValueReading,
                const WholeValueColumns& whole, size_t blockRows = BlockFetcher::kBlockRows,
                bool floatsAsNumbers = false);
    ~FetchedRows() override;
    FetchedRows(const FetchedRows&) = delete;
    FetchedRows& operator=(const FetchedRows&) = delete;

    size_t readBlock(RowSink& sink) override;

private:
    odbc::Statement statement_;
    // Points into statement_, so it goes first.
    std::unique_ptr<BlockFetcher> fetcher_;
};
