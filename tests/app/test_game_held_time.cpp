// What the game task times itself counts the game's time: the quest title's iris and the ending's
// waits stand still under any hold and go on from where they were once it lets go. And a click
// the game drops under a hold is not heard either.
#include "adventure/aengine.h"
#include "app/game.h"
#include "held_game_fixture.h"
#include "media/sound_bank.h"
#include "narrative/interp.h"
#include "ui/button.h"
#include "ui/info_pages.h"
#include "ui/int_jeu.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using app_test::CountingVoice;
using app_test::kFrameSeconds;
using app_test::PlayerClickOn;
using app_test::PlayerKey;

struct HolderCase {
    const char *name;
    GameHolder holder;
    bool framesWhileHeld; // the game's frames go on under it (else a screen or the desktop has them)
};

void PrintTo(const HolderCase &c, std::ostream *out) {
    *out << c.name;
}

const HolderCase kHolders[] = {
    {"PauseKey", GameHolder::PauseKey, true},
    {"WindowAway", GameHolder::Window, false},
    {"Box", GameHolder::Box, false},
    {"Menu", GameHolder::Menu, false},
};

class HeldTime : public app_test::HeldGame, public ::testing::WithParamInterface<HolderCase> {
protected:
    // The game held for that long, as its holder holds it.
    void HeldFor(double seconds) {
        const HolderCase &c = GetParam();
        if (c.holder == GameHolder::PauseKey)
            PlayerKey(kGameKeyErase);
        else if (c.holder == GameHolder::Window)
            game_->Activate(false);
        else
            game_->Hold(c.holder);
        ASSERT_TRUE(game_->IsHeldBy(c.holder));
        if (c.framesWhileHeld)
            Frames(static_cast<int>(seconds / kFrameSeconds + 0.5));
        else
            now_ += seconds;
        if (c.holder == GameHolder::PauseKey)
            PlayerKey(kGameKeyErase);
        else if (c.holder == GameHolder::Window)
            game_->Activate(true);
        else
            game_->LetGo(c.holder);
        ASSERT_EQ(game_->holders, 0u);
    }
    // Frames until the condition no longer holds; their time.
    double SecondsWhile(const std::function<bool()> &condition) {
        int frames = 0;
        for (; frames < 400 && condition(); ++frames)
            Frame();
        return frames * kFrameSeconds;
    }
};

TEST_P(HeldTime, TheQuestTitleIrisWaitsWithTheGame) {
    ASSERT_NO_FATAL_FAILURE(PastTheAreaFade());
    // As an area entry after a quest's start begins it.
    game_->questTitleIris.Start(1500, 0);
    game_->irisRunning = 1;
    game_->worldFrozen = 1;
    Frame();
    ASSERT_EQ(game_->questTitleIris.progress, 0.0f) << "drawn: the iris counts from here";
    Frames(10);
    ASSERT_NO_FATAL_FAILURE(HeldFor(2.0));
    Frame();
    EXPECT_EQ(game_->irisRunning, 1) << "the iris is where it was";
    EXPECT_NEAR(game_->questTitleIris.progress, 11 * kFrameSeconds / 1.5, 0.01);
    EXPECT_NEAR(SecondsWhile([this] { return game_->irisRunning != 0; }), 1.5 - 11 * kFrameSeconds, 0.06)
        << "its rest after the hold";
    EXPECT_EQ(game_->worldFrozen, 0);
}

TEST_P(HeldTime, TheEndingsWaitsWaitWithTheGame) {
    ASSERT_NO_FATAL_FAILURE(PastTheAreaFade());
    game_->interp->stop = 1;
    Frame();
    ASSERT_EQ(game_->state, kGameEnding);
    ASSERT_EQ(game_->subState, 3);
    Frames(20);
    ASSERT_NO_FATAL_FAILURE(HeldFor(10.0));
    EXPECT_NEAR(20 * kFrameSeconds + SecondsWhile([this] { return game_->subState == 3; }), 3.0, 0.06)
        << "three seconds of the game's time before the fade to white";
    ASSERT_EQ(game_->subState, 5);

    SecondsWhile([this] { return game_->subState == 5; });
    ASSERT_EQ(game_->subState, 4) << "white";
    Frames(5);
    ASSERT_NO_FATAL_FAILURE(HeldFor(10.0));
    EXPECT_NEAR(5 * kFrameSeconds + SecondsWhile([this] { return game_->subState == 4; }), 1.0, 0.06)
        << "one second of the game's time on white";
    EXPECT_EQ(game_->subState, 6);
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldTime, ::testing::ValuesIn(kHolders),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- a click on the info pages during the area's cross-fade ----

constexpr int32_t kObject = 87;
constexpr const char *kObjectIcon = "iic0003";

struct ClickCase {
    const char *name;
    std::function<CWidgetBouton *(CIntInfoPage &)> button;
};

void PrintTo(const ClickCase &c, std::ostream *out) {
    *out << c.name;
}

// The button's click sound counted for the time it lives.
class CountedClick {
public:
    CountedClick(CWidgetBouton &button, CountingVoice &voice) : button_(button), own_(button.clickSound) {
        button_.clickSound = &voice;
    }
    ~CountedClick() { button_.clickSound = own_; }
    CountedClick(const CountedClick &) = delete;
    CountedClick &operator=(const CountedClick &) = delete;

private:
    CWidgetBouton &button_;
    CSndVoice *own_;
};

class ClickDuringTheAreaFade : public app_test::HeldGame, public ::testing::WithParamInterface<ClickCase> {
protected:
    CSndBuffer buffer_{"test", 0};
    CountingVoice heard_{buffer_, "click"};
};

TEST_P(ClickDuringTheAreaFade, IsNotHeard) {
    ASSERT_NO_FATAL_FAILURE(PastTheAreaFade());
    ASSERT_NO_FATAL_FAILURE(UntilTheBarIsFree());
    game_->hud->AddItem(0, kObjectIcon, kObject, kItemObject, CWStr());
    game_->hud->ShowPage(0, false);
    Frames(2);
    game_->OnRightButtonReleased();
    Frames(10);
    ASSERT_TRUE(game_->hud->IsInfoPageShown());
    ASSERT_FALSE(game_->hud->IsInfoPageMoving());
    CWidgetBouton *button = GetParam().button(*game_->hud->GetInfoPage());
    ASSERT_NE(button, nullptr);
    CountedClick counted(*button, heard_);

    // As an area entry asks for it.
    game_->areaFadeRequested = 1;
    Frame();
    ASSERT_EQ(game_->areaFadeRunning, 1);
    Frame();
    ASSERT_NO_FATAL_FAILURE(PlayerClickOn(button));
    EXPECT_EQ(heard_.plays, 0) << "the click is dropped: nothing sounds";
    for (int frame = 0; frame < 100 && game_->areaFadeRunning; ++frame)
        Frame();
    ASSERT_EQ(game_->areaFadeRunning, 0);
    // The game moving again, the same click is taken and heard.
    ASSERT_NO_FATAL_FAILURE(PlayerClickOn(button));
    EXPECT_EQ(heard_.plays, 1);
}

const ClickCase kClicks[] = {
    {"JournalButton", [](CIntInfoPage &pages) { return pages.journalButton; }},
    {"MenuButton", [](CIntInfoPage &pages) { return pages.menuButton; }},
    {"InfoItem",
     [](CIntInfoPage &pages) {
         const CInfoItem *item = pages.GetPage(0) ? pages.GetPage(0)->FindItem(kObject) : nullptr;
         return item ? item->button : nullptr;
     }},
};

INSTANTIATE_TEST_SUITE_P(Buttons, ClickDuringTheAreaFade, ::testing::ValuesIn(kClicks),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
