#include "data/rows/ByteArena.h"

#include "data/rows/SpillFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

namespace {

size_t pageSize()
{
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

size_t roundUp(size_t size, size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

// Out of memory, with the reason in words rather than a bare type name.
class MappingFailure : public std::bad_alloc {
public:
    MappingFailure(size_t size, int error)
        : message_("no memory for rows could be mapped (" + std::to_string(size >> 20) + " MB: "
                   + std::strerror(error) + ")")
    {
    }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

std::byte* map(size_t size)
{
    void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (bytes == MAP_FAILED)
        throw MappingFailure(size, errno);
    return static_cast<std::byte*>(bytes);
}

// A mapping of size bytes starting at a multiple of alignment: the excess of
// a larger mapping is given back on both sides.
std::byte* mapAligned(size_t size, size_t alignment)
{
    std::byte* bytes = map(size + alignment);
    const auto address = reinterpret_cast<std::uintptr_t>(bytes);
    const size_t head = roundUp(address, alignment) - address;
    if (head > 0)
        munmap(bytes, head);
    const size_t tail = alignment - head;
    if (tail > 0)
        munmap(bytes + head + size, tail);
    return bytes + head;
}

} // namespace

void ByteArena::Unmap::operator()(std::byte* bytes) const noexcept
{
    munmap(bytes, size);
}

ByteArena::ByteArena(size_t residentBudget, size_t chunkSize) : chunkSize_(chunkSize), budget_(residentBudget) {}
ByteArena::~ByteArena()
{
    finishPrefault();
}
ByteArena::ByteArena(ByteArena&&) noexcept = default;
ByteArena& ByteArena::operator=(ByteArena&&) noexcept = default;

std::byte* ByteArena::allocate(size_t size)
{
    if (size > kOwnChunkLimit) {
        const size_t rounded = roundUp(size, pageSize());
        keepWithinBudget(rounded);
        std::byte* bytes = newChunk(rounded);
        chunks_.back().used = rounded;
        return bytes;
    }
    if (size > room_) {
        if (current_ < chunks_.size())
            chunks_[current_].used = roundUp(chunkSize_ - room_, pageSize());
        keepWithinBudget(chunkSize_);
        free_ = newChunk(chunkSize_);
        room_ = chunkSize_;
        current_ = chunks_.size() - 1;
    }
    std::byte* at = free_;
    free_ += size;
    room_ -= size;
    return at;
}

// The window the next chunk of size bytes is cut from: the last one while
// it has room, else a new one, of one chunk at first and more as the arena
// grows, so that a small row set never holds more than the pages it touched.
ByteArena::Window& ByteArena::windowFor(size_t size)
{
    if (!windows_.empty() && windows_.back().size - windows_.back().used >= size)
        return windows_.back();
    if (windows_.size() == windows_.capacity())
        windows_.reserve(std::max<size_t>(8, 2 * windows_.capacity()));
    const size_t chunks = std::min(kWindowChunks, size_t(1) << std::min<size_t>(windows_.size(), 16));
    const size_t windowSize = std::max(size, chunks * chunkSize_);
    // Past the first window, ask for huge pages: filling a million rows then
    // costs a few dozen page faults instead of tens of thousands.
    const bool hugePages = !windows_.empty();
    std::byte* bytes = hugePages ? mapAligned(windowSize, chunkSize_) : map(windowSize);
    windows_.push_back(Window{std::unique_ptr<std::byte, Unmap>(bytes, Unmap{windowSize}), windowSize, 0,
                              fileReserved_});
    fileReserved_ += windowSize;
    // Only advice: where huge pages are off, ordinary pages do.
    if (hugePages)
        madvise(bytes, windowSize, MADV_HUGEPAGE);
    return windows_.back();
}

void ByteArena::finishPrefault() noexcept
{
    if (prefault_.valid())
        prefault_.wait();
}

void ByteArena::prefaultAhead()
{
    // A thread's work pays only for chunks of megabytes, not the small ones
    // tests use.
    if (chunkSize_ < kChunkSize)
        return;
    const size_t window = windows_.size() - 1;
    const Window& last = windows_.back();
    size_t from = last.used;
    if (prefaultWindow_ == window) {
        // Some chunks are still ready ahead.
        if (prefaultEnd_ >= last.used + kPrefaultChunks / 2 * chunkSize_)
            return;
        from = std::max(from, prefaultEnd_);
    }
    const size_t end = std::min(last.size, last.used + kPrefaultChunks * chunkSize_);
    if (end <= from)
        return;
    // One thread at a time; one still at work is not waited for.
    if (prefault_.valid() && prefault_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    std::byte* bytes = last.bytes.get() + from;
    try {
        prefault_ = std::async(std::launch::async, [bytes, size = end - from] {
            // Only advice: an older kernel's refusal leaves the pages to be
            // cleared when first written.
            madvise(bytes, size, MADV_POPULATE_WRITE);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the pages are cleared when first written.
        return;
    }
    prefaultWindow_ = window;
    prefaultEnd_ = end;
}

std::byte* ByteArena::newChunk(size_t size)
{
    // The entries' room first: a chunk once cut must not be lost to a throw.
    if (chunks_.size() == chunks_.capacity())
        chunks_.reserve(std::max<size_t>(16, 2 * chunks_.capacity()));
    byAddress_.reserve(chunks_.capacity());
    Window& window = windowFor(size);
    std::byte* bytes = window.bytes.get() + window.used;
    chunks_.push_back(Chunk{bytes, size, window.fileOffset + window.used, 0, false});
    window.used += size;
    const std::pair<const std::byte*, size_t> entry{bytes, chunks_.size() - 1};
    byAddress_.insert(std::upper_bound(byAddress_.begin(), byAddress_.end(), entry), entry);
    reserved_ += size;
    resident_ += size;
    if (size == chunkSize_)
        prefaultAhead();
    return bytes;
}

bool ByteArena::goesToFile(size_t size) const
{
    return budget_ != kUnbounded && spillFailure_.empty() && size > kOwnChunkLimit
           && roundUp(size, pageSize()) > cacheLimit();
}

const std::byte* ByteArena::storeInFile(std::span<const std::span<const std::byte>> parts)
{
    size_t size = 0;
    for (const auto& part : parts)
        size += part.size();
    const size_t rounded = roundUp(size, pageSize());
    std::byte* bytes = newChunk(rounded);
    Chunk& chunk = chunks_.back();
    chunk.used = rounded;
    try {
        spill(chunk, parts);
    } catch (const SpillFile::Failure& failure) {
        // The chunk stays in memory; the reader stops on this.
        spillFailure_ = failure.what();
        std::byte* at = bytes;
        for (const auto& part : parts) {
            if (!part.empty())
                std::memcpy(at, part.data(), part.size());
            at += part.size();
        }
    }
    return bytes;
}

size_t ByteArena::cacheLimit() const
{
    return std::max(budget_ / 8, chunkSize_);
}

// Moves the oldest full chunks to the file until the coming chunk fits in
// the budget beside the ones left and the cache of those read back.
void ByteArena::keepWithinBudget(size_t comingBytes)
{
    if (budget_ == kUnbounded || !spillFailure_.empty())
        return;
    const size_t limit = budget_ > cacheLimit() ? budget_ - cacheLimit() : 0;
    for (size_t index = nextToSpill_; index < chunks_.size() && resident_ + comingBytes > limit; ++index) {
        Chunk& chunk = chunks_[index];
        if (chunk.spilled || index == current_)
            continue;
        try {
            spill(chunk);
        } catch (const SpillFile::Failure& failure) {
            // The chunk stays in memory; the reader stops on this.
            spillFailure_ = failure.what();
            return;
        }
    }
    while (nextToSpill_ < chunks_.size() && chunks_[nextToSpill_].spilled)
        ++nextToSpill_;
}

void ByteArena::spill(Chunk& chunk)
{
    // The whole chunk is mapped from the file, so that it joins the mappings
    // of its moved neighbours; its unused end is never read.
    const std::span<const std::byte> used(chunk.bytes, chunk.used);
    spill(chunk, {&used, 1});
}

void ByteArena::spill(Chunk& chunk, std::span<const std::span<const std::byte>> parts)
{
    // The file's mapping is never laid over pages still being made resident.
    finishPrefault();
    if (!file_)
        file_ = std::make_unique<SpillFile>();
    file_->moveOnto(chunk.bytes, parts, chunk.fileOffset, chunk.size);
    chunk.spilled = true;
    resident_ -= chunk.size;
    // Reads of it count towards the cache from now on.
    if (lastRead_.first == chunk.bytes)
        lastRead_ = {nullptr, nullptr};
}

size_t ByteArena::chunkAt(const std::byte* at) const
{
    const auto after = std::upper_bound(byAddress_.begin(), byAddress_.end(), at,
                                        [](const std::byte* address, const auto& entry) { return address < entry.first; });
    if (after == byAddress_.begin())
        return chunks_.size();
    const size_t index = std::prev(after)->second;
    const std::byte* start = chunks_[index].bytes;
    return at < start + chunks_[index].size ? index : chunks_.size();
}

// Keeps the chunks moved to the file that were read last resident, and lets
// the kernel drop the pages of the others: a view into a dropped chunk
// still reads its bytes, which come back from the file.
void ByteArena::touchChunkOf(const std::byte* at) const
{
    const size_t index = chunkAt(at);
    if (index >= chunks_.size())
        return;
    const Chunk& chunk = chunks_[index];
    lastRead_ = {chunk.bytes, chunk.bytes + chunk.size};
    if (!chunk.spilled)
        return;
    const auto cached = std::find(cached_.begin(), cached_.end(), index);
    if (cached != cached_.end()) {
        std::rotate(cached_.begin(), cached, cached + 1);
        return;
    }
    cached_.insert(cached_.begin(), index);
    cachedBytes_ += chunk.used;
    while (cachedBytes_ > cacheLimit() && cached_.size() > 1) {
        const Chunk& dropped = chunks_[cached_.back()];
        madvise(dropped.bytes, dropped.used, MADV_DONTNEED);
        cachedBytes_ -= dropped.used;
        cached_.pop_back();
    }
}

size_t ByteArena::bytesReserved() const
{
    return sizeof(ByteArena) + reserved_ + chunks_.capacity() * sizeof(Chunk)
           + byAddress_.capacity() * sizeof(byAddress_[0]) + cached_.capacity() * sizeof(size_t);
}

size_t ByteArena::bytesSpilled() const
{
    return file_ ? file_->size() : 0;
}
