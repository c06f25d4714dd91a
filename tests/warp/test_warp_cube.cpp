/*
 * Draws a warp's six faces as a cube around the camera and checks the result on two paths. On the
 * Direct3D path a device without a target records its calls, and the tests read back states,
 * vertex counts and coordinates. On the software path a rasterizer made for one CPU feature word
 * draws into real surfaces, which are compared texel by texel with known faces. Both fixtures call
 * Init on the cube first, then attach what its drawing needs through raw pointers, and only then
 * draw.
 */
#include "warp/warp_cube.h"

#include "geometry/camera.h"
#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "host/device3d.h"
#include "platform/dd_surface.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "test_warp_raster_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace warp_raster_test;

constexpr float kPi = 3.14159265358979f;

// A 640 x 480 view 76 degrees across, looking along the direction with -y up.
void Aim(CCameraView &camera, const Vec3 &direction) {
    // The field of view is passed in radians; 76 degrees is about 1.326.
    camera.SetCentre(320.0f, 240.0f);
    camera.SetViewportRect(0, 479, 639, 0);
    camera.SetFieldOfView(76.0f * kPi / 180.0f, 640, 480, 640, 480);
    camera.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion::LookRotation(direction, Vec3(0, -1, 0)));
}

// The 3D pass on a device without a target: its calls are recorded.
class WarpCubeDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // D3DDevice is global. The old pointer is kept so that TearDown can put it back; otherwise
        // later tests would be left with a pointer to a destroyed device_.
        saved_ = D3DDevice;
        D3DDevice = &device_;
        cube_.Init(512);
        cube_.batch = &batch_;
        // The cube writes the depth states it saves through this pointer, so a test can read them
        // from savedZ_.
        cube_.savedZStates = savedZ_;
    }
    void TearDown() override { D3DDevice = saved_; }

    // The vertex counts of the triangle lists drawn, by face (-1 when the face drew nothing).
    std::vector<int> ListSizesByFace() {
        // Faces are counted by their SetTexture calls, which come even for a face that draws
        // nothing; without that, later sizes would slip to the wrong face. Draws after the sixth
        // texture are ignored, so the answer describes the first DrawDirect3D of a test.
        std::vector<int> sizes(6, -1);
        int face = -1;
        for (const host::Device3DCall &call : device_.Calls()) {
            if (call.kind == "SetTexture")
                ++face;
            else if (call.kind == "DrawPrimitive" && face >= 0 && face < 6)
                sizes[face] = static_cast<int>(call.c);
        }
        return sizes;
    }
    // Joins the vertices of each recorded draw in call order, over as many DrawDirect3D calls as
    // the test has made.
    std::vector<host::TLVertex> AllVertices() {
        std::vector<host::TLVertex> all;
        for (const host::Device3DCall &call : device_.Calls())
            if (call.kind == "DrawPrimitive")
                all.insert(all.end(), call.vertices.begin(), call.vertices.end());
        return all;
    }

    host::D3DDeviceObject device_;
    host::D3DDeviceObject *saved_ = nullptr;
    CD3DTriangleBatch batch_;
    uint32_t savedZ_[2] = {};
    CWarpCube cube_;
    CDirectDrawSurface textures_[6];
    CDirectDrawSurface *texturePointers_[6] = {&textures_[0], &textures_[1], &textures_[2],
                                               &textures_[3], &textures_[4], &textures_[5]};
    CCameraView camera_;
};

TEST(WarpCube, TextureCoordinatesStayOneTexelInsideEveryEdge) {
    CWarpCube cube;
    cube.Init(512);
    // Both numbers are exact in binary, 1/512 and 511/512, so the comparisons with == below are
    // sound.
    const float g = 1.0f / 512.0f, h = 1.0f - g;
    // Four slots for each of the six faces. Each slot holds a texture coordinate pair and the
    // index of one of the cube's eight corners.
    for (int slot = 0; slot < 24; ++slot) {
        for (float c : cube.uv[slot])
            EXPECT_TRUE(c == g || c == h) << slot;
        EXPECT_LT(cube.faceCorners[slot], 8);
    }
    // "ft" runs from corner 0 at (g, h) around to corner 3 at (g, g).
    EXPECT_EQ(cube.faceCorners[0], 0);
    EXPECT_EQ(cube.uv[0][0], g);
    EXPECT_EQ(cube.uv[0][1], h);
    EXPECT_EQ(cube.corners[6].x, 10.0f);
    EXPECT_EQ(cube.corners[6].y, -10.0f);
    EXPECT_EQ(cube.corners[6].z, -10.0f);
}

struct ClipCase {
    const char *name;
    Vec3 direction;
    // A polygon of n vertices is drawn as n - 2 triangles, so 3, 4 and 5 vertices make lists of 3,
    // 6 and 9.
    int listSizes[6]; // triangle-list vertices per face, -1 for a face not drawn
    int projections;
};

class WarpCubeClipTest : public WarpCubeDeviceTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(WarpCubeClipTest, FacesAreClippedAtTheNearPlaneAndEachCornerProjectedOnce) {
    const ClipCase &c = GetParam();
    Aim(camera_, c.direction);
    cube_.DrawDirect3D(camera_, texturePointers_);
    const std::vector<int> sizes = ListSizesByFace();
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(sizes[face], c.listSizes[face]) << "face " << face;
    // In both directions four of the eight corners lie in front of the plane. Each belongs to
    // three faces, so projecting them face by face would count 12; a count of 4 shows that a
    // projected corner is reused.
    EXPECT_EQ(cube_.projectionCount, c.projections);
}

// Along +z "bk" lies wholly behind the plane and the sides keep two corners each (4 vertices, 6
// in the list). Along (1, 1, 1) faces keep 1 near corner (5 vertices, 9), or 3 (3 vertices, 3).
INSTANTIATE_TEST_SUITE_P(Directions, WarpCubeClipTest,
                         ::testing::Values(ClipCase{"AlongZ", Vec3(0, 0, 1), {6, -1, 6, 6, 6, 6}, 4},
                                           ClipCase{"AlongDiagonal", Vec3(1, 1, 1), {9, 3, 3, 9, 3, 9}, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WarpCubeDeviceTest, EveryFaceRunsTheStateSequenceAndRestoresTheDepthStates) {
    // Both depth states are turned on first, so that a later value of 1 can only mean that the
    // cube put them back after setting 0.
    device_.SetRenderState(7, 1);  // z enable
    device_.SetRenderState(14, 1); // z write enable
    // The device has already recorded the two calls above; the comparison starts after them.
    const size_t before = device_.Calls().size();
    Aim(camera_, Vec3(0, 0, 1));
    cube_.DrawDirect3D(camera_, texturePointers_);

    std::vector<std::string> seen;
    const auto &calls = device_.Calls();
    for (size_t i = before; i < calls.size(); ++i) {
        const host::Device3DCall &call = calls[i];
        if (call.kind == "SetRenderState")
            seen.push_back("RS " + std::to_string(call.a) + "=" + std::to_string(call.b));
        else if (call.kind == "SetTextureStageState")
            seen.push_back("TSS " + std::to_string(call.a) + "," + std::to_string(call.b) + "=" +
                           std::to_string(call.c));
        else if (call.kind == "DrawPrimitive")
            seen.push_back("DP " + std::to_string(call.a) + "," + std::to_string(call.b));
        else
            seen.push_back(call.kind);
    }
    std::vector<std::string> expected;
    for (int face = 0; face < 6; ++face) {
        for (const char *s : {"RS 15=0", "RS 27=0", "RS 14=0", "RS 7=0", "TSS 0,1=2", "SetTexture"})
            expected.push_back(s);
        // Face 1 lies behind the camera and draws nothing, yet it still goes through the state
        // changes and SetTexture.
        if (face != 1)
            expected.push_back("DP 4,708"); // type 4, vertex format 0x2C4
        expected.push_back("RS 14=1");
        expected.push_back("RS 7=1");
    }
    // Comparing the whole list fixes the order of the calls and also rules out extra ones.
    EXPECT_EQ(seen, expected);
    // savedZ_ starts at zero, so the ones here were read from the device.
    EXPECT_EQ(savedZ_[0], 1u);
    EXPECT_EQ(savedZ_[1], 1u);
    // Nothing may stay queued in the batch, or it would be drawn later under another texture.
    EXPECT_EQ(batch_.count, 0u);
}

TEST_F(WarpCubeDeviceTest, CrossingsCarryHalfDepthAndCornersOneMinusW) {
    Aim(camera_, Vec3(1, 1, 1));
    cube_.DrawDirect3D(camera_, texturePointers_);
    int crossings = 0;
    for (const host::TLVertex &v : AllVertices()) {
        // Holds for both kinds of vertex: a crossing has rhw 0.5 and so z 0.5, and a corner has
        // one minus its own rhw.
        EXPECT_EQ(v.z, 1.0f - v.rhw);
        if (v.rhw == 0.5f) {
            EXPECT_EQ(v.z, 0.5f);
            ++crossings;
        }
    }
    // Without this a view with no clipped edge would pass while testing nothing.
    EXPECT_GT(crossings, 0);
    // A five-vertex face: three triangles sharing its first vertex.
    const host::Device3DCall *five = nullptr;
    for (const host::Device3DCall &call : device_.Calls())
        if (call.kind == "DrawPrimitive" && call.c == 9)
            five = &call;
    ASSERT_NE(five, nullptr);
    const auto &v = five->vertices;
    // The second triangle takes list places 3 to 5 and the third 6 to 8. Each begins with the
    // vertex the triangle before it ended on, then repeats vertex 0.
    EXPECT_EQ(v[3].x, v[2].x); // (previous, first, new)
    EXPECT_EQ(v[4].x, v[0].x);
    EXPECT_EQ(v[6].x, v[5].x);
    EXPECT_EQ(v[7].x, v[0].x);
}

TEST_F(WarpCubeDeviceTest, TextureCoordinatesStayInsideTheFacesFromAnyDirection) {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping eight bits leaves 24, which a float holds exactly. Dividing by 2^24 gives a
        // number from 0 up to but not including 1, then stretched to run from -1 up to 1.
        return static_cast<float>(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    // Clipping computes new coordinates along an edge, so a rounding error of a millionth is
    // allowed on either side.
    const float low = 1.0f / 512.0f - 1e-6f, high = 511.0f / 512.0f + 1e-6f;
    for (int i = 0; i < 50; ++i) {
        const Vec3 direction(next(), next(), next() + 0.01f);
        camera_.frame.SetOrientation(CFrame3D::WorldFrame(),
                                     Quaternion::LookRotation(direction, Vec3(next(), -1, next())));
        camera_.SetCentre(320.0f, 240.0f);
        camera_.SetFieldOfView(76.0f * kPi / 180.0f, 640, 480, 640, 480);
        cube_.DrawDirect3D(camera_, texturePointers_);
        // The limit is the cube's eight corners. It is checked after each of the fifty draws, so
        // the count has to start again with every draw.
        EXPECT_LE(cube_.projectionCount, 8);
    }
    const auto all = AllVertices();
    ASSERT_FALSE(all.empty());
    for (const host::TLVertex &v : all) {
        EXPECT_GE(v.tu0, low);
        EXPECT_LE(v.tu0, high);
        EXPECT_GE(v.tv0, low);
        EXPECT_LE(v.tv0, high);
    }
}

TEST_F(WarpCubeDeviceTest, NothingIsDrawnWithoutADevice) {
    // SetUp has installed device_, so the global is cleared here, and the untouched device then
    // proves that not even a state was set. TearDown still restores the saved pointer.
    D3DDevice = nullptr;
    Aim(camera_, Vec3(0, 0, 1));
    cube_.DrawDirect3D(camera_, texturePointers_);
    EXPECT_TRUE(device_.Calls().empty());
}

// Faces whose every texel differs from its neighbours: (face, x, y) folded into 16 bits.
uint16_t Texel(int face, int x, int y) {
    return static_cast<uint16_t>((x * 7 + y * 131 + face * 4099) ^ (y << 9) ^ (x >> 3));
}

class WarpCubeSoftwareTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        cube_.Init(512);
        rasterizer_ = MakeRasterizer(GetParam());
        cube_.rasterizer = rasterizer_.get();
        cube_.filterOption = &filter_;
        for (int face = 0; face < 6; ++face) {
            colours_[face] = MakeSurface(512, 512, kR5G6B5);
            depths_[face] = MakeSurface(512, 512, kZ32);
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x) {
                    At<uint16_t>(*colours_[face], x, y) = Texel(face, x, y);
                    // The pattern is transposed, so depth read with x and y exchanged, or taken
                    // from the colour, does not match. The shift by 15 keeps values below 2^31,
                    // and 77 fills the low half with bits that the depth test expects to be
                    // dropped: a texel of 3 gives 0x1804D, of which 0x10000 remains.
                    At<uint32_t>(*depths_[face], x, y) =
                        (static_cast<uint32_t>(Texel(face, y, x)) << 15) + 77;
                }
            colours_[face]->Unlock();
            depths_[face]->Unlock();
            colourPointers_[face] = colours_[face].get();
            depthPointers_[face] = depths_[face].get();
        }
    }

    // The cube holds a pointer to this option, so a test can switch the filter after SetUp by
    // changing the value here.
    uint8_t filter_ = 0;
    CWarpCube cube_;
    std::unique_ptr<CWarpRasterizer> rasterizer_;
    std::unique_ptr<CMipSurface> colours_[6], depths_[6];
    CSurfaceDesc *colourPointers_[6] = {};
    CSurfaceDesc *depthPointers_[6] = {};
};

TEST_P(WarpCubeSoftwareTest, ThroughAFaceCameraThePictureIsTheFace) {
    // The K6-3D spans step their texture coordinates with the processor's approximate reciprocal:
    // where a 32-pixel step begins they may land one texel short along the row. Every other
    // family reproduces the face exactly.
    const bool approximate = (GetParam() & 0x80000000u) != 0;
    CCubeCamera cameras(512);
    for (int face = 0; face < 6; ++face) {
        CCameraView &camera = cameras.SelectFace(face);
        auto target = MakeSurface(512, 512, kR5G6B5);
        rasterizer_->SetTarget(target.get());
        rasterizer_->SetZBuffer(nullptr);
        rasterizer_->SetClipRect(CIntRect(0, 0, 511, 511));
        // Target, depth buffer and clip are set before BeginDraw, and the picture is read only
        // after EndDraw.
        rasterizer_->BeginDraw();
        cube_.DrawColour(camera, colourPointers_);
        rasterizer_->EndDraw();
        int wrong = 0, short_ = 0;
        // Two pixels are left out along each border, which leaves 508 x 508 to compare.
        for (int y = 2; y <= 509; ++y)
            for (int x = 2; x <= 509; ++x) {
                const uint16_t p = At<uint16_t>(*target, x, y);
                if (p == Texel(face, x, y))
                    continue;
                if (approximate && p == Texel(face, x - 1, y)) {
                    ++short_;
                    continue;
                }
                // All wrong pixels are counted, but only the first three of a face are printed.
                if (wrong++ < 3)
                    ADD_FAILURE() << "face " << face << " pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << "face " << face;
        // One pixel in fifty, 5161 of 258064, may be a texel short. For the exact families short_
        // stays 0.
        EXPECT_LT(short_, 508 * 508 / 50) << "face " << face;
    }
}

TEST_P(WarpCubeSoftwareTest, FilteredThroughAFaceCameraAnEdgeStaysSharp) {
    // Each face dark left of column 256 and bright from it on. Through a face camera a pixel's
    // centre is its texel's centre, where the filter weighs its neighbours by (almost) nothing: the
    // filtered edge stays sharp. Measured from the texel's corner instead, every pixel would sit
    // half way between two texels and the edge would show a half-bright column. Every family: the
    // word members' filtered steps, a hair under a whole texel here, must not drift by a run's end.
    for (int face = 0; face < 6; ++face) {
        colours_[face]->Lock(0);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                At<uint16_t>(*colours_[face], x, y) = x < 256 ? 0x0000 : 0xFFFF;
        colours_[face]->Unlock();
    }
    filter_ = 1;
    CCubeCamera cameras(512);
    for (int face = 0; face < 6; ++face) {
        CCameraView &camera = cameras.SelectFace(face);
        auto target = MakeSurface(512, 512, kR5G6B5);
        rasterizer_->SetTarget(target.get());
        rasterizer_->SetZBuffer(nullptr);
        rasterizer_->SetClipRect(CIntRect(0, 0, 511, 511));
        rasterizer_->BeginDraw();
        cube_.DrawColour(camera, colourPointers_);
        rasterizer_->EndDraw();
        int blurred = 0, edges = 0;
        for (int y = 2; y <= 509; ++y) {
            for (int x = 250; x <= 262; ++x) {
                // Red is the top five bits, 0 to 31. Values from 4 to 27 count as half-bright,
                // which leaves a little room for rounding at both ends.
                const uint32_t red = At<uint16_t>(*target, x, y) >> 11;
                if (red > 3 && red < 28 && blurred++ < 3)
                    ADD_FAILURE() << "face " << face << " pixel " << x << "," << y << ": red " << red;
            }
            // One column from dark to bright, at the face's edge or the next column.
            edges += (At<uint16_t>(*target, 254, y) >> 11) <= 3 && (At<uint16_t>(*target, 258, y) >> 11) >= 28;
        }
        EXPECT_EQ(blurred, 0) << "face " << face;
        EXPECT_EQ(edges, 508) << "face " << face;
    }
}

TEST_P(WarpCubeSoftwareTest, ThroughAFaceCameraTheDepthIsTheFacesUpperHalfWord) {
    CCubeCamera cameras(512);
    CCoverageMask mask;
    mask.Resize(512, 512);
    // The mask covers the whole picture, so it hides nothing and each inner pixel must receive a
    // depth.
    mask.AddRect(CIntRect(0, 0, 511, 511));
    for (int face = 0; face < 6; ++face) {
        CCameraView &camera = cameras.SelectFace(face);
        auto z = MakeSurface(512, 512, kZ32);
        // Depth is drawn without a colour target, and a coverage mask takes the place of the clip
        // rectangle used for colour.
        rasterizer_->SetTarget(nullptr);
        rasterizer_->SetCoverageClip(mask);
        rasterizer_->SetZBuffer(z.get());
        rasterizer_->BeginDraw();
        cube_.DrawDepth(camera, depthPointers_, cameras);
        rasterizer_->EndDraw();
        int wrong = 0;
        for (int y = 2; y <= 509; ++y)
            for (int x = 2; x <= 509; ++x) {
                // Only the upper 16 bits of a face's depth arrive; the lower half of the 32-bit
                // result must be zero.
                const uint32_t expected = At<uint32_t>(*depths_[face], x, y) & 0xFFFF0000u;
                if (At<uint32_t>(*z, x, y) != expected && wrong++ < 3)
                    ADD_FAILURE() << "face " << face << " pixel " << x << "," << y << ": "
                                  << At<uint32_t>(*z, x, y) << " not " << expected;
            }
        EXPECT_EQ(wrong, 0) << "face " << face;
    }
}

TEST_P(WarpCubeSoftwareTest, LookingAlongZTheBackFaceIsNeverDrawn) {
    CCameraView camera;
    Aim(camera, Vec3(0, 0, 1));
    // The back face alone has a colour of its own; the others are blank.
    for (int face = 0; face < 6; ++face) {
        colours_[face]->Lock(0);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                At<uint16_t>(*colours_[face], x, y) = face == 1 ? 0xF800 : 0x001F;
        colours_[face]->Unlock();
    }
    auto target = MakeSurface(640, 480, kR5G6B5);
    rasterizer_->SetTarget(target.get());
    rasterizer_->SetZBuffer(nullptr);
    rasterizer_->SetClipRect(CIntRect(0, 0, 639, 479));
    rasterizer_->BeginDraw();
    cube_.DrawColour(camera, colourPointers_);
    rasterizer_->EndDraw();
    int back = 0, others = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint16_t p = At<uint16_t>(*target, x, y);
            back += p == 0xF800;
            others += p == 0x001F;
        }
    EXPECT_EQ(back, 0);
    // Demanding the full 307200 pixels also shows that the clipped sides meet without gaps over
    // the whole view.
    EXPECT_EQ(others, 640 * 480);
}

INSTANTIATE_TEST_SUITE_P(FeatureWords, WarpCubeSoftwareTest, ::testing::ValuesIn(kFeatureWords),
                         [](const auto &info) {
                             // The name takes ten characters with its closing zero: a w, eight
                             // hexadecimal digits and the terminator. It uses letters and digits
                             // only, as GoogleTest requires of parameter names.
                             char name[16];
                             std::snprintf(name, sizeof name, "w%08X", info.param);
                             return std::string(name);
                         });

} // namespace
