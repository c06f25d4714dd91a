// Texture loaders for both renderers: model and scene textures in memory and on the device, the
// shaded palette of 8-bit scene textures, power-of-two blocks, and damaged files.
#include "framework/data_roots.h"
#include "geometry/mesh_object.h"
#include "geometry/model_db.h"
#include "platform/display_format.h"
#include "platform/dx_fixture.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/texture_lib.h"
#include "tools/demo_textures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tools::TgaPicture;
using tools::TgaPictureBytes;

CPixelFormat Format(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

// The row pointer is reinterpreted as 16-bit words, so x counts pixels rather than bytes. The
// surface or palette row must hold 16-bit values, as an 8-bit texture would give two neighbouring
// indices in one word.
uint16_t Pixel16(const CSurfaceDesc &surface, int32_t x, int32_t y) {
    return reinterpret_cast<const uint16_t *>(surface.Row(y))[x];
}

// An 8-bit picture whose index is x + y (mod the map size), over a grey ramp.
TgaPicture Paletted(uint16_t width, uint16_t height, uint32_t entries = 256, bool topDown = false) {
    TgaPicture p;
    p.width = width;
    p.height = height;
    p.topDown = topDown;
    // The grey level takes the low byte of i, so a map longer than 256 entries starts the ramp
    // again: entry 255 is white and entry 256 is black.
    for (uint32_t i = 0; i < entries; ++i)
        p.map.push_back(0xFF000000u | (i & 0xFF) * 0x010101u);
    // The second modulo keeps the index within a byte when the map has more than 256 entries: with
    // 300 entries a sum of 260 is stored as 4. In an 8 x 4 picture with 16 entries no sum wraps,
    // and the last pixel is 7 + 3 = 10.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            p.pixels.push_back((x + y) % entries % 256);
    return p;
}

// The file goes into map slot 2 while slot 0 gets a different name, so a model loader that took
// its name from slot 0 would look for the wrong file.
DbMaterial Naming(const std::string &file, uint32_t flags = 0) {
    DbMaterial material;
    material.maps[0] = "mat";
    material.maps[2] = file;
    material.flags = flags;
    return material;
}

class TextureLoaderTest : public dxtest::DisplayDeviceTest {
protected:
    void SetUp() override {
        DisplayDeviceTest::SetUp();
        std::random_device rd;
        // Two random numbers in the folder name keep test processes that run at the same time from
        // sharing, and then deleting, each other's files.
        base_ = fs::temp_directory_path() / ("tbo_texl_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(base_ / "hd" / "Tex");
        SetBigFileMode(false);
        ClearDataRoots();
        // The roots are cleared first, so this folder is the only place a texture can come from.
        // The root ends in a slash and the libraries add the prefix "Tex\\", which has to resolve
        // to the Tex folder made above.
        ASSERT_TRUE(AddDataRoot((base_ / "hd").string().append("/").c_str()));
    }
    void TearDown() override {
        ClearDataRoots();
        std::error_code ec;
        // The overload with an error code is used so that a folder that cannot be removed does not
        // throw, and the base class still gets to its own TearDown.
        fs::remove_all(base_, ec);
        DisplayDeviceTest::TearDown();
    }
    void Put(const std::string &name, const std::string &bytes) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a loader opens it. Binary mode keeps bytes that look like line ends unchanged, and an
        // existing file of the same name is truncated, which the test that cuts one file at many
        // lengths relies on.
        std::ofstream(base_ / "hd" / "Tex" / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static CTextureLib ModelLib() { return CTextureLib(Format(138), Format(142), "Tex\\", 0); }
    // The opaque format is a parameter because the shaded palette tests run over more than one.
    // Pictures with alpha are expected in format 154 instead, whatever the opaque format is.
    static CSceneTextureLib SceneLib(uint32_t opaque = 138) {
        return CSceneTextureLib(Format(opaque), Format(142), Format(154), 1, "Tex\\", 0);
    }
    // Recognises the white 32 x 32 single-level texture that a failed load leaves behind. The size
    // is checked before the pixels, so a smaller surface is never read past its end.
    static bool IsFallback(const CMipSurface &surface) {
        if (surface.width != 32 || surface.height != 32 || surface.levelCount != 1)
            return false;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                if (Pixel16(surface, x, y) != 0xFFFF)
                    return false;
        return true;
    }

    fs::path base_;
};

// On the device the chain runs 256 x 64, 128 x 32 and so on to 4 x 1, seven levels, ending when
// the shorter side is 1. In memory it ends when the shorter side is 4, at 16 x 4, which is the
// fifth level.
TEST_F(TextureLoaderTest, MipMappedPalettedTextureHasFiveLevelsInMemoryAndSevenOnTheDevice) {
    Put("p.tga", TgaPictureBytes(Paletted(256, 64)));
    CMipSurface memory;
    ASSERT_TRUE(ModelLib().LoadSoftware(Naming("p.tga", kTextureMipMapped), memory));
    EXPECT_EQ(memory.levelCount, 5u);

    OpenDisplayDriver();
    CDirectDrawSurface device;
    ASSERT_TRUE(ModelLib().LoadHardware(Naming("p.tga", kTextureMipMapped), device));
    EXPECT_EQ(device.levelCount, 7u);
    EXPECT_EQ(device.format, Format(138));
    // Every level was copied: the last one (4 x 1) averages greys, so it is not black.
    device.Lock(kSurfaceLockRead, 6);
    // Locking level 6 makes the surface describe that level, so the width is 256 >> 6 = 4 and no
    // longer 256.
    EXPECT_EQ(device.width, 4);
    EXPECT_NE(Pixel16(device, 0, 0), 0);
    device.Unlock();
    device.flags &= kSurfaceUnlockMask;
}

// The two files hold the same picture and differ only in row order. A loader that ignored the
// order would give one of them upside down, with index 3 instead of 0 at the top left.
TEST_F(TextureLoaderTest, TopDownAndBottomUpFilesGiveTheSameSceneTexture) {
    Put("top.tga", TgaPictureBytes(Paletted(8, 4, 16, true)));
    Put("bottom.tga", TgaPictureBytes(Paletted(8, 4, 16, false)));
    CMipSurface top, bottom;
    ASSERT_TRUE(SceneLib().LoadSoftware("top.tga", top));
    ASSERT_TRUE(SceneLib().LoadSoftware("bottom.tga", bottom));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(top.Row(y)[x], (x + y) % 16);
            EXPECT_EQ(bottom.Row(y)[x], top.Row(y)[x]);
        }
}

TEST_F(TextureLoaderTest, KeyedAlphaPictureTakesTheAlphaFormatAndItsZeroPixelsStayZero) {
    TgaPicture p;
    p.width = 2;
    p.height = 1;
    p.depth = 32;
    // One fully zero pixel and one red pixel with alpha 0x80. The first must come through as zero
    // in all four bytes, and the second must keep its alpha next to its colour.
    p.pixels = {0x00000000u, 0x80FF0000u};
    Put("a.tga", TgaPictureBytes(p));
    OpenDisplayDriver();
    CDirectDrawSurface device;
    ASSERT_TRUE(SceneLib().LoadHardware("a.tga", device));
    EXPECT_EQ(device.format, Format(154));
    device.Lock(kSurfaceLockRead, 0);
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(device.Row(0))[0], 0u);
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(device.Row(0))[1], 0x80FF0000u);
    device.Unlock();
    device.flags &= kSurfaceUnlockMask;
}

// One opaque format and the 16-bit word expected for white at 31/32 brightness. The word differs
// by format because the same shade is packed into different bits.
struct ShadeCase {
    uint32_t format;
    uint16_t white34;
};

class ShadedPalette : public TextureLoaderTest, public ::testing::WithParamInterface<ShadeCase> {};

TEST_P(ShadedPalette, RowThreeIsBlackAndRowThirtyFourHoldsThirtyOneThirtySeconds) {
    TgaPicture p = Paletted(4, 4, 2);
    // The two-entry grey ramp is replaced by black and white, so entry 1 shows the full effect of
    // each shade and entry 0 must stay black in all of them.
    p.map = {0xFF000000u, 0xFFFFFFFFu};
    Put("w.tga", TgaPictureBytes(p));
    CMipSurface texture;
    ASSERT_TRUE(SceneLib(GetParam().format).LoadSoftware("w.tga", texture));
    const CMemSurface &palette = texture.palette;
    ASSERT_EQ(palette.width, 256);
    ASSERT_EQ(palette.height, 35);
    // Palette and pixels share one block: 35 rows of 256 16-bit words take 17920 bytes, and the
    // texture's indices start right after them.
    EXPECT_EQ(palette.data + 35 * 256 * 2, texture.data);
    // Row 0 holds the map as 16-bit colours and row 1 starts the same map as 32-bit colours. Those
    // need 256 x 4 = 1024 bytes, two rows of 512, which is why the shades begin at row 3 and their
    // 32 rows end at row 34.
    EXPECT_EQ(reinterpret_cast<const uint32_t *>(palette.Row(1))[1],
              ConvertPixel(Format(150), Format(GetParam().format), Pixel16(palette, 1, 0)));
    for (int32_t i = 0; i < 256; ++i)
        EXPECT_EQ(Pixel16(palette, i, 3), 0);
    EXPECT_EQ(Pixel16(palette, 1, 34), GetParam().white34);
    EXPECT_EQ(Pixel16(palette, 0, 34), 0);
    EXPECT_EQ(Pixel16(palette, 200, 34), 0); // past the map: black
}

INSTANTIATE_TEST_SUITE_P(Formats, ShadedPalette,
                         ::testing::Values(ShadeCase{138, 0xF79E}, ShadeCase{136, 0x7BDE}));

TEST_F(TextureLoaderTest, PaddedBlocksRepeatThePictureAndSatisfyTheRasteriser) {
    Put("p.tga", TgaPictureBytes(Paletted(48, 32, 256)));
    CMipSurface scene, model;
    ASSERT_TRUE(SceneLib().LoadSoftware("p.tga", scene));
    ASSERT_TRUE(ModelLib().LoadSoftware(Naming("p.tga"), model));
    // Width and height stay those of the picture, and only the pitch grows to the next power of
    // two. It is 64 for the 8-bit and the 16-bit texture alike, so it counts pixels and not bytes.
    for (const CMipSurface *t : {&scene, &model}) {
        EXPECT_EQ(t->width, 48);
        EXPECT_EQ(t->height, 32);
        EXPECT_EQ(t->pitch, 64);
    }
    for (int32_t y = 0; y < 32; ++y) {
        // Column 48 must hold what column 0 holds, index y. Had the ramp simply gone on, it would
        // be 48 + y, so the check tells repetition from continuation.
        EXPECT_EQ(scene.Row(y)[48], scene.Row(y)[0]);
        EXPECT_EQ(scene.Row(y)[63], scene.Row(y)[15]);
        EXPECT_EQ(Pixel16(model, 48, y), Pixel16(model, 0, y));
    }
    CSoftRasterizer rasterizer;
    // SetTexture reports acceptance through the CapTexture bit, so the bit is read after each call
    // and before the next texture is set.
    rasterizer.SetTexture(&scene);
    EXPECT_TRUE(rasterizer.capabilities & CapTexture);
    rasterizer.SetTexture(&model);
    EXPECT_TRUE(rasterizer.capabilities & CapTexture);
}

// A height that is not a power of two: the block's extra rows repeat the picture from its top,
// and the rasteriser, which wraps at the block's rows, takes the texture.
TEST_F(TextureLoaderTest, AnUnevenHeightIsPaddedWithRowsTheRasteriserWrapsOver) {
    Put("p.tga", TgaPictureBytes(Paletted(32, 24, 256)));
    CMipSurface scene, model;
    ASSERT_TRUE(SceneLib().LoadSoftware("p.tga", scene));
    ASSERT_TRUE(ModelLib().LoadSoftware(Naming("p.tga"), model));
    for (const CMipSurface *t : {&scene, &model}) {
        EXPECT_EQ(t->height, 24);
        EXPECT_EQ(t->blockRows, 32);
    }
    // Rows 24 to 31 lie below the picture's height but inside the 32-row block, so they may be
    // read, and they must equal rows 0 to 7.
    for (int32_t y = 24; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            EXPECT_EQ(scene.Row(y)[x], scene.Row(y - 24)[x]);
            EXPECT_EQ(Pixel16(model, x, y), Pixel16(model, x, y - 24));
        }
    CSoftRasterizer rasterizer;
    rasterizer.SetTexture(&scene);
    EXPECT_TRUE(rasterizer.capabilities & CapTexture);
    rasterizer.SetTexture(&model);
    EXPECT_TRUE(rasterizer.capabilities & CapTexture);
    model.blockRows = 0; // a surface that only holds its 24 rows is refused
    rasterizer.SetTexture(&model);
    EXPECT_FALSE(rasterizer.capabilities & CapTexture);
}

// Without mip maps a 48-wide picture keeps its width and is only padded. With them the padded
// block becomes the picture, 64 x 32, since each level halves the one before: 64 x 32, 32 x 16, 16
// x 8 and 8 x 4 make four levels.
TEST_F(TextureLoaderTest, AMipChainOfAnUnevenPictureTakesItsBlocksSize) {
    Put("p.tga", TgaPictureBytes(Paletted(48, 32, 256)));
    CMipSurface chain;
    ASSERT_TRUE(ModelLib().LoadSoftware(Naming("p.tga", kTextureMipMapped), chain));
    EXPECT_EQ(chain.width, 64);
    EXPECT_EQ(chain.height, 32);
    EXPECT_EQ(chain.levelCount, 4u);
    EXPECT_EQ(Pixel16(chain, 48, 5), Pixel16(chain, 0, 5));
}

TEST_F(TextureLoaderTest, TheDemosTexturesLoadAsTheirRenderersNeedThem) {
    std::string error;
    // Both writers fill the same Tex folder that the fixture registered, and the loads below
    // depend on their files being there.
    ASSERT_TRUE(tools::WriteDemoModelTextures((base_ / "hd" / "Tex").string(), error)) << error;
    ASSERT_TRUE(tools::WriteDemoSceneTextures((base_ / "hd" / "Tex").string(), error)) << error;
    CMipSurface hero, crate, blob, alphaBlob, plaque;
    ASSERT_TRUE(ModelLib().LoadSoftware(Naming("hero.tga", kTextureMipMapped), hero));
    EXPECT_EQ(hero.levelCount, 5u);
    ASSERT_TRUE(ModelLib().LoadSoftware(Naming("crate.tga"), crate));
    EXPECT_EQ(crate.width, 32);
    ASSERT_TRUE(SceneLib().LoadSoftware("ombre.tga", blob));
    EXPECT_TRUE(blob.format.flags & kPixelPaletted);
    EXPECT_EQ(blob.Row(0)[0], 0); // index 0 around the blob
    EXPECT_GT(blob.Row(16)[16], 200);
    OpenDisplayDriver();
    CDirectDrawSurface deviceBlob, devicePlaque;
    ASSERT_TRUE(SceneLib().LoadHardware("ombreH.tga", deviceBlob));
    ASSERT_TRUE(SceneLib().LoadHardware("Plak_ST.tga", devicePlaque));
    EXPECT_EQ(deviceBlob.format, Format(154));
    EXPECT_EQ(devicePlaque.format, Format(154));
}

TEST_F(TextureLoaderTest, PaddedRowsRepeatFromTheTop) {
    Put("p.tga", TgaPictureBytes(Paletted(4, 3, 256)));
    CMipSurface scene;
    ASSERT_TRUE(SceneLib().LoadSoftware("p.tga", scene));
    EXPECT_EQ(scene.height, 3);
    // Row 3 is past the height of 3 but exists because the block has four rows. It must hold index
    // 1 here, as row 0 does, where a continued ramp would hold 4.
    EXPECT_EQ(scene.Row(3)[1], scene.Row(0)[1]);
}

// A failed load returns false and still fills the surface with the white fallback, so a caller
// that ignores the result has something to draw. For the device copy only the size and level count
// are compared.
TEST_F(TextureLoaderTest, MissingFileIsTheFallbackAndFalseForEveryLoader) {
    CMipSurface a, b;
    EXPECT_FALSE(ModelLib().LoadSoftware(Naming("none.tga"), a));
    EXPECT_FALSE(SceneLib().LoadSoftware("none.tga", b));
    EXPECT_TRUE(IsFallback(a));
    EXPECT_TRUE(IsFallback(b));
    OpenDisplayDriver();
    CDirectDrawSurface c;
    EXPECT_FALSE(SceneLib().LoadHardware("none.tga", c));
    EXPECT_EQ(c.width, 32);
    EXPECT_EQ(c.levelCount, 1u);
}

TEST_F(TextureLoaderTest, EveryCutThroughHeaderMapAndPixelsIsRefusedWithTheFileNamed) {
    const std::string whole = TgaPictureBytes(Paletted(4, 4, 4));
    // The lengths run from an empty file to one byte short of the whole, so the cut falls in the
    // header, the colour map and the pixels in turn.
    for (size_t length = 0; length < whole.size(); ++length) {
        Put("cut.tga", whole.substr(0, length));
        CMipSurface scene, model;
        EXPECT_FALSE(SceneLib().LoadSoftware("cut.tga", scene)) << length;
        EXPECT_FALSE(ModelLib().LoadSoftware(Naming("cut.tga", kTextureMipMapped), model)) << length;
        EXPECT_TRUE(IsFallback(scene) && IsFallback(model)) << length;
        EXPECT_NE(LastTextureProblem().find("Tex\\cut.tga"), std::string::npos) << length;
    }
    // The uncut file must load, which shows that the refusals came from the missing bytes. The
    // stored problem text outlives each load, so a success has to empty it.
    Put("cut.tga", whole);
    CMipSurface scene;
    EXPECT_TRUE(SceneLib().LoadSoftware("cut.tga", scene));
    EXPECT_TRUE(LastTextureProblem().empty());
}

struct BadFileCase {
    const char *name;
    std::string bytes;
    bool sceneReads; // the 8-bit scene loader reads it
    bool modelReads;
};

// The twelve characters of the ID sit between the header and the colour map. A reader that did not
// skip them would take map and pixels from twelve bytes too early.
std::string WithImageId() {
    TgaPicture p = Paletted(4, 4, 8);
    p.imageId = "made by hand";
    return TgaPictureBytes(p);
}

// Width and height are 16-bit little-endian fields at bytes 12 and 14; 5000 is 0x1388, stored as
// 0x88 then 0x13. The header then claims 25,000,000 one-byte pixels while only ten bytes follow
// it.
std::string ClaimsHuge() {
    std::string bytes = TgaPictureBytes(Paletted(1, 1, 1));
    bytes[12] = bytes[14] = static_cast<char>(5000 & 0xFF);
    bytes[13] = bytes[15] = static_cast<char>(5000 >> 8);
    return bytes.substr(0, 18) + std::string(10, '\x01');
}

// Only byte 2, the image type, is changed in an otherwise complete paletted file, so a refusal can
// only come from the type.
std::string WithImageType(uint8_t type) {
    std::string bytes = TgaPictureBytes(Paletted(2, 2, 4));
    bytes[2] = static_cast<char>(type);
    return bytes;
}

// The 300-entry map separates the loaders: a scene texture keeps its indices and a palette 256
// wide, so it is refused, while a model texture is converted to colours through the map.
const BadFileCase kBadFiles[] = {
    {"ImageIdIsSkipped", WithImageId(), true, true},
    {"ThreeHundredEntries", TgaPictureBytes(Paletted(4, 4, 300)), false, true},
    {"FiveThousandSquaredInTenBytes", ClaimsHuge(), false, false},
    {"NoImageType", WithImageType(0), false, false},
    {"UnknownImageType", WithImageType(3), false, false},
};

class BadTextureFiles : public TextureLoaderTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadTextureFiles, AreReadOrRefusedWithoutReadingPastTheData) {
    Put("bad.tga", GetParam().bytes);
    CMipSurface scene, model;
    EXPECT_EQ(SceneLib().LoadSoftware("bad.tga", scene), GetParam().sceneReads);
    EXPECT_EQ(ModelLib().LoadSoftware(Naming("bad.tga"), model), GetParam().modelReads);
    // The pictures that the scene loader reads hold x + y, so the pixel at column 2 of row 1 is 3.
    // It would differ if the ID bytes were taken for data.
    if (!GetParam().sceneReads)
        EXPECT_TRUE(IsFallback(scene));
    else
        EXPECT_EQ(scene.Row(1)[2], 3);
}

INSTANTIATE_TEST_SUITE_P(Files, BadTextureFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TextureLoaderTest, FrontEndsFillTheCopyOfTheRendererInUse) {
    Put("p.tga", TgaPictureBytes(Paletted(8, 8)));
    // The renderer switch is global, so it is saved here and put back before the checks, where
    // later tests cannot see the changed value. Load reads it on each call: 0 fills the device
    // surface only, 1 the memory surface only.
    const uint8_t saved = Software3D;
    OpenDisplayDriver();
    Software3D = 0;
    CTexture device;
    SceneLib().Load("p.tga", device);
    Software3D = 1;
    CTexture memory;
    SceneLib().Load("p.tga", memory);
    Software3D = saved;
    EXPECT_EQ(device.name, "p.tga");
    EXPECT_NE(device.hardware.surface, nullptr);
    EXPECT_EQ(device.surface.data, nullptr);
    EXPECT_EQ(memory.hardware.surface, nullptr);
    EXPECT_EQ(memory.surface.width, 8);
}

} // namespace
