// The sounds the demo's characters make, against its voice lines: each cue, heard at its volume
// where its module hears characters at full level, stays at most half as loud as the voices, even
// when characters start it on the same sample, and none is a bare square wave; and every module
// the characters walk in hears their steps at about that full level, the hall as the courtyard.
#include "entities/entite.h"
#include "entities/objman.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "media/codec/vdq_adpcm.h"
#include "media/soundlib/sound_manager.h"
#include "platform/input_state.h"
#include "support/sound_support.h"
#include "tests/support/demo_cache.h"
#include "tests/support/demo_install.h"
#include "tests/support/demo_world.h"
#include "tests/support/test_support.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/demo_prologue.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kTenth = 2205; // a tenth of a second at 22050 Hz

// The RMS of the loudest tenth of a second of mono samples.
double LoudestTenth(const std::vector<int16_t> &samples) {
    double loudest = 0.0;
    for (size_t at = 0; at + kTenth <= samples.size(); at += kTenth / 5) {
        double sum = 0.0;
        for (size_t i = at; i < at + kTenth; ++i)
            sum += double(samples[i]) * double(samples[i]);
        loudest = std::max(loudest, std::sqrt(sum / double(kTenth)));
    }
    return loudest;
}

// Mono samples of a voice file, empty when it does not decode.
std::vector<int16_t> DecodeVoice(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Adpcm_Init(kAdpcmLibraryVersion);
    AdpcmStreamData stream;
    if (bytes.size() < kVdqHeaderSize || Adpcm_CheckFileSize(bytes.data(), bytes.size()) != kAdpcmOk ||
        Adpcm_OpenStream(bytes.data(), &stream) != kAdpcmOk || stream.total <= 0)
        return {};
    const size_t channels = stream.fStereo ? 2 : 1;
    std::vector<int16_t> pcm(size_t(stream.total) * channels);
    int16_t *out = pcm.data();
    int missing = 0;
    Adpcm_DecodeStream(&out, &stream, stream.total, &missing);
    std::vector<int16_t> mono(size_t(stream.total));
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = pcm[i * channels];
    return mono;
}

// The voices' level: the median over the demo's voice lines of each line's RMS, as they play (at
// full volume, the game's default).
double VoicesLevel() {
    test_support::TempDir root("tbo_demo_cue_voices");
    std::string error;
    EXPECT_TRUE(test_support::CopyDemoInstallation(root.Path(), error)) << error;
    std::vector<double> levels;
    for (const auto &entry : fs::recursive_directory_iterator(root.Path())) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() != "Voices")
            continue;
        const std::vector<int16_t> voice = DecodeVoice(entry.path());
        double sum = 0.0;
        for (int16_t s : voice)
            sum += double(s) * double(s);
        if (!voice.empty())
            levels.push_back(std::sqrt(sum / double(voice.size())));
    }
    EXPECT_GE(levels.size(), 10u);
    if (levels.empty())
        return 0.0;
    std::sort(levels.begin(), levels.end());
    return levels[levels.size() / 2];
}

// The linear gain of a cue's volume (0 to 100), as the sound library sets it.
double VolumeGain(int32_t volume) {
    return std::pow(10.0, double(CSoundManager::PercentToAttenuation(0, 100, volume)) / 2000.0);
}

// The volume of the hero type's cue a sound belongs to ("walk_H" is the hall's "walk").
int32_t CueVolume(const std::string &sound) {
    const std::string plain = sound.size() > 2 && sound.compare(sound.size() - 2, 2, "_H") == 0
                                  ? sound.substr(0, sound.size() - 2)
                                  : sound;
    for (const tools::EntityCfgType &type : tools::DemoEntityCfg().types)
        if (type.name == "Hero\\hero")
            for (const tools::EntityCfgSound &cue : type.sounds)
                if (cue.sound == plain)
                    return cue.volume;
    return -1;
}

struct CueCase {
    const char *sound;
    // How many characters may start it on the same sample: a state cue starts when each walker
    // starts walking (two set off together); a breath is tried on one beat by every character of a
    // module, each with a chance of one in five, and the plain holds a cast of nine: more than five
    // at once hardly ever happens.
    int together;
};

class DemoCharacterCue : public ::testing::TestWithParam<CueCase> {};

TEST_P(DemoCharacterCue, IsAtMostHalfAsLoudAsTheVoicesAndNoBareSquareWave) {
    const CueCase &c = GetParam();
    static const double voices = VoicesLevel();
    ASSERT_GT(voices, 1000.0) << "the voice lines are not heard";
    const std::vector<int16_t> samples = tools::DemoCueSamples(c.sound);
    ASSERT_GE(samples.size(), kTenth);
    const int32_t volume = CueVolume(c.sound);
    ASSERT_GT(volume, 0) << "not one of the hero type's cues";
    // Started together, the same samples add up.
    const double heard = c.together * LoudestTenth(samples) * VolumeGain(volume);
    EXPECT_LE(heard, 0.5 * voices) << c.together << " at once against the voices' " << voices;
    EXPECT_GT(heard, 0.05 * voices) << "hardly heard";
    // A square wave sits at its peak on every sample.
    int32_t peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(int32_t(s)));
    const auto atPeak = std::count_if(samples.begin(), samples.end(),
                                      [&](int16_t s) { return std::abs(int32_t(s)) >= peak * 9 / 10; });
    EXPECT_LT(double(atPeak), 0.02 * double(samples.size())) << "a bare square wave";
}

INSTANTIATE_TEST_SUITE_P(Table, DemoCharacterCue,
                         ::testing::Values(CueCase{"walk", 2}, CueCase{"walk_H", 2}, CueCase{"breath", 5},
                                           CueCase{"breath_H", 5}),
                         [](const auto &info) {
                             std::string name = info.param.sound;
                             std::replace(name.begin(), name.end(), '_', 'x');
                             return name;
                         });

// A module in which the characters walk: a character walks from one of its boxes, seen by the
// module's camera, with the module's own sounds silenced.
struct ModuleCase {
    const char *name;
    int32_t landscape;
    int32_t area;
    int32_t character;
    int32_t box;
    std::vector<int32_t> decorSounds;
};

class DemoModuleHearsSteps : public test_support::DemoWorldTest,
                             public ::testing::WithParamInterface<ModuleCase> {
protected:
    // A driver with 3D: the characters' cues are heard from where they stand.
    void OpenSound() override { ASSERT_TRUE(sound_support::OpenTestSound(true)); }
    void CloseSound() override { sound_support::CloseTestSound(); }
};

TEST_P(DemoModuleHearsSteps, AtAboutTheStepsFullLevel) {
    const ModuleCase &c = GetParam();
    ASSERT_TRUE(world_->LoadLandscape(c.landscape, true));
    int32_t area = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    if (area != c.area) {
        ASSERT_TRUE(world_->EnterArea(c.area, false, false));
    }
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    ASSERT_EQ(area, c.area);
    for (int32_t sound : c.decorSounds)
        world_->decMan->SetDecorSoundEnabled(sound, false);
    ObjMan &objMan = *world_->objMan;
    ASSERT_TRUE(objMan.AddPerso(c.character, c.box, c.area, -1));
    Entite *walker = objMan.FindEntity(c.character);
    ASSERT_NE(walker, nullptr);

    // Two seconds of walking, a frame every tenth of a second, after the walk has begun.
    std::vector<int16_t> loud; // the louder channel of each output frame
    for (int frame = 0; frame < 25; ++frame) {
        objMan.PostEvent(1, c.character); // what the up key posts for the player
        now_ += 0.1;
        ASSERT_GE(world_->Update(), 0);
        const std::vector<int16_t> out = sound_support::MixTestSound(kTenth);
        if (frame < 5)
            continue;
        for (size_t i = 0; i < kTenth; ++i)
            loud.push_back(std::abs(out[2 * i]) > std::abs(out[2 * i + 1]) ? out[2 * i] : out[2 * i + 1]);
    }
    ASSERT_STREQ(walker->stateName.Text(), "walk");
    // The module's step sound ("walk" or its ground's variant) at the cue's volume, as a 2D
    // driver would play it.
    double full = 0.0;
    for (const char *sound : {"walk", "walk_H"})
        full = std::max(full, LoudestTenth(tools::DemoCueSamples(sound)) * VolumeGain(CueVolume(sound)));
    const double heard = LoudestTenth(loud);
    EXPECT_GE(heard, 0.5 * full) << "the steps in " << c.name << ": " << heard << " against " << full;
    EXPECT_LE(heard, 1.5 * full) << "the steps in " << c.name << ": " << heard << " against " << full;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DemoModuleHearsSteps,
    ::testing::Values(ModuleCase{"Plain", tools::kDemoPrologueQuest, tools::kDemoPrologueArea, 425, 1, {1}},
                      ModuleCase{"Courtyard", tools::kDemoQuestLandscape, 112, tools::kDemoHeroId, 1, {5}},
                      ModuleCase{
                          "CourtyardFarSide", tools::kDemoQuestLandscape, 112, tools::kDemoHeroId, 4, {5}},
                      ModuleCase{"Hall", tools::kDemoQuestLandscape, 1, tools::kDemoHeroId, 1, {3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
