#include "warp/warp_view.h"

#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "support/test_support.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

class WarpViewTest : public ::testing::Test {
protected:
    void PutWarp(const std::string &name, float x, float y, float z) {
        std::string error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", name, x, y, z, error)) << error;
    }
    // Cuts the front face inside its rows: loading it again fails (a missing file would be fatal).
    void RemoveWarp(const std::string &name) {
        std::filesystem::resize_file(std::filesystem::path(root_.Path()) / "Warps" / (name + "ft.tga"), 100);
    }
    std::unique_ptr<CWarpView> MakeView(uint8_t cacheEnabled) {
        CIntRect rect(0, 0, 639, 479);
        return std::make_unique<CWarpView>("Warps\\", CPixelFormat(), cacheEnabled, 0, &rect, 512, 512);
    }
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
    EXPECT_EQ(view->current->state, 3);
    const Vec3 p = WorldPosition(camera_);
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    EXPECT_FLOAT_EQ(p.y, -20.0f);
    EXPECT_FLOAT_EQ(p.z, 30.5f);
    EXPECT_EQ(view->cache.GetCount(), 1);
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
    EXPECT_EQ(view->current, first);
    EXPECT_EQ(view->cache.GetCount(), 2);
    EXPECT_FLOAT_EQ(WorldPosition(camera_).x, 1.0f);
}

TEST_F(WarpViewTest, ReselectingTheCurrentWarpLoadsNothingButStillPlacesTheCamera) {
    PutWarp("Hall01", 7.0f, 8.0f, 9.0f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    RemoveWarp("Hall01"); // a reload would now fail
    view->dirty = 0;
    camera_.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 0.0f));

    ASSERT_TRUE(view->SelectWarp("hall01", camera_));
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
    EXPECT_EQ(first->state, 0);
    RemoveWarp("Hall01");
    EXPECT_FALSE(view->SelectWarp("Hall01", camera_));
    EXPECT_STREQ(view->current->GetName(), "Hall02");
}

TEST_F(WarpViewTest, AnUnknownWarpFailsAndLeavesTheCurrentOne) {
    PutWarp("Hall01", 3.0f, 4.0f, 5.0f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    CWarp *current = view->current;

    // A warp whose files are missing is a fatal error.
    EXPECT_THROW(view->SelectWarp("Cellar07", camera_), std::domain_error);
    EXPECT_EQ(view->current, current);
    EXPECT_FLOAT_EQ(WorldPosition(camera_).x, 3.0f);
    // The warp made for the failed selection stays in the cache, unloaded.
    ASSERT_EQ(view->cache.GetCount(), 2);
    auto *failed = static_cast<CWarp *>(view->cache.FindByName("Cellar07"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->state, 0);
}

TEST_F(WarpViewTest, AShortDepthHeaderIsAFatalErrorAndShortSamplesFailTheSelection) {
    PutWarp("Hall01", 1.0f, 2.0f, 3.0f);
    const std::string zbf = tools::BuildZbfFile(1.0f, 2.0f, 3.0f, 512, 512);
    root_.Put("Warps/Hall01ft.zbf", zbf.substr(0, 35));
    auto view = MakeView(1);
    EXPECT_THROW(view->SelectWarp("Hall01", camera_), std::domain_error);
    EXPECT_EQ(view->current, nullptr);
    root_.Put("Warps/Hall01ft.zbf", zbf.substr(0, zbf.size() - 1));
    EXPECT_FALSE(view->SelectWarp("Hall01", camera_));
    EXPECT_EQ(view->current, nullptr);
}

TEST_F(WarpViewTest, ClearCacheDeletesEveryWarpAndForgetsTheCurrentOne) {
    PutWarp("Hall01", 1.0f, 0.0f, 0.0f);
    PutWarp("Hall02", 2.0f, 0.0f, 0.0f);
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    ASSERT_TRUE(view->SelectWarp("Hall02", camera_));
    view->ClearCache();
    EXPECT_EQ(view->cache.GetCount(), 0);
    EXPECT_EQ(view->current, nullptr);

    // The next selection makes a new warp and reads its file again.
    RemoveWarp("Hall02");
    EXPECT_FALSE(view->SelectWarp("Hall02", camera_));
    EXPECT_EQ(view->current, nullptr);
}

TEST_F(WarpViewTest, WithoutTheCacheEverySelectionMakesANewWarp) {
    PutWarp("Hall01", 1.0f, 0.0f, 0.0f);
    PutWarp("Hall02", 2.0f, 0.0f, 0.0f);
    auto view = MakeView(0);
    ASSERT_TRUE(view->SelectWarp("Hall01", camera_));
    ASSERT_TRUE(view->SelectWarp("Hall02", camera_));
    EXPECT_EQ(view->cache.GetCount(), 0);
    EXPECT_STREQ(view->current->GetName(), "Hall02");
    // Even the current name is read again.
    RemoveWarp("Hall02");
    EXPECT_FALSE(view->SelectWarp("Hall02", camera_));
    EXPECT_STREQ(view->current->GetName(), "Hall02");
    view->ClearCache();
    EXPECT_EQ(view->current, nullptr);
}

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
    for (const std::string &name : tools::WarpDepthFileNames("Yard03"))
        EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(root_.Path()) / "Warps" / name),
                  kWarpDepthHeaderSize + 4u * 512u * 512u)
            << name;
    auto view = MakeView(1);
    ASSERT_TRUE(view->SelectWarp("Yard03", camera_));
    EXPECT_FLOAT_EQ(WorldPosition(camera_).y, 5.0f);
}

TEST(WarpDepthFile, HeaderHoldsTheCentreAndTheSizeBeforeTheSamples) {
    const std::string bytes = tools::BuildZbfFile(1.0f, 2.0f, 3.0f, 3, 2, {0.5f});
    ASSERT_EQ(bytes.size(), kWarpDepthHeaderSize + 3u * 2u * 4u);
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

} // namespace
