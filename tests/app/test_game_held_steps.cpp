// The hero walking, then the game held (the pause key, the open journal, a scene it replays): none
// of the hero's cues sounds while it is held, and the steps go on once it moves again.
#include "app/game.h"
#include "app/startup.h"
#include "docdb/int_base_jeu.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/input.h"
#include "held_game_fixture.h"
#include "media/sound_bank.h"
#include "platform/input_state.h"
#include "test_game_hud_fixture.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <string>
#include <vector>

namespace held_steps {
namespace {

using app_test::Hold;

// The group ids an entity's cues take from its base.
constexpr int32_t kSoundIdsPerEntity = 302;

class HeldSteps : public app_test::HeldGame, public ::testing::WithParamInterface<Hold> {
protected:
    void TearDown() override {
        UpKey(false);
        HeldGame::TearDown();
    }
    // The up key held down, as the player walks.
    static void UpKey(bool down) { KeyState[KeyIndexToCode[kKeyIndexUp] & 0xFF] = down ? 1 : 0; }
    void Walk(int frames) {
        UpKey(true);
        for (int frame = 0; frame < frames; ++frame)
            Frame();
    }
    // The hero's cue voices that sound now (the game's other sounds, its voice lines and its
    // interface, go on under a pause).
    std::vector<std::string> HeroSounding() const {
        std::vector<std::string> names;
        const Entite *hero = game_->world->objMan->GetPlayer();
        CSndBank *bank = game_->world->objMan->soundBank.get();
        if (!hero || !bank)
            return names;
        for (CNamedObject *group = bank->groups.GetHead(); group; group = group->next) {
            if (group->id < hero->soundIdBase || group->id >= hero->soundIdBase + kSoundIdsPerEntity)
                continue;
            for (CNamedObject *voice = static_cast<CSndGroup *>(group)->voices.GetHead(); voice;
                 voice = voice->next)
                if (static_cast<CSndVoice *>(voice)->IsPlaying())
                    names.push_back(voice->GetName());
        }
        return names;
    }
};

TEST_P(HeldSteps, NoCueOfTheHeroSoundsWhileHeldAndTheStepsGoOnAfter) {
    ASSERT_NE(game_->world->objMan->soundBank, nullptr);
    for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
        Frame();
    // The area's own sounds silenced, the hero is heard alone.
    for (int32_t sound = 0; sound < 32; ++sound)
        game_->world->decMan->SetDecorSoundEnabled(sound, false);
    Entite *hero = game_->world->objMan->GetPlayer();
    ASSERT_NE(hero, nullptr);
    for (int frame = 0; frame < 40 && std::string(hero->stateName.Text()) != "walk"; ++frame)
        Walk(1);
    ASSERT_STREQ(hero->stateName.Text(), "walk");
    Walk(2);
    const std::vector<std::string> walking = HeroSounding();
    ASSERT_FALSE(walking.empty()) << "the steps";

    ASSERT_NO_FATAL_FAILURE(HoldStill(GetParam()));
    EXPECT_EQ(HeroSounding(), std::vector<std::string>{}) << "held";
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    EXPECT_EQ(HeroSounding(), std::vector<std::string>{}) << "still held";

    ASSERT_NO_FATAL_FAILURE(LetGo(GetParam()));
    ASSERT_EQ(game_->world->paused, 0);
    Walk(2);
    EXPECT_STREQ(hero->stateName.Text(), "walk");
    EXPECT_EQ(HeroSounding(), walking) << "walking on";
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
