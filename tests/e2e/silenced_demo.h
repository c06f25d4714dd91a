#pragma once
// What one sound adds to the demo's mix: two headless runs of the demo on the same input, one as
// made and one whose chosen sounds are silent. The null device plays on the fixed-step clock, so
// where the two mixes differ is what the silenced sounds added.
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct SilencedRuns {
    std::vector<int16_t> heard; // the demo as made
    std::vector<int16_t> quiet; // the same run with the sounds silenced
};

// Copies the demo twice into a fresh folder named after `name`, writes every sound file whose name
// without its extension is one of `sounds` as silence in the second copy (each must be found once),
// and runs both, in parallel, for `frames` flips at the fixed step of 33 ms with `input` as their
// input script (none when empty). A failure is a fatal test failure: call it under
// ASSERT_NO_FATAL_FAILURE.
void RunWithAndWithoutSounds(const std::string &name, const std::vector<std::string> &sounds,
                             const std::string &input, int frames, SilencedRuns &runs);

} // namespace e2e
