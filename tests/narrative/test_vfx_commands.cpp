// VFX and SND commands on the demo courtyard: effects placed, floating and linked to a companion's
// frame, scenario sounds, and the script stream while streaming is off.
#include "adventure/adv_objects.h"
#include "adventure/perso.h"
#include "command_fixture.h"
#include "entities/objman.h"

#include <string>

namespace {

using narrative_test::CommandTest;

constexpr int32_t kVfxDomain = 12;
constexpr int32_t kSndDomain = 15;
constexpr int32_t kGlow = tools::kDemoGlowFxId;
constexpr int32_t kAura = tools::kDemoAuraFxId;
constexpr int32_t kCompanion = tools::kDemoCompanionId;

class VfxCommandTest : public CommandTest {
protected:
    ObjMan &Objects() { return *world_->objMan; }
    // Frames until the effect has finished; false when it never does.
    bool RunUntilDone(int32_t effect) {
        for (int32_t frame = 0; frame < 300; ++frame) {
            if (Objects().IsFXDone(effect))
                return true;
            Frame(0.1);
        }
        return false;
    }
    const CAdvFX *Placed(int32_t effect) const {
        return static_cast<const CAdvFX *>(engine_->FXLinker.FindAnywhere(effect));
    }
    bool Floating(int32_t scope, int32_t effect) const {
        return engine_->FloatFX[scope].FindById(effect) != nullptr;
    }
};

TEST_F(VfxCommandTest, EveryEffectAndSoundRowHasABody) {
    for (const int32_t domain : {kVfxDomain, kSndDomain}) {
        for (const CObjList *list : {&tables_.values[domain], &tables_.statements[domain]}) {
            ASSERT_GT(list->GetCount(), 0) << domain;
            for (CNamedObject *node = list->GetHead(); node; node = node->next)
                EXPECT_TRUE(static_cast<CExternCommand *>(node)->IsBuilt())
                    << static_cast<CExternCommand *>(node)->GetDomain() << " " << node->GetName();
        }
    }
}

// Only effects placed at a box have a done flag: a floating effect or a character's own one is
// never done, even once it has run to its end.
TEST_F(VfxCommandTest, FloatingAndCharacterEffectsAreNeverDoneEvenAfterTheyFinished) {
    EXPECT_EQ(Run("VFX LOADFLOAT(1)", 1), 0);
    ASSERT_TRUE(Floating(1, kGlow));
    // START reaches placed and character effects only; the floating one is started directly.
    ASSERT_TRUE(Objects().StartFX(kGlow));
    EXPECT_EQ(Run("VFX LOAD(2, 600, 0)"), 0);
    EXPECT_EQ(Run("VFX START(2)"), 0);
    for (const int32_t effect : {kGlow, kAura}) {
        ASSERT_TRUE(RunUntilDone(effect)) << effect;
        EXPECT_EQ(Value("VFX DONE(" + std::to_string(effect) + ")"), 0) << effect;
    }
}

TEST_F(VfxCommandTest, APlacedEffectThatFinishedIsDoneOnceItsAreaIsLeft) {
    // The script's section has entered the courtyard, as it does before acting in it.
    ASSERT_TRUE(engine_->SetArea(tools::kDemoQuestArea));
    EXPECT_EQ(Run("VFX LOADBOX(1, 4, 112, 1)"), 0);
    ASSERT_NE(Placed(kGlow), nullptr);
    EXPECT_TRUE(Placed(kGlow)->Active);
    EXPECT_EQ(Run("VFX START(1)"), 0);
    ASSERT_TRUE(RunUntilDone(kGlow));
    ASSERT_TRUE(engine_->SetArea(tools::kDemoQuestHallArea));
    EXPECT_EQ(Value("VFX DONE(1)"), 1);
    EXPECT_EQ(Value("VFX PAUSED(1)"), 0);
}

TEST_F(VfxCommandTest, PausingAPlacedEffectIsSeenByPausedUntilItResumes) {
    Run("VFX LOADBOX(1, 4, 112, 1)");
    Run("VFX START(1)");
    Run("VFX PAUSE(1)");
    EXPECT_EQ(Value("VFX PAUSED(1)"), 1);
    Run("VFX RESUME(1)");
    EXPECT_EQ(Value("VFX PAUSED(1)"), 0);
    Run("VFX UNLOAD(1)");
    EXPECT_EQ(Placed(kGlow), nullptr);
    EXPECT_FALSE(Objects().IsFXLoaded(kGlow));
}

TEST_F(VfxCommandTest, LinkingTakesOnlyAFloatingEffect) {
    // Placed at a box, not floating: the link does nothing.
    Run("VFX LOADBOX(1, 4, 112, 1)");
    EXPECT_EQ(Run("VFX LINK(1, 600, \"spine\")"), 0);
    EXPECT_EQ(engine_->FindPerso(kCompanion)->LinkedFX.GetCount(), 0);
    ASSERT_NE(Placed(kGlow), nullptr);
    Run("VFX UNLOAD(1)");

    // Floating: it leaves the floating effects and is recorded on the frame with its scope.
    Run("VFX LOADFLOAT(1)", 1);
    Run("VFX LINK(1, 600, \"spine\")");
    EXPECT_FALSE(Floating(1, kGlow));
    const CNamedObject *link = engine_->FindPerso(kCompanion)->LinkedFX.FindById(kGlow);
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->GetName(), "spine");
    EXPECT_EQ(link->key, 1);

    // Unlinked, it floats again in the scope the link had.
    Run("VFX UNLINK(1, 600)");
    EXPECT_TRUE(Floating(1, kGlow));
    EXPECT_EQ(engine_->FindPerso(kCompanion)->LinkedFX.GetCount(), 0);
}

struct FlagCase {
    const char *reference;
    bool expected;
};

// LOADBOX's active flag is yes only for 1; LOADLINK hands its start on as written.
TEST_F(VfxCommandTest, FlagArgumentsFollowTheirOwnRule) {
    const FlagCase boxes[] = {{"VFX LOADBOX(1, 4, 112, 1)", true},
                              {"VFX LOADBOX(1, 4, 112, 2)", false},
                              {"VFX LOADBOX(1, 4, 112, -1)", false}};
    for (const FlagCase &row : boxes) {
        Run(row.reference);
        ASSERT_NE(Placed(kGlow), nullptr) << row.reference;
        EXPECT_EQ(Placed(kGlow)->Active, row.expected) << row.reference;
        Run("VFX UNLOAD(1)");
    }
    const FlagCase links[] = {{"VFX LOADLINK(1, 600, \"spine\", 2)", true},
                              {"VFX LOADLINK(1, 600, \"spine\", 0)", false}};
    for (const FlagCase &row : links) {
        Run(row.reference);
        Perso *companion = engine_->FindPerso(kCompanion);
        const auto *link = static_cast<const CLinkedFXNode *>(companion->LinkedFX.FindById(kGlow));
        ASSERT_NE(link, nullptr) << row.reference;
        EXPECT_EQ(link->Started, row.expected) << row.reference;
        Run("VFX UNLINK(1, 600)");
        EXPECT_EQ(companion->LinkedFX.GetCount(), 0) << row.reference;
    }
}

TEST_F(VfxCommandTest, AMissingTextOrUnknownIdsChangeNothing) {
    const char *const references[] = {
        "VFX LINK(1, 600, 5)",      "VFX LOADLINK(2, 600, 0, 1)", "SND LOAD2D(0, 5)",
        "SND LOAD3D(0, 5, 1, 112)", "SND STREAM2D(0, 80)",        "VFX START(77)",
        "VFX UNLINK(1, 9999)",      "VFX LOAD(2, 9999, 1)",       "SND PLAY(42, 100, 1)"};
    for (const char *reference : references)
        EXPECT_EQ(Run(reference), 0) << reference;
    EXPECT_EQ(engine_->FindPerso(kCompanion)->LinkedFX.GetCount(), 0);
    EXPECT_EQ(engine_->DecorSounds.FindAnywhere(5), nullptr);
    for (const CObjList &scope : engine_->Sounds2D)
        EXPECT_EQ(scope.GetCount(), 0);
    EXPECT_FALSE(Objects().IsFXLoaded(2));
}

TEST_F(VfxCommandTest, TheOwnEffectOfACharacterIsLoadedOnItsEntity) {
    EXPECT_EQ(Run("VFX LOAD(2, 600, 0)"), 0);
    EXPECT_EQ(engine_->FindPerso(kCompanion)->OwnFX, 2);
    EXPECT_TRUE(Objects().IsFXLoaded(2));
    Run("VFX START(2)");
    EXPECT_TRUE(engine_->FindPerso(kCompanion)->OwnFXStarted);
    // Not a placed effect: DONE and PAUSED see only those.
    EXPECT_EQ(Value("VFX DONE(2)"), 0);
}

TEST_F(VfxCommandTest, UnloadingASoundTakesTheThreeDimensionalOneFirst) {
    Run("SND LOAD2D(\"drip\", 5)", 0);
    Run("SND LOAD3D(\"drip\", 5, 1, 112)", 2);
    ASSERT_NE(engine_->DecorSounds.FindAnywhere(5), nullptr);
    ASSERT_NE(engine_->Sounds2D[0].FindById(5), nullptr);

    EXPECT_EQ(Run("SND UNLOAD(5)"), 0);
    EXPECT_EQ(engine_->DecorSounds.FindAnywhere(5), nullptr);
    EXPECT_NE(engine_->Sounds2D[0].FindById(5), nullptr);

    Run("SND UNLOAD(5)");
    EXPECT_EQ(engine_->Sounds2D[0].FindById(5), nullptr);
}

TEST_F(VfxCommandTest, DecorSoundSwitchesAreFiledForTheirArea) {
    Run("SND DISABLEDEC(2, 1)", 1);
    const CScenarioObject *link = engine_->SDLinker.Find(tools::kDemoQuestHallArea, 2);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->IsActive());
    EXPECT_EQ(link->Level(), 1);
    Run("SND ENABLEDEC(2, 1)", 1);
    EXPECT_TRUE(link->IsActive());
}

TEST_F(VfxCommandTest, WithStreamingOffTheStreamCommandsSucceedAndTheVolumeIsZero) {
    const char *const statements[] = {"SND STREAM2D(\"theme\", 80)", "SND SETSTRVOL(40, 1)",
                                      "SND RSTSTRVOL(2)", "SND STOPSTR(1)"};
    for (const char *reference : statements) {
        EXPECT_EQ(Run(reference), 0) << reference;
        EXPECT_EQ(Value("SND STRVOL()"), 0) << reference;
        EXPECT_EQ(Value("SND STREAMING()"), 0) << reference;
    }
}

} // namespace
