#pragma once

#include "odbc/Statement.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace odbc {
class Connection;
}

// An input parameter of the query's statement; its value is always NULL.
struct QueryParameter {
    // Empty for a "?" typed by the user.
    QString name;
    // Unset when the driver did not describe it.
    std::optional<odbc::ParameterDescription> type;
};

// Prepares the text on a statement of its own and reads the driver's
// description of each parameter; one the driver cannot describe has the type
// SQL_UNKNOWN_TYPE. Throws the driver's error.
std::vector<odbc::ParameterDescription> describeParameters(odbc::Connection& connection,
                                                           const std::string& text);

// One parameter per named reference, typed when the driver described exactly
// as many; without references, the driver's own unnamed parameters.
std::vector<QueryParameter> queryParameters(const QStringList& names,
                                            const std::vector<odbc::ParameterDescription>& described);

// Binds every parameter as NULL: with its described type, or as plain
// character data when undescribed.
void bindNullParameters(odbc::Statement& statement, const std::vector<QueryParameter>& parameters);
