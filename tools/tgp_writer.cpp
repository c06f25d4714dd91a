/*
 * Builds packed r5g6b5 pictures and 16-bit TGA files in memory, then hands the finished bytes to
 * WriteFileBytes. The packed form is assembled front to back in one string, with numbers and
 * pixels little-endian whatever the machine. The demo pictures combine both writers with a
 * generated title or a computed gradient, and a failed step is reported through the caller's error
 * string.
 */
#include "tools/tgp_writer.h"

#include "gfx2d/surface.h"
#include "gfx2d/tga.h"
#include "tools/demo_title.h"
#include "tools/file_out.h"
#include "tools/smc_writer.h"

#include <bit>
#include <cstring>
#include <sstream>

namespace tools {

namespace {
// Low byte first: 800 (0x320) becomes 20 03 00 00.
void PutU32(std::string &bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(v >> (8 * i)));
}
} // namespace

std::string BuildTgpFile(uint32_t width, uint32_t height, const std::vector<uint16_t> &pixels,
                         const std::vector<uint8_t> &header) {
    std::string bytes;
    PutU32(bytes, width);
    PutU32(bytes, height);
    // A shorter header is padded with zeros and a longer one cut, so the packed size stays at
    // offset 40 and the packed data at 44.
    for (size_t i = 0; i < 32; ++i)
        bytes.push_back(static_cast<char>(i < header.size() ? header[i] : 0));
    // The packed stream holds the pixels as little-endian words: on a little-endian machine that is
    // their own memory, with no copy.
    std::vector<uint8_t> raw;
    const uint8_t *data = reinterpret_cast<const uint8_t *>(pixels.data());
    if constexpr (std::endian::native != std::endian::little) {
        raw.resize(pixels.size() * 2);
        for (size_t i = 0; i < pixels.size(); ++i) {
            raw[2 * i] = static_cast<uint8_t>(pixels[i]);
            raw[2 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        }
        data = raw.data();
    }
    // Packs the whole vector without comparing its length with width x height; the caller keeps
    // them equal.
    const std::vector<uint8_t> packed = PackLz(data, pixels.size() * 2);
    PutU32(bytes, static_cast<uint32_t>(packed.size()));
    bytes.append(reinterpret_cast<const char *>(packed.data()), packed.size());
    return bytes;
}

bool WriteTgpFile(const std::string &path, uint32_t width, uint32_t height,
                  const std::vector<uint16_t> &pixels, std::string &error) {
    return WriteFileBytes(path, BuildTgpFile(width, height, pixels), error);
}

std::vector<uint16_t> TestPicture565(uint32_t width, uint32_t height, uint32_t seed) {
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Adding 4 to x avoids width - 4, which would wrap round for widths below 4. The
            // border is white whatever the seed.
            bool border = x < 4 || y < 4 || x + 4 >= width || y + 4 >= height;
            // At x 100, y 75 of a 200 x 150 picture with seed 9: red 15 + 9 = 24, green 31 + 18 =
            // 49, blue 68 % 32 = 4, giving 0xC624.
            uint32_t r = border ? 31 : (x * 31 / (width ? width : 1) + seed) % 32;
            uint32_t g = border ? 63 : (y * 63 / (height ? height : 1) + 2 * seed) % 64;
            uint32_t b = border ? 31 : (seed * 7 + 5) % 32;
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
        }
    }
    return pixels;
}

bool WriteTga565(const std::string &path, uint32_t width, uint32_t height,
                 const std::vector<uint16_t> &pixels, std::string &error) {
    CMemSurface surface;
    // The pixels are const but the surface is attached to writable memory, hence a copy that lives
    // until the TGA is built.
    std::vector<uint16_t> copy = pixels;
    surface.Attach(static_cast<int32_t>(width), static_cast<int32_t>(height),
                   CPixelFormat(16, kPixelRgb, 0, 0xF800, 0x07E0, 0x001F, 0), copy.data());
    std::ostringstream stream(std::ios::binary);
    WriteTga(stream, surface);
    if (!stream) {
        error = "cannot build " + path;
        return false;
    }
    return WriteFileBytes(path, stream.str(), error);
}

// Stops at the first failure, whose text is left in error; pictures written before it stay on
// disk.
bool WriteDemoPictures(const std::string &dataScreens, const std::string &diskScreens, std::string &error) {
    // The title for each display size; the 800 x 600 folder's small .tga is only shown when its
    // packed picture is missing.
    return WriteTgpFile(dataScreens + "/800x600/Couv.tgp", 800, 600, DemoTitlePicture(800, 600), error) &&
           WriteTga565(diskScreens + "/800x600/Couv.tga", 200, 150, TestPicture565(200, 150, 9), error) &&
           WriteTga565(diskScreens + "/640x480/Couv.tga", 640, 480, DemoTitlePicture(640, 480), error);
}

} // namespace tools
