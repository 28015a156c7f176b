#include "view/CellEditor.h"

#include "data/TField.h"
#include "view/DataSetModel.h"

#include <QApplication>
#include <QKeyEvent>

CellEditor::CellEditor(const TField& field, QWidget* parent) : QLineEdit(parent), field_(field)
{
    setFrame(false);
    setAlignment(field.alignment());
}

void CellEditor::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool control = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool textKey = !control && !event->text().isEmpty() && event->text().at(0).isPrint();
    const bool staysHere = textKey || key == Qt::Key_Backspace || (key == Qt::Key_Delete && !control)
                           || ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home
                                || key == Qt::Key_End)
                               && !control);
    if (!staysHere) {
        emit gridKeyPressed(event);
        return;
    }
    if (textKey) {
        for (const QChar character : event->text()) {
            if (!field_.isValidChar(character)) {
                QApplication::beep();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CellEditor::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        emit focusLeft(QApplication::focusWidget());
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const
{
    const auto* model = qobject_cast<const DataSetModel*>(index.model());
    const TField* field = model ? model->field(index.column()) : nullptr;
    if (!field)
        return nullptr;
    auto* editor = new CellEditor(*field, parent);
    emit editorCreated(editor);
    return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || line->isModified())
        return;
    line->setText(index.data(Qt::EditRole).toString());
}

bool CellDelegate::eventFilter(QObject* object, QEvent* event)
{
    // The editor and the grid handle keys and focus themselves.
    return QObject::eventFilter(object, event);
}
