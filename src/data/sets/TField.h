#pragma once

#include "data/rows/CellValue.h"
#include "data/sets/FieldType.h"

#include <QLocale>
#include <QString>
#include <Qt>

#include <sql.h>

// One field of a data set: a visible column of its row set, with the column's
// type, and the conversions between stored values and the texts the grid
// shows and takes. Numbers, dates and times use the default QLocale (the
// user's regional settings unless a test sets another).
class TField {
public:
    TField(const QString& name, FieldType type, SQLSMALLINT sqlType, size_t size,
           SQLSMALLINT decimalDigits, size_t column, bool readOnly);

    const QString& FieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    SQLSMALLINT sqlType() const { return sqlType_; }
    // The declared size in characters (text) or digits (decimal).
    size_t size() const { return size_; }
    SQLSMALLINT decimalDigits() const { return decimalDigits_; }
    // The field's column in the row set (hidden columns count too).
    size_t column() const { return column_; }
    bool ReadOnly() const { return readOnly_; }
    // An integer column that holds no negative values, and as many more
    // positive ones (UNSIGNED).
    bool isUnsigned() const { return unsigned_; }
    void setUnsigned(bool isUnsigned) { unsigned_ = isUnsigned; }
    // Whether the column may hold NULL, as far as the driver tells: a
    // driver that does not know says it may.
    bool nullable() const { return nullable_; }
    void setNullable(bool nullable) { nullable_ = nullable; }
    // Width of the grid column, in characters of the cell font.
    int DisplayWidth() const;
    Qt::Alignment alignment() const;
    // Not read-only, and of a kind whose value is edited as text.
    bool canEdit() const;

    // What a grid cell shows: regional numbers and dates, "True"/"False",
    // "(MEMO)"-style names for long and binary kinds, empty for NULL.
    QString displayText(const CellView& cell) const;
    // The text the cell editor opens with, and what Copy gives: the cell's
    // text, with a time's or date-time's fraction of a second whole.
    QString editText(const CellView& cell) const;
    // Converts the editor's text into a stored value. Throws Exception with
    // the field's message ("'x' is not a valid integer value for field 'id'").
    CellValue valueFromText(const QString& text) const;
    // Whether the cell editor may take this typed character (the numeric key
    // filter); other kinds take every character.
    bool isValidChar(QChar character) const;
    // Whether two stored values mean the same typed value ("1.0" and "1" in a
    // number field).
    bool sameValue(const CellValue& a, const CellValue& b) const;

private:
    QString name_;
    FieldType type_;
    SQLSMALLINT sqlType_;
    size_t size_;
    SQLSMALLINT decimalDigits_;
    size_t column_;
    bool readOnly_;
    bool unsigned_ = false;
    bool nullable_ = true;
};
