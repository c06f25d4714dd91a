// The software material set-up: the mode key each kind of material selects, what it locks, and
// what its release undoes.
#include "meshdraw_fixture.h"

#include <cstring>

using namespace meshdraw_test;

namespace {

// Sets up software materials and reads the outcome from the global SpanGlobals: mode key, routine
// name, colour pixel, modulation and texture pointer. SetupMaterial either selects a key for
// drawing at once or defers the material and sets nothing; SetUpTranslucentMaterial is the later
// set-up for deferred ones. Setting up a textured material locks its texture, so the tests pair it
// with ReleaseMaterial and read texels before that call. Many tests first put a wrong value into
// the shared state, so a set-up that did nothing could not pass.
struct KeyCase {
    const char *name;
    uint32_t flags;
    int texture; // 0 none, 1 16-bit, 2 paletted
    uint8_t gouraud;
    uint8_t depthTest;
    // 1 for a material drawn at once, 2 for a deferred one; the key of a deferred row is not
    // looked at.
    int32_t result;
    uint32_t key; // before the rasteriser adds its depth-cell bits
};

class MaterialKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MaterialKeys, SelectTheKeyOfTheMaterial) {
    const KeyCase &c = GetParam();
    RasterSetup raster;
    // Made even for an untextured row, which simply does not attach it to the material.
    auto texture = MakeTexture(0x1234, c.texture == 2);
    CModelMaterial m = Material(c.flags, c.texture ? texture.get() : nullptr);
    m.colourA = ColourRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    CSoftDrawOptions options;
    // The textured add and subtract rows ask for Gouraud too, yet their keys lack 0x100000, the
    // bit by which Texture16Gouraud (0x30000A) differs from Texture16NoGouraud (0x20000A).
    options.gouraud = c.gouraud;
    options.depthTest = c.depthTest;
    // A marker that no row expects, so an untouched key can be told from a selected one.
    SpanGlobals.modeKey = 0xDEAD;
    const int32_t result = options.SetupMaterial(raster.rasterizer, &m, nullptr, 0);
    EXPECT_EQ(result, c.result);
    if (c.result == kMaterialDefer) {
        EXPECT_EQ(SpanGlobals.modeKey, 0xDEADu) << "nothing is set for a deferred material";
        EXPECT_FALSE(texture->surface.IsLocked());
        return;
    }
    // Only keys with both bits of 0x6 set, and the mask's other bits clear, get the depth-cell
    // word. 0x70800E & 0x1FC6 is 0x6 and takes it; 0x30800A & 0x1FC6 is 0x2 and does not.
    const uint32_t depthCells = (c.key & 0x1FC6) == 0x6 ? raster.rasterizer.zFormatWord : 0;
    EXPECT_EQ(SpanGlobals.modeKey, c.key | depthCells);
    if (c.texture) {
        EXPECT_TRUE(texture->surface.IsLocked());
        // Release has to undo both sides: the lock bits on the surface and its palette, and the
        // rasteriser's pointers to them.
        options.ReleaseMaterial(raster.rasterizer, &m, nullptr);
        EXPECT_EQ(texture->surface.flags & kSurfaceLockBits, 0u);
        EXPECT_EQ(texture->surface.palette.flags & kSurfaceLockBits, 0u);
        EXPECT_EQ(raster.rasterizer.texture, nullptr);
        EXPECT_EQ(raster.rasterizer.palette, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaterialKeys,
    ::testing::Values(KeyCase{"Untextured", 0, 0, 1, 1, 1, 0x1},
                      KeyCase{"UntexturedAdd", MAT_ADD, 0, 1, 1, 1, 0x1},
                      KeyCase{"Translucent", MAT_TRANSLUCENT, 1, 1, 1, 2, 0},
                      KeyCase{"TranslucentUntextured", MAT_TRANSLUCENT, 0, 1, 1, 2, 0},
                      KeyCase{"PalettedKeyedGouraudDepth", MAT_COLOUR_KEY, 2, 1, 1, 1, 0x70800E},
                      KeyCase{"PalettedGouraud", 0, 2, 1, 0, 1, 0x30800A},
                      KeyCase{"Texture16Gouraud", 0, 1, 1, 0, 1, 0x30000A},
                      KeyCase{"Texture16NoGouraud", 0, 1, 0, 0, 1, 0x20000A},
                      KeyCase{"TexturedAdd", MAT_ADD, 1, 1, 0, 1, 0x220000A},
                      KeyCase{"TexturedSubtract", MAT_SUBTRACT, 1, 1, 0, 1, 0x820000A},
                      KeyCase{"AddWinsOverSubtract", MAT_ADD | MAT_SUBTRACT, 1, 1, 0, 1, 0x220000A},
                      KeyCase{"TranslucentAdd", MAT_TRANSLUCENT | MAT_ADD, 1, 1, 1, 1, 0x1220000E},
                      // No family registers a colour-keyed blend: the key bit is dropped.
                      KeyCase{"KeyedAddLosesItsKey", MAT_COLOUR_KEY | MAT_ADD, 1, 1, 0, 1, 0x220000A},
                      KeyCase{"KeyedPalettedSubtractLosesItsKey", MAT_COLOUR_KEY | MAT_SUBTRACT, 2, 1, 0, 1,
                              0x820800A}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MaterialSetup, NoMaterialIsFlatWhite) {
    RasterSetup raster;
    CSoftDrawOptions options;
    // Any colour but white, so the 0xFFFF below must come from the set-up itself.
    raster.rasterizer.SetColour(ColourARGB(0, 0, 0, 255));
    EXPECT_EQ(options.SetupMaterial(raster.rasterizer, nullptr, nullptr, 0), kMaterialDrawNow);
    EXPECT_EQ(SpanGlobals.modeKey, 0x1u);
    EXPECT_EQ(SpanGlobals.colourPixel, 0xFFFFu);
    options.ReleaseMaterial(raster.rasterizer, nullptr, nullptr); // nothing to undo
}

// Gouraud is not set here, so the expected routine also depends on the options' default for it.
TEST(MaterialSetup, KeyedPalettedGouraudDepthSelectsThePortableKeyedRoutine) {
    RasterSetup raster;
    auto texture = MakeTexture(0x1234, true);
    CModelMaterial m = Material(MAT_COLOUR_KEY, texture.get());
    CSoftDrawOptions options;
    options.depthTest = 1;
    options.SetupMaterial(raster.rasterizer, &m, nullptr, 0);
    ASSERT_NE(SpanGlobals.routineName, nullptr);
    EXPECT_STREQ(SpanGlobals.routineName, "Zi32Texture8FastPerspectiveOpacityGouraudmono1516C");
    options.ReleaseMaterial(raster.rasterizer, &m, nullptr);
}

TEST(MaterialSetup, TranslucentKeyed16BitFlushKeyHasTransparencyAndGouraud) {
    RasterSetup raster;
    auto texture = MakeTexture(0x1234);
    CModelMaterial m = Material(MAT_TRANSLUCENT | MAT_COLOUR_KEY, texture.get());
    CSoftDrawOptions options;
    options.gouraud = 0; // the flush adds Gouraud mono whatever the options say
    // SetupMaterial would defer this material; this call does the set-up that was put off and uses
    // the material's alpha to fill the modulation values.
    SetUpTranslucentMaterial(options, raster.rasterizer, &m, nullptr, 0);
    EXPECT_EQ(SpanGlobals.modeKey, 0x1070000Au);
    // Alpha 0.5 packs to 127: 127/255 x 32 = 15.9, truncated, in all three channels.
    EXPECT_EQ(SpanGlobals.modulateR16, 15);
    EXPECT_EQ(SpanGlobals.modulateG16, 15);
    EXPECT_EQ(SpanGlobals.modulateB16, 15);
    // The same release serves both kinds of set-up.
    options.ReleaseMaterial(raster.rasterizer, &m, nullptr);
    EXPECT_FALSE(texture->surface.IsLocked());
}

TEST(MaterialSetup, UntexturedTranslucentFlushTakesTheMaterialColour) {
    RasterSetup raster;
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    m.colourA = ColourRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    CSoftDrawOptions options;
    // White in the rasteriser against red in the material: 0xF800 is full red in 565 and shows
    // that the material's colour won.
    raster.rasterizer.SetColour(ColourARGB(255, 255, 255, 255));
    SetUpTranslucentMaterial(options, raster.rasterizer, &m, nullptr, 0);
    EXPECT_EQ(SpanGlobals.modeKey, 0x1u);
    EXPECT_EQ(SpanGlobals.colourPixel, 0xF800u);
}

// Level 2 of a texture 8 wide is 8 >> 2 = 2 wide, and the fixture's texels there read 0x1000 + 2,
// so both width and content show which level was locked.
TEST(MaterialSetup, TextureIsLockedAtTheMeshLevel) {
    RasterSetup raster;
    auto texture = MakeTexture(0x1000, false, 8, 3);
    CModelMaterial m = Material(0, texture.get());
    CSoftDrawOptions options;
    options.SetupMaterial(raster.rasterizer, &m, nullptr, 2);
    EXPECT_EQ(texture->surface.width, 2);
    EXPECT_EQ(reinterpret_cast<const uint16_t *>(SpanGlobals.texturePixels)[0], 0x1002);
    options.ReleaseMaterial(raster.rasterizer, &m, nullptr);
    // Release also brings the surface back to its top level; otherwise the next user would find it
    // 2 wide.
    EXPECT_EQ(texture->surface.width, 8);
}

} // namespace
