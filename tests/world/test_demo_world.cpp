// The level world on the demo installation as mkdemo writes it: the real Hero, created from the
// entity configuration, walks on the arrow keys from one camera zone of the hall into the next,
// and the hall's door is placed from the decor script.
#include "world/level_world.h"

#include "app/named_callback.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/ini_file.h"
#include "geometry/frame.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "platform/input_state.h"
#include "tests/support/demo_world.h"
#include "tests/support/test_support.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/mkdemo.h"
#include "warp/warp.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"
#include "world/door.h"
#include "world/polytope.h"
#include "world/tracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DemoWorldTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        // A fatal assertion inside the base SetUp returns only from that function. The wrapper
        // makes its failure end this SetUp too, so the next line never uses a world_ that was not
        // built.
        ASSERT_NO_FATAL_FAILURE(test_support::DemoWorldTest::SetUp());
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
    }

    // With no view or no current warp the result is an empty string and not null, because callers
    // build std::string from it and null there is undefined behaviour.
    const char *CurrentWarpName() const {
        return world_->warpView && world_->warpView->current ? world_->warpView->current->GetName() : "";
    }
};

TEST_F(DemoWorldTest, TheHeroWalksOnTheUpKeyFromTheFirstCameraZoneIntoTheSecond) {
    int32_t area = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area, -1));
    Entite *hero = world_->objMan->GetPlayer();
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->GetName(), "Hero");
    ASSERT_TRUE(world_->SetTrackerTarget(tools::kDemoHeroId));

    // The start is read before the first frame, so the check after that frame can show that the
    // hero neither drifted nor slid while no key was down.
    const Vec3 start = WorldPosition(hero->rootFrame);
    EXPECT_NEAR(start.z, 250.0f, 1.0f);
    ASSERT_EQ(Frame(), 0);
    EXPECT_STREQ(CurrentWarpName(), "hall01");
    EXPECT_TRUE(world_->IsCurrentCameraZone(1));
    EXPECT_STREQ(hero->stateName.Text(), "pause");
    // Standing on the floor, without a key, it stays where it was put.
    EXPECT_NEAR(WorldPosition(hero->rootFrame).z, start.z, 0.01f);

    // The key stays down for the whole loop, since nothing in the test clears it.
    KeyState[KeyIndexToCode[kKeyIndexUp]] = 0x80;
    // The list starts with the present warp and grows only when the name changes. Comparing it
    // with two entries at the end therefore also proves that no other warp, and no gap without a
    // warp, came between them.
    std::vector<std::string> warps{CurrentWarpName()};
    bool walked = false;
    // A walk cycle of 30 frames at 30 frames a second carries the hero 100 units: from z = 250
    // the zone border at z = 0 is three cycles away.
    for (int frame = 0; frame < 60 && warps.back() != "hall02"; ++frame) {
        ASSERT_GE(Frame(), 0);
        // The state is sampled after each frame and latched, so one frame seen in "walk" is enough
        // whatever state the hero is in at the end.
        walked = walked || std::string(hero->stateName.Text()) == "walk";
        if (warps.back() != CurrentWarpName())
            warps.push_back(CurrentWarpName());
    }
    EXPECT_TRUE(walked);
    EXPECT_EQ(warps, (std::vector<std::string>{"hall01", "hall02"}));
    EXPECT_TRUE(world_->IsCurrentCamera(2));
    EXPECT_TRUE(world_->IsCurrentCameraZone(2));
    // Getting from z = 250 to below 0 within the 60 frames allowed needs more than 4 units a frame
    // on average. The x check shows that the walk ran straight along z.
    const Vec3 end = WorldPosition(hero->GetFrame());
    EXPECT_LT(end.z, 0.0f);
    EXPECT_NEAR(end.x, start.x, 1.0f);
    EXPECT_EQ(Boxes(), "");
}

// Neither a hero nor a frame is needed here: loading the landscape in SetUp must already have
// filled both door lists.
TEST_F(DemoWorldTest, TheHallsDoorIsPlacedOnItsBoxWithItsRecord) {
    ASSERT_EQ(world_->objMan->lists[kListDoorEntities].GetCount(), 1);
    // The cast is unchecked and relies on this list holding only entities. The count asserted
    // before it keeps the head from being null.
    auto *door = static_cast<Entite *>(world_->objMan->lists[kListDoorEntities].GetHead());
    EXPECT_STREQ(door->GetName(), "door");
    EXPECT_EQ(door->id, tools::kDemoDoorEntityId);
    EXPECT_EQ(door->Mod(), tools::kDemoModuleNumber);
    const Vec3 position = WorldPosition(door->rootFrame);
    EXPECT_NEAR(position.x, -450.0f, 0.01f);
    EXPECT_NEAR(position.z, 0.0f, 0.01f);

    ASSERT_EQ(world_->objMan->lists[kListDoorRecords].GetCount(), 1);
    auto *record = static_cast<CDoor *>(world_->objMan->lists[kListDoorRecords].GetHead());
    EXPECT_EQ(record->id, 1);
    EXPECT_EQ(record->key, 1); // its approach zone
    // The record must point at the very entity in the other list and not at a second one with the
    // same id.
    EXPECT_EQ(record->entity, door);
    EXPECT_EQ(record->open, 0);
    EXPECT_EQ(record->locked, 0);
    EXPECT_EQ(record->moving, 0);
    EXPECT_EQ(Boxes(), "");
}

// Counts its firings and whether the Hero stood by when it fired.
class GotoRecorder : public CNamedCallback {
public:
    // The manager passed as the fourth argument is what Fire reads back through owner, so the cast
    // there holds only while this constructor passes an ObjMan.
    GotoRecorder(ObjMan *objMan) : CNamedCallback(nullptr, 1, 0, objMan, 0) {}
    bool Fire(int32_t entityId, const char *, int32_t, int32_t) override {
        ++fired;
        standingBy = static_cast<ObjMan *>(owner)->IsStandby(entityId);
        return true;
    }
    // The test hands the recorder over with new and keeps no pointer to it, so the results live in
    // statics that can be read after the callback is gone.
    static inline int32_t fired = 0;
    static inline bool standingBy = false;
};

TEST_F(DemoWorldTest, TheHeroSentToABoxWalksThroughItsAutomatonStopsShortFacingItAndFiresItsCallbackOnce) {
    int32_t area = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    ObjMan &objMan = *world_->objMan;
    ASSERT_TRUE(objMan.AddPerso(tools::kDemoHeroId, 1, area, -1));
    Entite *hero = objMan.GetPlayer();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(Frame(), 0);
    // Statics outlive a test, so the count is reset before the callback is registered.
    GotoRecorder::fired = 0;
    ASSERT_TRUE(objMan.AddGotoCallback(new GotoRecorder(&objMan), tools::kDemoHeroId));
    ASSERT_TRUE(objMan.GotoBox(tools::kDemoHeroId, 3, 0, true));
    // The route is compared before another frame runs, so GotoBox itself must have built it whole:
    // a start node, two path points and a target node.
    const std::vector<std::string> expected{"> DEPART <", "pp_001_hall", "pp_002_hall", "> CIBLE <"};
    std::vector<std::string> route;
    for (CNamedObject *node = hero->route.GetHead(); node; node = node->next)
        route.push_back(node->GetName());
    EXPECT_EQ(route, expected);

    const Vec3 box = WorldPosition(world_->decMan->FindPositionBox(3)->GetFrame());
    float arrivedAt = 0.0f;
    int frame = 0;
    // The loop ends on the first firing. If none comes, 300 frames bound it and the assertion
    // below prints the frame count.
    for (; frame < 300 && GotoRecorder::fired == 0; ++frame) {
        ASSERT_GE(Frame(), 0);
        const int32_t event = hero->currentEvent;
        EXPECT_TRUE(event == 0 || event == 1 || event == 3 || event == 4) << event;
        // Zero means "not recorded yet", so only the position of the first frame with arrived set
        // is kept and later movement does not overwrite it.
        if (hero->arrived && arrivedAt == 0.0f)
            arrivedAt = WorldPosition(hero->referenceFrame).z;
    }
    ASSERT_EQ(GotoRecorder::fired, 1) << frame;
    EXPECT_TRUE(GotoRecorder::standingBy);
    // The walk ended 0.5 + 2 x 25 units before the box, give or take a step.
    EXPECT_GT(arrivedAt, box.z + 40.0f);
    // The hero comes from the side of greater z, so the gap is added to the box: 50.5 units are
    // expected and 40 to 60 accepted.
    EXPECT_LT(arrivedAt, box.z + 60.0f);
    // It arrived facing the box: the final turn found nothing to do.
    EXPECT_TRUE(objMan.TurnTowardPoint(tools::kDemoHeroId, box, 30.0f, false));
    // A false result shows that no walk is left to stop once the callback has fired.
    EXPECT_FALSE(objMan.StopGoto(tools::kDemoHeroId));
    // Twenty more frames give a callback that was left registered the chance to fire again.
    for (int more = 0; more < 20; ++more)
        ASSERT_GE(Frame(), 0);
    EXPECT_EQ(GotoRecorder::fired, 1);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(DemoWorldTest, AGotoBoxDistanceOf500StopsFiveUnitsShort) {
    int32_t area = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area, -1));
    // The scale is asserted first because the expected distance depends on it: at 10, the 500
    // passed in becomes a stopDistance of 5.0, a hundredth.
    ASSERT_EQ(world_->objMan->unitScale, 10);
    ASSERT_TRUE(world_->objMan->GotoBox(tools::kDemoHeroId, 3, 500, false));
    EXPECT_FLOAT_EQ(world_->objMan->GetPlayer()->stopDistance, 5.0f);
    // A box number that cannot be found is refused, with the same arguments otherwise.
    EXPECT_FALSE(world_->objMan->GotoBox(tools::kDemoHeroId, 99, 500, false));
}

} // namespace
