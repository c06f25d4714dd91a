// Entity sound cues: the groups and voices made from the family, type and definition cues, the
// environment letter of the module, and the choice of voices each update.
#include "entities/entite_sounds.h"

#include "entities/entity_script.h"
#include "framework/random.h"
#include "framework/utf8.h"
#include "media/sound_bank.h"
#include "place_fixture.h"
#include "tools/wav_writer.h"

namespace {

using placetest::PlaceFixture;
using tools::EntityCfgSound;

// Kinds of the configuration's sound lines.
constexpr int32_t kGlob = 0, kGlobEx = 1, kStat = 2, kStatEx = 3, kSync = 4;

EntityCfgSound Cue(int32_t kind, uint32_t voice, const char *sound, uint32_t probability = 100,
                   uint32_t period = 0, const char *state = "") {
    EntityCfgSound cue;
    cue.kind = kind;
    cue.voiceId = voice;
    cue.sound = sound;
    cue.probability = probability;
    cue.period = period;
    cue.state = state;
    return cue;
}

class EntitySounds : public PlaceFixture {
protected:
    // A mono sound of samples 1000, 2000, ... at the output rate.
    void PutSound(const std::string &name, size_t count = 8) {
        std::vector<int16_t> samples;
        for (size_t i = 0; i < count; ++i)
            samples.push_back(static_cast<int16_t>(1000 * (i + 1)));
        root_.Put("Objets/Sons/" + name + ".wav", tools::EncodeWav16(tools::WavFormat{}, samples));
    }
    // The crate type with these cues; definition "Objet" (id 200) of it.
    void StartWithCrateCues(const std::vector<EntityCfgSound> &cues, const std::string &decor = "") {
        tools::EntityCfg cfg = placetest::BaseConfiguration();
        cfg.types[1].sounds = cues;
        cfg.definitions.push_back(placetest::Definition("Objet", 200, "crate"));
        Start(cfg,
              placetest::DecorScript(decor, "AENV 1\nSNDDIST 300 6000\n", "AENV 7\n", "SNDDIST 200 3200\n"));
    }
    // An entity of the definition, kept by the test (never handed to the manager's lists).
    Entite *Create(int32_t definitionId, int32_t instanceId = 3) {
        Entite *entity =
            objMan_->CreateEntity(definitionId, decMan_->FindPositionBox(2, -1), area_, instanceId);
        if (entity)
            created_.emplace_back(entity);
        return entity;
    }
    void TearDown() override {
        // Their sound groups live in the manager's bank: they go first.
        created_.clear();
        PlaceFixture::TearDown();
    }
    std::vector<std::unique_ptr<Entite>> created_;
    CSndGroup *Group(int32_t id) { return objMan_->soundBank->FindGroup(id); }
    CSndVoice3D *Voice(int32_t groupId, int32_t voiceId) {
        CSndGroup *group = Group(groupId);
        return group ? static_cast<CSndVoice3D *>(group->voices.FindById(voiceId)) : nullptr;
    }
    std::vector<std::string> VoiceNames(int32_t groupId) {
        std::vector<std::string> names;
        if (CSndGroup *group = Group(groupId))
            for (CNamedObject *voice = group->voices.GetHead(); voice; voice = voice->next)
                names.push_back(voice->GetName());
        return names;
    }
};

TEST_F(EntitySounds, EntityThreeAndItsAlterEgoNumberTheirGroupsFromTheirBase) {
    OpenSound(true);
    for (const char *name : {"hum", "step_H", "step", "idle", "a", "b", "walkrnd", "go", "done"})
        PutSound(name);
    tools::EntityCfg cfg = placetest::BaseConfiguration();
    cfg.families[0].sounds = {Cue(kGlob, 1, "hum")};
    cfg.types[0].sounds = {Cue(kGlobEx, 2, "a", 30), Cue(kStat, 3, "step", 100, 0, "walk"),
                           Cue(kStat, 4, "idle", 100, 0, "pause"),
                           Cue(kStatEx, 5, "walkrnd", 100, 0, "walk")};
    cfg.definitions.push_back(placetest::Definition("Ombre", 101, "hero"));
    cfg.definitions.push_back(placetest::Definition("Heros", 100, "hero"));
    cfg.definitions.back().alter = 101;
    cfg.definitions.back().sounds = {Cue(kGlobEx, 6, "b", 20), Cue(kStat, 7, "step", 50, 2, "walk"),
                                     Cue(kSync, 8, "go", 100, 0, "walk"),
                                     Cue(kSync, 9, "done", 100, 0, "walk")};
    cfg.definitions.back().sounds[2].atStart = 1;
    Start(cfg, placetest::DecorScript(""));
    ASSERT_TRUE(objMan_->AddPerso(100, 2, area_, 3));
    Entite *hero = objMan_->GetPlayer();
    ASSERT_NE(hero, nullptr);
    // The alter ego was made first, without the flag; the entity standing in for it has it.
    auto *alterEgo = static_cast<Entite *>(objMan_->lists[kListAlterEgos].GetHead());
    ASSERT_NE(alterEgo, nullptr);
    EXPECT_EQ(alterEgo->soundIdBase, 6000);
    EXPECT_EQ(hero->soundIdBase, 7000);

    // The alter ego's type cues only; the entity adds its definition's.
    EXPECT_EQ(VoiceNames(6000), (std::vector<std::string>{"hum"}));
    EXPECT_EQ(VoiceNames(6001), (std::vector<std::string>{"a"}));
    EXPECT_EQ(VoiceNames(6100), (std::vector<std::string>{"step_H"}));
    EXPECT_EQ(VoiceNames(6101), (std::vector<std::string>{"idle"}));
    EXPECT_EQ(Group(6102), nullptr);
    EXPECT_EQ(VoiceNames(6200), (std::vector<std::string>{"walkrnd"}));
    EXPECT_EQ(VoiceNames(6300), (std::vector<std::string>{}));
    EXPECT_EQ(VoiceNames(6301), (std::vector<std::string>{}));

    EXPECT_EQ(VoiceNames(7000), (std::vector<std::string>{"hum"}));
    EXPECT_EQ(VoiceNames(7001), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(VoiceNames(7100),
              (std::vector<std::string>{"step_H", "step_H"})); // "walk" first appeared first
    EXPECT_EQ(VoiceNames(7101), (std::vector<std::string>{"idle"}));
    EXPECT_EQ(VoiceNames(7200), (std::vector<std::string>{"walkrnd"}));
    EXPECT_EQ(VoiceNames(7300), (std::vector<std::string>{"go"}));
    EXPECT_EQ(VoiceNames(7301), (std::vector<std::string>{"done"}));
    EXPECT_STREQ(Group(7000)->GetName(), "Heros");
    EXPECT_STREQ(Group(7100)->GetName(), "walk");

    // Random members take consecutive ranges of the group's total.
    ASSERT_NE(hero->soundCueGroup, nullptr);
    EXPECT_EQ(hero->soundCueGroup->total, 50);
    auto *b = static_cast<CEntitySoundCue *>(Voice(7001, 6)->cue.get());
    EXPECT_EQ(b->rangeStart, 30);
    EXPECT_EQ(b->rangeEnd, 50);
    // The default distances: minimum = 30 / 32.
    EXPECT_FLOAT_EQ(Voice(7000, 1)->record->params.minDistance, 30.0f / 32.0f);

    // Removing the entity deletes its groups, and its alter ego's with it.
    EXPECT_TRUE(objMan_->RemoveEntity(kListCharacters, 3));
    EXPECT_EQ(objMan_->soundBank->groups.GetCount(), 0);
    EXPECT_EQ(objMan_->soundBank->buffers.GetCount(), 0);
}

// The entity bank has no fallback folder, and a bank reads its primary folder quietly: a missing
// sound shows no warning.
TEST_F(EntitySounds, ACueWithoutEitherSoundIsSkipped) {
    OpenSound(true);
    PutSound("hum");
    StartWithCrateCues({Cue(kGlob, 1, "absent"), Cue(kGlob, 2, "hum")});
    ClearBoxes();
    ASSERT_NE(Create(200), nullptr);
    EXPECT_EQ(VoiceNames(6000), (std::vector<std::string>{"hum"}));
    EXPECT_EQ(Boxes(), "");
}

struct RandomDraw {
    int32_t draw;
    int32_t playing; // voice id, 0 for none
};

class RandomGroupDraws : public EntitySounds, public ::testing::WithParamInterface<RandomDraw> {};

// The seed whose first draw over the given scale is the value wanted.
uint32_t SeedForDraw(int32_t wanted, float scale) {
    for (uint32_t seed = 1;; ++seed) {
        EngineSrand(seed);
        if (static_cast<int32_t>(static_cast<float>(EngineRand()) / 32767.0f * scale) == wanted)
            return seed;
    }
}

TEST_P(RandomGroupDraws, PickTheMemberWhoseRangeHoldsTheDraw) {
    OpenSound(false);
    PutSound("a");
    PutSound("b");
    StartWithCrateCues({Cue(kGlobEx, 1, "a", 30), Cue(kGlobEx, 2, "b", 20)});
    Entite *crate = Create(200);
    ASSERT_NE(crate, nullptr);
    EngineSrand(SeedForDraw(GetParam().draw, 99.0f));
    crate->StepSounds(1.5); // the first second of the group's silence is over
    for (int32_t id : {1, 2})
        EXPECT_EQ(Voice(6001, id)->IsPlaying(), id == GetParam().playing) << id;
    EXPECT_EQ(crate->soundCueGroup->current, GetParam().playing ? GetParam().playing : -1);
}

INSTANTIATE_TEST_SUITE_P(Table, RandomGroupDraws,
                         ::testing::Values(RandomDraw{0, 1}, RandomDraw{29, 1}, RandomDraw{30, 2},
                                           RandomDraw{49, 2}, RandomDraw{50, 0}, RandomDraw{98, 0}));

TEST_F(EntitySounds, ACertainCueWithoutPeriodLoopsFromTheFirstUpdateAndIsNeverRestarted) {
    OpenSound(false);
    PutSound("hum", 4);
    StartWithCrateCues({Cue(kGlob, 1, "hum")});
    Entite *crate = Create(200);
    CSndVoice3D *hum = Voice(6000, 1);
    ASSERT_TRUE(hum->IsPlaying()); // the set-up's own update
    const int32_t instance = hum->instance;
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{1000, 1000, 2000, 2000, 3000, 3000}));
    crate->StepSounds(0.1);
    crate->StepSounds(0.1);
    EXPECT_EQ(hum->instance, instance);
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{4000, 4000, 1000, 1000})); // on where it was, looping
}

TEST_F(EntitySounds, AnUncertainCueIsTriedOnceEveryPeriodOfSilence) {
    OpenSound(false);
    PutSound("tick", 2);
    StartWithCrateCues({Cue(kGlob, 1, "tick", 50, 4)});
    Entite *crate = Create(200);
    CSndVoice3D *tick = Voice(6000, 1);
    EngineSrand(77);
    std::vector<int32_t> sequence;
    for (int i = 0; i < 4; ++i)
        sequence.push_back(EngineRand());
    EngineSrand(77);
    int32_t draws = 0;
    for (int second = 1; second <= 12; ++second) {
        crate->StepSounds(1.0);
        // Whether the try played the cue or not, the sound is over before the next second.
        Mix(4);
        EXPECT_FALSE(tick->IsPlaying());
        if (second % 4 == 0)
            ++draws;
    }
    // The generator has moved on by one draw per try, and by nothing else.
    EXPECT_EQ(EngineRand(), sequence[draws]);
    EXPECT_EQ(draws, 3);
}

TEST_F(EntitySounds, ALoopingStartCueStopsWhenTheStateChangesToAnotherName) {
    OpenSound(false);
    PutSound("go", 4);
    tools::EntityCfg cfg = placetest::BaseConfiguration();
    cfg.types[0].sounds = {Cue(kSync, 1, "go", 100, 0, "walk")};
    cfg.types[0].sounds[0].atStart = 1;
    cfg.types[0].sounds[0].loop = 1;
    cfg.definitions.push_back(placetest::Definition("Heros", 100, "hero"));
    Start(cfg, placetest::DecorScript(""));
    Entite *hero = Create(100);
    ASSERT_NE(hero, nullptr);
    // Stepped in its own update, as the manager's collision pass would.
    hero->ColDec = 0;
    CSndVoice3D *go = Voice(6300, 1);
    hero->QueueEvent(1); // "avancer"
    hero->Update(0.1);
    ASSERT_STREQ(hero->stateName.Text(), "walk");
    EXPECT_TRUE(go->IsPlaying());
    Mix(10);
    EXPECT_TRUE(go->IsPlaying()); // looping
    hero->Update(0.1);
    EXPECT_TRUE(go->IsPlaying()); // the state has not changed
    hero->Update(2.0);            // the walk ends without a new event: back to "pause"
    ASSERT_STREQ(hero->stateName.Text(), "pause");
    EXPECT_FALSE(go->IsPlaying());
}

TEST_F(EntitySounds, AModuleOfAnotherEnvironmentRebuildsTheVoicesWithItsLetter) {
    OpenSound(true);
    for (const char *name : {"step", "step_H", "step_T"})
        PutSound(name);
    // Module 4: environment 0 (H), default distances; 5: environment 1 (T), 3 to 60; 6:
    // environment 7, no letter; 7: environment 0, 2 to 32.
    StartWithCrateCues({Cue(kGlob, 1, "step", 50, 5)});
    Entite *crate = Create(200);
    EXPECT_EQ(VoiceNames(6000), (std::vector<std::string>{"step_H"}));
    CSndVoice3D *before = Voice(6000, 1);

    crate->SetModule(7); // the same environment: distances only
    EXPECT_EQ(Voice(6000, 1), before);
    EXPECT_FLOAT_EQ(before->record->params.minDistance, 32.0f / 32.0f);

    crate->SetModule(5);
    EXPECT_EQ(VoiceNames(6000), (std::vector<std::string>{"step_T"}));
    EXPECT_FLOAT_EQ(Voice(6000, 1)->record->params.minDistance, 60.0f / 32.0f);
    EXPECT_EQ(crate->soundEnvironment, 1);

    crate->SetModule(6); // no letter for 7: the plain name, nothing read past the letters
    EXPECT_EQ(VoiceNames(6000), (std::vector<std::string>{"step"}));
    EXPECT_EQ(objMan_->soundBank->groups.GetCount(), 3); // base, start and end, once each
}

TEST_F(EntitySounds, DeactivatingStopsEveryGroup) {
    OpenSound(false);
    PutSound("hum");
    StartWithCrateCues({Cue(kGlob, 1, "hum")});
    Entite *crate = Create(200);
    ASSERT_TRUE(Voice(6000, 1)->IsPlaying());
    crate->SetActive(0);
    EXPECT_FALSE(Voice(6000, 1)->IsPlaying());
}

TEST_F(EntitySounds, WithoutASoundBankNothingIsMade) {
    PutSound("hum");
    StartWithCrateCues({Cue(kGlob, 1, "hum")}); // the device is closed: no bank
    Entite *crate = Create(200);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(objMan_->soundBank, nullptr);
    crate->StepSounds(1.0);
    crate->StopSounds();
    crate->SetModule(5);
    crate->DeleteSounds();
    EXPECT_EQ(crate->soundsSetUp, 0);
}

} // namespace
