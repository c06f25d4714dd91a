// tbotool raw: ".raw" pictures for the interface's bitmap control.
//   raw pack IN.tga OUT.raw [--555]   the picture in "r5g6b5" (or "x1r5g5b5" for 15-bit displays)
#include "framework/utf8.h"
#include "gfx2d/surface.h"
#include "tools/commands.h"
#include "tools/raw_writer.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool raw pack IN.tga OUT.raw [--555]\n", stderr);
    return 64;
}

} // namespace

int RunRaw(const std::vector<std::string> &args) {
    // True only for a fourth argument spelled exactly "--555"; the test below sends another fourth
    // argument to the usage text.
    const bool rgb555 = args.size() == 4 && args[3] == "--555";
    if (args.size() < 3 || args.size() > 4 || args[0] != "pack" || (args.size() == 4 && !rgb555))
        return Usage();
    try {
        std::ifstream file(args[1], std::ios::binary);
        if (!file)
            throw std::runtime_error("cannot open the file");
        CMipSurface rgba;
        LoadTgaAsRgba(file, rgba);
        // The header fields are 16 bits wide, and without this check the casts below would turn a
        // width of 65536 into 0.
        if (rgba.width > 65535 || rgba.height > 65535)
            throw std::runtime_error("a .raw picture holds at most 65535 x 65535 pixels");
        // RawPixelsFromRgba wants its pitch in bytes, hence the factor 4.
        const auto pixels = RawPixelsFromRgba(rgba.data, rgba.width, rgba.height, rgba.pitch * 4, rgb555);
        if (!WriteRaw(args[2], static_cast<uint16_t>(rgba.width), static_cast<uint16_t>(rgba.height), pixels))
            throw std::runtime_error("cannot write " + args[2]);
        return 0;
    } catch (const std::exception &e) {
        // The input path is printed for every failure, which is why the message for a failed write
        // carries the output path itself.
        std::fprintf(stderr, "tbotool raw: %s: %s\n", args[1].c_str(), AnsiToUtf8(e.what()).c_str());
        return 1;
    }
}

} // namespace tools
