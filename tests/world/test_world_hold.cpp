// While the world is held (by the game's hold: a movie, a menu, a window switch), whatever the
// scripts have the world do keeps its clocks still: the entities' clock stays paused through a
// camera switch, an area entry or an aim, a timer made meanwhile does not count, and the first
// update after the hold covers one frame, not the time held.
#include "entities/entite.h"
#include "entities/objman.h"
#include "geometry/frame.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

constexpr double kHoldFrame = 0.1;
constexpr double kHoldSeconds = 30.0;

// What the scripts have the world do under the hold.
enum class HeldCommand { CameraSwitch, AreaEntry, Aim };

struct HoldCase {
    HeldCommand command;
    bool held;
};

std::string HoldCaseName(const HoldCase &c) {
    static const char *const names[] = {"CameraSwitch", "AreaEntry", "Aim"};
    return std::string(names[static_cast<int>(c.command)]) + (c.held ? "Held" : "NotHeld");
}

void PrintTo(const HoldCase &c, std::ostream *out) {
    *out << HoldCaseName(c);
}

class WorldHold : public test_support::DemoWorldTest, public ::testing::WithParamInterface<HoldCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test_support::DemoWorldTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(EnterWithTheHero(hero_));
        ASSERT_EQ(Frame(kHoldFrame), 0);
        ASSERT_TRUE(world_->HasCurrentCamera());
    }

    Vec3 Hero() const {
        Vec3 position;
        hero_->GetFrame()->GetPosition(position, CFrame3D::WorldFrame());
        return position;
    }
    static float Distance(const Vec3 &a, const Vec3 &b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }
    // The time the entities' next update will be given.
    double EntityElapsed() const {
        const ObjMan &objMan = *world_->objMan;
        return objMan.clockPaused ? objMan.pausedElapsed : now_ - objMan.lastTime + objMan.pausedElapsed;
    }
    void Run(HeldCommand command) {
        switch (command) {
        case HeldCommand::CameraSwitch:
            ASSERT_TRUE(world_->SelectCamera(world_->IsCurrentCamera(1) ? 2 : 1, -1, true));
            break;
        case HeldCommand::AreaEntry:
            ASSERT_TRUE(world_->EnterArea(area_, false, false));
            break;
        case HeldCommand::Aim:
            ASSERT_TRUE(world_->AimCamera(false));
            break;
        }
    }

    Entite *hero_ = nullptr;
};

TEST_P(WorldHold, TheFirstUpdateAfterTheHoldCoversOneFrame) {
    const HoldCase c = GetParam();
    // The hero walks to a box; its stride per frame is measured once the walk has settled.
    ASSERT_TRUE(world_->objMan->GotoBox(tools::kDemoHeroId, 3, 0, true));
    for (int frame = 0; frame < 8; ++frame)
        ASSERT_GE(Frame(kHoldFrame), 0);
    Vec3 before = Hero();
    ASSERT_GE(Frame(kHoldFrame), 0);
    const float stride = Distance(before, Hero());
    ASSERT_GT(stride, 0.0f) << "the hero walks";

    if (c.held) {
        world_->Pause();
        now_ += kHoldSeconds / 2;
        ASSERT_NO_FATAL_FAILURE(Run(c.command));
        EXPECT_TRUE(world_->objMan->clockPaused) << "the entities' clock stays held";
        now_ += kHoldSeconds / 2;
        world_->Resume();
    } else {
        ASSERT_NO_FATAL_FAILURE(Run(c.command));
    }
    now_ += kHoldFrame;
    EXPECT_LE(EntityElapsed(), kHoldFrame + 1e-6);
    now_ -= kHoldFrame;
    before = Hero();
    ASSERT_GE(Frame(kHoldFrame), 0);
    EXPECT_LT(Distance(before, Hero()), 2.0f * stride) << "one frame's walk, not the time held";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WorldHold,
    ::testing::Values(HoldCase{HeldCommand::CameraSwitch, true}, HoldCase{HeldCommand::CameraSwitch, false},
                      HoldCase{HeldCommand::AreaEntry, true}, HoldCase{HeldCommand::AreaEntry, false},
                      HoldCase{HeldCommand::Aim, true}, HoldCase{HeldCommand::Aim, false}),
    [](const auto &info) { return HoldCaseName(info.param); });

class WorldHoldTimer : public test_support::DemoWorldTest {};

TEST_F(WorldHoldTimer, ATimerMadeAndStartedUnderTheHoldCountsOnlyFromTheResume) {
    world_->Pause();
    ASSERT_TRUE(world_->CreateTimer(7));
    ASSERT_TRUE(world_->StartTimer(7));
    now_ += kHoldSeconds;
    EXPECT_EQ(world_->GetTimerMs(7), 0u);
    world_->Resume();
    now_ += 0.5;
    EXPECT_EQ(world_->GetTimerMs(7), 500u);
    EXPECT_FALSE(world_->IsTimerPaused(7)) << "the script's own pause is not the world's";
}

TEST_F(WorldHoldTimer, ATimerMadeWhileTheWorldRunsCountsAtOnce) {
    ASSERT_TRUE(world_->CreateTimer(7));
    ASSERT_TRUE(world_->StartTimer(7));
    now_ += 0.5;
    EXPECT_EQ(world_->GetTimerMs(7), 500u);
}

// The entities' clock counts its pauses: the world's own resume restarts it, a short pause taken
// under it does not.
TEST_F(WorldHoldTimer, TheEntityClockRunsAgainOnlyAtTheLastResume) {
    ObjMan &objMan = *world_->objMan;
    objMan.lastTime = now_;
    objMan.pausedElapsed = 0.0;
    now_ += kHoldFrame;
    objMan.PauseClock();
    now_ += 5.0;
    objMan.PauseClock();
    objMan.ResumeClock();
    EXPECT_TRUE(objMan.clockPaused);
    now_ += 5.0;
    objMan.ResumeClock();
    EXPECT_FALSE(objMan.clockPaused);
    objMan.ResumeClock(); // one resume too many changes nothing
    EXPECT_FALSE(objMan.clockPaused);
    now_ += kHoldFrame;
    EXPECT_NEAR(now_ - objMan.lastTime + objMan.pausedElapsed, 2 * kHoldFrame, 1e-9);
}

} // namespace
