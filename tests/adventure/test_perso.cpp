// Characters' scenario states and inventories on the demo hall: the engine's character and
// inventory operations, the player's HUD notifications, held objects and the state applied to a
// character's entity.
#include "adventure/aengine.h"
#include "adventure/events/evt_common.h"
#include "adventure/perso.h"

#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/save_archive.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "platform/input_state.h"
#include "tests/support/demo_world.h"
#include "tests/support/save_fixture.h"
#include "tests/support/test_support.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/mkdemo.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sets up characters through the engine and compares the Perso record it keeps with the entity in
// the entity manager. PersoTest has the hall loaded before each test, so a character loaded into
// kArea gets its entity at once, while one in kOtherArea is a record only. Changes to the player's
// inventories are read back from the engine's request lists, whose order matters. Two tests run
// whole engine updates to show that pick events work on the same inventories. The record tests use
// a Perso without a world and pass it through a real save.
constexpr int32_t kHero = tools::kDemoHeroId;
constexpr int32_t kCrate = tools::kDemoCrateId;
constexpr int32_t kArea = tools::kDemoAreaId;
// The hall stays the current area throughout, so a character placed here has no entity until its
// record is moved or arrives.
constexpr int32_t kOtherArea = 7;
// These three numbers are the inventories with a HUD page. Others work as inventories too, such as
// 5 in the player change test, but are not shown.
constexpr int32_t kObjects = 0;
constexpr int32_t kClues = 1;
constexpr int32_t kDestinations = 2;

class PersoTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                             Folder("Sound").c_str(), true, 100);
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
    }
    void TearDown() override {
        // The engine holds a raw pointer to the world, so it goes before the base's teardown.
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    // The hero as the player, standing in the hall with its three inventories.
    void LoadHero() {
        ASSERT_TRUE(
            engine_->LoadCharacter(kScopeGame, kHero, 1, kArea, kAdvNone, kAdvNone, true, true, true));
        // Loading the hero is enough to make him the player, without a SetPlayer call. The tests
        // of the player's inventories rely on that.
        ASSERT_EQ(engine_->GetPlayerId(), kHero);
        for (int32_t inventory : {kObjects, kClues, kDestinations})
            ASSERT_TRUE(engine_->AddInventory(kHero, inventory));
    }

    ObjMan &Objects() { return *world_->objMan; }

    std::unique_ptr<CAEngine> engine_;
};

// Flattens each request to kind, Arg0, Arg1 and Arg2, in list order. Comparing whole vectors then
// catches a missing, extra or misplaced request as well as a wrong argument. The cast is
// unchecked, so the list must hold nothing but CAdvRequests.
std::vector<std::vector<int32_t>> Requests(const CObjList &list) {
    std::vector<std::vector<int32_t>> out;
    for (const CNamedObject *node = list.GetHead(); node; node = node->next) {
        const auto *request = static_cast<const CAdvRequest *>(node);
        out.push_back({request->Kind(), request->Arg0, request->Arg1, request->Arg2});
    }
    return out;
}

// Traced: 5, 9, 5 loses its first 5 and leaves 9, 5. The positions prove which copy went, as the
// count and Has alone would be the same had the last one been removed.
TEST(InventaireTest, DuplicatesAreKeptAndRemovalTakesTheFirstOnly) {
    Inventaire inventory(0);
    inventory.Put(5);
    inventory.Put(9);
    inventory.Put(5);
    EXPECT_EQ(inventory.GetCount(), 3);
    EXPECT_TRUE(inventory.Remove(5));
    ASSERT_EQ(inventory.GetCount(), 2);
    EXPECT_EQ(inventory.GetItem(-1), 9);
    EXPECT_EQ(inventory.GetItem(0), 5);
    EXPECT_TRUE(inventory.Has(5));
    // Removing an absent object still succeeds.
    EXPECT_TRUE(inventory.Remove(77));
    EXPECT_EQ(inventory.GetCount(), 2);
}

// With three objects the valid positions run from -1 to 1, that is up to the count minus two.
// Anything outside gives -1 instead of failing, so a caller can walk from -1 until it meets -1.
TEST(InventaireTest, ItemPositionsAreCountedFromMinusOne) {
    Inventaire inventory(0);
    for (int32_t object : {11, 12, 13})
        inventory.Put(object);
    const struct {
        int32_t n, expected;
    } cases[] = {{-1, 11}, {0, 12}, {1, 13}, {2, -1}, {-2, -1}, {100, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(inventory.GetItem(c.n), c.expected) << "n = " << c.n;
}

// No character is loaded, so each call has to find that out by itself and answer with a plain
// failure value instead of using a null Perso.
TEST_F(PersoTest, EveryCharacterOperationFailsWithoutAState) {
    EXPECT_EQ(engine_->FindPerso(kHero), nullptr);
    EXPECT_FALSE(engine_->ShowCharacter(kHero));
    EXPECT_FALSE(engine_->DisableCharacter(kHero));
    EXPECT_FALSE(engine_->IsCharacterActive(kHero));
    EXPECT_FALSE(engine_->TakeLeft(kHero, kCrate));
    EXPECT_FALSE(engine_->AddInventory(kHero, kObjects));
    EXPECT_FALSE(engine_->PutInInventory(kHero, kObjects, 5));
    EXPECT_FALSE(engine_->DeleteInventory(kHero, kObjects));
    EXPECT_FALSE(engine_->UnloadCharacter(kHero));
    EXPECT_FALSE(engine_->SetPlayer(kHero));
    EXPECT_EQ(engine_->GetInventoryCount(kHero, kObjects), 0);
    // A missing character gives 0 here, while a position past the end of an existing inventory
    // gives -1. A caller that tests for -1 alone would take this 0 for an object.
    EXPECT_EQ(engine_->GetInventoryItem(kHero, kObjects, -1), 0);
    EXPECT_FALSE(engine_->PutInPlayerInventory(kObjects, 5, false));
    // The refused put must not reach the HUD, or it would show an object that no inventory holds.
    EXPECT_EQ(engine_->ItemsAdded.GetCount(), 0);
    EXPECT_EQ(engine_->HudCommands.GetCount(), 0);
}

TEST_F(PersoTest, InventoryOperationsOfACharacter) {
    LoadHero();
    EXPECT_FALSE(engine_->PutInInventory(kHero, 9, 5)); // no inventory 9
    EXPECT_FALSE(engine_->RemoveFromInventory(kHero, 9, 5));
    EXPECT_FALSE(engine_->HasInventory(kHero, 9));
    EXPECT_TRUE(engine_->PutInInventory(kHero, kClues, 5));
    EXPECT_TRUE(engine_->PutInInventory(kHero, kClues, 5));
    EXPECT_EQ(engine_->GetInventoryCount(kHero, kClues), 2);
    // One of the two copies goes, so object 5 is still there at position -1 and position 0 is now
    // past the end.
    EXPECT_TRUE(engine_->RemoveFromInventory(kHero, kClues, 5));
    EXPECT_TRUE(engine_->HasObject(kHero, kClues, 5));
    EXPECT_EQ(engine_->GetInventoryItem(kHero, kClues, -1), 5);
    EXPECT_EQ(engine_->GetInventoryItem(kHero, kClues, 0), -1);
    // Deleting tells the HUD to clear the page, also when the inventory was already gone.
    EXPECT_TRUE(engine_->DeleteInventory(kHero, kClues));
    EXPECT_TRUE(engine_->DeleteInventory(kHero, kClues));
    EXPECT_FALSE(engine_->HasInventory(kHero, kClues));
    // One command for each delete, including the one that found nothing to delete. The leading 5
    // is the command's own first argument and has nothing to do with object 5, which
    // DeleteInventory is not told about.
    EXPECT_EQ(
        Requests(engine_->HudCommands),
        (std::vector<std::vector<int32_t>>{{ReqHudCommand, 5, kClues, 0}, {ReqHudCommand, 5, kClues, 0}}));
}

TEST_F(PersoTest, ThePlayersInventoriesNotifyTheHud) {
    LoadHero();
    // The last argument travels on as Arg2 of the request: false gives 0 here, true gives 1 for
    // the destination below.
    ASSERT_TRUE(engine_->PutInPlayerInventory(kObjects, 5, false));
    ASSERT_TRUE(engine_->PutInPlayerInventory(kDestinations, 40, true));
    EXPECT_FALSE(engine_->PutInPlayerInventory(9, 6, false));
    // Two requests for three puts: the one into the missing inventory 9 failed and posted nothing.
    EXPECT_EQ(Requests(engine_->ItemsAdded),
              (std::vector<std::vector<int32_t>>{{ReqPutItem, 5, kObjects, 0},
                                                 {ReqPutItem, 40, kDestinations, 1}}));
    // Each put refreshes the destinations' states: none before the destination came, then one
    // (the hall has no virtual trigger 40, so the state is the plain one).
    EXPECT_EQ(Requests(engine_->ItemStates),
              (std::vector<std::vector<int32_t>>{{ReqItemState, 40, kDestinations, 1}}));
    EXPECT_TRUE(engine_->RemoveFromPlayerInventory(kObjects, 5));
    EXPECT_FALSE(engine_->HasObject(kHero, kObjects, 5));
    // The HUD is told to remove the button even when the inventory is missing.
    EXPECT_FALSE(engine_->RemoveFromPlayerInventory(9, 6));
    // Removal is not symmetric with putting: the failed removal is posted as well. The request has
    // the object before the inventory, so the call (9, 6) shows up as 6, 9.
    EXPECT_EQ(Requests(engine_->ItemsRemoved),
              (std::vector<std::vector<int32_t>>{{ReqRemoveItem, 5, kObjects, 0}, {ReqRemoveItem, 6, 9, 0}}));
}

TEST_F(PersoTest, ChangingThePlayerClearsThePagesAndRefillsThemQuietly) {
    // The hero is the player first, so SetPlayer below is a real change, from one character with
    // pages to another.
    LoadHero();
    ASSERT_TRUE(engine_->LoadCharacter(kScopeGame, kCrate, 3, kArea, kAdvNone, kAdvNone, true, true, true));
    ASSERT_TRUE(engine_->AddInventory(kCrate, kObjects));
    ASSERT_TRUE(engine_->AddInventory(kCrate, kDestinations));
    ASSERT_TRUE(engine_->AddInventory(kCrate, 5)); // not a HUD page
    ASSERT_TRUE(engine_->PutInInventory(kCrate, kObjects, 21));
    ASSERT_TRUE(engine_->PutInInventory(kCrate, kObjects, 22));
    ASSERT_TRUE(engine_->PutInInventory(kCrate, kDestinations, 30));
    // Object 99 is the probe: inventory 5 has no page, so it must not turn up among the requests
    // below.
    ASSERT_TRUE(engine_->PutInInventory(kCrate, 5, 99));
    ASSERT_TRUE(engine_->SetPlayer(kCrate));
    EXPECT_EQ(engine_->GetPlayerId(), kCrate);
    // A single command clears the pages together, instead of one command for each inventory.
    EXPECT_EQ(Requests(engine_->HudCommands), (std::vector<std::vector<int32_t>>{{ReqHudCommand, 6, 0, 0}}));
    // The refill goes inventory by inventory and keeps the order of the objects in each. Arg2 is 1
    // throughout, the value that a put with a true last argument gives.
    EXPECT_EQ(Requests(engine_->ItemsAdded),
              (std::vector<std::vector<int32_t>>{{ReqPutItem, 21, kObjects, 1},
                                                 {ReqPutItem, 22, kObjects, 1},
                                                 {ReqPutItem, 30, kDestinations, 1}}));
    // Three objects were refilled, but the destination's state is posted only once.
    EXPECT_EQ(Requests(engine_->ItemStates),
              (std::vector<std::vector<int32_t>>{{ReqItemState, 30, kDestinations, 1}}));
    // Making the player the player again clears nothing; the world answers false for it.
    engine_->HudCommands.Clear();
    // Both lists are emptied so that the counts below show only what the second SetPlayer adds.
    engine_->ItemsAdded.Clear();
    // False does not mean that the player was lost: the crate still is the player, and nothing had
    // to change.
    EXPECT_FALSE(engine_->SetPlayer(kCrate));
    EXPECT_EQ(engine_->HudCommands.GetCount(), 0);
    EXPECT_EQ(engine_->ItemsAdded.GetCount(), 0);
}

TEST_F(PersoTest, ACharacterOfAnotherAreaHasNoEntityUntilItsAreaIsEntered) {
    // The crate is passed as the object in the left hand. It gets no entity either, since there is
    // no holder to attach it to.
    ASSERT_TRUE(engine_->LoadCharacter(kScopeGame, kHero, 1, kOtherArea, kCrate, kAdvNone, true, true, true));
    EXPECT_EQ(Objects().FindEntity(kHero), nullptr);
    EXPECT_EQ(Objects().FindEntity(kCrate), nullptr);
    // Held objects are only recorded there.
    EXPECT_TRUE(engine_->TakeRight(kHero, 9));
    // AccessD is the record's right hand and AccessG its left. The call succeeds on the record
    // alone, so true does not promise that a live object is held.
    EXPECT_EQ(engine_->FindPerso(kHero)->AccessD, 9);
    EXPECT_EQ(Objects().FindEntity(9), nullptr);
    // A second state of the same character and scope in that area is refused; other scopes and
    // levels deeper than a chapter are not.
    EXPECT_FALSE(
        engine_->LoadCharacter(kScopeGame, kHero, 1, kOtherArea, kAdvNone, kAdvNone, true, true, true));
    // The crate has no state of its own yet, so the scope is the only reason for the refusal: 3
    // lies past the chapter and -1 before the game.
    EXPECT_FALSE(engine_->LoadCharacter(3, kCrate, 1, kOtherArea, kAdvNone, kAdvNone, true, true, true));
    EXPECT_FALSE(engine_->LoadCharacter(-1, kCrate, 1, kOtherArea, kAdvNone, kAdvNone, true, true, true));
    EXPECT_TRUE(engine_->UnloadCharacter(kHero));
    EXPECT_EQ(engine_->FindPerso(kHero), nullptr);
}

TEST_F(PersoTest, LoadingInTheCurrentAreaCreatesTheEntityWithItsHeldObjectAndState) {
    // The crate goes into the left hand, and the first two flags are false so that the entity must
    // differ from a plain visible, active one.
    ASSERT_TRUE(engine_->LoadCharacter(kScopeGame, kHero, 1, kArea, kCrate, kAdvNone, false, false, true));
    Entite *hero = Objects().FindEntity(kHero);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(Objects().HasHeld(kHero, kSlotLeft));
    EXPECT_FALSE(Objects().IsActive(kHero));
    EXPECT_FALSE(Objects().IsVisible(kHero));
    // The arrival event was posted once the state was applied.
    EXPECT_NE(hero->eventQueue.FindById(28), nullptr);
    // Pending holds the steps still to be applied to the entity; zero means that none is left.
    EXPECT_EQ(engine_->FindPerso(kHero)->Pending, 0u);

    EXPECT_TRUE(engine_->DropLeft(kHero));
    EXPECT_FALSE(Objects().HasHeld(kHero, kSlotLeft));
    // The drop empties the live slot but leaves the crate named in the record, so AccessG alone
    // does not tell whether the hand is full. The second DropLeft fails because the slot is empty.
    EXPECT_EQ(engine_->FindPerso(kHero)->AccessG, kCrate);
    EXPECT_FALSE(engine_->DropLeft(kHero));
    EXPECT_FALSE(engine_->DropRight(kHero));
    // The crate can be taken back after the drop, which also gives the unload below a held object
    // to remove.
    EXPECT_TRUE(engine_->TakeLeft(kHero, kCrate));
    EXPECT_TRUE(Objects().HasHeld(kHero, kSlotLeft));

    // Unloading takes the entity and its held object out of the entity manager.
    EXPECT_TRUE(engine_->UnloadCharacter(kHero));
    EXPECT_EQ(Objects().FindEntity(kHero), nullptr);
    EXPECT_EQ(Objects().FindEntity(kCrate), nullptr);
}

TEST_F(PersoTest, ADeadCharacterComesBackDeadAndDoesNotTurn) {
    // Loaded into the other area on purpose: without an entity, the record can be changed first,
    // and CreateEntity then has to apply all of it in one go.
    ASSERT_TRUE(
        engine_->LoadCharacter(kScopeGame, kHero, 1, kOtherArea, kAdvNone, kAdvNone, true, true, true));
    Perso *perso = engine_->FindPerso(kHero);
    perso->Dead = true;
    perso->AATarget = kCrate;
    // What entering the area does, which belongs to the area changes.
    perso->Area = kArea;
    // Area must already be the hall's at this point. The call then builds the entity from the
    // record, death and facing target included.
    ASSERT_TRUE(perso->CreateEntity());
    Entite *hero = Objects().FindEntity(kHero);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(Objects().IsDead(kHero));
    // The arrival event waits until the state is fully applied. The facing is still open, so it
    // has not been posted.
    EXPECT_EQ(hero->eventQueue.FindById(28), nullptr);
    // Compared as a whole value, not as one bit: the facing is the only step left, and the others
    // are done.
    EXPECT_EQ(perso->Pending, static_cast<uint32_t>(kPendingFacing));
}

TEST_F(PersoTest, DisablingACharacterReachesItsEntityInTheCurrentArea) {
    LoadHero();
    EXPECT_TRUE(engine_->IsCharacterActive(kHero));
    // Activity and visibility are each kept twice, in the record and on the entity, and a call in
    // the current area has to change both. With only the entity changed, the character would come
    // back in its old state on the next entry.
    EXPECT_TRUE(engine_->DisableCharacter(kHero));
    EXPECT_FALSE(engine_->IsCharacterActive(kHero));
    EXPECT_FALSE(Objects().IsActive(kHero));
    EXPECT_TRUE(engine_->EnableCharacter(kHero));
    EXPECT_TRUE(Objects().IsActive(kHero));
    EXPECT_TRUE(engine_->HideCharacter(kHero));
    EXPECT_FALSE(Objects().IsVisible(kHero));
    EXPECT_FALSE(engine_->FindPerso(kHero)->Visible);
}

TEST_F(PersoTest, FacingWithoutTargetIsDoneAtOnce) {
    LoadHero();
    Perso *perso = engine_->FindPerso(kHero);
    EXPECT_TRUE(perso->FaceTarget());
    // Setting the target does not check that it exists; 4242 is accepted and shows its effect only
    // in FaceTarget.
    EXPECT_TRUE(engine_->SetAATarget(kHero, 4242));
    // A target that does not exist is never faced.
    EXPECT_FALSE(perso->FaceTarget());
}

TEST_F(PersoTest, LeavingAndEnteringTheAreaKeepsTheStateAndItsOwnEffect) {
    LoadHero();
    ASSERT_TRUE(engine_->LoadCharacterFX(tools::kDemoAuraFxId, kHero));
    EXPECT_TRUE(Objects().IsFXLoaded(tools::kDemoAuraFxId));
    ASSERT_TRUE(engine_->HideCharacter(kHero));
    ASSERT_TRUE(engine_->KillCharacter(kHero));
    Perso *perso = engine_->FindPerso(kHero);
    // Killing stores the name of the automaton state the character is in. The entity is deleted on
    // leaving, so its state could not be asked for afterwards.
    CStr state;
    ASSERT_TRUE(Objects().GetAutomatonState(kHero, state));
    EXPECT_STREQ(perso->DeadState.Text(), state.Text());

    // Deletes the entity and the character's own effect but keeps the record, so the perso pointer
    // stays usable for the rest of the test.
    perso->LeaveArea();
    EXPECT_EQ(Objects().FindEntity(kHero), nullptr);
    EXPECT_FALSE(Objects().IsFXLoaded(tools::kDemoAuraFxId));
    // The name has to come from the record, since there is no entity left to ask.
    EXPECT_STREQ(perso->GetName(), "Hero");
    // Without entity the character counts as turned, and a box is only recorded.
    EXPECT_TRUE(engine_->IsCharacterTurned(kHero));
    // Answers true without an entity: the new box is kept in the record, to be used when the
    // character is next created.
    EXPECT_TRUE(engine_->MoveToBox(kHero, 3));
    EXPECT_EQ(perso->Box, 3);

    // Builds a new entity from the record, so hidden and dead, both set before leaving, must hold
    // again and the effect must be loaded once more.
    ASSERT_TRUE(perso->ArriveInArea());
    EXPECT_NE(Objects().FindEntity(kHero), nullptr);
    EXPECT_TRUE(Objects().IsFXLoaded(tools::kDemoAuraFxId));
    EXPECT_FALSE(Objects().IsVisible(kHero));
    EXPECT_TRUE(Objects().IsDead(kHero));
}

TEST_F(PersoTest, AFreeEffectIsBoundAndFreedAgainInItsScope) {
    ASSERT_TRUE(
        engine_->LoadCharacter(kScopeGame, kHero, 1, kOtherArea, kAdvNone, kAdvNone, true, true, true));
    // Free effects wait in one list for each scope. This one lies in the quest's, while the hero
    // is loaded in the game scope, so a mix-up of the two would show.
    engine_->FloatFX[kScopeQuest].Insert(new CNamedObject(nullptr, 9, 0));
    EXPECT_FALSE(engine_->LinkFX(8, kHero, "tete")); // not a free effect
    EXPECT_FALSE(engine_->UnlinkFX(9, kHero));       // not bound
    // Linking moves the effect from the free list to the character's. The node's key takes the
    // effect's scope and its name the frame.
    ASSERT_TRUE(engine_->LinkFX(9, kHero, "tete"));
    EXPECT_EQ(engine_->FloatFX[kScopeQuest].GetCount(), 0);
    const CNamedObject *node = engine_->FindPerso(kHero)->LinkedFX.FindById(9);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->key, kScopeQuest);
    EXPECT_STREQ(node->GetName(), "tete");
    // The list to return to is taken from the node's key, which is why the effect lands in the
    // quest's list again and not in the game's, where the hero is.
    ASSERT_TRUE(engine_->UnlinkFX(9, kHero));
    EXPECT_NE(engine_->FloatFX[kScopeQuest].FindById(9), nullptr);
    EXPECT_EQ(engine_->FindPerso(kHero)->LinkedFX.GetCount(), 0);
    // Loading a linked effect without entity only records it, with the character's scope.
    ASSERT_TRUE(engine_->LoadLinkedFX(12, kHero, "main", true));
    const auto *linked = static_cast<const CLinkedFXNode *>(engine_->FindPerso(kHero)->LinkedFX.FindById(12));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->key, kScopeGame);
    // The last argument of LoadLinkedFX ends up here, so an effect can count as started before
    // there is an entity to carry it.
    EXPECT_TRUE(linked->Started);
    // Deactivating clears what runs.
    ASSERT_TRUE(engine_->DisableCharacter(kHero));
    // Only the flag is cleared. The node is still the one read here, so the effect stays bound to
    // the character.
    EXPECT_FALSE(linked->Started);
}

TEST(PersoRecordTest, TheRecordIsWrittenAndReadBackIntoTheCharactersOwnInventories) {
    test_support::DataRootFolder root("tbo_perso_save");
    std::filesystem::create_directories(std::filesystem::path(root.Path()) / "Saves" / "USER00");
    Perso saved(kHero, kScopeQuest, nullptr, kOtherArea, 1);
    // The values set from here on differ from those of a new Perso, so that a field the save
    // leaves out shows up as a failed check below. AccessD is left alone to cover the empty case.
    saved.Dead = true;
    saved.DeadState = "mort lente";
    saved.Visible = false;
    saved.AccessG = kCrate;
    saved.LinkG = false;
    saved.OwnFX = 6;
    saved.OwnFXStarted = true;
    for (int32_t inventory : {kObjects, kClues}) {
        saved.Inventories.Insert(new Inventaire(inventory));
        // Objects ends up with 30, 40 and clues with 31, 40: the shared 40 must not be mixed up
        // between the two inventories.
        saved.FindInventory(inventory)->Put(30 + inventory);
        saved.FindInventory(inventory)->Put(40);
    }
    auto *linked = new CLinkedFXNode(8, kScopeChapter, "main droite");
    linked->Started = true;
    saved.LinkedFX.Insert(linked);
    ASSERT_TRUE(test_support::BeginGameSave(1));
    SaveWriteSection("Adv");
    ASSERT_TRUE(saved.Save());
    ASSERT_TRUE(CloseSaveArchive());
    const std::string text = test_support::GameSaveText(root, 1);
    // The text is matched with its exact blanks and tabs. The effects' Class keys are padded with
    // two spaces while the inventory's is not, so tidying up the writer would break this check.
    for (const char *line : {"DeadState\t\t\"mort lente\"", "Class\t\t\"Inventaire\"", "Class  \t\t\"FX\"",
                             "Frame  \t\t\"main droite\"", "Class  \t\t\"FXP\""})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // The scripts gave the character its objects inventory only, already holding something.
    Perso restored(kHero, kScopeQuest, nullptr, kOtherArea, 1);
    // Two differences from the saved record: there is no clues inventory, and objects holds a 99
    // that was not saved.
    restored.Inventories.Insert(new Inventaire(kObjects));
    restored.FindInventory(kObjects)->Put(99);
    CStr className;
    uint32_t id = 0;
    // Reads the object's class and id and leaves the reader inside it, so Restore has to come next
    // and the save may be closed only after that.
    ASSERT_TRUE(test_support::OpenGameSaveObject(1, "Adv", true, className, id));
    EXPECT_STREQ(className.Text(), "Perso");
    EXPECT_EQ(id, static_cast<uint32_t>(kHero));
    ASSERT_TRUE(restored.Restore());
    CloseCurrentSave();
    EXPECT_TRUE(restored.Dead);
    EXPECT_STREQ(restored.DeadState.Text(), "mort lente");
    EXPECT_FALSE(restored.Visible);
    EXPECT_EQ(restored.AccessG, kCrate);
    EXPECT_FALSE(restored.LinkG);
    EXPECT_EQ(restored.AccessD, kAdvNone);
    EXPECT_EQ(restored.OwnFX, 6);
    EXPECT_TRUE(restored.OwnFXStarted);
    // The restore fills inventories but does not create them: the saved clues have nowhere to go
    // and are passed over. Objects is replaced rather than extended, which leaves 30, 40 without
    // the 99.
    ASSERT_EQ(restored.Inventories.GetCount(), 1);
    const Inventaire *objects = restored.FindInventory(kObjects);
    ASSERT_EQ(objects->GetCount(), 2);
    EXPECT_EQ(objects->GetItem(-1), 30);
    EXPECT_EQ(objects->GetItem(0), 40);
    // Bound effects wait in the saved list until the area's state is restored.
    EXPECT_EQ(restored.LinkedFX.GetCount(), 0);
    // The waiting node still carries id, scope, frame and started flag, all that is needed to bind
    // the effect later.
    const auto *waiting = static_cast<const CLinkedFXNode *>(restored.SavedLinkedFX.GetHead());
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->id, 8);
    EXPECT_EQ(waiting->key, kScopeChapter);
    EXPECT_STREQ(waiting->GetName(), "main droite");
    EXPECT_TRUE(waiting->Started);
}

TEST(PersoRecordTest, AMalformedSubObjectFailsTheRestore) {
    test_support::DataRootFolder root("tbo_perso_bad");
    std::filesystem::create_directories(std::filesystem::path(root.Path()) / "Saves" / "USER00");
    ASSERT_TRUE(test_support::BeginGameSave(1));
    SaveWriteSection("Adv");
    // The record is written by hand because Save would not leave out a key. The outer object is a
    // proper Perso; the fault sits one level deeper, in the effect.
    SaveBeginObject();
    SaveWriteString("Class", "Perso");
    SaveWriteUInt("ID", kHero);
    SaveBeginObject();
    SaveWriteString("Class", "FX");
    SaveWriteInt("ID", 8);
    SaveWriteInt("Scope", 1); // no frame
    SaveEndObject();
    SaveEndObject();
    ASSERT_TRUE(CloseSaveArchive());
    Perso restored(kHero, kScopeGame, nullptr, kOtherArea, 1);
    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(test_support::OpenGameSaveObject(1, "Adv", true, className, id));
    // Class and id of the outer object were read without trouble, so this failure comes from the
    // nested effect. An unreadable part fails the whole restore instead of being skipped.
    EXPECT_FALSE(restored.Restore());
    CloseCurrentSave();
}

TEST_F(PersoTest, TheEventsSeeThePlayersInventoriesThroughTheEngine) {
    LoadHero();
    constexpr int32_t kCrateBox = 3;
    // The crate is added as a bare entity without a scenario state, and the hero is then put on
    // the same box so that it is within his reach.
    ASSERT_TRUE(Objects().AddObject(kCrate, kCrateBox, kArea));
    ASSERT_TRUE(Objects().MoveToBox(kHero, kCrateBox, true));
    // The camera follows the hero and becomes current only with the update below. The engine
    // updates further down depend on it, so it is checked before going on.
    ASSERT_TRUE(world_->SetTrackerTarget(kHero));
    world_->Update();
    ASSERT_TRUE(world_->HasCurrentCamera());
    ASSERT_TRUE(Objects().IsStandby(-1));
    // The event server keeps its own idea of the current area; it has to match the area the pick
    // is registered for.
    engine_->EventServer.SetArea(kArea);
    // The object comes first, then the inventory it goes into.
    const CEventGain gain{kCrate, kObjects};
    ASSERT_TRUE(engine_->EventServer.RegisterPick(0, 40, kArea, kAdvNone, kAdvNone, 200000, kCrate, 0, kCrate,
                                                  &gain, 1, 2, true, false, kAdvNone, "", 100, kAdvNone,
                                                  kAdvNone, kAdvNone, false));
    Event *pick = engine_->EventServer.FindEvent(40);
    ASSERT_NE(pick, nullptr);
    // The player already holds the gain: the pick does not start.
    ASSERT_TRUE(engine_->PutInInventory(kHero, kObjects, kCrate));
    // Raised just before the update that is to use it, and raised again for the second attempt.
    // The clock is moved too, so that the update has time to work with.
    engine_->Action1 = true;
    now_ += 0.1;
    engine_->Update();
    // Idle alone could also mean a wrong setup. The second attempt rules that out: it differs only
    // in the object having been removed, and there the pick starts.
    EXPECT_EQ(pick->Status, kStatusIdle);
    // Once it is gone, it does.
    ASSERT_TRUE(engine_->RemoveFromInventory(kHero, kObjects, kCrate));
    engine_->Action1 = true;
    now_ += 0.1;
    engine_->Update();
    EXPECT_NE(pick->Status, kStatusIdle);
}

TEST_F(PersoTest, APickedObjectGoesIntoTheFirstInventoryAndItsStateIsSwitchedOff) {
    LoadHero();
    constexpr int32_t kCrateBox = 3;
    // The crate has a scenario state of its own, standing on its box in the hall.
    ASSERT_TRUE(
        engine_->LoadCharacter(kScopeGame, kCrate, kCrateBox, kArea, kAdvNone, kAdvNone, true, true, false));
    ASSERT_TRUE(Objects().MoveToBox(kHero, kCrateBox, true));
    ASSERT_TRUE(world_->SetTrackerTarget(kHero));
    world_->Update();
    ASSERT_TRUE(world_->HasCurrentCamera());
    engine_->EventServer.SetArea(kArea);
    const CEventGain gain{kCrate, kObjects};
    ASSERT_TRUE(engine_->EventServer.RegisterPick(0, 41, kArea, kAdvNone, kAdvNone, 200000, kCrate, 0, kCrate,
                                                  &gain, 1, 2, true, false, kAdvNone, "", 100, kAdvNone,
                                                  kAdvNone, kAdvNone, false));
    Event *pick = engine_->EventServer.FindEvent(41);
    ASSERT_NE(pick, nullptr);
    // Checked beforehand, so that the inactive state at the end can be put down to the pick.
    ASSERT_TRUE(engine_->IsCharacterActive(kCrate));
    engine_->Action1 = true;
    // The pick lasts over several updates, although Action1 is raised just once. The loop ends
    // when Count leaves zero; the limit of 400 steps of 0.1, or 40 seconds of test time, turns a
    // pick that gets stuck into a failed check instead of an endless loop.
    for (int32_t i = 0; i < 400 && pick->Count == 0; ++i) {
        now_ += 0.1;
        engine_->Update();
    }
    ASSERT_EQ(pick->Count, 1);
    EXPECT_TRUE(engine_->HasObject(kHero, kObjects, kCrate));
    EXPECT_FALSE(engine_->IsCharacterActive(kCrate));
}

} // namespace
