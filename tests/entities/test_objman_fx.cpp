// Effects through the entity manager: the effect ids of the entity configuration, the demo's glow
// and aura in the demo hall, the per-frame update, and the effects manager's object in the save.
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/save_archive.h"
#include "fx/fx_effet.h"
#include "fx/fx_man.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "place_fixture.h"
#include "platform/input_state.h"
#include "support/demo_install.h"
#include "support/save_fixture.h"
#include "support/test_support.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_effects.h"
#include "tools/demo_entities.h"
#include "tools/mkdemo.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// ---- the configuration's effect ids, and the update without entities ----

class ObjManFXConfig : public placetest::PlaceFixture {
protected:
    // The base fixture comes first because root_ is used right after it, and the effect files are
    // written before a test calls Start, so that they are there when the manager reads its folder.
    void SetUp() override {
        PlaceFixture::SetUp();
        // The clock reads now_ at each call, so a test moves time only by adding to now_ and no
        // real delay enters the results.
        host::SetTestClock([this] { return now_; });
        std::string error;
        ASSERT_TRUE(tools::WriteDemoEffects(root_.Path() + "/Objets/Effets", error)) << error;
    }
    // The test clock holds this, so it is dropped here, before the fixture is destroyed. It goes
    // after the base's TearDown, which can still ask for the time while the managers are taken
    // down.
    void TearDown() override {
        PlaceFixture::TearDown();
        host::SetTestClock({});
    }
    double now_ = 50.0;
};

// A key of 0, as the aura has, is a valid value; only the -1 of the third record counts as
// missing. That record is reported and left out while the two before it stay registered, so one
// bad record does not fail the whole configuration.
TEST_F(ObjManFXConfig, EachVFXRecordRegistersItsIdAndOneWithoutFlagsIsSkipped) {
    tools::EntityCfg cfg = placetest::BaseConfiguration();
    cfg.effect = "Effets\\";
    cfg.effects = {{"glow", 1, 3, -1}, {"aura", 2, 0, 40}, {"broken", 3, -1, 50}};
    Start(cfg, placetest::DecorScript(""));
    ASSERT_NE(objMan_->fxMan, nullptr);
    EXPECT_STREQ(objMan_->fxMan->Folder.Text(), "Objets\\Effets\\");
    EXPECT_EQ(objMan_->fxMan->SoundBank, nullptr); // no sound driver open
    const CObjList &definitions = objMan_->fxMan->Definitions;
    ASSERT_EQ(definitions.GetCount(), 2);
    auto *glow = static_cast<CFXDefinition *>(definitions.GetHead());
    EXPECT_STREQ(glow->GetName(), "glow");
    EXPECT_EQ(glow->id, 1);
    EXPECT_EQ(glow->key, 3);
    EXPECT_EQ(glow->Size, 100); // no Taille
    auto *aura = static_cast<CFXDefinition *>(glow->next);
    EXPECT_EQ(aura->id, 2);
    EXPECT_EQ(aura->Size, 40);
    // The number in the message is the record's position counted from 0, not its id: "broken" has
    // id 3 but is the third record, hence #2.
    EXPECT_NE(Boxes().find("Script Entités:\ndéfinition effet #2 incorrecte..."), std::string::npos)
        << Boxes();
}

TEST_F(ObjManFXConfig, WithoutAnEffetLineTheManagerReadsTheBaseFolder) {
    Start(placetest::BaseConfiguration(), placetest::DecorScript(""));
    ASSERT_NE(objMan_->fxMan, nullptr);
    EXPECT_STREQ(objMan_->fxMan->Folder.Text(), "Objets\\");
    EXPECT_EQ(objMan_->fxMan->Definitions.GetCount(), 0);
}

// Guards against an update that returns early when there is no player or entity to move. The
// effects have to advance all the same, or an effect tied to nobody would stand still.
TEST_F(ObjManFXConfig, TheUpdatePlaysTheEffectsWithNoEntityAtAll) {
    tools::EntityCfg cfg = placetest::BaseConfiguration();
    cfg.effect = "Effets\\";
    cfg.effects = {{"glow", 1, 0, -1}};
    Start(cfg, placetest::DecorScript(""));
    ASSERT_EQ(objMan_->GetPlayer(), nullptr);
    ASSERT_TRUE(objMan_->LoadFXFloating(1));
    int32_t area = 0;
    ASSERT_TRUE(objMan_->GetFXArea(1, area));
    // A floating effect is bound to no area, which reads as -1. The call still returns true
    // because the effect itself is loaded.
    EXPECT_EQ(area, -1);
    ASSERT_TRUE(objMan_->StartFX(1));
    // StartFX and this first update both see the time 50.0, and the next update sees 50.25, so the
    // elapsed time is 0.25 whichever of the two sets the origin.
    objMan_->Update(nullptr);
    now_ += 0.25;
    EXPECT_EQ(objMan_->Update(nullptr), 0);
    auto *glow = static_cast<CFXEffet *>(objMan_->fxMan->Effets.GetHead());
    EXPECT_DOUBLE_EQ(glow->GetElapsed(1), 0.25);
}

// ---- the demo hall ----

class DemoHallFX : public test_support::DemoWorldTest {
protected:
    // A fatal assertion in the base's SetUp only leaves that function. The wrapper stops here as
    // well, since the lines below use world_ without a test.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        std::filesystem::create_directories(root_.Path() + "/Saves/USER00");
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area_));
        // Borrowed from the world, which keeps ownership; the pointer is valid only until the
        // base's TearDown.
        objMan_ = world_->objMan;
    }
    void TearDown() override {
        CloseCurrentSave();
        // The manager goes with its effects first: the aura's character is still there to give
        // back its plain look.
        DemoWorldTest::TearDown();
    }

    // Looks the effect up at each call instead of keeping a pointer, because the tests unload and
    // reload the glow and its parts go with it. Gives null when the glow is not loaded or has no
    // autonome; an index beyond the parts throws from at().
    CFXAutonome *GlowPart(size_t index) const {
        auto *effet = static_cast<CFXEffet *>(objMan_->fxMan->Effets.FindByName("glow", nullptr, true, true));
        if (!effet || effet->Autonomes.empty())
            return nullptr;
        return effet->Autonomes.front().Parts.at(index);
    }
    // The "Eng" section as the world's save writes the manager's part of it; its text.
    std::string SaveObjMan(uint32_t slot) {
        // EXPECT is used because an ASSERT cannot return from a function that gives back a value.
        // The archive is closed before its text is read, so the file is complete by then.
        EXPECT_TRUE(test_support::BeginGameSave(slot));
        SaveWriteSection("Eng");
        EXPECT_TRUE(objMan_->Save());
        EXPECT_TRUE(CloseSaveArchive());
        return test_support::GameSaveText(root_, slot);
    }
    // The object's header is read and its class checked first, since Restore goes on from where
    // the archive stands. The save stays open afterwards: a test that restores twice calls
    // CloseCurrentSave in between, and TearDown closes the last one.
    bool RestoreObjMan(uint32_t slot) {
        CStr className;
        uint32_t id = 0;
        if (!test_support::OpenGameSaveObject(slot, "Eng", false, className, id) ||
            std::string(className.Text()) != "ObjMan")
            return false;
        return objMan_->Restore();
    }

    ObjMan *objMan_ = nullptr;
    int32_t area_ = -1;
};

TEST_F(DemoHallFX, TheGlowLoadsOnceAtBoxThreePlaysToItsEndAndUnloads) {
    const int32_t glow = tools::kDemoGlowFxId;
    ASSERT_TRUE(objMan_->LoadFXAtBox(glow, 3, area_, 0));
    // One effect id can be loaded once at a time, so the second call is refused and the first load
    // stays as it was.
    EXPECT_FALSE(objMan_->LoadFXAtBox(glow, 3, area_, 0));
    int32_t area = -1;
    ASSERT_TRUE(objMan_->GetFXArea(glow, area));
    EXPECT_EQ(area, area_);
    // The part takes the module that owns the box, which is what later decides where it is drawn.
    EXPECT_EQ(GlowPart(0)->Mod(), world_->decMan->FindPositionBox(3, -1)->owner);

    ASSERT_TRUE(objMan_->StartFX(glow));
    EXPECT_FALSE(objMan_->IsFXDone(glow));
    int frames = 0;
    // The limit of 100 frames ends the test if the effect never finishes; the check after the loop
    // then fails instead of the run hanging.
    while (!objMan_->IsFXDone(glow) && frames < 100) {
        ASSERT_GE(Frame(), 0);
        ++frames;
    }
    EXPECT_TRUE(objMan_->IsFXDone(glow));
    EXPECT_GT(frames, 1);
    // An id that is not loaded counts as not done, rather than as finished.
    EXPECT_FALSE(objMan_->IsFXDone(99));

    EXPECT_TRUE(objMan_->UnloadFX(glow));
    EXPECT_FALSE(objMan_->IsFXLoaded(glow));
    EXPECT_EQ(objMan_->fxMan->Effets.GetCount(), 0);
    EXPECT_EQ(Boxes(), "");
}

// One row of the table below. The lambdas capture nothing, which is what lets them convert to this
// plain function pointer.
struct MissingCase {
    const char *what;
    bool (*load)(ObjMan &, int32_t area);
    const char *warning;
};

TEST_F(DemoHallFX, AMissingBoxOrCharacterIsWarnedAboutAndLoadsNothing) {
    // The id is printed as unsigned, so -1 appears as 2^32 - 1 = 4294967295. In the last row the
    // hero's id is valid, but no test step has added the hero yet.
    const MissingCase cases[] = {
        {"a position box that no module has",
         [](ObjMan &m, int32_t area) { return m.LoadFXAtBox(tools::kDemoGlowFxId, 99, area, 0); },
         "[Warning] FX #1 :\nboite de position #99 inexistante...\n"},
        // -1 is nobody in the character list: the player shortcut does not apply.
        {"the player's -1 as a character",
         [](ObjMan &m, int32_t) { return m.LoadFXLinked(tools::kDemoGlowFxId, -1, nullptr, 0); },
         "[Warning] FX #1 :\nentité associée #4294967295 inexistante...\n"},
        {"a character that is not there",
         [](ObjMan &m, int32_t) { return m.LoadFXOnPerso(tools::kDemoAuraFxId, tools::kDemoHeroId, 0); },
         "[Warning] FX #2 :\nentité associée #1 inexistante...\n"},
    };
    for (const MissingCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the log, so the exact comparison below sees this row's warning alone.
        std::ofstream(logs_.Path() + "/boxes.log", std::ios::trunc);
        EXPECT_FALSE(c.load(*objMan_, area_));
        EXPECT_EQ(Boxes(), c.warning);
        EXPECT_EQ(objMan_->fxMan->Effets.GetCount(), 0);
    }
}

TEST_F(DemoHallFX, TheAuraMarksTheHeroWhileItPlays) {
    ASSERT_TRUE(objMan_->AddPerso(tools::kDemoHeroId, 1, area_, -1));
    Entite *hero = objMan_->GetPlayer();
    ASSERT_NE(hero, nullptr);
    const int32_t aura = tools::kDemoAuraFxId;
    ASSERT_TRUE(objMan_->LoadFXOnPerso(aura, tools::kDemoHeroId, 0));
    // Loading does not change the hero; the mark appears with the first frame after StartFX and
    // goes back to -1 when the effect ends.
    EXPECT_EQ(hero->VFX, -1);
    int32_t area = -1;
    ASSERT_TRUE(objMan_->GetFXArea(aura, area));
    EXPECT_EQ(area, hero->Area);
    // A character effect has no parts to bind or to draw.
    EXPECT_FALSE(objMan_->UnlinkFX(aura));
    EXPECT_EQ(objMan_->IterFirstFXObject(-1), nullptr);

    ASSERT_TRUE(objMan_->StartFX(aura));
    ASSERT_GE(Frame(), 0);
    EXPECT_EQ(hero->VFX, 1);
    EXPECT_FALSE(objMan_->IsFXDone(aura));
    for (int frame = 0; frame < 40 && !objMan_->IsFXDone(aura); ++frame)
        ASSERT_GE(Frame(), 0);
    EXPECT_TRUE(objMan_->IsFXDone(aura));
    EXPECT_EQ(hero->VFX, -1);
}

TEST_F(DemoHallFX, TheIterationYieldsThePlayingPartsOfTheCurrentAreaOnly) {
    int32_t module = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentModuleId(module));
    const int32_t glow = tools::kDemoGlowFxId;
    // At the same box, but in another area.
    ASSERT_TRUE(objMan_->LoadFXAtBox(glow, 3, area_ + 1, 0));
    ASSERT_TRUE(objMan_->StartFX(glow));
    EXPECT_EQ(objMan_->IterFirstFXObject(module), nullptr);
    // The id has to be free again before the glow can be loaded in the right area, because a
    // second load of a loaded id is refused.
    ASSERT_TRUE(objMan_->UnloadFX(glow));

    ASSERT_TRUE(objMan_->LoadFXAtBox(glow, 3, area_, 0));
    // Not started yet: nothing to draw.
    EXPECT_EQ(objMan_->IterFirstFXObject(module), nullptr);
    ASSERT_TRUE(objMan_->StartFX(glow));
    // Only the first part plays until its script starts the second.
    EXPECT_EQ(objMan_->IterFirstFXObject(module), GlowPart(0));
    // Goes on from the position that IterFirstFXObject left in the manager, so the two calls
    // belong together and a new walk starts with the first one.
    EXPECT_EQ(objMan_->IterNextFXObject(module), nullptr);
    for (int frame = 0; frame < 100 && !GlowPart(1)->Active; ++frame)
        ASSERT_GE(Frame(), 0);
    ASSERT_TRUE(GlowPart(1)->Active);
    std::vector<CFXAutonome *> seen;
    for (CFXAutonome *part = objMan_->IterFirstFXObject(module); part;
         part = objMan_->IterNextFXObject(module))
        seen.push_back(part);
    // The first part may have ended by the time the second starts, so either count is right. The
    // second part comes last in both cases because the parts are walked in their order.
    EXPECT_EQ(seen.size(), static_cast<size_t>(GlowPart(0)->Active ? 2 : 1));
    EXPECT_EQ(seen.back(), GlowPart(1));
}

TEST_F(DemoHallFX, WithoutEffectsTheManagersObjectHoldsOnlyItsClass) {
    const std::string text = SaveObjMan(3);
    EXPECT_NE(text.find("\"Standard\""), std::string::npos) << text;
    // The closing brace follows the class line directly, so the effects manager writes no field
    // and no descriptor. The second brace closes the manager's own object, which shows that this
    // one is its last child.
    EXPECT_NE(text.find("        {\r\n            Class      \t\t\"CFXMan\"\r\n        }\r\n    }\r\n"),
              std::string::npos)
        << text;
}

TEST_F(DemoHallFX, AStartedGlowIsSavedAfterTheEntitiesAndRestoredAsPlayed) {
    const int32_t glow = tools::kDemoGlowFxId;
    ASSERT_TRUE(objMan_->LoadFXAtBox(glow, 3, area_, 0));
    ASSERT_TRUE(objMan_->StartFX(glow));
    ASSERT_GE(Frame(), 0);
    const std::string text = SaveObjMan(4);
    const size_t standard = text.find("\"Standard\"");
    const size_t manager = text.find("\"CFXMan\"");
    const size_t descriptor = text.find("\"glow\"");
    ASSERT_NE(standard, std::string::npos) << text;
    ASSERT_NE(manager, std::string::npos) << text;
    ASSERT_NE(descriptor, std::string::npos) << text;
    EXPECT_LT(standard, manager);
    EXPECT_LT(manager, descriptor);
    EXPECT_NE(text.find("\"CFXAutonome\""), std::string::npos) << text;

    // The game loads the effect again, not started, before the world reads its section.
    ASSERT_TRUE(objMan_->UnloadFX(glow));
    ASSERT_TRUE(objMan_->LoadFXAtBox(glow, 3, area_, 0));
    // Makes sure that the done state checked below comes from the restore and not from the fresh
    // load.
    ASSERT_FALSE(objMan_->IsFXDone(glow));
    ASSERT_TRUE(RestoreObjMan(4));
    EXPECT_TRUE(GlowPart(0)->WasStarted);
    // The glow was saved after one frame, in the middle of its play, yet it is not resumed: it
    // comes back as started and inactive, which IsFXDone reports as finished.
    EXPECT_FALSE(GlowPart(0)->Active);
    EXPECT_TRUE(objMan_->IsFXDone(glow));

    // A descriptor that is not loaded again is skipped.
    CloseCurrentSave();
    ASSERT_TRUE(objMan_->UnloadFX(glow));
    // The restore still succeeds: the descriptor in the save has no loaded effect to go to, and
    // reading it does not create one.
    ASSERT_TRUE(RestoreObjMan(4));
    EXPECT_FALSE(objMan_->IsFXLoaded(glow));
    EXPECT_EQ(objMan_->fxMan->Effets.GetCount(), 0);
}

} // namespace
