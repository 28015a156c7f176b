#pragma once

#include <QString>

#include <sql.h>

// The kinds of field a row set's columns become.
enum class FieldType {
    String,
    WideString,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Decimal,
    Boolean,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    Memo,
    Blob,
    Guid,
};

// The field type for a column of this ODBC SQL type; types without a kind of
// their own are shown and edited as text.
FieldType fieldTypeFor(SQLSMALLINT sqlType);

bool isNumeric(FieldType type);
// Numbers, booleans, dates and times: shown and typed in a regional form that
// differs from the data source's text of them.
bool hasRegionalForm(FieldType type);
bool isIntegral(FieldType type);
// Long text, long binary and binary fields never show their contents.
bool showsTypeNameOnly(FieldType type);
// Fixed, variable and long binary: values that are bytes rather than text.
bool isBinary(FieldType type);
// "(Memo)" for a null value, "(MEMO)" otherwise; empty for other kinds.
QString typeNameText(FieldType type, bool isNull);
