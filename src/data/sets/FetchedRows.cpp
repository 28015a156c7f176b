#include "data/sets/FetchedRows.h"

#include "core/Exception.h"

FetchedRows::FetchedRows(odbc::Statement statement, size_t columns, odbc::CutValueReading cutValueReading,
                         const WholeValueColumns& whole, size_t blockRows, bool floatsAsNumbers)
    : statement_(std::move(statement))
{
    std::vector<odbc::ColumnDescription> described = statement_.describeColumns();
    if (described.size() < columns)
        throw Exception("The rows read again have fewer columns than the rows shown.");
    described.resize(columns);
    whole.sizeExpressions(described);
    // Long text is read too: every value leaves whole.
    fetcher_ = std::make_unique<BlockFetcher>(statement_, described, std::vector<bool>(columns, false),
                                              cutValueReading, blockRows, floatsAsNumbers);
}

FetchedRows::~FetchedRows()
{
    fetcher_.reset();
    statement_.closeCursor();
}

size_t FetchedRows::readBlock(RowSink& sink)
{
    // A block may end where the row set does, with no row in it.
    while (!fetcher_->atEnd()) {
        if (const size_t rows = fetcher_->fetchBlock(sink))
            return rows;
    }
    return 0;
}
