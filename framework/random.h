#pragma once
// The process-wide pseudo-random generator. Every caller in the engine draws from this one
// sequence, never from the C library's rand(), so that results (the hull's jitter in particular)
// are the same on every machine and runtime.
//
// The rule is the classic linear congruential one: state = state * 214013 + 2531011 (mod 2^32),
// and each draw answers (state >> 16) & 0x7FFF, a value from 0 to kEngineRandMax. The state
// starts as 1, as if EngineSrand(1) had been called. Safe to call from any thread; draws from
// several threads interleave in an unspecified order.
#include <cstdint>

constexpr int32_t kEngineRandMax = 0x7FFF;

// Restarts the sequence: the state becomes seed.
void EngineSrand(uint32_t seed);

// The next value of the sequence, 0 to kEngineRandMax.
int32_t EngineRand();
