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

bool AllZero(const void *block, size_t bytes) {
    const auto *p = static_cast<const uint8_t *>(block);
    return std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; });
}

struct Live {
    uint8_t *block;
    size_t bytes;
    uint8_t mark;
};

// Every live block still holds its own mark: none was handed out twice or overlaps another.
void ExpectMarksIntact(const std::vector<Live> &live) {
    for (const Live &l : live) {
        ASSERT_EQ(l.block[0], l.mark);
        ASSERT_EQ(l.block[l.bytes / 2], l.mark);
        ASSERT_EQ(l.block[l.bytes - 1], l.mark);
    }
}

TEST(HostMemory, BlocksAreAlignedDistinctAndZeroedWhenAskedEvenWhenReused) {
    host::BlockArena arena(4 * kMiB);
    struct Case {
        size_t bytes;
    };
    const Case cases[] = {{1}, {4095}, {4096}, {64 << 10}, {kMiB + 63}, {3 * kMiB}, {9 * kMiB}};
    for (int round = 0; round < 3; ++round) {
        std::vector<Live> live;
        uint8_t mark = 1;
        for (const Case &c : cases) {
            auto *block = static_cast<uint8_t *>(arena.Allocate(c.bytes, true));
            ASSERT_NE(block, nullptr) << c.bytes;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u) << c.bytes;
            EXPECT_TRUE(AllZero(block, c.bytes)) << c.bytes << " bytes, round " << round;
            std::memset(block, mark, c.bytes);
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
    const size_t touched = arena.TouchedBytes();
    EXPECT_TRUE(arena.Free(b));
    EXPECT_TRUE(arena.Free(a));
    // a and b joined: a block of both fits where they were.
    void *both = arena.Allocate(2 * kMiB, false);
    EXPECT_EQ(both, a);
    EXPECT_EQ(arena.TouchedBytes(), touched) << "no new memory was touched";
    EXPECT_TRUE(arena.Free(c));
    EXPECT_TRUE(arena.Free(both));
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
    std::mt19937 random(65);
    std::vector<Live> live;
    for (int step = 0; step < 600; ++step) {
        if (!live.empty() && random() % 3 == 0) {
            const size_t at = random() % live.size();
            ASSERT_TRUE(arena.Free(live[at].block));
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            const size_t bytes = 1 + random() % (3 * kMiB);
            const bool zeroed = random() % 2 == 0;
            auto *block = static_cast<uint8_t *>(arena.Allocate(bytes, zeroed));
            ASSERT_NE(block, nullptr);
            if (zeroed)
                ASSERT_TRUE(AllZero(block, bytes));
            const auto mark = static_cast<uint8_t>(1 + step % 250);
            std::memset(block, mark, bytes);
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
            const size_t bytes = (i % 2) ? 100 + static_cast<size_t>(seed) : host::kLargeBlockMinimum * (1 + i % 5);
            auto *block = static_cast<uint8_t *>(host::AllocateBlock(bytes, true));
            if (!AllZero(block, bytes))
                return false;
            std::memset(block, seed, bytes);
            live.push_back({block, bytes, static_cast<uint8_t>(seed)});
        }
        bool intact = true;
        for (const Live &l : live) {
            intact = intact && l.block[0] == l.mark && l.block[l.bytes - 1] == l.mark;
            host::FreeBlock(l.block);
        }
        return intact;
    };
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
