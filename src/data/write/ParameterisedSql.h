#pragma once

#include "data/rows/CellValue.h"
#include "odbc/Statement.h"

#include <string>
#include <vector>

namespace odbc {
class Connection;
}

// "expression = value", or "expression IS NULL" for a NULL value.
struct Condition {
    std::string expression;
    CellValue value;
    odbc::ParameterDescription type;
};

// Statement text with its parameters: every value travels as a parameter,
// bound as text the driver converts to the column's type.
class ParameterisedSql {
public:
    explicit ParameterisedSql(std::string text = {}) : text_(std::move(text)) {}

    ParameterisedSql& operator+=(const std::string& text);
    // Appends "?" for the value.
    void parameter(const CellValue& value, const odbc::ParameterDescription& type);
    // Appends " WHERE " and the conditions joined by " AND ".
    void where(const std::vector<Condition>& conditions);

    const std::string& text() const { return text_; }

    // Prepares, binds and executes on a new statement of the connection.
    odbc::Statement execute(odbc::Connection& connection) const;

private:
    struct Parameter {
        CellValue value;
        odbc::ParameterDescription type;
    };
    std::string text_;
    std::vector<Parameter> parameters_;
};

// The parameter type for values of a result column.
odbc::ParameterDescription parameterType(const odbc::ColumnDescription& column);
