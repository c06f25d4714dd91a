// The engine's "Adv" section on the demo's quest 0: what a game saved in the courtyard writes, and
// what a freshly built engine, whose quest the scripts have opened again, gets back from it.
#include "adventure/adv_objects.h"
#include "adventure/aengine.h"
#include "adventure/events/event.h"
#include "adventure/events/evt_common.h"
#include "adventure/perso.h"

#include "entities/objman.h"
#include "framework/data_roots.h"
#include "framework/save_archive.h"
#include "tests/support/demo_world.h"
#include "tests/support/save_fixture.h"
#include "tools/commands.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kQuest = tools::kDemoQuestLandscape;
constexpr int32_t kCourtyard = tools::kDemoQuestArea;
constexpr int32_t kHall = tools::kDemoQuestHallArea;
constexpr int32_t kPlayer = tools::kDemoCeltePlayerId;
constexpr int32_t kCompanion = tools::kDemoCompanionId;
constexpr int32_t kDruid = tools::kDemoDruidId;
constexpr int32_t kRelic = tools::kDemoRelicId;
constexpr int32_t kGlow = tools::kDemoGlowFxId;
constexpr int32_t kAura = tools::kDemoAuraFxId;
constexpr int32_t kPickEvent = 40;
constexpr int32_t kRelicBox = 4;
constexpr int32_t kHallDoor = 1;
constexpr int32_t kHallGate = 1;
constexpr int32_t kObjects = 0;
constexpr uint32_t kSlot = 1;

class AEngineSaveTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        fs::create_directories(fs::path(root_.Path()) / "Saves" / "USER00");
        ASSERT_NO_FATAL_FAILURE(OpenStory());
    }
    void TearDown() override {
        CloseCurrentSave();
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    // What the chapter's scripts set up, on a new game and again on a loaded one: quest 0 with its
    // party, the player's inventories, the relic on its box with the pick event, and the glow
    // placed beside it and started.
    void OpenStory() {
        engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                             Folder("Sound").c_str(), false, 100);
        ASSERT_TRUE(engine_->SetQuest(kQuest, false, true));
        ASSERT_TRUE(engine_->SetArea(kCourtyard));
        ASSERT_TRUE(world_->SetTrackerTarget(kPlayer));
        world_->Update();
        for (const int32_t inventory : {0, 1, 2})
            ASSERT_TRUE(engine_->AddInventory(kPlayer, inventory));
        ASSERT_TRUE(engine_->LoadCharacter(kScopeQuest, kRelic, kRelicBox, kCourtyard, kAdvNone, kAdvNone,
                                           true, true, false));
        const CEventGain gain{kRelic, kObjects};
        ASSERT_TRUE(engine_->EventServer.RegisterPick(
            kScopeQuest, kPickEvent, kCourtyard, kAdvNone, kAdvNone, 200000, kRelic, 0, kRelic, &gain, 1, 2,
            true, false, kAdvNone, "", 100, kAdvNone, kAdvNone, kAdvNone, false));
        ASSERT_TRUE(engine_->LoadFXAtBox(kScopeQuest, kGlow, kRelicBox, kCourtyard, true));
        ASSERT_TRUE(engine_->StartFX(kGlow));
    }

    // A new world and engine, as a loaded game builds them before reading the save.
    void Reload() {
        engine_.reset();
        ASSERT_NO_FATAL_FAILURE(MakeWorld(world_));
        ASSERT_NO_FATAL_FAILURE(OpenStory());
    }

    // The player picks the relic up; the glow runs to its end; the hall's door is opened and its
    // gate's collision switched off from the courtyard; the companion wears the aura, started.
    void PlayTheChapter() {
        ASSERT_TRUE(world_->objMan->MoveToBox(kPlayer, kRelicBox, true));
        world_->Update();
        Event *pick = engine_->EventServer.FindEvent(kPickEvent);
        ASSERT_NE(pick, nullptr);
        engine_->Action1 = true;
        for (int32_t frame = 0; frame < 400 && (pick->Count == 0 || !world_->objMan->IsFXDone(kGlow));
             ++frame) {
            now_ += 0.1;
            engine_->Update();
        }
        ASSERT_EQ(pick->Count, 1u);
        ASSERT_TRUE(world_->objMan->IsFXDone(kGlow));
        ASSERT_TRUE(engine_->OpenDoor(kScopeQuest, kHallDoor, kHall, false));
        ASSERT_TRUE(engine_->SetCollisionLinkActive(kScopeQuest, kHallGate, kHall, false));
        ASSERT_TRUE(engine_->LoadCharacterFX(kAura, kCompanion));
        ASSERT_TRUE(engine_->StartFX(kAura));
    }

    void WriteSave() {
        ASSERT_TRUE(test_support::BeginGameSave(kSlot));
        EXPECT_TRUE(world_->Save());
        EXPECT_TRUE(engine_->Save());
        ASSERT_TRUE(CloseSaveArchive());
    }

    // The load order of a saved game, from the engine on; the world's result is returned apart.
    bool RestoreEngine(bool *worldRestored = nullptr) {
        if (!OpenSaveArchive("Saves\\", 0, kSlot, 'C', false))
            return false;
        const bool restored = engine_->Restore();
        if (restored) {
            const bool world = world_->Restore();
            if (worldRestored)
                *worldRestored = world;
            engine_->RestoreAreaState();
        }
        CloseCurrentSave();
        return restored;
    }

    fs::path SavePath() const { return fs::path(root_.Path()) / "Saves" / "USER00" / "G01C.SAV"; }
    void RewriteSave(const std::string &text) {
        std::ofstream out(SavePath(), std::ios::binary | std::ios::trunc);
        out << text;
    }

    // The player walks from the courtyard into the hall through the world's own transition.
    void WalkToHall() {
        world_->objMan->RequestGotoZI(kHall, 1, 0);
        for (int32_t frame = 0; frame < 5 && engine_->GetCurrentArea() != kHall; ++frame) {
            now_ += 0.1;
            engine_->Update();
        }
    }

    const CAdvFX *Glow() const { return static_cast<const CAdvFX *>(engine_->FXLinker.FindAnywhere(kGlow)); }

    std::unique_ptr<CAEngine> engine_;
};

TEST_F(AEngineSaveTest, TheSectionHoldsThePositionThenItsObjectsInOrder) {
    ASSERT_NO_FATAL_FAILURE(PlayTheChapter());
    ASSERT_NO_FATAL_FAILURE(WriteSave());

    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, kSlot, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Adv", false));
    SaveValue values[1] = {};
    int32_t count = 0;
    ASSERT_TRUE(SaveReadKey("Area", "u", values, count));
    EXPECT_EQ(values[0], kCourtyard);
    ASSERT_TRUE(SaveReadKey("Quest", "u", values, count));
    EXPECT_EQ(values[0], kQuest);
    ASSERT_TRUE(SaveReadKey("Paladin", "b", values, count));
    EXPECT_EQ(values[0], 0);
    std::vector<std::string> classes;
    CStr className;
    uint32_t id = 0;
    while (SaveNextObject(false, className, id)) {
        classes.push_back(className.Text());
        ASSERT_TRUE(SaveSkipBlock());
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"SrvEvt", "FloatFX", "PLinker", "DLinker", "CoLinker",
                                                 "EZILinker", "EMoLinker", "ELaLinker", "ETeLinker",
                                                 "ODLinker", "SDLinker", "FXLinker"}));
    CloseCurrentSave();

    // The glow ran to its end before the save: it is written as done, not as started.
    const std::string text = test_support::GameSaveText(root_, kSlot);
    const size_t glow = text.find("\"AdvFX\"");
    ASSERT_NE(glow, std::string::npos);
    const std::string record = text.substr(glow, text.find('}', glow) - glow);
    EXPECT_NE(record.find("Start \t\tfalse"), std::string::npos) << record;
    EXPECT_NE(record.find("Done  \t\ttrue"), std::string::npos) << record;
}

TEST_F(AEngineSaveTest, TheSaveDumpShowsTheSectionWithItsRecords) {
    ASSERT_NO_FATAL_FAILURE(PlayTheChapter());
    ASSERT_NO_FATAL_FAILURE(WriteSave());
    const test_support::CommandOutput dump =
        test_support::CaptureCommand(tools::RunSave, {"dump", SavePath().string()});
    // The dump makes the save's folder its only data root.
    ClearDataRoots();
    AddDataRoot((root_.Path() + "/").c_str());
    ASSERT_EQ(dump.code, 0) << dump.err;
    size_t at = dump.out.find("[Adv]");
    ASSERT_NE(at, std::string::npos);
    for (const char *record :
         {"\"SrvEvt\"", "\"Event\"", "\"FloatFX\"", "\"PLinker\"", "\"Perso\"", "\"Inventaire\"",
          "\"DLinker\"", "\"AdvDoor\"", "\"CoLinker\"", "\"LinkColliObj\"", "\"FXLinker\"", "\"AdvFX\""}) {
        at = dump.out.find(record, at);
        ASSERT_NE(at, std::string::npos) << record;
    }
}

TEST_F(AEngineSaveTest, ARestoredEngineHasThePickTheDoorTheGateAndTheEffectsAsSaved) {
    ASSERT_NO_FATAL_FAILURE(PlayTheChapter());
    ASSERT_NO_FATAL_FAILURE(WriteSave());
    ASSERT_NO_FATAL_FAILURE(Reload());

    bool worldRestored = false;
    ASSERT_TRUE(RestoreEngine(&worldRestored));
    EXPECT_TRUE(worldRestored);
    EXPECT_EQ(engine_->Area, kCourtyard);

    const Event *pick = engine_->EventServer.FindEvent(kPickEvent);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->Status, kStatusDone);
    EXPECT_EQ(pick->Count, 1u);
    EXPECT_TRUE(engine_->HasObject(kPlayer, kObjects, kRelic));
    EXPECT_FALSE(engine_->IsCharacterActive(kRelic));

    // The glow the scripts started again had finished when the game was saved.
    ASSERT_NE(Glow(), nullptr);
    EXPECT_FALSE(Glow()->Started);
    EXPECT_TRUE(Glow()->Done);

    // The companion's own effect is back on it, running.
    const Perso *companion = engine_->FindPerso(kCompanion);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->OwnFX, kAura);
    EXPECT_TRUE(companion->OwnFXStarted);
    EXPECT_TRUE(world_->objMan->IsFXLoaded(kAura));

    // The hall's door and gate, switched from the courtyard, hold on the first entry.
    const auto *door = static_cast<const CAdvDoor *>(engine_->DLinker.Find(kHall, kHallDoor));
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->Closed);
    WalkToHall();
    ASSERT_EQ(engine_->Area, kHall);
    EXPECT_TRUE(world_->objMan->IsDoorOpen(kHallDoor));
    EXPECT_FALSE(world_->decMan->IsCollisionObjectActive(kHallGate));
}

TEST_F(AEngineSaveTest, CharactersFollowTheAreaTheirRecordSaysAndUnknownOnesAreSkipped) {
    // Saved with the companion filed under the hall.
    ASSERT_TRUE(engine_->MovePerso(kCompanion, kHall));
    ASSERT_NO_FATAL_FAILURE(WriteSave());
    ASSERT_NO_FATAL_FAILURE(Reload());
    // The reloaded scripts no longer make the druid.
    ASSERT_TRUE(engine_->UnloadCharacter(kDruid));

    ASSERT_TRUE(RestoreEngine());
    const Perso *companion = engine_->FindPerso(kCompanion);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->Area, kHall);
    EXPECT_EQ(world_->objMan->FindEntity(kCompanion), nullptr);
    EXPECT_EQ(engine_->FindPerso(kDruid), nullptr);
    ASSERT_NE(engine_->FindPerso(kPlayer), nullptr);
    EXPECT_EQ(engine_->FindPerso(kPlayer)->Area, kCourtyard);
}

TEST_F(AEngineSaveTest, ACharacterSavedInTheCurrentAreaIsBroughtBackIntoIt) {
    ASSERT_NO_FATAL_FAILURE(WriteSave());
    ASSERT_NO_FATAL_FAILURE(Reload());
    // The reloaded scripts file the companion under the hall.
    ASSERT_TRUE(engine_->MovePerso(kCompanion, kHall));

    ASSERT_TRUE(RestoreEngine());
    const Perso *companion = engine_->FindPerso(kCompanion);
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->Area, kCourtyard);
    EXPECT_NE(world_->objMan->FindEntity(kCompanion), nullptr);
}

// The glow floats on a new game; the story links it to the companion's spine, or not.
class FrameLinkSaveTest : public AEngineSaveTest {
protected:
    void FloatTheGlow() {
        ASSERT_TRUE(engine_->UnloadFX(kGlow));
        ASSERT_TRUE(engine_->LoadFloatFX(kScopeQuest, kGlow));
    }
    const CLinkedFXNode *GlowOnCompanion() const {
        const Perso *companion = engine_->FindPerso(kCompanion);
        return companion ? static_cast<const CLinkedFXNode *>(companion->LinkedFX.FindById(kGlow)) : nullptr;
    }
    bool GlowFloats() const { return engine_->FloatFX[kScopeQuest].FindById(kGlow) != nullptr; }
};

TEST_F(FrameLinkSaveTest, AFloatingEffectTheSaveLinkedIsLinkedAgainAsSaved) {
    ASSERT_NO_FATAL_FAILURE(FloatTheGlow());
    ASSERT_TRUE(engine_->LinkFX(kGlow, kCompanion, "spine"));
    ASSERT_TRUE(engine_->StartFX(kGlow));
    ASSERT_NO_FATAL_FAILURE(WriteSave());
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_NO_FATAL_FAILURE(FloatTheGlow());

    ASSERT_TRUE(RestoreEngine());
    const CLinkedFXNode *glow = GlowOnCompanion();
    ASSERT_NE(glow, nullptr);
    EXPECT_STREQ(glow->GetName(), "spine");
    EXPECT_TRUE(glow->Started);
    EXPECT_FALSE(GlowFloats());
    EXPECT_EQ(engine_->FindPerso(kCompanion)->SavedLinkedFX.GetCount(), 0);
}

TEST_F(FrameLinkSaveTest, ALinkTheSaveDoesNotHoldFloatsAgain) {
    ASSERT_NO_FATAL_FAILURE(FloatTheGlow());
    ASSERT_NO_FATAL_FAILURE(WriteSave());
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_NO_FATAL_FAILURE(FloatTheGlow());
    ASSERT_TRUE(engine_->LinkFX(kGlow, kCompanion, "spine"));

    ASSERT_TRUE(RestoreEngine());
    EXPECT_EQ(GlowOnCompanion(), nullptr);
    EXPECT_TRUE(GlowFloats());
    EXPECT_TRUE(world_->objMan->IsFXLoaded(kGlow));
}

// The aura plays on the character itself: it cannot be unlinked, so it stays with the companion
// whatever the save says, and only takes the saved running state.
TEST_F(FrameLinkSaveTest, ACharacterEffectOnAFrameStaysWithItsCharacter) {
    const bool savedStates[] = {true, false};
    for (const bool savedLinked : savedStates) {
        if (savedLinked) {
            ASSERT_TRUE(engine_->LoadLinkedFX(kAura, kCompanion, "spine", true));
        }
        ASSERT_NO_FATAL_FAILURE(WriteSave());
        ASSERT_NO_FATAL_FAILURE(Reload());
        ASSERT_TRUE(engine_->LoadLinkedFX(kAura, kCompanion, "spine", false));

        ASSERT_TRUE(RestoreEngine()) << savedLinked;
        const Perso *companion = engine_->FindPerso(kCompanion);
        ASSERT_NE(companion, nullptr);
        const auto *aura = static_cast<const CLinkedFXNode *>(companion->LinkedFX.FindById(kAura));
        ASSERT_NE(aura, nullptr) << savedLinked;
        EXPECT_EQ(aura->Started, savedLinked);
        EXPECT_EQ(companion->LinkedFX.GetCount(), 1) << savedLinked;
        EXPECT_EQ(engine_->FloatFX[kScopeQuest].FindById(kAura), nullptr) << savedLinked;
        // The companion leaves with its effect.
        ASSERT_TRUE(engine_->UnloadCharacter(kCompanion));
        EXPECT_FALSE(world_->objMan->IsFXLoaded(kAura)) << savedLinked;
        ASSERT_NO_FATAL_FAILURE(Reload());
    }
}

struct Damage {
    const char *name;
    const char *after; // the first line holding `cut` after this text goes
    const char *cut;   // null: the file ends at `after`
};

// A section that lacks anything restores nothing: the pick, the door and the glow stay as the
// scripts left them.
TEST_F(AEngineSaveTest, ADamagedSectionFailsWithoutTouchingTheWorld) {
    ASSERT_NO_FATAL_FAILURE(PlayTheChapter());
    ASSERT_NO_FATAL_FAILURE(WriteSave());
    const std::string saved = test_support::GameSaveText(root_, kSlot);
    const Damage damages[] = {
        {"no section", "", "[Adv]"},
        {"no area", "[Adv]", "Area   "},
        {"no character linker class", "[Adv]", "\"PLinker\""},
        {"no character scope", "\"Perso\"", "Scope    "},
        {"no door lock", "\"AdvDoor\"", "Locked"},
        {"no link switch", "\"LinkColliObj\"", "Active"},
        {"no placed effect flag", "\"AdvFX\"", "Done"},
        {"no placed effect linker", "[Adv]", "\"FXLinker\""},
        {"cut short", "\"DLinker\"", nullptr},
    };
    for (const Damage &damage : damages) {
        const size_t anchor = saved.find(damage.after);
        ASSERT_NE(anchor, std::string::npos) << damage.name;
        if (damage.cut) {
            const size_t at = saved.find(damage.cut, anchor);
            ASSERT_NE(at, std::string::npos) << damage.name;
            const size_t begin = saved.rfind('\n', at) + 1;
            const size_t end = saved.find('\n', at) + 1;
            RewriteSave(saved.substr(0, begin) + saved.substr(end));
        } else {
            RewriteSave(saved.substr(0, anchor));
        }
        ASSERT_NO_FATAL_FAILURE(Reload());

        EXPECT_FALSE(RestoreEngine()) << damage.name;
        const Event *pick = engine_->EventServer.FindEvent(kPickEvent);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->Count, 0u) << damage.name;
        EXPECT_EQ(engine_->DLinker.Find(kHall, kHallDoor), nullptr) << damage.name;
        EXPECT_TRUE(Glow()->Started) << damage.name;
        EXPECT_TRUE(engine_->IsCharacterActive(kRelic)) << damage.name;
    }
}

} // namespace
