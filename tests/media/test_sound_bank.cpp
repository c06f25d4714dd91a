/*
 * Checks how a sound bank loads sounds by name, shares the loaded data between voices and drives
 * their playing. A voice takes its sound from the primary folder or, failing that, from the
 * fallback folder, and can be made with the driver closed, but Play needs OpenDriver first. A
 * successful Play gives the voice an instance number, and voices of one sound get different
 * numbers when they play together. Mix moves the output on, and the tests compare exact samples,
 * so a stopped sound has to fade out before silence is expected.
 */
#include "media/sound_bank.h"
#include "sound_fixture.h"

namespace {

using soundtest::ConstantWav;
using soundtest::SoundFixture;

// Leaves the driver closed, so a test that plays a sound opens it first. Both files hold four
// samples and last four mixed frames when not looped.
class SoundBank : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        dir_.Put("Sound/door.wav", ConstantWav(4, 1000));
        dir_.Put("Sound/bell.wav", ConstantWav(4, 200));
    }
};

TEST_F(SoundBank, VoicesOfOneNameInAnyCaseShareOneBuffer) {
    CSndBank bank("Sound\\", "");
    CSndVoice *a = bank.CreateVoice("door", 1, true);
    CSndVoice *b = bank.CreateVoice("DOOR", 2, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->buffer, b->buffer);
    EXPECT_EQ(bank.buffers.GetCount(), 1);
    EXPECT_EQ(a->buffer->useCount, 2);
    EXPECT_EQ(a->buffer->id, -1);
    EXPECT_EQ(bank.voices.GetCount(), 2);
    EXPECT_EQ(bank.voices.GetTail(), b);
    EXPECT_EQ(b->id, 2);
}

TEST_F(SoundBank, AMissingSoundGivesNoVoiceAndNoBuffer) {
    CSndBank bank("Sound\\", "");
    EXPECT_EQ(bank.CreateVoice("nothing", 1, false), nullptr);
    EXPECT_EQ(bank.CreateVoice3D("nothing", 1, false), nullptr);
    EXPECT_EQ(bank.buffers.GetCount(), 0);
    EXPECT_EQ(bank.voices.GetCount(), 0);
    // Without a fallback folder the primary folder is always read quietly.
    EXPECT_EQ(Boxes(), "");
}

TEST_F(SoundBank, TheFallbackFolderIsReadWithTheCallersQuietFlag) {
    dir_.Put("Common/wind.wav", ConstantWav(4, 5));
    CSndBank bank("Sound\\", "Common\\");
    // Three outcomes of the fallback: found, missing with quiet set, missing with quiet clear.
    // Just the last writes to the box log, and its message names the fallback folder.
    EXPECT_NE(bank.CreateVoice("wind", 1, false), nullptr);
    EXPECT_EQ(bank.CreateVoice("nothing", 2, true), nullptr);
    EXPECT_EQ(Boxes(), "");
    EXPECT_EQ(bank.CreateVoice("nothing", 3, false), nullptr);
    EXPECT_EQ(Boxes(), "[Warning] Echec CSndBuffer[nothing]::Load (Common\\) :\nfichier introuvable ou "
                       "invalide...\n\n");
}

TEST_F(SoundBank, AnInvalidPrimaryFileGivesWayToTheFallbackFile) {
    dir_.Put("Sound/wind.wav", "RIFF but not a sound");
    dir_.Put("Common/wind.wav", ConstantWav(2, 77));
    CSndBank bank("Sound\\", "Common\\");
    CSndVoice *voice = bank.CreateVoice("wind", 1, false);
    ASSERT_NE(voice, nullptr);
    const SoundRecord &sound = *voice->buffer->record;
    // Two 16-bit samples make 4 bytes, and 77 is stored low byte first as 77, 0. An unreadable
    // primary file is passed over like an absent one.
    ASSERT_EQ(sound.dataSize, 4u);
    EXPECT_EQ(std::vector<uint8_t>(sound.data.begin(), sound.data.begin() + 4), (std::vector<uint8_t>{77, 0, 77, 0}));
}

TEST_F(SoundBank, AVoiceMadeWhileTheDriverIsClosedCannotPlay) {
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("door", 1, true);
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->Play(0));
    EXPECT_EQ(voice->instance, -1);
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_FALSE(voice->Stop());
}

TEST_F(SoundBank, AVoicePlaysItsSoundOnceAndKeepsItsInstance) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("door", 1, true);
    ASSERT_TRUE(voice->Play(0));
    EXPECT_GE(voice->instance, 0);
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_EQ(Mix(5), [&] {
        auto v = Stereo(4, 1000, 1000);
        v.insert(v.end(), {0, 0});
        return v;
    }());
    EXPECT_FALSE(voice->IsPlaying());
    // The number outlives the play, so an instance of 0 or more does not mean that the voice is
    // sounding.
    EXPECT_GE(voice->instance, 0);
}

class LoopArgument : public SoundFixture, public ::testing::WithParamInterface<std::pair<int32_t, bool>> {};

TEST_P(LoopArgument, OnlyOneMakesTheVoiceLoop) {
    dir_.Put("Sound/door.wav", ConstantWav(2, 10));
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("door", 1, true);
    ASSERT_TRUE(voice->Play(GetParam().first));
    // The sound lasts 2 frames, so after 3 a single play has ended and a loop is in its second
    // round. Of 0, 1, 2 and -1 just 1 loops: the argument is neither a truth value nor a repeat
    // count.
    Mix(3);
    EXPECT_EQ(voice->IsPlaying(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Table, LoopArgument,
                         ::testing::Values(std::pair{0, false}, std::pair{1, true}, std::pair{2, false},
                                           std::pair{-1, false}));

TEST_F(SoundBank, TheVolumeReachesThePlayingInstanceAndTheNextPlays) {
    dir_.Put("Sound/hum.wav", ConstantWav(8, 10000));
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("hum", 1, true);
    ASSERT_TRUE(voice->Play(1));
    EXPECT_EQ(Mix(1), Stereo(1, 10000, 10000));
    voice->SetVolume(50);
    EXPECT_EQ(voice->volume, 50);
    EXPECT_EQ(Mix(1), Stereo(1, 5000, 5000));
    voice->Stop();
    // Played again at once, the new start is heard over the old sound's fade: let that pass.
    MixTheFade();
    // The 50 stays with the voice and applies from the new play's first frame: 10000 at 50 percent
    // is 5000.
    ASSERT_TRUE(voice->Play(1));
    EXPECT_EQ(Mix(1), Stereo(1, 5000, 5000));
}

TEST_F(SoundBank, StoppingSilencesTheVoice) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("door", 1, true);
    EXPECT_FALSE(voice->Stop());
    ASSERT_TRUE(voice->Play(1));
    EXPECT_TRUE(voice->Stop());
    EXPECT_FALSE(voice->IsPlaying());
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 0, 0));
}

TEST_F(SoundBank, StopAllVoicesStopsEveryVoiceAndAnswersForTheLast) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    EXPECT_FALSE(bank.StopAllVoices());
    CSndVoice *door = bank.CreateVoice("door", 1, true);
    CSndVoice *bell = bank.CreateVoice("bell", 2, true);
    door->Play(1);
    bell->Play(1);
    EXPECT_TRUE(bank.StopAllVoices());
    EXPECT_FALSE(door->IsPlaying());
    EXPECT_FALSE(bell->IsPlaying());
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 0, 0));
    // The last voice never played: its stop answers false.
    bank.CreateVoice("bell", 3, true);
    door->Play(1);
    // The result is that of the last voice alone, so false does not mean that nothing was stopped:
    // door, earlier in the list, was playing and is stopped.
    EXPECT_FALSE(bank.StopAllVoices());
    EXPECT_FALSE(door->IsPlaying());
}

TEST_F(SoundBank, TwoVoicesOfOneSoundPlayTogetherOnTheirOwnInstances) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice *a = bank.CreateVoice("door", 1, true);
    CSndVoice *b = bank.CreateVoice("door", 2, true);
    ASSERT_TRUE(a->Play(1));
    ASSERT_TRUE(b->Play(1));
    EXPECT_NE(a->instance, b->instance);
    // Both plays stand on their first frame and add up: 1000 + 1000 = 2000.
    EXPECT_EQ(Mix(1), Stereo(1, 2000, 2000));
    a->Stop();
    EXPECT_TRUE(b->IsPlaying());
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 1000, 1000));
}

TEST_F(SoundBank, ReplayingAVoiceSeenToHaveEndedReusesItsInstance) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("door", 1, true);
    ASSERT_TRUE(voice->Play(0));
    const int32_t first = voice->instance;
    // Eight frames run past the end of the four-frame sound. The IsPlaying call below is part of
    // the case: the voice is seen to have ended before it plays again, and the replay adds no
    // second device buffer.
    Mix(8);
    EXPECT_FALSE(voice->IsPlaying());
    ASSERT_TRUE(voice->Play(0));
    EXPECT_EQ(voice->instance, first);
    EXPECT_EQ(Device()->BufferCount(), 1u);
}

TEST_F(SoundBank, AFailedPlayTakesNoOtherVoicesInstance) {
    tools::WavFormat wav;
    wav.bits = 24;
    dir_.Put("Sound/odd.wav", tools::EncodeWav(wav, std::string(12, '\1')));
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice *door = bank.CreateVoice("door", 1, true);
    CSndVoice *odd = bank.CreateVoice("odd", 2, true);
    ASSERT_NE(odd, nullptr);
    ASSERT_TRUE(door->Play(1));
    EXPECT_FALSE(odd->Play(1));
    // A failed Play has to leave -1 here: with door's number in its place, the IsPlaying and Stop
    // calls below would act on door's loop.
    EXPECT_EQ(odd->instance, -1);
    EXPECT_FALSE(odd->IsPlaying());
    EXPECT_FALSE(odd->Stop());
    EXPECT_TRUE(door->IsPlaying());
}

// Counts its destruction in an int held by reference, so that int has to outlive the bank that
// owns the cue.
struct CountedCue : CSoundCue {
    explicit CountedCue(int &deaths) : deaths_(deaths) {}
    ~CountedCue() override { ++deaths_; }
    int &deaths_;
};

TEST_F(SoundBank, TheBankDeletesItsVoicesWithTheirCuesAndItsBuffers) {
    OpenDriver(false);
    int deaths = 0;
    {
        CSndBank bank("Sound\\", "");
        bank.CreateVoice("door", 1, true)->cue = std::make_unique<CountedCue>(deaths);
        bank.CreateVoice3D("bell", 2, true)->cue = std::make_unique<CountedCue>(deaths);
        bank.CreateVoice("door", 3, true)->Play(1);
        bank.groups.Insert(new CSndGroup("group", 7));
        // Three voices on two sounds, yet one device buffer: Play takes one, loading does not.
        EXPECT_EQ(Device()->BufferCount(), 1u);
    }
    EXPECT_EQ(deaths, 2);
    // The buffers took their plays with them.
    EXPECT_EQ(Device()->BufferCount(), 0u);
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 0, 0));
}

TEST_F(SoundBank, ClosingTheDriverEndsEveryPlay) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    CSndVoice *voice = bank.CreateVoice("door", 1, true);
    ASSERT_TRUE(voice->Play(1));
    // The bank and its voice outlive the driver. After reopening, the old play must not count as
    // running, and the loaded sound plays again without a new CreateVoice.
    CloseDriver();
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_FALSE(voice->Stop());
    OpenDriver(false);
    EXPECT_FALSE(voice->IsPlaying());
    ASSERT_TRUE(voice->Play(1));
    EXPECT_EQ(Mix(1), Stereo(1, 1000, 1000));
}

} // namespace
