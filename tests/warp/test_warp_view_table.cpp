// The view's software colour pass for a still camera: the gather table against the spans, under
// every processor family, and the view's picture and depth through the faces' own cameras.
#include "warp/warp_view.h"

#include "geometry/camera.h"
#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "support/forced_features.h"
#include "support/test_support.h"
#include "test_warp_raster_support.h"
#include "tools/warp_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace warp_raster_test;
using Outcome = CWarpViewTable::Outcome;

constexpr float kPi = 3.14159265358979f;

// Every texel differs from its neighbours: (face, x, y) folded into 16 bits.
uint16_t Texel(int face, int x, int y) {
    return static_cast<uint16_t>((x * 7 + y * 131 + face * 4099) ^ (y << 9) ^ (x >> 3));
}

uint32_t DepthTexel(int face, int x, int y) {
    return (static_cast<uint32_t>(Texel(face, y, x)) << 15) + 77;
}

std::string FeatureName(const ::testing::TestParamInfo<uint32_t> &info) {
    char name[16];
    std::snprintf(name, sizeof name, "w%08X", info.param);
    return name;
}

class WarpViewTableTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", "Hall01", 0.0f, 0.0f, 0.0f, error))
            << error;
    }

    // A view of the given viewport whose faces hold Texel and DepthTexel, refreshed.
    std::unique_ptr<CWarpView> MakeView(const CIntRect &viewport, CCameraView &camera) {
        auto view = std::make_unique<CWarpView>("Warps\\", Format(kZ32), 1, 0, &viewport, 512, 512);
        EXPECT_TRUE(view->SelectWarp("Hall01", camera));
        view->RefreshFaces();
        view->LockFaces();
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < 512; ++y)
                for (int x = 0; x < 512; ++x) {
                    At<uint16_t>(*view->faceTexturePointers[face], x, y) = Texel(face, x, y);
                    At<uint32_t>(view->depthCopies[face], x, y) = DepthTexel(face, x, y);
                }
        view->UnlockFaces();
        return view;
    }

    // A view 76 degrees across the viewport, looking along the direction with the given up.
    static void Aim(CCameraView &camera, const CIntRect &viewport, const Vec3 &direction, const Vec3 &up) {
        const int32_t width = viewport.right - viewport.left + 1;
        const int32_t height = viewport.bottom - viewport.top + 1;
        camera.SetCentre(static_cast<float>(viewport.left) + width * 0.5f,
                         static_cast<float>(viewport.top) + height * 0.5f);
        camera.SetViewportRect(viewport.left, viewport.bottom, viewport.right, viewport.top);
        camera.SetFieldOfView(76.0f * kPi / 180.0f, width, height, width, height);
        camera.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion::LookRotation(direction, up));
    }

    // Draws once into a target filled with a pattern; the picture's bytes.
    std::string Draw(CWarpView &view, CCameraView &camera, CSurfaceDesc &target) {
        const size_t size = static_cast<size_t>(target.height) * target.pitch * 2;
        std::memset(target.data, 0x5A, size);
        EXPECT_FALSE(view.DrawSoftware(camera, &target));
        return std::string(reinterpret_cast<const char *>(target.data), size);
    }

    ForcedFeatures forced_{GetParam()};
    test_support::DataRootFolder root_{"tbo_warpviewtable"};
};

TEST_P(WarpViewTableTest, TheTableAndTheSpansAgreeBitForBitAtRandomOrientations) {
    // A viewport away from the target's corner, so that the table's origin is not the target's.
    const CIntRect viewport(16, 8, 415, 307);
    CCameraView camera;
    Aim(camera, viewport, Vec3(0, 0, 1), Vec3(0, -1, 0));
    auto view = MakeView(viewport, camera);
    auto target = MakeSurface(432, 320, kR5G6B5);
    std::mt19937 random(55u + GetParam());
    std::normal_distribution<float> normal;
    int gathered = 0;
    for (int i = 0; i < 50; ++i) {
        const Vec3 direction(normal(random), normal(random), normal(random));
        const Vec3 up(normal(random), normal(random), normal(random));
        Aim(camera, viewport, direction, up);
        const std::string spans = Draw(*view, camera, *target);
        EXPECT_EQ(view->table.Last(), Outcome::Spans) << i;
        const std::string built = Draw(*view, camera, *target);
        EXPECT_EQ(view->table.Last(), Outcome::Built) << i;
        EXPECT_TRUE(built == spans) << "orientation " << i << " when the table is made";
        const std::string again = Draw(*view, camera, *target);
        EXPECT_EQ(view->table.Last(), Outcome::Gathered) << i;
        EXPECT_TRUE(again == spans) << "orientation " << i << " from the table";
        gathered += again == spans;
    }
    EXPECT_EQ(gathered, 50);
    EXPECT_EQ(view->table.Top(), 8);
    EXPECT_EQ(view->table.Left(), 16);
    EXPECT_EQ(view->table.Rows(), 300);
    EXPECT_EQ(view->table.Columns(), 400);
}

TEST_P(WarpViewTableTest, TheTableIsTheSameWithAndWithoutThe256BitLanes) {
    const CIntRect viewport(0, 0, 399, 299);
    CCameraView camera;
    Aim(camera, viewport, Vec3(0, 0, 1), Vec3(0, -1, 0));
    auto view = MakeView(viewport, camera);
    auto target = MakeSurface(400, 300, kR5G6B5);
    struct RestoreLanes {
        ~RestoreLanes() { gWarpWideSpans = true; }
    } restore;
    std::mt19937 random(7u + GetParam());
    std::normal_distribution<float> normal;
    for (int i = 0; i < 12; ++i) {
        const Vec3 direction(normal(random), normal(random), normal(random));
        const Vec3 up(normal(random), normal(random), normal(random));
        std::string built[2];
        size_t runs[2] = {};
        for (const bool wide : {true, false}) {
            gWarpWideSpans = wide;
            Aim(camera, viewport, direction, up);
            view->table.Reset();
            const std::string spans = Draw(*view, camera, *target);
            built[wide] = Draw(*view, camera, *target);
            EXPECT_EQ(view->table.Last(), Outcome::Built) << i;
            EXPECT_TRUE(built[wide] == spans) << "orientation " << i << " wide " << wide;
            runs[wide] = view->table.RunCount();
        }
        EXPECT_TRUE(built[0] == built[1]) << i;
        EXPECT_EQ(runs[0], runs[1]) << i;
    }
}

TEST_P(WarpViewTableTest, AnyChangeDrawsWithTheSpansAndTheNewFacesAreGathered) {
    const CIntRect viewport(0, 0, 319, 239);
    CCameraView camera;
    const Vec3 direction(0.3f, -0.2f, 0.9f);
    Aim(camera, viewport, direction, Vec3(0, -1, 0));
    auto view = MakeView(viewport, camera);
    auto target = MakeSurface(320, 240, kR5G6B5);
    // After a change: the spans, then the table made, then gathered.
    auto expectChanged = [&](CSurfaceDesc &on, const char *what) {
        for (Outcome expected : {Outcome::Spans, Outcome::Built, Outcome::Gathered}) {
            Draw(*view, camera, on);
            EXPECT_EQ(view->table.Last(), expected) << what;
        }
    };
    expectChanged(*target, "first frame");

    // Turned by a ten-thousandth, another field of view, viewport, target size or family.
    Aim(camera, viewport, Vec3(direction.x + 1e-4f, direction.y, direction.z), Vec3(0, -1, 0));
    expectChanged(*target, "orientation");
    camera.SetFieldOfView(60.0f * kPi / 180.0f, 320, 240, 320, 240);
    expectChanged(*target, "field of view");
    view->viewport = CIntRect(0, 0, 199, 239);
    expectChanged(*target, "viewport");
    auto narrower = MakeSurface(300, 240, kR5G6B5);
    expectChanged(*narrower, "target");
    view->rasterizer.SetWarpCpuClass(GetParam() == 0 ? 0x808001u : 0u);
    expectChanged(*target, "family");

    // Bilinear pixels never come from the table.
    view->filter = 1;
    for (int i = 0; i < 3; ++i) {
        Draw(*view, camera, *target);
        EXPECT_EQ(view->table.Last(), Outcome::Spans);
    }
    EXPECT_FALSE(view->table.Built());
    view->filter = 0;
    expectChanged(*target, "point sampling again");

    // The table holds texel indices: faces painted afterwards show through it as the spans
    // draw them.
    view->LockFaces();
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 512; y += 3)
            for (int x = 0; x < 512; ++x)
                At<uint16_t>(*view->faceTexturePointers[face], x, y) ^= 0x8421;
    view->UnlockFaces();
    const std::string gathered = Draw(*view, camera, *target);
    EXPECT_EQ(view->table.Last(), Outcome::Gathered);
    view->table.Reset();
    EXPECT_TRUE(Draw(*view, camera, *target) == gathered);
    EXPECT_EQ(view->table.Last(), Outcome::Spans);
}

TEST_P(WarpViewTableTest, AStillCameraOverUnchangedFacesCopiesTheKeptPictureUntilTheFacesAreWritten) {
    const CIntRect viewport(8, 4, 327, 243);
    CCameraView camera;
    Aim(camera, viewport, Vec3(0.5f, 0.3f, -0.8f), Vec3(0, -1, 0));
    auto view = MakeView(viewport, camera);
    auto target = MakeSurface(336, 248, kR5G6B5);
    const std::string spans = Draw(*view, camera, *target);
    EXPECT_EQ(view->table.Last(), Outcome::Spans);
    Draw(*view, camera, *target);
    EXPECT_EQ(view->table.Last(), Outcome::Built);
    EXPECT_FALSE(view->table.Copied());
    // Each draw starts from a scribbled target (as the scene leaves it): the copy restores every
    // pixel the spans draw and leaves the others alone.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Draw(*view, camera, *target) == spans) << i;
        EXPECT_EQ(view->table.Last(), Outcome::Gathered) << i;
        EXPECT_TRUE(view->table.Copied()) << i;
    }

    // Painting between LockFaces and UnlockFaces (as the decor bake does), or a refresh, makes
    // the next draw read the faces again; the one after copies what it read.
    auto repaint = [&](uint16_t mask) {
        view->LockFaces();
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < 512; y += 5)
                for (int x = 0; x < 512; ++x)
                    At<uint16_t>(*view->faceTexturePointers[face], x, y) ^= mask;
        view->UnlockFaces();
    };
    for (const uint16_t mask : {uint16_t{0x1234}, uint16_t{0}}) {
        if (mask != 0)
            repaint(mask);
        else
            view->RefreshFaces();
        const std::string read = Draw(*view, camera, *target);
        EXPECT_EQ(view->table.Last(), Outcome::Gathered);
        EXPECT_FALSE(view->table.Copied());
        EXPECT_TRUE(Draw(*view, camera, *target) == read);
        EXPECT_TRUE(view->table.Copied());
        view->table.Reset();
        EXPECT_TRUE(Draw(*view, camera, *target) == read) << "the spans over the same faces";
        EXPECT_EQ(view->table.Last(), Outcome::Spans);
        if (mask != 0) {
            EXPECT_FALSE(read == spans);
        }
        Draw(*view, camera, *target);
        EXPECT_EQ(view->table.Last(), Outcome::Built);
    }
}

TEST_P(WarpViewTableTest, AViewportBeyondTheTargetIsGatheredOnlyInsideIt) {
    const CIntRect viewport(0, 0, 639, 479);
    CCameraView camera;
    Aim(camera, viewport, Vec3(-0.4f, 0.5f, -0.7f), Vec3(0, -1, 0));
    auto view = MakeView(viewport, camera);
    auto target = MakeSurface(300, 200, kR5G6B5);
    const std::string spans = Draw(*view, camera, *target);
    EXPECT_TRUE(Draw(*view, camera, *target) == spans);
    EXPECT_TRUE(Draw(*view, camera, *target) == spans);
    EXPECT_EQ(view->table.Last(), Outcome::Gathered);
    EXPECT_EQ(view->table.Rows(), 200);
    EXPECT_EQ(view->table.Columns(), 300);
    EXPECT_GE(view->table.RunCount(), 200u);
}

// What --look shows: through each face's own capture camera at 512 x 512 the picture is the face
// and the depth pass writes the depth texel's upper half word.
TEST_P(WarpViewTableTest, ThroughEachFaceCameraThePictureIsTheFaceAndTheDepthItsUpperHalf) {
    // The 3DNow! spans step their texture coordinates with the processor's approximate
    // reciprocal: where a 32-pixel step begins they may land one texel short along the row.
    const bool approximate = (GetParam() & kCpu3DNow) != 0;
    const CIntRect viewport(0, 0, 511, 511);
    CCubeCamera cameras(512);
    auto view = MakeView(viewport, cameras.SelectFace(0));
    view->depthMask.AddRect(viewport);
    auto target = MakeSurface(512, 512, kR5G6B5);
    for (int face = 0; face < 6; ++face) {
        CCameraView &camera = cameras.SelectFace(face);
        // The spans, the table made, the table again: the same picture.
        std::string pictures[3];
        for (std::string &picture : pictures)
            picture = Draw(*view, camera, *target);
        EXPECT_EQ(view->table.Last(), Outcome::Gathered);
        EXPECT_TRUE(pictures[0] == pictures[1] && pictures[1] == pictures[2]) << "face " << face;
        int wrong = 0, short_ = 0;
        for (int y = 2; y <= 509; ++y)
            for (int x = 2; x <= 509; ++x) {
                const uint16_t p = At<uint16_t>(*target, x, y);
                if (p == Texel(face, x, y))
                    continue;
                if (approximate && p == Texel(face, x - 1, y)) {
                    ++short_;
                    continue;
                }
                if (wrong++ < 3)
                    ADD_FAILURE() << "face " << face << " pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << "face " << face;
        EXPECT_LT(short_, 508 * 508 / 50) << "face " << face;

        view->DrawDepthOwn(camera);
        wrong = 0;
        for (int y = 2; y <= 509; ++y)
            for (int x = 2; x <= 509; ++x) {
                const uint32_t expected = DepthTexel(face, x, y) & 0xFFFF0000u;
                const uint32_t z = At<uint32_t>(view->ownZBuffer, x, y);
                if (z != expected && wrong++ < 3)
                    ADD_FAILURE() << "face " << face << " depth " << x << "," << y << ": " << z << " not "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0) << "face " << face;
    }
}

// The key takes a face of no bits per pixel for a missing one, whatever size it claims: the table
// must not size its block of texel indices from such a face (a pitch of -2^31 over 2^31 - 1 rows
// is 2^33 bytes once wrapped), and the frame is drawn with the spans instead.
TEST_P(WarpViewTableTest, AFaceTheTableCannotDescribeIsDrawnWithTheSpans) {
    const CIntRect viewport(0, 0, 159, 119);
    CCameraView camera;
    Aim(camera, viewport, Vec3(0.3f, -0.2f, 0.9f), Vec3(0, -1, 0));
    auto view = MakeView(viewport, camera);
    auto target = MakeSurface(160, 120, kR5G6B5);
    CMemSurface odd;
    odd.Set(512, INT32_MAX, CPixelFormat{}, INT32_MIN, 0, 1);
    odd.data = nullptr;
    CSurfaceDesc *const faces[6] = {&odd, &odd, &odd, &odd, &odd, &odd};
    ASSERT_EQ(odd.format.bitCount, 0u);
    for (int i = 0; i < 3; ++i) {
        view->rasterizer.SetTarget(target.get());
        view->rasterizer.SetZBuffer(nullptr);
        view->rasterizer.SetClipRect(viewport);
        view->rasterizer.BeginDraw();
        EXPECT_EQ(view->table.Draw(view->softwareCube, view->rasterizer, camera, faces, false, 0), Outcome::Spans)
            << i;
        view->rasterizer.EndDraw();
        EXPECT_FALSE(view->table.Built());
    }
    // The view's own faces make their table again.
    for (Outcome expected : {Outcome::Spans, Outcome::Built, Outcome::Gathered}) {
        Draw(*view, camera, *target);
        EXPECT_EQ(view->table.Last(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(FeatureWords, WarpViewTableTest, ::testing::ValuesIn(kFeatureWords), FeatureName);

} // namespace
