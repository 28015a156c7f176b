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
