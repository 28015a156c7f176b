#pragma once

#include "odbc/dialect/Dialect.h"

#include <vector>

namespace odbc::dialects {

// Each kind's object, in a file of its own. A new kind is a new file,
// declared and listed here.
const Dialect& sqlite();
const Dialect& postgreSql();
const Dialect& mariaDb();
// For every driver that none of the recognised kinds claims.
const Dialect& other();

inline const std::vector<const Dialect*>& recognised()
{
    static const std::vector<const Dialect*> kinds{&sqlite(), &postgreSql(), &mariaDb()};
    return kinds;
}

} // namespace odbc::dialects
