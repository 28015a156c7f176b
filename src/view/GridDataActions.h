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
class TField;

// Takes data out of the grid: copying the current cell, the current row or
// all rows as tab-separated text, the current row as an INSERT statement,
// showing a cell's or a row's whole values, and saving all rows as CSV; on
// keys of the grid and on its context menu. Each acts on the current cell
// and row and moves and posts nothing; Set to NULL alone changes the row,
// as typing does. A read-only result's menu starts with why it is.
class GridDataActions : public QObject {
    Q_OBJECT
public:
    GridDataActions(TDBGrid& grid, std::function<void(std::exception_ptr)> errorHandler);

    QAction* copyAction() const { return copy_; }
    QAction* copyRowAction() const { return copyRow_; }
    QAction* copyAllRowsAction() const { return copyAllRows_; }
    QAction* viewValueAction() const { return viewValue_; }
    QAction* saveRowsAction() const { return saveRows_; }
    QAction* copyInsertAction() const { return copyInsert_; }
    QAction* viewRowAction() const { return viewRow_; }
    QAction* setNullAction() const { return setNull_; }
    // The disabled first entry of a read-only result's menu.
    QAction* readOnlyAction() const { return readOnly_; }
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
    void copyRowAsInsert();
    void viewRowValues();
    void setCellNull();
    // The current field where Set to NULL may set it, else null.
    const TField* nullableField() const;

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
    QAction* copyInsert_;
    QAction* viewRow_;
    QAction* setNull_;
    QAction* readOnly_;
    QAction* readOnlySeparator_;
    qint64 copyLimit_ = defaultCopyLimit;
};
