#pragma once

#include <QPointer>
#include <QTableView>

#include <exception>
#include <functional>

#include "view/CellEditor.h"
class DataSetModel;
class IndicatorHeader;
class QScrollBar;
class TDataSet;
class TDataSource;
class TField;

// The data grid: shows the data set its data source binds and edits it. Every
// move, edit, insert and delete goes through the data set; the view follows
// the data set's current row. Failures go to the error handler and leave the
// row, its state and the typed text as they were.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const { return dataSource_; }
    void setDataSource(TDataSource* source);

    void setErrorHandler(std::function<void(std::exception_ptr)> handler);
    // Asks before a row is deleted; true deletes.
    void setDeleteConfirmation(std::function<bool()> confirmation);

    // The open cell editor, if any.
    CellEditor* cellEditor() const { return editor_; }
    // The logical column of the current cell.
    int currentColumn() const { return column_; }
    // The vertical scroll bar the user sees: it stands at the current
    // record among all records, and moving it moves the current row.
    QScrollBar* rowScrollBar() const { return rowBar_; }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // No drag selection: one current cell only.
    void mouseMoveEvent(QMouseEvent*) override {}
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    enum class EditorStart { SelectAll, CaretAtEnd };

    void guarded(const std::function<void()>& action);
    void handleKey(QKeyEvent* event);
    bool leftByControlTab(const QKeyEvent& event);
    void moveRows(qsizetype distance);
    void down();
    void tab(bool forward);
    void moveColumn(int visualColumn);
    void escape();
    void insertRow();
    void deleteRow();
    void typeInto(QKeyEvent* event);
    // Makes the cell current; a click on the current cell opens its editor
    // when edit is set.
    void clickCell(const QModelIndex& index, bool edit);
    void clickIndicator(int row);
    void followRowBar();
    void showCurrentOnRowBar();
    void keepRowsInPlace(qsizetype by);
    void leaveGrid(QWidget* newFocus);

    // Writes the editor's text into the current field when it was changed;
    // throws the field's message and keeps the text when it cannot.
    void writeCell();
    void openEditor(EditorStart start);
    void closeCellEditor();
    void startRowEditing();
    bool editable(const TField* field) const;
    std::vector<int> tabStops() const;

    void syncCurrent();
    // The current cell is drawn highlighted only while the grid, or its
    // cell editor, has the keyboard focus.
    bool hasGridFocus() const;
    void showHighlight();
    void applyDefaultColumns();

    TDataSet* dataSet() const;
    const TField* currentField() const;

    QPointer<TDataSource> dataSource_;
    DataSetModel* model_;
    IndicatorHeader* indicator_;
    QScrollBar* rowBar_;
    QPointer<CellEditor> editor_;
    int column_ = 0;
    bool syncing_ = false;
    std::function<void(std::exception_ptr)> errorHandler_;
    std::function<bool()> confirmDelete_;
};
