#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class TDataSet;
class TDataSource;
class TField;

// The grid's view of the data set its data source binds: one column per
// field, one row per record. A closed or missing data set, and an open one
// without rows, still show one blank row (and the closed one one blank
// column). Cells are read from the data set only as the view paints them.
// Qt's views count rows, and the pixels of all rows, in ints and keep some
// bytes a row; past windowLimit records the model shows a window of that
// many, which moves to keep the current record in it. Model rows are window
// rows; records are the data set's.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSource(TDataSource* source);
    // The bound data set while it is open, else null.
    TDataSet* openDataSet() const;
    const TField* field(int column) const;

    static constexpr int windowLimit = 1 << 20;
    // The record a model row shows, and the model row that shows a record,
    // -1 when the record is outside the window.
    qsizetype recordOf(int row) const { return first_ + row; }
    int rowOf(qsizetype record) const;
    // The model row of the current record (of the one blank row while there
    // is none), -1 outside the window.
    int currentRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The data set's current row or state changed.
    void currentChanged();
    // The window moved by this many records; model rows show other records
    // from now on. Sent before the rows repaint and currentChanged.
    void windowMoved(qsizetype by);

private:
    void rebind();
    void rebuild();
    void followRows(qsizetype first);
    void followCurrent();
    // Where the window starts for the data set as it stands now: where it
    // is while that holds the current record, else around it.
    qsizetype placedFirst() const;
    void moveWindow(qsizetype first);

    QPointer<TDataSource> source_;
    QPointer<TDataSet> dataSet_;
    QList<QMetaObject::Connection> connections_;
    bool shownActive_ = false;
    // The window: its first record and the rows the view was told of.
    qsizetype first_ = 0;
    int shownRows_ = 1;
};
