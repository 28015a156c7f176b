#pragma once

#include "view/DataPresenter.h"

#include <QDialog>

#include <string_view>

class QLabel;
class WholeValueEdit;

// A read-only window with one cell's whole value: text wrapped, binary as a
// hex dump, and the value's length in characters and bytes. Of a long text
// only the start is shown, and the length says so; copying all that is
// shown copies the whole text.
class ValueWindow : public QDialog {
    Q_OBJECT
public:
    explicit ValueWindow(const ShownValue& value, QWidget* parent = nullptr);

    // The text shown.
    QString valueText() const;
    QString lengthText() const;

private:
    void showText(const CellValue& value, bool cut);

    WholeValueEdit* text_;
    QLabel* length_;
};

// Sixteen bytes a line: the offset, the bytes in hexadecimal and the
// printable ASCII ones as characters, the others as ".".
QString hexDump(std::string_view bytes);
