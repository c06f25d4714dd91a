// Model textures: a material's texture file read into the texture's memory surface in the opaque
// format, with a mip chain for mip-mapped materials, the white stand-in for a missing file, and
// damaged files reported by name.
#include "framework/data_roots.h"
#include "geometry/mesh_object.h"
#include "geometry/model_db.h"
#include "gfx2d/surface.h"
#include "gfx2d/tga.h"
#include "platform/display_format.h"
#include "scene3d/texture_lib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

CPixelFormat Format(uint32_t code) {
    CPixelFormat format;
    return format.SetFromCode(code);
}

// Low byte first, the order of the TGA header's 16-bit fields.
void Put16(std::string &bytes, uint16_t v) {
    bytes.push_back(static_cast<char>(v));
    bytes.push_back(static_cast<char>(v >> 8));
}

// An uncompressed 8-bit paletted TGA with a 24-bit colour map (entries stored blue, green, red);
// `pixels` row by row from the top, stored top-down or bottom-up.
std::string PalettedTga(uint16_t width, uint16_t height, const std::vector<uint32_t> &map,
                        const std::vector<uint8_t> &pixels, bool topDown) {
    // Writes an 18-byte header, the colour map at three bytes an entry, then one index byte per
    // pixel. A 4 x 4 picture with two colours is 18 + 6 + 16 = 40 bytes.
    std::string t;
    t.push_back(0); // no image ID
    t.push_back(1); // colour map present
    t.push_back(1); // paletted, raw
    Put16(t, 0);
    Put16(t, static_cast<uint16_t>(map.size()));
    t.push_back(24);
    Put16(t, 0);
    Put16(t, 0);
    Put16(t, width);
    Put16(t, height);
    t.push_back(8);
    // Bit 0x20 tells the reader that the first stored row is the top one; it must agree with the
    // row order written below.
    t.push_back(topDown ? 0x20 : 0);
    for (uint32_t rgb : map) {
        // The map holds 0xRRGGBB values, so taking the low byte first gives blue, green, red:
        // 0xFF0000 is stored as 00 00 FF.
        t.push_back(static_cast<char>(rgb));
        t.push_back(static_cast<char>(rgb >> 8));
        t.push_back(static_cast<char>(rgb >> 16));
    }
    for (uint16_t row = 0; row < height; ++row) {
        // Bottom-up files begin with the last row: at height 2, stored row 0 is picture row 1. The
        // caller sees the same picture either way.
        const uint16_t y = topDown ? row : static_cast<uint16_t>(height - 1 - row);
        for (uint16_t x = 0; x < width; ++x)
            t.push_back(static_cast<char>(pixels[static_cast<size_t>(y) * width + x]));
    }
    return t;
}

uint16_t Pixel16(CSurfaceDesc &surface, int32_t x, int32_t y) {
    return reinterpret_cast<const uint16_t *>(surface.Row(y))[x];
}

// The texture file is read from slot 2. Slot 0 gets a different name, so a loader that used the
// wrong slot would not find the file.
DbMaterial MaterialNaming(const std::string &file, uint32_t flags = 0) {
    DbMaterial material;
    material.maps[0] = "mat";
    material.maps[2] = file;
    material.flags = flags;
    return material;
}

// One data root on the disk, with software drawing switched on so that LoadMaterialTexture fills
// the memory surface. Software3D is global and is put back after each test.
class MaterialTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        base_ = fs::temp_directory_path() / ("tbo_tex_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(base_ / "hd");
        SetBigFileMode(false);
        ClearDataRoots();
        ASSERT_TRUE(AddDataRoot((base_ / "hd").string().append("/").c_str()));
        savedSoftware_ = Software3D;
        Software3D = 1;
    }
    void TearDown() override {
        Software3D = savedSoftware_;
        ClearDataRoots();
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    void Put(const std::string &name, const std::string &bytes) {
        fs::path p = base_ / "hd" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The folder prefix is why the tests put their files under "Tex/". Format 138 is the opaque
    // one that the tests expect back. Every call builds a new library, so two loads in one test do
    // not share an instance.
    CTextureLib Lib(uint8_t forceSoftware = 0) const {
        return CTextureLib(Format(138), Format(140), "Tex\\", forceSoftware);
    }

    fs::path base_;
    uint8_t savedSoftware_ = 1;
};

// One picture size with its material flags, and the number of mip levels expected for them.
struct MipCase {
    uint16_t width;
    uint16_t height;
    uint32_t flags;
    uint32_t levels;
};

class MaterialTextureLevels : public MaterialTextureTest, public ::testing::WithParamInterface<MipCase> {};

TEST_P(MaterialTextureLevels, MipMappedMaterialsGetOneLevelFewerThanTheHalvingsOfTheShorterSide) {
    const MipCase &c = GetParam();
    // Every pixel has index 1, red; only the size and the flags matter to this test.
    Put("Tex/p.tga", PalettedTga(c.width, c.height, {0, 0xFF0000},
                                 std::vector<uint8_t>(static_cast<size_t>(c.width) * c.height, 1), true));
    CModelTexture texture;
    Lib().LoadMaterialTexture(MaterialNaming("p.tga", c.flags), texture);
    EXPECT_EQ(texture.surface.levelCount, c.levels);
    EXPECT_EQ(texture.surface.width, c.width);
    EXPECT_EQ(texture.surface.height, c.height);
    EXPECT_EQ(texture.surface.format, Format(138));
}

// The shorter side decides, in either direction: 64 can be halved 6 times, giving 5 levels with
// short sides 64, 32, 16, 8 and 4. A side of 8 gives 2 and a side of 4 gives 1. A side of 2 would
// give 0 but still has its one base level. Without the flag there is one level at any size.
INSTANTIATE_TEST_SUITE_P(Sizes, MaterialTextureLevels,
                         ::testing::Values(MipCase{256, 64, kTextureMipMapped, 5},
                                           MipCase{64, 256, kTextureMipMapped, 5},
                                           MipCase{8, 8, kTextureMipMapped, 2},
                                           MipCase{4, 4, kTextureMipMapped, 1},
                                           MipCase{2, 16, kTextureMipMapped, 1}, MipCase{256, 64, 0, 1}));

TEST_F(MaterialTextureTest, PalettedTextureIsConvertedThroughItsColourMapAndBothRowOrdersAgree) {
    const std::vector<uint32_t> map = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // The second row is the first one reversed, so a missed flip would swap red and blue in the
    // corners.
    const std::vector<uint8_t> pixels = {1, 2, 3, 3, 2, 1};
    Put("Tex/top.tga", PalettedTga(3, 2, map, pixels, true));
    Put("Tex/bottom.tga", PalettedTga(3, 2, map, pixels, false));
    CModelTexture top, bottom;
    Lib().LoadMaterialTexture(MaterialNaming("top.tga"), top);
    Lib().LoadMaterialTexture(MaterialNaming("bottom.tga"), bottom);
    EXPECT_EQ(top.name, "top.tga");
    EXPECT_EQ(Pixel16(top.surface, 0, 0), 0xF800);
    EXPECT_EQ(Pixel16(top.surface, 1, 0), 0x07E0);
    EXPECT_EQ(Pixel16(top.surface, 2, 0), 0x001F);
    EXPECT_EQ(Pixel16(top.surface, 0, 1), 0x001F);
    // The top-down result was checked against known colours above, so equality is enough to prove
    // the bottom-up one.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel16(top.surface, x, y), Pixel16(bottom.surface, x, y));
}

TEST_F(MaterialTextureTest, TrueColourTextureIsConvertedIntoTheOpaqueFormat) {
    CMipSurface picture;
    picture.Create(2, 1, Format(136));
    reinterpret_cast<uint16_t *>(picture.Row(0))[0] = 0x7C00; // red in "r5g5b5"
    reinterpret_cast<uint16_t *>(picture.Row(0))[1] = 0x001F;
    std::ostringstream out(std::ios::binary);
    WriteTga(out, picture);
    Put("Tex/t.tga", out.str());
    CModelTexture texture;
    // The material asks for mip maps, but a height of 1 cannot be halved, so only the base level
    // is made.
    Lib().LoadMaterialTexture(MaterialNaming("t.tga", kTextureMipMapped), texture);
    EXPECT_EQ(texture.surface.levelCount, 1u);
    // Red moves from bits 10-14 to bits 11-15, so 0x7C00 becomes 0xF800; blue has the same place
    // in both formats.
    EXPECT_EQ(Pixel16(texture.surface, 0, 0), 0xF800);
    EXPECT_EQ(Pixel16(texture.surface, 1, 0), 0x001F);
}

TEST_F(MaterialTextureTest, MissingFileGivesTheWhiteStandIn) {
    CModelTexture texture;
    // False reports the missing file, yet the surface is filled, so a caller that ignores the
    // result still has something to draw.
    EXPECT_FALSE(Lib().LoadSoftware(MaterialNaming("none.tga"), texture.surface));
    // The size checks are fatal because the loops below read 32 x 32 pixels and would run past a
    // smaller surface.
    ASSERT_EQ(texture.surface.width, 32);
    ASSERT_EQ(texture.surface.height, 32);
    EXPECT_EQ(texture.surface.levelCount, 1u);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(Pixel16(texture.surface, x, y), 0xFFFF);
}

TEST_F(MaterialTextureTest, WithTheDeviceDrawingOnlyTheForceSoftwareByteLoadsTheMemoryCopy) {
    Put("Tex/p.tga", PalettedTga(2, 2, {0, 0xFF0000}, {1, 1, 1, 1}, true));
    // Set before either load, so the two libraries differ only in their force-software byte.
    // TearDown restores the saved value.
    Software3D = 0;
    CModelTexture deviceOnly, forced;
    Lib(0).LoadMaterialTexture(MaterialNaming("p.tga"), deviceOnly);
    Lib(1).LoadMaterialTexture(MaterialNaming("p.tga"), forced);
    // The name is recorded even when no memory copy is made; the null data pointer is what shows
    // that the pixels were skipped.
    EXPECT_EQ(deviceOnly.name, "p.tga");
    EXPECT_EQ(deviceOnly.surface.data, nullptr);
    EXPECT_EQ(forced.surface.width, 2);
    EXPECT_EQ(Pixel16(forced.surface, 1, 1), 0xF800);
}

TEST_F(MaterialTextureTest, TruncatedTextureTakesTheStandInAndIsReportedByName) {
    std::string file = PalettedTga(4, 4, {0, 0xFF0000}, std::vector<uint8_t>(16, 1), true);
    // The 40-byte file loses 5 bytes: header and colour map are whole, but only 11 of the 16 pixel
    // indices remain, so the fault shows up only in the pixels.
    file.resize(file.size() - 5);
    Put("Tex/cut.tga", file);
    CModelTexture texture;
    // Unlike a damaged 2D picture, which throws, a damaged texture returns false and leaves its
    // message in LastTextureProblem, with the folder prefix in the name.
    EXPECT_FALSE(Lib().LoadSoftware(MaterialNaming("cut.tga"), texture.surface));
    EXPECT_EQ(texture.surface.width, 32);
    EXPECT_EQ(Pixel16(texture.surface, 31, 31), 0xFFFF);
    EXPECT_NE(LastTextureProblem().find("Tex\\cut.tga"), std::string::npos) << LastTextureProblem();
}

// The result is the number of halvings until the side is 0, which is its bit length: 3, 1, 0 is
// two steps. 256 and 511 both need 9 bits, so sides that are not powers of two round down.
TEST(TextureSides, HalvingsCountDownToZero) {
    EXPECT_EQ(SideBits(0), 0u);
    EXPECT_EQ(SideBits(1), 1u);
    EXPECT_EQ(SideBits(3), 2u);
    EXPECT_EQ(SideBits(256), 9u);
    EXPECT_EQ(SideBits(511), 9u);
}

} // namespace
