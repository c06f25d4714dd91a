#pragma once
// A game past its prologue on the demo installation, on a clock the test moves, with a display of
// the test's size opened before the game is built.
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/startup.h"
#include "app_start_fixture.h"
#include "framework/task_registry.h"
#include "host/clock.h"
#include "media/sound_bank.h"
#include "platform/display_setup.h"
#include "hud_probe.h"
#include "ui/int_jeu.h"

#include <gtest/gtest.h>

namespace app_test {

class GameInProgress : public DemoStart {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStart::SetUp());
        ASSERT_NO_FATAL_FAILURE(ChangeInstallation());
        ASSERT_TRUE(Start());
        ASSERT_TRUE(OpenDisplayMode("display", Width(), Height(), false, kAppTitle, 1, kDisplayTypePlain));
        host::SetTestClock([this] { return now_; });
        game_ = new CGame(0, 1, false, 1, true, false, true, 0, 100, 100);
        ASSERT_TRUE(RunTask(game_, false, false, false));
        // As the prologue ends once the side is chosen.
        game_->engine->CloseChapter();
        ASSERT_EQ(game_->EndPrologue(), 1);
        game_->hud->Resume();
    }
    void TearDown() override {
        if (game_) {
            RemoveTask(game_);
            delete game_;
            game_ = nullptr;
        }
        host::SetTestClock({});
        DemoStart::TearDown();
    }
    // A test's own changes to the copied installation, before the game starts.
    virtual void ChangeInstallation() {}
    virtual int Width() const { return 800; }
    virtual int Height() const { return 600; }

    CGame *game_ = nullptr;
    double now_ = 1000.0;
};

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
