/*
 * Large blocks are cut from big mapped regions and the rest come from the C heap; under
 * AddressSanitizer all use the heap. A region hands out fresh memory upwards from its top and
 * keeps freed ranges below it, by offset, for reuse. Each arena block is recorded by address,
 * which is how FreeBlock tells the two sources apart. One lock guards the arena's records, and
 * regions stay mapped until the arena is destroyed.
 */
#include "host/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define TBO_BLOCKS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TBO_BLOCKS_FROM_HEAP 1
#endif
#endif

namespace host {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = 4096;

// The sum must not wrap, which is why Allocate and NewRegion turn away huge sizes first. With a
// unit of 4096, 5000 becomes 8192.
size_t RoundUp(size_t value, size_t unit) {
    return (value + unit - 1) / unit * unit;
}

#if !defined(TBO_BLOCKS_FROM_HEAP)
BlockArena &Arena() {
    // Never destroyed: blocks may still be freed by objects destroyed at exit.
    static BlockArena *arena = new BlockArena();
    return *arena;
}
#endif

void *HeapBlock(size_t bytes, bool zeroed) {
    // A request for 0 bytes asks for 1, because malloc(0) may return null, which would look like a
    // failure here.
    void *block = zeroed ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

BlockArena::BlockArena(size_t regionBytes) : regionBytes_(RoundUp(std::max(regionBytes, kHugePage), kHugePage)) {}

BlockArena::~BlockArena() {
    for (auto &region : regions_)
        munmap(region->base, region->size);
}

// Allocate calls this with lock_ held. Null means that the size is too large or the system refused
// the mapping.
BlockArena::Region *BlockArena::NewRegion(size_t atLeast) {
    if (atLeast > SIZE_MAX / 2)
        return nullptr;
    const size_t size = std::max(regionBytes_, RoundUp(atLeast, kHugePage));
    // Reserved one huge page larger, then trimmed to a 2 MB boundary at both ends.
    void *raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // For a 2 MB region mapped at 3 MB, the reservation runs from 3 to 7 MB: the region keeps 4 to
    // 6, and both ends are unmapped.
    const uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size)
        munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    // Refused where huge pages are off: the region then simply has ordinary pages.
    madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
    auto region = std::make_unique<Region>();
    region->base = reinterpret_cast<uint8_t *>(aligned);
    region->size = size;
    // Regions are held by pointer, so the Region addresses kept in blocks_ stay valid as regions_
    // grows.
    regions_.push_back(std::move(region));
    return regions_.back().get();
}

void *BlockArena::Allocate(size_t bytes, bool zeroed) {
    if (bytes > SIZE_MAX - kPage)
        return nullptr;
    const size_t length = RoundUp(std::max<size_t>(bytes, 1), kPage);
    std::lock_guard<std::mutex> guard(lock_);
    // The smallest free range that holds the block: memory already resident is used again first.
    Region *best = nullptr;
    std::map<size_t, size_t>::iterator bestRange;
    for (auto &region : regions_) {
        for (auto range = region->free.begin(); range != region->free.end(); ++range) {
            if (range->second >= length && (!best || range->second < bestRange->second)) {
                best = region.get();
                bestRange = range;
            }
        }
    }
    uint8_t *block = nullptr;
    Region *owner = best;
    if (best) {
        const size_t offset = bestRange->first;
        // Taking 8192 bytes from a 12288-byte range at offset 0 leaves 4096 free at offset 8192.
        const size_t left = bestRange->second - length;
        best->free.erase(bestRange);
        if (left)
            best->free.emplace(offset + length, left);
        block = best->base + offset;
        // A reused range still holds old contents. Only the bytes asked for are cleared, not the
        // rest of the last page.
        if (zeroed)
            std::memset(block, 0, bytes);
    } else {
        for (auto &region : regions_) {
            if (region->size - region->top >= length) {
                owner = region.get();
                break;
            }
        }
        if (!owner)
            owner = NewRegion(length);
        if (!owner)
            return nullptr;
        // Never handed out before: still the system's zeros.
        block = owner->base + owner->top;
        owner->top += length;
    }
    blocks_.emplace(reinterpret_cast<uintptr_t>(block), Block{owner, length});
    return block;
}

// False means that the address does not start a live arena block, and nothing has changed.
bool BlockArena::Free(void *block) noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = blocks_.find(reinterpret_cast<uintptr_t>(block));
    if (found == blocks_.end())
        return false;
    Region &region = *found->second.region;
    size_t offset = static_cast<size_t>(static_cast<uint8_t *>(block) - region.base);
    size_t length = found->second.length;
    blocks_.erase(found);
    // Joined with the free ranges on either side.
    auto next = region.free.lower_bound(offset);
    // Freeing 4096 bytes at offset 4096 with a free range at 8192 absorbs that range, so that
    // large requests can fit again.
    if (next != region.free.end() && next->first == offset + length) {
        length += next->second;
        next = region.free.erase(next);
    }
    if (next != region.free.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == offset) {
            // The earlier range grows in place, as its key, the starting offset, does not change.
            previous->second += length;
            return true;
        }
    }
    region.free.emplace_hint(next, offset, length);
    return true;
}

size_t BlockArena::ReservedBytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    size_t total = 0;
    for (const auto &region : regions_)
        total += region->size;
    return total;
}

// Counts up to each region's top, so blocks since freed are still included.
size_t BlockArena::TouchedBytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    size_t total = 0;
    for (const auto &region : regions_)
        total += region->top;
    return total;
}

void *AllocateBlock(size_t bytes, bool zeroed) {
#if !defined(TBO_BLOCKS_FROM_HEAP)
    if (bytes >= kLargeBlockMinimum) {
        // When the arena cannot provide the block, the heap is tried, and that throws
        // std::bad_alloc on failure instead of returning null.
        if (void *block = Arena().Allocate(bytes, zeroed))
            return block;
    }
#endif
    return HeapBlock(bytes, zeroed);
}

void FreeBlock(void *block) noexcept {
    if (!block)
        return;
#if !defined(TBO_BLOCKS_FROM_HEAP)
    // The arena is asked by address because size would not settle it: a large block may have come
    // from the heap.
    if (Arena().Free(block))
        return;
#endif
    std::free(block);
}

} // namespace host
