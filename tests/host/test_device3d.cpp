// The reference 3D device: what it records and the pixels it draws.
#include "host/device3d.h"
#include "host/display_device.h"
#include "tests/support/device_surfaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

using namespace host;

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;

// The picture drawn with wider vectors must be the one-pixel-at-a-time picture; the first few
// differing pixels are named.
void ExpectSameAtWidth(const std::vector<uint16_t> &wide, const std::vector<uint16_t> &narrow, bool sixteen) {
    int different = 0;
    for (size_t i = 0; i < wide.size(); ++i)
        if (wide[i] != narrow[i] && different++ < 3)
            ADD_FAILURE() << (sixteen ? "sixteen" : "eight") << " lanes, pixel " << i % 256 << "," << i / 256
                          << ": " << wide[i] << " not " << narrow[i];
    EXPECT_EQ(different, 0) << (sixteen ? "sixteen" : "eight") << " lanes";
}

// The eight- and sixteen-lane pictures of draw (wide, sixteen) against its one-pixel one.
void ExpectWidePicturesAsNarrow(const std::vector<uint16_t> &narrow,
                                const std::function<std::vector<uint16_t>(bool, bool)> &draw) {
    for (bool sixteen : {false, true})
        ExpectSameAtWidth(draw(true, sixteen), narrow, sixteen);
}

// A vertex's depth, w, colour and texture coordinates from next(): coordinates reach a tenth
// past the texture on either side, so that wrapping and the texture's edges are drawn.
template <class Next> void RandomAttributes(TLVertex &v, Next &next) {
    v.z = float(next() % 1000) / 1000.0f;
    v.rhw = 0.2f + float(next() % 800) / 1000.0f;
    v.diffuse = 0xFF000000u | (next() & 0xFFFFFF);
    v.tu0 = float(int(next() % 2400) - 200) / 2000.0f;
    v.tv0 = float(int(next() % 2400) - 200) / 2000.0f;
}

class ReferenceDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDisplayDevice();
        ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw_), DD_OK);
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.width = 256;
        desc.height = 256;
        desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        ASSERT_EQ(ddraw_->CreateSurface(desc, &target_), DD_OK);
        ASSERT_TRUE(AttachDepth16(ddraw_, target_, 256, &depth_));
        ASSERT_EQ(ddraw_->QueryDirect3D(&d3d_), DD_OK);
        ASSERT_EQ(d3d_->CreateDevice(kHalDeviceGuid, target_, &device_), DD_OK);
        ASSERT_EQ(d3d_->CreateViewport(&viewport_), DD_OK);
        ASSERT_EQ(device_->AddViewport(viewport_), DD_OK);
        Clear();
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
    void Clear() {
        D3DRECT all{0, 0, 256, 256};
        ASSERT_EQ(viewport_->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DD_OK);
    }
    uint16_t Pixel(int x, int y) const {
        uint16_t p;
        std::memcpy(&p, target_->Pixels() + y * target_->PitchBytes() + x * 2, 2);
        return p;
    }
    std::vector<uint16_t> TargetPixels() const {
        std::vector<uint16_t> pixels;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }
    // An 8 x 8 r5g6b5 checker: texel (x, y) is white when x + y is even, else black.
    void MakeChecker() {
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.width = desc.height = 8;
        desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        DDSurfaceObject *surface = nullptr;
        ASSERT_EQ(ddraw_->CreateSurface(desc, &surface), DD_OK);
        DDSURFACEDESC2 locked;
        ASSERT_EQ(surface->Lock(&locked, 0), DD_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint16_t texel = (x + y) % 2 ? 0 : kWhite;
                std::memcpy(static_cast<uint8_t *>(locked.surface) + y * locked.pitch + x * 2, &texel, 2);
            }
        surface->Unlock();
        ASSERT_EQ(surface->QueryTexture(&texture_), DD_OK);
        surface->Release();
        device_->SetTexture(0, texture_);
    }
    void Quad(float x, float y, float size, float z, uint32_t colour) {
        TLVertex v[4];
        float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i].x = x + corners[i][0] * size;
            v[i].y = y + corners[i][1] * size;
            v[i].z = z;
            v[i].rhw = 1;
            v[i].diffuse = colour;
            v[i].tu0 = corners[i][0];
            v[i].tv0 = corners[i][1];
        }
        TLVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, list, 6, 0), DD_OK);
    }

    DDrawObject *ddraw_ = nullptr;
    DDSurfaceObject *target_ = nullptr;
    DDSurfaceObject *depth_ = nullptr;
    D3DObject *d3d_ = nullptr;
    D3DDeviceObject *device_ = nullptr;
    D3DViewportObject *viewport_ = nullptr;
    D3DTextureObject *texture_ = nullptr;
};

TEST_F(ReferenceDevice, AQuadCoversItsPixelCentresOnceWithTheTopLeftRule) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    Quad(100, 100, 64, 0.5f, 0xFFFFFFFF);
    int lit = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (Pixel(x, y) == kWhite) {
                ++lit;
                EXPECT_TRUE(x >= 100 && x < 164 && y >= 100 && y < 164) << x << "," << y;
            }
    EXPECT_EQ(lit, 64 * 64);
}

TEST_F(ReferenceDevice, PointSamplingGivesEachTexelAtItsPixelCentres) {
    MakeChecker();
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Quad(100, 100, 64, 0.5f, 0xFFFFFFFF);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint16_t expected = (x / 8 + y / 8) % 2 ? 0 : kWhite;
            ASSERT_EQ(Pixel(100 + x, 100 + y), expected) << x << "," << y;
        }
}

TEST_F(ReferenceDevice, LinearFilteringMixesNeighboursOnTexelBorders) {
    MakeChecker();
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    // Half a pixel to the right and down, so that the pixel centres fall on whole steps of 1/64
    // of the quad: row 104 samples the middle of texel row 0; column 108 lies halfway between
    // texels 0 and 1.
    Quad(100.5f, 100.5f, 64, 0.5f, 0xFFFFFFFF);
    uint16_t half = Pixel(108, 104);
    EXPECT_NEAR(half >> 11, 16, 1);
    EXPECT_NEAR((half >> 5) & 0x3F, 32, 1);
    EXPECT_EQ(Pixel(104, 104), kWhite) << "a texel centre is that texel";
}

TEST_F(ReferenceDevice, ModulateMultipliesTextureAndDiffuse) {
    MakeChecker();
    Quad(100, 100, 64, 0.5f, 0xFFFF0000);
    EXPECT_EQ(Pixel(100, 100), kRed);
    EXPECT_EQ(Pixel(108, 100), 0);
}

TEST_F(ReferenceDevice, ANearerTriangleHidesAFartherOneOnlyWithDepth) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    for (uint32_t zEnable : {1u, 0u}) {
        SCOPED_TRACE(zEnable);
        Clear();
        device_->SetRenderState(D3DRENDERSTATE_ZENABLE, zEnable);
        Quad(50, 50, 40, 0.2f, 0xFF00FF00);
        Quad(40, 40, 60, 0.8f, 0xFFFF0000);
        EXPECT_EQ(Pixel(60, 60), zEnable ? kGreen : kRed);
        EXPECT_EQ(Pixel(45, 45), kRed);
    }
}

TEST_F(ReferenceDevice, WithoutDepthWritesTheDepthBufferStaysAsCleared) {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    Quad(50, 50, 40, 0.2f, 0xFF00FF00);
    Quad(50, 50, 40, 0.8f, 0xFFFF0000);
    EXPECT_EQ(Pixel(60, 60), kRed);
}

TEST_F(ReferenceDevice, AddressingModesRepeatMirrorOrClamp) {
    MakeChecker();
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    struct Case {
        uint32_t mode;
        uint16_t texel8; // the texel sampled at u = 9/8 on row 0
    } cases[] = {{D3DTADDRESS_WRAP, 0}, {D3DTADDRESS_MIRROR, 0}, {D3DTADDRESS_CLAMP, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Clear();
        device_->SetTextureStageState(0, D3DTSS_ADDRESS, c.mode);
        TLVertex v[3];
        // u runs 0 to 2 over 128 pixels: pixel 72 samples u = 1.125 (texel 9).
        v[0] = {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0, 0};
        v[1] = {128, 0, 0.5f, 1, 0xFFFFFFFF, 0, 2, 0, 0, 0};
        v[2] = {0, 128, 0.5f, 1, 0xFFFFFFFF, 0, 0, 2, 0, 0};
        device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, v, 3, 0);
        // Row 0, texel 9: wrap -> texel 1 (black); mirror -> texel 6 (white); clamp -> texel 7 (black).
        uint16_t expected = c.mode == D3DTADDRESS_MIRROR ? kWhite : 0;
        EXPECT_EQ(Pixel(72, 0), expected);
    }
}

TEST_F(ReferenceDevice, RecordsItsCallsWithTheVertices) {
    device_->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device_->BeginScene();
    Quad(0, 0, 4, 0.5f, 0xFF123456);
    device_->EndScene();
    const auto &calls = device_->Calls();
    ASSERT_GE(calls.size(), 4u);
    const Device3DCall &draw = calls[calls.size() - 2];
    EXPECT_EQ(draw.kind, "DrawPrimitive");
    EXPECT_EQ(draw.a, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.b, D3DFVF_TLVERTEX2);
    ASSERT_EQ(draw.vertices.size(), 6u);
    EXPECT_EQ(draw.vertices[1].x, 4.0f);
    EXPECT_EQ(draw.vertices[1].diffuse, 0xFF123456u);
    EXPECT_EQ(calls.back().kind, "EndScene");
    EXPECT_EQ(calls[calls.size() - 3].kind, "BeginScene");
    EXPECT_EQ(device_->RenderState(D3DRENDERSTATE_CULLMODE), D3DCULL_NONE);
}

TEST_F(ReferenceDevice, DegenerateAndNonFiniteTrianglesDrawNothing) {
    TLVertex v[6];
    v[1].x = 10;
    v[2].x = 20; // all on one line
    v[3].x = std::numeric_limits<float>::quiet_NaN();
    v[4] = {100, 0, 0.5f, 1};
    v[5] = {0, 100, 0.5f, 1};
    EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, v, 6, 0), DD_OK);
    EXPECT_EQ(Pixel(1, 1), 0);
}

TEST_F(ReferenceDevice, FilteredPerspectiveTrianglesDrawTheSameWithOrWithoutWideVectors) {
    // A 64 x 64 texture of varied texels seen in perspective over the whole target, filtered, in
    // the three states the game draws most: the background (selected as it is, no depth test),
    // objects (times a varied diffuse colour, depth tested) and blobs (blended by the diffuse
    // alpha over what is there).
    // Also, blended: a 16-bit texture with alpha read as it is (glyphs), and the diffuse alone
    // tinted by a 32-bit texture's alpha, with the texture mirrored or clamped past its edge; and
    // blobs whose two triangles meet exactly on pixel centres.
    enum class Texels { Plain, FourFourFourFour, ThirtyTwo };
    auto makeTexture = [&](Texels texels) {
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.width = desc.height = 64;
        desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        const bool thirtyTwo = texels == Texels::ThirtyTwo;
        if (texels != Texels::Plain) {
            desc.flags |= DDSD_PIXELFORMAT;
            desc.pixelFormat.flags = DDPF_RGB | DDPF_ALPHAPIXELS;
            desc.pixelFormat.bitCount = thirtyTwo ? 32 : 16;
            desc.pixelFormat.redMask = thirtyTwo ? 0xFF0000 : 0x0F00;
            desc.pixelFormat.greenMask = thirtyTwo ? 0xFF00 : 0x00F0;
            desc.pixelFormat.blueMask = thirtyTwo ? 0xFF : 0x000F;
            desc.pixelFormat.alphaMask = thirtyTwo ? 0xFF000000u : 0xF000;
        }
        DDSurfaceObject *surface = nullptr;
        EXPECT_EQ(ddraw_->CreateSurface(desc, &surface), DD_OK);
        DDSURFACEDESC2 locked;
        EXPECT_EQ(surface->Lock(&locked, 0), DD_OK);
        uint32_t seed = 12345u + uint32_t(texels);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t *at = static_cast<uint8_t *>(locked.surface) + y * locked.pitch;
                seed = seed * 1103515245u + 12345u;
                const auto texel = uint16_t(seed >> 16);
                if (thirtyTwo) {
                    const uint32_t wideTexel = seed ^ (uint32_t(texel) << 8);
                    std::memcpy(at + x * 4, &wideTexel, 4);
                } else {
                    std::memcpy(at + x * 2, &texel, 2);
                }
            }
        surface->Unlock();
        D3DTextureObject *texture = nullptr;
        EXPECT_EQ(surface->QueryTexture(&texture), DD_OK);
        surface->Release();
        return texture;
    };
    texture_ = makeTexture(Texels::Plain);
    D3DTextureObject *glyphs = makeTexture(Texels::FourFourFourFour), *tints = makeTexture(Texels::ThirtyTwo);
    ASSERT_TRUE(texture_ && glyphs && tints);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    enum class State { Background, Objects, Blobs, Glyphs, Tinted, Seams };
    auto draw = [&](State state, bool wide, bool sixteen) {
        SetDeviceWideVectors(wide);
        SetDeviceSixteenLanes(sixteen);
        Clear();
        const bool background = state == State::Background;
        device_->SetTexture(0, state == State::Glyphs ? glyphs : state == State::Tinted ? tints : texture_);
        device_->SetTextureStageState(0, D3DTSS_ADDRESS,
                                      state == State::Glyphs   ? D3DTADDRESS_MIRROR
                                      : state == State::Tinted ? D3DTADDRESS_CLAMP
                                                               : D3DTADDRESS_WRAP);
        device_->SetTextureStageState(0, D3DTSS_COLOROP,
                                      background || state == State::Glyphs ? D3DTOP_SELECTARG1
                                      : state == State::Tinted             ? D3DTOP_SELECTARG2
                                                                           : D3DTOP_MODULATE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP,
                                      state == State::Glyphs ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
        device_->SetRenderState(D3DRENDERSTATE_ZENABLE, background ? 0 : 1);
        device_->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, state >= State::Blobs ? 1 : 0);
        device_->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Far at the top (small rhw), near at the bottom; the texture repeats a little past its
        // edge; the blobs go over a first layer of objects.
        TLVertex v[4] = {{-3.3f, -2.7f, 0.7f, 0.25f, 0x40FF8020, 0, 0.01f, 0.02f, 0, 0},
                         {259.1f, -1.9f, 0.6f, 0.3f, 0xFF20FF80, 0, 1.07f, 0.0f, 0, 0},
                         {258.4f, 257.6f, 0.1f, 1.0f, 0x808020FF, 0, 0.98f, 0.99f, 0, 0},
                         {-2.2f, 259.3f, 0.2f, 0.9f, 0xC0FFFFFF, 0, -0.02f, 1.01f, 0, 0}};
        if (state == State::Seams) {
            // Corners on pixel centres and a diagonal through every pixel centre it crosses: the
            // shared edge's pixels belong to one triangle alone, a second draw would show.
            const float corners[4][2] = {{-2.5f, -2.5f}, {259.5f, -2.5f}, {258.5f, 258.5f}, {-2.5f, 259.5f}};
            for (int i = 0; i < 4; ++i) {
                v[i].x = corners[i][0];
                v[i].y = corners[i][1];
            }
        }
        TLVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, list, 6, 0), DD_OK);
        if (state >= State::Blobs) {
            // A second layer, nearer over the top half and farther over the bottom: partly hidden.
            for (TLVertex &corner : list) {
                corner.z = 0.9f - corner.z;
                std::swap(corner.tu0, corner.tv0);
            }
            EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, list, 6, 0), DD_OK);
        }
        return TargetPixels();
    };
    for (State state :
         {State::Background, State::Objects, State::Blobs, State::Glyphs, State::Tinted, State::Seams}) {
        SCOPED_TRACE(int(state));
        // Four pixels a step (eight lanes of 32 bits), eight (sixteen lanes) and one at a time.
        const std::vector<uint16_t> narrow = draw(state, false, false);
        for (bool sixteen : {false, true}) {
            const std::vector<uint16_t> wide = draw(state, true, sixteen);
            ExpectSameAtWidth(wide, narrow, sixteen);
            EXPECT_LT(std::count(wide.begin(), wide.end(), uint16_t(0)), 2000) << "the quad covers the target";
        }
    }
    SetDeviceWideVectors(true);
    SetDeviceSixteenLanes(true);
    glyphs->Release();
    tints->Release();
}

} // namespace

namespace {

// A square 16-bit texture of side texels drawn from seed, in the given format (the device's
// default where none is given).
D3DTextureObject *RandomTexture(DDrawObject *ddraw, uint32_t side, uint32_t seed,
                                const DDPIXELFORMAT *format = nullptr) {
    DDSURFACEDESC2 desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.width = desc.height = side;
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    if (format) {
        desc.flags |= DDSD_PIXELFORMAT;
        desc.pixelFormat = *format;
    }
    DDSurfaceObject *surface = nullptr;
    EXPECT_EQ(ddraw->CreateSurface(desc, &surface), DD_OK);
    DDSURFACEDESC2 locked;
    EXPECT_EQ(surface->Lock(&locked, 0), DD_OK);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            const auto texel = uint16_t(seed >> 16);
            std::memcpy(static_cast<uint8_t *>(locked.surface) + y * locked.pitch + x * 2, &texel, 2);
        }
    surface->Unlock();
    D3DTextureObject *texture = nullptr;
    EXPECT_EQ(surface->QueryTexture(&texture), DD_OK);
    surface->Release();
    return texture;
}

// The pixels of a 256 x 256 target.
std::vector<uint16_t> PixelsOf256(DDSurfaceObject *target) {
    std::vector<uint16_t> pixels(256 * 256);
    for (int y = 0; y < 256; ++y)
        std::memcpy(&pixels[size_t(y) * 256], target->Pixels() + y * target->PitchBytes(), 512);
    return pixels;
}

TEST_F(ReferenceDevice, TheFilteredBackgroundDrawsTheSameAtEveryVectorWidth) {
    // The background's state (a 5-6-5 texture filtered and selected as it is, no depth test) over
    // quads that magnify the texture, level and turned (a row crossing texel rows), shrink it (a
    // row's pixels far apart in the texture), reach its right and bottom sides and run past them
    // (wrapped), in perspective: sixteen lanes, eight lanes and one pixel at a time draw the same.
    struct Case {
        const char *name;
        uint32_t side;
        float corners[4][2];   // screen x, y
        float uv[4][2];        // texture coordinates
        float rhw[4];
    };
    const Case cases[] = {
        {"magnified level", 64, {{-1, -1}, {257, -1}, {257, 257}, {-1, 257}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 1, 1, 1}},
        {"magnified turned", 64, {{128, -60}, {316, 128}, {128, 316}, {-60, 128}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 1, 1, 1}},
        {"slightly turned", 64, {{-4, 2}, {260, -6}, {262, 258}, {-2, 266}}, {{0.01f, 0.02f}, {0.99f, 0}, {1, 0.97f}, {0, 1}}, {1, 1, 1, 1}},
        {"shrunk", 256, {{10, 10}, {74, 12}, {72, 76}, {8, 74}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 1, 1, 1}},
        {"perspective past the sides", 64, {{-3.3f, -2.7f}, {259.1f, -1.9f}, {258.4f, 257.6f}, {-2.2f, 259.3f}},
         {{0.01f, 0.02f}, {1.07f, 0}, {0.98f, 0.99f}, {-0.02f, 1.01f}}, {0.25f, 0.3f, 1, 0.9f}},
        {"perspective to the far corner", 64, {{0, 0}, {256, 0}, {256, 256}, {0, 256}},
         {{0.5f, 0.5f}, {0.999f, 0.5f}, {0.999f, 0.999f}, {0.5f, 0.999f}}, {1, 0.2f, 0.1f, 0.3f}},
    };
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        D3DTextureObject *texture = RandomTexture(ddraw_, c.side, 777u + c.side);
        device_->SetTexture(0, texture);
        auto draw = [&](bool wide, bool sixteen) {
            SetDeviceWideVectors(wide);
            SetDeviceSixteenLanes(sixteen);
            Clear();
            TLVertex v[4];
            for (int i = 0; i < 4; ++i) {
                v[i].x = c.corners[i][0];
                v[i].y = c.corners[i][1];
                v[i].z = 0.5f;
                v[i].rhw = c.rhw[i];
                v[i].tu0 = c.uv[i][0];
                v[i].tv0 = c.uv[i][1];
            }
            TLVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
            EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, list, 6, 0), DD_OK);
            return TargetPixels();
        };
        const std::vector<uint16_t> narrow = draw(false, false);
        EXPECT_LT(std::count(narrow.begin(), narrow.end(), uint16_t(0)), 65536 - 3000) << "the quad is drawn";
        ExpectWidePicturesAsNarrow(narrow, draw);
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
    SetDeviceWideVectors(true);
    SetDeviceSixteenLanes(true);
}

TEST_F(ReferenceDevice, ModulateTwiceDoublesTheProductAndClampsIt) {
    MakeChecker();
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    // Texel white times a diffuse of 0x40 and 0x90 in the channels: 0x40 * 2 = 0x80; 0x90 * 2 clamps.
    Quad(0, 0, 8, 0.5f, 0xFF409040u);
    EXPECT_EQ(Pixel(0, 0), uint16_t((0x80 >> 3) << 11 | (0xFF >> 2) << 5 | (0x80 >> 3)));
    EXPECT_EQ(Pixel(1, 0), 0) << "a black texel stays black";
}

} // namespace

namespace {

// One quad of a diffuse and a highlight colour, the stage showing the diffuse alone.
class HighlightAndFog : public ReferenceDevice {
protected:
    void Draw(uint32_t diffuse, uint32_t specular) {
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        TLVertex v[4];
        const float corners[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
        for (int i = 0; i < 4; ++i) {
            v[i].x = corners[i][0];
            v[i].y = corners[i][1];
            v[i].z = 0.5f;
            v[i].diffuse = diffuse;
            v[i].specular = specular;
        }
        TLVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, list, 6, 0), DD_OK);
    }
    static uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b) {
        return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    }
};

TEST_F(HighlightAndFog, BothStartOffAndTheHighlightAddsClampedWhenOn) {
    Draw(0xFF4080C0u, 0x00C08040u);
    EXPECT_EQ(Pixel(8, 8), Rgb565(0x40, 0x80, 0xC0)) << "off: the highlight means nothing";
    device_->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 1);
    Draw(0xFF4080C0u, 0x00C08040u);
    EXPECT_EQ(Pixel(8, 8), Rgb565(0xFF, 0xFF, 0xFF));
    Draw(0xFF102030u, 0x00102030u);
    EXPECT_EQ(Pixel(8, 8), Rgb565(0x20, 0x40, 0x60));
}

TEST_F(HighlightAndFog, FogMixesTowardItsColourByTheHighlightAlpha) {
    device_->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x0000FF);
    device_->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    Draw(0xFFFFFFFFu, 0xFF000000u);
    EXPECT_EQ(Pixel(8, 8), Rgb565(0xFF, 0xFF, 0xFF)) << "255: no fog";
    Draw(0xFFFFFFFFu, 0x00000000u);
    EXPECT_EQ(Pixel(8, 8), Rgb565(0, 0, 0xFF)) << "0: all fog";
    Draw(0xFFFFFFFFu, 0x80000000u);
    // (255 * 128 + 0 * 127 + 127) / 255 = 128 for red and green, blue stays 255.
    EXPECT_EQ(Pixel(8, 8), Rgb565(0x80, 0x80, 0xFF));
}

} // namespace

namespace {

TEST_F(ReferenceDevice, SmallFilteredObjectTrianglesDrawTheSameAtEveryVectorWidth) {
    // The objects' state (a filtered texture times the diffuse colour, depth tested) over many
    // small triangles in perspective, as characters are drawn: rows of one to a dozen pixels,
    // single pixels, rows whose pixels are drawn together with other rows', a second layer partly
    // hidden by the first, and the depth compared another way.
    DDSURFACEDESC2 desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.width = desc.height = 32;
    desc.caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    DDSurfaceObject *surface = nullptr;
    ASSERT_EQ(ddraw_->CreateSurface(desc, &surface), DD_OK);
    DDSURFACEDESC2 locked;
    ASSERT_EQ(surface->Lock(&locked, 0), DD_OK);
    uint32_t seed = 4242u;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto texel = uint16_t(next());
            std::memcpy(static_cast<uint8_t *>(locked.surface) + y * locked.pitch + x * 2, &texel, 2);
        }
    surface->Unlock();
    ASSERT_EQ(surface->QueryTexture(&texture_), DD_OK);
    surface->Release();
    device_->SetTexture(0, texture_);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    std::vector<TLVertex> triangles;
    for (int i = 0; i < 3 * 900; ++i) {
        TLVertex v;
        if (i % 3 == 0) {
            v.x = float(next() % 25000) / 100.0f;
            v.y = float(next() % 25000) / 100.0f;
        } else {
            // Within a dozen pixels of the triangle's first corner.
            const TLVertex &first = triangles[size_t(i - i % 3)];
            v.x = first.x + float(int(next() % 1200) - 600) / 100.0f;
            v.y = first.y + float(int(next() % 1200) - 600) / 100.0f;
        }
        RandomAttributes(v, next);
        triangles.push_back(v);
    }
    auto draw = [&](bool wide, bool sixteen, uint32_t depthFunction) {
        SetDeviceWideVectors(wide);
        SetDeviceSixteenLanes(sixteen);
        Clear();
        device_->SetRenderState(D3DRENDERSTATE_ZFUNC, depthFunction);
        std::vector<TLVertex> layer = triangles;
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, layer.data(),
                                             uint32_t(layer.size()), 0),
                      DD_OK);
            for (TLVertex &v : layer) {
                v.z = 1.0f - v.z;
                v.x += 3.5f;
            }
        }
        return TargetPixels();
    };
    for (uint32_t depthFunction : {uint32_t(D3DCMP_LESSEQUAL), uint32_t(D3DCMP_NOTEQUAL)}) {
        SCOPED_TRACE(depthFunction);
        const std::vector<uint16_t> narrow = draw(false, false, depthFunction);
        EXPECT_GT(65536 - std::count(narrow.begin(), narrow.end(), uint16_t(0)), 4000) << "triangles are drawn";
        ExpectWidePicturesAsNarrow(narrow,
                                   [&](bool wide, bool sixteen) { return draw(wide, sixteen, depthFunction); });
    }
    device_->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    SetDeviceWideVectors(true);
    SetDeviceSixteenLanes(true);
}

} // namespace

namespace {

// The background's floors and ceilings: rows along which neither the perspective divisor nor the
// texture's v moves (the corners of a row's ends share their rhw and v), so that a row's pixels take
// their texels from one texture row and the next. Trapezoids in perspective whose rows run from a
// few pixels to past the target's sides, magnifying the texture, reaching its right side and its
// bottom row (and past them, wrapped), and shrinking it so far that a block's texels spread wider
// than the level rows' window, drawn on a 256 x 256 target of the format (with textures of it):
// sixteen lanes, eight lanes and one pixel at a time draw the same.
void ExpectLevelRowsTheSameAtEveryWidth(DDrawObject *ddraw, D3DObject *d3d, const DDPIXELFORMAT &format) {
    auto surfaceOf = [&](uint32_t side, uint32_t caps) {
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.width = desc.height = side;
        desc.caps = caps;
        desc.pixelFormat = format;
        DDSurfaceObject *surface = nullptr;
        EXPECT_EQ(ddraw->CreateSurface(desc, &surface), DD_OK);
        return surface;
    };
    DDSurfaceObject *target = surfaceOf(256, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    D3DDeviceObject *device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(kHalDeviceGuid, target, &device), DD_OK);
    D3DViewportObject *viewport = nullptr;
    ASSERT_EQ(d3d->CreateViewport(&viewport), DD_OK);
    ASSERT_EQ(device->AddViewport(viewport), DD_OK);
    struct Case {
        const char *name;
        uint32_t side;
        float top[3], bottom[3]; // the edge's y, left x and right x
        float u[2], v[2];        // u at the left and right, v at the top and bottom
        float rhw[2];            // at the top and bottom
    };
    const Case cases[] = {
        {"a magnified floor", 64, {-1.5f, 100.2f, 156.7f}, {257.3f, -3.4f, 259.6f}, {0.02f, 0.97f}, {0.01f, 0.99f},
         {0.3f, 0.9f}},
        {"a ceiling", 64, {-2.0f, -3.0f, 259.0f}, {200.5f, 60.3f, 190.1f}, {0.1f, 0.9f}, {0.95f, 0.05f},
         {1.1f, 0.25f}},
        {"up to the right side and past it", 64, {3.0f, 20.0f, 230.0f}, {250.0f, -1.0f, 257.0f}, {0.3f, 1.02f},
         {0.0f, 0.98f}, {0.5f, 0.7f}},
        {"texels running leftward", 64, {-1.5f, 40.2f, 216.7f}, {257.3f, -3.4f, 259.6f}, {0.97f, 0.02f},
         {0.01f, 0.99f}, {0.3f, 0.9f}},
        {"leftward to the left side and past it", 64, {-1.0f, -1.0f, 257.0f}, {257.0f, -1.0f, 257.0f},
         {0.45f, -0.03f}, {0.2f, 0.8f}, {0.9f, 0.6f}},
        {"down to the bottom texel row and past it", 64, {-1.0f, -1.0f, 257.0f}, {257.0f, 20.0f, 240.0f},
         {0.0f, 0.9f}, {0.6f, 1.03f}, {0.8f, 0.5f}},
        {"shrunk", 256, {10.0f, 0.0f, 255.0f}, {90.0f, 0.0f, 255.0f}, {0.0f, 0.99f}, {0.1f, 0.6f}, {1.0f, 1.0f}},
        {"shrunk to a row's texels spread past the window", 256, {-1.0f, -1.0f, 256.0f}, {257.0f, -1.0f, 256.0f},
         {0.01f, 1.0f}, {0.0f, 1.0f}, {0.6f, 0.4f}},
    };
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        D3DTextureObject *texture = RandomTexture(ddraw, c.side, 91u + c.side, &format);
        device->SetTexture(0, texture);
        auto draw = [&](bool wide, bool sixteen) {
            SetDeviceWideVectors(wide);
            SetDeviceSixteenLanes(sixteen);
            D3DRECT all{0, 0, 256, 256};
            EXPECT_EQ(viewport->Clear2(1, &all, D3DCLEAR_TARGET, 0, 1.0f, 0), DD_OK);
            TLVertex v[4];
            const float *edge[4] = {c.top, c.top, c.bottom, c.bottom};
            for (int i = 0; i < 4; ++i) {
                const bool right = i == 1 || i == 2, lower = i >= 2;
                v[i].x = edge[i][right ? 2 : 1];
                v[i].y = edge[i][0];
                v[i].z = 0.5f;
                v[i].rhw = c.rhw[lower ? 1 : 0];
                v[i].tu0 = c.u[right ? 1 : 0];
                v[i].tv0 = c.v[lower ? 1 : 0];
            }
            TLVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
            EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, list, 6, 0), DD_OK);
            return PixelsOf256(target);
        };
        const std::vector<uint16_t> narrow = draw(false, false);
        EXPECT_LT(std::count(narrow.begin(), narrow.end(), uint16_t(0)), 65536 - 3000) << "the trapezoid is drawn";
        ExpectWidePicturesAsNarrow(narrow, draw);
        device->SetTexture(0, nullptr);
        texture->Release();
    }
    SetDeviceWideVectors(true);
    SetDeviceSixteenLanes(true);
    viewport->Release();
    device->Release();
    target->Release();
}

DDPIXELFORMAT SixteenBitFormat(uint32_t red, uint32_t green) {
    DDPIXELFORMAT f;
    f.flags = DDPF_RGB;
    f.bitCount = 16;
    f.redMask = red;
    f.greenMask = green;
    f.blueMask = 0x1F;
    return f;
}

TEST_F(ReferenceDevice, LevelBackgroundRowsDrawTheSameAtEveryVectorWidth) {
    ExpectLevelRowsTheSameAtEveryWidth(ddraw_, d3d_, SixteenBitFormat(0xF800, 0x07E0));
}

TEST_F(ReferenceDevice, LevelBackgroundRowsOfFiveBitGreenDrawTheSameAtEveryVectorWidth) {
    ExpectLevelRowsTheSameAtEveryWidth(ddraw_, d3d_, SixteenBitFormat(0x7C00, 0x03E0));
}

} // namespace

namespace {

// The objects' state on triangles taller than a stretch of sixteen rows (so their rows are found a
// stretch after another and their lanes filled across stretches), slivers whose rows are one or two
// pixels, and triangles wholly above or left of the target, drawn on targets of three layouts one
// after the other (green of six bits, of five, and with an alpha bit that every pixel sets), with
// and without depth: sixteen lanes, eight lanes and one pixel at a time draw the same.
void ExpectTallObjectTrianglesTheSameAtEveryWidth(DDrawObject *ddraw, D3DObject *d3d, const DDPIXELFORMAT &format,
                                                  bool withDepth) {
    DDSURFACEDESC2 desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.width = desc.height = 256;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    desc.pixelFormat = format;
    DDSurfaceObject *target = nullptr, *depth = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(desc, &target), DD_OK);
    if (withDepth) {
        ASSERT_TRUE(AttachDepth16(ddraw, target, 256, &depth));
    }
    D3DDeviceObject *device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(kHalDeviceGuid, target, &device), DD_OK);
    D3DViewportObject *viewport = nullptr;
    ASSERT_EQ(d3d->CreateViewport(&viewport), DD_OK);
    ASSERT_EQ(device->AddViewport(viewport), DD_OK);
    D3DTextureObject *texture = RandomTexture(ddraw, 32, 5150u + format.greenMask, &format);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, withDepth ? 1 : 0);
    uint32_t seed = 6161u + format.redMask;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<TLVertex> triangles;
    for (int t = 0; t < 240; ++t) {
        const int kind = t % 4;
        const float x = float(next() % 30000) / 100.0f - 30.0f, y = float(next() % 30000) / 100.0f - 30.0f;
        const float tall = 17.0f + float(next() % 15000) / 100.0f;
        // A sliver (a pixel or two wide), a leaning triangle, a wide one, or one reaching upward.
        const float corners[4][3][2] = {
            {{x, y}, {x + 1.7f, y + tall}, {x + 0.4f, y + tall * 0.6f}},
            {{x, y}, {x + 40.0f, y + tall}, {x - 5.0f, y + tall * 0.8f}},
            {{x, y}, {x + tall, y + 3.0f}, {x + 7.0f, y + tall}},
            {{x, y}, {x + 2.5f, y - tall}, {x - 1.5f, y - tall * 0.5f}},
        };
        for (int i = 0; i < 3; ++i) {
            TLVertex v;
            v.x = corners[kind][i][0];
            v.y = corners[kind][i][1];
            RandomAttributes(v, next);
            triangles.push_back(v);
        }
    }
    auto draw = [&](bool wide, bool sixteen) {
        SetDeviceWideVectors(wide);
        SetDeviceSixteenLanes(sixteen);
        D3DRECT all{0, 0, 256, 256};
        const uint32_t clear = withDepth ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_TARGET;
        EXPECT_EQ(viewport->Clear2(1, &all, clear, 0, 1.0f, 0), DD_OK);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX2, triangles.data(),
                                        uint32_t(triangles.size()), 0),
                  DD_OK);
        return PixelsOf256(target);
    };
    const std::vector<uint16_t> narrow = draw(false, false);
    EXPECT_LT(std::count(narrow.begin(), narrow.end(), uint16_t(0)), 65536 - 8000) << "the triangles are drawn";
    ExpectWidePicturesAsNarrow(narrow, draw);
    SetDeviceWideVectors(true);
    SetDeviceSixteenLanes(true);
    device->SetTexture(0, nullptr);
    texture->Release();
    viewport->Release();
    device->Release();
    if (depth)
        depth->Release();
    target->Release();
}

TEST_F(ReferenceDevice, TallFilteredObjectTrianglesDrawTheSameAtEveryVectorWidthOnEachLayout) {
    DDPIXELFORMAT withAlpha = SixteenBitFormat(0x7C00, 0x03E0);
    withAlpha.alphaMask = 0x8000;
    withAlpha.flags |= DDPF_ALPHAPIXELS;
    for (const DDPIXELFORMAT &format : {SixteenBitFormat(0xF800, 0x07E0), SixteenBitFormat(0x7C00, 0x03E0), withAlpha})
        for (bool withDepth : {true, false}) {
            SCOPED_TRACE(testing::Message() << "green " << format.greenMask << ", alpha " << format.alphaMask
                                            << (withDepth ? ", depth" : ""));
            ExpectTallObjectTrianglesTheSameAtEveryWidth(ddraw_, d3d_, format, withDepth);
        }
}

} // namespace
