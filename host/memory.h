#pragma once
// Large blocks (surfaces, depth maps, decode buffers): carved out of 2 MB-aligned regions the
// system is asked to back with huge pages, so that loading a level takes one fault per 2 MB
// instead of one per 4 KB page, and a block freed during the load is handed out again without
// new faults. Small blocks go to the ordinary heap. Where the system refuses a region, or the
// program runs under the address sanitizer (which must see every block to check it), every block
// comes from the ordinary heap. Thread-safe.
//
// Memory taken by the regions is kept for later blocks, not returned to the system: the resident
// size stays at the peak of the large blocks in use.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace host {

// Blocks below this size are left to the ordinary heap.
constexpr size_t kLargeBlockMinimum = size_t(64) << 10;

// A block of `bytes` bytes (zeroed when asked), aligned as the heap aligns (16 bytes); a large
// one from the regions to a page. Never null: throws std::bad_alloc when no memory is left.
void *AllocateBlock(size_t bytes, bool zeroed);
// Gives back a block of AllocateBlock (null is ignored).
void FreeBlock(void *block) noexcept;

// The regions themselves, for the functions above and for tests.
class BlockArena {
public:
    // Regions are reserved `regionBytes` at a time (rounded up to 2 MB), or bigger for a bigger block.
    explicit BlockArena(size_t regionBytes = size_t(32) << 20);
    ~BlockArena();
    BlockArena(const BlockArena &) = delete;
    BlockArena &operator=(const BlockArena &) = delete;

    // Null when the system gives no region.
    void *Allocate(size_t bytes, bool zeroed);
    // False when the block is not one of this arena's (nothing is done then).
    bool Free(void *block) noexcept;
    // Bytes reserved from the system, and bytes handed out at least once (what can be resident).
    size_t ReservedBytes() const;
    size_t TouchedBytes() const;

private:
    struct Region {
        uint8_t *base = nullptr;
        size_t size = 0;
        // Bytes below `top` were handed out at least once; above it the system's zeros are intact.
        size_t top = 0;
        // Free ranges below `top`: offset -> length.
        std::map<size_t, size_t> free;
    };
    struct Block {
        Region *region;
        size_t length;
    };
    Region *NewRegion(size_t atLeast);

    mutable std::mutex lock_;
    size_t regionBytes_;
    std::vector<std::unique_ptr<Region>> regions_;
    std::map<uintptr_t, Block> blocks_;
};

// An allocator for containers of large buffers.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U> &) noexcept {}
    T *allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T *>(AllocateBlock(n * sizeof(T), false));
    }
    void deallocate(T *p, size_t) noexcept { FreeBlock(p); }
    template <class U>
    bool operator==(const BlockAllocator<U> &) const noexcept {
        return true;
    }
};

} // namespace host
