/*
 * Checks how a 3D voice turns distances and positions into buffer parameters, and what is then
 * heard in the mix. A test opens the driver with or without 3D, makes a bank and takes a voice
 * from it, in that order. The last argument of the setters decides whether a change reaches the
 * playing sound at once or waits for Apply3D. Results are read from the voice's record or from
 * mixed frames, where a constant sample makes the level on either side exact.
 */
#include "media/sound_bank.h"
#include "sound_fixture.h"

namespace {

using soundtest::ConstantWav;
using soundtest::SoundFixture;

class Voice3D : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        dir_.Put("Sound/hum.wav", ConstantWav(64, 10000));
    }
    const host::Sound3DBufferParams &Params(CSndVoice3D *voice) { return voice->record->params; }
};

TEST_F(Voice3D, TheMinimumDistanceIsTheDefaultMaximumOverThirtyTwo) {
    SoundDefaultMaxDistance = 64.0f;
    OpenDriver(true);
    CSndBank bank("Sound\\", "");
    CSndVoice3D *voice = bank.CreateVoice3D("hum", 1, true);
    ASSERT_NE(voice->record, nullptr);
    // 64 / 32 = 2. The 64 itself does not become the buffer's maximum, which is 1e9.
    EXPECT_EQ(Params(voice).minDistance, 2.0f);
    EXPECT_EQ(Params(voice).maxDistance, 1e9f);
    EXPECT_EQ(Params(voice).insideConeAngle, 0u);
    EXPECT_EQ(Params(voice).outsideConeAngle, 0u);
    EXPECT_EQ(Params(voice).coneOutsideVolume, 0);
    // The engine's (0, 1, 0) in the device's axes.
    EXPECT_EQ(Params(voice).coneOrientation.y, -1.0f);
}

TEST_F(Voice3D, SetDistancesTakesTheMinimumFromTheMaximum) {
    OpenDriver(true);
    CSndBank bank("Sound\\", "");
    CSndVoice3D *voice = bank.CreateVoice3D("hum", 1, true);
    // The 5 has no effect on the minimum, which is again 64 / 32 = 2.
    EXPECT_TRUE(voice->SetDistances(5.0f, 64.0f, false));
    EXPECT_EQ(Params(voice).minDistance, 2.0f);
    EXPECT_EQ(Params(voice).maxDistance, 1e9f);
}

TEST_F(Voice3D, PositionsAreKeptInTheDevicesAxes) {
    OpenDriver(true);
    CSndBank bank("Sound\\", "");
    CSndVoice3D *voice = bank.CreateVoice3D("hum", 1, true);
    EXPECT_TRUE(voice->SetPosition(Vec3(1.0f, 2.0f, 3.0f), true));
    EXPECT_EQ(Params(voice).position.x, 1.0f);
    EXPECT_EQ(Params(voice).position.y, -2.0f);
    EXPECT_EQ(Params(voice).position.z, 3.0f);
}

TEST_F(Voice3D, OnATwoDimensionalDriverTheVoicePlaysWithoutPosition) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice3D *voice = bank.CreateVoice3D("hum", 1, true);
    // There is no record on this driver, so Params must not be called here. The setters report
    // false, yet Play works and both sides get the full 10000.
    EXPECT_EQ(voice->record, nullptr);
    EXPECT_FALSE(voice->SetPosition(Vec3(5.0f, 0.0f, 0.0f), true));
    EXPECT_FALSE(voice->SetDistances(1.0f, 64.0f, true));
    ASSERT_TRUE(voice->Play(1));
    EXPECT_FALSE(voice->Apply3D());
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 10000));
}

TEST_F(Voice3D, APlayIsHeardFromTheVoicesPosition) {
    OpenDriver(true);
    CSndBank bank("Sound\\", "");
    CSndVoice3D *voice = bank.CreateVoice3D("hum", 1, true);
    voice->SetPosition(Vec3(0.5f, 0.0f, 0.0f), false);
    ASSERT_TRUE(voice->Play(1));
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_EQ(Mix(1), Stereo(1, 0, 10000));
}

TEST_F(Voice3D, AMoveReachesThePlayingSoundOnlyWhenApplied) {
    OpenDriver(true);
    CSndBank bank("Sound\\", "");
    CSndVoice3D *voice = bank.CreateVoice3D("hum", 1, true);
    voice->SetPosition(Vec3(0.5f, 0.0f, 0.0f), false);
    ASSERT_TRUE(voice->Play(1));
    // The new position is accepted but only stored: the next frame still comes from the right,
    // until Apply3D moves it to the left.
    EXPECT_TRUE(voice->SetPosition(Vec3(-0.5f, 0.0f, 0.0f), false));
    EXPECT_EQ(Mix(1), Stereo(1, 0, 10000));
    EXPECT_TRUE(voice->Apply3D());
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 0));
    EXPECT_TRUE(voice->SetPosition(Vec3(0.5f, 0.0f, 0.0f), true));
    EXPECT_EQ(Mix(1), Stereo(1, 0, 10000));
}

TEST_F(Voice3D, TheMinimumDistanceShapesTheLevel) {
    OpenDriver(true);
    CSndBank bank("Sound\\", "");
    CSndVoice3D *voice = bank.CreateVoice3D("hum", 1, true);
    voice->SetDistances(0.0f, 32.0f, false); // minimum 1
    voice->SetPosition(Vec3(0.0f, 0.0f, 4.0f), false);
    ASSERT_TRUE(voice->Play(1));
    // At distance 4 with minimum 1 the level is 10000 * 1 / 4 = 2500. With minimum 4 the source is
    // no longer beyond the minimum and plays at full level.
    EXPECT_EQ(Mix(1), Stereo(1, 2500, 2500));
    voice->SetDistances(0.0f, 128.0f, true); // minimum 4
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 10000));
}

TEST_F(Voice3D, AnEndedPlayTakesNoMoreParameters) {
    dir_.Put("Sound/tick.wav", ConstantWav(2, 10));
    OpenDriver(true);
    CSndBank bank("Sound\\", "");
    CSndVoice3D *voice = bank.CreateVoice3D("tick", 1, true);
    ASSERT_TRUE(voice->Play(0));
    // Four frames run past the end of the short sound. From then on applying fails, while storing
    // a position without applying it still succeeds.
    Mix(4);
    EXPECT_FALSE(voice->Apply3D());
    EXPECT_FALSE(voice->SetPosition(Vec3(1.0f, 0.0f, 0.0f), true));
    EXPECT_TRUE(voice->SetPosition(Vec3(1.0f, 0.0f, 0.0f), false));
}

} // namespace
