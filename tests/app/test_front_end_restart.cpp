// Starts chosen again in the front end after one that could not start: the player is told each
// time what keeps the game from starting, not only the first time.
#include "app/game.h"
#include "app/launch.h"
#include "app/startup.h"
#include "app_start_fixture.h"
#include "framework/task_registry.h"
#include "ui/accueil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using app_test::DemoStart;

// What the scripted front end answers at its next run.
struct RestartChoice {
    // These defaults describe a new game, which has no save slot, so -1 stands in the slot.
    int32_t code = CAccueil::kNewGame;
    int32_t slot = -1;
};
// Global because the front end is built through a plain function pointer, which can carry no test
// state. Execute reads it when it runs, so a test may change the answer between two frames.
RestartChoice gRestartChoice;

// Answers at once from gRestartChoice instead of showing screens and waiting for a player, so one
// call of the frame callback covers a whole choice.
class RestartAccueil : public CAccueil {
public:
    using CAccueil::CAccueil;
    int32_t Execute() override {
        side = false;
        loadSlot = gRestartChoice.slot;
        largeDisplay = true;
        hardwareAcceleration = false;
        return gRestartChoice.code;
    }
    CStr GetDisplayDriverName() override { return CStr("display"); }
    CStr GetSoundDriverName() override { return CStr("null"); }
};

CAccueil *MakeRestartAccueil(const CAccueilOptions &options) {
    return new RestartAccueil(options);
}

struct RestartCase {
    const char *name;
    int32_t code;
    int32_t slot;
};

void PrintTo(const RestartCase &c, std::ostream *out) {
    *out << c.name;
}

class FrontEndRestart : public DemoStart, public ::testing::WithParamInterface<RestartCase> {
protected:
    // The start flags and the factories outlive a single test, so they are put in a known state
    // here. GameStartedOnce has to begin false, or the check after the first failed start would
    // prove nothing.
    void SetUp() override {
        DemoStart::SetUp();
        Ini("Debug", "Accueil", "1");
        ASSERT_TRUE(Start());
        GameFileWarningShown = false;
        GameStartedOnce = false;
        gRestartChoice = RestartChoice{};
        CreateAccueil = &MakeRestartAccueil;
        CreateGameTask = &NewGameTask;
    }
    // A game may still be registered if a start went through against expectation. It leaves the
    // registry before it is deleted, so that no lookup returns a freed task. The factories go back
    // to their defaults for the tests that follow.
    void TearDown() override {
        if (CTask *game = FindTask("Game")) {
            RemoveTask(game);
            delete game;
        }
        CreateAccueil = &NewAccueil;
        CreateGameTask = nullptr;
        DemoStart::TearDown();
    }
    // The celte side's autosave and slot 3, written by a game past its prologue.
    void WriteSaves() {
        // This game is a local one, used only to write the files. It is removed and deleted again
        // below, so that the starts under test begin without a "Game" task.
        auto *game = new CGame(0, 1, false, 1, true, false, false, 0, 100, 100);
        ASSERT_TRUE(RunTask(game, false, false, false));
        game->SaveGame(3, false);
        game->SaveGame(0, true);
        RemoveTask(game);
        delete game;
        ASSERT_TRUE(fs::exists(Install() + "/Archive/USER01/G03C.SAV"));
        ASSERT_TRUE(fs::exists(Install() + "/Archive/USER01/AUTOC.SAV"));
    }
    // One frame with the front end answering `code`: what the boxes said meanwhile.
    std::string Choose(int32_t code, int32_t slot) {
        gRestartChoice.code = code;
        gRestartChoice.slot = slot;
        // Emptying the log first limits the returned text to this frame. Otherwise the file name
        // reported by the first start would still be there and would satisfy the search made after
        // the second.
        std::ofstream(dir_.Path() + "/box.log", std::ios::trunc).flush();
        OnFrame(FrameEvent);
        return BoxLog();
    }
};

TEST_P(FrontEndRestart, EachStartChosenAfterAFailedOneNamesTheFileAgain) {
    WriteSaves();
    // An ASSERT inside WriteSaves returns from that helper only, so the test has to stop itself
    // when the saves are missing.
    if (HasFatalFailure())
        return;
    // Removed only now, because WriteSaves has to start a real game before the failing starts
    // begin.
    fs::remove(Install() + "/Interface/IconsC.cfg");

    const std::string first = Choose(CAccueil::kNewGame, -1);
    EXPECT_NE(first.find("IconsC.cfg"), std::string::npos) << first;
    EXPECT_EQ(FindTask("Game"), nullptr);
    EXPECT_FALSE(GameStartedOnce);

    const std::string again = Choose(GetParam().code, GetParam().slot);
    EXPECT_EQ(FindTask("Game"), nullptr);
    const size_t named = again.find("IconsC.cfg");
    EXPECT_NE(named, std::string::npos) << "the second start said nothing:\n" << again;
    // The search resumes one character after the first match, so a second mention in the same
    // frame fails. If there was no match, npos + 1 wraps to 0 and the whole text is searched
    // again, leaving the failure to the check above.
    EXPECT_EQ(again.find("IconsC.cfg", named + 1), std::string::npos) << "named once:\n" << again;
}

// Slot 3 is the one WriteSaves fills as G03C.SAV. The other two choices name no slot.
const RestartCase kRestarts[] = {
    {"Continue", CAccueil::kContinue, -1},
    {"Load", CAccueil::kLoadSlot, 3},
    {"NewGame", CAccueil::kNewGame, -1},
};

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Choices, FrontEndRestart, ::testing::ValuesIn(kRestarts),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
