#include "data/sets/TCustomADODataSet.h"

#include "core/Exception.h"
#include "data/rows/BlockFetcher.h"
#include "data/rows/RowStore.h"
#include "data/sets/FetchedRows.h"
#include "data/sets/FieldNames.h"
#include "data/sets/FieldType.h"
#include "data/sets/HeldRows.h"
#include "data/sets/ReadWatch.h"
#include "data/sets/RowsOnOwnConnection.h"
#include "data/sets/StatementRows.h"
#include "data/sets/TADOConnection.h"
#include "data/sets/WriteConnection.h"
#include "data/sets/WrittenRows.h"
#include "data/write/StatementShape.h"
#include "data/write/UpdateWriter.h"
#include "odbc/Connection.h"
#include "odbc/Environment.h"
#include "odbc/OdbcError.h"
#include "odbc/dialect/Dialect.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

// Idle reading gives the window back after this long, so typing and
// scrolling never wait on it noticeably.
constexpr int sliceMilliseconds = 8;

// "16.0 MiB (16,777,216 bytes)"
QString byteCount(size_t bytes)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("%1 (%2 bytes)")
        .arg(english.formattedDataSize(qint64(bytes), 1, QLocale::DataSizeIecFormat), english.toString(qulonglong(bytes)));
}

} // namespace

TCustomADODataSet::TCustomADODataSet(const QString& name, TADOConnection& connection, QObject* parent)
    : TDataSet(name, parent), connection_(connection), store_(std::make_unique<RowStore>())
{
    connection_.attach(this);
    idleReader_.setInterval(0);
    connect(&idleReader_, &QTimer::timeout, this, &TCustomADODataSet::readSlice);
}

TCustomADODataSet::~TCustomADODataSet()
{
    closeCursor();
    connection_.detach(this);
}

std::vector<TField> TCustomADODataSet::openCursor()
{
    try {
        // What the catalogue said before may have changed since.
        connection_.odbc().forgetCatalogue();
        readerBlocksWriters_ = readerBlocksWriters();
        statement_ = std::make_unique<odbc::Statement>(executeFresh(connection_.odbc()));
        const std::vector<odbc::ColumnDescription> described = statement_->describeColumns();
        const WholeValueColumns& whole = wholeValues();
        columns_ = described;
        whole.strip(columns_);
        try {
            unsignedColumns_ = odbc::unsignedColumns(*statement_);
            whole.strip(unsignedColumns_);
        } catch (const odbc::OdbcError& error) {
            if (connection_.odbc().lostBy(error))
                throw;
            // A driver that does not tell gives signed fields.
            unsignedColumns_.assign(columns_.size(), false);
        }
        if (hiddenColumnCount() > columns_.size())
            fail(QStringLiteral("The row set lacks its row identifier"));
        const odbc::Dialect& dialect = odbc::dialectOf(connection_.odbc());
        // The columns' origins are only there while the cursor is open.
        std::optional<std::vector<odbc::ColumnOrigin>> origins;
        try {
            origins = odbc::columnOrigins(*statement_);
            whole.strip(*origins);
        } catch (const odbc::OdbcError& error) {
            if (connection_.odbc().lostBy(error))
                throw;
            writerDecided_ = true; // untraceable columns: shown only
            readOnlyReason_ = ReadOnlyReason::DriverCannotUpdate;
        }
        if (origins && dialect.executeReadsOpenCursors) {
            // A catalogue call beside the open cursor would make the driver
            // read all of it first; its catalogue is cheap to ask now.
            writer_ = UpdateWriter::forRowSet(connection_.odbc(), *origins, executedText(), columns_,
                                              hiddenColumnCount(), &readOnlyReason_);
            writerDecided_ = true;
        } else if (origins) {
            // The catalogue round trips wait until the first block is out.
            origins_ = std::move(*origins);
        }
        plainQuery_ = StatementShape(executedText(), dialect.lexis).isPlainQuery();
        store_->reset(columns_.size());
        written_ = std::make_unique<WrittenRows>(*store_);
        if (writer_ && dialect.cursorSeesOwnWrites)
            written_->setUniqueColumns(writer_->uniqueColumns());
        described_ = described;
        startFetcher();
        if (fetchBlock(BlockPace::Reading::Slice))
            idleReader_.start();
        return makeFields();
    } catch (...) {
        closeCursor();
        throw;
    }
}

// Long text comes with its rows, from the same cursor: many results
// (expressions, joins, keyless tables, statements that change data) give no
// way to find a row again to read it later. Binary values are read when
// asked for, by their row.
void TCustomADODataSet::startFetcher()
{
    const odbc::Dialect& dialect = odbc::dialectOf(connection_.odbc());
    const WholeValueColumns& whole = wholeValues();
    std::vector<bool> nullOnly;
    std::vector<bool> limited;
    for (size_t column = 0; column < described_.size(); ++column) {
        const FieldType type = fieldTypeFor(described_[column].sqlType);
        const bool longValue = !whole.isExpression(column) && showsTypeNameOnly(type);
        nullOnly.push_back(longValue && isBinary(type));
        limited.push_back(longValue && !isBinary(type));
    }
    if (!whole.empty())
        wholeSink_ = whole.into(*written_);
    std::vector<odbc::ColumnDescription> buffered = described_;
    whole.sizeExpressions(buffered);
    fetcher_ = std::make_unique<BlockFetcher>(*statement_, buffered, std::move(nullOnly), dialect.cutValueReading,
                                              dialect.blockRows, dialect.floatsReadAsNumbers);
    fetcher_->holdAtMost(limited, longValueLimit_);
}

std::optional<odbc::Statement> TCustomADODataSet::executeAfter(odbc::Connection&, const CellValue&)
{
    return std::nullopt;
}

// Past the memory budget the idle reading stops. A cursor that keeps other
// users from writing is not left open there: it is closed where the rows can
// be read on after the last one exactly, and else read to its end.
void TCustomADODataSet::leaveCursor()
{
    if (!fetcher_ || store_->bytesUsed() + largestIdleBlock_ <= store_->memoryBudget())
        return;
    if (!readerBlocksWriters_) {
        idleReader_.stop();
        return;
    }
    if (!readsOnAfterLastRow()) {
        idleReader_.start();
        return;
    }
    stopReading();
    // The driver lets go of the file's lock only with the statement.
    statement_ = std::make_unique<odbc::Statement>(connection_.odbc().statement());
    suspended_ = true;
}

void TCustomADODataSet::readOnAfterLastRow()
{
    suspended_ = false;
    try {
        odbc::Connection& connection = connection_.odbc();
        refreshSchema(connection);
        std::optional<odbc::Statement> after = executeAfter(connection, written_->lastCellRead());
        if (!after)
            fail(QStringLiteral("The rest of the rows cannot be read after the last one read"));
        std::vector<odbc::ColumnDescription> described = after->describeColumns();
        // Another user may have changed the table meanwhile.
        const bool same = std::equal(described.begin(), described.end(), described_.begin(), described_.end(),
                                     [](const auto& a, const auto& b) { return a.name == b.name && a.sqlType == b.sqlType; });
        if (!same)
            fail(QStringLiteral("The table's columns changed since its rows were read; choose it again to read "
                                "the rest"));
        statement_ = std::make_unique<odbc::Statement>(std::move(*after));
        startFetcher();
    } catch (...) {
        readFailure_ = std::current_exception();
        stopReading();
        throw;
    }
}

const WholeValueColumns& TCustomADODataSet::wholeValues() const
{
    static const WholeValueColumns none;
    return none;
}

bool TCustomADODataSet::readerBlocksWriters()
{
    const std::string& query = odbc::dialectOf(connection_.odbc()).readerBlocksWritersQuery;
    if (query.empty())
        return false;
    try {
        odbc::Statement statement = connection_.odbc().statement();
        statement.execDirect(query);
        return !statement.fetch() || statement.text(1) != std::optional<std::string>("0");
    } catch (const odbc::OdbcError& error) {
        if (connection_.odbc().lostBy(error))
            throw;
        // Not knowing, the rows are read to their end as a reader would.
        return true;
    }
}

void TCustomADODataSet::refreshSchema(odbc::Connection& connection)
{
    const std::string& refresh = odbc::dialectOf(connection).schemaRefresh;
    if (!refresh.empty()) {
        // A streaming driver steps at the first fetch, not at execute.
        odbc::Statement statement = connection.statement();
        statement.execDirect(refresh);
        statement.fetch();
    }
}

odbc::Statement TCustomADODataSet::executeFresh(odbc::Connection& connection)
{
    refreshSchema(connection);
    return execute(connection);
}

std::vector<TField> TCustomADODataSet::makeFields() const
{
    const size_t visible = columns_.size() - hiddenColumnCount();
    QStringList names;
    for (size_t column = 0; column < visible; ++column)
        names << QString::fromStdString(columns_[column].name);
    names = fieldNames(names);
    std::vector<TField> fields;
    fields.reserve(visible);
    const bool wideIntegers = odbc::dialectOf(connection_.odbc()).integersAreWide;
    for (size_t column = 0; column < visible; ++column) {
        const odbc::ColumnDescription& description = columns_[column];
        const bool readOnly = writer_ && !writer_->writable(column);
        FieldType type = fieldTypeFor(description.sqlType);
        if (wideIntegers && isIntegral(type))
            type = FieldType::LargeInt;
        TField& field = fields.emplace_back(names[qsizetype(column)], type, description.sqlType, description.size,
                                            description.decimalDigits, column, readOnly);
        field.setUnsigned(isIntegral(type) && column < unsignedColumns_.size() && unsignedColumns_[column]);
        // Some drivers describe every column as nullable; the catalogue
        // knows better.
        field.setNullable(description.nullable && (!writer_ || writer_->nullable(column)));
    }
    return fields;
}

void TCustomADODataSet::decideWriter()
{
    if (writerDecided_ || !statement_)
        return;
    try {
        writer_ = UpdateWriter::forRowSet(connection_.odbc(), origins_, executedText(), columns_,
                                          hiddenColumnCount(), &readOnlyReason_);
    } catch (const odbc::OdbcError&) {
        // Only a lost connection comes through: left undecided until the
        // next write or lookup asks again.
        undecidedForLostConnection_ = true;
        throw;
    } catch (const std::exception& error) {
        writer_.reset();
        readOnlyReason_ = ReadOnlyReason::DriverCannotUpdate;
        emit editingUnavailable(QString::fromUtf8(error.what()));
    }
    writerDecided_ = true;
    undecidedForLostConnection_ = false;
    origins_.clear();
    if (writer_ && odbc::dialectOf(connection_.odbc()).cursorSeesOwnWrites)
        written_->setUniqueColumns(writer_->uniqueColumns());
    if (writer_)
        refreshFields(makeFields());
}

void TCustomADODataSet::requireWriter()
{
    decideWriter();
    if (!writer_)
        fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void TCustomADODataSet::closeCursor() noexcept
{
    stopReading();
    besideWriter_.reset();
    writeConnection_.reset();
    readFailure_ = nullptr;
    writer_.reset();
    writerDecided_ = false;
    readOnlyReason_ = ReadOnlyReason::None;
    undecidedForLostConnection_ = false;
    largestIdleBlock_ = 0;
    origins_.clear();
    unfoundRows_.clear();
    plainQuery_ = true;
    unsignedColumns_.clear();
    statement_.reset();
    columns_.clear();
    written_.reset();
    suspended_ = false;
    described_.clear();
    store_->reset(0);
}

void TCustomADODataSet::stopReading() noexcept
{
    idleReader_.stop();
    // The fetcher unbinds its buffers from the statement, so it goes first.
    fetcher_.reset();
    wholeSink_.reset();
    if (statement_)
        statement_->closeCursor();
}

bool TCustomADODataSet::fetchBlock(BlockPace::Reading reading)
{
    if (!fetcher_ && suspended_)
        readOnAfterLastRow();
    if (!fetcher_)
        return false;
    try {
        fetcher_->fetchBlock(wholeSink_ ? *wholeSink_ : *written_, reading);
    } catch (...) {
        readFailure_ = std::current_exception();
        stopReading();
        throw;
    }
    if (!fetcher_->atEnd())
        return true;
    // The cursor is closed at the end: no read lock stays on the data source.
    stopReading();
    return false;
}

// Reads blocks while more are wanted; the rows that arrived are reported
// also when a block fails. A read the user asked for is watched: its rows
// are reported block by block, as the window may show them meanwhile.
template <typename MoreWanted>
void TCustomADODataSet::readWhile(BlockPace::Reading reading, MoreWanted moreWanted, bool asked)
{
    // The events a watched read lets through (painting, timers) read nothing.
    if (watching_)
        return;
    qsizetype first = storedRowCount();
    const auto report = [&] {
        rowsArrived(first, storedRowCount() - first);
        first = storedRowCount();
    };
    ReadWatch* watch = asked && (fetcher_ || suspended_) ? readWatch_ : nullptr;
    if (watch) {
        watching_ = true;
        watch->started();
    }
    const auto unwatch = qScopeGuard([&] {
        if (watch) {
            watching_ = false;
            watch->ended();
        }
    });
    try {
        while (moreWanted() && fetchBlock(reading)) {
            if (!watch)
                continue;
            report();
            if (!watch->goOn())
                stopForTheUser();
        }
    } catch (...) {
        report();
        throw;
    }
    report();
    if (asked)
        leaveCursor();
}

// Stopped as after a failed read: the rows read stay, what needs them all
// says so, and nothing reads on behind it.
void TCustomADODataSet::stopForTheUser()
{
    readFailure_ = std::make_exception_ptr(Exception(
        "Reading was stopped (Esc) after " + std::to_string(storedRowCount())
        + " rows, which stay available; the rest is not read. Choose the table or run the query again to read "
          "every row."));
    stopReading();
    std::rethrow_exception(readFailure_);
}

void TCustomADODataSet::readSlice()
{
    if (watching_)
        return;
    QElapsedTimer slice;
    slice.start();
    try {
        if (!undecidedForLostConnection_ && !writerDecided_ && statement_) {
            // The catalogue's round trips are this slice's work: with a
            // block's they would hold the window twice as long.
            try {
                decideWriter();
            } catch (...) {
                // The connection is lost: the rest of the rows cannot come
                // either, and a further slice would report it again.
                readFailure_ = std::current_exception();
                stopReading();
                throw;
            }
            return;
        }
        // Left alone, a row set is read only as far as its memory budget:
        // past it rows come when asked for (scrolling, Ctrl+End, saving), so
        // that a huge or endless result never fills the disk by itself. A
        // cursor that keeps other users from writing is not left open there
        // (leaveCursor).
        size_t before = store_->bytesUsed();
        const auto roomForAnother = [&] {
            const size_t used = store_->bytesUsed();
            largestIdleBlock_ = std::max(largestIdleBlock_, used > before ? used - before : 0);
            before = used;
            return used + largestIdleBlock_ <= store_->memoryBudget();
        };
        readWhile(BlockPace::Reading::Slice,
                  [&] {
                      return (roomForAnother() || (readerBlocksWriters_ && !readsOnAfterLastRow()))
                             && !slice.hasExpired(sliceMilliseconds);
                  },
                  false);
        leaveCursor();
    } catch (const std::exception& error) {
        emit readFailed(QString::fromUtf8(error.what()));
    }
}

void TCustomADODataSet::setRowMemoryBudget(size_t bytes)
{
    if (Active())
        fail(QStringLiteral("Cannot change the memory budget of an open dataset"));
    store_ = std::make_unique<RowStore>(0, bytes);
}

void TCustomADODataSet::setLongValueLimit(size_t bytes)
{
    if (Active())
        fail(QStringLiteral("Cannot change the value limit of an open dataset"));
    longValueLimit_ = bytes;
}

bool TCustomADODataSet::allRowsRead() const
{
    return !fetcher_ && !suspended_ && !readFailure_;
}

void TCustomADODataSet::fetchAll()
{
    readWhile(BlockPace::Reading::Bulk, [] { return true; }, true);
}

bool TCustomADODataSet::ensureRow(qsizetype storedRow)
{
    // A row a little further on comes in small blocks, at once.
    readWhile(BlockPace::Reading::Slice, [&] { return storedRow >= storedRowCount(); }, true);
    return storedRow < storedRowCount();
}

bool TCustomADODataSet::canModify() const
{
    // Deciding only fills in what the open row set already determines. Once
    // the connection was lost before that, the grid's painting does not ask
    // the server again; editing goes on, and posting asks again or fails
    // with the driver's message, as it would for a decided row set.
    if (!undecidedForLostConnection_) {
        try {
            const_cast<TCustomADODataSet*>(this)->decideWriter();
        } catch (const odbc::OdbcError&) {
        }
    }
    return writer_ != nullptr || undecidedForLostConnection_;
}

// Decided as canModify decides: at most once per opening.
ReadOnlyReason TCustomADODataSet::readOnlyReason() const
{
    if (canModify())
        return ReadOnlyReason::None;
    return readOnlyReason_ == ReadOnlyReason::None ? ReadOnlyReason::DriverCannotUpdate : readOnlyReason_;
}

// The row as shown, a value being typed included, its long values read
// whole; hidden row identifiers as stored.
std::string TCustomADODataSet::rowAsInsert(qsizetype row)
{
    requireWriter();
    if (row < 0 || row >= recordCount())
        fail(QStringLiteral("There is no row to copy"));
    RowValues values(columns_.size());
    for (int index = 0; index < fieldCount(); ++index)
        values[fields(index).column()] = wholeValue(row, fields(index));
    return writer_->insertStatement(values);
}

CellView TCustomADODataSet::storedCell(qsizetype storedRow, size_t column) const
{
    return store_->cell(size_t(storedRow), column);
}

RowValues TCustomADODataSet::storedRow(qsizetype storedRow) const
{
    return store_->values(size_t(storedRow));
}

qsizetype TCustomADODataSet::storedRowCount() const
{
    return qsizetype(store_->rowCount());
}

// A plain query runs again on a statement of its own, with the same NULL
// parameters, beside the data set's own reading: the rows leave without
// waiting for the data set to hold them all, and its store does not grow.
// Where the driver would read the rest of the data set's open cursor into its
// memory for that, they go through a connection of their own if they can.
// A statement that may change data is never run again: the rows it gave,
// as held, are the rows. After a failed read the rows held are not the row
// set, and that is told rather than hidden. Hidden row-identifier columns are
// not read.
std::unique_ptr<RowReading> TCustomADODataSet::readAgain()
{
    if (!statement_)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (readFailure_)
        std::rethrow_exception(readFailure_);
    const odbc::Dialect& dialect = odbc::dialectOf(connection_.odbc());
    if (!plainQuery_)
        return heldRows();
    std::unique_ptr<odbc::Connection> own;
    std::optional<odbc::Statement> again;
    if (fetcher_ && dialect.executeReadsOpenCursors && connection_.odbc().sessionMayDiffer())
        requireAllRows();
    if (fetcher_ && dialect.executeReadsOpenCursors) {
        // What only this connection sees (a temporary table, an in-memory
        // database) is not there: then the rest is read after all. What this
        // session changed may shadow what the other one sees, so after such
        // a change the rest is read first, above.
        try {
            own = std::make_unique<odbc::Connection>(*odbc::Environment::instance());
            own->open(connection_.ConnectionString().toStdString());
            again.emplace(execute(*own));
        } catch (const std::exception&) {
            own.reset();
            requireAllRows();
        }
    }
    if (!again)
        again.emplace(executeFresh(connection_.odbc()));
    const WholeValueColumns& whole = wholeValues();
    std::vector<odbc::ColumnDescription> againColumns = again->describeColumns();
    whole.strip(againColumns);
    requireSameColumns(againColumns);
    std::vector<bool> binary;
    for (int index = 0; index < fieldCount(); ++index)
        binary.push_back(isBinary(fields(index).dataType()));
    // The whole values' expressions follow the fields' columns.
    binary.resize(binary.size() + whole.count(), false);
    const size_t columns = binary.size();
    std::unique_ptr<RowReading> rows;
    if (std::find(binary.begin(), binary.end(), true) != binary.end())
        rows = std::make_unique<StatementRows>(std::move(*again), std::move(binary), dialect.floatsReadAsNumbers);
    else
        rows = std::make_unique<FetchedRows>(std::move(*again), columns, dialect.cutValueReading, whole,
                                             dialect.blockRows, dialect.floatsReadAsNumbers);
    rows = whole.reading(std::move(rows));
    if (own)
        return std::make_unique<RowsOnOwnConnection>(std::move(own), std::move(rows));
    return rows;
}

// Another user may have changed the table since it was read: values of
// another column under a field's title would be saved as that field's.
void TCustomADODataSet::requireSameColumns(const std::vector<odbc::ColumnDescription>& again) const
{
    const QString nothing = QStringLiteral(" Nothing was saved; choose the table or run the query again.");
    if (again.size() != columns_.size())
        fail(QStringLiteral("The rows read again have %1 columns where the rows shown have %2.")
                 .arg(again.size())
                 .arg(columns_.size())
             + nothing);
    for (size_t column = 0; column < again.size(); ++column) {
        if (again[column].name != columns_[column].name || again[column].sqlType != columns_[column].sqlType)
            fail(QStringLiteral("The rows read again differ from the rows shown: column %1 is now '%2' "
                                "instead of '%3', or of another type.")
                     .arg(column + 1)
                     .arg(QString::fromStdString(again[column].name), QString::fromStdString(columns_[column].name))
                 + nothing);
    }
}

// Every row, a long text as held, a binary value read whole by its row's
// identity; a value that cannot be had whole fails the reading rather than
// leave a gap.
std::unique_ptr<RowReading> TCustomADODataSet::heldRows()
{
    requireAllRows();
    return std::make_unique<HeldRows>([this](size_t row) -> std::optional<RowValues> {
        if (!statement_ || row >= store_->rowCount())
            return std::nullopt;
        RowValues values = store_->values(row);
        values.resize(size_t(fieldCount()));
        for (int index = 0; index < fieldCount(); ++index) {
            const TField& field = fields(index);
            CellValue& value = values[field.column()];
            if (!value || !showsTypeNameOnly(field.dataType()))
                continue;
            try {
                value = readWholeValue(qsizetype(row), field.column());
            } catch (const std::exception& error) {
                fail(QStringLiteral("The whole value of '%1' in row %2 cannot be read: %3 The statement that "
                                    "gave these rows may change data, so it is not run again to read them. "
                                    "Nothing was saved.")
                         .arg(field.FieldName())
                         .arg(row + 1)
                         .arg(QString::fromUtf8(error.what())));
            }
        }
        return values;
    });
}

// A write waits for its own statements only where the driver lets it run
// beside the open cursor on the same connection; elsewhere the rest of the
// rows is read first. After a failed read the rows held are not the row
// set, and what they show of it (where a new row goes, which rows are there)
// is not to be written on.
UpdateWriter& TCustomADODataSet::writerForNow()
{
    if (readFailure_)
        std::rethrow_exception(readFailure_);
    if (fetcher_)
        prepareWriteConnection();
    if (fetcher_ && writeConnection_) {
        if (!besideWriter_) {
            if (odbc::Connection* own = writeConnection_->get())
                besideWriter_ = writer_->on(*own);
        }
        if (besideWriter_)
            return *besideWriter_;
    }
    if (!odbc::dialectOf(connection_.odbc()).writesBesideOpenCursor)
        requireAllRows();
    return *writer_;
}

// Opened as a row begins to be edited, while the user types, and not for a
// row set only looked at: opening tables one after another never waits for
// a log-in of its own.
void TCustomADODataSet::editingStarted()
{
    if (writerDecided_)
        prepareWriteConnection();
}

// Opened while the rows are still being read, where the writes need it.
void TCustomADODataSet::prepareWriteConnection()
{
    if (!writer_ || !fetcher_ || writeConnection_ || !odbc::dialectOf(connection_.odbc()).writesOnOwnConnection
        || connection_.odbc().sessionMayDiffer())
        return;
    writeConnection_ = std::make_unique<WriteConnection>(connection_.ConnectionString().toStdString(),
                                                         writer_->tableProbe());
}

void TCustomADODataSet::writeUpdate(qsizetype storedRow, const RowValues& values,
                                    const std::vector<bool>& changed)
{
    requireWriter();
    requireFound(storedRow);
    UpdateWriter::WrittenRow written = writerForNow().update(store_->values(size_t(storedRow)), values, changed);
    replaceKeepingUnheld(storedRow, written.values);
    written_->note(written.values);
    if (!written.foundAgain)
        markUnfound(storedRow, Unfound::Changed);
}

void TCustomADODataSet::writeInsert(qsizetype storedRow, const RowValues& values,
                                    const std::vector<bool>& given)
{
    requireWriter();
    UpdateWriter::WrittenRow added = writerForNow().insert(values, given);
    store_->insert(size_t(storedRow), added.values);
    written_->note(added.values);
    shiftUnfound(storedRow, 1);
    if (!added.foundAgain)
        markUnfound(storedRow, Unfound::Added);
}

void TCustomADODataSet::writeDelete(qsizetype storedRow)
{
    requireWriter();
    requireFound(storedRow);
    writerForNow().remove(store_->values(size_t(storedRow)));
    store_->remove(size_t(storedRow));
    shiftUnfound(storedRow + 1, -1);
}

// A row kept as typed may differ from the stored one in any value the data
// source filled in, so matching it by its values could reach another row.
void TCustomADODataSet::requireFound(qsizetype storedRow) const
{
    const auto found = unfoundAt(storedRow);
    if (found == unfoundRows_.end() || found->first != storedRow)
        return;
    const std::string again = " Read the rows again (choose the table again or run the query again) to change it "
                              "or see its values.";
    if (found->second == Unfound::Added)
        throw Exception("This row was added to a table that gives no key, row identifier or generated value "
                        "to find it by, so it cannot be found again exactly." + again);
    throw Exception("This row was changed, but what the data source holds now cannot be found again exactly: "
                    "it set values of its own (a trigger, a time stamp), or another row holds the same "
                    "values." + again);
}

std::vector<std::pair<qsizetype, TCustomADODataSet::Unfound>>::const_iterator
TCustomADODataSet::unfoundAt(qsizetype storedRow) const
{
    return std::lower_bound(unfoundRows_.begin(), unfoundRows_.end(), storedRow,
                            [](const auto& entry, qsizetype row) { return entry.first < row; });
}

void TCustomADODataSet::markUnfound(qsizetype storedRow, Unfound why)
{
    const auto at = unfoundAt(storedRow);
    if (at != unfoundRows_.end() && at->first == storedRow)
        return;
    unfoundRows_.insert(at, {storedRow, why});
}

void TCustomADODataSet::shiftUnfound(qsizetype from, qsizetype by)
{
    for (auto& entry : unfoundRows_) {
        if (entry.first >= from)
            entry.first += by;
    }
}

CellValue TCustomADODataSet::readWholeValue(qsizetype storedRow, size_t column)
{
    const CellView held = store_->cell(size_t(storedRow), column);
    const bool binary = isBinary(fieldTypeFor(columns_.at(column).sqlType));
    if (!binary && held.unheldBytes == 0)
        return held.value();
    decideWriter();
    const QString unheld = binary ? QString()
                                  : QStringLiteral("This value is %1 long. Values up to %2 are held with their "
                                                   "rows; a longer one is read again from its row, which is "
                                                   "not possible here. ")
                                        .arg(byteCount(held.unheldBytes), byteCount(longValueLimit_));
    // Without a base table and a way to tell its rows apart there is no
    // telling which row a value would come from.
    if (!writer_)
        fail(unheld + QStringLiteral("The row cannot be identified exactly (no single base table with a key, "
                                     "row identifier or comparable values), so its value is not read"));
    try {
        requireFound(storedRow);
        return writer_->readWhole(store_->values(size_t(storedRow)), column);
    } catch (const odbc::OdbcError&) {
        throw;
    } catch (const Exception& error) {
        if (binary)
            throw;
        fail(unheld + QString::fromUtf8(error.what()));
    }
}

// A written row comes back with the values it was given where the data
// source was not asked again: a long text not held stays marked as such,
// rather than become the empty text that stood in for it.
void TCustomADODataSet::replaceKeepingUnheld(qsizetype storedRow, const RowValues& written)
{
    std::vector<CellView> cells(written.size());
    for (size_t column = 0; column < written.size(); ++column) {
        const CellView before = store_->cell(size_t(storedRow), column);
        if (written[column])
            cells[column] = CellView{*written[column], false};
        if (before.unheldBytes != 0 && written[column] && written[column]->empty())
            cells[column] = before;
    }
    store_->replace(size_t(storedRow), std::span<const CellView>(cells));
}
