#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class SpillFile;

// Bytes handed out from large chunks and freed only all together. Chunks are
// mapped from the system directly; once a store has outgrown its first
// chunk, the next ones are asked for in huge pages, so that filling a
// million rows costs a few dozen page faults instead of tens of thousands.
//
// The arena keeps within a budget of resident memory: past it, the oldest
// full chunks move to a temporary file at the same addresses (see
// SpillFile), and of the moved chunks only the few last read stay resident.
// Pointers into the arena stay valid however often their chunk moves out and
// is read back, until the arena goes.
//
// Chunks are cut from windows, large mappings of many chunks each, and a
// chunk's place in the file mirrors its place in its window: the moved
// chunks of a window then make one mapping of the file, not one each, and
// the process's limit on mappings is not reached at any size.
class ByteArena {
public:
    static constexpr size_t kChunkSize = size_t(2) << 20;
    // Windows grow from one chunk to this many as the arena grows.
    static constexpr size_t kWindowChunks = 64;
    // Chunks made resident ahead of the one being filled, at most.
    static constexpr size_t kPrefaultChunks = 4;
    // A request above this gets a chunk of its own, so that the room left in
    // the current chunk is not wasted on it.
    static constexpr size_t kOwnChunkLimit = size_t(64) << 10;
    // No budget: every chunk stays in memory.
    static constexpr size_t kUnbounded = SIZE_MAX;

    // chunkSize: a multiple of the page size; tests make it small.
    explicit ByteArena(size_t residentBudget = kUnbounded, size_t chunkSize = kChunkSize);
    ~ByteArena();
    ByteArena(ByteArena&&) noexcept;
    ByteArena& operator=(ByteArena&&) noexcept;

    // Room for size bytes, valid until the arena goes; throws std::bad_alloc
    // (with a message saying why).
    // Never fails for want of disk: the chunk then stays in memory and
    // spillFailure() tells why.
    std::byte* allocate(size_t size);
    // Whether a request of size bytes is too large to stay in memory: it is
    // then given to storeInFile().
    bool goesToFile(size_t size) const;
    // The parts one after the other, in a chunk of their own that goes
    // straight to the file: the chunk's memory is never written, so a value
    // far wider than the budget is not copied whole beside itself. When the
    // file cannot take them, the parts are copied into memory and
    // spillFailure() tells why.
    const std::byte* storeInFile(std::span<const std::span<const std::byte>> parts);
    // Counts the chunks begun so far: bytes of two allocations are adjacent
    // only when this did not change between them.
    size_t chunksBegun() const { return chunks_.size(); }
    // Says that the bytes at this address are read now, so that their chunk
    // is read back and kept among the recently read ones. Cheap when the
    // chunk is the one read last.
    void touch(const std::byte* at) const
    {
        if (at < lastRead_.first || at >= lastRead_.second)
            touchChunkOf(at);
    }

    // Bytes of all chunks and of the arena's own bookkeeping.
    size_t bytesReserved() const;
    // Bytes of the chunks held in memory: those not moved to the file and
    // the moved ones read lately.
    size_t bytesResident() const { return resident_ + cachedBytes_; }
    // Bytes moved to the temporary file.
    size_t bytesSpilled() const;
    // Why chunks could not be moved to the file; empty while they can.
    const std::string& spillFailure() const { return spillFailure_; }

private:
    struct Unmap {
        size_t size = 0;
        void operator()(std::byte* bytes) const noexcept;
    };
    struct Window {
        std::unique_ptr<std::byte, Unmap> bytes;
        size_t size = 0;
        // Bytes cut into chunks so far.
        size_t used = 0;
        // Where the window's bytes go in the file.
        size_t fileOffset = 0;
    };
    struct Chunk {
        std::byte* bytes = nullptr;
        size_t size = 0;
        size_t fileOffset = 0;
        // Bytes handed out, rounded up to whole pages once the chunk is full.
        size_t used = 0;
        bool spilled = false;
    };

    std::byte* newChunk(size_t size);
    Window& windowFor(size_t size);
    void keepWithinBudget(size_t comingBytes);
    void spill(Chunk& chunk);
    void spill(Chunk& chunk, std::span<const std::span<const std::byte>> parts);
    void touchChunkOf(const std::byte* at) const;
    size_t chunkAt(const std::byte* at) const;
    size_t cacheLimit() const;
    void prefaultAhead();
    void finishPrefault() noexcept;

    // The next chunks' pages being made resident on a thread of their own
    // while the current chunk fills, so that the kernel's clearing of fresh
    // pages does not hold up reading. Waited for before a chunk moves to the
    // file or the windows are given back; first of the members, so that a
    // move assignment waits for it before it gives the windows back.
    std::future<void> prefault_;
    // How far the last window is, or is being, made resident.
    size_t prefaultWindow_ = SIZE_MAX;
    size_t prefaultEnd_ = 0;
    size_t chunkSize_ = kChunkSize;
    std::vector<Window> windows_;
    // File offsets given to windows so far.
    size_t fileReserved_ = 0;
    std::vector<Chunk> chunks_;
    // Chunk indexes by start address, for finding the chunk of a pointer.
    std::vector<std::pair<const std::byte*, size_t>> byAddress_;
    std::byte* free_ = nullptr;
    size_t room_ = 0;
    // The chunk small requests are served from; none at first.
    size_t current_ = SIZE_MAX;
    size_t reserved_ = 0;

    size_t budget_ = kUnbounded;
    // Bytes of the chunks not moved to the file.
    size_t resident_ = 0;
    // The oldest chunk that may still be in memory.
    size_t nextToSpill_ = 0;
    std::unique_ptr<SpillFile> file_;
    std::string spillFailure_;

    // Moved chunks read lately, the last read first, and their bytes.
    mutable std::vector<size_t> cached_;
    mutable size_t cachedBytes_ = 0;
    mutable std::pair<const std::byte*, const std::byte*> lastRead_{nullptr, nullptr};
};
