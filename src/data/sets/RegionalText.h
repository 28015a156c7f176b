#pragma once

#include "data/rows/StoredText.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>
#include <string>

// Texts in the user's regional forms (the default QLocale), and readers for
// what a user types in them.
namespace regional {

// Numbers keep ASCII digits and signs, which the numeric key filter lets the
// user type back; only the decimal separator is regional.
QString numberText(QString cNumber);
// The typed number with the regional decimal separator and minus sign made
// C-locale; nothing when it holds characters no number has.
std::optional<std::string> cNumberText(const QString& typed);
bool isDecimalPoint(QChar character);

// The short date with a four-digit year: a two-digit year would not survive
// the round trip through the cell editor.
QString dateText(QDate date);
// Hours, minutes and seconds.
QString timeText(QTime time);
// The time is left out at exactly midnight.
QString dateTimeText(const stored::Moment& moment);
// The same with every digit of a fraction of a second after the seconds,
// so that the text reads back as the same moment.
QString wholeDateTimeText(const stored::Moment& moment);
QString wholeTimeText(const stored::Moment& moment);

// Readers for the short and long regional forms and the ISO forms; invalid
// results (nothing for date-times) for text that is not one.
QDate readDate(const QString& text);
QTime readTime(const QString& text);
// A time with every digit of its fraction of a second.
std::optional<stored::Moment> readWholeTime(const QString& text);
std::optional<stored::Moment> readDateTime(const QString& text);

} // namespace regional
