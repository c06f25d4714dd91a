#include "tools/demo_textures.h"
#include "tools/demo_models.h"

#include <algorithm>
#include <array>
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

TgaPicture DemoPersonTexture(const std::array<uint32_t, 8> &patchColours) {
    // 256 colours: patch p has the 32 shades p * 32 + 0..31 of its colour. Shade 0 of patch 0 is
    // index 0, the colour key, which a person's texel never uses: every texel is opaque. The weave
    // uses shades 10 to 28 only; the skin's shades 1 to 9 are the face's: the eyes and the lips.
    constexpr uint32_t kEye = 2, kLips = 7;
    TgaPicture picture;
    picture.width = 64;
    picture.height = 128;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t colour = patchColours[i / 32];
        const float level = 0.72f + 0.4f * static_cast<float>(i % 32) / 31.0f;
        uint32_t entry = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
            float value = static_cast<float>(colour >> shift & 0xFF) * level;
            if (i >= 1 && i < 6) // the eyes: a dark brown
                value = static_cast<float>(0x2A1C14 >> shift & 0xFF);
            else if (i >= 6 && i < 10) // the lips: the skin reddened and darkened
                value = static_cast<float>(colour >> shift & 0xFF) * (shift == 16 ? 0.85f : 0.5f);
            entry |= std::min(255u, static_cast<uint32_t>(value)) << shift;
        }
        picture.map.push_back(entry);
    }
    // Patches of 16 x 32 texels, four across (tools/demo_models.cpp): the eight of the clothes in the
    // first two rows, each a soft weave of its shades with a lighter band across the middle, and the
    // face in the third. The face runs from the chin (row 0 of the patch) to the top of the forehead
    // (row 31), its middle at column 8.
    const auto woven = [](uint32_t patch, uint32_t x, uint32_t y) {
        const uint32_t weave = ((x + y) % 4 == 0 ? 6 : 0) + ((x * 7 + y * 3) % 5);
        const uint32_t band = (y % 32 >= 14 && y % 32 < 18) ? 8 : 0;
        return patch * 32 + std::clamp<uint32_t>(10 + weave + band, 1, 31);
    };
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint32_t patch = (y / 32) * 4 + x / 16;
            if (patch < 8) {
                picture.pixels.push_back(woven(patch, x, y));
                continue;
            }
            // The face patch (and skin where no patch is used): skin without the band.
            const uint32_t row = y % 32, column = x % 16;
            uint32_t texel = 14 + (x * 7 + y * 3) % 3;
            if (patch == 8) {
                const bool eye = (row == 17 || row == 18) && (column == 6 || column == 9);
                const bool brow = row == 20 && (column == 5 || column == 6 || column == 9 || column == 10);
                const bool mouth = row == 10 && (column == 7 || column == 8);
                if (eye)
                    texel = kEye;
                else if (mouth)
                    texel = kLips;
                else if (brow || row >= 23)
                    texel = woven(5, x, y) - 4; // the hair's shades: brows and the fringe
            }
            picture.pixels.push_back(texel);
        }
    return picture;
}

bool WriteDemoModelTextures(const std::string &folder, std::string &error) {
    // The door: planks (the "shirt" patch), braces ("belt"), the frame ("cloak") and iron ("trim").
    const TgaPicture door = DemoPersonTexture(
        {0x907050, 0x9A6A3A, 0x5A3A1E, 0x706050, 0x404040, 0x606060, 0x6E6258, 0x303030});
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
    // Every person's look (tools/demo_models.h).
    for (PersonLook look : AllPersonLooks())
        if (!WriteFile(base / (PersonLookName(look) + ".tga"), TgaPictureBytes(DemoPersonTexture(PersonLookColours(look))),
                       error))
            return false;
    return WriteFile(base / "porte.tga", TgaPictureBytes(door), error) &&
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
