#pragma once
// A game in progress that a test holds still by one of its holders (the pause key, the open
// journal, a scene the journal replays) and lets go again, on the program's own frame callback.
#include "app/game.h"
#include "app/startup.h"
#include "docdb/int_base_jeu.h"
#include "framework/input.h"
#include "test_game_hud_fixture.h"

#include <gtest/gtest.h>

namespace app_test {

enum class Hold { PauseKey, Journal, Replay };

inline constexpr double kFrameSeconds = 0.05;

// The player's key, pressed and released, as the input dispatch hands it to the tasks.
inline void PlayerKey(int32_t code) {
    DispatchInput(kInputKey, kInputPressed, code, 0, 0);
    DispatchInput(kInputKey, kInputReleased, code, 0, 0);
}

class HeldGame : public GameInProgress {
protected:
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
            ASSERT_EQ(game_->paused, 1);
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
            ASSERT_EQ(game_->paused, 0);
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
