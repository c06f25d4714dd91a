#pragma once
// A game past its prologue on the demo installation, on a clock the test moves, with a display of
// the test's size opened before the game is built.
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/startup.h"
#include "app_start_fixture.h"
#include "docdb/int_base_jeu.h"
#include "framework/task_registry.h"
#include "host/clock.h"
#include "hud_probe.h"
#include "media/sound_bank.h"
#include "platform/display_setup.h"
#include "ui/int_jeu.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <memory>

namespace app_test {

class GameInProgress : public DemoStart {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStart::SetUp());
        ASSERT_NO_FATAL_FAILURE(ChangeInstallation());
        ASSERT_TRUE(Start());
        ASSERT_TRUE(OpenDisplayMode("display", Width(), Height(), false, kAppTitle, 1, kDisplayTypePlain));
        host::SetTestClock([this] { return now_; });
        ASSERT_NO_FATAL_FAILURE(StartGame());
    }
    void TearDown() override {
        EndGame();
        host::SetTestClock({});
        DemoStart::TearDown();
    }
    void StartGame() {
        game_ = new CGame(0, 1, false, 1, true, false, true, 0, 100, 100);
        ASSERT_TRUE(RunTask(game_, false, false, false));
        // As the prologue ends once the side is chosen.
        game_->engine->CloseChapter();
        ASSERT_EQ(game_->EndPrologue(), 1);
        game_->hud->Resume();
    }
    void EndGame() {
        if (game_) {
            RemoveTask(game_);
            delete game_;
            game_ = nullptr;
        }
    }
    // A test's own changes to the copied installation, before the game starts.
    virtual void ChangeInstallation() {}
    virtual int Width() const { return 800; }
    virtual int Height() const { return 600; }

    CGame *game_ = nullptr;
    double now_ = 1000.0;
};

// A journal entry of that quest and chapter, in the current area, whose scene the player asks to
// see again.
inline void RequestScene(CGame &game, int32_t quest, int32_t chapter) {
    auto record = std::make_unique<CBJInfo>(1, 0);
    record->playerId = game.engine->GetPlayerId();
    record->scenario = 0;
    record->quest = quest;
    record->chapter = chapter;
    int32_t area = 0;
    game.world->decMan->GetCurrentAreaId(area);
    record->area = area;
    const int32_t entry = 3;
    game.journal->ActivateTextBlock(entry, quest, true, std::move(record));
    ASSERT_TRUE(game.journal->RequestSceneReplay(entry + (quest + 10) * 100));
}

// A voice that counts its plays instead of sounding; the buffer outlives it.
class CountingVoice : public CSndVoice {
public:
    CountingVoice(CSndBuffer &buffer, const char *name) : CSndVoice(&buffer, name, 0) {}
    bool Play(int32_t) override {
        ++plays;
        return true;
    }
    int plays = 0;
};

} // namespace app_test
