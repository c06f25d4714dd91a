/*
 * Checks voice groups within a bank, then pausing and resuming a voice. Group voices live in their
 * group's list, found by the group's number, but take their buffers from the bank, where a use
 * count decides when a buffer goes. Deleting or stopping a group must therefore leave the other
 * groups' voices alone, even those on the same sound. The pause tests play a ramp of samples, so
 * the mixed value shows where a play stands.
 */
#include "media/sound_bank.h"
#include "sound_fixture.h"

namespace {

using soundtest::ConstantWav;
using soundtest::SoundFixture;

class SoundGroups : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        dir_.Put("Sound/door.wav", ConstantWav(4, 1000));
        dir_.Put("Sound/bell.wav", ConstantWav(4, 200));
    }
};

TEST_F(SoundGroups, GroupVoicesGoToTheirGroupAndShareTheBanksBuffers) {
    CSndBank bank("Sound\\", "");
    EXPECT_TRUE(bank.AddGroup("steps", 6000));
    EXPECT_TRUE(bank.AddGroup("idle", 6100));
    CSndVoice *loose = bank.CreateVoice("door", 1, true);
    CSndVoice *a = bank.CreateGroupVoice(6000, "DOOR", 2, true);
    CSndVoice3D *b = bank.CreateGroupVoice3D(6100, "bell", 3, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->buffer, loose->buffer);
    // Three voices need two buffers, as "door" and "DOOR" share one. The bank's own list holds
    // just the loose voice.
    EXPECT_EQ(bank.buffers.GetCount(), 2);
    EXPECT_EQ(bank.voices.GetCount(), 1);
    EXPECT_EQ(bank.FindGroup(6000)->voices.GetHead(), a);
    EXPECT_EQ(bank.FindGroup(6100)->voices.GetHead(), b);
    EXPECT_STREQ(bank.FindGroup(6000)->GetName(), "steps");
    EXPECT_EQ(b->id, 3);
}

TEST_F(SoundGroups, AMissingGroupOrSoundGivesNoVoice) {
    // The fallback folder matters although it holds no files: without one, a failed load would
    // stay quiet even with the flag clear, and the box expected below would not appear.
    CSndBank bank("Sound\\", "Common\\");
    bank.AddGroup("steps", 6000);
    EXPECT_EQ(bank.CreateGroupVoice(6001, "door", 1, false), nullptr);
    EXPECT_EQ(bank.CreateGroupVoice3D(6001, "door", 1, false), nullptr);
    EXPECT_EQ(bank.buffers.GetCount(), 0); // no group: the sound is not even loaded
    EXPECT_EQ(bank.CreateGroupVoice3D(6000, "nothing", 1, true), nullptr);
    EXPECT_EQ(Boxes(), "");
    EXPECT_EQ(bank.CreateGroupVoice3D(6000, "nothing", 1, false), nullptr);
    EXPECT_NE(Boxes().find("Echec CSndBuffer[nothing]::Load"), std::string::npos);
    EXPECT_EQ(bank.FindGroup(6000)->voices.GetCount(), 0);
}

TEST_F(SoundGroups, DeletingAGroupDeletesItsVoicesAndTheBuffersLeftUnused) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    bank.AddGroup("a", 1);
    bank.AddGroup("b", 2);
    CSndVoice *kept = bank.CreateGroupVoice(2, "door", 1, true);
    bank.CreateGroupVoice(1, "door", 1, true)->Play(1);
    bank.CreateGroupVoice(1, "bell", 2, true)->Play(1);
    EXPECT_TRUE(bank.DeleteGroup(1));
    EXPECT_EQ(bank.FindGroup(1), nullptr);
    EXPECT_EQ(bank.groups.GetCount(), 1);
    // "bell" had no other voice; "door" keeps the voice of group 2. The deleted voices' plays
    // end with them, even on a buffer that stays.
    ASSERT_EQ(bank.buffers.GetCount(), 1);
    EXPECT_EQ(bank.buffers.GetHead(), kept->buffer);
    EXPECT_EQ(kept->buffer->useCount, 1);
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 0, 0));
    EXPECT_FALSE(bank.DeleteGroup(1));
    // This deletes the last voice on "door", so the use count falls from 1 to 0 and the buffer
    // goes too; kept must not be used after this.
    EXPECT_TRUE(bank.DeleteGroup(2));
    EXPECT_EQ(bank.buffers.GetCount(), 0);
}

TEST_F(SoundGroups, StoppingAGroupStopsEveryVoiceOfItAndNoOther) {
    OpenDriver(false);
    CSndBank bank("Sound\\", "");
    bank.AddGroup("a", 1);
    bank.AddGroup("b", 2);
    CSndVoice *a1 = bank.CreateGroupVoice(1, "door", 1, true);
    CSndVoice *a2 = bank.CreateGroupVoice(1, "bell", 2, true);
    CSndVoice *b1 = bank.CreateGroupVoice(2, "bell", 3, true);
    a1->Play(1);
    a2->Play(1);
    b1->Play(1);
    // a2 and b1 play the same sound on separate instances, so stopping one leaves the other. Of
    // 1000 + 200 + 200, the 200 of b1 remains.
    EXPECT_TRUE(bank.StopGroup(1));
    EXPECT_FALSE(a1->IsPlaying());
    EXPECT_FALSE(a2->IsPlaying());
    EXPECT_TRUE(b1->IsPlaying());
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 200, 200));
    EXPECT_FALSE(bank.StopGroup(7));
    EXPECT_TRUE(b1->IsPlaying());
}

class PauseResume : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // Samples 1, 2, 3, 4: the place where a play stands shows in the mix.
        dir_.Put("Sound/ramp.wav", tools::EncodeWav16(tools::WavFormat{}, {1000, 2000, 3000, 4000}));
        OpenDriver(false);
        voice_ = bank_.CreateVoice("ramp", 1, true);
    }
    // Built before SetUp writes the sound, which works because the file is read at CreateVoice. It
    // is destroyed after TearDown, so the bank outlives the driver.
    CSndBank bank_{"Sound\\", ""};
    CSndVoice *voice_ = nullptr;
};

TEST_F(PauseResume, APausedPlayIsSilentAndContinuesWhereItStopped) {
    ASSERT_TRUE(voice_->Play(0));
    EXPECT_EQ(Mix(1), Stereo(1, 1000, 1000));
    EXPECT_TRUE(voice_->Pause());
    EXPECT_FALSE(voice_->IsPlaying());
    MixTheFade();
    EXPECT_EQ(Mix(2), Stereo(2, 0, 0));
    // Paused, the play keeps its buffer: another play of the sound takes a buffer of its own.
    CSndVoice *other = bank_.CreateVoice("ramp", 2, true);
    ASSERT_TRUE(other->Play(0));
    EXPECT_NE(other->instance, voice_->instance);
    other->Stop();
    MixTheFade();
    EXPECT_TRUE(voice_->Resume());
    EXPECT_TRUE(voice_->IsPlaying());
    // One frame was heard before the pause, so the play goes on with the second sample. The frames
    // mixed in between, fade included, did not move it.
    EXPECT_EQ(Mix(1), Stereo(1, 2000, 2000));
    EXPECT_FALSE(voice_->Resume()); // not paused
}

TEST_F(PauseResume, ALoopingPlayResumesLooping) {
    ASSERT_TRUE(voice_->Play(1));
    Mix(3);
    ASSERT_TRUE(voice_->Pause());
    ASSERT_TRUE(voice_->Resume());
    // Three frames used up 1000, 2000 and 3000, so the resumed play gives 4000 and wraps round to
    // 1000. With no output between pause and resume, no fade shows in these values.
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{4000, 4000, 1000, 1000}));
    EXPECT_TRUE(voice_->IsPlaying());
}

TEST_F(PauseResume, AnEndedPlayCannotBePausedAndAStoppedOneCannotBeResumed) {
    ASSERT_TRUE(voice_->Play(0));
    Mix(5);
    EXPECT_FALSE(voice_->Pause());
    ASSERT_TRUE(voice_->Play(1));
    ASSERT_TRUE(voice_->Pause());
    // A paused play is silent but still counts as something to stop. Stopping it gives up its
    // place, so Resume has nothing to continue.
    EXPECT_TRUE(voice_->Stop());
    EXPECT_FALSE(voice_->Resume());
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 0, 0));
    // The manager refuses numbers that stand for no play: -1, which a voice holds before it has
    // played, and 99, which is not in use.
    EXPECT_FALSE(TheSoundManager->PauseInstance(-1));
    EXPECT_FALSE(TheSoundManager->ResumeInstance(99));
}

TEST_F(PauseResume, APausedPlayTakesAVolumeForItsResume) {
    ASSERT_TRUE(voice_->Play(1));
    ASSERT_TRUE(voice_->Pause());
    voice_->SetVolume(50);
    ASSERT_TRUE(voice_->Resume());
    // Nothing was mixed before the pause, so the play is still on its first sample: 1000 at 50
    // percent is 500.
    EXPECT_EQ(Mix(1), Stereo(1, 500, 500));
}

} // namespace
