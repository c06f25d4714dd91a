/*
 * Checks the soundout functions by playing short constant sounds on a test device and comparing
 * the mixed samples exactly. Each SoundOutput test starts with one loaded sound of 64 frames at
 * 10000 and no open driver, so it opens the mode it needs itself. A play goes from the sound
 * record through optional play parameters to an instance number, which later calls use to stop or
 * query it. Since the input is constant, pan and volume can be read straight from the first mixed
 * frame.
 */
#include "media/sound_bank.h"
#include "sound_fixture.h"
#include "tools/bf_writer.h"

namespace {

using soundtest::ConstantWav;
using soundtest::SoundFixture;

class SoundOutput : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        dir_.Put("Sound/hum.wav", ConstantWav(64, 10000));
        buffer_ = std::make_unique<CSndBuffer>("hum", -1);
        ASSERT_TRUE(buffer_->Load("Sound\\", true));
    }
    // The buffer is released before the base tear-down, while the output it may have played on is
    // still there.
    void TearDown() override {
        buffer_.reset();
        SoundFixture::TearDown();
    }
    soundout::SoundData &Sound() { return *buffer_->record; }

    std::unique_ptr<CSndBuffer> buffer_;
};

class Attenuation : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(Attenuation, PercentBecomesHundredthsOfADecibel) {
    EXPECT_EQ(soundout::PercentToAttenuation(GetParam().first), GetParam().second);
}

// The value is 2000 × log10(percent / 100): 50 gives -602 and 10 gives -2000. Zero has no
// logarithm and takes the floor of -10000, and percentages outside 0 to 100 count as the nearer
// end.
INSTANTIATE_TEST_SUITE_P(Table, Attenuation,
                         ::testing::Values(std::pair{0, -10000}, std::pair{100, 0}, std::pair{50, -602},
                                           std::pair{10, -2000}, std::pair{-5, -10000}, std::pair{150, 0}));

TEST_F(SoundOutput, PanOfTheNextPlayLeansToOneSide) {
    OpenDriver(false);
    int32_t instance = -1;
    soundout::SetPlayParams(100, 100, 0, 0);
    ASSERT_TRUE(soundout::PlaySound2D(Sound(), soundout::kPlayWithParams | soundout::kPlayLoop, &instance));
    EXPECT_EQ(Mix(1), Stereo(1, 0, 10000));
    soundout::StopInstance(instance);
    // At -50 the left keeps its full 10000 and the right falls to half, 5000: pan only lowers the
    // far side and never raises the near one.
    soundout::SetPlayParams(-50, 100, 0, 0);
    ASSERT_TRUE(soundout::PlaySound2D(Sound(), soundout::kPlayWithParams, &instance));
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 5000));
}

TEST_F(SoundOutput, APlayWithoutParametersIsCentredAtFullVolume) {
    OpenDriver(false);
    int32_t instance = -1;
    // Pan 100 and volume 10 would give a silent left and a faint right, so the even 10000 below
    // shows that they do not carry over.
    soundout::SetPlayParams(100, 10, 0, 0);
    ASSERT_TRUE(soundout::PlaySound2D(Sound(), soundout::kPlayWithParams, &instance));
    soundout::StopInstance(instance);
    ASSERT_TRUE(soundout::PlaySound2D(Sound(), 0, &instance));
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 10000));
}

// A start of 1000000 in a sound of 64 frames is pulled back to the last frame, so one frame is
// heard and then silence.
TEST_F(SoundOutput, AStartPositionPastTheEndPlaysTheLastFrame) {
    OpenDriver(false);
    int32_t instance = -1;
    soundout::SetPlayParams(0, 100, 0, 1000000);
    ASSERT_TRUE(soundout::PlaySound2D(Sound(), soundout::kPlayWithParams, &instance));
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{10000, 10000, 0, 0}));
}

TEST_F(SoundOutput, PlaysNeedAnOpenDeviceAndThreeDimensionalPlaysA3DOne) {
    int32_t instance = 99;
    soundout::Sound3DRecord record;
    EXPECT_FALSE(soundout::PlaySound2D(Sound(), 0, &instance));
    // A failed play writes 0 over the caller's number, so only the return value tells failure from
    // a play.
    EXPECT_EQ(instance, 0);
    OpenDriver(false);
    EXPECT_FALSE(soundout::Init3DParams(record));
    EXPECT_FALSE(soundout::PlaySound3D(Sound(), record, 0, &instance));
    EXPECT_FALSE(soundout::SetListenerPosition(Vec3(1.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(soundout::Commit3D());
}

TEST_F(SoundOutput, AThreeDimensionalPlayCommitsTheListenerFirst) {
    OpenDriver(true);
    soundout::Sound3DRecord record;
    ASSERT_TRUE(soundout::Init3DParams(record));
    ASSERT_TRUE(soundout::Set3DPosition(record, 0.5f, 0.0f, 0.0f));
    // Turned round: the sound on the engine's +x is on the listener's left.
    ASSERT_TRUE(soundout::SetListenerOrientation(Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, -1.0f, 0.0f)));
    int32_t instance = -1;
    ASSERT_TRUE(soundout::PlaySound3D(Sound(), record, soundout::kPlayLoop, &instance));
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 0));
}

TEST_F(SoundOutput, InstanceNumbersOutsideTheTableAreRefused) {
    OpenDriver(false);
    int32_t instance = -1;
    ASSERT_TRUE(soundout::PlaySound2D(Sound(), soundout::kPlayLoop, &instance));
    // One below the table, the first number past its single play, and one far beyond it.
    for (int32_t bad : {-1, instance + 1, 1 << 30}) {
        EXPECT_FALSE(soundout::IsInstancePlaying(bad));
        EXPECT_FALSE(soundout::StopInstance(bad));
        EXPECT_FALSE(soundout::SetInstanceVolume(bad, 50));
    }
    EXPECT_FALSE(soundout::SetInstanceVolume(instance, 101));
    EXPECT_TRUE(soundout::IsInstancePlaying(instance));
}

TEST_F(SoundOutput, FreeingASoundReleasesItsPlaysButNoOtherSounds) {
    dir_.Put("Sound/other.wav", ConstantWav(64, 1));
    CSndBuffer other("other", -1);
    ASSERT_TRUE(other.Load("Sound\\", true));
    OpenDriver(false);
    int32_t a = -1, b = -1, c = -1;
    ASSERT_TRUE(soundout::PlaySound2D(Sound(), soundout::kPlayLoop, &a));
    ASSERT_TRUE(soundout::PlaySound2D(Sound(), soundout::kPlayLoop, &b));
    ASSERT_TRUE(soundout::PlaySound2D(*other.record, soundout::kPlayLoop, &c));
    EXPECT_EQ(soundout::Device()->BufferCount(), 3u);
    // Both loops of this sound lose their buffers, taking the count from 3 to 1, while the other
    // sound plays on.
    soundout::FreeSound(Sound());
    EXPECT_EQ(soundout::Device()->BufferCount(), 1u);
    EXPECT_FALSE(soundout::IsInstancePlaying(a));
    EXPECT_TRUE(soundout::IsInstancePlaying(c));
    EXPECT_EQ(Mix(1), Stereo(1, 1, 1));
    EXPECT_FALSE(soundout::PlaySound2D(Sound(), 0, &a));
}

TEST_F(SoundOutput, SoundsLoadFromTheBigFileArchive) {
    dir_.Put("TBO_DD.BF",
             tools::BuildBfArchive(tools::BfTreeFromFiles({{"Sound\\packed.wav", ConstantWav(3, 42)}})));
    SetBigFileMode(true);
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("PACKED", 1, true);
    // Archive mode is needed only while the voice loads, since the samples are then held in
    // memory. Each 42 is stored as the bytes 42 and 0.
    SetBigFileMode(false);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->buffer->record->pcm, (std::vector<uint8_t>{42, 0, 42, 0, 42, 0}));
}

} // namespace
