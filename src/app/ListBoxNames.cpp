#include "app/ListBoxNames.h"

#include <QListWidget>

void ListBoxNames::beginUpdate()
{
    list_.setUpdatesEnabled(false);
    signalsWereBlocked_ = list_.blockSignals(true);
}

void ListBoxNames::endUpdate()
{
    list_.blockSignals(signalsWereBlocked_);
    list_.setUpdatesEnabled(true);
    // A list filled anew shows its first line, whatever was scrolled before.
    list_.scrollToTop();
}

void ListBoxNames::clear()
{
    list_.clear();
}

void ListBoxNames::append(const QString& name)
{
    list_.addItem(name);
}

namespace {

constexpr int kLocationRole = Qt::UserRole + 1;

} // namespace

void ListBoxNames::appendTable(const QString& name, const odbc::TableName& location)
{
    auto* item = new QListWidgetItem(name, &list_);
    item->setData(kLocationRole, QStringList{QString::fromStdString(location.catalog),
                                             QString::fromStdString(location.schema),
                                             QString::fromStdString(location.table)});
}

ListedTable listedTable(const QListWidgetItem& item)
{
    ListedTable listed{item.text(), std::nullopt};
    const QStringList parts = item.data(kLocationRole).toStringList();
    if (parts.size() == 3)
        listed.location = odbc::TableName{parts[0].toStdString(), parts[1].toStdString(), parts[2].toStdString()};
    return listed;
}
