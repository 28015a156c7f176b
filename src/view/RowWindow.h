#pragma once

#include "view/DataPresenter.h"

#include <QDialog>

#include <vector>

class QTableWidget;
class ValuePane;

// A read-only window with every field of one row: a list of the fields'
// names, the start of each value and its length, and below it the whole
// value of the field chosen in the list, shown as the value window shows
// one (a huge text in part).
class RowWindow : public QDialog {
    Q_OBJECT
public:
    RowWindow(const QString& title, std::vector<ShownValue> values, QWidget* parent = nullptr);

    QTableWidget* list() const { return list_; }
    ValuePane* pane() const { return pane_; }

private:
    void showField(int index);

    std::vector<ShownValue> values_;
    QTableWidget* list_;
    ValuePane* pane_;
};

// What the list shows of a value: its first line's start, binary as its
// first bytes in hexadecimal, "…" where there is more.
QString valueStart(const ShownValue& value);
