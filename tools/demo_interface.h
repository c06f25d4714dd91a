#pragma once
// The demo's interface folder: the resolution folders "640X480", "800X600" and "1024X768", each
// with the nine 16 x 16 frame tiles "pat1" .. "pat9" (corners top-left, top-right, bottom-right,
// bottom-left, then the left, top, right and bottom edges, then the centre), and the "Sounds"
// folder of the interfaces' sounds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

// A sprite set of `frames` frames of one size, drawn by a function of (frame, x, y) giving
// "r5g5b5" pixels or kRectSprKey; the set's file bytes.
std::string DrawnSpriteSet(int32_t frames, int32_t width, int32_t height,
                           const std::function<uint16_t(int32_t, int32_t, int32_t)> &pixel);

// The resolution folders' names, in width order.
extern const char *const kDemoInterfaceResolutions[3];

// Tile k (1-9) of the frame, as "r5g5b5" pixels, 16 x 16 rows from the top; kRectSprKey where it
// is transparent.
std::string DemoPatternSprBytes(int32_t k);

// The message box template "c8msb": the frame, icon 1, text 2 and buttons 3 and 4.
std::vector<std::string> DemoMessageBoxTemplate();

// The controls screen "ctl8": the title as a BITMAP, a switch, a tab of two pages ("ctl8p1",
// "ctl8p2") with a bar of three tabs, and a list box the screen fills.
std::vector<std::string> DemoControlsTemplate();
std::vector<std::string> DemoControlsPage(int32_t page);
// The size of the demo's ".raw" title, "titre.raw" in the data root.
constexpr uint16_t kDemoRawWidth = 192;
constexpr uint16_t kDemoRawHeight = 144;

// The resolution folders (frame tiles, pointer shapes, message icons, button, switch, tab and list
// box pictures, slider tracks "sldpisteh" / "sldpistev" and cursors "sldcurseurh" / "sldcurseurv",
// step arrows "flechehaut" / "flechebas" with their pressed "...p" forms), the message box and
// controls templates, the ".raw" title and the click sound of Sounds\.
bool WriteDemoInterface(const std::string &interfaceFolder, std::string &error);

} // namespace tools
