// The hero walking with the up key, the game held (the pause key, the in-game menu, the open
// journal) and the key let go under the hold: once the holder lets go, the hero stands where the
// hold caught him, and no step of his is heard.
#include "app/game.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "held_game_fixture.h"
#include "platform/input_state.h"
#include "ui/menu_jeu.h"
#include "world/level_world.h"

#include <functional>
#include <string>
#include <vector>

namespace walk_let_go {
namespace {

enum class Holder { PauseKey, Menu, Journal };

// Stands in for the menu's screens: does what the player does while it is open, then goes back to
// the game.
class MenuPlayedBy : public CMenuJeu {
public:
    explicit MenuPlayedBy(std::function<void()> player) : CMenuJeu(1, false), player_(std::move(player)) {}
    int32_t Run(int32_t, int32_t) override {
        player_();
        return kEntryResume;
    }

private:
    std::function<void()> player_;
};

class WalkLetGo : public app_test::HeldGame, public ::testing::WithParamInterface<Holder> {
protected:
    // The holder takes the game, the player lets go of the up key while it holds, the holder lets go.
    void LetGoOfUpUnder(Holder holder) {
        if (holder == Holder::Menu) {
            MenuPlayedBy menu([] { UpKey(false); });
            game_->RunGameMenu(&menu);
            return;
        }
        const app_test::Hold hold =
            holder == Holder::PauseKey ? app_test::Hold::PauseKey : app_test::Hold::Journal;
        ASSERT_NO_FATAL_FAILURE(HoldStill(hold));
        Frames(5);
        UpKey(false);
        Frames(20);
        ASSERT_NO_FATAL_FAILURE(LetGo(hold));
    }
    // The hero's step cues that sound now.
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        for (const std::string &name : Sounding())
            if (name.rfind("walk", 0) == 0)
                steps.push_back(name);
        return steps;
    }
};

TEST_P(WalkLetGo, TheHeroStandsAndIsSilentOnceTheHolderLetsGo) {
    ASSERT_NO_FATAL_FAILURE(WalkAlone());
    Entite *hero = game_->world->objMan->GetPlayer();
    ASSERT_FALSE(Steps().empty()) << "the steps";

    const Vec3 caught = HeroPosition();
    ASSERT_NO_FATAL_FAILURE(LetGoOfUpUnder(GetParam()));
    ASSERT_EQ(game_->world->paused, 0);
    const Vec3 stood = HeroPosition();
    EXPECT_NEAR(stood.x, caught.x, 0.01f);
    EXPECT_NEAR(stood.y, caught.y, 0.01f);
    EXPECT_NEAR(stood.z, caught.z, 0.01f) << "the hero stands where the hold caught him";
    for (int frame = 0; frame < 40; ++frame) {
        Frame();
        const Vec3 now = HeroPosition();
        ASSERT_TRUE(now.x == stood.x && now.y == stood.y && now.z == stood.z)
            << "the hero moves " << frame + 1 << " frames after the hold: (" << stood.x << ", " << stood.y
            << ", " << stood.z << ") to (" << now.x << ", " << now.y << ", " << now.z << ")";
        ASSERT_EQ(Steps(), std::vector<std::string>{})
            << "a step heard " << frame + 1 << " frames after the hold";
    }
    EXPECT_STRNE(hero->stateName.Text(), "walk");

    // Up again: he walks as before.
    Walk(3);
    EXPECT_STREQ(hero->stateName.Text(), "walk");
}

INSTANTIATE_TEST_SUITE_P(Holders, WalkLetGo,
                         ::testing::Values(Holder::PauseKey, Holder::Menu, Holder::Journal),
                         [](const auto &info) {
                             switch (info.param) {
                             case Holder::PauseKey:
                                 return std::string("PauseKey");
                             case Holder::Menu:
                                 return std::string("Menu");
                             default:
                                 return std::string("Journal");
                             }
                         });

// Shift makes the walk a run. The in-game menu, a modal screen, takes the keys while it is up, so
// the game never hears a Shift let go or pressed under it: once the menu closes the run follows the
// key as it is.
class RunKeyUnderTheMenu : public app_test::HeldGame, public ::testing::WithParamInterface<bool> {
protected:
    static void ShiftKey(bool down) { KeyState[KeyIndexToCode[kGameKeyLeftShift] & 0xFF] = down ? 1 : 0; }
    void TearDown() override {
        ShiftKey(false);
        HeldGame::TearDown();
    }
};

TEST_P(RunKeyUnderTheMenu, TheRunFollowsTheShiftKeyOnceTheMenuCloses) {
    const bool heldBefore = GetParam();
    ASSERT_NO_FATAL_FAILURE(WalkAlone());
    if (heldBefore) {
        ShiftKey(true);
        game_->OnKeyPressed(kGameKeyLeftShift);
    }
    ASSERT_EQ(game_->world->runFlag != 0, heldBefore);

    MenuPlayedBy menu([heldBefore] { ShiftKey(!heldBefore); });
    game_->RunGameMenu(&menu);

    EXPECT_EQ(game_->world->runFlag != 0, !heldBefore) << "the run after the menu";
    EXPECT_EQ(game_->walkModifier != 0, !heldBefore);
}

INSTANTIATE_TEST_SUITE_P(Shift, RunKeyUnderTheMenu, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "LetGoUnderTheMenu" : "PressedUnderTheMenu");
});

} // namespace
} // namespace walk_let_go
