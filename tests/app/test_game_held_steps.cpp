// The hero walking, then the game held (the pause key, the open journal, a scene it replays): none
// of the hero's cues sounds while it is held, and the steps go on once it moves again.
#include "app/game.h"
#include "app/startup.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "held_game_fixture.h"
#include "test_game_hud_fixture.h"
#include "world/level_world.h"

#include <string>
#include <vector>

namespace held_steps {
namespace {

using app_test::Hold;

class HeldSteps : public app_test::HeldGame, public ::testing::WithParamInterface<Hold> {};

TEST_P(HeldSteps, NoCueOfTheHeroSoundsWhileHeldAndTheStepsGoOnAfter) {
    ASSERT_NO_FATAL_FAILURE(WalkAlone());
    Entite *hero = game_->world->objMan->GetPlayer();
    const std::vector<std::string> walking = Sounding();
    ASSERT_FALSE(walking.empty()) << "the steps";

    ASSERT_NO_FATAL_FAILURE(HoldStill(GetParam()));
    EXPECT_EQ(Sounding(), std::vector<std::string>{}) << "held";
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(Sounding(), std::vector<std::string>{}) << "still held";

    ASSERT_NO_FATAL_FAILURE(LetGo(GetParam()));
    ASSERT_EQ(game_->world->paused, 0);
    Walk(2);
    EXPECT_STREQ(hero->stateName.Text(), "walk");
    EXPECT_EQ(Sounding(), walking) << "walking on";
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldSteps, ::testing::Values(Hold::PauseKey, Hold::Journal, Hold::Replay),
                         [](const auto &info) {
                             switch (info.param) {
                             case Hold::PauseKey:
                                 return std::string("PauseKey");
                             case Hold::Journal:
                                 return std::string("Journal");
                             default:
                                 return std::string("Replay");
                             }
                         });

} // namespace
} // namespace held_steps
