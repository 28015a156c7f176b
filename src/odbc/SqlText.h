#pragma once

#include <sql.h>

#include <string>

namespace odbc {

// ODBC takes text as non-const SQLCHAR* even where it only reads it.
inline SQLCHAR* sqlText(const std::string& value)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(value.c_str()));
}

} // namespace odbc
