/*
 * Reseeds the process-wide random generator from a replaceable source; the clock serves at start
 * and after a null.
 */
#include "fx/fx_seed.h"

#include "framework/random.h"

#include <ctime>

namespace {

uint32_t ClockSeed() {
    return static_cast<uint32_t>(std::time(nullptr));
}

FXSeedSource currentSource = &ClockSeed;

} // namespace

void SetFXSeedSource(FXSeedSource source) {
    currentSource = source ? source : &ClockSeed;
}

void ReseedFXRandom() {
    EngineSrand(currentSource());
}
