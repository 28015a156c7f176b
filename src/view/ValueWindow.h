#pragma once

#include "view/ValuePane.h"

#include <QDialog>

// A read-only window with one cell's whole value, as a value pane shows it.
class ValueWindow : public QDialog {
    Q_OBJECT
public:
    explicit ValueWindow(const ShownValue& value, QWidget* parent = nullptr);

    // The text shown.
    QString valueText() const { return pane_->valueText(); }
    QString lengthText() const { return pane_->lengthText(); }

private:
    ValuePane* pane_;
};
