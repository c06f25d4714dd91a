// Whatever holds the game holds all of it: the opening and closing movies, a box of the desktop,
// the area's cross-fade (input given under it acts neither then nor after) and the scene the
// journal replays when the window goes to the background.
#include "adventure/aengine.h"
#include "app/app_settings.h"
#include "app/game.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/errors.h"
#include "framework/input.h"
#include "framework/random.h"
#include "held_game_fixture.h"
#include "host/display.h"
#include "host/message_box.h"
#include "hud_probe.h"
#include "media/video/movie_play.h"
#include "narrative/interp.h"
#include "tools/vkm_writer.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace hold_all_the_way {
namespace {

namespace fs = std::filesystem;
using app_test::Clocks;
using app_test::Hold;
using app_test::kFrameSeconds;
using app_test::kTimer;
using app_test::PlayerKey;

// The entities' clock: the time their next update takes.
double EntityElapsed(const ObjMan &objMan, double now) {
    return objMan.clockPaused ? objMan.pausedElapsed : now - objMan.lastTime + objMan.pausedElapsed;
}

// ---- movies ----

// A short movie of a few plain frames stands in for the opening movie and the celte side's duel;
// each frame it shows moves the test's clock by half a second, as a long movie would.
constexpr uint32_t kMovieFrames = 8;
constexpr double kSecondsPerMovieFrame = 0.5;

class GameMovie : public app_test::HeldGame {
protected:
    void ChangeInstallation() override {
        tools::VkmMovie movie;
        movie.width = 512;
        movie.height = 32;
        for (uint32_t k = 0; k < kMovieFrames; ++k)
            movie.frames.emplace_back(movie.width * movie.height, 0x203040u + k * 0x080808u);
        const fs::path install = Install();
        const fs::path intro = install / "Locale" / "english" / "Movies" / "Intro.vkm";
        std::string error;
        ASSERT_TRUE(tools::WriteVkmMovie(intro.string(), movie, error)) << error;
        fs::copy_file(intro, install / "Movies" / "Duel_C.vkm");
        SetMovieFlipObserver([this](int32_t) {
            ++flips_;
            now_ += kSecondsPerMovieFrame;
        });
    }
    void TearDown() override {
        SetMovieFlipObserver({});
        HeldGame::TearDown();
    }
    // The engine's and the entities' time for their next update.
    void ExpectOneFrameAhead(const char *movie) {
        EXPECT_GE(flips_, static_cast<int>(kMovieFrames)) << "the " << movie << " played";
        EXPECT_LT(EngineElapsed(), kFrameSeconds) << "the engine's first update after the " << movie;
        EXPECT_LT(EntityElapsed(*game_->world->objMan, now_), kFrameSeconds)
            << "the entities' first update after the " << movie;
        EXPECT_EQ(game_->holders, 0u) << "the movie gives its hold back";
    }
    int flips_ = 0;
};

// The fixture's start ends the prologue, which plays the opening movie before the game goes on.
TEST_F(GameMovie, TheFirstUpdateAfterTheOpeningMovieCoversOneFrame) {
    ExpectOneFrameAhead("Intro");
}

// The last chapter of the story ends: the duel's movie, then the duel.
TEST_F(GameMovie, TheFirstUpdateAfterTheDuelsMovieCoversOneFrame) {
    for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
        Frame();
    ASSERT_EQ(game_->areaFadeRunning, 0);
    for (const char *name : {"picked", "saved"}) {
        int32_t index = -1;
        ASSERT_TRUE(game_->interp->FindVariable(name, LevelChapter, index)) << name;
        ASSERT_TRUE(game_->interp->SetVar(index, 1));
    }
    flips_ = 0;
    Frame();
    ASSERT_EQ(game_->state, kGameFinalDuel) << BoxLog();
    ExpectOneFrameAhead("duel's movie");
}

// ---- a box of the desktop ----

enum class Box { FailedSave, Warning };

struct BoxCase {
    const char *name;
    Box box;
};

// The player reads the box for ten seconds while the clock moves, then answers it.
class BoxOverTheGame : public app_test::HeldGame, public ::testing::WithParamInterface<BoxCase> {
protected:
    void TearDown() override {
        host::SetBoxShownHook({});
        HeldGame::TearDown();
    }
    fs::path Profile() const {
        char name[16];
        std::snprintf(name, sizeof name, "USER%02d", static_cast<int>(CurrentUser));
        return fs::path(Install()) / "Archive" / name;
    }
};

TEST_P(BoxOverTheGame, HoldsTheGameUntilAnsweredAndTheFirstUpdateAfterCoversOneFrame) {
    ASSERT_NO_FATAL_FAILURE(WalkAlone());
    ASSERT_FALSE(Sounding().empty()) << "the steps";
    ASSERT_TRUE(game_->world->CreateTimer(kTimer));
    ASSERT_TRUE(game_->world->StartTimer(kTimer));
    Walk(2);

    int shown = 0;
    Clocks up, read;
    double engineUp = 0.0, engineRead = 0.0;
    std::vector<std::string> soundingWhileUp;
    host::SetBoxShownHook([&](const std::string &) {
        ++shown;
        up = ClocksNow();
        engineUp = EngineElapsed();
        for (int step = 0; step < 200; ++step)
            now_ += kFrameSeconds;
        read = ClocksNow();
        engineRead = EngineElapsed();
        soundingWhileUp = EntitiesSounding();
    });
    switch (GetParam().box) {
    case Box::FailedSave:
        // A folder where the writer puts its temporary file: the save fails and says so.
        fs::create_directories(Profile() / "G04C.SAV.tmp");
        game_->saveRequested = 1;
        game_->saveSlot = 4;
        Frame();
        break;
    case Box::Warning:
        WarningBox("A warning over the game.");
        break;
    }
    host::SetBoxShownHook({});
    ASSERT_EQ(shown, 1) << BoxLog();

    EXPECT_EQ(read, up) << "ten seconds under the box";
    EXPECT_EQ(engineRead, engineUp) << "the engine's clock under the box";
    EXPECT_EQ(soundingWhileUp, std::vector<std::string>{}) << "the entities' cues under the box";
    EXPECT_EQ(game_->holders, 0u) << "the answer lets the game go";
    const Clocks answered = ClocksNow();
    EXPECT_EQ(answered.timerMs, up.timerMs);
    EXPECT_LT(answered.entityElapsed, kFrameSeconds) << "the entities' first update after the box";
    EXPECT_LT(EngineElapsed(), kFrameSeconds) << "the engine's first update after the box";
    EXPECT_FALSE(Sounding().empty()) << "the steps go on";
}

const BoxCase kBoxes[] = {
    {"TheFailedSavesWarning", Box::FailedSave},
    {"AWarningInPlay", Box::Warning},
};

INSTANTIATE_TEST_SUITE_P(Boxes, BoxOverTheGame, ::testing::ValuesIn(kBoxes),
                         [](const auto &info) { return std::string(info.param.name); });

// A game whose construction fails (its entities' event script is gone) leaves no holder behind: a
// box shown afterwards finds no game to hold.
class BoxAfterAFailedGame : public app_test::DemoStart {};

TEST_F(BoxAfterAFailedGame, HoldsNothing) {
    ASSERT_TRUE(Start());
    fs::remove(fs::path(Install()) / "Objets" / "events.txt");
    EXPECT_ANY_THROW(delete new CGame(0, 1, false, 1, true, false, true, 0, 100, 100));
    EXPECT_EQ(WarningBox("A warning after the game."), host::kBoxOk);
}

// ---- input during the area's cross-fade ----

struct FadeInputCase {
    const char *name;
    std::function<void(CGame &)> give;
    bool needsTheBar = false; // its buttons enabled
};

void PrintTo(const FadeInputCase &c, std::ostream *out) {
    *out << c.name;
}

class InputDuringTheAreaFade : public app_test::HeldGame,
                               public ::testing::WithParamInterface<FadeInputCase> {};

TEST_P(InputDuringTheAreaFade, ActsNeitherDuringTheFadeNorAfterIt) {
    for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
        Frame();
    ASSERT_EQ(game_->areaFadeRunning, 0);
    // The opening scene's line said, the bar's buttons answer again.
    if (GetParam().needsTheBar) {
        int quiet = 0;
        for (int frame = 0; frame < 1000 && quiet < 10; ++frame) {
            Frame();
            const bool free =
                game_->buttonsEnabled && !game_->buttonsLocked && game_->engine->VoiceLine == kAdvNone;
            quiet = free ? quiet + 1 : 0;
        }
        ASSERT_EQ(quiet, 10);
    }
    game_->clicked = 0;
    // As an area entry asks for it.
    game_->areaFadeRequested = 1;
    Frame();
    ASSERT_EQ(game_->areaFadeRunning, 1);
    Frame();
    GetParam().give(*game_);
    for (int frame = 0; frame < 100 && game_->areaFadeRunning; ++frame)
        Frame();
    ASSERT_EQ(game_->areaFadeRunning, 0);
    // What the game's first update after the fade would answer.
    EXPECT_FALSE(game_->engine->Action1);
    EXPECT_FALSE(game_->engine->Action2);
    EXPECT_EQ(game_->clicked, 0);
    Frames(3);
    EXPECT_EQ(game_->state, kGamePlay) << "no journal opened";
    EXPECT_FALSE(game_->journal->IsShown());
}

const FadeInputCase kFadeInputs[] = {
    {"Enter", [](CGame &) { PlayerKey(kGameKeyEnter); }},
    {"Space", [](CGame &) { PlayerKey(kGameKeySpace); }},
    {"LeftClick",
     [](CGame &) {
         DispatchInput(kInputLeftButton, kInputPressed, 400, 300, 0);
         DispatchInput(kInputLeftButton, kInputReleased, 400, 300, 0);
     }},
    {"JournalButton", [](CGame &game) { app_test::ClickJournal(*game.hud); }, true},
};

INSTANTIATE_TEST_SUITE_P(Inputs, InputDuringTheAreaFade, ::testing::ValuesIn(kFadeInputs),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the journal's replay and a window switch ----

// What moves in the replay's own world: its engine's, entities' and script's clocks, the time its
// engine has counted, and its player's animation and place.
struct ReplayClocks {
    int worldPaused = 0;
    double engineElapsed = 0.0, entityElapsed = 0.0, scriptClock = 0.0, lineShownTime = 0.0;
    double playerAnimation = 0.0;
    float playerX = 0.0f, playerY = 0.0f, playerZ = 0.0f;
    bool operator==(const ReplayClocks &) const = default;
};

std::ostream &operator<<(std::ostream &out, const ReplayClocks &c) {
    return out << "{world paused " << c.worldPaused << ", engine elapsed " << c.engineElapsed
               << ", entity elapsed " << c.entityElapsed << ", script clock " << c.scriptClock
               << ", engine's time " << c.lineShownTime << ", player's animation " << c.playerAnimation
               << ", player at (" << c.playerX << ", " << c.playerY << ", " << c.playerZ << ")}";
}

class ReplayWindowSwitch : public app_test::HeldGame {
protected:
    void TearDown() override {
        host::GetDisplay().SetActive(true);
        HeldGame::TearDown();
    }
    ReplayClocks Replay() const {
        ReplayClocks c;
        c.worldPaused = game_->replayWorld->paused;
        const CAEngine &engine = *game_->replayEngine;
        c.engineElapsed = engine.Paused ? engine.ExtraTime : now_ - engine.LastTime + engine.ExtraTime;
        c.entityElapsed = EntityElapsed(*game_->replayWorld->objMan, now_);
        c.scriptClock = game_->replayInterp->ReadClock();
        c.lineShownTime = engine.LineShownTime;
        if (Entite *player = game_->replayWorld->objMan->GetPlayer()) {
            c.playerAnimation = player->animTime;
            Vec3 position;
            player->GetFrame()->GetPosition(position, CFrame3D::WorldFrame());
            c.playerX = position.x;
            c.playerY = position.y;
            c.playerZ = position.z;
        }
        return c;
    }
    // The replay runs a few frames, the window goes to the background for a second and comes back
    // (or stays), and the replay runs a few frames more.
    void Play(bool switchWindow, ReplayClocks &after) {
        EngineSrand(1);
        now_ = 1000.0;
        for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
            Frame();
        ASSERT_EQ(game_->areaFadeRunning, 0);
        Frames(5);
        ASSERT_NO_FATAL_FAILURE(HoldStill(Hold::Replay));
        Frames(3);
        if (switchWindow) {
            host::GetDisplay().SetActive(false);
            Frames(20);
            EXPECT_EQ(game_->replayWorld->paused, 1) << "the replay's world in the background";
            host::GetDisplay().SetActive(true);
        }
        Frames(4);
        ASSERT_EQ(game_->state, kGameReplay);
        after = Replay();
    }
};

TEST_F(ReplayWindowSwitch, TheReplayAfterTheReturnEqualsTheReplayWithoutTheSwitch) {
    ReplayClocks switched, without;
    ASSERT_NO_FATAL_FAILURE(Play(true, switched));
    EndGame();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(Play(false, without));
    EXPECT_EQ(switched, without);
    EXPECT_EQ(BoxLog(), "");
}

} // namespace
} // namespace hold_all_the_way
