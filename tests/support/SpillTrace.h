#pragma once

#include <QString>
#include <QStringList>

// Traces of a row store's temporary file in a folder: the names listed in
// the folder, and what a process still holds of files there (its open
// descriptors and its mappings, by /proc/<pid>/fd and /proc/<pid>/maps).
QStringList namesIn(const QString& folder);
QStringList heldFilesIn(const QString& folder, qint64 pid = 0);
