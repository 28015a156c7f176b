#pragma once

#include "odbc/TableName.h"

#include <QString>

#include <optional>

// A table as the table list shows it: the name, and where the catalogue
// found it, which a name alone does not tell where schemas or catalogues
// hold tables of the same name.
struct ListedTable {
    QString name;
    // Absent for a name given without the catalogue's word for it.
    std::optional<odbc::TableName> location;
};

// A plain list of names that a catalogue listing fills: the window's list
// boxes, or a vector in tests.
class NameList {
public:
    virtual ~NameList() = default;
    // Between begin and end the list neither repaints nor reports changes.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    virtual void clear() = 0;
    virtual void append(const QString& name) = 0;
    // A table's line: its name, with where it was found kept for choosing it.
    virtual void appendTable(const QString& name, const odbc::TableName& location) = 0;
};

// Ends a bulk update however the listing ends.
class NameListUpdate {
public:
    explicit NameListUpdate(NameList& list) : list_(list) { list_.beginUpdate(); }
    ~NameListUpdate() { list_.endUpdate(); }
    NameListUpdate(const NameListUpdate&) = delete;
    NameListUpdate& operator=(const NameListUpdate&) = delete;

private:
    NameList& list_;
};
