#pragma once
// The demo's interface folder: the resolution folders "640X480", "800X600" and "1024X768", each
// with the nine 16 x 16 frame tiles "pat1" .. "pat9" (corners top-left, top-right, bottom-right,
// bottom-left, then the left, top, right and bottom edges, then the centre), and the "Sounds"
// folder of the interfaces' sounds.
#include <cstdint>
#include <string>

namespace tools {

// The resolution folders' names, in width order.
extern const char *const kDemoInterfaceResolutions[3];

// Tile k (1-9) of the frame, as "r5g5b5" pixels, 16 x 16 rows from the top; kRectSprKey where it
// is transparent.
std::string DemoPatternSprBytes(int32_t k);

bool WriteDemoInterface(const std::string &interfaceFolder, std::string &error);

} // namespace tools
