#include "data/rows/BlockFetcher.h"

#include "core/Exception.h"
#include "data/rows/FloatReading.h"
#include "data/rows/RowSink.h"
#include "odbc/OdbcApi.h"
#include "odbc/OdbcError.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <stdexcept>

namespace {

// Bytes per cell of a text buffer, terminator included. Declared sizes are in
// characters, and UTF-8 takes up to 4 bytes for one; numbers, dates and times
// get room for their longest usual text whatever the driver declares.
constexpr size_t kMinTextWidth = 32;
// The first buffer of a column never exceeds this, so that a declared size of
// 64 KiB or 4 GiB (long text types, unsized expressions) allocates little; a
// value that does not fit comes back truncated and the column grows.
constexpr size_t kMaxInitialWidth = 2048;
// A column grows up to this per cell; longer values are always read again.
constexpr size_t kMaxWidth = size_t(64) << 20;
// A column that grows gets four times the room its longest value needs, up
// to this, so that a later, somewhat longer value seldom has to be read
// again.
constexpr size_t kHeadroomLimit = size_t(64) << 10;
// Bytes of one UTF-8 character past the first: a driver that stops a cut
// value at a character boundary leaves up to this much of its buffer unused.
constexpr size_t kCharacterTail = 3;
// All column buffers of one block together; wider rows make the block shorter.
constexpr size_t kBlockBudget = size_t(12) << 20;
// A null-only column needs its indicator only; the buffer is never looked at.
constexpr size_t kNullOnlyWidth = 1;
// Declared size 0: the driver does not know.
constexpr size_t kUnknownChars = 255;

size_t charsFor(const odbc::ColumnDescription& column)
{
    const size_t size = size_t(column.size);
    switch (column.sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        // Multiplying a size of up to 4 GiB by 4 must not wrap.
        return size == 0 ? 4 * kUnknownChars : std::min(size, kMaxInitialWidth) * 4;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        // As text, two hexadecimal digits a byte.
        return size == 0 ? 2 * kUnknownChars : std::min(size, kMaxInitialWidth) * 2;
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        // "-9223372036854775808", "18446744073709551615"
        return 20;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // Digits, sign, point and a leading zero.
        return std::min(size, kMaxInitialWidth) + 3;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // "-1.7976931348623157e+308"
        return 24;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return 10;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return std::max<size_t>(std::min(size, kMaxInitialWidth), 18);
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        // Nanoseconds and a time-zone offset.
        return std::max<size_t>(std::min(size, kMaxInitialWidth), 39);
    case SQL_GUID:
        return 36;
    default:
        // Intervals, driver-specific types (uuid, json, arrays).
        return size == 0 ? 4 * kUnknownChars : std::min(size, kMaxInitialWidth) * 4;
    }
}

size_t initialWidth(const odbc::ColumnDescription& column)
{
    return std::clamp(charsFor(column) + 1, kMinTextWidth, kMaxInitialWidth);
}

void setAttribute(odbc::Statement& statement, SQLINTEGER attribute, SQLULEN value, const char* what)
{
    statement.check(odbc::api().SQLSetStmtAttr(statement.handle(), attribute,
                                                reinterpret_cast<SQLPOINTER>(value), 0),
                    what);
}

void setPointer(odbc::Statement& statement, SQLINTEGER attribute, void* pointer, const char* what)
{
    statement.check(odbc::api().SQLSetStmtAttr(statement.handle(), attribute, pointer, 0), what);
}

bool rowHoldsData(SQLUSMALLINT status)
{
    return status != SQL_ROW_NOROW && status != SQL_ROW_DELETED;
}

[[noreturn]] void rowSetChanged()
{
    throw Exception("The rows changed while they were read; open them again");
}

} // namespace

// The bound buffers of one statement: one array of cells and one of
// indicators per column, one row status per row of a block.
struct BlockFetcher::Buffers {
    struct Column {
        SQLSMALLINT cType = SQL_C_CHAR;
        bool nullOnly = false;
        // Bytes per row, the terminator included for text.
        size_t width = 0;
        std::unique_ptr<char[]> data;
        // Rows the data array holds; 0 after the width changed.
        size_t dataRows = 0;
        std::vector<SQLLEN> indicators;
        // Room a value of the last block asked for; 0 when all fitted.
        size_t wanted = 0;
        // The longest value read so far, in bytes.
        size_t longest = 0;
        // The length the driver gave for the row's cut value; 0 when unknown.
        size_t cutLength = 0;
        // Bytes of a value held at most; a longer one is only measured.
        size_t limit = SIZE_MAX;
        // The row's value read again whole, which its cell points at.
        std::string whole;
        // The row's number as text, for a column read as numbers.
        std::string number;

        bool readsNumbers() const { return cType == SQL_C_FLOAT || cType == SQL_C_DOUBLE; }
        // Room for a value of this many bytes, terminator included: no more
        // than a held value needs.
        size_t roomFor(size_t bytes) const { return limit == SIZE_MAX ? bytes : std::min(bytes, limit + 1); }
    };

    odbc::Statement& statement;
    std::vector<Column> columns;
    std::vector<SQLUSMALLINT> status;
    SQLULEN fetched = 0;
    // Rows asked of the driver per block, and the most asked for.
    size_t rows = 0;
    size_t blockRows = 0;
    // Whether the statement points at these buffers.
    bool bound = false;
    std::vector<CellView> cells;

    explicit Buffers(odbc::Statement& statement) : statement(statement) {}

    // Binds a column to a new array for its width and the rows of a block.
    void bind(size_t number)
    {
        Column& column = columns[number];
        auto data = std::make_unique_for_overwrite<char[]>(column.width * rows);
        statement.check(odbc::api().SQLBindCol(statement.handle(), SQLUSMALLINT(number + 1), column.cType,
                                               data.get(), SQLLEN(column.width), column.indicators.data()),
                        "SQLBindCol");
        // The old array is freed only once the driver no longer points at it.
        column.data = std::move(data);
        column.dataRows = rows;
    }

    // Rows per block such that all arrays of a block stay within the budget.
    size_t rowsForBudget() const
    {
        size_t rowWidth = 0;
        for (const Column& column : columns)
            rowWidth += column.width;
        return std::clamp<size_t>(kBlockBudget / std::max<size_t>(rowWidth, 1), 1, blockRows);
    }

    // Sets the rows of a block; a driver may grant fewer (01S02), and one
    // without block cursors refuses any more than one.
    void setRows(size_t wanted)
    {
        if (!SQL_SUCCEEDED(odbc::api().SQLSetStmtAttr(statement.handle(), SQL_ATTR_ROW_ARRAY_SIZE,
                                                      reinterpret_cast<SQLPOINTER>(SQLULEN(wanted)), 0)))
            setAttribute(statement, SQL_ATTR_ROW_ARRAY_SIZE, 1, "SQLSetStmtAttr(SQL_ATTR_ROW_ARRAY_SIZE)");
        SQLULEN granted = 0;
        statement.check(odbc::api().SQLGetStmtAttr(statement.handle(), SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0,
                                                   nullptr),
                        "SQLGetStmtAttr(SQL_ATTR_ROW_ARRAY_SIZE)");
        rows = std::clamp<size_t>(granted, 1, wanted);
    }

    // Points the statement at the buffers.
    void bindAll()
    {
        bound = true;
        setAttribute(statement, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN,
                     "SQLSetStmtAttr(SQL_ATTR_ROW_BIND_TYPE)");
        setPointer(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, "SQLSetStmtAttr(SQL_ATTR_ROWS_FETCHED_PTR)");
        setPointer(statement, SQL_ATTR_ROW_STATUS_PTR, status.data(), "SQLSetStmtAttr(SQL_ATTR_ROW_STATUS_PTR)");
        setRows(rowsForBudget());
        for (size_t number = 0; number < columns.size(); ++number)
            bind(number);
    }

    // Asks for this many rows in the blocks to come, or as many as the
    // budget allows, making room where needed.
    void askRows(size_t wanted)
    {
        if (wanted > rowsForBudget())
            fitColumns();
        if (wanted > blockRows) {
            blockRows = wanted;
            status.assign(blockRows, SQL_ROW_NOROW);
            setPointer(statement, SQL_ATTR_ROW_STATUS_PTR, status.data(), "SQLSetStmtAttr(SQL_ATTR_ROW_STATUS_PTR)");
            for (Column& column : columns) {
                column.indicators.assign(blockRows, SQL_NULL_DATA);
                column.dataRows = 0;
            }
        }
        const size_t granted = std::min(wanted, rowsForBudget());
        if (granted != rows)
            setRows(granted);
        for (size_t number = 0; number < columns.size(); ++number) {
            if (columns[number].dataRows < rows)
                bind(number);
        }
    }

    // Where the budget grants fewer rows than wanted: narrows the text
    // columns to twice the longest value read so far (a declared size of
    // thousands of characters holding short words), so that it grants more.
    // A longer value later is read again whole and widens its column, as it
    // would from the start.
    void fitColumns()
    {
        for (Column& column : columns) {
            if (column.cType != SQL_C_CHAR || column.nullOnly)
                continue;
            const size_t fitting = std::max(std::bit_ceil(2 * (column.longest + 1)), kMinTextWidth);
            if (column.width > fitting) {
                column.width = fitting;
                column.dataRows = 0;
            }
        }
    }

    // Widens the columns whose values did not fit, for the blocks to come.
    void growColumns()
    {
        bool grown = false;
        for (Column& column : columns) {
            if (column.wanted > column.width && column.width < kMaxWidth) {
                const size_t needed = std::bit_ceil(column.wanted);
                column.width = std::min(std::max(needed, std::min(4 * needed, kHeadroomLimit)), kMaxWidth);
                column.dataRows = 0;
                grown = true;
            }
            column.wanted = 0;
        }
        if (!grown)
            return;
        const size_t wanted = rowsForBudget();
        if (wanted != rows)
            setRows(wanted);
        for (size_t number = 0; number < columns.size(); ++number) {
            if (columns[number].dataRows < rows)
                bind(number);
        }
    }

    // A cell of a row of the fetched block; notes the room a longer value
    // needs. After a fetch that warned, a value that reaches the end of its
    // buffer counts as cut: a driver may give a cut value's length as the
    // bytes it copied, stopped at a character boundary.
    CellView cell(size_t number, size_t row, bool warned)
    {
        Column& column = columns[number];
        CellView cell;
        const SQLLEN indicator = column.indicators[row];
        if (indicator == SQL_NULL_DATA)
            return cell;
        cell.null = false;
        if (column.nullOnly)
            return cell;
        if (column.readsNumbers()) {
            column.number = floats::numberText(column.cType, column.data.get() + row * column.width);
            cell.text = column.number;
            return cell;
        }
        const char* text = column.data.get() + row * column.width;
        const size_t room = column.width - 1;
        if (indicator >= 0 && size_t(indicator) > column.limit) {
            cell.unheldBytes = size_t(indicator);
            return cell;
        }
        // SQL_NO_TOTAL: longer than the buffer by an unknown amount.
        if (indicator < 0 || size_t(indicator) > room) {
            // The driver filled the buffer and ended it; one that stops at a
            // character boundary ends it sooner.
            cell.text = std::string_view(text, strnlen(text, room));
            cell.truncated = true;
            column.cutLength = indicator < 0 ? 0 : size_t(indicator);
            const size_t wanted = indicator < 0 ? 2 * column.width : size_t(indicator) + 1;
            column.wanted = std::max(column.wanted, column.roomFor(wanted));
        } else {
            cell.text = std::string_view(text, size_t(indicator));
            column.longest = std::max(column.longest, cell.text.size());
            if (warned && cell.text.size() + kCharacterTail >= room) {
                cell.truncated = true;
                column.cutLength = 0;
            }
        }
        return cell;
    }

    void dropWholeValues() noexcept
    {
        for (Column& column : columns)
            std::string().swap(column.whole);
    }

    // Unbinds and resets every attribute the fetcher set; never throws.
    void release() noexcept
    {
        if (!bound)
            return;
        bound = false;
        const odbc::Api& api = odbc::api();
        SQLHANDLE handle = statement.handle();
        api.SQLFreeStmt(handle, SQL_UNBIND);
        api.SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        api.SQLSetStmtAttr(handle, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        api.SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    }
};

BlockFetcher::BlockFetcher(odbc::Statement& statement, const std::vector<odbc::ColumnDescription>& columns,
                           std::vector<bool> nullOnly, odbc::CutValueReading cutValueReading, size_t blockRows,
                           bool floatsAsNumbers)
    : statement_(statement), buffers_(std::make_unique<Buffers>(statement)), reading_(cutValueReading),
      pace_(std::max<size_t>(blockRows, 1))
{
    Buffers& buffers = *buffers_;
    callRows_ = std::max<size_t>(blockRows, 1);
    buffers.blockRows = reading_ == odbc::CutValueReading::RowByRow ? 1 : callRows_;
    buffers.status.assign(buffers.blockRows, SQL_ROW_NOROW);
    buffers.columns.resize(columns.size());
    buffers.cells.resize(columns.size());
    for (size_t number = 0; number < columns.size(); ++number) {
        auto& column = buffers.columns[number];
        column.nullOnly = number < nullOnly.size() && nullOnly[number];
        const SQLSMALLINT numberType = floatsAsNumbers ? floats::numberType(columns[number].sqlType) : 0;
        if (column.nullOnly) {
            column.cType = SQL_C_BINARY;
            column.width = kNullOnlyWidth;
        } else if (numberType != 0) {
            column.cType = numberType;
            column.width = sizeof(double);
        } else {
            column.cType = SQL_C_CHAR;
            column.width = initialWidth(columns[number]);
        }
        column.indicators.assign(buffers.blockRows, SQL_NULL_DATA);
    }
    try {
        buffers.bindAll();
    } catch (...) {
        buffers.release();
        throw;
    }
}

void BlockFetcher::holdAtMost(const std::vector<bool>& columns, size_t bytes)
{
    for (size_t number = 0; number < columns.size() && number < buffers_->columns.size(); ++number) {
        if (columns[number])
            buffers_->columns[number].limit = bytes;
    }
}

BlockFetcher::~BlockFetcher()
{
    buffers_->release();
}

size_t BlockFetcher::fetchBlock(RowSink& store, BlockPace::Reading reading)
{
    if (failure_)
        std::rethrow_exception(failure_);
    if (atEnd_)
        return 0;
    Buffers& buffers = *buffers_;
    if (store.columnCount() != buffers.columns.size())
        throw std::invalid_argument("BlockFetcher: the row store has another column count");
    size_t appended = 0;
    size_t delivered = 0;
    // Only blocks fetched at once follow a pace and are timed for it: a
    // clock read for each row would cost more than the row.
    const bool paced = reading_ == odbc::CutValueReading::InBlock;
    if (paced)
        buffers.askRows(pace_.nextRows(reading));
    for (;;) {
        const size_t asked = buffers.rows;
        // Some drivers leave the count of the last block at the end.
        buffers.fetched = 0;
        const auto started = paced ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        const SQLRETURN rc = odbc::api().SQLFetch(statement_.handle());
        const auto took = paced ? std::chrono::steady_clock::now() - started : std::chrono::nanoseconds(0);
        if (rc == SQL_NO_DATA) {
            finish();
            break;
        }
        statement_.check(rc, "SQLFetch");
        const size_t fetched = std::min<size_t>(buffers.fetched, asked);
        // The first row the driver could not read ends the rows; its
        // diagnostics are read before any other call clears them.
        const auto failed = std::find(buffers.status.begin(), buffers.status.begin() + ptrdiff_t(fetched),
                                      SQLUSMALLINT(SQL_ROW_ERROR));
        const size_t good = size_t(failed - buffers.status.begin());
        std::exception_ptr rowFailure;
        if (good < fetched)
            rowFailure = rowError(good);
        const bool warned = rc == SQL_SUCCESS_WITH_INFO;
        size_t blockBytes = 0;
        for (size_t row = 0; row < good; ++row) {
            if (!rowHoldsData(buffers.status[row]))
                continue;
            bool cut = false;
            for (size_t column = 0; column < buffers.columns.size(); ++column) {
                buffers.cells[column] = buffers.cell(column, row, warned);
                cut = cut || buffers.cells[column].truncated;
                blockBytes += buffers.cells[column].text.size();
            }
            if (cut)
                readCutCells(row);
            store.append(buffers.cells);
            // A value read again may be far larger than the budget: it is
            // stored now, and must not stay in memory beside it.
            if (cut)
                buffers.dropWholeValues();
            ++appended;
            ++rowsFetched_;
        }
        if (rowFailure)
            failAtRow(rowFailure);
        driverRows_ += fetched;
        delivered += fetched;
        buffers.growColumns();
        if (fetched == asked && paced)
            pace_.fullBlock(asked, blockBytes, took);
        // A full block may be followed by more rows. A short one ends the row
        // set: the next fetch only confirms the end, and is done at once so
        // that the cursor does not stay open until the next block is asked for.
        // Read row by row, a call still reads a block's worth of rows.
        if (fetched == asked && reading_ == odbc::CutValueReading::RowByRow && delivered < callRows_)
            continue;
        if (fetched == asked)
            break;
        if (fetched == 0) {
            finish();
            break;
        }
    }
    return appended;
}

std::exception_ptr BlockFetcher::rowError(size_t rowInBlock) const
{
    std::vector<odbc::DiagRecord> records = odbc::rowDiagnostics(statement_.handle(), SQLLEN(rowInBlock + 1));
    if (!records.empty())
        return std::make_exception_ptr(odbc::OdbcError(std::move(records)));
    const std::string row = std::to_string(driverRows_ + rowInBlock + 1);
    return std::make_exception_ptr(
        Exception("The driver could not read row " + row + " of the result; the rows after it were not read"));
}

void BlockFetcher::failAtRow(std::exception_ptr failure)
{
    failure_ = failure;
    // Closing may fail too; the row's failure is the one to tell.
    odbc::api().SQLFreeStmt(statement_.handle(), SQL_CLOSE);
    buffers_->release();
    std::rethrow_exception(failure);
}

void BlockFetcher::readCutCells(size_t rowInBlock)
{
    Buffers& buffers = *buffers_;
    switch (reading_) {
    case odbc::CutValueReading::InBlock:
        statement_.check(odbc::api().SQLSetPos(statement_.handle(), SQLSETPOSIROW(rowInBlock + 1), SQL_POSITION,
                                               SQL_LOCK_NO_CHANGE),
                         "SQLSetPos");
        break;
    case odbc::CutValueReading::RowByRow:
        // The block is this one row.
        break;
    }
    for (size_t number = 0; number < buffers.columns.size(); ++number) {
        CellView& cell = buffers.cells[number];
        if (!cell.truncated)
            continue;
        Buffers::Column& column = buffers.columns[number];
        odbc::Statement::LimitedText read = statement_.textUpTo(SQLUSMALLINT(number + 1), column.limit);
        const size_t length = read.value ? read.value->size() : read.unheldBytes;
        std::optional<std::string>& whole = read.value;
        // The driver read another row, or not the value it cut.
        if ((!whole && read.unheldBytes == 0) || (whole && !whole->starts_with(cell.text))
            || (column.cutLength != 0 && length != column.cutLength))
            rowSetChanged();
        cell.truncated = false;
        if (!whole) {
            cell.text = {};
            cell.unheldBytes = read.unheldBytes;
            continue;
        }
        column.wanted = std::max(column.wanted, column.roomFor(whole->size() + 1));
        column.longest = std::max(column.longest, whole->size());
        column.whole = std::move(*whole);
        cell.text = column.whole;
    }
}

void BlockFetcher::finish()
{
    atEnd_ = true;
    const SQLRETURN closed = odbc::api().SQLFreeStmt(statement_.handle(), SQL_CLOSE);
    // The diagnostics are read before the release's calls clear them.
    std::exception_ptr failure;
    try {
        statement_.check(closed, "SQLFreeStmt(SQL_CLOSE)");
    } catch (...) {
        failure = std::current_exception();
    }
    buffers_->release();
    if (failure)
        std::rethrow_exception(failure);
}
