#pragma once
// Writer of packed pictures (.tgp) and of the demo's screen pictures.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The file's bytes: width, height, 32 bytes (zeros unless given), the packed size, then the
// r5g6b5 pixels (width x height, rows top to bottom) packed with PackLz.
std::string BuildTgpFile(uint32_t width, uint32_t height, const std::vector<uint16_t> &pixels,
                         const std::vector<uint8_t> &header = {});
bool WriteTgpFile(const std::string &path, uint32_t width, uint32_t height,
                  const std::vector<uint16_t> &pixels, std::string &error);

// A recognisable test picture in r5g6b5: a gradient with a border, its colours shifted by `seed`
// so that pictures written with different seeds differ in every pixel.
std::vector<uint16_t> TestPicture565(uint32_t width, uint32_t height, uint32_t seed);
// Writes the pixels as an uncompressed 16-bit TGA (converted to r5g5b5), rows top first.
bool WriteTga565(const std::string &path, uint32_t width, uint32_t height,
                 const std::vector<uint16_t> &pixels, std::string &error);

// The demo's splash pictures below the installation: Screens\800x600\Couv.tgp (the title picture)
// and Couv.tga (a 200 x 150 test picture of seed 9), and Screens\640x480\Couv.tga (the title
// picture); the .tga files on disk, where the engine reads them.
bool WriteDemoPictures(const std::string &dataScreens, const std::string &diskScreens, std::string &error);

} // namespace tools
