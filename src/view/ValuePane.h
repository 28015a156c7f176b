#pragma once

#include "view/DataPresenter.h"

#include <QWidget>

#include <string_view>

class QLabel;
class WholeValueEdit;

// One value shown whole and read-only: text wrapped, binary as a hex dump,
// and its length in characters and bytes on a label that the window places.
// Of a long text only the start is shown, and the length says so; copying
// all that is shown copies the whole text.
class ValuePane : public QWidget {
    Q_OBJECT
public:
    explicit ValuePane(QWidget* parent = nullptr);

    void showValue(const ShownValue& value);

    // The text shown.
    QString valueText() const;
    QString lengthText() const;
    QLabel* lengthLabel() const { return length_; }

private:
    void showText(const CellValue& value, bool cut);

    WholeValueEdit* text_;
    QLabel* length_;
};

// The length of a value as the pane says it: "NULL", "3 bytes",
// "5 characters, 6 bytes", with a note where only a part is shown.
QString lengthText(const ShownValue& value);

// Sixteen bytes a line: the offset, the bytes in hexadecimal and the
// printable ASCII ones as characters, the others as ".".
QString hexDump(std::string_view bytes);
