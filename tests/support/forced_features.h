#pragma once
// Sets the processor feature word for a test's lifetime, so a test can run another processor
// family's code paths on this machine.
#include "framework/clock.h"

#include <cstdint>

class ForcedFeatures {
public:
    explicit ForcedFeatures(uint32_t word) : saved_(gProcessorFeatures) { ForceProcessorFeatures(word); }
    ~ForcedFeatures() { ForceProcessorFeatures(saved_); }
    ForcedFeatures(const ForcedFeatures &) = delete;
    ForcedFeatures &operator=(const ForcedFeatures &) = delete;

private:
    uint32_t saved_;
};
