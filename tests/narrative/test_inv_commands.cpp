// INV, DOO, COL and TRG commands run on the demo quest's world: inventories of the courtyard's
// characters, the hall's door and gate, and the exit triggers of both areas.
#include "command_fixture.h"

#include "adventure/adv_objects.h"
#include "adventure/aengine.h"
#include "adventure/links.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "world/dec_man.h"
#include "world/door.h"

#include <string>
#include <vector>

namespace {

using narrative_test::CommandTest;

constexpr int32_t kPlayer = tools::kDemoCeltePlayerId;
constexpr int32_t kCompanion = tools::kDemoCompanionId;
constexpr int32_t kRelic = tools::kDemoRelicId;
constexpr int32_t kCourtyard = tools::kDemoQuestArea;
constexpr int32_t kHall = tools::kDemoQuestHallArea;
constexpr int32_t kHallDoor = 1;
constexpr int32_t kDoorOpenEvent = 7;
constexpr int32_t kHallGate = 1;      // the hall's collision object
constexpr int32_t kCourtyardExit = 1; // exit trigger to the hall
constexpr int32_t kHallExit = 2;      // exit trigger back to the courtyard
constexpr int32_t kUnknownArea = 999; // no decor: switches are only stored
constexpr int32_t kInventory = 4;     // never equal to an object id below

// The four domains' lists, in the order scripts rely on.
const std::vector<narrative_test::ListedCommand> kRows = {
    {"INV", false, "OWN", 3},      {"INV", false, "OWNPL", 2},    {"INV", false, "EXIST", 2},
    {"INV", false, "EXISTPL", 1},  {"INV", true, "REM", 3},       {"INV", true, "PUTPL", 2},
    {"INV", true, "PUTPLQ", 2},    {"INV", true, "REMPL", 2},     {"INV", true, "ADD", 2},
    {"INV", true, "DEL", 2},       {"INV", true, "PUT", 3},       {"DOO", false, "LOCKED", 2},
    {"DOO", true, "LOCK", 2},      {"DOO", true, "UNLOCK", 2},    {"DOO", true, "OPEN", 3},
    {"DOO", true, "CLOSE", 3},     {"COL", false, "ACTIVE", 2},   {"COL", true, "ENABLE", 2},
    {"COL", true, "DISABLE", 2},   {"TRG", true, "DISABLESL", 2}, {"TRG", true, "ENABLESL", 2},
    {"TRG", true, "DISABLESM", 2}, {"TRG", true, "ENABLESM", 2},  {"TRG", true, "DISABLEST", 2},
    {"TRG", true, "ENABLEST", 2},  {"TRG", true, "DISABLESZ", 2}, {"TRG", true, "ENABLESZ", 2},
};

TEST_F(CommandTest, EveryInventoryDoorCollisionAndTriggerCommandIsBuiltInItsListsOrder) {
    narrative_test::ExpectListedInOrder(tables_, {"INV", "DOO", "COL", "TRG"}, kRows);
}

// ---- inventories ----

TEST_F(CommandTest, OwnAsksForTheObjectInTheInventoryItNamesLast) {
    Run("INV ADD(600, 4)");
    Run("INV PUT(600, 700, 4)");
    EXPECT_EQ(Value("INV OWN(600, 700, 4)"), 1);
    EXPECT_EQ(Value("INV OWN(600, 4, 700)"), 0);
    EXPECT_EQ(Value("INV EXIST(600, 4)"), 1);
    EXPECT_EQ(Value("INV EXIST(600, 700)"), 0);
    // Another character's inventories are its own.
    EXPECT_EQ(Value("INV OWN(540, 700, 4)"), 0);
    EXPECT_EQ(Value("INV EXIST(540, 4)"), 0);
    // A character without scenario state has no inventories, and a statement on it changes nothing.
    EXPECT_EQ(Run("INV ADD(4242, 4)"), 0);
    EXPECT_EQ(Value("INV EXIST(4242, 4)"), 0);
}

TEST_F(CommandTest, ThePlayerFormsUseThePlayerCharacter) {
    ASSERT_EQ(engine_->GetPlayerId(), kPlayer);
    EXPECT_EQ(Value("INV EXISTPL(4)"), 0);
    Run("INV ADD(109, 4)");
    EXPECT_EQ(Value("INV EXISTPL(4)"), 1);
    Run("INV PUT(109, 700, 4)");
    EXPECT_EQ(Value("INV OWNPL(700, 4)"), 1);
    EXPECT_EQ(Value("INV OWNPL(4, 700)"), 0);
    EXPECT_EQ(Value("INV OWN(600, 700, 4)"), 0);
}

// PUTPL and PUTPLQ put alike and differ only in the quiet value the HUD is told.
TEST_F(CommandTest, PuttingIntoThePlayersInventoryNotifiesTheHudWithItsQuietValue) {
    const struct {
        const char *keyword;
        int32_t quiet;
    } cases[] = {{"PUTPL", 0}, {"PUTPLQ", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyword);
        engine_->ItemsAdded.Clear();
        Run("INV ADD(109, 4)");
        EXPECT_EQ(Run(std::string("INV ") + c.keyword + "(700, 4)"), 0);
        EXPECT_EQ(Value("INV OWNPL(700, 4)"), 1);
        ASSERT_EQ(engine_->ItemsAdded.GetCount(), 1);
        const auto *request = static_cast<const CAdvRequest *>(engine_->ItemsAdded.GetTail());
        EXPECT_EQ(request->Kind(), ReqPutItem);
        EXPECT_EQ(request->Arg0, kRelic);
        EXPECT_EQ(request->Arg1, kInventory);
        EXPECT_EQ(request->Arg2, c.quiet);
        Run("INV DEL(109, 4)");
    }
}

TEST_F(CommandTest, APutIntoAMissingInventoryOfThePlayerIsNotAnnounced) {
    EXPECT_EQ(Run("INV PUTPL(700, 4)"), 0);
    EXPECT_EQ(engine_->ItemsAdded.GetCount(), 0);
}

TEST_F(CommandTest, RemovingFromThePlayersInventoryNotifiesTheHud) {
    Run("INV ADD(109, 4)");
    Run("INV PUT(109, 700, 4)");
    Run("INV REMPL(700, 4)");
    EXPECT_EQ(Value("INV OWNPL(700, 4)"), 0);
    ASSERT_EQ(engine_->ItemsRemoved.GetCount(), 1);
    const auto *request = static_cast<const CAdvRequest *>(engine_->ItemsRemoved.GetTail());
    EXPECT_EQ(request->Kind(), ReqRemoveItem);
    EXPECT_EQ(request->Arg0, kRelic);
    EXPECT_EQ(request->Arg1, kInventory);
}

// The removal is announced whether or not the player held the object: the HUD drops a button
// that is not there without harm, and the engine's own removal requests do the same.
TEST_F(CommandTest, RemovingWhatThePlayerDoesNotHoldIsStillAnnounced) {
    Run("INV ADD(109, 4)");
    EXPECT_EQ(Run("INV REMPL(700, 4)"), 0);
    EXPECT_EQ(engine_->ItemsRemoved.GetCount(), 1);
}

TEST_F(CommandTest, PutRemAndAddNeverNotifyEvenForThePlayer) {
    Run("INV ADD(109, 4)");
    Run("INV PUT(109, 700, 4)");
    Run("INV REM(109, 700, 4)");
    EXPECT_EQ(engine_->ItemsAdded.GetCount(), 0);
    EXPECT_EQ(engine_->ItemsRemoved.GetCount(), 0);
    EXPECT_EQ(engine_->HudCommands.GetCount(), 0);
}

TEST_F(CommandTest, PutListsAnObjectOnceForEachPutAndRemTakesOneAway) {
    Run("INV ADD(600, 4)");
    Run("INV PUT(600, 700, 4)");
    Run("INV PUT(600, 700, 4)");
    Run("INV REM(600, 700, 4)");
    EXPECT_EQ(Value("INV OWN(600, 700, 4)"), 1);
    Run("INV REM(600, 700, 4)");
    EXPECT_EQ(Value("INV OWN(600, 700, 4)"), 0);
    // Removing what is not there changes nothing and still gives 0.
    EXPECT_EQ(Run("INV REM(600, 700, 4)"), 0);
}

TEST_F(CommandTest, DelDeletesTheInventoryAndClearsItsHudPage) {
    Run("INV ADD(600, 4)");
    Run("INV DEL(600, 4)");
    EXPECT_EQ(Value("INV EXIST(600, 4)"), 0);
    ASSERT_EQ(engine_->HudCommands.GetCount(), 1);
    const auto *request = static_cast<const CAdvRequest *>(engine_->HudCommands.GetTail());
    EXPECT_EQ(request->Kind(), ReqHudCommand);
    EXPECT_EQ(request->Arg0, 5);
    EXPECT_EQ(request->Arg1, kInventory);
}

// ---- doors ----

TEST_F(CommandTest, ADoorNoCommandTouchedIsNotLockedAndAskingMakesNoDoorObject) {
    EXPECT_EQ(Value("DOO LOCKED(1, 1)"), 0);
    EXPECT_EQ(engine_->DLinker.Find(kHall, kHallDoor), nullptr);
}

TEST_F(CommandTest, LockAndUnlockAreKeptForTheDoorOfThatAreaInTheScriptsScope) {
    Run("DOO LOCK(1, 1)", kScopeQuest);
    EXPECT_EQ(Value("DOO LOCKED(1, 1)"), 1);
    EXPECT_EQ(Value("DOO LOCKED(1, 112)"), 0);
    const CScenarioObject *door = engine_->DLinker.Find(kHall, kHallDoor);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->Level(), kScopeQuest);
    Run("DOO UNLOCK(1, 1)", kScopeQuest);
    EXPECT_EQ(Value("DOO LOCKED(1, 1)"), 0);
    // A door the area's decor does not hold still gets its object.
    Run("DOO LOCK(9, 999)");
    EXPECT_EQ(Value("DOO LOCKED(9, 999)"), 1);
}

TEST_F(CommandTest, OpenAndCloseMarkTheDoorObjectOfAnotherArea) {
    Run("DOO OPEN(1, 1, 0)");
    const auto *door = static_cast<const CAdvDoor *>(engine_->DLinker.Find(kHall, kHallDoor));
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->Closed);
    Run("DOO CLOSE(1, 1, 1)");
    EXPECT_TRUE(door->Closed);
}

// ---- collision objects ----

TEST_F(CommandTest, CollisionActiveAnswersOneEvenAfterDisable) {
    EXPECT_EQ(Value("COL ACTIVE(1, 1)"), 1);
    Run("COL DISABLE(1, 1)");
    const CScenarioObject *link = engine_->CoLinker.Find(kHall, kHallGate);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->IsActive());
    EXPECT_EQ(Value("COL ACTIVE(1, 1)"), 1);
    Run("COL ENABLE(1, 1)");
    EXPECT_TRUE(link->IsActive());
}

// ---- exit triggers ----

// Each keyword switches its own kind of exit, and the link it makes belongs to the script's scope.
TEST_F(CommandTest, EachTriggerCommandSwitchesTheLinkOfItsExitKind) {
    const struct {
        const char *keyword;
        CLinker CAEngine::*linker;
        bool active;
    } cases[] = {
        {"DISABLESL", &CAEngine::ELaLinker, false}, {"ENABLESL", &CAEngine::ELaLinker, true},
        {"DISABLESM", &CAEngine::EMoLinker, false}, {"ENABLESM", &CAEngine::EMoLinker, true},
        {"DISABLEST", &CAEngine::ETeLinker, false}, {"ENABLEST", &CAEngine::ETeLinker, true},
        {"DISABLESZ", &CAEngine::EZILinker, false}, {"ENABLESZ", &CAEngine::EZILinker, true},
    };
    CLinker CAEngine::*const all[] = {&CAEngine::ELaLinker, &CAEngine::EMoLinker, &CAEngine::ETeLinker,
                                      &CAEngine::EZILinker};
    int32_t trigger = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyword);
        ++trigger;
        EXPECT_EQ(
            Run(std::string("TRG ") + c.keyword + "(" + std::to_string(trigger) + ", 999)", kScopeQuest), 0);
        for (CLinker CAEngine::*linker : all) {
            const CScenarioObject *link = ((*engine_).*linker).Find(kUnknownArea, trigger);
            if (linker != c.linker) {
                EXPECT_EQ(link, nullptr);
                continue;
            }
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->IsActive(), c.active);
            EXPECT_EQ(link->Level(), kScopeQuest);
        }
    }
}

TEST_F(CommandTest, AnExitOfTheCurrentAreaIsSwitchedOnTheLiveDecor) {
    ASSERT_TRUE(world_->decMan->IsExitToZITriggerActive(kCourtyardExit));
    Run("TRG DISABLESZ(1, 112)");
    EXPECT_FALSE(world_->decMan->IsExitToZITriggerActive(kCourtyardExit));
    Run("TRG ENABLESZ(1, 112)");
    EXPECT_TRUE(world_->decMan->IsExitToZITriggerActive(kCourtyardExit));
    // A chapter's switch goes with the chapter.
    ASSERT_NE(engine_->EZILinker.Find(kCourtyard, kCourtyardExit), nullptr);
    engine_->CloseChapter();
    EXPECT_EQ(engine_->EZILinker.Find(kCourtyard, kCourtyardExit), nullptr);
}

// Switched from the courtyard, the hall's exit back is in that state once the player walks in.
TEST_F(CommandTest, AnExitSwitchedForAnotherAreaIsAppliedWhenThatAreaIsEntered) {
    const auto moveTo = [this](int32_t area) {
        for (const int32_t id : {kPlayer, kCompanion})
            ASSERT_TRUE(world_->objMan->SetAreaAndModule(id, area, 0));
        ASSERT_TRUE(engine_->SetArea(area));
    };
    const struct {
        const char *reference;
        bool active;
    } cases[] = {
        {"TRG DISABLESZ(2, 1)", false}, {"TRG ENABLESZ(2, 1)", true}, {"TRG DISABLESZ(2, 1)", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        Run(c.reference);
        ASSERT_NO_FATAL_FAILURE(moveTo(kHall));
        EXPECT_EQ(world_->decMan->IsExitToZITriggerActive(kHallExit), c.active);
        ASSERT_NO_FATAL_FAILURE(moveTo(kCourtyard));
    }
}

// ---- in the hall, where the door and the gate stand ----

class HallCommandTest : public CommandTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CommandTest::SetUp());
        for (const int32_t id : {kPlayer, kCompanion})
            ASSERT_TRUE(world_->objMan->SetAreaAndModule(id, kHall, 0));
        ASSERT_TRUE(engine_->SetArea(kHall));
        ASSERT_EQ(engine_->GetCurrentArea(), kHall);
    }
};

TEST_F(HallCommandTest, OpenAtOnceOpensTheDoorEntityOfTheCurrentArea) {
    ASSERT_FALSE(world_->objMan->IsDoorOpen(kHallDoor));
    Run("DOO OPEN(1, 1, 1)");
    EXPECT_TRUE(world_->objMan->IsDoorOpen(kHallDoor));
    Run("DOO CLOSE(1, 1, 1)");
    EXPECT_FALSE(world_->objMan->IsDoorOpen(kHallDoor));
}

// Only 1 opens at once; any other value plays the door's opening.
TEST_F(HallCommandTest, OnlyOneMeansAtOnceForADoor) {
    const struct {
        const char *reference;
        bool animated;
    } cases[] = {{"DOO OPEN(1, 1, 1)", false}, {"DOO OPEN(1, 1, 2)", true}, {"DOO OPEN(1, 1, -1)", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        auto *door = static_cast<CDoor *>(world_->objMan->lists[kListDoorRecords].FindById(kHallDoor));
        ASSERT_TRUE(door && door->entity);
        // Back to closed and still before each case.
        door->open = 0;
        door->moving = 0;
        door->entity->eventQueue.Clear();
        Run(c.reference);
        // The opening is played through the door gesture's event.
        EXPECT_EQ(door->entity->eventQueue.FindById(kDoorOpenEvent) != nullptr, c.animated);
    }
}

TEST_F(HallCommandTest, ALockedDoorOfTheCurrentAreaRefusesToOpen) {
    Run("DOO LOCK(1, 1)");
    EXPECT_EQ(Value("DOO LOCKED(1, 1)"), 1);
    Run("DOO OPEN(1, 1, 1)");
    EXPECT_FALSE(world_->objMan->IsDoorOpen(kHallDoor));
    Run("DOO UNLOCK(1, 1)");
    Run("DOO OPEN(1, 1, 1)");
    EXPECT_TRUE(world_->objMan->IsDoorOpen(kHallDoor));
}

// LOCKED asks the engine's door object, not the decor.
TEST_F(HallCommandTest, ADoorLockedOnlyInTheDecorIsNotLockedForScripts) {
    auto *door = static_cast<CDoor *>(world_->objMan->lists[kListDoorRecords].FindById(kHallDoor));
    ASSERT_NE(door, nullptr);
    door->locked = 1;
    EXPECT_EQ(Value("DOO LOCKED(1, 1)"), 0);
    EXPECT_EQ(engine_->DLinker.Find(kHall, kHallDoor), nullptr);
}

TEST_F(HallCommandTest, DisableSwitchesTheGateOfTheCurrentArea) {
    ASSERT_TRUE(world_->decMan->IsCollisionObjectActive(kHallGate));
    Run("COL DISABLE(1, 1)");
    EXPECT_FALSE(world_->decMan->IsCollisionObjectActive(kHallGate));
    EXPECT_EQ(Value("COL ACTIVE(1, 1)"), 1);
    Run("COL ENABLE(1, 1)");
    EXPECT_TRUE(world_->decMan->IsCollisionObjectActive(kHallGate));
}

} // namespace
