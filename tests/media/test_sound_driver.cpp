#include "framework/debug_stream.h"
#include "host/display.h"
#include "host/sound.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/sound_output.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines;
void Catch(const char *text) {
    gLines.emplace_back(text ? text : "");
}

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
    ASSERT_EQ(SoundDriverList.Count(), 1);
    EXPECT_STREQ(SoundDriverList.names[0].Text(), "null");
    EXPECT_EQ(SoundIsOpen, 0) << "the library only";
}

TEST_F(SoundStartUp, OpeningADriverSetsTheFlagsAndRemembersItsName) {
    EXPECT_FALSE(OpenSoundDriver(nullptr, 0, true)) << "no library yet";
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    EXPECT_FALSE(OpenSoundDriver(nullptr, 1, true)) << "no such driver";
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, true));
    EXPECT_EQ(SoundIsOpen, 1);
    EXPECT_EQ(Sound3DEnabled, 1);
    EXPECT_STREQ(SoundDriverName.Text(), "null");
    EXPECT_FALSE(OpenSoundDriver(nullptr, 0, true)) << "one driver at a time";
    CloseSoundDriver();
    EXPECT_EQ(SoundIsOpen, 0);
    EXPECT_TRUE(soundout::Device() == nullptr);
}

TEST_F(SoundStartUp, StereoInversionSwapsTheChannelsOfTheOpenDriverAndOfTheNextOne) {
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    SetSoundStereoInvert(true);
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, false));
    ASSERT_NE(soundout::Device(), nullptr);
    EXPECT_TRUE(soundout::Device()->SwapChannels());
    SetSoundStereoInvert(false);
    EXPECT_FALSE(soundout::Device()->SwapChannels());
}

TEST_F(SoundStartUp, AMixedSoundPannedLeftIsHeardRightWhenInverted) {
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, false));
    host::SoundDevice *device = soundout::Device();
    host::SoundFormat mono;
    mono.channels = 1;
    host::SoundBuffer *buffer = device->CreateBuffer(mono, 64, false);
    std::vector<int16_t> samples(32, 10000);
    ASSERT_TRUE(buffer->Write(0, samples.data(), 64));
    ASSERT_TRUE(buffer->SetPan(host::kSoundPanLeft));
    for (bool inverted : {false, true}) {
        SetSoundStereoInvert(inverted);
        ASSERT_TRUE(buffer->SetPosition(0));
        buffer->Play(false);
        int16_t out[4] = {};
        device->MixInto(out, 2);
        EXPECT_EQ(out[0] != 0, !inverted) << "left";
        EXPECT_EQ(out[1] != 0, inverted) << "right";
    }
}

TEST_F(SoundStartUp, ShutdownForgetsTheDriversAndTheName) {
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, true));
    ShutdownSound();
    EXPECT_EQ(SoundDriverList.Count(), 0);
    EXPECT_STREQ(SoundDriverName.Text(), "");
    EXPECT_EQ(SoundIsOpen, 0);
    EXPECT_EQ(SoundLibraryOpen, 0);
}

TEST_F(SoundStartUp, StreamsStayClosed) {
    ASSERT_TRUE(InitSound(3.0f, 30.0f, 1.0f));
    ASSERT_TRUE(OpenSoundDriver(nullptr, 0, true));
    EXPECT_FALSE(InitSoundStreams());
    EXPECT_EQ(SoundStreamsEnabled, 0);
    SoundStreamsEnabled = 1;
    CloseSoundStreams();
    EXPECT_EQ(SoundStreamsEnabled, 0);
}

TEST(Movies, AMissingMoviePlaysNothingAndAPresentOneIsSkippedWithALine) {
    test_support::DataRootFolder root("tbo_movies");
    root.Put("Movies/Intro.vkm", "frames");
    DebugOutputFunction saved = DebugOutput;
    DebugOutput = &Catch;
    gLines.clear();
    EXPECT_FALSE(MovieExists("Movies\\", "Absent"));
    EXPECT_TRUE(MovieExists("Movies\\", "intro"));
    EXPECT_FALSE(PlayMovie("Movies\\", "Absent", 100, nullptr, nullptr, nullptr, 25, 15));
    EXPECT_FALSE(PlayMovie("Movies\\", "Intro", 100, nullptr, nullptr, nullptr, 25, 15));
    DebugOutput = saved;
    EXPECT_EQ(gLines,
              (std::vector<std::string>{"movie Movies\\Absent.vkm: not found\n",
                                        "movie Movies\\Intro.vkm: skipped, movies cannot be played yet\n"}));
}

} // namespace

namespace {

// On the window system's display-less video and audio drivers, where they exist.
TEST(Speakers, WhileAWindowRunsTheSpeakersAreListedFirstAndOpen) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::GetDisplay().SetWindowed(true);
    host::GetDisplay().Open(64, 48);
    const bool window = host::GetDisplay().HasWindow();
    std::vector<host::SoundDeviceInfo> devices = host::ListSoundDevices();
    std::unique_ptr<host::SoundDevice> speakers;
    if (window && devices.size() == 2)
        speakers = host::OpenSoundDevice(devices[0]);
    const bool opened = speakers != nullptr;
    speakers.reset();
    host::GetDisplay().Close();
    host::GetDisplay().SetWindowed(false);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    if (!window)
        GTEST_SKIP() << "the display-less window driver is not available";
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].module, "sdl");
    EXPECT_EQ(devices[1].module, "null");
    if (!opened)
        GTEST_SKIP() << "the display-less audio driver is not available";
}

TEST(Speakers, HeadlessOnlyTheNullDeviceIsListed) {
    std::vector<host::SoundDeviceInfo> devices = host::ListSoundDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].module, "null");
}

} // namespace
