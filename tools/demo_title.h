#pragma once
// The demo's title picture: the game's name in the demo's font over a painted dawn, hills and land.
#include <cstdint>
#include <vector>

namespace tools {

// The picture in r5g6b5, rows top to bottom (the splash "Couv" of each display size).
std::vector<uint16_t> DemoTitlePicture(uint32_t width, uint32_t height);

} // namespace tools
