#pragma once
// A new game's task on the demo installation, its world initialised but its Init not run, so that
// a test drives the built-in sequences itself: a clock the test moves, and frames made of the
// engine's update (which updates the world) followed by one step of the sequence.
#include "adventure/aengine.h"
#include "app/app_start_fixture.h"
#include "app/game.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "geometry/frame.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace app_test {

class GameSequenceTest : public DemoStart {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStart::SetUp());
        ASSERT_TRUE(Start());
        host::SetTestClock([this] { return now_; });
        game_ = std::make_unique<CGame>(0, 1, false, 0, false, false, true, 0, 100, 100);
        ASSERT_NE(game_->world, nullptr);
        ASSERT_NE(game_->engine, nullptr);
        ASSERT_TRUE(game_->world->Init());
    }
    void TearDown() override {
        game_.reset();
        host::SetTestClock({});
        DemoStart::TearDown();
    }

    CAEngine &Engine() { return *game_->engine; }
    CLevelWorld &World() { return *game_->world; }
    ObjMan &Entities() { return *game_->world->objMan; }

    // One frame: the clock moves on, the engine (and through it the world) updates, then the step.
    bool Frame(const std::function<bool()> &step, double seconds = 0.05) {
        now_ += seconds;
        Engine().Update();
        return step();
    }
    bool PrologueFrame(double seconds = 0.05) {
        return Frame([this] { return game_->StepPrologue(); }, seconds);
    }
    // Frames until the condition holds or the time runs out (test clock); false on time-out.
    bool RunUntil(const std::function<bool()> &step, const std::function<bool()> &done, double limit) {
        const double end = now_ + limit;
        while (now_ < end) {
            Frame(step);
            if (done())
                return true;
        }
        return false;
    }

    // The world position of an entity's root frame and of a position box.
    Vec3 EntityPosition(int32_t id) {
        CFrame3D frame;
        EXPECT_TRUE(Entities().GetFrame(id, frame));
        Vec3 position;
        frame.GetPosition(position, CFrame3D::WorldFrame());
        return position;
    }
    Vec3 BoxPosition(int32_t box) {
        CPolytope *found = World().decMan->FindPositionBox(box, -1);
        EXPECT_NE(found, nullptr);
        Vec3 position;
        if (found)
            found->GetFrame()->GetPosition(position, CFrame3D::WorldFrame());
        return position;
    }

    double now_ = 1000.0;
    std::unique_ptr<CGame> game_;
};

} // namespace app_test
