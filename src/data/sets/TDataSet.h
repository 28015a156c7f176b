#pragma once

#include "data/rows/CellValue.h"
#include "data/sets/RowReading.h"
#include "data/sets/TField.h"
#include "data/write/ReadOnlyReason.h"

#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

// A data set: closed, or open on a row set and browsing, editing the current
// row or inserting a new one. Subclasses say how the rows are obtained and
// written. Rows are numbered from 0; a new row being inserted counts as a row
// at its place until it is posted or dropped.
class TDataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TDataSet(const QString& name, QObject* parent = nullptr);
    ~TDataSet() override;

    const QString& name() const { return name_; }
    // What a file of its rows is called by default: its table's name, or
    // "query" for a query's result.
    virtual QString rowsTitle() const { return QStringLiteral("query"); }
    State state() const { return state_; }
    bool Active() const { return state_ != State::Inactive; }

    // Opening an open data set does nothing; closing a closed one neither,
    // and closing never fails. Closing drops any unposted change.
    void open();
    void close();

    // Fields of the open data set, in row-set order; none while closed.
    int fieldCount() const { return int(fields_.size()); }
    const TField& fields(int index) const { return fields_[size_t(index)]; }

    // Rows held so far (a new row included); grows while the rest of the
    // row set is read, and is final once allRowsRead().
    qsizetype recordCount() const;
    // Whether the whole row set is held; never after a failed read.
    virtual bool allRowsRead() const = 0;
    // Reads every remaining row now; throws when that read fails. After an
    // earlier failure it reads nothing: the rows read so far stay browsable.
    virtual void fetchAll() = 0;
    // The failure that stopped reading before the end of the row set; null
    // while reading goes on and once every row is read.
    virtual std::exception_ptr readFailure() const { return nullptr; }
    // Reads every remaining row; throws when they cannot all be read, now or
    // by an earlier failure (that failure again), so that nothing takes the
    // rows held for the whole row set.
    void requireAllRows();
    bool isEmpty() const { return recordCount() == 0; }
    // The current row, or -1 when there is none.
    qsizetype recNo() const { return recNo_; }
    // Whether the row set accepts changes at all.
    virtual bool canModify() const = 0;
    // Why it does not; None where it does.
    virtual ReadOnlyReason readOnlyReason() const
    {
        return canModify() ? ReadOnlyReason::None : ReadOnlyReason::DriverCannotUpdate;
    }
    // An INSERT statement that adds the row again to the row set's base
    // table, long values whole, in the data source's literals; throws
    // Exception where the row set has no base table to write to (the
    // default).
    virtual std::string rowAsInsert(qsizetype row);

    // A cell of any row (the new row's typed values while inserting, the
    // current row's typed values while editing).
    CellView cell(qsizetype row, const TField& field) const;
    // A cell's whole value. Long text and binary values (raw bytes), which
    // the rows hold only as NULL or not, are read from the data source by the
    // row's identity; throws Exception where the row cannot be identified
    // exactly.
    CellValue wholeValue(qsizetype row, const TField& field);
    // The row set read again from the data source, from its first row, on a
    // statement of its own: values as stored there, never a change not yet
    // posted, the rows this data set holds left as they are. A statement that
    // may change data is not run again: its rows are the ones held, every
    // one read first. Throws Exception when it cannot be read again (the
    // default) or its columns are no longer those shown, and a failed read's
    // failure where the rows held are only a part.
    virtual std::unique_ptr<RowReading> readAgain();
    // Reads rows up to this one if they are not read yet; false when the
    // row set is shorter.
    bool readRecord(qsizetype row);

    // Moves; each first leaves the current row: posts it when a field was
    // changed, cancels it otherwise (checkBrowseMode). A move past either end
    // stops there.
    void first();
    void last();
    void moveBy(qsizetype distance);
    void setRecNo(qsizetype row);

    // Editing. Edit and the inserts throw when !canModify(); Insert opens the
    // new row before the current one, Append after the last.
    void edit();
    void insert();
    void append();
    // Sends the current row; on failure the row keeps its state and values.
    void post();
    void cancel();
    // Deletes the current row at the data source (a new row is only dropped).
    void remove();
    // Posts when a field was changed, cancels otherwise; nothing while browsing.
    void checkBrowseMode();
    // Whether a field of the row being edited or inserted was set.
    bool modified() const { return modified_; }
    // Sets a field of the row being edited or inserted.
    void setFieldValue(const TField& field, const CellValue& value);

signals:
    // The data set opened, closed or changed state.
    void stateChanged();
    // Rows [first, first + count) were added (read, inserted or posted).
    void rowsInserted(qsizetype first, qsizetype count);
    void rowsRemoved(qsizetype first, qsizetype count);
    // A row's values changed.
    void rowChanged(qsizetype row);
    // The current row moved.
    void currentChanged(qsizetype previous, qsizetype current);

protected:
    // Runs the command and builds the fields; after it the row set is open.
    virtual std::vector<TField> openCursor() = 0;
    virtual void closeCursor() noexcept = 0;
    // The stored values of a row (not counting a new row).
    virtual CellView storedCell(qsizetype storedRow, size_t column) const = 0;
    virtual RowValues storedRow(qsizetype storedRow) const = 0;
    virtual qsizetype storedRowCount() const = 0;
    // Makes sure the row is read; false when the row set is shorter.
    virtual bool ensureRow(qsizetype storedRow) = 0;
    // Writes to the data source and the store; throw on failure.
    virtual void writeUpdate(qsizetype storedRow, const RowValues& values,
                             const std::vector<bool>& changed) = 0;
    virtual void writeInsert(qsizetype storedRow, const RowValues& values,
                             const std::vector<bool>& given) = 0;
    virtual void writeDelete(qsizetype storedRow) = 0;
    // A column's whole value of a stored row, from the data source; the
    // default refuses.
    virtual CellValue readWholeValue(qsizetype storedRow, size_t column);
    // A row began to be edited or added: a write may follow.
    virtual void editingStarted() {}
    // Row-set column count, hidden columns included.
    virtual size_t columnCount() const = 0;
    void setState(State state);
    // Raises "<name>: <message>".
    [[noreturn]] void fail(const QString& message) const;

    // For subclasses that read more stored rows while the data set is open.
    void rowsArrived(qsizetype firstStored, qsizetype count);
    // For subclasses that learn which fields are read-only after opening;
    // the fields keep their addresses, which views hold.
    void refreshFields(const std::vector<TField>& fields);

private:
    // Posts or cancels the current row before a move to target; returns the
    // target as it stands once a dropped new row is gone.
    qsizetype leaveRowFor(qsizetype target);
    void moveTo(qsizetype row);
    void startInsert(qsizetype at);
    void dropNewRow();
    // The stored row shown at a row position; -1 for the new row.
    qsizetype storedIndex(qsizetype row) const;
    void checkActive() const;

    QString name_;
    State state_ = State::Inactive;
    std::vector<TField> fields_;
    qsizetype recNo_ = -1;
    // The row being edited or inserted.
    RowValues buffer_;
    std::vector<bool> changed_;
    bool modified_ = false;
    // Where the new row stands while inserting, and the row current before it.
    qsizetype newRow_ = -1;
    qsizetype recNoBeforeInsert_ = -1;
};
