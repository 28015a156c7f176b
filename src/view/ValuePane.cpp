#include "view/ValuePane.h"

#include "view/ValueText.h"
#include "view/WholeValueEdit.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// A hex dump four times the size of the bytes is no use beyond this.
constexpr size_t dumpedBytes = size_t(1) << 20;
// Text shown at most: laying it out takes about 0.1 s, and as long again
// each time the window's width changes.
constexpr qsizetype shownCharacters = 200000;
// Wrapping at word boundaries takes time with the square of a run without
// one; past this run the shown text wraps anywhere.
constexpr qsizetype longestWrappedRun = 10000;

// Characters of a text value; nothing for NULL and binary.
qsizetype characterCount(const ShownValue& value)
{
    return value.value && !value.binary ? valuetext::characterCount(*value.value) : 0;
}

QString lengthOf(const ShownValue& value, qsizetype characters)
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
    text = QStringLiteral("%1 characters, %2 bytes").arg(locale.toString(characters), locale.toString(bytes));
    if (characters > shownCharacters)
        text += QStringLiteral(" (the first %1 are shown; copying all of them copies the whole value)")
                    .arg(locale.toString(shownCharacters));
    return text;
}

} // namespace

QString lengthText(const ShownValue& value)
{
    return lengthOf(value, characterCount(value));
}

QString hexDump(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const size_t shown = std::min(bytes.size(), dumpedBytes);
    QString dump;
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
                dump += QStringLiteral("   ");
            }
            if (index == start + 7)
                dump += QLatin1Char(' ');
        }
        dump += QLatin1Char(' ') + characters + QLatin1Char('\n');
    }
    return dump;
}

ValuePane::ValuePane(QWidget* parent) : QWidget(parent), text_(new WholeValueEdit(this)), length_(new QLabel(this))
{
    // The note of a value shown in part is longer than the window is wide.
    length_->setWordWrap(true);
    length_->setTextFormat(Qt::PlainText);
    text_->setReadOnly(true);
    text_->setUndoRedoEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
}

void ValuePane::showValue(const ShownValue& value)
{
    const qsizetype characters = characterCount(value);
    length_->setText(lengthOf(value, characters));
    // Read as the value of its field, with its length, by a screen reader.
    text_->setAccessibleName(QStringLiteral("Value of %1").arg(value.fieldName));
    text_->setAccessibleDescription(length_->text());
    text_->setWholeText({});
    if (value.binary) {
        text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
        text_->setPlainText(value.value ? hexDump(*value.value) : QString());
    } else {
        text_->setFont(font());
        text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        showText(value.value, characters > shownCharacters);
    }
}

void ValuePane::showText(const CellValue& value, bool cut)
{
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (!value) {
        text_->setPlainText(QString());
        return;
    }
    const QString shown = valuetext::firstCharacters(*value, shownCharacters);
    if (cut) {
        // The rest stays for copying.
        const auto whole = std::make_shared<const std::string>(*value);
        text_->setWholeText([whole] { return QString::fromStdString(*whole); });
    }
    if (valuetext::hasUnbrokenRun(shown, longestWrappedRun))
        text_->setWordWrapMode(QTextOption::WrapAnywhere);
    text_->setPlainText(shown);
}

QString ValuePane::valueText() const
{
    return text_->toPlainText();
}

QString ValuePane::lengthText() const
{
    return length_->text();
}
