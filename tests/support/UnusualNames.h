#pragma once

#include <QString>
#include <QTest>

// Table and column names that statement text and the catalogue must carry
// unchanged: a blank, both quotes, a back-quote and non-ASCII letters.
// Adds one row per pair to a _data function with the columns "table" and
// "column".
inline void addUnusualNameRows()
{
    QTest::newRow("blank") << QStringLiteral("Sales Items") << QStringLiteral("unit price");
    QTest::newRow("quotes") << QStringLiteral("it's \"x\"") << QStringLiteral("o'col \"q\"");
    QTest::newRow("back-quote") << QStringLiteral("a`b") << QStringLiteral("c`d");
    QTest::newRow("non-ASCII") << QStringLiteral("Straße Zoë") << QStringLiteral("größe");
}
