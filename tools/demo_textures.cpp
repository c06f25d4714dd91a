#include "tools/demo_textures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace tools {

namespace {

namespace fs = std::filesystem;

void Put16(std::string &out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutColour(std::string &out, uint32_t argb, uint8_t bits) {
    if (bits == 16) {
        Put16(out, ((argb >> 19) & 31) << 10 | ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31));
        return;
    }
    for (uint32_t i = 0; i < bits / 8u; ++i)
        out.push_back(static_cast<char>((argb >> (8 * i)) & 0xFF)); // blue, green, red, alpha
}

bool WriteFile(const fs::path &path, const std::string &bytes, std::string &error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace

std::string TgaPictureBytes(const TgaPicture &picture) {
    const bool paletted = picture.depth == 8;
    std::string out;
    out.push_back(static_cast<char>(picture.imageId.size()));
    out.push_back(paletted ? 1 : 0);
    out.push_back(paletted ? 1 : 2);
    Put16(out, 0);
    Put16(out, paletted ? static_cast<uint32_t>(picture.map.size()) : 0);
    out.push_back(static_cast<char>(paletted ? picture.mapEntryBits : 0));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, picture.width);
    Put16(out, picture.height);
    out.push_back(static_cast<char>(picture.depth));
    out.push_back(static_cast<char>((picture.topDown ? 0x20 : 0) | (picture.depth == 32 ? 8 : 0)));
    out += picture.imageId;
    if (paletted) {
        for (uint32_t colour : picture.map)
            PutColour(out, colour, picture.mapEntryBits);
    }
    for (uint32_t row = 0; row < picture.height; ++row) {
        const uint32_t y = picture.topDown ? row : picture.height - 1u - row;
        for (uint32_t x = 0; x < picture.width; ++x) {
            const size_t at = static_cast<size_t>(y) * picture.width + x;
            const uint32_t value = at < picture.pixels.size() ? picture.pixels[at] : 0;
            for (uint32_t i = 0; i < picture.depth / 8u; ++i)
                out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    }
    return out;
}

bool WriteDemoModelTextures(const std::string &folder, std::string &error) {
    // The hero: a 256-colour ramp from deep blue to warm skin, drawn as horizontal bands with a
    // lighter belt, so that a mip level shows its averaging.
    TgaPicture hero;
    hero.width = hero.height = 64;
    for (uint32_t i = 0; i < 256; ++i)
        hero.map.push_back(0xFF000000u | (i / 2 + 48) << 16 | (i / 3 + 40) << 8 | (200 - i * 3 / 4));
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            hero.pixels.push_back((y >= 28 && y < 34) ? 250u : (y * 4 + ((x / 8 + y / 8) & 1) * 12) & 0xFF);
    // The crate: planks of brown with darker joints every 16 pixels.
    TgaPicture crate;
    crate.width = crate.height = 32;
    crate.depth = 16;
    crate.topDown = true;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const bool joint = x % 16 == 0 || y % 16 == 0 || x == y || x + y == 31;
            const uint32_t r = joint ? 10 : 18 + (y % 4), g = joint ? 6 : 11, b = joint ? 3 : 5;
            crate.pixels.push_back(r << 10 | g << 5 | b);
        }
    const fs::path base(folder);
    std::error_code ec;
    fs::create_directories(base, ec);
    return WriteFile(base / "hero.tga", TgaPictureBytes(hero), error) &&
           WriteFile(base / "crate.tga", TgaPictureBytes(crate), error);
}

bool WriteDemoSceneTextures(const std::string &folder, std::string &error) {
    constexpr uint16_t kSide = 32;
    // The software blob moves each pixel toward its texel by the blob's weight, so any texel
    // lighter than the floor would lighten it: the disc is black, index 0 (the colour key) leaves
    // the floor as it is, and the outer band fades by keying out more texels toward the rim.
    TgaPicture blob;
    blob.width = blob.height = kSide;
    for (uint32_t i = 0; i < 256; ++i)
        blob.map.push_back(i == 0 ? 0xFFFFFFFFu : 0xFF000000u | (255 - i) * 0x010101u);
    static const uint8_t kOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    constexpr float kSolid = 0.6f; // radius fraction inside which every texel darkens
    constexpr float kSoftwareWeight = 104.0f;
    TgaPicture alphaBlob;
    alphaBlob.width = alphaBlob.height = kSide;
    alphaBlob.depth = 32;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - kSide / 2.0f) / (kSide / 2.0f);
            const float dy = (static_cast<float>(y) + 0.5f - kSide / 2.0f) / (kSide / 2.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            const float keep = d >= 1.0f ? 0.0f : std::min(1.0f, (1.0f - d) / (1.0f - kSolid));
            blob.pixels.push_back(keep * 16.0f > static_cast<float>(kOrder[y % 4][x % 4]) ? 255u : 0u);
            // The 3D device's blob is this alpha times the strength: the software blob's weight at
            // full strength (104 of 255) where every texel darkens, fading as its kept texels do.
            alphaBlob.pixels.push_back(static_cast<uint32_t>(keep * kSoftwareWeight + 0.5f) << 24);
        }
    // Opaque black: the 3D device draws a plaque in its texture's colour at the texture's alpha
    // times the plaque's level, so the subtitle box (level 128) darkens by half as in software.
    TgaPicture ramp;
    ramp.width = 8;
    ramp.height = kSide;
    ramp.depth = 32;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < ramp.width; ++x)
            ramp.pixels.push_back(0xFFu << 24);
    const fs::path base(folder);
    std::error_code ec;
    fs::create_directories(base, ec);
    return WriteFile(base / "ombre.tga", TgaPictureBytes(blob), error) &&
           WriteFile(base / "ombreH.tga", TgaPictureBytes(alphaBlob), error) &&
           WriteFile(base / "Plak_ST.tga", TgaPictureBytes(ramp), error);
}

} // namespace tools
