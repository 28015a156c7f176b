#include "view/ValueWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ValueWindow::ValueWindow(const ShownValue& value, QWidget* parent) : QDialog(parent), pane_(new ValuePane(this))
{
    setObjectName(QStringLiteral("ValueWindow"));
    setWindowTitle(QStringLiteral("Value of %1").arg(value.fieldName));
<<<<<<< HEAD
    const qsizetype characters = characterCount(value);
    length_->setText(lengthOf(value, characters));
    // The note of a value shown in part is longer than the window is wide.
    length_->setWordWrap(true);
    text_->setReadOnly(true);
    text_->setUndoRedoEnabled(false);
    // Read as the value of its field, with its length, by a screen reader.
    text_->setAccessibleName(windowTitle());
    text_->setAccessibleDescription(length_->text());
    if (value.binary) {
        text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
        text_->setPlainText(value.value ? hexDump(*value.value) : QString());
    } else {
        text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        showText(value.value, characters > shownCharacters);
    }
=======
    pane_->showValue(value);
>>>>>>> grid-menu
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pane_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pane_->lengthLabel(), 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // A hex dump line is 78 characters wide.
    resize(value.binary ? 700 : 560, 380);
}
