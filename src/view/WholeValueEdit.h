#pragma once

#include <QPlainTextEdit>

#include <functional>

// A read-only text view that may show only the start of a value: copying or
// dragging all of the text shown gives the whole value instead.
class WholeValueEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // Makes the whole value's text when all of the shown text is taken;
    // unset, the selection is taken as it is.
    void setWholeText(std::function<QString()> wholeText);

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    std::function<QString()> wholeText_;
};
