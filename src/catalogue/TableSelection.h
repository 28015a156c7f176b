#pragma once

#include "catalogue/NameList.h"

#include <QString>

#include <optional>

class TADOTable;
class TDataSource;

// The command for a table chosen in the table list, after the busy cursor:
// lists the table's columns, then shows the table, opened by the exact name,
// through the data source. With no table chosen the field list is emptied and
// the table closed, and the data source left alone. A failed column listing
// stops the command before the table or the data source is touched; a failed
// opening leaves the new columns listed and the table closed but bound.
// A listed table opens exactly the table its line was listed from.
void selectTable(const std::optional<ListedTable>& chosen, NameList& fieldNames, TADOTable& table,
                 TDataSource& dataSource);
void selectTable(const std::optional<QString>& tableName, NameList& fieldNames, TADOTable& table,
                 TDataSource& dataSource);
