#pragma once

#include <QString>

// The form in which a table name reaches the table command: a name with a
// blank is bracketed ("Sales Items" → "[Sales Items]", "dbo.Sales Items" →
// "dbo.[Sales Items]", "x y;1" → "[x y];1"); any other name, and a name
// that starts with "[", is passed unchanged.
QString TableCommandName(const QString& tableName);
