#include "framework/data_roots.h"
#include "geometry/model_db_reader.h"
#include "geometry/polytope_planes.h"
#include "tools/demo_decor.h"
#include "world/decor_script.h"
#include "world/mesh_node_group.h"
#include "world/polytope.h"
#include "world/shadow_map.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The demo's decor written as mkdemo writes it, read back by the engine's readers.
class DemoDecor : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test_support::UniqueTempDir("tbo_demo_decor");
        std::ofstream(root_ / "settings.ini") << "[Paths]\nModules Decor=Modules\nScript Decor=Decor\n";
        std::string error;
        ASSERT_TRUE(tools::WriteDemoDecor(root_.string(), (root_ / "settings.ini").string(), error)) << error;
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((root_.string() + "/").c_str());
    }
    void TearDown() override {
        ClearDataRoots();
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(DemoDecor, TheScriptNamesTheHallModuleOfLandscapeArea1) {
    CDecorScript script("Decor\\Q001.sdc");
    ASSERT_TRUE(script.Load());
    const CKeywordLine *area =
        script.FindLine(script.FindBlockOf(DECOR_SECTION_IN, 0, DECOR_BLOCK_DEF, 1), DK_AREA, -1);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->argValues[1], 1);
    const CKeywordLine *file =
        script.FindLine(script.FindBlockOf(DECOR_SECTION_LAND, 1, DECOR_BLOCK_MOD, 0), DK_FILE, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(file->argValues[0]), "hall");
}

TEST_F(DemoDecor, TheHallModelGivesAWalkableFloorAWallAndItsCollisionObject) {
    std::ifstream in(root_ / "Modules" / "hall.db", std::ios::binary);
    CModelDbContent model;
    LoadModelDatabase(in, model, "hall.db");
    CColNodeGroup group("Col", model, 0);
    EXPECT_EQ(group.meshFrameCount, 3);
    EXPECT_TRUE(group.HasCollisionObject(1));
    EXPECT_EQ(group.mainMaximum.x, 500.0f);

    CFrame3D body;
    body.SetPosition(CFrame3D::WorldFrame(), Vec3(0, -3, 0));
    const Vec3 from(0, -3, 0);
    uint8_t noGround = 1;
    EXPECT_TRUE(group.SweepSphere(&from, &body, 0.5f, true, 1, false, &noGround, 0));
    EXPECT_EQ(noGround, 0);
    EXPECT_NEAR(body.localPosition.y, -0.5f, 1e-4f);

    CFrame3D inside, outside;
    inside.SetPosition(CFrame3D::WorldFrame(), Vec3(0, -100, 0));
    outside.SetPosition(CFrame3D::WorldFrame(), Vec3(0, -100, 600));
    EXPECT_FALSE(group.IsSegmentClear(&inside, &outside));

    // The entry box's point cloud makes a box volume.
    const DbNode &node = model.nodes.at("P001");
    CFrame3D frame;
    frame.SetPosition(CFrame3D::WorldFrame(), node.position);
    CTriggerPolytope volume("P001", 1, frame, 0, 0);
    BuildPolytopePlanes(model.meshes.at("box").vertices, volume.planes);
    CFrame3D probe;
    probe.SetPosition(CFrame3D::WorldFrame(), Vec3(10, -60, -310));
    EXPECT_TRUE(volume.Contains(&probe));
}

TEST_F(DemoDecor, TheShadowMapUnpacksToItsBitmap) {
    CPackedMap map;
    map.Read("Modules\\hall.smc");
    auto bitmap = map.Unpack();
    ASSERT_NE(bitmap, nullptr);
    const std::vector<uint8_t> expected = tools::DemoHallShadowBitmap();
    ASSERT_EQ(map.UnpackedSize(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bitmap.get(), bitmap.get() + expected.size()), expected);
}

} // namespace
