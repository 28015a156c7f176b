#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

class TField;

// The one-line editor laid over the current cell. It keeps Left, Right, Home,
// End, the text keys and the clipboard and undo keys every line edit has;
// every other key goes to the grid. In a numeric cell a character the field
// does not take, typed or pasted, beeps and is dropped.
class CellEditor : public QLineEdit {
    Q_OBJECT
public:
    CellEditor(const TField& field, QWidget* parent);

    // Whether the key is one the editor handles rather than the grid.
    static bool isEditorKey(const QKeyEvent& event);
    // Pastes the clipboard when the field takes all of its text; beeps
    // and keeps the text otherwise.
    void pasteChecked();

signals:
    void gridKeyPressed(QKeyEvent* event);
    void focusLeft(QWidget* newFocus);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab is the grid's: it never moves the focus out of the cell.
    bool focusNextPrevChild(bool) override { return false; }
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // False, with the beep, when a character of the text is not the field's.
    bool takes(const QString& text) const;

    const TField& field_;
};

// Makes the grid's editors; writing their text into the data set is the
// grid's business, so none of the delegate's own committing happens.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // Leaves text the user typed alone when the row repaints.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

signals:
    void editorCreated(CellEditor* editor) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
