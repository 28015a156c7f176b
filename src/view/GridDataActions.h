#pragma once

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

class QAction;
class QMenu;
class QPoint;
class TDBGrid;
class TDataSet;

// Takes data out of the grid: copying the current cell, the current row or
// all rows as tab-separated text, showing a cell's whole value, and saving
// all rows as CSV; on keys of the grid and on its context menu. Each acts on
// the current cell and row and moves, writes and posts nothing.
class GridDataActions : public QObject {
    Q_OBJECT
public:
    GridDataActions(TDBGrid& grid, std::function<void(std::exception_ptr)> errorHandler);

    QAction* copyAction() const { return copy_; }
    QAction* copyRowAction() const { return copyRow_; }
    QAction* copyAllRowsAction() const { return copyAllRows_; }
    QAction* viewValueAction() const { return viewValue_; }
    QAction* saveRowsAction() const { return saveRows_; }
    QMenu* menu() const { return menu_; }

    // Copy All Rows refuses text larger than this many bytes: building it
    // takes about three times as much memory.
    static constexpr qint64 defaultCopyLimit = qint64(64) << 20;
    void setCopyLimit(qint64 bytes) { copyLimit_ = bytes; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QAction* addAction(const QString& text, const QList<QKeySequence>& keys, void (GridDataActions::*slot)());
    void guarded(void (GridDataActions::*action)());
    void popup(const QPoint& globalPosition);

    void copyCell();
    void copyRowText();
    void copyAllRowText();
    void viewCellValue();
    void saveRowsAsCsvFile();

    // The open data set shown, or null.
    TDataSet* dataSet() const;

    TDBGrid& grid_;
    std::function<void(std::exception_ptr)> errorHandler_;
    QMenu* menu_;
    QAction* copy_;
    QAction* copyRow_;
    QAction* copyAllRows_;
    QAction* viewValue_;
    QAction* saveRows_;
    qint64 copyLimit_ = defaultCopyLimit;
};
