#pragma once
// The demo installation's decor: the decor script of landscape 1 and the model of its one module,
// "hall" (a floor, a wall and a gate for collisions, an entry box, a camera zone and a camera),
// with the module's packed shadow map.
#include "tools/db_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

std::string DemoDecorScript();
DbFile DemoHallModel();
// The hall's shadow map: kDemoShadowWidth × kDemoShadowHeight cells, lit but for a square in the
// middle.
constexpr uint32_t kDemoShadowWidth = 32;
constexpr uint32_t kDemoShadowHeight = 32;
std::vector<uint8_t> DemoHallShadowBitmap();

// Writes Q001.sdc into the "Script Decor" folder and hall.db and hall.smc into the "Modules Decor"
// folder that the installation's settings file names, below the data root (created when missing).
bool WriteDemoDecor(const std::string &dataRoot, const std::string &iniFile, std::string &error);

} // namespace tools
