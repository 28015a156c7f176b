#pragma once

#include "view/DataPresenter.h"

#include <QDialog>

#include <string_view>

class QLabel;
class QPlainTextEdit;

// A read-only window with one cell's whole value: text wrapped, binary as a
// hex dump, and the value's length in characters and bytes.
class ValueWindow : public QDialog {
    Q_OBJECT
public:
    explicit ValueWindow(const ShownValue& value, QWidget* parent = nullptr);

    QString valueText() const;
    QString lengthText() const;

private:
    QPlainTextEdit* text_;
    QLabel* length_;
};

// Sixteen bytes a line: the offset, the bytes in hexadecimal and the
// printable ASCII ones as characters, the others as ".".
QString hexDump(std::string_view bytes);
