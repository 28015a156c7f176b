#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

// Traces of a row store's temporary file in a folder: the names listed in
// the folder, and what a process still holds of files there (its open
// descriptors and its mappings, by /proc/<pid>/fd and /proc/<pid>/maps).
QStringList namesIn(const QString& folder);
QStringList heldFilesIn(const QString& folder, qint64 pid = 0);
// Bytes on disk of the files in a folder the process holds open, named or
// not (a sparse file counts what was written only).
qint64 heldFileBytesIn(const QString& folder);

// While it lives, temporary files of the process go to a folder of its own
// ($TMPDIR).
class SpillFolder {
public:
    SpillFolder();
    ~SpillFolder();
    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

// While it lives, files of the process cannot grow past a size: writes
// beyond fail as they do on a full disk (with EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};
