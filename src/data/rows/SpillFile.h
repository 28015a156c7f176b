#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// An unlinked temporary file that takes over memory the row store keeps no
// longer in RAM. Bytes moved to it keep their addresses: the file's part is
// mapped over them, so every pointer and view into them stays valid, and the
// kernel reads them back from the page cache or the disk on demand. The file
// has no name (or loses it at once), so nothing is left behind by a crash.
class SpillFile {
public:
    // The file could not be made or grow: no room left, or no place for it.
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    SpillFile();
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Writes [at, at + size) to the end of the file and maps that part of the
    // file read-only over the same addresses, which must be page-aligned and
    // a mapping of their own; size is a multiple of the page size. Throws
    // Failure and leaves the bytes as they were.
    void moveOnto(std::byte* at, size_t size);
    // Bytes written to the file so far.
    size_t size() const { return size_; }

    // The folder the file goes in: $TMPDIR, else the user's cache folder,
    // else /tmp.
    static std::string folder();

private:
    std::string folder_;
    int descriptor_ = -1;
    size_t size_ = 0;
};
