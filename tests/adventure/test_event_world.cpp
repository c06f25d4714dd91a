// Scenario events and the event server in the demo hall: the trigger's zone and distance modes
// against the hero's place, the event camera, and the deactivation of the decor manager's current
// area.
#include "adventure/events/event_server.h"
#include "tests/adventure/event_doubles.h"

#include "entities/objman.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "platform/input_state.h"
#include "tests/support/demo_world.h"
#include "tests/support/test_support.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/mkdemo.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Game trigger 1 covers the door's approach, around position box 2; the hero enters on box 1,
// outside it.
constexpr int32_t kDoorZone = 1;
constexpr int32_t kDoorBox = 2;
constexpr int32_t kHallCamera = 2;

class EventWorldTest : public test_support::DemoWorldTest {
protected:
    // Kept apart from SetUp because one test needs the server before a landscape is loaded. The
    // hero can only be placed and tracked once the landscape is there, and the closing Update lets
    // the world take up both. It returns void, as the ASSERT macros require.
    void ShowHall() {
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, tools::kDemoAreaId, -1));
        ASSERT_TRUE(world_->SetTrackerTarget(tools::kDemoHeroId));
        world_->Update();
    }
};

TEST_F(EventWorldTest, ZoneModePassesOnlyWhileTheHeroStandsInTheZone) {
    ShowHall();
    TestEvent event(0, 1);
    // A zone without a distance limit selects the zone mode, which ByDistance reports as false.
    event.SetTrigger(kDoorZone, kAdvNone, kAdvNone, 0);
    ASSERT_TRUE(event.Trigger && !event.Trigger->ByDistance);
    EXPECT_FALSE(event.TriggerTest(world_.get(), -1));
    ASSERT_TRUE(world_->objMan->MoveToBox(tools::kDemoHeroId, kDoorBox, false));
    EXPECT_TRUE(event.TriggerTest(world_.get(), -1));
    // A zone the decor does not have never holds the hero.
    event.SetTrigger(77, kAdvNone, kAdvNone, 0);
    EXPECT_FALSE(event.TriggerTest(world_.get(), -1));
    // One roll for each of the three TriggerTest calls, the two failing ones included, so the roll
    // does not depend on where the hero stands.
    EXPECT_EQ(event.rollCount, 3);
}

TEST_F(EventWorldTest, DistanceModeComparesHundredthsOfAUnitStrictlyWithTheLimit) {
    ShowHall();
    float distance = 0.0f;
    ASSERT_TRUE(world_->objMan->GetDistance(tools::kDemoHeroId, tools::kDemoDoorEntityId, distance));
    // The cast drops the fraction: a distance of 3.457 units gives 345, so a limit of 346 passes
    // while 345 does not.
    const auto hundredths = static_cast<int32_t>(distance * 100.0f);
    ASSERT_GT(hundredths, 0);
    struct Case {
        int32_t limit, entity;
        bool passes;
    };
    // The last row's limit is 1000 units beyond the door's distance, so its failure comes from the
    // missing entity and not from a limit that is too short.
    const Case cases[] = {
        {hundredths + 1, tools::kDemoDoorEntityId, true},
        {hundredths, tools::kDemoDoorEntityId, false},
        {hundredths + 100000, 99, false}, // no such entity: no distance
    };
    for (const Case &c : cases) {
        TestEvent event(0, 1);
        // A limit and an entity without a zone select the distance mode.
        event.SetTrigger(kAdvNone, c.limit, c.entity, 0);
        ASSERT_TRUE(event.Trigger && event.Trigger->ByDistance);
        EXPECT_EQ(event.TriggerTest(world_.get(), -1), c.passes) << c.limit << " " << c.entity;
    }
}

TEST_F(EventWorldTest, TheEventCameraIsSelectedWhenTheTriggerHoldsAndDisabledWhenTheEventEnds) {
    ShowHall();
    CEventValues values;
    values.Camera = kHallCamera;
    TestEvent event(0, 1, tools::kDemoAreaId, values);
    EXPECT_EQ(event.Update(world_.get(), nullptr, nullptr, 0.1f, false, false, {}), kEventBusy);
    EXPECT_TRUE(event.CameraOn);
    EXPECT_TRUE(world_->IsCurrentCamera(kHallCamera));
    event.OnAnimEnd(1);
    // The update that completes this event returns 0 instead of the busy bit, and the camera is
    // released within the same call.
    EXPECT_EQ(event.Update(world_.get(), nullptr, nullptr, 0.1f, false, false, {}), 0);
    EXPECT_EQ(event.Status, kStatusDone);
    EXPECT_FALSE(event.CameraOn);
    EXPECT_FALSE(world_->IsCameraHeld());
}

TEST_F(EventWorldTest, DisablingAroundAnEventInTheCurrentAreaNeedsADecorArea) {
    CEventServer server(world_.get());
    // EXPECT is used because the lambda returns a pointer, and a fatal assertion is only allowed
    // in a function returning void.
    auto add = [&](int32_t id, int32_t area) {
        auto *event = new TestEvent(0, id, area);
        EXPECT_TRUE(server.InsertEvent(event, kAdvNone, kAdvNone, kAdvNone, 0));
        return event;
    };
    TestEvent *kept = add(1, tools::kDemoAreaId);
    TestEvent *other = add(2, tools::kDemoAreaId);
    TestEvent *elsewhere = add(3, tools::kDemoAreaId + 1);
    EXPECT_FALSE(server.DisableOtherEvents(1, -1)); // no landscape shown yet
    EXPECT_TRUE(other->IsActive());
    ShowHall();
    // SetArea is not called on this server, so the area comes from the world's decor. Event 1 is
    // spared by its id, event 2 shares its area and is switched off, and event 3 stays on because
    // it belongs to the next area.
    EXPECT_TRUE(server.DisableOtherEvents(1, -1));
    EXPECT_TRUE(kept->IsActive());
    EXPECT_FALSE(other->IsActive());
    EXPECT_TRUE(elsewhere->IsActive());
}

} // namespace
