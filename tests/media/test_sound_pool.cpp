/*
 * Checks the sound manager's pool of buffers on a test device, from play parameters and instance
 * numbers to 3D plays and the freeing of sounds. Every SoundPool test has one loaded sound of 64
 * frames at 10000 and opens the driver in the mode it needs. The manager turns each play into an
 * instance number, and the tests judge the result by the mixed samples. A stopped sound fades out
 * instead of ending at once, so a test that expects exact samples after a stop must first mix past
 * the fade.
 */
#include "media/sound_bank.h"
#include "sound_fixture.h"
#include "tools/bf_writer.h"

namespace {

using soundtest::ConstantWav;
using soundtest::SoundFixture;

class SoundPool : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        dir_.Put("Sound/hum.wav", ConstantWav(64, 10000));
        buffer_ = std::make_unique<CSndBuffer>("hum", -1);
        ASSERT_TRUE(buffer_->Load("Sound\\", true));
    }
    // The buffer goes first because its record belongs to the manager's world, which the base
    // tear-down closes.
    void TearDown() override {
        buffer_.reset();
        SoundFixture::TearDown();
    }
    SoundRecord &Sound() { return *buffer_->record; }
    CSoundManager *M() { return TheSoundManager; }

    std::unique_ptr<CSndBuffer> buffer_;
};

class Attenuation : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(Attenuation, PercentBecomesHundredthsOfADecibel) {
    EXPECT_EQ(CSoundManager::PercentToAttenuation(0, 100, GetParam().first), GetParam().second);
}

// The percentage is held to the range 0 to 100 given in the call, so -5 acts as 0 and 150 as 100.
// Half is -602, a tenth is -2000, and 0 is the floor of -10000.
INSTANTIATE_TEST_SUITE_P(Table, Attenuation,
                         ::testing::Values(std::pair{0, -10000}, std::pair{100, 0}, std::pair{50, -602},
                                           std::pair{10, -2000}, std::pair{-5, -10000}, std::pair{150, 0}));

TEST_F(SoundPool, PanOfTheNextPlayLeansToOneSide) {
    OpenDriver(false);
    int32_t instance = -1;
    M()->SetPlayParams(100, 100, 0, 0);
    ASSERT_TRUE(M()->PlaySound2D(&Sound(), kSndPlayWithParams | kSndPlayLoop, &instance));
    EXPECT_EQ(Mix(1), Stereo(1, 0, 10000));
    M()->StopInstance(instance);
    // Played again at once, the new start is heard over the old sound's fade: let that pass.
    MixTheFade();
    M()->SetPlayParams(-50, 100, 0, 0);
    ASSERT_TRUE(M()->PlaySound2D(&Sound(), kSndPlayWithParams, &instance));
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 5000));
}

TEST_F(SoundPool, APlayWithoutParametersIsCentredAtFullVolume) {
    OpenDriver(false);
    int32_t instance = -1;
    // These parameters belong to plays with kSndPlayWithParams. The second play passes no flags
    // and must come out even on both sides.
    M()->SetPlayParams(100, 10, 0, 0);
    ASSERT_TRUE(M()->PlaySound2D(&Sound(), kSndPlayWithParams, &instance));
    M()->StopInstance(instance);
    ASSERT_TRUE(M()->PlaySound2D(&Sound(), 0, &instance));
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 10000));
}

TEST_F(SoundPool, AStartPositionPastTheEndPlaysTheLastFrame) {
    OpenDriver(false);
    int32_t instance = -1;
    // The fourth argument is the start position. Too large a value is held to the last frame
    // instead of failing the play, so a single frame is heard.
    M()->SetPlayParams(0, 100, 0, 1000000);
    ASSERT_TRUE(M()->PlaySound2D(&Sound(), kSndPlayWithParams, &instance));
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{10000, 10000, 0, 0}));
}

TEST_F(SoundPool, PlaysNeedAnOpenDeviceAndThreeDimensionalPlaysA3DOne) {
    int32_t instance = 99;
    Sound3DParams record;
    EXPECT_FALSE(M()->PlaySound2D(&Sound(), 0, &instance));
    // The 99 is overwritten with 0 even though the play failed.
    EXPECT_EQ(instance, 0);
    // With a 2D device open, plain plays are possible but the 3D calls below are still refused,
    // even the one that only fills a record.
    OpenDriver(false);
    EXPECT_FALSE(M()->Init3DParams(&record));
    EXPECT_FALSE(M()->PlaySound3D(&Sound(), &record, 0, &instance));
    EXPECT_FALSE(M()->SetListenerPosition(Vec3(1.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(M()->Commit3D());
}

TEST_F(SoundPool, AThreeDimensionalPlayCommitsTheListenerFirst) {
    OpenDriver(true);
    Sound3DParams record;
    ASSERT_TRUE(M()->Init3DParams(&record));
    ASSERT_TRUE(M()->Set3DPosition(&record, 0.5f, 0.0f, 0.0f));
    // Turned round: the sound on the engine's +x is on the listener's left.
    ASSERT_TRUE(M()->SetListenerOrientation(Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, -1.0f, 0.0f)));
    int32_t instance = -1;
    // The play itself must bring the pending listener turn into force, as the test never calls
    // Commit3D. Otherwise the sound would be heard on the right.
    ASSERT_TRUE(M()->PlaySound3D(&Sound(), &record, kSndPlayLoop, &instance));
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 0));
}

TEST_F(SoundPool, InstanceNumbersOutsideTheTableAreRefused) {
    OpenDriver(false);
    int32_t instance = -1;
    ASSERT_TRUE(M()->PlaySound2D(&Sound(), kSndPlayLoop, &instance));
    for (int32_t bad : {-1, instance + 1, 1 << 30}) {
        EXPECT_FALSE(M()->IsInstancePlaying(bad));
        EXPECT_FALSE(M()->StopInstance(bad));
        EXPECT_FALSE(M()->SetInstanceVolume(bad, 50));
    }
    // A volume over 100 is refused, not cut down to 100, and the instance keeps playing.
    EXPECT_FALSE(M()->SetInstanceVolume(instance, 101));
    EXPECT_TRUE(M()->IsInstancePlaying(instance));
}

TEST_F(SoundPool, FreeingASoundReleasesItsPlaysButNoOtherSounds) {
    dir_.Put("Sound/other.wav", ConstantWav(64, 1));
    CSndBuffer other("other", -1);
    ASSERT_TRUE(other.Load("Sound\\", true));
    OpenDriver(false);
    int32_t a = -1, b = -1, c = -1;
    ASSERT_TRUE(M()->PlaySound2D(&Sound(), kSndPlayLoop, &a));
    ASSERT_TRUE(M()->PlaySound2D(&Sound(), kSndPlayLoop, &b));
    ASSERT_TRUE(M()->PlaySound2D(other.record.get(), kSndPlayLoop, &c));
    EXPECT_EQ(Device()->BufferCount(), 3u);
    M()->FreeSound(&Sound());
    EXPECT_EQ(Device()->BufferCount(), 1u);
    EXPECT_FALSE(M()->IsInstancePlaying(a));
    EXPECT_TRUE(M()->IsInstancePlaying(c));
    // The freed loops fade out at a level of 10000 and would drown the other sound's samples of 1.
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 1, 1));
    // A freed record cannot be played again until a sound is loaded into it.
    EXPECT_FALSE(M()->PlaySound2D(&Sound(), 0, &a));
}

TEST_F(SoundPool, SoundsLoadFromTheBigFileArchive) {
    dir_.Put("TBO_DD.BF",
             tools::BuildBfArchive(tools::BfTreeFromFiles({{"Sound\\packed.wav", ConstantWav(3, 42)}})));
    SetBigFileMode(true);
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("PACKED", 1, true);
    SetBigFileMode(false);
    ASSERT_NE(voice, nullptr);
    const SoundRecord &packed = *voice->buffer->record;
    ASSERT_EQ(packed.dataSize, 6u);
    // Only the dataSize bytes are compared: three samples of 42, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(packed.data.begin(), packed.data.begin() + 6), (std::vector<uint8_t>{42, 0, 42, 0, 42, 0}));
}

} // namespace
