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
    // What is known of the new row: the row itself as stored, where the
    // INSERT returns it, else conditions that find it; neither where it
    // cannot be found again (no key, no row identifier, no value the data
    // source made and tells).
    struct Found {
        std::optional<RowValues> stored;
        std::vector<Condition> key;
    };

    NewRowKey(odbc::Connection& connection, const odbc::Dialect& dialect, const RowSetTarget& target);

    // What the INSERT must end with to return the stored row; empty where
    // the row is found another way.
    std::string returningClause() const;

    // The typed key by which the new row would be found, where no better
    // way tells it: the writer checks, in the inserting transaction before
    // the INSERT, that no row holds it already.
    std::optional<std::vector<Condition>> typedKey(const RowValues& sent, const std::vector<bool>& given) const;

    // Run in the inserting transaction right after the INSERT.
    Found find(odbc::Statement& insert, const RowValues& sent, const std::vector<bool>& given,
               bool typedKeyWasFree);

private:
    std::optional<std::vector<Condition>> givenKey(const RowValues& sent, const std::vector<bool>& given,
                                                   size_t* missing) const;
    CellValue queryValue(const std::string& sql);

    odbc::Connection& connection_;
    const odbc::Dialect& dialect_;
    const RowSetTarget& target_;
};
