#pragma once

#include "data/write/ParameterisedSql.h"

#include <string>
#include <vector>

// How a row set's rows are found in their base table: by the primary key,
// by a row identifier fetched as hidden columns, or else by every original
// value that compares exactly.
class RowIdentity {
public:
    enum class Kind { PrimaryKey, RowIdentifier, AllValues };

    // One row-set column that takes part, with the expression that names it
    // in the base table.
    struct Part {
        size_t column;
        std::string expression;
        odbc::ParameterDescription type;
        // A plain comparison as well, by which the data source can seek the
        // row; empty where the expression is one already, or none is exact.
        std::string seek{};
        odbc::ParameterDescription seekType{};
    };

    RowIdentity(Kind kind, std::vector<Part> parts) : kind_(kind), parts_(std::move(parts)) {}

    Kind kind() const { return kind_; }
    const std::vector<Part>& parts() const { return parts_; }
    // Whether the column's value is one the conditions compare.
    bool covers(size_t column) const;
    // The conditions that find the row holding these values (NULL-safe).
    std::vector<Condition> conditions(const RowValues& row) const;

private:
    Kind kind_;
    std::vector<Part> parts_;
};
