// The sounds of effects: each descriptor's voices in a group of the effects bank, played,
// paused and resumed with their part.
#include "fx_effet_fixture.h"
#include "host/sound.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "support/sound_support.h"
#include "tools/wav_writer.h"

namespace {

// Fixture that writes one sound file, opens the test sound output and makes a sound bank over that
// folder for each test. Each test then writes its own effect and loads it with this bank.
class EffectSounds : public fxtest::EffetFolder {
protected:
    void SetUp() override {
        EffetFolder::SetUp();
        Put("Effects/Sound/hum.wav",
            tools::EncodeWav16(tools::WavFormat{}, tools::ConstantSamples(22050, 1000)));
        ASSERT_TRUE(sound_support::OpenTestSound(true));
        bank_ = std::make_unique<CSndBank>("Effects\\Sound\\", "");
    }
    void TearDown() override {
        // The effect holds a raw pointer to the bank, so it is destroyed first. The bank then goes
        // while the sound output is still open, and the base fixture is torn down last.
        effet_.reset();
        bank_.reset();
        sound_support::CloseTestSound();
        EffetFolder::TearDown();
    }

    // Declared before effet_, so that plain member destruction, which runs in reverse order, also
    // destroys the effect before the bank it points to.
    std::unique_ptr<CSndBank> bank_;
    std::unique_ptr<CFXEffet> effet_;
};

TEST_F(EffectSounds, APartsSoundPlaysPausesAndResumesWithIt) {
    PutScript("s", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {tools::SesCall("g")}));
    tools::EffFile file;
    // The last three values are the sound's name, its volume and its loop flag; 40 and 1 come back
    // below as the voice's volume and SoundLoops.
    file.parts = {{"flame", "p", "s", false, "fire", "hum", 40, 1}};
    PutEff("sfx", file);
    effet_ = std::make_unique<CFXEffet>(nullptr, bank_.get(), "Effects\\", "sfx");
    ASSERT_TRUE(effet_->LoadEff());
    ASSERT_TRUE(effet_->CreateAutonomes(5, nullptr, 0, 100));
    // The group is the descriptor's, made with the first id that needed it.
    EXPECT_EQ(effet_->SoundGroup, 5);
    ASSERT_NE(bank_->FindGroup(5), nullptr);
    EXPECT_STREQ(bank_->FindGroup(5)->GetName(), "sfx");
    CFXAutonome *part = effet_->Autonomes[0].Parts[0];
    ASSERT_NE(part->Voice, nullptr);
    EXPECT_EQ(part->Voice->volume, 40);
    EXPECT_EQ(part->SoundLoops, 1);

    ASSERT_TRUE(effet_->StartInstance(5));
    EXPECT_TRUE(part->Voice->IsPlaying());
    ASSERT_TRUE(effet_->PauseInstance(5));
    EXPECT_FALSE(part->Voice->IsPlaying());
    ASSERT_TRUE(effet_->ResumeInstance(5));
    EXPECT_TRUE(part->Voice->IsPlaying());
    // A looping sound stops with its part.
    ASSERT_TRUE(effet_->StopInstance(5));
    EXPECT_FALSE(part->Voice->IsPlaying());

    EXPECT_TRUE(effet_->RemoveInstance(5));
    // Removing the instance and deleting the group are separate calls. Once the group is deleted,
    // the bank no longer finds id 5 and SoundGroup is back to -1.
    effet_->DeleteSoundGroup();
    EXPECT_EQ(bank_->FindGroup(5), nullptr);
    EXPECT_EQ(effet_->SoundGroup, -1);
}

TEST_F(EffectSounds, ACharacterEffectsSoundPlaysWithIt) {
    Put("Effects/aura.ses",
        tools::SesText(fxtest::Script({fxtest::OneSecondGlow("a")}, {"fire"}, {tools::SesCall("a")})));
    tools::EffFile file;
    file.kind = "PERSO";
    // Volume 70 and loop flag 0: unlike the part's looping sound in the test above, this voice
    // must still be playing after StopInstance.
    file.persos = {{"aura", "hum", 70, 0}};
    PutEff("aura", file);
    effet_ = std::make_unique<CFXEffet>(nullptr, bank_.get(), "Effects\\", "aura");
    ASSERT_TRUE(effet_->LoadEff());
    ASSERT_TRUE(effet_->CreateLinked(8, character_.get(), nullptr, true, 100));
    CFXPerso *perso = effet_->Persos[0].second.get();
    ASSERT_NE(perso->Voice, nullptr);
    EXPECT_EQ(perso->Voice->volume, 70);
    ASSERT_TRUE(effet_->StartInstance(8));
    EXPECT_TRUE(perso->Voice->IsPlaying());
    // A sound that does not loop plays on after its effect stops.
    ASSERT_TRUE(effet_->StopInstance(8));
    EXPECT_TRUE(perso->Voice->IsPlaying());
}

} // namespace
