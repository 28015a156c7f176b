/*
 * Shows one value in a dialog: the pane renders it, and the pane's length label sits below, beside
 * a Close button.
 */
#include "view/ValueWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ValueWindow::ValueWindow(const ShownValue& value, QWidget* parent) : QDialog(parent), pane_(new ValuePane(this))
{
    setObjectName(QStringLiteral("ValueWindow"));
    setWindowTitle(QStringLiteral("Value of %1").arg(value.fieldName));
    pane_->showValue(value);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pane_);
    auto* bottom = new QHBoxLayout;
    // The pane leaves this label out of its own layout; stretch 1 gives its wrapping note the
    // spare width.
    bottom->addWidget(pane_->lengthLabel(), 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // A hex dump line is 78 characters wide.
    resize(value.binary ? 700 : 560, 380);
}
