// A game held still (the pause key, the open journal, a scene the journal replays) while the
// window loses its focus and gets it back, or while a modal screen runs over it: nothing moves
// while it is held, and once its holder lets it go the game is the game of the same run without
// the switch or the screen. The frames are the program's own (the frame callback, the modal loop).
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/startup.h"
#include "docdb/int_base_jeu.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/input.h"
#include "framework/random.h"
#include "framework/task_registry.h"
#include "held_game_fixture.h"
#include "host/display.h"
#include "host/input.h"
#include "narrative/interp.h"
#include "platform/app_window.h"
#include "platform/display_window.h"
#include "platform/input_state.h"
#include "test_game_hud_fixture.h"
#include "world/level_world.h"

#include <string>

namespace focus_hold {
namespace {

using app_test::Clocks;
using app_test::GameInProgress;
using app_test::Hold;
using app_test::kFrameSeconds;
using app_test::kTimer;
using app_test::PlayerKey;

enum class Change { None, FocusLostAndBack, ModalScreen };

// How long the switch or the screen lasts, in frames.
constexpr int kChangeFrames = 20;
// A modal screen that stays up for a number of its loop's frames, the clock moving a frame each.
class Screen : public CTask {
public:
    explicit Screen(double &now) : CTask("Screen", -1, 50, 50), now_(now) {}
    bool Init() override { return true; }
    int Run() override {
        now_ += kFrameSeconds;
        if (++runs_ == kChangeFrames + 1)
            ended = 1;
        return 1;
    }
    bool Draw() override { return true; }

private:
    double &now_;
    int runs_ = 0;
};

struct FocusCase {
    const char *name;
    Hold hold;
    Change change;
};

class FocusHold : public app_test::HeldGame, public ::testing::WithParamInterface<FocusCase> {
protected:
    void TearDown() override {
        host::GetDisplay().SetActive(true);
        HeldGame::TearDown();
    }
    void Prepare() {
        EngineSrand(1);
        now_ = 1000.0;
        // Past the cross-fade of the first area: the game plays.
        for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
            Frame();
        ASSERT_EQ(game_->areaFadeRunning, 0);
        ASSERT_EQ(game_->world->paused, 0);
        ASSERT_TRUE(game_->world->CreateTimer(kTimer));
        ASSERT_TRUE(game_->world->StartTimer(kTimer));
        Frames(5);
    }

    void Make(Change change) {
        switch (change) {
        case Change::None:
            Frames(kChangeFrames + 1);
            break;
        case Change::FocusLostAndBack:
            host::GetDisplay().SetActive(false);
            Frames(kChangeFrames);
            host::GetDisplay().SetActive(true);
            Frame();
            break;
        case Change::ModalScreen: {
            Screen screen(now_);
            RunTask(&screen, false, true, false);
            break;
        }
        }
    }

    // One run: the game held, the change made, the holder letting go. The clocks as the hold
    // began and as the change ended, as the holder let go, and a few frames later.
    void Play(Hold hold, Change change, Clocks &atHold, Clocks &held, Clocks &letGo, Clocks &later,
              double &engineAtLetGo) {
        ASSERT_NO_FATAL_FAILURE(Prepare());
        ASSERT_NO_FATAL_FAILURE(HoldStill(hold));
        Frames(3);
        atHold = ClocksNow();
        ASSERT_NO_FATAL_FAILURE(Make(change));
        held = ClocksNow();
        Frames(3);
        ASSERT_NO_FATAL_FAILURE(LetGo(hold));
        letGo = ClocksNow();
        engineAtLetGo = EngineElapsed();
        Frames(5);
        later = ClocksNow();
    }
};

TEST_P(FocusHold, NothingMovesWhileHeldAndTheGameGoesOnAsWithoutTheChange) {
    const FocusCase &c = GetParam();
    Clocks atHold, held, letGo, later;
    double engine = 0.0, engineWithout = 0.0;
    ASSERT_NO_FATAL_FAILURE(Play(c.hold, c.change, atHold, held, letGo, later, engine));
    EXPECT_EQ(held, atHold) << "the game while held, before and after the change";
    EndGame();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    Clocks atHoldWithout, heldWithout, letGoWithout, laterWithout;
    ASSERT_NO_FATAL_FAILURE(
        Play(c.hold, Change::None, atHoldWithout, heldWithout, letGoWithout, laterWithout, engineWithout));
    EXPECT_EQ(heldWithout, atHoldWithout) << "the game while held, without the change";
    EXPECT_EQ(letGo, letGoWithout) << "as the holder lets go";
    EXPECT_EQ(engine, engineWithout) << "the engine's time for its next update";
    EXPECT_EQ(later, laterWithout) << "a few frames later";
    EXPECT_EQ(BoxLog(), "");
}

const FocusCase kFocusCases[] = {
    {"PauseKeyFocusLostAndBack", Hold::PauseKey, Change::FocusLostAndBack},
    {"PauseKeyModalScreen", Hold::PauseKey, Change::ModalScreen},
    {"JournalFocusLostAndBack", Hold::Journal, Change::FocusLostAndBack},
    {"JournalModalScreen", Hold::Journal, Change::ModalScreen},
    {"ReplayFocusLostAndBack", Hold::Replay, Change::FocusLostAndBack},
    {"ReplayModalScreen", Hold::Replay, Change::ModalScreen},
};

INSTANTIATE_TEST_SUITE_P(Table, FocusHold, ::testing::ValuesIn(kFocusCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A click and then the pause key, in one frame: the click comes first, while the game moves, and
// is kept for the sequences it cuts short.
class ClickBeforePause : public GameInProgress {};

TEST_F(ClickBeforePause, IsTakenBeforeThePauseHolds) {
    int pauseKey = -1;
    for (int code = 0; code < 256 && pauseKey < 0; ++code)
        if (KeyCodeToIndex[code] == kGameKeyErase)
            pauseKey = code;
    ASSERT_GE(pauseKey, 0);
    host::InputDevices &input = host::GetInput();
    const int64_t frame = input.CurrentFrame();
    input.QueuePointer(frame, 400, 300);
    input.QueueButton(frame, 0, true);
    input.QueueButton(frame, 0, false);
    input.QueueKey(frame, static_cast<uint8_t>(pauseKey), true);
    input.QueueKey(frame, static_cast<uint8_t>(pauseKey), false);
    // The second change of the button waits for the next pump, in the same frame.
    DXDispatch(MessagePumpEvent);
    DXDispatch(MessagePumpEvent);
    EXPECT_FALSE(input.HasPending());
    EXPECT_TRUE(game_->IsHeldBy(GameHolder::PauseKey));
    EXPECT_EQ(game_->clicked, 1);
}

} // namespace
} // namespace focus_hold
