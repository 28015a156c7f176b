#pragma once

#include "catalogue/NameList.h"

#include <QString>

class TADOConnection;

// Replaces the list with the names of the data source's tables and views
// (and system tables when admitted), in the order the driver gives them.
void ListTableNames(TADOConnection& connection, NameList& list, bool systemTables);

// Replaces the list with the column names of the table of exactly this name,
// in the catalogue and schema it was listed from where known.
void ListFieldNames(TADOConnection& connection, const ListedTable& table, NameList& list);
void ListFieldNames(TADOConnection& connection, const QString& tableName, NameList& list);
