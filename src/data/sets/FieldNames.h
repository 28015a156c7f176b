#pragma once

#include <QString>
#include <QStringList>

// Field names for a row set's column names, in order: an unnamed column
// becomes "COLUMN1", "COLUMN2", ...; a name an earlier field already has
// (ignoring case) gets "_1", "_2", ... until it is free.
QStringList fieldNames(const QStringList& columnNames);
