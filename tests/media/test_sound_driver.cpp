/*
 * Checks the sound start-up sequence, the lookup of movies and the list of sound devices. The
 * order is library, driver, streams: InitSound lists the drivers, OpenSoundDriver opens one by its
 * index, and InitSoundStreams works once a driver is open; a step taken too early answers false.
 * These steps share global state such as SoundIsOpen and TheSoundManager, so the start-up tests
 * shut sound down before and after themselves. The movie tests read the player's debug lines to
 * tell a missing movie from a refused one.
 */
#include "framework/debug_stream.h"
#include "host/display.h"
#include "host/sound.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/soundlib/sound_manager.h"
#include "support/archive_root.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines;
// The debug hook passes just the text, so the lines gather in a global that a test clears before
// use. A null text is kept as an empty line, since a string cannot be built from null.
void Catch(const char *text) {
    gLines.emplace_back(text ? text : "");
}

// Shutting down first makes a test independent of what ran before it, and shutting down last frees
// the library even when an ASSERT has left the test early.
class SoundStartUp : public ::testing::Test {
protected:
    void SetUp() override { ShutdownSound(); }
    void TearDown() override {
        ShutdownSound();
        SoundStereoInverted = 0;
    }
};

TEST_F(SoundStartUp, InitKeepsTheDefaultsAndListsTheHostsDriver) {
    ASSERT_TRUE(InitSound(2.5f, 40.0f, 0.5f));
    EXPECT_FLOAT_EQ(SoundDefaultMinDistance, 2.5f);
    EXPECT_FLOAT_EQ(SoundDefaultMaxDistance, 40.0f);
    EXPECT_FLOAT_EQ(SoundDefaultRolloff, 0.5f);
    // One null device is listed twice, with 3D hardware and without, so the valid driver indexes
    // are 0 and 1. Index 2 is the first one refused.
    ASSERT_EQ(SoundDriverCount, 2);
    ASSERT_EQ(SoundDrivers.size(), 2u);
    EXPECT_STREQ(SoundDrivers[0]->description.Text(), "Null sound device");
    EXPECT_STREQ(SoundDrivers[0]->module.Text(), "null");
    EXPECT_EQ(SoundDrivers[0]->hardware3D, 1);
    EXPECT_EQ(SoundDrivers[0]->certified, 1);
    EXPECT_EQ(SoundDrivers[0]->primary16Bit, 1);
    EXPECT_EQ(SoundDrivers[0]->primaryStereo, 1);
    EXPECT_STREQ(SoundDrivers[1]->description.Text(), "Null sound device (software 3D)");
    EXPECT_EQ(SoundDrivers[1]->hardware3D, 0);
    EXPECT_EQ(SoundIsOpen, 0) << "the library only";
}

TEST_F(SoundStartUp, OpeningADriverSetsTheFlagsAndRemembersItsName) {
    EXPECT_FALSE(OpenSoundDriver(nullptr, 0, true)) << "no library yet";
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    EXPECT_FALSE(OpenSoundDriver(nullptr, 2, true)) << "no such driver";
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, true));
    EXPECT_EQ(SoundIsOpen, 1);
    EXPECT_EQ(Sound3DEnabled, 1);
    EXPECT_STREQ(SoundDriverName.Text(), "Null sound device");
    EXPECT_FALSE(OpenSoundDriver(nullptr, 0, true)) << "one driver at a time";
    CloseSoundDriver();
    EXPECT_EQ(SoundIsOpen, 0);
    // Closing the driver drops the host device but keeps the manager and the library, so the
    // pointer can still be followed here. After ShutdownSound the manager itself is null.
    EXPECT_TRUE(TheSoundManager->GetHostDevice() == nullptr);
}

TEST_F(SoundStartUp, ShutdownForgetsTheDriversAndTheName) {
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, true));
    ShutdownSound();
    EXPECT_EQ(SoundDriverCount, 0);
    EXPECT_TRUE(SoundDrivers.empty());
    EXPECT_STREQ(SoundDriverName.Text(), "");
    EXPECT_EQ(SoundIsOpen, 0);
    EXPECT_EQ(TheSoundManager, nullptr);
    EXPECT_FALSE(OpenSoundDriver(nullptr, 0, true)) << "until the library opens again";
}

TEST_F(SoundStartUp, StreamsOpenWithADriverWithTheFixedLayoutAndCloseAgain) {
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    // The refused call must leave the flag at 0, and closing streams that were not opened answers
    // false as well.
    EXPECT_FALSE(InitSoundStreams()) << "no driver open";
    EXPECT_EQ(SoundStreamsEnabled, 0);
    EXPECT_FALSE(CloseSoundStreams());
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, true));
    EXPECT_TRUE(InitSoundStreams());
    EXPECT_EQ(SoundStreamsEnabled, 1);
    EXPECT_EQ(TheSoundManager->GetStreamSegmentCount(), 48);
    EXPECT_EQ(TheSoundManager->GetStreamSegmentSize(), 2730);
    EXPECT_TRUE(CloseSoundStreams());
    EXPECT_EQ(SoundStreamsEnabled, 0);
}

TEST(Movies, AMissingMovieOrOneThePlayerRefusesPlaysNothingAndLeavesALine) {
    test_support::DataRootFolder root("tbo_movies");
    root.Put("Movies/Intro.vkm", "frames");
    DebugOutputFunction saved = DebugOutput;
    // The hook is global and put back by hand. Up to that point the checks are EXPECTs, because a
    // failing ASSERT would return and leave Catch installed.
    DebugOutput = &Catch;
    gLines.clear();
    EXPECT_FALSE(MovieExists("Movies\\", "Absent"));
    EXPECT_TRUE(MovieExists("Movies\\", "intro"));
    EXPECT_FALSE(PlayMovie("Movies\\", "Absent", 100, nullptr, nullptr, nullptr, 25, 15));
    // The content is plain text, so the file is found, despite the different case in the check
    // above, but cannot be played.
    EXPECT_FALSE(PlayMovie("Movies\\", "Intro", 100, nullptr, nullptr, nullptr, 25, 15));
    DebugOutput = saved;
    // Four calls leave two lines: MovieExists reports nothing, even for the absent movie.
    ASSERT_EQ(gLines.size(), 2u);
    EXPECT_EQ(gLines[0], "movie Movies\\Absent.vkm: not found\n");
    EXPECT_EQ(gLines[1].rfind("movie Movies\\Intro.vkm: the player refused it (", 0), 0u) << gLines[1];
}

// A packed installation's movies lie in an archive: start-up's test for the next numbered logo
// movie and the player's lookup find one there as they find a loose one.
class MovieFiles : public ::testing::TestWithParam<test_support::DataKind> {};

TEST_P(MovieFiles, AMovieIsFoundLooseOrInTheArchive) {
    test_support::DataRootOfKind root(GetParam());
    root.Loose().Put("Movies/Intro.vkm", "frames");
    std::string error;
    ASSERT_TRUE(root.Use(error)) << error;
    EXPECT_FALSE(MovieExists("Movies\\", "Absent"));
    EXPECT_TRUE(MovieExists("Movies\\", "intro"));
    DebugOutputFunction saved = DebugOutput;
    DebugOutput = &Catch;
    gLines.clear();
    // False alone would also fit a missing movie. The refusal line below is what proves that the
    // player's own lookup reached the file, loose or in the archive.
    EXPECT_FALSE(PlayMovie("Movies\\", "Intro", 100, nullptr, nullptr, nullptr, 25, 15));
    DebugOutput = saved;
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0].rfind("movie Movies\\Intro.vkm: the player refused it (", 0), 0u) << gLines[0];
}

INSTANTIATE_TEST_SUITE_P(Data, MovieFiles,
                         ::testing::Values(test_support::DataKind::Loose, test_support::DataKind::Archive),
                         test_support::DataKindName);

} // namespace

namespace {

// On the window system's display-less video and audio drivers, where they exist.
TEST(Speakers, WhileAWindowRunsTheSpeakersAreListedFirstAndOpen) {
    // SDL reads these variables when its video and audio start, so they are set before the display
    // opens.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::GetDisplay().SetWindowed(true);
    host::GetDisplay().Open(64, 48);
    // Results go into locals, and the display and environment are put back before the first check.
    // ASSERT and GTEST_SKIP return at once, and a display left open would add the speakers to the
    // list that the headless test expects to hold two devices.
    const bool window = host::GetDisplay().HasWindow();
    std::vector<host::SoundDeviceInfo> devices = host::ListSoundDevices();
    std::unique_ptr<host::SoundDevice> speakers;
    if (window && devices.size() == 3)
        speakers = host::OpenSoundDevice(devices[0]);
    const bool opened = speakers != nullptr;
    // Closes the speakers while the window they were listed for still exists.
    speakers.reset();
    host::GetDisplay().Close();
    host::GetDisplay().SetWindowed(false);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    if (!window)
        GTEST_SKIP() << "the display-less window driver is not available";
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].module, "sdl");
    EXPECT_EQ(devices[1].module, "null");
    EXPECT_EQ(devices[2].module, "null");
    if (!opened)
        GTEST_SKIP() << "the display-less audio driver is not available";
}

TEST(Speakers, HeadlessOnlyTheNullDeviceIsListedWithAndWithoutHardware3D) {
    std::vector<host::SoundDeviceInfo> devices = host::ListSoundDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].module, "null");
    EXPECT_EQ(devices[1].module, "null");
    // The entry with 3D buffers comes first, so index 0 means hardware 3D when no window is open.
    EXPECT_GT(devices[0].hardware3DBuffers, 0u);
    EXPECT_EQ(devices[1].hardware3DBuffers, 0u);
}

} // namespace
