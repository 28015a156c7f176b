#pragma once

#include <QString>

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
