// The player gives up at a data-disc question, in a game started without the front end: the
// program ends at once, with one line naming the disc that was not inserted and a code of its own.
// It is neither a game that could not start with the installation's data nor an error.
#include "adventure/aengine.h"
#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/game.h"
#include "app/installation.h"
#include "app/launch.h"
#include "app/startup.h"
#include "app_start_fixture.h"
#include "disc_swapper.h"
#include "framework/task_registry.h"
#include "host/drives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace disc_refused {
namespace {

// Where the question comes: at the end of a new game's prologue (the first quest's scripts), when
// the launch flow builds a new game with another disc in the drive (the game task asks), or with
// the drive empty (the launch flow asks before it builds the game).
enum class Asked { PrologueEnd, NewGame, LaunchFlow };

const char *NameOf(Asked asked) {
    switch (asked) {
    case Asked::PrologueEnd:
        return "AtTheProloguesEnd";
    case Asked::NewGame:
        return "AtANewGamesStart";
    case Asked::LaunchFlow:
        return "AtTheLaunchWithTheDriveEmpty";
    }
    return "?";
}

void PrintTo(Asked asked, std::ostream *out) {
    *out << NameOf(asked);
}

CTask *NewGame(const LaunchResults &results) {
    return new CGame(0, 1, false, ShadowLevel, results.warpCache, results.softBilinear, true, 0, 100, 100);
}

class DiscRefused : public app_test::DemoStart, public ::testing::WithParamInterface<Asked> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStart::SetUp());
        ASSERT_TRUE(Start());
        InstallType = kInstallCd;
        AutoEject = false;
        CdFolder = "D:\\";
        host::SetPseudoCdDrive(Install(), kDataCdLabel);
        CreateGameTask = &NewGame;
    }
    void TearDown() override {
        RemoveTask(&swapper_);
        if (CTask *game = FindTask("Game")) {
            RemoveTask(game);
            delete game;
        }
        CreateGameTask = nullptr;
        GameDataFailed = false;
        GameDiscRefused = 0;
        DemoStart::TearDown();
    }
    // The frames until the program ends, every question answered Cancel: it runs in a child
    // process, which ends with code 99 when the program goes on.
    static void FramesUntilTheEnd() {
        auto *swapper = new app_test::DiscSwapper({});
        swapper->refuseAt = 1;
        RunTask(swapper, true, false, false);
        for (int frame = 0; frame < 5; ++frame)
            OnFrame(FrameEvent);
        std::exit(99);
    }

    // Answers Cancel at the first question.
    app_test::DiscSwapper swapper_{{}};
};

TEST_P(DiscRefused, TheProgramEndsWithALineNamingTheDiscNotInsertedAndItsOwnCode) {
    swapper_.refuseAt = 1;
    switch (GetParam()) {
    case Asked::PrologueEnd: {
        auto *game = static_cast<CGame *>(NewGame(LaunchResults{}));
        ASSERT_TRUE(RunTask(game, false, false, false)) << BoxLog();
        // The first disc is taken out for another while the prologue plays.
        host::SetPseudoCdDrive(Install(), "TAMBOATH2");
        RunTask(&swapper_, true, false, false);
        game->engine->CloseChapter();
        EXPECT_EQ(game->EndPrologue(), -1);
        RemoveTask(&swapper_);
        EXPECT_EQ(game->state, kGameEnd);
        ASSERT_EQ(swapper_.questions.size(), 1u);
        EXPECT_EQ(swapper_.questions[0], "Please insert disc 1\nand choose OK, or Cancel to give up.");
        break;
    }
    case Asked::NewGame:
        host::SetPseudoCdDrive(Install(), "TAMBOATH2");
        break;
    case Asked::LaunchFlow:
        // The start-up found the disc; it is gone before the new game asks for it.
        host::SetPseudoCdDrive(dir_.Path() + "/disc taken away", kDataCdLabel);
        ASSERT_FALSE(CheckDataCd(nullptr));
        break;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using ::testing::HasSubstr;
    using ::testing::Not;
    EXPECT_EXIT(
        FramesUntilTheEnd(), ::testing::ExitedWithCode(kExitDiscRefused),
        ::testing::AllOf(
            HasSubstr("tamboath: disc 1 was not inserted: the game was given up, and the program ends\n"),
            Not(HasSubstr("Run-Time Exception")), Not(HasSubstr("could not start"))));
}

INSTANTIATE_TEST_SUITE_P(WithoutFrontEnd, DiscRefused,
                         ::testing::Values(Asked::PrologueEnd, Asked::NewGame, Asked::LaunchFlow),
                         [](const ::testing::TestParamInfo<Asked> &info) { return NameOf(info.param); });

} // namespace
} // namespace disc_refused
