#include "tools/demo_interface.h"

#include "tools/spr_writer.h"
#include "tools/ui_template_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

const char *const kDemoInterfaceResolutions[3] = {"640X480", "800X600", "1024X768"};

namespace {

constexpr int32_t kTile = 16;

// How far the pixel lies inside the frame's outer edge, for tile k; large for the centre.
int32_t Depth(int32_t k, int32_t x, int32_t y) {
    const int32_t left = x, top = y, right = kTile - 1 - x, bottom = kTile - 1 - y;
    switch (k) {
    case 1:
        return std::min(left, top);
    case 2:
        return std::min(right, top);
    case 3:
        return std::min(right, bottom);
    case 4:
        return std::min(left, bottom);
    case 5:
        return left;
    case 6:
        return top;
    case 7:
        return right;
    case 8:
        return bottom;
    default:
        return 100;
    }
}

// The outer corner pixels of the corner tiles are left out, which rounds the frame.
bool CutCorner(int32_t k, int32_t x, int32_t y) {
    const int32_t cx = (k == 2 || k == 3) ? kTile - 1 - x : x;
    const int32_t cy = (k == 3 || k == 4) ? kTile - 1 - y : y;
    return k >= 1 && k <= 4 && cx + cy < 3;
}

} // namespace

std::string DemoPatternSprBytes(int32_t k) {
    SprSet set;
    set.key = kRectSprKey;
    SprFrame frame;
    frame.width = kTile;
    frame.height = kTile;
    for (int32_t y = 0; y < kTile; ++y) {
        for (int32_t x = 0; x < kTile; ++x) {
            uint16_t pixel;
            const int32_t d = Depth(k, x, y);
            if (CutCorner(k, x, y))
                pixel = kRectSprKey;
            else if (d == 0)
                pixel = Rgb555(24, 20, 16);
            else if (d <= 2)
                pixel = Rgb555(200, 168, 96);
            else if (d == 3)
                pixel = Rgb555(64, 48, 24);
            else // the panel, a little lighter towards its top rows
                pixel = Rgb555(40, 48, 80 - (y & 7));
            frame.pixels.push_back(pixel);
        }
    }
    set.frames.push_back(frame);
    return SprBytes(set);
}

bool WriteDemoInterface(const std::string &interfaceFolder, std::string &error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = interfaceFolder;
    fs::create_directories(base / "Sounds", ec);
    if (ec) {
        error = "cannot create " + (base / "Sounds").string() + ": " + ec.message();
        return false;
    }
    for (const char *resolution : kDemoInterfaceResolutions) {
        fs::create_directories(base / resolution, ec);
        if (ec) {
            error = "cannot create " + (base / resolution).string() + ": " + ec.message();
            return false;
        }
        for (int32_t k = 1; k <= 9; ++k) {
            const fs::path file = base / resolution / ("pat" + std::to_string(k) + ".spr");
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const std::string bytes = DemoPatternSprBytes(k);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                error = "cannot write " + file.string();
                return false;
            }
        }
    }
    return true;
}

} // namespace tools
