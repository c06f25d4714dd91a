// One hold keeps the game still: each holder (the pause key, the cross-fade between two areas, the
// journal, its replay, the in-game menu, a movie, a save, the application in the background) takes
// its own token and gives back only that one; the world, its entities' sounds and the engine's and
// the script's clocks run only while no token is held.
#include "adventure/aengine.h"
#include "app/game.h"
#include "held_game_fixture.h"
#include "narrative/interp.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace game_hold {
namespace {

using app_test::Clocks;
using app_test::kFrameSeconds;
using app_test::kTimer;
using app_test::PlayerKey;

class PauseInCrossFade : public app_test::HeldGame {};

// The hero walks into the next area and the pause key is pressed while the picture fades from one
// area to the other: the fade ends under "Paused", and nothing moves until the key lets go.
TEST_F(PauseInCrossFade, TheGameStaysPausedAfterTheFadeAndGoesOnByOneFrame) {
    ASSERT_NO_FATAL_FAILURE(WalkAlone());
    ASSERT_FALSE(Sounding().empty()) << "the steps";
    ASSERT_TRUE(game_->world->CreateTimer(kTimer));
    ASSERT_TRUE(game_->world->StartTimer(kTimer));
    // As an area entry asks for it.
    game_->areaFadeRequested = 1;
    Frame();
    ASSERT_EQ(game_->areaFadeRunning, 1);
    Frame();
    PlayerKey(kGameKeyErase);
    ASSERT_TRUE(game_->IsHeldBy(GameHolder::PauseKey));
    const Clocks atPause = ClocksNow();
    const double engineAtPause = EngineElapsed();

    for (int frame = 0; frame < 100 && game_->areaFadeRunning; ++frame)
        Frame();
    ASSERT_EQ(game_->areaFadeRunning, 0);
    Frames(40);
    EXPECT_EQ(ClocksNow(), atPause) << "while \"Paused\"";
    EXPECT_EQ(EngineElapsed(), engineAtPause) << "the engine's clock while \"Paused\"";
    EXPECT_EQ(EntitiesSounding(), std::vector<std::string>{}) << "while \"Paused\"";

    PlayerKey(kGameKeyErase);
    ASSERT_FALSE(game_->IsHeldBy(GameHolder::PauseKey));
    const Clocks resumed = ClocksNow();
    EXPECT_EQ(resumed.worldPaused, 0);
    EXPECT_LT(resumed.entityElapsed, kFrameSeconds) << "the entities' first update takes the time held";
    EXPECT_LT(EngineElapsed(), kFrameSeconds) << "the engine's first update takes the time held";
    EXPECT_EQ(resumed.scriptClock, atPause.scriptClock);
}

// Two holders take the game in one order and let it go in either: it moves again only once both
// have let go, whichever held it first.
using HolderPair = std::tuple<GameHolder, GameHolder>;

class HolderOrder : public app_test::HeldGame, public ::testing::WithParamInterface<HolderPair> {
protected:
    bool Still() const { return game_->world->paused && game_->engine->Paused && game_->interp->paused; }
    bool Moving() const { return !game_->world->paused && !game_->engine->Paused && !game_->interp->paused; }
};

TEST_P(HolderOrder, TheGameMovesOnlyOnceEveryHolderHasLetGo) {
    const auto [first, second] = GetParam();
    for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
        Frame();
    ASSERT_TRUE(Moving());
    game_->Hold(first);
    game_->Hold(second);
    game_->Hold(second);
    game_->LetGo(first);
    EXPECT_TRUE(Still()) << "one holder still holds";
    game_->LetGo(first);
    EXPECT_TRUE(Still()) << "a token given back twice";
    game_->LetGo(second);
    EXPECT_TRUE(Moving());
    game_->LetGo(second);
    EXPECT_TRUE(Moving());
}

std::string HolderName(GameHolder holder) {
    const char *names[] = {"PauseKey", "AreaFade", "Journal", "Replay", "Menu", "Movie", "Save", "Window"};
    return names[static_cast<int>(holder)];
}

INSTANTIATE_TEST_SUITE_P(Pairs, HolderOrder,
                         ::testing::Values(HolderPair{GameHolder::PauseKey, GameHolder::AreaFade},
                                           HolderPair{GameHolder::AreaFade, GameHolder::PauseKey},
                                           HolderPair{GameHolder::Journal, GameHolder::Window},
                                           HolderPair{GameHolder::Window, GameHolder::Menu},
                                           HolderPair{GameHolder::Menu, GameHolder::Save},
                                           HolderPair{GameHolder::Replay, GameHolder::Journal},
                                           HolderPair{GameHolder::Movie, GameHolder::PauseKey}),
                         [](const auto &info) {
                             return HolderName(std::get<0>(info.param)) + "Then" +
                                    HolderName(std::get<1>(info.param));
                         });

} // namespace
} // namespace game_hold
