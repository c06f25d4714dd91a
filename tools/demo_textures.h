#pragma once
// Texture files: an uncompressed TGA writer for every kind the texture loader reads, and the
// demo's textures made with it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct TgaPicture {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 8;            // bits per pixel: 8 (indices into the map), 16 ("r5g5b5"), 24, 32
    std::vector<uint32_t> map;    // 0xAARRGGBB colours, for 8-bit pictures
    uint8_t mapEntryBits = 24;    // 16, 24 or 32
    std::vector<uint32_t> pixels; // width x height, rows from the top: indices or pixel values
    bool topDown = false;         // rows stored top first (descriptor bit 0x20)
    std::string imageId;          // stored after the header when not empty
};

// The file's bytes, uncompressed (image type 1 for 8-bit pictures, else 2); rows stored in the
// order asked. Alpha bits of 32-bit pictures (descriptor bits 0-3) are declared as 8.
std::string TgaPictureBytes(const TgaPicture &picture);

// A person's texture (8-bit, 64 x 128, 256-entry map, bottom-up): eight patches of the given
// colours (skin, shirt, belt, legs, boots, hair, cloak, trim) in 32 shades each, and below them a
// face of the skin with dark eyes, brows and a fringe of the hair, and lips; no texel is index 0,
// the colour key.
TgaPicture DemoPersonTexture(const std::array<uint32_t, 8> &patchColours);
// The demo's model textures, written into the folder: every person's look's ("hero.tga",
// "compagnon.tga", "guide.tga", ...: tools/demo_models.h), the doors' "porte.tga" (the same layout), and "crate.tga" (16-bit "r5g5b5", top-down).
bool WriteDemoModelTextures(const std::string &folder, std::string &error);
// The scene's textures, written into the folder: "ombre.tga" (8-bit radial blob, index 0 around
// it), "ombreH.tga" (32-bit blob in the alpha channel) and "Plak_ST.tga" (32-bit alpha ramp).
bool WriteDemoSceneTextures(const std::string &folder, std::string &error);

} // namespace tools
