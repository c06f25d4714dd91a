#pragma once
// A game in progress that a test holds still by one of its holders (the pause key, the open
// journal, a scene the journal replays) and lets go again, on the program's own frame callback.
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/startup.h"
#include "docdb/int_base_jeu.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/input.h"
#include "media/sound_bank.h"
#include "narrative/interp.h"
#include "platform/input_state.h"
#include "test_game_hud_fixture.h"
#include "ui/widget.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace app_test {

enum class Hold { PauseKey, Journal, Replay };

inline constexpr double kFrameSeconds = 0.05;

// The player's key, pressed and released, as the input dispatch hands it to the tasks.
inline void PlayerKey(int32_t code) {
    DispatchInput(kInputKey, kInputPressed, code, 0, 0);
    DispatchInput(kInputKey, kInputReleased, code, 0, 0);
}

// A left click, the pointer brought there first.
inline void PlayerClickAt(int32_t x, int32_t y) {
    DispatchInput(kInputPointerMove, 0, x, y, 0);
    DispatchInput(kInputLeftButton, kInputPressed, x, y, kFlagLeftButton);
    DispatchInput(kInputLeftButton, kInputReleased, x, y, 0);
}

// A left click in the middle of the widget.
inline void PlayerClickOn(const CWidgetObjet *widget) {
    ASSERT_NE(widget, nullptr);
    const CWidgetRect rect = widget->GetRect();
    PlayerClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// The group ids an entity's cues take from its base.
inline constexpr int32_t kSoundIdsPerEntity = 302;
// A world timer a test starts before the hold.
inline constexpr int32_t kTimer = 77;

// What moves with the game: the world's and the script's clocks (what their next update would
// take), the world's timer, and where the hero stands.
struct Clocks {
    int worldPaused = 0, scriptPaused = 0;
    double entityElapsed = 0.0; // the entity clock's time for the next update
    double scriptClock = 0.0;
    uint32_t timerMs = 0;
    float heroX = 0.0f, heroY = 0.0f, heroZ = 0.0f;
    bool operator==(const Clocks &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Clocks &c) {
    return out << "{world paused " << c.worldPaused << ", script clock paused " << c.scriptPaused
               << ", entity elapsed " << c.entityElapsed << ", script clock " << c.scriptClock << ", timer "
               << c.timerMs << " ms, hero at (" << c.heroX << ", " << c.heroY << ", " << c.heroZ << ")}";
}

class HeldGame : public GameInProgress {
protected:
    void TearDown() override {
        UpKey(false);
        GameInProgress::TearDown();
    }
    // The up key held down or let go, as the player walks.
    static void UpKey(bool down) { KeyState[KeyIndexToCode[kKeyIndexUp] & 0xFF] = down ? 1 : 0; }
    void Walk(int frames) {
        UpKey(true);
        for (int frame = 0; frame < frames; ++frame)
            Frame();
    }
    // Past the cross-fade of the first area.
    void PastTheAreaFade() {
        for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
            Frame();
        ASSERT_EQ(game_->areaFadeRunning, 0);
    }
    // The opening scene's line said: the bar's buttons answer again.
    void UntilTheBarIsFree() {
        int quiet = 0;
        for (int frame = 0; frame < 1000 && quiet < 10; ++frame) {
            Frame();
            const bool free =
                game_->buttonsEnabled && !game_->buttonsLocked && game_->engine->VoiceLine == kAdvNone;
            quiet = free ? quiet + 1 : 0;
        }
        ASSERT_EQ(quiet, 10);
    }
    // Past the cross-fade of the first area, the area's own sounds silenced so that the hero is
    // heard alone: the hero walks with the up key held.
    void WalkAlone() {
        ASSERT_NE(game_->world->objMan->soundBank, nullptr);
        for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
            Frame();
        for (int32_t sound = 0; sound < 32; ++sound)
            game_->world->decMan->SetDecorSoundEnabled(sound, false);
        Entite *hero = game_->world->objMan->GetPlayer();
        ASSERT_NE(hero, nullptr);
        for (int frame = 0; frame < 40 && std::string(hero->stateName.Text()) != "walk"; ++frame)
            Walk(1);
        ASSERT_STREQ(hero->stateName.Text(), "walk");
        Walk(2);
    }
    // The hero's cue voices that sound now (the game's other sounds, its voice lines and its
    // interface, go on under a hold).
    std::vector<std::string> Sounding() const {
        const Entite *hero = game_->world->objMan->GetPlayer();
        if (!hero)
            return {};
        return Sounding(hero->soundIdBase, hero->soundIdBase + kSoundIdsPerEntity);
    }
    // Every entity's cue voices that sound now.
    std::vector<std::string> EntitiesSounding() const { return Sounding(INT32_MIN, INT32_MAX); }
    std::vector<std::string> Sounding(int32_t firstGroup, int32_t endGroup) const {
        std::vector<std::string> names;
        CSndBank *bank = game_->world->objMan->soundBank.get();
        if (!bank)
            return names;
        for (CNamedObject *group = bank->groups.GetHead(); group; group = group->next) {
            if (group->id < firstGroup || group->id >= endGroup)
                continue;
            for (CNamedObject *voice = static_cast<CSndGroup *>(group)->voices.GetHead(); voice;
                 voice = voice->next)
                if (static_cast<CSndVoice *>(voice)->IsPlaying())
                    names.push_back(voice->GetName());
        }
        return names;
    }
    Vec3 HeroPosition() const {
        Vec3 position;
        if (Entite *hero = game_->world->objMan->GetPlayer())
            hero->GetFrame()->GetPosition(position, CFrame3D::WorldFrame());
        return position;
    }
    // The engine's time for its next update.
    double EngineElapsed() const {
        const CAEngine &engine = *game_->engine;
        return engine.Paused ? engine.ExtraTime : now_ - engine.LastTime + engine.ExtraTime;
    }
    Clocks ClocksNow() const {
        Clocks c;
        CLevelWorld &world = *game_->world;
        const ObjMan &objMan = *world.objMan;
        c.worldPaused = world.paused;
        c.scriptPaused = game_->interp->paused;
        c.entityElapsed =
            objMan.clockPaused ? objMan.pausedElapsed : now_ - objMan.lastTime + objMan.pausedElapsed;
        c.scriptClock = game_->interp->ReadClock();
        c.timerMs = world.GetTimerMs(kTimer);
        const Vec3 hero = HeroPosition();
        c.heroX = hero.x;
        c.heroY = hero.y;
        c.heroZ = hero.z;
        return c;
    }

    void Frame() {
        now_ += kFrameSeconds;
        OnFrame(FrameEvent);
    }
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame)
            Frame();
    }

    // The frames the game then stays held are the test's own.
    void HoldStill(Hold hold) {
        switch (hold) {
        case Hold::PauseKey:
            PlayerKey(kGameKeyErase);
            ASSERT_TRUE(game_->IsHeldBy(GameHolder::PauseKey));
            break;
        case Hold::Journal:
            game_->OpenJournal();
            ASSERT_EQ(game_->state, kGameJournal);
            break;
        case Hold::Replay:
            game_->OpenJournal();
            ASSERT_NO_FATAL_FAILURE(RequestScene(*game_, game_->engine->Quest, game_->engine->Chapter));
            Frame();
            ASSERT_EQ(game_->state, kGameReplay) << BoxLog();
            break;
        }
    }

    void LetGo(Hold hold) {
        if (hold == Hold::PauseKey) {
            PlayerKey(kGameKeyErase);
            ASSERT_FALSE(game_->IsHeldBy(GameHolder::PauseKey));
            return;
        }
        // A click ends the scene; the player's own may have ended it already.
        if (game_->state == kGameReplay)
            game_->OnLeftButtonReleased();
        for (int frame = 0; frame < 10 && game_->state == kGameReplay; ++frame)
            Frame();
        ASSERT_EQ(game_->state, kGameJournal);
        game_->journal->OnNotify(game_->journal->GetButton(CIntBD::kCloseId), kNotifyClick, 0, 0);
        for (int frame = 0; frame < 60 && game_->state == kGameJournal; ++frame)
            Frame();
        ASSERT_EQ(game_->state, kGamePlay);
    }
};

} // namespace app_test
