/*
 * Turns floating-point column values into text, by way of a binary number where the column type
 * allows it. The SQL type picks a C type, SQLGetData fills a buffer of that type, and the bytes
 * are then formatted at their own precision. Text the server has already produced takes a second
 * path, which parses and formats it again.
 */
#include "data/rows/FloatReading.h"

#include "data/rows/StoredText.h"
#include "odbc/OdbcApi.h"

#include <sqlext.h>

#include <cstring>

namespace floats {

SQLSMALLINT numberType(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    default: return 0;
    }
}

std::string numberText(SQLSMALLINT cType, const void* bytes)
{
    if (cType == SQL_C_FLOAT) {
        float value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return stored::singleText(value);
    }
    double value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return stored::floatText(value);
}

CellValue readValue(odbc::Statement& statement, SQLUSMALLINT number, SQLSMALLINT sqlType, bool asNumbers)
{
    const SQLSMALLINT cType = asNumbers ? numberType(sqlType) : 0;
    if (cType == 0)
        return statement.text(number);
    // The double is only room enough: for SQL_C_FLOAT the driver fills its first four bytes, and
    // numberText() reads just those.
    double value = 0;
    SQLLEN indicator = 0;
    statement.check(odbc::api().SQLGetData(statement.handle(), number, cType, &value, sizeof value, &indicator),
                    "SQLGetData");
    if (indicator == SQL_NULL_DATA)
        return std::nullopt;
    return numberText(cType, &value);
}

std::string shortestText(std::string_view text)
{
    if (const auto value = stored::readFloat(text))
        return stored::floatText(*value);
    return std::string(text);
}

std::string wholeText(std::string_view text, SQLSMALLINT sqlType)
{
    return numberType(sqlType) != 0 ? shortestText(text) : std::string(text);
}

} // namespace floats
