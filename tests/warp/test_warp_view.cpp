/*
 * Drives a warp view through selection, caching, failure and drawing, using warp files written to
 * a temporary data folder and reading the view's fields directly. A selection loads a warp into
 * surfaces the view owns, places the camera and sets `dirty`; the next colour or depth draw
 * refreshes and clears it. In software the view draws from the same memory warps load into, so a
 * failed switch has to load the previous warp back before the old picture can be trusted again.
 * Tests therefore compare whole surfaces byte by byte as well as the return values. The end of the
 * code checks the depth file layout and the command-line tool that renders a warp to an image.
 */
#include "warp/warp_view.h"

#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "support/test_support.h"
#include "tools/commands.h"
#include "tools/vkm_writer.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Fixture for selection and caching alone: the view gets a default pixel format and nothing is
// drawn. Views are locals of the tests, so they are destroyed before `root_` and its folder.
class WarpViewTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns from this helper only, so the calling test carries on and fails
    // later at its own selection.
    void PutWarp(const std::string &name, float x, float y, float z) {
        std::string error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", name, x, y, z, error)) << error;
    }
    // Cuts the front face inside its rows: loading it again fails (a missing file would be fatal).
    void RemoveWarp(const std::string &name) {
        std::filesystem::resize_file(std::filesystem::path(root_.Path()) / "Warps" / (name + "ft.tga"), 100);
    }
    // Rectangle corners are inclusive, so 0..639 by 0..479 is a 640 x 480 view. The last two
    // arguments match the 512 x 512 faces the warps are written with.
    std::unique_ptr<CWarpView> MakeView(uint8_t cacheEnabled) {
        CIntRect rect(0, 0, 639, 479);
        return std::make_unique<CWarpView>("Warps\\", CPixelFormat(), cacheEnabled, 0, &rect, 512, 512);
    }
    // Reads the position relative to the world frame, the same frame the tests use when they move
    // the camera by hand.
    static Vec3 WorldPosition(CCameraView &camera) {
        Vec3 p;
        camera.frame.GetPosition(p, CFrame3D::WorldFrame());
        return p;
    }

    test_support::DataRootFolder root_{"tbo_warpview"};
    CCameraView camera_;
};

TEST_F(WarpViewTest, SelectionLoadsTheWarpAndPlacesTheCameraAtItsCentre) {
    PutWarp("Hall01", 10.0f, -20.0f, 30.5f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    ASSERT_NE(view->current, nullptr);
    EXPECT_STREQ(view->current->GetName(), "Hall01");
    // State 3 is what a warp has once its selection succeeded; the tests below expect 0 for one
    // that was left or failed to load.
    EXPECT_EQ(view->current->state, 3);
    const Vec3 p = WorldPosition(camera_);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, -20.0f);
    EXPECT_FLOAT_EQ(p.z, 30.5f);
    EXPECT_EQ(view->cache.GetCount(), 1);
    // Selecting only marks the faces as stale. The refresh is left to the next draw.
    EXPECT_EQ(view->dirty, 1);
}

TEST_F(WarpViewTest, CacheFindsAWarpByNameIgnoringCase) {
    PutWarp("Hall01", 1.0f, 2.0f, 3.0f);
    PutWarp("Hall02", 4.0f, 5.0f, 6.0f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    CWarp *first = view->current;
    ASSERT_TRUE(view->SelectWarp("Hall02", camera_));
    ASSERT_TRUE(view->SelectWarp("HALL01", camera_));
    // The same address, not just the same name, shows that the cached object was reused; a
    // case-sensitive lookup would have made a third warp and a count of 3.
    EXPECT_EQ(view->current, first);
    EXPECT_EQ(view->cache.GetCount(), 2);
    // A cache hit must move the camera too: x goes from 4 at Hall02 back to 1.
    EXPECT_FLOAT_EQ(WorldPosition(camera_).x, 1.0f);
}

TEST_F(WarpViewTest, ReselectingTheCurrentWarpLoadsNothingButStillPlacesTheCamera) {
    PutWarp("Hall01", 7.0f, 8.0f, 9.0f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    RemoveWarp("Hall01"); // a reload would now fail
    // Clears the flag left by the first selection and moves the camera away, so the checks below
    // can only see what the second selection does.
    view->dirty = 0;
    camera_.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 0.0f));

    ASSERT_TRUE(view->SelectWarp("hall01", camera_));
    // Still 0, because the surfaces already hold this warp and a refresh would be wasted.
    EXPECT_EQ(view->dirty, 0);
    EXPECT_EQ(view->cache.GetCount(), 1);
    EXPECT_FLOAT_EQ(WorldPosition(camera_).z, 9.0f);
}

TEST_F(WarpViewTest, AWarpLeftForAnotherIsReadAgainWhenSelectedNext) {
    PutWarp("Hall01", 1.0f, 0.0f, 0.0f);
    PutWarp("Hall02", 2.0f, 0.0f, 0.0f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    CWarp *first = view->current;
    ASSERT_TRUE(view->SelectWarp("Hall02", camera_));
    // The cache keeps the warp object but not its loaded state, since all warps of a view load
    // into one set of surfaces. That is why the next line's damage to the file matters even for a
    // cached warp.
    EXPECT_EQ(first->state, 0);
    RemoveWarp("Hall01");
    EXPECT_THROW(view->SelectWarp("Hall01", camera_), std::domain_error);
    // The failed selection had Hall02 to fall back on, so it is current again.
    EXPECT_STREQ(view->current->GetName(), "Hall02");
}

TEST_F(WarpViewTest, AnUnknownWarpFailsAndLeavesTheCurrentOne) {
    PutWarp("Hall01", 3.0f, 4.0f, 5.0f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    CWarp *current = view->current;

    // A warp whose files are missing is a fatal error.
    EXPECT_THROW(view->SelectWarp("Cellar07", camera_), std::domain_error);
    // The pointer is unchanged and the camera has not moved: a selection changes both only when
    // the load succeeds.
    EXPECT_EQ(view->current, current);
    EXPECT_FLOAT_EQ(WorldPosition(camera_).x, 3.0f);
    // The warp made for the failed selection stays in the cache, unloaded.
    ASSERT_EQ(view->cache.GetCount(), 2);
    auto *failed = static_cast<CWarp *>(view->cache.FindByName("Cellar07"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->state, 0);
}

TEST_F(WarpViewTest, AShortDepthHeaderOrShortSamplesAreAFatalError) {
    PutWarp("Hall01", 1.0f, 2.0f, 3.0f);
    const std::string zbf = tools::BuildZbfFile(1.0f, 2.0f, 3.0f, 512, 512);
    // The header takes 36 bytes, so 35 bytes leave it one short and no sample can be reached.
    root_.Put("Warps/Hall01ft.zbf", zbf.substr(0, 35));
    auto view = MakeView(1);
    EXPECT_THROW(view->SelectWarp("Hall01", camera_), std::domain_error);
    EXPECT_EQ(view->current, nullptr);
    // One byte less than the full 36 + 512 * 512 * 4 = 1048612 bytes: the header is whole and only
    // the last sample is incomplete. The same view is used again, so the earlier failure must not
    // have left anything that passes for a loaded warp.
    root_.Put("Warps/Hall01ft.zbf", zbf.substr(0, zbf.size() - 1));
    EXPECT_THROW(view->SelectWarp("Hall01", camera_), std::domain_error);
    EXPECT_EQ(view->current, nullptr);
}

TEST_F(WarpViewTest, ClearCacheDeletesEveryWarpAndForgetsTheCurrentOne) {
    PutWarp("Hall01", 1.0f, 0.0f, 0.0f);
    PutWarp("Hall02", 2.0f, 0.0f, 0.0f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    ASSERT_TRUE(view->SelectWarp("Hall02", camera_));
    // Pointers to warps taken before this call dangle after it, hence `current` has to become null
    // along with the emptied cache.
    view->ClearCache();
    EXPECT_EQ(view->cache.GetCount(), 0);
    EXPECT_EQ(view->current, nullptr);

    // The next selection makes a new warp and reads its file again.
    RemoveWarp("Hall02");
    // Were the old Hall02 still held as current, this would count as a reselection and succeed
    // without reading the file.
    EXPECT_THROW(view->SelectWarp("Hall02", camera_), std::domain_error);
    EXPECT_EQ(view->current, nullptr);
}

TEST_F(WarpViewTest, WithoutTheCacheEverySelectionMakesANewWarp) {
    PutWarp("Hall01", 1.0f, 0.0f, 0.0f);
    PutWarp("Hall02", 2.0f, 0.0f, 0.0f);
    auto view = MakeView(0);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    ASSERT_TRUE(view->SelectWarp("Hall02", camera_));
    // With the cache off the view itself holds the only warp, through `current`.
    EXPECT_EQ(view->cache.GetCount(), 0);
    EXPECT_STREQ(view->current->GetName(), "Hall02");
    // Even the current name is read again; the warp it replaced cannot be read back either, so
    // the view no longer has one.
    RemoveWarp("Hall02");
    EXPECT_THROW(view->SelectWarp("Hall02", camera_), std::domain_error);
    EXPECT_EQ(view->current, nullptr);
    // Clearing with no warp and an empty cache has to be harmless.
    view->ClearCache();
    EXPECT_EQ(view->current, nullptr);
}

// Checked both before a warp exists and after one is selected, so the answer does not depend on
// `current`.
TEST_F(WarpViewTest, UpdateIsAlwaysTrue) {
    PutWarp("Hall01", 1.0f, 0.0f, 0.0f);
    auto view = MakeView(1);
    EXPECT_TRUE(view->Update());
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    EXPECT_TRUE(view->Update());
}

TEST_F(WarpViewTest, AWarpWrittenWithItsSixDepthMapsIsSelectable) {
    std::string error;
    ASSERT_TRUE(tools::WriteWarpDepthMaps(root_.Path() + "/Warps", "Yard03", 4.0f, 5.0f, 6.0f, 512, error))
        << error;
    // Each of the six maps must be exactly 36 + 4 * 512 * 512 = 1048612 bytes, as a shorter one
    // would make the selection fail.
    for (const std::string &name : tools::WarpDepthFileNames("Yard03"))
        EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(root_.Path()) / "Warps" / name),
                  kWarpDepthHeaderSize + 4u * 512u * 512u)
            << name;
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Yard03", camera_));
    EXPECT_FLOAT_EQ(WorldPosition(camera_).y, 5.0f);
}

TEST(WarpDepthFile, HeaderHoldsTheCentreAndTheSizeBeforeTheSamples) {
    // The two sizes differ (3 and 2), so swapped fields would show. Only one of the six samples is
    // given; the builder has to fill up the rest, for 36 + 24 = 60 bytes in all.
    const std::string bytes = tools::BuildZbfFile(1.0f, 2.0f, 3.0f, 3, 2, {0.5f});
    ASSERT_EQ(bytes.size(), kWarpDepthHeaderSize + 3u * 2u * 4u);
    // Puts a little-endian word together byte by byte, whatever the host's order. The cast through
    // uint8_t matters: in 1.0f (00 00 80 3F) the 0x80 held in a signed char would widen to
    // 0xFFFFFF80 and spoil the upper bits.
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
        return v;
    };
    EXPECT_EQ(u32(0), 0x3F800000u); // 1.0f
    EXPECT_EQ(u32(8), 0x40400000u); // 3.0f
    EXPECT_EQ(u32(28), 3u);
    EXPECT_EQ(u32(32), 2u);
    EXPECT_EQ(u32(36), 0x3F000000u); // first sample 0.5f
    EXPECT_EQ(u32(40), 0u);          // missing samples are 0.0f
}

// A view as the scene builds it (working depth "z32", 640 x 480) drawing in software, a camera
// looking along +z, and warps of flat faces whose colours tell the warps apart.
class WarpViewDrawTest : public ::testing::Test {
protected:
    // Two codes are used here: 138 for the colour target, read as 2 bytes per pixel, and 168 for
    // depth, read as 4 bytes per pixel.
    static CPixelFormat Format(uint32_t code) {
        CPixelFormat f;
        f.SetFromCode(code);
        return f;
    }
    // Sets the camera up for the full 640 x 480 target, with its centre at (320, 240) and the 76
    // degree field of view turned into radians (about 1.326). The target starts as 0x5A bytes so
    // that untouched pixels can be recognised.
    void SetUp() override {
        camera_.SetCentre(320.0f, 240.0f);
        camera_.SetViewportRect(0, 479, 639, 0);
        camera_.SetFieldOfView(76.0f * 3.14159265f / 180.0f, 640, 480, 640, 480);
        camera_.SetNear(1.5f);
        camera_.SetFar(100000.0f);
        target_.Create(640, 480, Format(138));
        Fill(target_, 0x5A);
    }
    // Gives each face one flat colour, 8 per channel brighter than the face before: tint 0x204060
    // becomes 0x305070 on face 2. A step of 8 still tells faces apart when a 16-bit pixel keeps
    // just the top five bits of a channel.
    static tools::WarpImage Image(uint32_t tint) {
        tools::WarpImage image = tools::FlatWarpImage(1.0f, 2.0f, 3.0f);
        for (int face = 0; face < 6; ++face)
            image.faces[face].colours.assign(512u * 512u, tint + 0x080808u * static_cast<uint32_t>(face));
        return image;
    }
    // Writes the warp as separate face files, which are read again on each load. Tests damage
    // these to make a load fail halfway.
    void PutFaces(const std::string &name, uint32_t tint) {
        std::string error;
        ASSERT_TRUE(tools::WriteWarpFaces(root_.Path() + "/Warps", name, Image(tint), {}, error)) << error;
    }
    // Writes the warp as one packed file. Once loaded, a cached warp can be decoded again from its
    // own codec without the file.
    void PutPacked(const std::string &name, uint32_t tint) {
        root_.Put("Warps/" + name + ".vkm", tools::BuildVkmFile(Image(tint)));
    }
    std::unique_ptr<CWarpView> MakeView(uint8_t cacheEnabled = 1) {
        CIntRect rect(0, 0, 639, 479);
        return std::make_unique<CWarpView>("Warps\\", Format(168), cacheEnabled, 0, &rect, 512, 512);
    }
    // The pitch counts pixels, not bytes, so it is scaled by the bit count: 480 rows with a pitch
    // of 640 at 16 bits are 614400 bytes. Multiplying before dividing by 8 keeps the result exact.
    static void Fill(CSurfaceDesc &s, uint8_t byte) {
        std::memset(s.data, byte, static_cast<size_t>(s.height) * s.pitch * s.format.bitCount / 8);
    }
    // Takes whole rows by pitch, including bytes past the visible width, so stray writes there
    // would show in a comparison as well.
    static std::string Bytes(const CSurfaceDesc &s) {
        return std::string(reinterpret_cast<const char *>(s.data),
                           static_cast<size_t>(s.height) * s.pitch * s.format.bitCount / 8);
    }
    static uint16_t Pixel(const CSurfaceDesc &s, int x, int y) {
        uint16_t p;
        std::memcpy(&p, s.Row(y) + x * 2, 2);
        return p;
    }
    // Draws until the view answers that it drew (at most twice).
    std::string Picture(CWarpView &view) {
        // Starting from the same background lets two pictures be compared as strings, even where
        // the view leaves pixels alone.
        Fill(target_, 0x5A);
        // True means this call only refreshed and the caller must draw again; false here means the
        // picture is already in the target. A second true would be a refresh that never settles.
        if (view.Draw(camera_, &target_)) {
            EXPECT_FALSE(view.Draw(camera_, &target_));
        }
        return Bytes(target_);
    }

    // Paints into the face textures and depth copies as the decor bake does, by flipping bits,
    // so that a second painting over the first would undo it.
    static void PaintDecor(CWarpView &view) {
        // In software these textures are the very surfaces warps load into, so the painting
        // changes the loaded warp itself and lasts until a load overwrites it.
        view.LockFaces();
        for (int face = 0; face < 6; ++face)
            for (int y = 200; y < 300; ++y) {
                auto *colour = reinterpret_cast<uint16_t *>(view.faceTexturePointers[face]->Row(y));
                auto *depth = reinterpret_cast<uint32_t *>(view.depthCopies[face].Row(y));
                for (int x = 200; x < 300; ++x) {
                    // XOR with a constant is its own inverse: painting once alters the 100 x 100
                    // square, painting twice restores it. A picture that shows decor thus proves
                    // an odd number of paintings since the load.
                    colour[x] ^= 0x8421;
                    // Flips bits 16 to 23 of each depth, which changes the value whatever it was.
                    depth[x] ^= 0x00FF0000u;
                }
            }
        view.UnlockFaces();
    }
    // The background colour and depth as the scene renderer draws them: the decor painted after
    // each refresh.
    std::string DecoratedPicture(CWarpView &view) {
        Fill(target_, 0x5A);
        // Painting depends on this answer alone. If the view refreshed without saying so, the
        // decor would be missing; if it said so without having reloaded the faces, the second
        // painting would wipe out the first.
        if (view.Draw(camera_, &target_)) {
            PaintDecor(view);
            EXPECT_FALSE(view.Draw(camera_, &target_));
        }
        // Opens the whole depth mask, since depth is written only under it. The fixed fill makes
        // the result independent of earlier draws.
        view.depthMask.AddRect(CIntRect(0, 0, 639, 479));
        Fill(view.ownZBuffer, 0x11);
        // By now `dirty` is clear, so this call draws the painted depth copies without another
        // refresh; a null target means the view's own depth buffer.
        view.DrawDepth(camera_, nullptr);
        return Bytes(target_) + Bytes(view.ownZBuffer);
    }

    test_support::DataRootFolder root_{"tbo_warpviewdraw"};
    CCameraView camera_;
    CMipSurface target_;
};

TEST_F(WarpViewDrawTest, DecorPaintedAfterASwitchStaysUntilTheNextAndIsPaintedOnceOnTheWarpAsLoaded) {
    PutFaces("HallA", 0x204060);
    PutPacked("HallB", 0x602040);
    PutFaces("HallC", 0x406020);
    // C's fifth face is cut inside its rows: its first four faces are loaded before it fails.
    std::filesystem::resize_file(std::filesystem::path(root_.Path()) / "Warps" / "HallClf.tga", 5000);
    // Both modes have to give the same pictures: with the cache a warp object is loaded again,
    // without it a new one is made.
    for (uint8_t cacheEnabled : {1, 0}) {
        auto view = MakeView(cacheEnabled);
        // What the warps look like undecorated and decorated, each in a view of its own.
        std::string plainA, decoratedA, decoratedB;
        {
            auto fresh = MakeView(cacheEnabled);
            ASSERT_TRUE(fresh->SelectWarp("HallA", camera_));
            // Uses up the refresh, so the Picture call below draws on its first try and nothing is
            // painted in between.
            ASSERT_TRUE(fresh->Draw(camera_, &target_));
            plainA = Picture(*fresh);
            fresh->depthMask.AddRect(CIntRect(0, 0, 639, 479));
            Fill(fresh->ownZBuffer, 0x11);
            fresh->DrawDepth(camera_, nullptr);
            plainA += Bytes(fresh->ownZBuffer);
            auto other = MakeView(cacheEnabled);
            ASSERT_TRUE(other->SelectWarp("HallA", camera_));
            decoratedA = DecoratedPicture(*other);
            ASSERT_TRUE(other->SelectWarp("HallB", camera_));
            decoratedB = DecoratedPicture(*other);
        }
        // Guards the test itself: if decor left no trace, all the comparisons below would pass
        // without proving anything.
        ASSERT_NE(plainA, decoratedA);

        ASSERT_TRUE(view->SelectWarp("HallA", camera_));
        EXPECT_EQ(DecoratedPicture(*view), decoratedA);
        // No switch: the decor stays and is not painted again.
        EXPECT_EQ(DecoratedPicture(*view), decoratedA);
        // The faces still carry A's decor at this point. B's load must replace them completely, or
        // painting would undo the leftover square.
        ASSERT_TRUE(view->SelectWarp("HallB", camera_));
        EXPECT_EQ(DecoratedPicture(*view), decoratedB);
        ASSERT_TRUE(view->SelectWarp("HallA", camera_));
        EXPECT_EQ(view->dirty, 1);
        EXPECT_EQ(DecoratedPicture(*view), decoratedA);

        // A failed switch loads A back: the decor it had is asked for again and painted once.
        EXPECT_THROW(view->SelectWarp("HallC", camera_), std::domain_error);
        EXPECT_STREQ(view->current->GetName(), "HallA");
        // HallC overwrote some of A's painted faces before failing, so loading A back removes the
        // decor and the first draw has to answer true again. Where no decor was painted, a failed
        // switch leaves `dirty` at 0 instead.
        EXPECT_EQ(DecoratedPicture(*view), decoratedA);
    }
}

TEST_F(WarpViewDrawTest, InSoftwareTheViewDrawsFromTheSurfacesWarpsLoadInto) {
    auto view = MakeView();
    ASSERT_TRUE(view->Software());
    EXPECT_TRUE(view->FacesShared());
    EXPECT_TRUE(view->DepthsShared());
    for (int face = 0; face < 6; ++face) {
        // Equal data pointers mean one block of memory under two names: a load shows up in the
        // drawing textures directly, and a half-finished load spoils them.
        EXPECT_EQ(view->faceTexturePointers[face]->data, view->surfaces.faces[face].data);
        EXPECT_EQ(view->depthCopies[face].data, view->surfaces.depths[face].data);
        EXPECT_EQ(view->depthCopies[face].pitch, view->surfaces.depths[face].pitch);
    }
}

TEST_F(WarpViewDrawTest, TheFirstDrawAfterASwitchRefreshesAndTheSecondDraws) {
    PutFaces("Hall01", 0x204060);
    auto view = MakeView();
    ASSERT_TRUE(view->Software());
    // False also covers having no warp, so on its own it does not prove that something was drawn.
    EXPECT_FALSE(view->Draw(camera_, &target_)); // no warp yet: nothing
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    const std::string blank = Bytes(target_);
    EXPECT_TRUE(view->Draw(camera_, &target_));
    // The refreshing call must not touch the target; the caller gets its chance to paint decor
    // before the first pixel is drawn.
    EXPECT_EQ(Bytes(target_), blank);
    EXPECT_EQ(view->dirty, 0);
    EXPECT_FALSE(view->Draw(camera_, &target_));
    // Along +z the centre of the picture is the front face.
    EXPECT_EQ(Pixel(target_, 320, 240), Pixel(view->surfaces.faces[0], 256, 256));
    // Makes sure the match above could not come from a different face, since faces 0 and 2 differ
    // by 0x101010 before conversion.
    EXPECT_NE(Pixel(target_, 320, 240), Pixel(view->surfaces.faces[2], 256, 256));
}

TEST_F(WarpViewDrawTest, APackedWarpComesBackFromTheCacheWithoutItsFile) {
    PutPacked("HallA", 0x204060);
    PutFaces("HallB", 0x602040);
    auto view = MakeView();
    ASSERT_TRUE(view->SelectWarp("HallA", camera_));
    const std::string a = Picture(*view);
    ASSERT_TRUE(view->SelectWarp("HallB", camera_));
    const std::string b = Picture(*view);
    EXPECT_NE(a, b);
    // With the file gone, only what the cached warp kept from its first load can bring the picture
    // back.
    std::filesystem::remove(std::filesystem::path(root_.Path()) / "Warps" / "HallA.vkm");
    ASSERT_TRUE(view->SelectWarp("HallA", camera_));
    EXPECT_EQ(view->dirty, 1);
    EXPECT_EQ(Picture(*view), a);
    EXPECT_EQ(view->cache.GetCount(), 2);
}

TEST_F(WarpViewDrawTest, WithoutTheCacheTheWarpLeftIsDeleted) {
    PutFaces("HallA", 0x204060);
    PutFaces("HallB", 0x602040);
    auto view = MakeView(0);
    ASSERT_TRUE(view->SelectWarp("HallA", camera_));
    // Kept for its address only: the warp is deleted by the next selection and must not be
    // dereferenced after it. The new address differs because the old warp lives until the new one
    // has loaded, in case it is needed again.
    const CWarp *first = view->current;
    ASSERT_TRUE(view->SelectWarp("HallB", camera_));
    EXPECT_NE(view->current, first);
    EXPECT_EQ(view->cache.GetCount(), 0);
    EXPECT_EQ(view->dirty, 1);
}

TEST_F(WarpViewDrawTest, AFailedSwitchKeepsThePreviousPicture) {
    PutFaces("HallA", 0x204060);
    PutFaces("HallB", 0x602040);
    // B's fifth face is cut inside its rows: its first four faces are loaded before it fails.
    std::filesystem::resize_file(std::filesystem::path(root_.Path()) / "Warps" / "HallBlf.tga", 5000);
    for (uint8_t cacheEnabled : {1, 0}) {
        auto view = MakeView(cacheEnabled);
        ASSERT_TRUE(view->SelectWarp("HallA", camera_));
        const std::string a = Picture(*view);
        CWarp *current = view->current;
        EXPECT_THROW(view->SelectWarp("HallB", camera_), std::domain_error);
        EXPECT_EQ(view->current, current);
        // A was loaded back into the shared surfaces and had no decor, so its picture is valid as
        // it stands and no refresh is asked for.
        EXPECT_EQ(view->dirty, 0);
        EXPECT_FALSE(view->Draw(camera_, &target_));
        EXPECT_EQ(Bytes(target_), a);
        // The shared surfaces hold A again, so a later refresh shows A too.
        view->dirty = 1;
        EXPECT_EQ(Picture(*view), a);
        // The failed HallB remains cached next to A, giving 2; without the cache nothing is ever
        // stored.
        EXPECT_EQ(view->cache.GetCount(), cacheEnabled ? 2 : 0);
    }
}

// The previous warp fails too when it is loaded back after a failed switch: its front faces are
// in the surfaces again, the failed warp's are past them. The view shows neither.
TEST_F(WarpViewDrawTest, WhenThePreviousWarpCannotBeLoadedBackTheViewShowsNoWarp) {
    // Two ways for A to fail: separate faces with one file cut, which fails after some faces are
    // written, and a packed warp without its decoder, which fails before writing one.
    enum class Previous { kFileCut, kDecoderGone };
    for (Previous previous : {Previous::kFileCut, Previous::kDecoderGone}) {
        for (uint8_t cacheEnabled : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "decoder gone " << (previous == Previous::kDecoderGone)
                                            << ", cache " << int(cacheEnabled));
            // Starts each of the four combinations with an empty folder, so a HallA left from the
            // other format cannot be loaded by mistake.
            std::filesystem::remove_all(std::filesystem::path(root_.Path()) / "Warps");
            if (previous == Previous::kFileCut)
                PutFaces("HallA", 0x204060);
            else
                PutPacked("HallA", 0x204060);
            PutFaces("HallB", 0x602040);
            // B's fifth face is cut inside its rows: its first four faces are loaded before it fails.
            std::filesystem::resize_file(std::filesystem::path(root_.Path()) / "Warps" / "HallBlf.tga", 5000);
            auto view = MakeView(cacheEnabled);
            ASSERT_TRUE(view->SelectWarp("HallA", camera_));
            const std::string a = Picture(*view);
            CWarp *warpA = view->current;
            CVkmDll *decoder = nullptr;
            if (previous == Previous::kFileCut)
                std::filesystem::resize_file(std::filesystem::path(root_.Path()) / "Warps" / "HallAlf.tga", 5000);
            else
                decoder = std::exchange(warpA->codec.decoder, nullptr);

            // The selected warp's error is the one reported.
            std::string error;
            // Catches by hand because the message matters. If nothing is thrown, `error` stays
            // empty and the search for the name fails.
            try {
                view->SelectWarp("HallB", camera_);
            } catch (const std::domain_error &e) {
                error = e.what();
            }
            EXPECT_NE(error.find("HallB"), std::string::npos) << error;
            // The surfaces now mix faces of two warps, so having no current warp is the only state
            // that cannot show a wrong picture.
            EXPECT_EQ(view->current, nullptr);
            EXPECT_EQ(view->cache.GetCount(), cacheEnabled ? 2 : 0);
            Fill(target_, 0x5A);
            const std::string untouched = Bytes(target_);
            EXPECT_FALSE(view->Draw(camera_, &target_));
            EXPECT_EQ(Bytes(target_), untouched);
            // Opens the mask fully, so an unchanged depth buffer can only come from there being no
            // warp.
            view->depthMask.AddRect(CIntRect(0, 0, 639, 479));
            Fill(view->ownZBuffer, 0x11);
            const std::string untouchedDepth = Bytes(view->ownZBuffer);
            view->DrawDepth(camera_, nullptr);
            EXPECT_EQ(Bytes(view->ownZBuffer), untouchedDepth);

            // Once A loads whole again, selecting it shows it as before.
            if (previous == Previous::kFileCut)
                PutFaces("HallA", 0x204060);
            else if (cacheEnabled)
                warpA->codec.decoder = decoder;
            else
                delete decoder; // A went with its codec; selecting it reads its file again
            ASSERT_TRUE(view->SelectWarp("HallA", camera_));
            EXPECT_EQ(view->dirty, 1);
            EXPECT_EQ(Picture(*view), a);
        }
    }
}

// A selection that fails without touching the surfaces still loads the previous warp back; a
// damaged file met there is the fatal error.
TEST_F(WarpViewDrawTest, ThePreviousWarpsDamagedFileMetWhenLoadingItBackIsReported) {
    PutPacked("HallB", 0x602040);
    PutFaces("HallA", 0x204060);
    auto view = MakeView(1);
    // B is loaded once so that the cache holds it with its codec, then left for A. B can then be
    // made to fail without a damaged file of its own.
    ASSERT_TRUE(view->SelectWarp("HallB", camera_));
    CWarp *warpB = view->current;
    ASSERT_TRUE(view->SelectWarp("HallA", camera_));
    Picture(*view);
    // A is already in the surfaces, so this does no harm until something makes the view read A
    // again.
    std::filesystem::resize_file(std::filesystem::path(root_.Path()) / "Warps" / "HallAlf.tga", 5000);
    // B, held in the cache, now fails without its decoder, before writing a face.
    CVkmDll *decoder = std::exchange(warpB->codec.decoder, nullptr);
    std::string error;
    try {
        view->SelectWarp("HallB", camera_);
    } catch (const std::domain_error &e) {
        error = e.what();
    }
    // Returned before the checks so that B owns its decoder again, both for the last selection and
    // for its destruction.
    warpB->codec.decoder = decoder;
    // The message names A's file although B was selected. In the test before this one the selected
    // warp's own file was damaged, and its error came first.
    EXPECT_NE(error.find("HallAlf.tga"), std::string::npos) << error;
    EXPECT_EQ(view->current, nullptr);
    EXPECT_FALSE(view->Draw(camera_, &target_));
    ASSERT_TRUE(view->SelectWarp("HallB", camera_));
}

TEST_F(WarpViewDrawTest, DepthRefreshesAndDrawsInOneCallOnlyUnderTheMask) {
    PutFaces("Hall01", 0x204060);
    auto view = MakeView();
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    CMipSurface &z = view->ownZBuffer;
    Fill(z, 0xEE);
    const std::string untouched = Bytes(z);

    // An untouched mask: not a byte changes (the refresh still happens).
    view->DrawDepth(camera_, nullptr);
    EXPECT_EQ(view->dirty, 0);
    EXPECT_EQ(Bytes(z), untouched);

    // Set by hand to show that one call both refreshes and draws, unlike the colour draw, which
    // needs two.
    view->dirty = 1;
    view->depthMask.AddRect(CIntRect(0, 0, 63, 7));
    view->DrawDepth(camera_, nullptr);
    EXPECT_EQ(view->dirty, 0);
    // Counts changed pixels on both sides of the mask's edge. A pixel counts as changed when it no
    // longer holds the fill pattern 0xEEEEEEEE.
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t v;
            std::memcpy(&v, z.Row(y) + x * 4, 4);
            const bool changed = v != 0xEEEEEEEEu;
            (x < 64 && y < 8 ? changedInside : changedOutside) += changed;
        }
    // With inclusive corners (0, 0) to (63, 7) is 64 * 8 = 512 pixels, and all of them must be
    // written.
    EXPECT_EQ(changedInside, 64 * 8);
    EXPECT_EQ(changedOutside, 0);
}

TEST_F(WarpViewDrawTest, DrawingIntoASurfaceTakesTheDepthCopiesAsTheyAreUnderTheSurfaceMask) {
    PutFaces("Hall01", 0x204060);
    auto view = MakeView();
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    CMipSurface z;
    z.Create(320, 200, Format(168));
    Fill(z, 0x11);
    // Sizes the surface mask to the 320 x 200 target and has to come before AddRect below, which
    // marks rows of that mask.
    view->SetTargetSize(320, 200);
    // No refresh: the copies are still blank, and an untouched mask writes nothing.
    view->DrawIntoSurface(camera_, z);
    // Unlike DrawDepth, this call leaves the refresh to its caller.
    EXPECT_EQ(view->dirty, 1);
    const std::string blank = Bytes(z);
    view->RefreshFaces();
    view->DrawIntoSurface(camera_, z);
    // Even with refreshed copies nothing is written, because no part of the surface mask has been
    // opened yet.
    EXPECT_EQ(Bytes(z), blank);
    // The surface must come back unlocked whether or not a pixel was written.
    EXPECT_FALSE(z.IsLocked());
    view->surfaceMask.AddRect(CIntRect(0, 0, 319, 199));
    view->DrawIntoSurface(camera_, z);
    EXPECT_NE(Bytes(z), blank);
    EXPECT_FALSE(z.IsLocked());
}

TEST_F(WarpViewDrawTest, TheFacesLockAndUnlockTogether) {
    auto view = MakeView();
    view->LockFaces();
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(view->faceTexturePointers[i]->IsLocked());
        EXPECT_TRUE(view->depthCopies[i].IsLocked());
    }
    view->UnlockFaces();
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(view->faceTexturePointers[i]->IsLocked());
        EXPECT_FALSE(view->depthCopies[i].IsLocked());
    }
    view->SetTargetSize(320, 200);
    // A mask has one entry per target line: the surface mask follows the new height of 200, while
    // the depth mask keeps the view's own 480.
    EXPECT_EQ(view->surfaceMask.rows.size(), 200u);
    EXPECT_EQ(view->depthMask.rows.size(), 480u);
}

} // namespace

namespace {

TEST(WarpViewTool, DrawsAFaceThroughItsCameraAndRefusesBadOptions) {
    test_support::TempDir dir("tbo_warpviewtool");
    std::string error;
    ASSERT_TRUE(tools::WriteFlatWarp(dir.Path(), "Hall01", 1.0f, 2.0f, 3.0f, error)) << error;
    const std::string out = dir.Path() + "/ft.png";
    for (const char *word : {"0", "808001"}) {
        // Removes the previous pass's image, which would otherwise pass the check even if this run
        // wrote nothing.
        std::filesystem::remove(out);
        const auto run = test_support::CaptureCommand(
            tools::RunWarp, {"view", dir.Path(), "Hall01", out, "--look", "ft", "--cpu-features", word});
        EXPECT_EQ(run.code, 0) << run.err;
        std::ifstream png(out, std::ios::binary);
        // Zeroed so that a missing or empty file fails the comparison. A PNG file starts with the
        // byte 0x89 followed by the letters "PNG", hence the skip of one character.
        char signature[4] = {};
        png.read(signature, 4);
        EXPECT_EQ(std::string(signature + 1, 3), "PNG") << word;
    }
    const auto turned = test_support::CaptureCommand(
        tools::RunWarp, {"view", dir.Path(), "Hall01", out, "--yaw", "30", "--pitch", "-10", "--filter"});
    EXPECT_EQ(turned.code, 0) << turned.err;
    // Exit code 64 stands for options the tool refuses: here an unknown face name, below a face
    // combined with an angle, since both set the direction.
    EXPECT_EQ(
        test_support::CaptureCommand(tools::RunWarp, {"view", dir.Path(), "Hall01", out, "--look", "zz"})
            .code,
        64);
    EXPECT_EQ(test_support::CaptureCommand(tools::RunWarp,
                                           {"view", dir.Path(), "Hall01", out, "--look", "ft", "--yaw", "3"})
                  .code,
              64);
    // Valid options but no such warp: the failure comes from loading and gives 1, so callers can
    // tell it from wrong usage.
    EXPECT_EQ(test_support::CaptureCommand(tools::RunWarp, {"view", dir.Path(), "Cellar", out}).code, 1);
}

} // namespace
