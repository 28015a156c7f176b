/*
 * Calls the stored function for the whole text only when a copy or drag takes everything shown;
 * other selections go through the base class.
 */
#include "view/WholeValueEdit.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

void WholeValueEdit::setWholeText(std::function<QString()> wholeText)
{
    wholeText_ = std::move(wholeText);
}

QMimeData* WholeValueEdit::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    // The count includes the final paragraph separator: "abc" gives 4, so a full selection ends at
    // 3.
    const bool all = selection.selectionStart() == 0
        && selection.selectionEnd() >= document()->characterCount() - 1;
    if (!wholeText_ || !selection.hasSelection() || !all)
        return QPlainTextEdit::createMimeDataFromSelection();
    // The clipboard or the drag owns it.
    auto* data = new QMimeData;
    data->setText(wholeText_());
    return data;
}
