/*
 * Turns a cell value into the text and the length line of a dialog when the dialog is built; the
 * accessors later read both back from the widgets. The length line is worked out separately from
 * the shown text, so it gives the full byte count even when the dump stops at its limit. It is
 * also what tells a NULL from an empty value, since both leave the text area blank.
 */
#include "view/ValueWindow.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// A hex dump four times the size of the bytes is no use beyond this.
constexpr size_t dumpedBytes = size_t(1) << 20;

QString lengthOf(const ShownValue& value)
{
    const QLocale locale;
    if (!value.value)
        return QStringLiteral("NULL");
    const qsizetype bytes = qsizetype(value.value->size());
    QString text;
    if (value.binary) {
        text = QStringLiteral("%1 bytes").arg(locale.toString(bytes));
        if (size_t(bytes) > dumpedBytes)
            text += QStringLiteral(" (the first %1 are shown)").arg(locale.toString(qsizetype(dumpedBytes)));
        return text;
    }
    // Counts code points, not UTF-16 units, so a character outside the basic plane counts once:
    // "a" followed by an emoji gives 2 characters, 5 bytes.
    const qsizetype characters = QString::fromUtf8(*value.value).toUcs4().size();
    return QStringLiteral("%1 characters, %2 bytes").arg(locale.toString(characters), locale.toString(bytes));
}

} // namespace

QString hexDump(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const size_t shown = std::min(bytes.size(), dumpedBytes);
    QString dump;
    // A full line takes 8 + 2 + 48 + 1 + 1 + 16 + 1 = 77 characters with its newline, so this
    // reservation spares the string from growing in the loop.
    dump.reserve(qsizetype(shown / 16 + 1) * 78);
    for (size_t start = 0; start < shown; start += 16) {
        dump += QStringLiteral("%1  ").arg(qulonglong(start), 8, 16, QLatin1Char('0')).toUpper();
        QString characters;
        for (size_t index = start; index < start + 16; ++index) {
            if (index < shown) {
                const auto byte = static_cast<unsigned char>(bytes[index]);
                dump += QLatin1Char(digits[byte >> 4]);
                dump += QLatin1Char(digits[byte & 0x0F]);
                dump += QLatin1Char(' ');
                characters += byte >= 0x20 && byte < 0x7F ? QLatin1Char(char(byte)) : QLatin1Char('.');
            } else {
                // Pads a short last line so that its characters stay in the same column: 20 bytes
                // give a second line at offset 00000010 with 4 bytes and 12 blanks.
                dump += QStringLiteral("   ");
            }
            if (index == start + 7)
                dump += QLatin1Char(' ');
        }
        dump += QLatin1Char(' ') + characters + QLatin1Char('\n');
    }
    return dump;
}

ValueWindow::ValueWindow(const ShownValue& value, QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)), length_(new QLabel(lengthOf(value), this))
{
    setObjectName(QStringLiteral("ValueWindow"));
    setWindowTitle(QStringLiteral("Value of %1").arg(value.fieldName));
    text_->setReadOnly(true);
    text_->setUndoRedoEnabled(false);
    if (value.binary) {
        text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
        text_->setPlainText(value.value ? hexDump(*value.value) : QString());
    } else {
        text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        text_->setPlainText(value.value ? QString::fromUtf8(*value.value) : QString());
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(length_, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // A hex dump line is 78 characters wide.
    resize(value.binary ? 700 : 560, 380);
}

QString ValueWindow::valueText() const
{
    return text_->toPlainText();
}

QString ValueWindow::lengthText() const
{
    return length_->text();
}
