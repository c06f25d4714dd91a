#include "framework/random.h"

#include <atomic>

namespace {

std::atomic<uint32_t> gRandState{1};

uint32_t NextState(uint32_t state) {
    return state * 214013u + 2531011u;
}

} // namespace

void EngineSrand(uint32_t seed) {
    gRandState.store(seed, std::memory_order_relaxed);
}

int32_t EngineRand() {
    uint32_t state = gRandState.load(std::memory_order_relaxed);
    uint32_t next = NextState(state);
    // One step per draw even when two threads race: the loser retries from the winner's state.
    while (!gRandState.compare_exchange_weak(state, next, std::memory_order_relaxed))
        next = NextState(state);
    return static_cast<int32_t>((next >> 16) & 0x7FFF);
}
