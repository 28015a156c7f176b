#pragma once

#include "data/write/ParameterisedSql.h"
#include "odbc/dialect/Dialect.h"

#include <vector>

// The conditions, with each text comparison made exact where the data
// source's own "=" is not: under a collation that ignores case or trailing
// blanks "a = 'x'" also finds a row that another user changed to 'X' or
// 'x '. Such a condition stays (an index still finds the row) and is joined
// by one that compares byte for byte.
std::vector<Condition> exactConditions(const std::vector<Condition>& conditions, const odbc::Dialect& dialect);
