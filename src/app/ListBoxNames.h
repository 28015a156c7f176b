#pragma once

#include "catalogue/NameList.h"

class QListWidget;
class QListWidgetItem;

// The table a line of the table list stands for.
ListedTable listedTable(const QListWidgetItem& item);

// A list box as the target of a catalogue listing. During a bulk update the
// list neither repaints nor emits signals, so clearing or filling it never
// counts as the user's selection.
class ListBoxNames : public NameList {
public:
    explicit ListBoxNames(QListWidget& list) : list_(list) {}

    void beginUpdate() override;
    void endUpdate() override;
    void clear() override;
    void append(const QString& name) override;
    void appendTable(const QString& name, const odbc::TableName& location) override;

private:
    QListWidget& list_;
    bool signalsWereBlocked_ = false;
};
