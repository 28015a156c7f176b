#pragma once

#include "catalogue/NameList.h"

#include <QStringList>

// A name list for tests that records how it was updated.
class VectorNames : public NameList {
public:
    QStringList names;
    int updatesBegun = 0;
    int updatesEnded = 0;

    void beginUpdate() override { ++updatesBegun; }
    void endUpdate() override { ++updatesEnded; }
    void clear() override
    {
        names.clear();
        locations.clear();
    }
    void append(const QString& name) override { names << name; }
    // Where each table of names was listed from, in the same order.
    QList<odbc::TableName> locations;
    void appendTable(const QString& name, const odbc::TableName& location) override
    {
        names << name;
        locations << location;
    }
};
