#pragma once

#include <QString>
#include <QTest>

#include <vector>

// Table and column names that statement text and the catalogue must carry
// unchanged: a blank, both quotes, a back-quote and non-ASCII letters.
struct UnusualName {
    const char* tag;
    QString table;
    QString column;
};

inline std::vector<UnusualName> unusualNames()
{
    return {{"blank", QStringLiteral("Sales Items"), QStringLiteral("unit price")},
            {"quotes", QStringLiteral("it's \"x\""), QStringLiteral("o'col \"q\"")},
            {"back-quote", QStringLiteral("a`b"), QStringLiteral("c`d")},
            {"non-ASCII", QStringLiteral("Straße Zoë"), QStringLiteral("größe")}};
}

// Adds one row per pair to a _data function with the columns "table" and
// "column".
inline void addUnusualNameRows()
{
    for (const UnusualName& name : unusualNames())
        QTest::newRow(name.tag) << name.table << name.column;
}
