#pragma once

#include <cstddef>
#include <span>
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

    // Writes the parts one after the other to the file at offset and maps
    // mapped bytes of the file from there read-only over at, which must be
    // page-aligned, as must offset and mapped (at least the parts' bytes).
    // The bytes past the parts are never read. The parts may lie anywhere,
    // at included: a record far wider than the budget is written from its
    // values without ever being whole in memory. Callers give neighbouring
    // addresses neighbouring offsets, so that the kernel joins their
    // mappings into one and a file of any size takes few of the process's
    // mappings. Throws Failure and leaves the bytes at at as they were.
    using Part = std::span<const std::byte>;
    void moveOnto(std::byte* at, std::span<const Part> parts, size_t offset, size_t mapped);
    // Room its folder keeps free: this much, or kReservePercent of its size
    // where that is more. Moving bytes that would leave less fails.
    static constexpr size_t kReserveBytes = size_t(1) << 30;
    static constexpr size_t kReservePercent = 5;

    // Bytes written to the file so far.
    size_t size() const { return size_; }

    // The folder the file goes in: $TMPDIR, else the user's cache folder,
    // else /tmp.
    static std::string folder();

private:
    void punchHole(size_t offset, size_t size);
    void keepReserve(size_t adding) const;

    std::string folder_;
    int descriptor_ = -1;
    size_t size_ = 0;
};
