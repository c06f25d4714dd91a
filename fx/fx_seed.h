#pragma once
// Where the effects reseed the process-wide random generator from. Texture sequences reseed it
// at each set-up with the current time; tests put a fixed source in its place so that random
// starts and random sequences come out the same on every run. Main thread only.
#include <cstdint>

// A function answering the seed to use now.
using FXSeedSource = uint32_t (*)();

// Installs the source; null brings back the clock (seconds since the epoch).
void SetFXSeedSource(FXSeedSource source);

// Reseeds the process-wide generator from the installed source.
void ReseedFXRandom();
