// The player gives up at the game's data-disc question, in a game started without the front end:
// the program ends, and what it says names the disc that was not inserted. It is not a game that
// could not start with the installation's data.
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

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace disc_refused {
namespace {

// Where the question comes: at the end of a new game's prologue (the first quest's scripts), or
// when the launch flow builds a new game.
enum class Asked { PrologueEnd, NewGame };

void PrintTo(Asked asked, std::ostream *out) {
    *out << (asked == Asked::PrologueEnd ? "PrologueEnd" : "NewGame");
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
    // The frames until the program ends; what it said then.
    std::string EndMessage() {
        for (int frame = 0; frame < 5; ++frame) {
            try {
                OnFrame(FrameEvent);
            } catch (const std::domain_error &error) {
                return error.what();
            }
        }
        return "(the program went on)";
    }

    // Answers Cancel at the first question.
    app_test::DiscSwapper swapper_{{}};
};

TEST_P(DiscRefused, TheProgramEndsNamingTheDiscNotInserted) {
    swapper_.refuseAt = 1;
    if (GetParam() == Asked::PrologueEnd) {
        auto *game = static_cast<CGame *>(NewGame(LaunchResults{}));
        ASSERT_TRUE(RunTask(game, false, false, false)) << BoxLog();
        // The first disc is taken out for another while the prologue plays.
        host::SetPseudoCdDrive(Install(), "TAMBOATH2");
        RunTask(&swapper_, true, false, false);
        game->engine->CloseChapter();
        EXPECT_EQ(game->EndPrologue(), -1);
        RemoveTask(&swapper_);
        EXPECT_EQ(game->state, kGameEnd);
    } else {
        host::SetPseudoCdDrive(Install(), "TAMBOATH2");
        RunTask(&swapper_, true, false, false);
    }
    const std::string said = EndMessage();
    ASSERT_EQ(swapper_.questions.size(), 1u);
    EXPECT_EQ(swapper_.questions[0], "Please insert disc 1\nand choose OK, or Cancel to give up.");
    EXPECT_NE(said.find("Disc 1 was not inserted"), std::string::npos) << said;
    EXPECT_EQ(said.find("could not start"), std::string::npos) << said;
    EXPECT_EQ(FindTask("Game"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(WithoutFrontEnd, DiscRefused, ::testing::Values(Asked::PrologueEnd, Asked::NewGame),
                         [](const ::testing::TestParamInfo<Asked> &info) {
                             return std::string(info.param == Asked::PrologueEnd ? "AtTheProloguesEnd"
                                                                                 : "AtANewGamesStart");
                         });

} // namespace
} // namespace disc_refused
