#pragma once

#include "data/rows/BlockFetcher.h"
#include "data/sets/WholeValueColumns.h"
#include "data/sets/TDataSet.h"
#include "odbc/ColumnOrigin.h"
#include "odbc/Statement.h"

#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class TADOConnection;
class RowStore;
class UpdateWriter;
class ReadWatch;
class WriteConnection;
class WrittenRows;

// A data set whose rows come from one statement on the shared connection.
// Opening reads the first block of rows; the rest is read in short slices
// while the window is idle, and at once when a move or a write needs it.
// Changes go through an update writer where the row set allows them.
class TCustomADODataSet : public TDataSet {
    Q_OBJECT
public:
    TCustomADODataSet(const QString& name, TADOConnection& connection, QObject* parent = nullptr);
    ~TCustomADODataSet() override;

    TADOConnection& connection() const { return connection_; }
    // The columns of the open row set, hidden ones included; empty while closed.
    const std::vector<odbc::ColumnDescription>& columns() const { return columns_; }

    // Row data held in memory before the rest of the rows goes to a temporary
    // file: RowStore::kMemoryBudget, or less where a test proves the file on
    // a small result. Only while closed.
    void setRowMemoryBudget(size_t bytes);
    // Long text is held with its rows up to this many bytes per value, so
    // that every value shown can be had whole without reading it again; a
    // longer one is read again by its row where the row can be found.
    static constexpr size_t kLongValueLimit = size_t(16) << 20;
    // Less where a test proves values past the limit cheaply. Only while closed.
    void setLongValueLimit(size_t bytes);
    // What watches the reads the user asks for; none by default. Not owned.
    void setReadWatch(ReadWatch* watch) { readWatch_ = watch; }

    bool allRowsRead() const override;
    void fetchAll() override;
    std::exception_ptr readFailure() const override { return readFailure_; }
    bool canModify() const override;
    ReadOnlyReason readOnlyReason() const override;
    std::string rowAsInsert(qsizetype row) override;
    std::unique_ptr<RowReading> readAgain() override;

signals:
    // Reading the rest of the row set in idle time failed; the rows read so
    // far stay, and reading has stopped.
    void readFailed(const QString& message);
    // Working out after opening whether the row set can be changed failed;
    // it stays open, read-only.
    void editingUnavailable(const QString& message);

protected:
    // Runs the data set's command on the connection; the returned statement
    // is positioned on a row set.
    virtual odbc::Statement execute(odbc::Connection& connection) = 0;
    // The text of the statement that execute() ran last.
    virtual std::string executedText() const = 0;
    // How many trailing columns of the row set identify rows and get no field.
    virtual size_t hiddenColumnCount() const { return 0; }
    // The expressions execute() read for the whole values of columns whose
    // driver cuts or misreads some, which are no columns of the row set.
    virtual const WholeValueColumns& wholeValues() const;
    // Whether executeAfter can read the rows after the last one read, in
    // the same order, with the same columns.
    virtual bool readsOnAfterLastRow() const { return false; }
    // Runs that statement, given the last column of the last row read.
    virtual std::optional<odbc::Statement> executeAfter(odbc::Connection& connection, const CellValue& lastRead);

private:
    std::vector<TField> openCursor() override;
    void closeCursor() noexcept override;
    CellView storedCell(qsizetype storedRow, size_t column) const override;
    RowValues storedRow(qsizetype storedRow) const override;
    qsizetype storedRowCount() const override;
    bool ensureRow(qsizetype storedRow) override;
    void writeUpdate(qsizetype storedRow, const RowValues& values,
                     const std::vector<bool>& changed) override;
    void writeInsert(qsizetype storedRow, const RowValues& values,
                     const std::vector<bool>& given) override;
    void writeDelete(qsizetype storedRow) override;
    CellValue readWholeValue(qsizetype storedRow, size_t column) override;
    void editingStarted() override;
    void replaceKeepingUnheld(qsizetype storedRow, const RowValues& written);
    // The writer for a write now: on a connection of its own while the
    // cursor is open where that needs one; every row read first where the
    // driver cannot write beside it.
    UpdateWriter& writerForNow();
    void prepareWriteConnection();
    size_t columnCount() const override { return columns_.size(); }

    bool readerBlocksWriters();
    void startFetcher();
    void leaveCursor();
    void readOnAfterLastRow();
    static void refreshSchema(odbc::Connection& connection);
    // Runs the command on the connection as its schema now stands.
    odbc::Statement executeFresh(odbc::Connection& connection);
    std::vector<TField> makeFields() const;
    // Fails unless a row set read again has the columns of the one shown.
    void requireSameColumns(const std::vector<odbc::ColumnDescription>& again) const;
    // The rows held, every one read first, as a row set read again.
    std::unique_ptr<RowReading> heldRows();
    // Works out, once per opening, whether and how the row set can be
    // changed; everything that edits or depends on it calls this first.
    // Throws the driver's error when the connection is lost first.
    void decideWriter();
    // Decides, and throws unless the row set can be changed.
    void requireWriter();
    // Throws for a row added without a way to find it again.
    void requireFound(qsizetype storedRow) const;
    // Why a row stands as typed rather than as read back.
    enum class Unfound { Added, Changed };
    void markUnfound(qsizetype storedRow, Unfound why);
    // Keeps the numbers of rows not found again in step with the store.
    void shiftUnfound(qsizetype from, qsizetype by);
    std::vector<std::pair<qsizetype, Unfound>>::const_iterator unfoundAt(qsizetype storedRow) const;
    // Reads one more block; false at the end.
    bool fetchBlock(BlockPace::Reading reading);
    // `asked`: a read the user asked for, which the read watch sees.
    template <typename MoreWanted>
    void readWhile(BlockPace::Reading reading, MoreWanted moreWanted, bool asked);
    [[noreturn]] void stopForTheUser();
    void readSlice();
    void stopReading() noexcept;

    TADOConnection& connection_;
    std::unique_ptr<odbc::Statement> statement_;
    std::vector<odbc::ColumnDescription> columns_;
    std::unique_ptr<RowStore> store_;
    std::unique_ptr<BlockFetcher> fetcher_;
    // Where the fetcher's rows go: the store past the rows written already,
    // through the whole values where there are some.
    std::unique_ptr<WrittenRows> written_;
    std::unique_ptr<RowSink> wholeSink_;
    // Why reading stopped short; kept until the row set is closed.
    std::exception_ptr readFailure_;
    std::unique_ptr<UpdateWriter> writer_;
    std::unique_ptr<WriteConnection> writeConnection_;
    // writer_ on writeConnection_, once a write needed it.
    std::unique_ptr<UpdateWriter> besideWriter_;
    bool writerDecided_ = false;
    // Why there is no writer, once decided.
    ReadOnlyReason readOnlyReason_ = ReadOnlyReason::None;
    // The connection was lost before the decision could be made.
    bool undecidedForLostConnection_ = false;
    // Where the columns come from, read while the cursor was open, for a
    // writer decided after the first block.
    std::vector<odbc::ColumnOrigin> origins_;
    // Stored rows kept as typed because nothing finds them again exactly,
    // in ascending order.
    std::vector<std::pair<qsizetype, Unfound>> unfoundRows_;
    // Whether the statement is one plain query, which may run again.
    bool plainQuery_ = true;
    size_t longValueLimit_ = kLongValueLimit;
    // Which columns the driver calls unsigned.
    std::vector<bool> unsignedColumns_;
    QTimer idleReader_;
    // The most bytes one idle block added to the store: idle reading stops
    // before the next block would take the rows past their memory budget.
    size_t largestIdleBlock_ = 0;
    // The open cursor keeps other connections from writing.
    bool readerBlocksWriters_ = false;
    // The cursor was closed before the end; the rest is read after the last
    // row read when asked for.
    bool suspended_ = false;
    // The row set's columns as the statement describes them, whole values'
    // expressions included.
    std::vector<odbc::ColumnDescription> described_;
    ReadWatch* readWatch_ = nullptr;
    // A watched read is on: the events it lets through start no other read
    // of these rows.
    bool watching_ = false;
};
