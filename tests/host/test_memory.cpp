/*
 * Checks the block allocator by writing marks into blocks and looking for them later: a mark that
 * changed means two blocks overlapped, and a mark found in a block asked for as zeroed means old
 * memory was handed out uncleared. The first tests drive a BlockArena of their own, covering
 * alignment, joining of freed ranges, refused frees and a random mix. The last one uses the shared
 * AllocateBlock and FreeBlock from several threads, where small and large sizes are mixed.
 */
#include "host/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// Every 64th byte and the last: a block handed out again without clearing shows its old marks
// on every page.
bool AllZero(const void *block, size_t bytes) {
    const auto *p = static_cast<const uint8_t *>(block);
    for (size_t at = 0; at < bytes; at += 64) {
        if (p[at] != 0)
            return false;
    }
    // The empty case is tested first because bytes - 1 would wrap around for zero.
    return bytes == 0 || p[bytes - 1] == 0;
}

// Marks the first, middle and last byte, and every 64th between them.
void Mark(uint8_t *block, size_t bytes, uint8_t mark) {
    for (size_t at = 0; at < bytes; at += 64)
        block[at] = mark;
    // Needs at least one byte. For a block of 1 byte all three positions fall on index 0.
    block[bytes / 2] = mark;
    block[bytes - 1] = mark;
}

// A block not yet freed, with the size asked for and the mark written into it.
struct Live {
    uint8_t *block;
    size_t bytes;
    uint8_t mark;
};

// Every live block still holds its own mark, and no two live blocks share a byte.
void ExpectMarksIntact(const std::vector<Live> &live) {
    for (const Live &l : live) {
        ASSERT_EQ(l.block[0], l.mark);
        ASSERT_EQ(l.block[l.bytes / 2], l.mark);
        ASSERT_EQ(l.block[l.bytes - 1], l.mark);
    }
    // Sorted by address, only neighbours need comparing: each block must end at or before the
    // start of the next, and touching is allowed. The copy keeps the caller's order.
    std::vector<Live> sorted = live;
    std::sort(sorted.begin(), sorted.end(), [](const Live &a, const Live &b) { return a.block < b.block; });
    for (size_t i = 1; i < sorted.size(); ++i)
        ASSERT_LE(sorted[i - 1].block + sorted[i - 1].bytes, sorted[i].block);
}

TEST(HostMemory, BlocksAreAlignedDistinctAndZeroedWhenAskedEvenWhenReused) {
    host::BlockArena arena(4 * kMiB);
    struct Case {
        size_t bytes;
    };
    // Sizes just below and at a page, one that is no multiple of a page, and one of 9 MiB, larger
    // than the 4 MiB given to the arena.
    const Case cases[] = {{1}, {4095}, {4096}, {64 << 10}, {kMiB + 63}, {3 * kMiB}, {9 * kMiB}};
    // From the second round on, memory freed with marks in it is there to be reused, which gives
    // the zero check something to catch.
    for (int round = 0; round < 3; ++round) {
        std::vector<Live> live;
        // Marks run from 1 to 7, never 0, so a leftover cannot pass for cleared memory.
        uint8_t mark = 1;
        for (const Case &c : cases) {
            auto *block = static_cast<uint8_t *>(arena.Allocate(c.bytes, true));
            ASSERT_NE(block, nullptr) << c.bytes;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u) << c.bytes;
            EXPECT_TRUE(AllZero(block, c.bytes)) << c.bytes << " bytes, round " << round;
            Mark(block, c.bytes, mark);
            live.push_back({block, c.bytes, mark++});
        }
        ExpectMarksIntact(live);
        for (const Live &l : live)
            EXPECT_TRUE(arena.Free(l.block));
    }
    EXPECT_EQ(arena.ReservedBytes() % (2 * kMiB), 0u);
}

TEST(HostMemory, FreedRangesAreJoinedAndUsedAgainBeforeNewMemory) {
    host::BlockArena arena(8 * kMiB);
    void *a = arena.Allocate(kMiB, false);
    void *b = arena.Allocate(kMiB, false);
    void *c = arena.Allocate(kMiB, false);
    ASSERT_TRUE(a && b && c);
    // Taken while all three blocks are live, so any later growth means fresh memory was used
    // although the freed 2 MiB would do.
    const size_t touched = arena.TouchedBytes();
    EXPECT_TRUE(arena.Free(a));
    EXPECT_TRUE(arena.Free(b));
    // a and b joined: a block of both fits where they were.
    void *both = arena.Allocate(2 * kMiB, false);
    EXPECT_EQ(both, a);
    EXPECT_EQ(arena.TouchedBytes(), touched) << "no new memory was touched";
    // Nothing of the joined range is left over: a page asked now lies past c, not inside it.
    auto *page = static_cast<uint8_t *>(arena.Allocate(4096, false));
    EXPECT_GE(page, static_cast<uint8_t *>(c) + kMiB);
    EXPECT_TRUE(arena.Free(page));
    EXPECT_TRUE(arena.Free(c));
    EXPECT_TRUE(arena.Free(both));
    // With page, c and both given back, the three first blocks form one free range of 3 MiB
    // starting at a.
    void *all = arena.Allocate(3 * kMiB, true);
    EXPECT_EQ(all, a);
    EXPECT_TRUE(AllZero(all, 3 * kMiB));
    EXPECT_TRUE(arena.Free(all));
}

TEST(HostMemory, ForeignAndDoubleFreesAreRefused) {
    host::BlockArena arena;
    int local = 0;
    EXPECT_FALSE(arena.Free(&local));
    void *block = arena.Allocate(100000, false);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(arena.Free(static_cast<uint8_t *>(block) + 4096)) << "not the start of a block";
    EXPECT_TRUE(arena.Free(block));
    EXPECT_FALSE(arena.Free(block)) << "already given back";
}

TEST(HostMemory, RandomAllocationsNeverOverlap) {
    host::BlockArena arena(4 * kMiB);
    // The fixed seed makes each run repeat the same sequence, so a failure can be reproduced.
    std::mt19937 random(65);
    std::vector<Live> live;
    for (int step = 0; step < 150; ++step) {
        // About one step in three frees a random live block, leaving gaps between the others for
        // later blocks to fill.
        if (!live.empty() && random() % 3 == 0) {
            const size_t at = random() % live.size();
            ASSERT_TRUE(arena.Free(live[at].block));
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            // From 1 byte up to 1.5 MiB.
            const size_t bytes = 1 + random() % (kMiB + kMiB / 2);
            const bool zeroed = random() % 2 == 0;
            auto *block = static_cast<uint8_t *>(arena.Allocate(bytes, zeroed));
            ASSERT_NE(block, nullptr);
            if (zeroed) {
                ASSERT_TRUE(AllZero(block, bytes));
            }
            // The 150 steps give marks 1 to 150, each used once, so a block overwritten by another
            // shows a foreign value.
            const auto mark = static_cast<uint8_t>(1 + step % 250);
            Mark(block, bytes, mark);
            live.push_back({block, bytes, mark});
        }
        ExpectMarksIntact(live);
    }
    for (const Live &l : live)
        EXPECT_TRUE(arena.Free(l.block));
}

TEST(HostMemory, SharedBlocksServeSmallAndLargeSizesFromSeveralThreads) {
    auto work = [](int seed) {
        std::vector<Live> live;
        for (int i = 0; i < 50; ++i) {
            // Odd turns ask for 101 to 104 bytes depending on the thread, even turns for one to
            // five times the large-block minimum.
            const size_t bytes = (i % 2) ? 100 + static_cast<size_t>(seed) : host::kLargeBlockMinimum * (1 + i % 5);
            auto *block = static_cast<uint8_t *>(host::AllocateBlock(bytes, true));
            if (!AllZero(block, bytes))
                return false;
            Mark(block, bytes, static_cast<uint8_t>(seed));
            live.push_back({block, bytes, static_cast<uint8_t>(seed)});
        }
        bool intact = true;
        for (const Live &l : live) {
            // A damaged block does not end the loop, so the remaining blocks are still freed.
            intact = intact && l.block[0] == l.mark && l.block[l.bytes - 1] == l.mark;
            host::FreeBlock(l.block);
        }
        return intact;
    };
    // Each thread writes only its own element and the results are read after the joins, so no lock
    // is needed.
    bool results[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[t] = work(t + 1); });
    for (auto &t : threads)
        t.join();
    for (bool r : results)
        EXPECT_TRUE(r);
    host::FreeBlock(nullptr);
    std::vector<uint8_t, host::BlockAllocator<uint8_t>> pixels(3 * kMiB, 7);
    EXPECT_EQ(pixels[3 * kMiB - 1], 7);
}

} // namespace
