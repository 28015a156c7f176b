#pragma once

#include "data/write/ParameterisedSql.h"
#include "odbc/dialect/Dialect.h"

#include <optional>
#include <string>
#include <vector>

namespace odbc {
class Connection;
}
struct RowSetTarget;

// Finds a row the writer has just added, so that it can be read back and
// changed again at once. ODBC has no call for a new row's key: each data
// source has its own SQL.
class NewRowKey {
public:
    NewRowKey(odbc::Connection& connection, const odbc::Dialect& dialect, const RowSetTarget& target);

    // What the INSERT must end with to return the key; empty where the key
    // is read another way.
    std::string returningClause() const;

    // Conditions that find the new row, read in the inserting transaction
    // right after the INSERT; empty when the row cannot be found again (no
    // key, or one the data source made and does not tell).
    std::vector<Condition> find(odbc::Statement& insert, const RowValues& sent, const std::vector<bool>& given);

private:
    std::vector<Condition> returned(odbc::Statement& insert) const;
    std::optional<std::vector<Condition>> givenKey(const RowValues& sent, const std::vector<bool>& given,
                                                   size_t* missing) const;
    CellValue queryValue(const std::string& sql);

    odbc::Connection& connection_;
    const odbc::Dialect& dialect_;
    const RowSetTarget& target_;
};
