/*
 * Starts the demo program in the test process and checks what start-up leaves behind: sound,
 * standard tasks, save headers, logo movies, display mode and interface texts. Settings are
 * changed before Start, because start-up reads them, and the results are then read from the
 * program's globals, the task lists and the debug lines. Further tests take the program down
 * again, after a full start and after a partial one. The cases that end the process are run as
 * death tests in a child, so that the exit code can be checked and the test program lives on.
 */
#include "app/data_medium.h"
#include "app_start_fixture.h"
#include "framework/folders.h"
#include "framework/master_input.h"
#include "framework/save_archive.h"
#include "framework/settings.h"
#include "framework/system_process.h"
#include "gfx2d/pixel_format.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/video/movie_play.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using app_test::DebugLines;
using app_test::DemoStart;

TEST_F(DemoStart, SoundIsInitialisedWithTheDefaultDistancesAndTheFirstDriverOpened) {
    ASSERT_TRUE(Start());
    EXPECT_FLOAT_EQ(SoundDefaultMinDistance, 3.0f);
    EXPECT_FLOAT_EQ(SoundDefaultMaxDistance, 30.0f);
    EXPECT_FLOAT_EQ(SoundDefaultRolloff, 1.0f);
    ASSERT_EQ(SoundDriverCount, 2);
    // The null driver is first in the list, and the device name below shows that it is the one
    // opened.
    EXPECT_STREQ(SoundDrivers[0]->module.Text(), "null");
    EXPECT_EQ(SoundIsOpen, 1);
    EXPECT_STREQ(SoundDriverName.Text(), "Null sound device");
    EXPECT_EQ(SoundStreamsEnabled, 1) << "streams open with the driver";
}

TEST_F(DemoStart, NoSoundDriverInitialisesTheLibraryButOpensNoDevice) {
    // Has to be set before Start, which picks the sound driver. The manager is still created, so
    // code that uses it finds an object even without a device.
    SetSettingString("Options", "sound drv", "_none_", true);
    ASSERT_TRUE(Start());
    EXPECT_NE(TheSoundManager, nullptr);
    EXPECT_EQ(SoundIsOpen, 0);
}

struct StandardTask {
    const char *name;
    int32_t runPriority;
    int32_t drawOrder;
    bool background;
};

TEST_F(DemoStart, TheThreeStandardTasksRunWithTheirIdsPrioritiesAndDrawOrders) {
    ASSERT_TRUE(Start());
    const StandardTask expected[] = {
        {"Master Input", 500, 100, false}, {"Mouse", 100, 30200, true}, {"Bulle", 100, 30190, true}};
    for (const StandardTask &want : expected) {
        SCOPED_TRACE(want.name);
        CTask *task = FindTask(want.name);
        ASSERT_NE(task, nullptr);
        // In the task registry the key is the run priority. The draw list has its own entry under
        // the same id, whose key is the draw order, so both lists are checked.
        EXPECT_EQ(task->key, want.runPriority);
        EXPECT_EQ(task->drawOrder, want.drawOrder);
        EXPECT_EQ(task->background != 0, want.background);
        CNamedObject *entry = GetDrawList().FindById(task->id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->key, want.drawOrder);
    }
    EXPECT_EQ(FindTask("Master Input")->id, CMasterInput::kId);
    EXPECT_GT(FindTask("Mouse")->id, 20) << "an automatic id";
    EXPECT_GT(FindTask("Bulle")->id, 20);
    EXPECT_NE(FindTask("Mouse")->id, FindTask("Bulle")->id);
    EXPECT_FALSE(dynamic_cast<CMouse *>(FindTask("Mouse"))->shown) << "no pointer until a screen shows it";
    EXPECT_EQ(gTasksActivated, 1);
    EXPECT_TRUE(FrameEvent.IsScheduled());
    EXPECT_TRUE(StartupDone);
}

TEST_F(DemoStart, SaveHeadersCarryVersionFourAndRevisionFiftyFour) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(GetProfileFolder());
    CMipSurface picture;
    picture.Create(192, 144, CPixelFormat().SetFromCode(138));
    // The numbers end up in the path read below: 1 gives the folder USER01, and 3 with 'c' gives
    // G03c.SAV.
    ASSERT_TRUE(CreateSaveArchive("Archive\\", 1, 3, 'c', picture, false));
    SaveWriteSection("Int");
    // The archive is closed before it is read back, so that what was written is complete on disk.
    ASSERT_TRUE(CloseSaveArchive());
    // Binary mode keeps the \r\n line ends that the header checks look for.
    std::ifstream in(Install() + "/Archive/USER01/G03c.SAV", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("VERSION\t4\r\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("REVISION\t54\r\n"), std::string::npos);
}

TEST_F(DemoStart, LogoMoviesPlayAndStartUpEnds) {
    // LogoC and LogoD play (50 flips each, and leave no line); LogoD0 is not there.
    int32_t flips = 0;
    SetMovieFlipObserver([&flips](int32_t) { ++flips; });
    const bool started = Start();
    // The observer refers to the local flips, so it is removed before the assertion, which could
    // leave the test early. The answer of Start is kept in a variable for that reason.
    SetMovieFlipObserver({});
    ASSERT_TRUE(started);
    // Two movies of 50 flips.
    EXPECT_EQ(flips, 100);
    std::vector<std::string> movies;
    for (const std::string &line : DebugLines())
        if (line.rfind("movie ", 0) == 0)
            movies.push_back(line);
    EXPECT_EQ(movies, (std::vector<std::string>{"movie Movies\\LogoD0.vkm: not found"}));
}

TEST_F(DemoStart, AMoviesVolumeOfZeroGoesThroughThePresentNumberedMoviesAndStopsAtTheFirstMissing) {
    Ini("Sound", "Movies", "0");
    for (const char *name : {"LogoD0", "LogoD1"})
        std::ofstream(Install() + "/Movies/" + name + ".vkm") << "not a movie yet";
    ASSERT_TRUE(Start());
    std::vector<std::string> movies;
    for (const std::string &line : DebugLines())
        if (line.rfind("movie ", 0) == 0)
            movies.push_back(line);
    // LogoC and LogoD play without a line; the two damaged ones are refused by the player.
    ASSERT_EQ(movies.size(), 3u);
    // rfind with position 0 tests for a prefix. The player's own reason follows the bracket and is
    // left open.
    EXPECT_EQ(movies[0].rfind("movie Movies\\LogoD0.vkm: the player refused it (", 0), 0u) << movies[0];
    EXPECT_EQ(movies[1].rfind("movie Movies\\LogoD1.vkm: the player refused it (", 0), 0u) << movies[1];
    // A refused movie does not end the series, but a missing one does: after LogoD1 comes LogoD2,
    // which does not exist.
    EXPECT_EQ(movies[2], "movie Movies\\LogoD2.vkm: not found");
}

struct WarpCase {
    const char *soft;
    int32_t type;
};

class StartDisplayType : public DemoStart, public ::testing::WithParamInterface<WarpCase> {};

// Just "1" gives type 1. "2" is treated like "0", so the setting is not a plain test for non-zero.
TEST_P(StartDisplayType, SoftWarpSettingChoosesTheDisplayType) {
    Ini("Warp", "Soft", GetParam().soft);
    ASSERT_TRUE(Start());
    EXPECT_EQ(DisplayType, GetParam().type);
    EXPECT_EQ(DisplayOpen, 1);
    EXPECT_EQ(Software3D, 1) << "the host has no 3D device: every type opens the plain mode";
    EXPECT_EQ(SoftwareWarp, 1);
    EXPECT_EQ(DisplayHardware3D, 0);
    EXPECT_EQ(DisplayWindow.GetWidth(), 800);
    EXPECT_EQ(DisplayWindow.GetHeight(), 600);
    EXPECT_EQ(ScreenPixelFormat.GetCode(), 138u);
}

INSTANTIATE_TEST_SUITE_P(Warp, StartDisplayType,
                         ::testing::Values(WarpCase{"1", 1}, WarpCase{"0", 0}, WarpCase{"2", 0}),
                         [](const auto &info) { return std::string("Soft") + info.param.soft; });

TEST_F(DemoStart, InterfacesLoadTheLanguagesTextsAndFollowTheDisplayWidth) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Interfaces.initialised);
    EXPECT_EQ(Interfaces.resolution, 800);
    EXPECT_STREQ(Interfaces.templateFolder.Text(), "Interface\\");
    EXPECT_STREQ(Interfaces.templateSuffix.Text(), ".txt");
    EXPECT_STREQ(Interfaces.fontName.Text(), "arial");
    EXPECT_EQ(Interfaces.fontSize, 16);
    EXPECT_EQ(std::u16string(GetInterfaceText(501).Text()), u"OK");
    EXPECT_EQ(std::u16string(GetInterfaceText(502).Text()), u"Cancel");
    EXPECT_FALSE(Interfaces.rightToLeft);
}

TEST_F(DemoStart, ExitTakesEverythingDownAndASecondExitDoesNothing) {
    ASSERT_TRUE(Start());
    AppExit();
    EXPECT_FALSE(StartupDone);
    EXPECT_EQ(GetTaskRegistry().GetCount(), 0);
    // Both lists must be empty, since a task is entered in the registry and in the draw list.
    EXPECT_EQ(GetDrawList().GetCount(), 0);
    EXPECT_EQ(TheSoundManager, nullptr);
    EXPECT_EQ(SoundIsOpen, 0);
    EXPECT_EQ(GetDataRootCount(), 0);
    EXPECT_FALSE(DataMediumReady);
    EXPECT_FALSE(FrameEvent.IsScheduled());
    EXPECT_FALSE(Interfaces.initialised);
    AppExit();
    // The instance mark was given back: a new start takes it again. (The closed window posted the
    // quit that would end the program; the new start in this process begins without it.)
    test_support::DrainQuitMessages();
    EXPECT_TRUE(Start());
}

TEST_F(DemoStart, ExitAfterAPartialStartUpIsSafe) {
    // Only the first steps ran: no display, no sound, no tasks.
    CApplication application;
    gApplication = application;
    // False means that no other copy held the mark, so this process now owns it and AppExit has
    // something to give back.
    ASSERT_FALSE(CreateInstanceMapping(kInstanceName));
    AppExit();
    // The second call finds everything already taken down and must cope with that as well.
    AppExit();
    SUCCEED();
}

// Refused, with one line that says why, and a failure's exit code.
TEST_F(DemoStart, ASecondInstanceSaysWhyAndEndsWithCode75) {
    // The test process takes the mark itself, so the Start in the child finds it held and acts as
    // a second copy.
    ASSERT_FALSE(CreateInstanceMapping(kInstanceName));
    // The pattern runs from ^ to the closing line break and $, so the message has to be all that
    // is written to the error output.
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(kExitAnotherCopy),
                "^tamboath: another copy is already running \\(lock .*_TAMBER_OATH_\\.[0-9]+\\.lock\\)\n$");
}

TEST_F(DemoStart, NoDisplayDriverEndsWithCodeOneAndTheDisplayText) {
    SetNoDisplayDriverForTests(true);
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(1),
                "Could not initialize display:\nApplication aborted...");
    // The child ended with its own copy of this switch. Here in the parent it is still on and
    // would stop the display in later tests.
    SetNoDisplayDriverForTests(false);
}

TEST_F(DemoStart, ATaskWhoseRunAnswersMinusOneEndsTheProgramWithCodeOne) {
    ASSERT_TRUE(Start());
    // The smallest task that can run: it starts and draws without trouble, so the -1 from Run is
    // all that can end the program.
    struct Quitting : CTask {
        Quitting() : CTask("Quitting", -1, 50, 100) {}
        bool Init() override { return true; }
        int Run() override { return -1; }
        bool Draw() override { return true; }
    };
    ASSERT_TRUE(RunTask(new Quitting, false, false, false));
    // The frame is run in the child, where the exit happens. The empty pattern matches any error
    // output, so the exit code alone is checked.
    EXPECT_EXIT(OnFrame(FrameEvent), ::testing::ExitedWithCode(1), "");
}

} // namespace
