// tbotool raster: the span registry as a list, and the test card drawn with one mode key.
#include "host/png.h"
#include "raster/span_registry.h"
#include "tools/commands.h"
#include "tools/raster_card.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tools {

namespace {

// Card prints this text on a bad command line and RunRaster on an unknown one. It is also the
// written description of the scene, so it has to change together with what DrawRasterCard draws.
constexpr const char *kCardUsage =
    "usage: tbotool raster list\n"
    "       tbotool raster card KEY OUT.png [--cpu-features HEX] [--format 565|555] [--depth OUT.raw]\n"
    "The card: a grey ramp (grey x/4 at column x), z 0, a 64 x 64 texture in the target format whose\n"
    "texel (u, v) is red u/2, green v (555: v/2), blue (u + v) & 31, white where u and v are 15 mod 16\n"
    "(the colour key); paletted keys use index (u + 4v) & 255 over a 35-row palette, key index 0;\n"
    "modulation (1, 0.5, 0.25), flat colour 0xFF40C020. A 64 x 64 quad at (8, 8) samples texel\n"
    "(x - 8, y - 8) at pixel (x, y); a triangle, a five-vertex fan and a thin triangle lie outside\n"
    "[0, 80)^2; rows 2 to 120 only. Prints the selected record's name, writes the target as PNG and,\n"
    "with --depth, the z cells (16-bit for a z16 key, else 32-bit, little-endian).\n";

// Prints one line per record: its index in the registry, its processor flags, its mode key and its
// name.
int List() {
    const SpanRoutineRecord *registry = SpanRegistry();
    for (size_t i = 0; i < kSpanRegistrySize; ++i)
        std::printf("%zu 0x%X 0x%X %s\n", i, registry[i].cpuFlags, registry[i].modeKey,
                    SpanRecordName(registry[i]).c_str());
    return 0;
}

// args[0] is "card", args[1] the key, args[2] the PNG path, and options start at args[3]. Returns
// 64 for a bad command line, 1 when an output cannot be written, else 0.
int Card(const std::vector<std::string> &args) {
    if (args.size() < 3) {
        std::fputs(kCardUsage, stderr);
        return 64;
    }
    uint32_t key = 0, features = 0;
    bool format565 = true;
    std::string depthPath;
    if (!ParseHexWord(args[1], key)) {
        std::fprintf(stderr, "tbotool raster card: bad key '%s'\n", args[1].c_str());
        return 64;
    }
    // An option takes its value by moving i on a second time. One that stands last without a
    // value, or whose value does not parse, falls through to the error branch; a repeated option
    // overrides the earlier one.
    for (size_t i = 3; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--cpu-features" && hasValue && ParseHexWord(args[i + 1], features)) {
            ++i;
        } else if (args[i] == "--format" && hasValue && (args[i + 1] == "565" || args[i + 1] == "555")) {
            format565 = args[++i] == "565";
        } else if (args[i] == "--depth" && hasValue) {
            depthPath = args[++i];
        } else {
            std::fprintf(stderr, "tbotool raster card: bad option '%s'\n%s", args[i].c_str(), kCardUsage);
            return 64;
        }
    }
    // Drawing starts only after the whole command line has been accepted, so a bad option leaves
    // no output file behind.
    const RasterCard card = DrawRasterCard(key, features, format565);
    std::printf("%s\n", card.recordName.c_str());
    std::vector<uint8_t> rgba;
    rgba.reserve(card.pixels.size() * 4);
    // The PNG writer gets four bytes per pixel with alpha fixed at 255, which makes a row 128 * 4
    // = 512 bytes.
    for (uint16_t pixel : card.pixels) {
        uint8_t rgb[3];
        PixelToRgb(pixel, format565, rgb);
        rgba.insert(rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
    }
    if (!host::WritePngRgba(args[2], rgba.data(), kRasterCardSize, kRasterCardSize, kRasterCardSize * 4)) {
        std::fprintf(stderr, "tbotool raster card: cannot write '%s'\n", args[2].c_str());
        return 1;
    }
    // The PNG is already written here, so it stays on disk when the depth file fails.
    if (!depthPath.empty()) {
        std::ofstream out(depthPath, std::ios::binary);
        for (uint32_t cell : card.depth) {
            // Shifts fix the byte order whatever the host's. A 16-bit cell 0x1234 gives 34 12 and
            // its two upper bytes are left out, so the file has 32768 bytes for a z16 key and
            // 65536 otherwise.
            const uint8_t bytes[4] = {static_cast<uint8_t>(cell), static_cast<uint8_t>(cell >> 8),
                                      static_cast<uint8_t>(cell >> 16), static_cast<uint8_t>(cell >> 24)};
            out.write(reinterpret_cast<const char *>(bytes), card.depth16 ? 2 : 4);
        }
        // A failed open leaves the stream in its failed state through the loop, so this test also
        // catches a path that could not be opened.
        if (!out) {
            std::fprintf(stderr, "tbotool raster card: cannot write '%s'\n", depthPath.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int RunRaster(const std::vector<std::string> &args) {
    if (!args.empty() && args[0] == "list" && args.size() == 1)
        return List();
    if (!args.empty() && args[0] == "card")
        return Card(args);
    std::fputs(kCardUsage, stderr);
    return 64;
}

} // namespace tools
