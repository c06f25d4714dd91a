// tbotool d3d render: the device back-end's test mesh drawn on the reference device, as PNG, with
// the device calls written out on request.
#include "host/png.h"
#include "tools/commands.h"
#include "tools/d3d_render.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tools {

namespace {

constexpr const char *kUsage =
    "usage: tbotool d3d render OUT.png [--key HEX] "
    "[--material opaque|alpha|additive|darkening|translucent|none|untextured] [--log CALLS.txt] "
    "[--specular] [--fog RRGGBB]\n";

} // namespace

int RunD3D(const std::vector<std::string> &args) {
    if (args.size() < 2 || args[0] != "render") {
        std::fputs(kUsage, stderr);
        return 64;
    }
    D3DRenderOptions options;
    std::string logPath;
    // Options start after the output path. A branch is taken only when its value is present and
    // parses, so a trailing --key and a --key with bad digits both fall through to the final else,
    // which stops before anything is rendered. Branches that use a value advance i past it.
    for (size_t i = 2; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--key" && hasValue && ParseHexWord(args[i + 1], options.key)) {
            ++i;
        } else if (args[i] == "--material" && hasValue &&
                   ParseD3DTestMaterial(args[i + 1], options.material)) {
            ++i;
        } else if (args[i] == "--log" && hasValue) {
            logPath = args[++i];
        } else if (args[i] == "--specular") {
            // ParseHexWord alone would take a shorter or longer word, so the length test holds the
            // colour to six characters.
            options.specular = true;
        } else if (args[i] == "--fog" && hasValue && args[i + 1].size() == 6 &&
                   ParseHexWord(args[i + 1], options.fogColour)) {
            options.fog = true;
            ++i;
        } else {
            std::fprintf(stderr, "tbotool d3d render: bad option '%s'\n%s", args[i].c_str(), kUsage);
            return 64;
        }
    }
    D3DRenderResult result;
    std::string error;
    if (!RenderD3DTestMesh(options, result, error)) {
        std::fprintf(stderr, "tbotool d3d render: %s\n", error.c_str());
        return 1;
    }
    // Expands 16-bit pixels, 5 bits red, 6 green and 5 blue from the top, to four bytes each.
    // Scaling by 255/31 and 255/63 maps the largest value to exactly 255, which a plain shift
    // would not: 0x8410 holds 16, 32, 16 and becomes 131, 129, 131. Alpha is set opaque because
    // the source has no bits for it.
    std::vector<uint8_t> rgba(result.pixels.size() * 4);
    for (size_t i = 0; i < result.pixels.size(); ++i) {
        const uint32_t p = result.pixels[i];
        rgba[i * 4 + 0] = static_cast<uint8_t>((p >> 11 & 0x1F) * 255 / 31);
        rgba[i * 4 + 1] = static_cast<uint8_t>((p >> 5 & 0x3F) * 255 / 63);
        rgba[i * 4 + 2] = static_cast<uint8_t>((p & 0x1F) * 255 / 31);
        rgba[i * 4 + 3] = 255;
    }
    // The last argument is the row length in bytes. The buffer is sized from result.pixels, so
    // that must hold at least kWidth * kHeight pixels.
    if (!host::WritePngRgba(args[1], rgba.data(), D3DRenderResult::kWidth, D3DRenderResult::kHeight,
                            D3DRenderResult::kWidth * 4)) {
        std::fprintf(stderr, "tbotool d3d render: cannot write '%s'\n", args[1].c_str());
        return 1;
    }
    // The log comes after the image, so a log that cannot be written gives exit code 1 with the
    // PNG already in place.
    if (!logPath.empty()) {
        std::ofstream log(logPath, std::ios::binary | std::ios::trunc);
        log << FormatD3DCallLog(result);
        if (!log) {
            std::fprintf(stderr, "tbotool d3d render: cannot write '%s'\n", logPath.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace tools
