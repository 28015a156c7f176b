#pragma once

#include <QDate>
#include <QTime>
#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>

// The texts drivers store and take: C-locale numbers, "1"/"0" booleans and
// ISO dates and times. Each reader is strict and returns nothing for a text
// that is not of its kind, so that a caller can fall back to the raw text.
namespace stored {

// A decimal number's digits as written, without exponent.
struct Decimal {
    bool negative = false;
    std::string whole;    // without leading zeros; empty for zero
    std::string fraction; // as written, trailing zeros kept

    bool isZero() const;
    // "12.30" and "12.3" are the same number.
    bool sameNumber(const Decimal& other) const;
};

// A time of day to the nanosecond, on a date for date-times (null for times).
struct Moment {
    QDate date;
    qint64 nanoseconds = 0;

    QTime time() const;
    bool operator==(const Moment& other) const = default;
};

std::optional<qint64> readInteger(std::string_view text);
std::optional<quint64> readUnsigned(std::string_view text);
// Takes "3.5", "1e+20", "1.5E-7", and the infinities drivers may give.
std::optional<double> readFloat(std::string_view text);
// "1"/"0", "t"/"f" and "true"/"false" in any case, and the single bytes 1
// and 0 that a BIT(1) column's driver gives.
std::optional<bool> readBoolean(std::string_view text);
std::optional<Decimal> readDecimal(std::string_view text);
// "yyyy-MM-dd".
std::optional<QDate> readDate(std::string_view text);
// "HH:mm:ss" with an optional fraction of up to nine digits.
std::optional<Moment> readTime(std::string_view text);
// A date and a time separated by a space or 'T'.
std::optional<Moment> readDateTime(std::string_view text);

std::string integerText(qint64 value);
// The shortest text that reads back as the same double, with an exponent
// only below 0.0001 and from 1e16.
std::string floatText(double value);
// The same for a single-precision value.
std::string singleText(float value);
// Sign, whole digits without leading zeros, '.', fraction digits as written.
std::string decimalText(const Decimal& value);
std::string dateText(QDate date);
std::string timeText(QTime time);
// Milliseconds are written only when there are any.
std::string dateTimeText(QDate date, QTime time);
// Every digit of the fraction of a second, trailing zeros left out.
std::string dateTimeText(const Moment& moment);
std::string timeText(const Moment& moment);
// Those digits alone; empty for whole seconds.
std::string fractionDigits(qint64 nanoseconds);

} // namespace stored
