// What the player does while the game is held still (paused with the pause key, under the open
// journal, under a scene the journal replays) does nothing then, and nothing once the game moves
// again: after the resume the game is the game of the same run without it. The input reaches the
// tasks as the player's does, through the input dispatch, and each run plays whole frames.
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/startup.h"
#include "docdb/int_base_jeu.h"
#include "framework/input.h"
#include "framework/random.h"
#include "held_game_fixture.h"
#include "hud_probe.h"
#include "test_game_hud_fixture.h"
#include "ui/button.h"
#include "ui/info_pages.h"
#include "ui/int_jeu.h"
#include "world/level_world.h"

#include <ostream>
#include <string>

namespace {

using app_test::GameInProgress;
using app_test::Hold;
using app_test::kFrameSeconds;
using app_test::PlayerClickAt;
using app_test::PlayerClickOn;
using app_test::PlayerKey;

enum class HeldInput { None, Space, Enter, JournalButton, MenuButton, InfoItem };

// An object on the info pages' objects page.
constexpr int32_t kObject = 87;
constexpr const char *kObjectIcon = "iic0003";

// What the game takes at its next update: the engine's act and continue flags and its clicked
// object, the HUD's one-shot clicks.
struct Waiting {
    bool act = false, say = false;
    int32_t clickedObject = -1, clickedPage = -1;
    bool journalClick = false, menuClick = false, itemClick = false, attackClick = false;
    bool operator==(const Waiting &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Waiting &w) {
    return out << "{act " << w.act << ", say " << w.say << ", clicked object " << w.clickedObject
               << " of page " << w.clickedPage << ", journal click " << w.journalClick << ", menu click "
               << w.menuClick << ", item click " << w.itemClick << ", attack click " << w.attackClick << "}";
}

// The game a few frames after the resume.
struct Shown {
    int32_t state = 0, subState = 0, drawMode = 0;
    int hidden = 0, paused = 0, worldPaused = 0;
    bool enginePaused = false, hudActive = false, infoPagesShown = false, journalShown = false;
    bool saveRequested = false;
    bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Shown &s) {
    return out << "{state " << s.state << "/" << s.subState << ", draw mode " << s.drawMode << ", hidden "
               << s.hidden << ", paused " << s.paused << ", world paused " << s.worldPaused
               << ", engine paused " << s.enginePaused << ", HUD active " << s.hudActive
               << ", info pages shown " << s.infoPagesShown << ", journal shown " << s.journalShown
               << ", save requested " << s.saveRequested << "}";
}

struct HeldStillCase {
    const char *name;
    Hold hold;
    HeldInput input;
};

class HeldStill : public app_test::HeldGame, public ::testing::WithParamInterface<HeldStillCase> {
protected:
    // The same start for every run: the game's random numbers and clock, an object on the info
    // pages' objects page, and the pages up as the right button brings them.
    void Prepare() {
        EngineSrand(1);
        now_ = 1000.0;
        game_->hud->AddItem(0, kObjectIcon, kObject, kItemObject, CWStr());
        game_->hud->ShowPage(0, false);
        Frames(2);
        // The first area's cross-fade holds the game, and the opening line locks the bar: the right
        // button answers once both are over.
        ASSERT_NO_FATAL_FAILURE(PastTheAreaFade());
        ASSERT_NO_FATAL_FAILURE(UntilTheBarIsFree());
        game_->OnRightButtonReleased();
        Frames(10);
        ASSERT_TRUE(game_->hud->IsInfoPageShown());
        ASSERT_FALSE(game_->hud->IsInfoPageMoving());
    }

    void Give(HeldInput input) {
        CIntInfoPage *pages = game_->hud->GetInfoPage();
        switch (input) {
        case HeldInput::None:
            break;
        case HeldInput::Space:
            PlayerKey(kGameKeySpace);
            break;
        case HeldInput::Enter:
            PlayerKey(kGameKeyEnter);
            break;
        case HeldInput::JournalButton:
            PlayerClickOn(pages->journalButton);
            break;
        case HeldInput::MenuButton:
            PlayerClickOn(pages->menuButton);
            break;
        case HeldInput::InfoItem:
            PlayerClickOn(pages->FindWidget(kObject));
            break;
        }
    }

    Waiting WaitingNow() const {
        Waiting w;
        w.act = game_->engine->Action1;
        w.say = game_->engine->Action2;
        w.clickedObject = game_->engine->ClickedObject;
        w.clickedPage = game_->engine->ClickedInventory;
        const CIntInfoPage *pages = game_->hud->GetInfoPage();
        w.journalClick = pages->journalClicked != 0;
        w.menuClick = pages->menuClicked != 0;
        w.itemClick = pages->itemClicked != 0;
        w.attackClick = game_->hud->attackClicked != 0;
        return w;
    }

    Shown ShownNow() const {
        Shown s;
        s.state = game_->state;
        s.subState = game_->subState;
        s.drawMode = game_->drawMode;
        s.hidden = game_->hidden;
        s.paused = game_->IsHeldBy(GameHolder::PauseKey);
        s.worldPaused = game_->world->paused;
        s.enginePaused = game_->engine->Paused;
        s.hudActive = game_->hud->IsActive();
        s.infoPagesShown = game_->hud->IsInfoPageShown();
        s.journalShown = game_->journal->IsShown();
        s.saveRequested = game_->saveRequested != 0;
        return s;
    }

    // One run: held still, the input given, the game moving again; what waits for its next
    // update, then, when nothing the run without input lacks waits, the game a few frames on.
    void Play(Hold hold, HeldInput input, Waiting &waiting, Shown &shown) {
        ASSERT_NO_FATAL_FAILURE(Prepare());
        ASSERT_NO_FATAL_FAILURE(HoldStill(hold));
        Frames(3);
        Give(input);
        Frames(3);
        ASSERT_NO_FATAL_FAILURE(LetGo(hold));
        waiting = WaitingNow();
        // A menu click taken now would run the menu's own loop, waiting for a player.
        if (waiting != Waiting{})
            return;
        Frames(5);
        shown = ShownNow();
    }
};

TEST_P(HeldStill, AfterTheResumeTheGameIsTheSameRunWithoutTheInput) {
    const HeldStillCase &c = GetParam();
    Waiting waiting, waitingWithout;
    Shown shown, shownWithout;
    ASSERT_NO_FATAL_FAILURE(Play(c.hold, c.input, waiting, shown));
    EndGame();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(Play(c.hold, HeldInput::None, waitingWithout, shownWithout));
    ASSERT_EQ(waitingWithout, Waiting{});
    EXPECT_EQ(waiting, waitingWithout) << "what the game takes at its next update";
    if (waiting == waitingWithout) {
        EXPECT_EQ(shown, shownWithout) << "the game a few frames after the resume";
    }
    EXPECT_EQ(BoxLog(), "");
}

const HeldStillCase kHeldStillCases[] = {
    {"PauseKeySpace", Hold::PauseKey, HeldInput::Space},
    {"PauseKeyEnter", Hold::PauseKey, HeldInput::Enter},
    {"PauseKeyJournalButton", Hold::PauseKey, HeldInput::JournalButton},
    {"PauseKeyMenuButton", Hold::PauseKey, HeldInput::MenuButton},
    {"PauseKeyInfoItem", Hold::PauseKey, HeldInput::InfoItem},
    {"JournalSpace", Hold::Journal, HeldInput::Space},
    {"JournalEnter", Hold::Journal, HeldInput::Enter},
    {"JournalJournalButton", Hold::Journal, HeldInput::JournalButton},
    {"JournalMenuButton", Hold::Journal, HeldInput::MenuButton},
    {"JournalInfoItem", Hold::Journal, HeldInput::InfoItem},
    {"ReplaySpace", Hold::Replay, HeldInput::Space},
    {"ReplayEnter", Hold::Replay, HeldInput::Enter},
    {"ReplayJournalButton", Hold::Replay, HeldInput::JournalButton},
    {"ReplayMenuButton", Hold::Replay, HeldInput::MenuButton},
    {"ReplayInfoItem", Hold::Replay, HeldInput::InfoItem},
};

INSTANTIATE_TEST_SUITE_P(Table, HeldStill, ::testing::ValuesIn(kHeldStillCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The bar's own buttons act at once: talking or going on sets the engine's act or continue flag,
// the attack records its click and shows the opponent. While the game is paused a click on them
// records nothing and the bar keeps its look.
struct BarClickCase {
    const char *name;
    int32_t mode;
    bool goOn; // the portrait continues the conversation
    enum Button { kPortrait, kFightContinue, kAttack } button;
};

class PausedBar : public GameInProgress, public ::testing::WithParamInterface<BarClickCase> {};

TEST_P(PausedBar, AClickRecordsNothingAndTheBarKeepsItsMode) {
    const BarClickCase &c = GetParam();
    CIntJeu &hud = *game_->hud;
    if (c.mode == CIntJeu::kModeFight) {
        hud.SetFightMode(true);
    } else {
        if (c.goOn)
            hud.SetContinueMode();
        hud.SetMode(c.mode, true);
    }
    ASSERT_EQ(hud.mode, c.mode);
    PlayerKey(kGameKeyErase);
    ASSERT_TRUE(game_->IsHeldBy(GameHolder::PauseKey));
    CWidgetBouton *buttons[] = {hud.portraitButton, hud.fightContinueButton, hud.attackButton};
    app_test::ClickOn(hud, buttons[c.button]);
    PlayerKey(kGameKeyErase);
    ASSERT_FALSE(game_->IsHeldBy(GameHolder::PauseKey));
    EXPECT_FALSE(game_->engine->Action1);
    EXPECT_FALSE(game_->engine->Action2);
    EXPECT_FALSE(hud.TakeAttackClick());
    EXPECT_EQ(hud.mode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PausedBar,
    ::testing::Values(BarClickCase{"Talk", CIntJeu::kModeTargetKept, false, BarClickCase::kPortrait},
                      BarClickCase{"GoOn", CIntJeu::kModeTargetKept, true, BarClickCase::kPortrait},
                      BarClickCase{"FightContinue", CIntJeu::kModeFight, false, BarClickCase::kFightContinue},
                      BarClickCase{"Attack", CIntJeu::kModeFight, false, BarClickCase::kAttack}),
    [](const auto &info) { return std::string(info.param.name); });

// A left click during the prologue's opening walk skips it. One given while the game is paused
// is not kept for the resume: the walk goes on as in the run without it.
class PrologueClick : public app_test::DemoStart, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStart::SetUp());
        ASSERT_TRUE(Start());
        host::SetTestClock([this] { return now_; });
        game_ = new CGame(0, 1, false, 1, true, false, true, 0, 100, 100);
        ASSERT_TRUE(RunTask(game_, false, false, false));
        ASSERT_EQ(game_->state, kGamePrologue);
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
    void Run() {
        now_ += kFrameSeconds;
        EXPECT_EQ(game_->Run(), 1);
    }

    CGame *game_ = nullptr;
    double now_ = 1000.0;
};

TEST_P(PrologueClick, SkipsTheOpeningOnlyWhenTheGameMoves) {
    const bool whilePaused = GetParam();
    for (int frame = 0; frame < 200 && game_->step == 0; ++frame)
        Run();
    ASSERT_EQ(game_->step, 1) << "the hero's first walk";
    if (whilePaused)
        PlayerKey(kGameKeyErase);
    PlayerClickAt(400, 300);
    if (whilePaused) {
        for (int frame = 0; frame < 3; ++frame)
            Run();
        PlayerKey(kGameKeyErase);
        ASSERT_FALSE(game_->IsHeldBy(GameHolder::PauseKey));
    }
    Run();
    EXPECT_EQ(game_->prologueRunning, whilePaused ? 1 : 0);
    EXPECT_EQ(game_->step, 1);
}

INSTANTIATE_TEST_SUITE_P(Click, PrologueClick, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "WhilePaused" : "InPlay"); });

} // namespace
