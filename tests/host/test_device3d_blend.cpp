// The reference 3D device's blending, alpha test and stage alpha: pixels over a known destination.
#include "host/device3d.h"
#include "host/display_device.h"
#include "tests/support/device_surfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using namespace host;

// The destination every blend starts from: 8-bit (33, 65, 198), which r5g6b5 holds exactly.
constexpr uint32_t kDestination = 0xFF2141C6;
constexpr uint16_t kDestination565 = 0x2218;
// The source: (255, 64, 0) at alpha 128, straight from the vertices.
constexpr uint32_t kSource = 0x80FF4000;
constexpr uint16_t kSource565 = 0xFA00;

class DeviceBlending : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDisplayDevice();
        ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw_), DD_OK);
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.width = desc.height = 64;
        desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        ASSERT_EQ(ddraw_->CreateSurface(desc, &target_), DD_OK);
        ASSERT_TRUE(AttachDepth16(ddraw_, target_, 64, &depth_));
        ASSERT_EQ(ddraw_->QueryDirect3D(&d3d_), DD_OK);
        ASSERT_EQ(d3d_->CreateDevice(kHalDeviceGuid, target_, &device_), DD_OK);
        ASSERT_EQ(d3d_->CreateViewport(&viewport_), DD_OK);
        ASSERT_EQ(device_->AddViewport(viewport_), DD_OK);
        Clear(kDestination);
    }
    void TearDown() override {
        if (texture_)
            texture_->Release();
        viewport_->Release();
        device_->Release();
        depth_->Release();
        target_->Release();
        d3d_->Release();
        ddraw_->Release();
    }
    void Clear(uint32_t colour) {
        D3DRECT all{0, 0, 64, 64};
        ASSERT_EQ(viewport_->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0), DD_OK);
    }
    uint16_t Pixel(int x, int y) const {
        uint16_t p;
        std::memcpy(&p, target_->Pixels() + y * target_->PitchBytes() + x * 2, 2);
        return p;
    }
    std::vector<uint8_t> Frame() const {
        const uint8_t *p = target_->Pixels();
        return {p, p + size_t(target_->PitchBytes()) * 64};
    }
    // Draws the shapes over a cleared target one pixel, eight lanes and sixteen lanes at a time and
    // expects the same pixels each way (and some drawn); leaves the device at its widest.
    void ExpectTheSameAtEveryWidth(const std::function<void()> &shapes) {
        auto draw = [&](bool wide, bool sixteen) {
            SetDeviceWideVectors(wide);
            SetDeviceSixteenLanes(sixteen);
            Clear(kDestination);
            shapes();
            return Frame();
        };
        const std::vector<uint8_t> narrow = draw(false, false);
        Clear(kDestination);
        EXPECT_NE(narrow, Frame()) << "the shapes are drawn";
        EXPECT_EQ(draw(true, false), narrow) << "eight lanes";
        EXPECT_EQ(draw(true, true), narrow) << "sixteen lanes";
        SetDeviceWideVectors(true);
        SetDeviceSixteenLanes(true);
    }
    // A 4 x 4 texture of one 16-bit texel in the given layout.
    void MakeTexture(const DDPIXELFORMAT &format, uint16_t texel) {
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.width = desc.height = 4;
        desc.pixelFormat = format;
        desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        DDSurfaceObject *surface = nullptr;
        ASSERT_EQ(ddraw_->CreateSurface(desc, &surface), DD_OK);
        DDSURFACEDESC2 locked;
        ASSERT_EQ(surface->Lock(&locked, 0), DD_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<uint8_t *>(locked.surface) + y * locked.pitch + x * 2, &texel, 2);
        UseTexture(surface);
    }
    // The locked surface, filled, unlocked and made the device's texture in place of the last one.
    void UseTexture(DDSurfaceObject *surface) {
        surface->Unlock();
        if (texture_)
            texture_->Release();
        ASSERT_EQ(surface->QueryTexture(&texture_), DD_OK);
        surface->Release();
        device_->SetTexture(0, texture_);
    }
    // A 32 x 32 quad at (16, 16) whose texture coordinates run 0 to 1.
    void Quad(uint32_t colour, float z = 0.5f) {
        TLVertex v[4];
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i].x = 16 + corners[i][0] * 32;
            v[i].y = 16 + corners[i][1] * 32;
            v[i].z = z;
            v[i].diffuse = colour;
            v[i].tu0 = corners[i][0];
            v[i].tv0 = corners[i][1];
        }
        TLVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, list, 6, 0), DD_OK);
    }
    void SelectDiffuse() {
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    }

    DDrawObject *ddraw_ = nullptr;
    DDSurfaceObject *target_ = nullptr;
    DDSurfaceObject *depth_ = nullptr;
    D3DObject *d3d_ = nullptr;
    D3DDeviceObject *device_ = nullptr;
    D3DViewportObject *viewport_ = nullptr;
    D3DTextureObject *texture_ = nullptr;
};

DDPIXELFORMAT Format(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    DDPIXELFORMAT f;
    f.flags = DDPF_RGB | (a ? uint32_t{DDPF_ALPHAPIXELS} : 0u);
    f.bitCount = 16;
    f.alphaMask = a;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    return f;
}

TEST_F(DeviceBlending, EachFactorPairMixesSourceAndDestinationPerChannel) {
    struct Case {
        uint32_t source, dest;
        uint16_t expected;
    } cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, kSource565},
        {D3DBLEND_ZERO, D3DBLEND_ONE, kDestination565},
        // (255 * 128 + 33 * 127 + 127) / 255 = 144, 64, (198 * 127 + 127) / 255 = 99
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x920C},
        {D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0x920C},
        // Additive: 255 + 33 saturates, 64 + 65, 0 + 198.
        {D3DBLEND_ONE, D3DBLEND_ONE, 0xFC18},
        // The shadow multiply: 33, 65 * 64 / 255 = 16, 0.
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0x2080},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0x2080},
        // Darkening: 0, 65 * 191 / 255 = 49, 198.
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, 0x0198},
        {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0xFA18},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, 0xFB98},
        // The BOTH factors set the destination's factor, whatever it was.
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, 0x920C},
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, 0x920C},
        // A target without alpha bits is opaque.
        {D3DBLEND_DESTALPHA, D3DBLEND_ZERO, kSource565},
        {D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, kDestination565},
        {D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, kDestination565},
        // Unknown factors are the defaults, ONE and ZERO.
        {99, 0, kSource565},
    };
    SelectDiffuse();
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.dest);
        Clear(kDestination);
        device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.source);
        device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.dest);
        Quad(kSource);
        EXPECT_EQ(Pixel(20, 20), c.expected);
        EXPECT_EQ(Pixel(47, 47), c.expected);
        EXPECT_EQ(Pixel(15, 20), kDestination565) << "outside the quad";
    }
}

TEST_F(DeviceBlending, WithBlendingOffTheFactorsAreIgnored) {
    SelectDiffuse();
    device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
    device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    Quad(kSource);
    EXPECT_EQ(Pixel(30, 30), kSource565);
}

TEST_F(DeviceBlending, AlphaTestComparesThePixelAlphaWithTheReference) {
    struct Case {
        uint32_t func;
        bool below, equal, above; // drawn when the alpha is under, at, over the reference
    } cases[] = {
        {D3DCMP_NEVER, false, false, false},       {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},        {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},      {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true},  {D3DCMP_ALWAYS, true, true, true},
        {0, true, true, true}, // an unknown function lets everything through
    };
    SelectDiffuse();
    device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_ALPHAREF, 63);
    for (const Case &c : cases) {
        device_->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, c.func);
        const std::pair<uint32_t, bool> alphas[] = {{62, c.below}, {63, c.equal}, {64, c.above}};
        for (auto [alpha, drawn] : alphas) {
            SCOPED_TRACE(testing::Message() << "func " << c.func << " alpha " << alpha);
            Clear(kDestination);
            Quad(alpha << 24 | 0xFF4000);
            EXPECT_EQ(Pixel(30, 30), drawn ? kSource565 : kDestination565);
        }
    }
}

TEST_F(DeviceBlending, ARejectedPixelWritesNoDepth) {
    SelectDiffuse();
    device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
    device_->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    Quad(0x00FFFFFF, 0.2f); // alpha 0: rejected
    device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    Quad(kSource, 0.8f);
    EXPECT_EQ(Pixel(30, 30), kSource565) << "the farther quad is not hidden by the rejected one";
    device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    Quad(0xFFFFFFFF, 0.2f); // alpha 255: drawn, and its depth hides what follows
    device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    Quad(kSource, 0.8f);
    EXPECT_EQ(Pixel(30, 30), 0xFFFF);
}

// The pixel's alpha, read through the alpha test's edge: drawn at GREATEREQUAL alpha, not at alpha + 1.
TEST_F(DeviceBlending, StageAlphaComesFromTextureAndDiffuseAsSet) {
    // A white r4g4b4a4 texel of alpha 8 (136 in 8 bits) under a diffuse alpha of 128.
    MakeTexture(Format(0xF000, 0x0F00, 0x00F0, 0x000F), 0x8FFF);
    struct Case {
        uint32_t op;
        uint32_t alpha;
    } cases[] = {
        {D3DTOP_SELECTARG1, 136},
        {D3DTOP_SELECTARG2, 128},
        {D3DTOP_MODULATE, 68}, // 136 * 128 / 255 = 68.3, truncated
    };
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.op);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
        for (uint32_t reference : {c.alpha, c.alpha + 1}) {
            Clear(kDestination);
            device_->SetRenderState(D3DRENDERSTATE_ALPHAREF, reference);
            Quad(0x80000000);
            EXPECT_EQ(Pixel(30, 30), reference == c.alpha ? 0xFFFF : kDestination565) << reference;
        }
    }
}

TEST_F(DeviceBlending, ModulatedAlphaBlendsTheTextureOverTheTarget) {
    // The translucent material's set-up: the texture's colour, its alpha times the diffuse alpha,
    // over what is drawn.
    MakeTexture(Format(0xF000, 0x0F00, 0x00F0, 0x000F), 0x8FFF);
    Clear(0xFF000000);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
    Quad(0x80000000);
    // White at alpha 68 over black: (255 * 68 + 127) / 255 = 68 per channel.
    EXPECT_EQ(Pixel(30, 30), (68 >> 3) << 11 | (68 >> 2) << 5 | 68 >> 3);
    // A texture without alpha bits is opaque: the diffuse alpha alone.
    MakeTexture(Format(0, 0xF800, 0x07E0, 0x001F), 0xFFFF);
    Clear(0xFF000000);
    Quad(0x80000000);
    EXPECT_EQ(Pixel(30, 30), (128 >> 3) << 11 | (128 >> 2) << 5 | 128 >> 3);
}

TEST_F(DeviceBlending, LinearFilteringMixesTheTexelsAlpha) {
    // Left half of the texture opaque white, right half transparent white; the pixel on the
    // border samples halfway between the two.
    MakeTexture(Format(0xF000, 0x0F00, 0x00F0, 0x000F), 0xFFFF);
    DDSurfaceObject *surface = texture_->Surface();
    DDSURFACEDESC2 locked;
    ASSERT_EQ(surface->Lock(&locked, 0), DD_OK);
    const uint16_t transparent = 0x0FFF;
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            std::memcpy(static_cast<uint8_t *>(locked.surface) + y * locked.pitch + x * 2, &transparent, 2);
    surface->Unlock();
    Clear(0xFF000000);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(0xFFFFFFFF);
    // 32 pixels over 4 texels: pixel 24 samples between texels 0 and 1 (both opaque), pixel 40
    // between texels 2 and 3 (both transparent), pixel 32 halfway between texels 1 and 2: alpha 128.
    EXPECT_EQ(Pixel(24, 30), 0xFFFF);
    EXPECT_EQ(Pixel(40, 30), 0x0000);
    const uint16_t middle = Pixel(32, 30);
    EXPECT_NEAR(middle >> 11, 16, 2) << std::hex << middle;
}

TEST_F(DeviceBlending, StatesThatChangeNothingDrawAsTheDefaults) {
    MakeTexture(Format(0, 0xF800, 0x07E0, 0x001F), 0x7BEF);
    auto draw = [&] {
        Clear(kDestination);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        Quad(0x40C08020, 0.5f);
        device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        TLVertex v[3] = {{0, 0, 0.3f, 1, 0xFF0000FF, 0, 0, 0},
                         {64, 10, 0.6f, 0.5f, 0x00FF0000, 0, 1, 0},
                         {10, 64, 0.4f, 0.25f, 0x8000FF00, 0, 0, 1}};
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, v, 3, 0), DD_OK);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        Quad(0x10FFFFFF, 0.45f);
        return Frame();
    };
    const std::vector<uint8_t> defaults = draw();
    // Blending ONE with ZERO, an alpha test that passes everything, and factors with blending off.
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
    EXPECT_EQ(draw(), defaults);
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_DESTCOLOR);
    device_->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_NEVER);
    EXPECT_EQ(draw(), defaults);
}

TEST_F(DeviceBlending, StartsWithTheUsualDefaults) {
    EXPECT_EQ(device_->RenderState(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(device_->RenderState(D3DRENDERSTATE_ALPHATESTENABLE), 0u);
    EXPECT_EQ(device_->RenderState(D3DRENDERSTATE_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(device_->RenderState(D3DRENDERSTATE_DESTBLEND), D3DBLEND_ZERO);
    EXPECT_EQ(device_->RenderState(D3DRENDERSTATE_ALPHAFUNC), D3DCMP_ALWAYS);
    EXPECT_EQ(device_->StageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
    EXPECT_EQ(device_->StageState(1, D3DTSS_ALPHAOP), D3DTOP_DISABLE);
    EXPECT_EQ(device_->StageState(0, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
    EXPECT_EQ(device_->StageState(0, D3DTSS_ALPHAARG2), D3DTA_DIFFUSE);
}

TEST_F(DeviceBlending, TrianglesWhoseEdgesRunThroughPixelsCoverTheSameAtEveryVectorWidth) {
    // Corners on the half-pixel grid put pixel centres exactly on edges, where the top-left rule
    // decides; level and upright edges, triangles taller than a stretch of rows found together,
    // slivers with rows of no pixel, and triangles partly off the target. Each is blended over
    // the ones before, so a pixel covered twice or missed shows.
    std::vector<TLVertex> triangles;
    uint32_t seed = 91u;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int t = 0; t < 400; ++t) {
        TLVertex v[3];
        for (TLVertex &c : v) {
            c.x = float(int(next() % 170) - 20) / 2.0f;
            c.y = float(int(next() % 170) - 20) / 2.0f;
            c.z = 0.5f;
            c.rhw = 1.0f;
            c.diffuse = 0x50000000u | (next() & 0xFFFFFF);
        }
        if (t % 4 == 1)
            v[1].y = v[0].y; // a level edge
        else if (t % 4 == 2)
            v[2].x = v[0].x; // an upright one
        triangles.insert(triangles.end(), v, v + 3);
    }
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SelectDiffuse();
    auto draw = [&](bool wide, bool sixteen) {
        SetDeviceWideVectors(wide);
        SetDeviceSixteenLanes(sixteen);
        Clear(0xFF000000u);
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, triangles.data(),
                                         uint32_t(triangles.size()), 0),
                  DD_OK);
        return Frame();
    };
    const std::vector<uint8_t> narrow = draw(false, false);
    EXPECT_GT(std::count_if(narrow.begin(), narrow.end(), [](uint8_t b) { return b != 0; }), 4000)
        << "the triangles are drawn";
    EXPECT_EQ(draw(true, false), narrow) << "eight lanes";
    EXPECT_EQ(draw(true, true), narrow) << "sixteen lanes";
    SetDeviceWideVectors(true);
    SetDeviceSixteenLanes(true);
}

TEST_F(DeviceBlending, MagnifiedTexturesDrawTheSameAtEveryVectorWidth) {
    // A small texture stretched far over a band and over quads in perspective, as a subtitle band
    // and flares are drawn: the pixels of a group mostly share their four texels, some groups
    // straddle a texel's edge. Blended by the texture's alpha (32-bit texels), and as the objects
    // are drawn (16-bit texels times the diffuse, depth tested).
    auto makeTexture = [&](uint32_t bits, int width, int height) {
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.width = uint32_t(width);
        desc.height = uint32_t(height);
        desc.pixelFormat =
            bits == 32 ? Format(0xFF000000u, 0xFF0000, 0xFF00, 0xFF) : Format(0, 0xF800, 0x07E0, 0x1F);
        desc.pixelFormat.bitCount = bits;
        desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        DDSurfaceObject *surface = nullptr;
        ASSERT_EQ(ddraw_->CreateSurface(desc, &surface), DD_OK);
        DDSURFACEDESC2 locked;
        ASSERT_EQ(surface->Lock(&locked, 0), DD_OK);
        uint32_t seed = 77u + bits;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1103515245u + 12345u;
                const uint32_t texel = seed ^ (seed >> 13);
                std::memcpy(static_cast<uint8_t *>(locked.surface) + y * locked.pitch + x * (bits / 8),
                            &texel, bits / 8);
            }
        UseTexture(surface);
    };
    // The band (level rows, one texture row for many pixel rows) and two quads leaning away.
    auto shapes = [&] {
        const TLVertex band[6] = {
            {1.5f, 40.5f, 0.2f, 1, 0x80808080u, 0, 0, 0},  {62.5f, 40.5f, 0.2f, 1, 0x80808080u, 0, 1, 0},
            {62.5f, 57.5f, 0.2f, 1, 0x80808080u, 0, 1, 1}, {1.5f, 40.5f, 0.2f, 1, 0x80808080u, 0, 0, 0},
            {62.5f, 57.5f, 0.2f, 1, 0x80808080u, 0, 1, 1}, {1.5f, 57.5f, 0.2f, 1, 0x80808080u, 0, 0, 1}};
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, band, 6, 0), DD_OK);
        const TLVertex leaning[6] = {{3.2f, 2.7f, 0.1f, 0.9f, 0xFFFFFFFFu, 0, 0, 0},
                                     {59.1f, 6.3f, 0.5f, 0.3f, 0xC0FF8040u, 0, 1, 0},
                                     {55.7f, 37.9f, 0.6f, 0.25f, 0x40FFFFFFu, 0, 1, 1},
                                     {3.2f, 2.7f, 0.1f, 0.9f, 0xFFFFFFFFu, 0, 0, 0},
                                     {55.7f, 37.9f, 0.6f, 0.25f, 0x40FFFFFFu, 0, 1, 1},
                                     {6.1f, 35.2f, 0.3f, 0.7f, 0xFF20FF20u, 0, 0, 1}};
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, leaning, 6, 0), DD_OK);
    };
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form ? "modulated" : "blended");
        if (form == 0) {
            makeTexture(32, 8, 4);
            device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
            device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
            device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        } else {
            makeTexture(16, 4, 8);
            device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
            device_->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
            device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        }
        ExpectTheSameAtEveryWidth(shapes);
    }
}

TEST_F(DeviceBlending, LevelBlendedRowsDrawTheSameAtEveryVectorWidth) {
    // Rows along which nothing but u changes (a flat band, and triangles with a level edge) are
    // worked out a row at a time: depth tested by several comparisons over earlier bands, rows of
    // every length down to a lone pixel, coordinates past the texture's edges (wrapped), and a
    // band whose u runs out of any texture's reach in the middle of its rows, or whose v does.
    DDSURFACEDESC2 desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.width = 8;
    desc.height = 4;
    desc.pixelFormat = Format(0xFF000000u, 0xFF0000, 0xFF00, 0xFF);
    desc.pixelFormat.bitCount = 32;
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    DDSurfaceObject *surface = nullptr;
    ASSERT_EQ(ddraw_->CreateSurface(desc, &surface), DD_OK);
    DDSURFACEDESC2 locked;
    ASSERT_EQ(surface->Lock(&locked, 0), DD_OK);
    uint32_t seed = 5u;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t texel = seed ^ (seed >> 11);
            std::memcpy(static_cast<uint8_t *>(locked.surface) + y * locked.pitch + x * 4, &texel, 4);
        }
    surface->Unlock();
    ASSERT_EQ(surface->QueryTexture(&texture_), DD_OK);
    surface->Release();
    device_->SetTexture(0, texture_);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    // A band from (x0, y0) to (x1, y1) at depth z, u from u0 to u1 and v from v0 to v1.
    auto band = [&](float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0, float u1, float v0,
                    float v1) {
        const TLVertex quad[6] = {{x0, y0, z, 1, colour, 0, u0, v0}, {x1, y0, z, 1, colour, 0, u1, v0},
                                  {x1, y1, z, 1, colour, 0, u1, v1}, {x0, y0, z, 1, colour, 0, u0, v0},
                                  {x1, y1, z, 1, colour, 0, u1, v1}, {x0, y1, z, 1, colour, 0, u0, v1}};
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, quad, 6, 0), DD_OK);
    };
    auto shapes = [&](uint32_t zFunc) {
        device_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        band(0.5f, 0.5f, 40.5f, 20.5f, 0.4f, 0xC0FFFFFFu, 0, 1, 0, 1);
        band(20.5f, 10.5f, 63.5f, 12.5f, 0.2f, 0xFF80FF80u, -2, 3, 0.5f, 0.5f);
        device_->SetRenderState(D3DRENDERSTATE_ZFUNC, zFunc);
        band(4.5f, 4.5f, 60.5f, 30.5f, 0.3f, 0x9040A0FFu, -1.5f, 2.5f, -1, 2);
        // Rows of every length, the last ones a lone pixel.
        const TLVertex wedge[3] = {{2.5f, 33.5f, 0.5f, 1, 0xFFFFFFFFu, 0, -0.5f, 0},
                                   {62.5f, 33.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1.5f, 0},
                                   {2.5f, 63.5f, 0.5f, 1, 0xFFFFFFFFu, 0, -0.5f, 1}};
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, wedge, 3, 0), DD_OK);
        // u out of reach from the middle of each row on, then v out of reach.
        band(1.5f, 40.5f, 62.5f, 50.5f, 0.1f, 0x80FFFFFFu, 0, 3e8f, 0, 1);
        band(1.5f, 52.5f, 62.5f, 60.5f, 0.1f, 0x80FFFFFFu, 0, 1, 1e9f, 1e9f);
    };
    for (uint32_t zFunc : {uint32_t(D3DCMP_LESS), uint32_t(D3DCMP_LESSEQUAL), uint32_t(D3DCMP_GREATER)}) {
        SCOPED_TRACE(zFunc);
        ExpectTheSameAtEveryWidth([&] { shapes(zFunc); });
    }
}

} // namespace
