/*
 * Checks how a decor module turns the sound lines of its script block into voices, and when those
 * voices play. Both fixtures write a small script, constant-level sound files and a model
 * database, load the script, and build a module on request. A test opens the driver before it
 * loads the module, because a module loaded without one gets no sound bank. It then drives
 * UpdateSounds, SetSoundEnabled and SetActive by hand. Ambient ASND lines come first, box sounds
 * placed at model nodes second.
 */
#include "world/dec_module.h"

#include "media/sound_fixture.h"
#include "tools/db_writer.h"
#include "world/decor_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

class DecModuleSounds : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        SetBigFileMode(false);
        dir_.Put("Q001.sdc", "SCRIPT_DECOR\n"
                             "SECTION ZINTER\n"
                             "[def, 0]\n"
                             "ID 5\n"
                             "[mod, 1]\n"
                             "FILE \"m1\"\n"
                             "IN 1 1 0\n"
                             "MASTERVOL 50 80\n"
                             "ASND 1 100 100 0 1 \"loop\"\n"
                             "ASND 2 99 100 3 1 \"tick\"\n"
                             "ASND 3 100 100 0 0 \"off\"\n"
                             "ASND 4 100 100 0 1 \"nofile\"\n"
                             "SECTION END\n");
        for (const char *name : {"loop", "tick", "off"})
            dir_.Put(std::string("Decor/Sound/") + name + ".wav", soundtest::ConstantWav(22050, 1000));
        tools::DbFile model;
        DbNode box;
        box.name = "P001";
        model.nodes.push_back({"P001", 11, box});
        dir_.Put("Decor/m1.db", tools::BuildDbFile(model));
        script_ = std::make_unique<CDecorScript>("Q001.sdc");
        ASSERT_TRUE(script_->Load());
    }

    // Call this after OpenDriver when voices are wanted. The caller owns the module, while the
    // script stays with the fixture and outlives it. EXPECT_TRUE is used because ASSERT_TRUE
    // cannot stand in a function that returns a value.
    std::unique_ptr<CDecModule> LoadModule() {
        auto module =
            std::make_unique<CDecModule>("m1", "Decor\\", 1, DECOR_SECTION_ZINTER, 5, script_.get());
        EXPECT_TRUE(module->Load(nullptr));
        return module;
    }

    static CDecorSoundCue *Cue(CSndVoice *voice) { return static_cast<CDecorSoundCue *>(voice->cue.get()); }

    std::unique_ptr<CDecorScript> script_;
};

TEST_F(DecModuleSounds, AmbientVolumesAreScaledByIntegerDivision) {
    OpenDriver(false);
    auto module = LoadModule();
    ASSERT_NE(module->soundBank2D, nullptr);
    // The line whose file is missing makes no voice and no warning.
    EXPECT_EQ(module->soundBank2D->voices.GetCount(), 3);
    EXPECT_EQ(module->FindVoice(4), nullptr);
    EXPECT_EQ(Cue(module->FindVoice(1))->volume, 50);
    EXPECT_EQ(Cue(module->FindVoice(2))->volume, 49);
    EXPECT_EQ(module->volumeScale3D, 80);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(DecModuleSounds, WithoutAnOpenDriverTheModuleHasNoVoices) {
    auto module = LoadModule();
    EXPECT_EQ(module->soundBank2D, nullptr);
    // MASTERVOL is read with or without a driver: the bank is missing, yet the 2D scale still
    // holds 50.
    EXPECT_EQ(module->volumeScale2D, 50);
}

TEST_F(DecModuleSounds, PermanentSoundsLoopFromTheFirstUpdateAndRandomOnesWaitWholeSeconds) {
    OpenDriver(false);
    auto module = LoadModule();
    CSndVoice *loop = module->FindVoice(1);
    CSndVoice *tick = module->FindVoice(2);
    CSndVoice *off = module->FindVoice(3);

    module->UpdateSounds(0.0);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_EQ(Cue(loop)->playing, 1);
    EXPECT_FALSE(tick->IsPlaying());
    EXPECT_FALSE(off->IsPlaying());

    module->UpdateSounds(2.9); // 2.9 seconds gathered
    EXPECT_FALSE(tick->IsPlaying());
    module->UpdateSounds(3.1); // 3.1 seconds: chance 100 always plays
    EXPECT_TRUE(tick->IsPlaying());
    EXPECT_EQ(Cue(tick)->playing, 1);
    // Starting the sound clears its gathered time, so the next wait counts from zero again.
    EXPECT_EQ(Cue(tick)->elapsed, 0.0);
}

TEST_F(DecModuleSounds, EnablingAPermanentSoundStartsItAndDisablingStopsIt) {
    OpenDriver(false);
    auto module = LoadModule();
    CSndVoice *off = module->FindVoice(3);
    module->UpdateSounds(1.0);
    EXPECT_FALSE(off->IsPlaying());
    EXPECT_TRUE(module->SetSoundEnabled(3, true));
    // The update above left the disabled loop silent, so this start comes from SetSoundEnabled
    // itself, with no further update.
    EXPECT_TRUE(off->IsPlaying());
    EXPECT_TRUE(module->SetSoundEnabled(3, false));
    EXPECT_FALSE(off->IsPlaying());
    EXPECT_EQ(Cue(off)->playing, 0);
    EXPECT_FALSE(module->SetSoundEnabled(9, true));
}

TEST_F(DecModuleSounds, DeactivationStopsEveryVoiceAndTheNextUpdateRestartsLoops) {
    OpenDriver(false);
    auto module = LoadModule();
    module->SetActive(true);
    module->UpdateSounds(0.0);
    CSndVoice *loop = module->FindVoice(1);
    ASSERT_TRUE(loop->IsPlaying());
    module->SetActive(false);
    EXPECT_FALSE(loop->IsPlaying());
    module->SetActive(true);
    module->UpdateSounds(0.1);
    EXPECT_TRUE(loop->IsPlaying());
}

} // namespace

namespace {

// Box sounds on a 3D driver: each voice is placed at its box and heard from there.
class DecModuleBoxSounds : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        SetBigFileMode(false);
        // The second argument of a box sound picks its node: BSND 1 sits at P001, BSNDD 2 at P002.
        // BSNDD ends with two distances of its own, which replace those of SNDDIST.
        dir_.Put("Q001.sdc", "SCRIPT_DECOR\n"
                             "SECTION ZINTER\n"
                             "[def, 0]\n"
                             "ID 5\n"
                             "[mod, 1]\n"
                             "FILE \"m1\"\n"
                             "IN 10 3 0\n"
                             "SNDDIST 100 3200\n"
                             "BSND 1 1 100 100 0 1 \"right\"\n"
                             "BSNDD 2 2 100 100 0 1 \"left\" 50 6400\n"
                             "SECTION END\n");
        dir_.Put("Decor/Sound/right.wav", soundtest::ConstantWav(22050, 1000));
        dir_.Put("Decor/Sound/left.wav", soundtest::ConstantWav(22050, 3000));
        tools::DbFile model;
        for (const auto &[name, x] :
             {std::pair<const char *, float>{"P001", 0.5f}, {"P002", -0.5f}, {"P003", 0.0f}}) {
            DbNode box;
            box.name = name;
            box.position = Vec3(x, 0.0f, 0.0f);
            model.nodes.push_back({name, 11, box});
        }
        dir_.Put("Decor/m1.db", tools::BuildDbFile(model));
        script_ = std::make_unique<CDecorScript>("Q001.sdc");
        ASSERT_TRUE(script_->Load());
    }

    std::unique_ptr<CDecModule> LoadModule() {
        auto module =
            std::make_unique<CDecModule>("m1", "Decor\\", 1, DECOR_SECTION_ZINTER, 5, script_.get());
        EXPECT_TRUE(module->Load(nullptr));
        return module;
    }
    // Gives null both for an unknown id and for a voice that is not a 3D one.
    static CSndVoice3D *Voice(CDecModule &module, int32_t id) {
        return dynamic_cast<CSndVoice3D *>(module.FindVoice(id));
    }

    std::unique_ptr<CDecorScript> script_;
};

TEST_F(DecModuleBoxSounds, VoicesTakeTheirBoxPositionAndTheirLinesDistances) {
    OpenDriver(true);
    auto module = LoadModule();
    ASSERT_NE(module->soundBank3D, nullptr);
    CSndVoice3D *right = Voice(*module, 1);
    CSndVoice3D *left = Voice(*module, 2);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right->record, nullptr);
    ASSERT_NE(left->record, nullptr);
    EXPECT_FLOAT_EQ(right->record->params.position.x, 0.5f);
    EXPECT_FLOAT_EQ(left->record->params.position.x, -0.5f);
    // The voice keeps maximum / 32 as its minimum: SNDDIST's 32, the line's own 64.
    EXPECT_FLOAT_EQ(right->record->params.minDistance, 1.0f);
    EXPECT_FLOAT_EQ(left->record->params.minDistance, 2.0f);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(DecModuleBoxSounds, PermanentBoxSoundsAreHeardFromTheirBoxesUntilDeactivation) {
    OpenDriver(true);
    auto module = LoadModule();
    module->SetActive(true);
    module->UpdateSounds(0.0);
    ASSERT_TRUE(Voice(*module, 1)->IsPlaying());
    ASSERT_TRUE(Voice(*module, 2)->IsPlaying());
    // P001 lies at x 0.5 and P002 at -0.5, so the 3000 of voice 2 fills the left channel and the
    // 1000 of voice 1 the right. Both lie nearer than their minimum distances, 1 and 2, so neither
    // level drops.
    EXPECT_EQ(Mix(1), Stereo(1, 3000, 1000));

    module->SetActive(false);
    EXPECT_FALSE(Voice(*module, 1)->IsPlaying());
    EXPECT_FALSE(Voice(*module, 2)->IsPlaying());
    // A stopped voice still fades out, so that stretch is mixed away before silence is expected.
    MixTheFade();
    EXPECT_EQ(Mix(1), Stereo(1, 0, 0));
}

TEST_F(DecModuleBoxSounds, OnATwoDimensionalDriverBoxSoundsPlayUnplaced) {
    OpenDriver(false);
    auto module = LoadModule();
    ASSERT_NE(Voice(*module, 1), nullptr);
    // The voice is still of the 3D class but has no record to hold a position, so both sides get
    // 1000 + 3000 = 4000.
    EXPECT_EQ(Voice(*module, 1)->record, nullptr);
    module->UpdateSounds(0.0);
    EXPECT_EQ(Mix(1), Stereo(1, 4000, 4000));
}

} // namespace
