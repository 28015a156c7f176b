#pragma once

#include <QPlainTextEdit>

// The SQL text editor. Qt 6.4 crashes pasting an offer that holds no format
// at all, which is what the X clipboard offers while no program owns it, so
// such an offer pastes nothing.
class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
