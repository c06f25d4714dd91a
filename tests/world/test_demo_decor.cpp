/*
 * Writes the demo's decor into a fresh folder, then checks that the engine's own readers make a
 * usable landscape of it. DemoDecor reads the pieces one by one: script, hall model and shadow
 * map. DemoHall loads the whole area with a 3D sound driver open, selects the hall module, and
 * asks area and module about cameras, zones, the door, waypoints, sounds and shadow. In this world
 * y points down, so heights above the floor are negative.
 */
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
        // The settings map the two decor folders, and WriteDemoDecor is given their path, so the
        // file has to be on disk first; the temporary stream closes at the end of this statement.
        // The tests then look under Modules and Decor.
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
    // The starting point equals the body's position, so there is no sideways movement and the drop
    // of 2.5 comes from the sweep itself. With the floor at y 0 and a radius of 0.5, the centre
    // comes to rest at -0.5.
    const Vec3 from(0, -3, 0);
    // Starts at 1 so that the 0 expected below has to be written by the call.
    uint8_t noGround = 1;
    EXPECT_TRUE(group.SweepSphere(&from, &body, 0.5f, true, 1, false, &noGround, 0));
    EXPECT_EQ(noGround, 0);
    EXPECT_NEAR(body.localPosition.y, -0.5f, 1e-4f);

    CFrame3D inside, outside;
    inside.SetPosition(CFrame3D::WorldFrame(), Vec3(0, -100, 0));
    outside.SetPosition(CFrame3D::WorldFrame(), Vec3(0, -100, 600));
    // The segment runs 100 above the floor from the middle of the hall to z 600, so it has to
    // cross a wall.
    EXPECT_FALSE(group.IsSegmentClear(&inside, &outside));

    // The entry box's point cloud makes a box volume.
    const DbNode &node = model.nodes.at("P001");
    // The mesh vertices are relative to their node, so the volume gets a frame at the node's
    // position. The planes must be built before Contains has anything to test a point against.
    CFrame3D frame;
    frame.SetPosition(CFrame3D::WorldFrame(), node.position);
    CTriggerPolytope volume("P001", 1, frame, 0, 0);
    BuildPolytopePlanes(model.meshes.at("box").vertices, volume.planes);
    CFrame3D probe;
    probe.SetPosition(CFrame3D::WorldFrame(), Vec3(10, -20, 260));
    EXPECT_TRUE(volume.Contains(&probe));
}

TEST_F(DemoDecor, TheShadowMapUnpacksToItsBitmap) {
    CPackedMap map;
    map.Read("Modules\\hall.smc");
    auto bitmap = map.Unpack();
    ASSERT_NE(bitmap, nullptr);
    const std::vector<uint8_t> expected = tools::DemoHallShadowBitmap();
    // Must hold before the next check, which reads expected.size() bytes through a bare pointer.
    ASSERT_EQ(map.UnpackedSize(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bitmap.get(), bitmap.get() + expected.size()), expected);
}

} // namespace

#include "geometry/camera.h"
#include "media/sound_fixture.h"
#include "world/dec_area.h"
#include "world/dec_module.h"

#include <cmath>
#include <memory>

namespace {

// The demo's landscape loaded as the engine loads it, with a 3D sound driver open.
class DemoHall : public soundtest::SoundFixture {
protected:
    // The order matters: the files are written before they are read, the default distance and the
    // driver are set before the modules load their sounds, and the hall is selected once
    // LoadModules has run. hall_ is a plain pointer to a module of area_ and is not to be deleted
    // here.
    void SetUp() override {
        SoundFixture::SetUp();
        SetBigFileMode(false);
        const std::string ini =
            dir_.Put("settings.ini", "[Paths]\nModules Decor=Modules\nScript Decor=Decor\n");
        std::string error;
        ASSERT_TRUE(tools::WriteDemoDecor(dir_.Path(), ini, error)) << error;
        SoundDefaultMaxDistance = 30.0f;
        OpenDriver(true);
        script_ = std::make_unique<CDecorScript>("Decor\\Q001.sdc");
        ASSERT_TRUE(script_->Load());
        area_ = std::make_unique<DecLandArea>(tools::kDemoAreaId, script_.get(), "Modules\\", false);
        ASSERT_TRUE(area_->LoadModules());
        area_->SelectModule(tools::kDemoModuleNumber, false);
        hall_ = area_->CurrentModule();
        ASSERT_NE(hall_, nullptr);
    }
    void TearDown() override {
        // The area and its voices go first, before the base fixture takes down its own state.
        area_.reset();
        SoundFixture::TearDown();
    }

    static CFrame3D At(const Vec3 &position) {
        CFrame3D frame;
        frame.SetPosition(CFrame3D::WorldFrame(), position);
        return frame;
    }
    // A zone that does not exist counts as outside, so a missing volume shows up as a failed check
    // and not as a crash.
    bool InZone(int32_t zone, CFrame3D &frame) const {
        auto *volume = static_cast<CTriggerPolytope *>(area_->FindById(DecList::CameraZones, zone, -1));
        return volume && volume->Contains(&frame);
    }
    static CDecorSoundCue *Cue(CSndVoice *voice) { return static_cast<CDecorSoundCue *>(voice->cue.get()); }

    std::unique_ptr<CDecorScript> script_;
    std::unique_ptr<DecLandArea> area_;
    CDecModule *hall_ = nullptr;
};

TEST_F(DemoHall, TheLandscapeLoadsItsOneModuleWithoutAWarning) {
    EXPECT_STREQ(area_->GetName(), "Clairiere");
    EXPECT_EQ(area_->modules.GetCount(), 1);
    EXPECT_STREQ(hall_->GetName(), tools::kDemoModuleName);
    EXPECT_EQ(hall_->id, tools::kDemoModuleNumber);
    EXPECT_TRUE(hall_->IsActive());
    EXPECT_EQ(Boxes(), "");
}

TEST_F(DemoHall, WalkingForwardFromTheEntryBoxLeavesZone1ForZone2) {
    for (int32_t id : {1, 2}) {
        auto *camera = static_cast<GCamera *>(hall_->cameras.FindById(id));
        ASSERT_NE(camera, nullptr) << id;
        EXPECT_TRUE(camera->IsActive()) << id;
        EXPECT_FLOAT_EQ(camera->view.farSetting, 1700.0f);
    }
    ASSERT_EQ(hall_->actionCameras.GetCount(), 1);
    EXPECT_EQ(hall_->actionCameras.GetHead()->key, 2);

    auto *entry = static_cast<CPolytope *>(area_->FindById(DecList::EntryBoxes, 1, -1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, 1);
    CFrame3D *box = entry->GetFrame();
    // worldOrientation and worldPosition are read as stored fields below, so they are brought up
    // to date first.
    box->UpdateWorld();
    // Upright, facing -z.
    const Vec3 forward = Quaternion::Rotate(box->worldOrientation, Vec3(0, 0, -1));
    const Vec3 up = Quaternion::Rotate(box->worldOrientation, Vec3(0, -1, 0));
    EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
    EXPECT_NEAR(up.y, -1.0f, 1e-5f);

    // Every step is in exactly one zone: first 1, then 2 once past z = 0.
    int32_t last = 0;
    std::vector<int32_t> visited;
    // The point moves as far along forward as z has fallen, 10 a step, so after three steps it is
    // 30 ahead of the box. The walk ends before -480, short of the south wall.
    for (float z = box->worldPosition.z; z > -480.0f; z -= 10.0f) {
        CFrame3D frame = At(box->worldPosition + forward * (box->worldPosition.z - z));
        const bool in1 = InZone(1, frame), in2 = InZone(2, frame);
        ASSERT_NE(in1, in2) << "z = " << z;
        const int32_t zone = in1 ? 1 : 2;
        // Just the changes are recorded, and last starts at 0, which is no zone here, so the first
        // step counts as one. Slipping back into zone 1 would add a third entry and fail the test.
        if (zone != last)
            visited.push_back(zone);
        last = zone;
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{1, 2}));
}

TEST_F(DemoHall, TheDoorStandsOnItsBoxBesideItsApproachTrigger) {
    ASSERT_EQ(area_->doorDefs.GetCount(), 1);
    auto *door = static_cast<CDoorDef *>(area_->doorDefs.GetHead());
    EXPECT_STREQ(door->GetName(), "door");
    EXPECT_EQ(door->id, 1);
    EXPECT_EQ(door->zoneId, 1);
    EXPECT_EQ(door->openAtStart, 0);
    EXPECT_EQ(door->locked, 0);

    // The door's key is the id of its position box, while zoneId is the id of the game trigger
    // around it.
    auto *doorBox = static_cast<CPolytope *>(area_->FindById(DecList::PositionBoxes, door->key, -1));
    ASSERT_NE(doorBox, nullptr);
    CFrame3D atDoor = At(doorBox->GetFrame()->PointToWorld(Vec3()));
    EXPECT_TRUE(area_->IsInGameTrigger(&atDoor, hall_->id, door->zoneId));
    // A search by position through the area and a lookup by id in the module must arrive at the
    // same object.
    EXPECT_EQ(area_->FindTriggerAt(&atDoor, -1, DecList::GameTriggers), hall_->gameTriggers.FindById(1));
    EXPECT_NE(area_->FindById(DecList::PositionBoxes, 3, -1), nullptr);
    EXPECT_NE(area_->FindById(DecList::CollisionObjects, 1, -1), nullptr);

    // Trigger 2 is there but inactive.
    CFrame3D atTwo = At(Vec3(300, -100, -300));
    // Asserted first so that the false below cannot come from a missing trigger.
    ASSERT_NE(area_->FindById(DecList::GameTriggers, 2, -1), nullptr);
    EXPECT_FALSE(area_->IsInGameTrigger(&atTwo, hall_->id, 2));
}

TEST_F(DemoHall, TheWaypointsLinkEachToTheOthers) {
    ASSERT_EQ(area_->waypoints.Count(), 3u);
    const CWaypoint *first = area_->waypoints.FindWaypoint("pp_001_hall");
    ASSERT_NE(first, nullptr);
    // Links hold straight-line distances; the next one is the root of 300 * 300 + 250 * 250 =
    // 152500, about 390.5. A missing link makes at() throw, which fails the test.
    EXPECT_FLOAT_EQ(first->links.at("pp_002_hall"), 500.0f);
    EXPECT_NEAR(first->links.at("pp_003_hall"), std::sqrt(300.0f * 300.0f + 250.0f * 250.0f), 1e-3f);
    for (const auto &[name, waypoint] : area_->waypoints.Waypoints()) {
        EXPECT_EQ(waypoint->links.size(), 2u) << name;
        EXPECT_NE(waypoint->mesh, nullptr) << name;
    }
}

TEST_F(DemoHall, TheWindLoopsAndTheDripWaitsAtItsBox) {
    CSndVoice *wind = hall_->FindVoice(1);
    // The drip is a box sound, so its voice must be of the 3D class, and on a 3D driver it also
    // has a record with its position.
    auto *drip = dynamic_cast<CSndVoice3D *>(hall_->FindVoice(2));
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(drip, nullptr);
    EXPECT_EQ(Cue(wind)->volume, 80);
    EXPECT_TRUE(Cue(wind)->IsPermanent());
    EXPECT_FALSE(Cue(drip)->IsPermanent());
    ASSERT_NE(drip->record, nullptr);
    // The box's position in the device's axes; the distances of SNDDIST.
    EXPECT_FLOAT_EQ(drip->record->params.position.z, -300.0f);
    EXPECT_FLOAT_EQ(drip->record->params.minDistance, 300.0f);
    float rolloff = 0.0f;
    EXPECT_TRUE(area_->GetRolloff(rolloff));
    EXPECT_FLOAT_EQ(rolloff, 1.0f);

    // One update at time 0 starts the permanent wind, whereas the drip still has its wait ahead of
    // it.
    area_->Update(0.0);
    EXPECT_TRUE(wind->IsPlaying());
    EXPECT_FALSE(drip->IsPlaying());
}

TEST_F(DemoHall, TheShadowLightAndMapShadeTheFeetOfTheWallsTheSunIsBehind) {
    EXPECT_EQ(hall_->hasShadowLight, 1);
    EXPECT_NEAR(hall_->shadowStrength, 0.5f, 1e-5f);
    ASSERT_TRUE(hall_->HasShadowMap());
    // The sun stands high over the east wall and a little to the south: the middle of the floor is
    // in sunlight, the feet of the east and south walls are in their shade.
    EXPECT_FALSE(hall_->IsInShadow(Vec3(0, 0, 0)));
    EXPECT_FALSE(hall_->IsInShadow(Vec3(100, 0, -100)));
    EXPECT_FALSE(hall_->IsInShadow(Vec3(-450, 0, 0)));
    EXPECT_FALSE(hall_->IsInShadow(Vec3(0, 0, 450)));
    // The hall reaches to x 500, so this point is 10 from the east wall, close enough for its
    // shade, while the lit point at -450 is 50 from the west side.
    EXPECT_TRUE(hall_->IsInShadow(Vec3(490, 0, 0)));
    EXPECT_TRUE(hall_->IsInShadow(Vec3(0, 0, -490)));
}

} // namespace
