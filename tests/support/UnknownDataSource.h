#pragma once

#include <QString>

// Connection strings that name no data source the driver manager knows, as
// rows of a QTest data table with the column "connectionString": the
// window's start text "DSN=", an empty text and an unknown name.
void addUnknownDataSourceRows();

// The driver manager's message for each of them (a message box adds a full
// stop).
extern const QString noDataSourceMessage;
