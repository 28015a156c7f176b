#pragma once

#include <QString>

class NameList;
class TADOConnection;

// The Connect command after the busy cursor: reconnects with the given
// connection string and lists the tables; fields are emptied.
void connectCommand(TADOConnection& connection, NameList& tableNames, NameList& fieldNames,
                    const QString& connectionString);
