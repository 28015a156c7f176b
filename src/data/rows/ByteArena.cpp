#include "data/rows/ByteArena.h"

#include "data/rows/SpillFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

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

std::byte* map(size_t size)
{
    void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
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

ByteArena::ByteArena(size_t residentBudget) : budget_(residentBudget) {}
ByteArena::~ByteArena() = default;
ByteArena::ByteArena(ByteArena&&) noexcept = default;
ByteArena& ByteArena::operator=(ByteArena&&) noexcept = default;

std::byte* ByteArena::allocate(size_t size)
{
    if (size > kOwnChunkLimit) {
        const size_t rounded = roundUp(size, pageSize());
        keepWithinBudget(rounded);
        std::byte* bytes = newChunk(rounded, false);
        chunks_.back().used = rounded;
        return bytes;
    }
    if (size > room_) {
        if (current_ < chunks_.size())
            chunks_[current_].used = roundUp(kChunkSize - room_, pageSize());
        keepWithinBudget(kChunkSize);
        // A small row set never holds more than the pages it touched.
        free_ = newChunk(kChunkSize, !chunks_.empty());
        room_ = kChunkSize;
        current_ = chunks_.size() - 1;
    }
    std::byte* at = free_;
    free_ += size;
    room_ -= size;
    return at;
}

std::byte* ByteArena::newChunk(size_t size, bool hugePages)
{
    // The entries' room first: a chunk once mapped must not be lost to a throw.
    if (chunks_.size() == chunks_.capacity())
        chunks_.reserve(std::max<size_t>(16, 2 * chunks_.capacity()));
    byAddress_.reserve(chunks_.capacity());
    std::byte* bytes = hugePages ? mapAligned(size, kChunkSize) : map(size);
    chunks_.push_back(Chunk{std::unique_ptr<std::byte, Unmap>(bytes, Unmap{size}), size, 0, false});
    const std::pair<const std::byte*, size_t> entry{bytes, chunks_.size() - 1};
    byAddress_.insert(std::upper_bound(byAddress_.begin(), byAddress_.end(), entry), entry);
    // Only advice: where huge pages are off, ordinary pages do.
    if (hugePages)
        madvise(bytes, size, MADV_HUGEPAGE);
    reserved_ += size;
    resident_ += size;
    return bytes;
}

size_t ByteArena::cacheLimit() const
{
    return std::max(budget_ / 8, kChunkSize);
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
    if (!file_)
        file_ = std::make_unique<SpillFile>();
    std::byte* bytes = chunk.bytes.get();
    if (chunk.used > 0)
        file_->moveOnto(bytes, chunk.used);
    // The unused end of the chunk keeps its addresses but gives back its pages.
    if (chunk.used < chunk.size)
        madvise(bytes + chunk.used, chunk.size - chunk.used, MADV_DONTNEED);
    chunk.spilled = true;
    resident_ -= chunk.size;
    // Reads of it count towards the cache from now on.
    if (lastRead_.first == bytes)
        lastRead_ = {nullptr, nullptr};
}

size_t ByteArena::chunkAt(const std::byte* at) const
{
    const auto after = std::upper_bound(byAddress_.begin(), byAddress_.end(), at,
                                        [](const std::byte* address, const auto& entry) { return address < entry.first; });
    if (after == byAddress_.begin())
        return chunks_.size();
    const size_t index = std::prev(after)->second;
    const std::byte* start = chunks_[index].bytes.get();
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
    lastRead_ = {chunk.bytes.get(), chunk.bytes.get() + chunk.size};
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
        madvise(dropped.bytes.get(), dropped.used, MADV_DONTNEED);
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
