// Quests, chapters and areas on the demo's quest 0: the quest's opening party and events, the
// chapter's files, the closings, the change of area with followers, and the interlude.
#include "adventure/adv_objects.h"
#include "adventure/adv_request.h"
#include "adventure/aengine.h"
#include "adventure/combat.h"
#include "adventure/dial_infos.h"
#include "adventure/events/evt_action.h"
#include "adventure/perso.h"

#include "entities/entite.h"
#include "entities/objman.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/demo_story.h"
#include "world/dec_area.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Ids come from the tools headers that describe the demo data, so a renumbering there reaches
// these tests. Event numbers, boxes, items and doors are written out as literals below and have to
// be kept in step by hand.
constexpr int32_t kQuest = tools::kDemoQuestLandscape;
constexpr int32_t kCourtyard = tools::kDemoQuestArea;
constexpr int32_t kHall = tools::kDemoQuestHallArea;
constexpr int32_t kCelte = tools::kDemoCeltePlayerId;
constexpr int32_t kPaladin = tools::kDemoPaladinPlayerId;
constexpr int32_t kCompanion = tools::kDemoCompanionId;
constexpr int32_t kDruid = tools::kDemoDruidId;
constexpr int32_t kRelic = tools::kDemoRelicId;

// Puts a fresh engine on top of the demo world for each test. The engine holds a raw pointer to
// that world, which sets the order of the calls here: world first and engine second on the way up,
// the reverse on the way down.
class QuestTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        // A fatal assertion inside the base SetUp returns from that function alone. The wrapper
        // stops this one too, so no engine is built on a world that was not set up.
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        MakeEngine(Folder("Scenario"), "");
    }
    void TearDown() override {
        // The engine goes while the world it points to is still there; the base tears down its own
        // part afterwards.
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    void MakeEngine(const std::string &dialogs, const std::string &subtitles) {
        // Without this reset, make_unique would build the new engine before the assignment
        // destroyed the old one, and for a moment two engines would share the world.
        engine_.reset();
        engine_ = std::make_unique<CAEngine>(world_.get(), dialogs.c_str(), subtitles.c_str(), "",
                                             Folder("Sound").c_str(), !subtitles.empty(), 100);
    }

    // What the message boxes said so far.
    std::string Said() const {
        // The log is read afresh on each call. If no box has been written and the file does not
        // exist, the result is an empty string, so a test that looks for the absence of a message
        // passes in that case too.
        std::ifstream in(logs_.Path() + "/boxes.log", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Quest 0 opened on the celte side with its party; the player, loaded first, is the world's.
    void OpenQuest() {
        // A failed ASSERT in this helper returns to the calling test, which then runs on; read the
        // first failure reported, as later ones may follow from it.
        ASSERT_TRUE(engine_->SetQuest(kQuest, false, true));
        ASSERT_EQ(engine_->GetPlayerId(), kCelte);
        // The target is set before the update, so that the world's first frame already has the
        // player to track. The interlude test relies on a current camera being there.
        ASSERT_TRUE(world_->SetTrackerTarget(kCelte));
        world_->Update();
    }

    // Gives null when the world has no entity of that id. Tests keep the returned pointer and
    // compare it after a change of area, to tell an entity that was kept from one that was made
    // again.
    Entite *EntityOf(int32_t id) { return world_->objMan->FindEntity(id); }

    std::unique_ptr<CAEngine> engine_;
};

// Checks each member on both sides: the engine's Perso, which holds the state, and the world's
// Entite made for it. The two must agree on area and on collision with the decor.
TEST_F(QuestTest, TheQuestOpensInTheCourtyardWithThePlayerAndTheCompanions) {
    ASSERT_TRUE(engine_->SetQuest(kQuest, false, true));
    EXPECT_EQ(engine_->Quest, kQuest);
    EXPECT_EQ(engine_->EventServer.Quest, kQuest);
    EXPECT_FALSE(engine_->Paladin);
    EXPECT_EQ(engine_->GetCurrentArea(), kCourtyard);
    const struct {
        // The boxes differ for each member, so a mix-up between them shows. The player alone
        // collides with the decor; the two companions do not.
        int32_t id, box;
        bool collidesWithDecor;
    } party[] = {{kCelte, 3, true}, {kCompanion, 1, false}, {kDruid, 2, false}};
    for (const auto &member : party) {
        const Perso *perso = engine_->FindPerso(member.id);
        ASSERT_NE(perso, nullptr) << member.id;
        EXPECT_EQ(perso->Level(), kScopeQuest) << member.id;
        EXPECT_EQ(perso->Area, kCourtyard) << member.id;
        EXPECT_EQ(perso->Box, member.box) << member.id;
        EXPECT_EQ(perso->ColliD, member.collidesWithDecor) << member.id;
        EXPECT_TRUE(perso->Active && perso->Visible) << member.id;
        EXPECT_EQ(perso->AccessG, kAdvNone) << member.id;
        EXPECT_EQ(perso->AccessD, kAdvNone) << member.id;
        const Entite *entity = EntityOf(member.id);
        ASSERT_NE(entity, nullptr) << member.id;
        EXPECT_EQ(entity->ColDec != 0, member.collidesWithDecor) << member.id;
        EXPECT_EQ(entity->Area, kCourtyard) << member.id;
    }
    EXPECT_EQ(engine_->GetPlayerId(), kCelte);
    EXPECT_EQ(engine_->FindPerso(kPaladin), nullptr);

    const struct { int32_t event, companion; } events[] = {{5001, kCompanion}, {5000, kDruid}};
    for (const auto &e : events) {
        // The search is limited to the courtyard, so an event filed under another area would not
        // be found here even if its number were right.
        Event *event = engine_->EventServer.FindEventInArea(e.event, kCourtyard);
        ASSERT_NE(event, nullptr) << e.event;
        // The lookup returns the base type, so the cast is what proves that the event was built as
        // an action event.
        EXPECT_NE(dynamic_cast<EvtAction *>(event), nullptr) << e.event;
        EXPECT_EQ(event->Level(), kScopeQuest);
        // This one is an ASSERT because the lines after it read through Trigger.
        ASSERT_TRUE(event->Trigger);
        EXPECT_TRUE(event->Trigger->ByDistance);
        EXPECT_EQ(event->Trigger->ZoneOrDistance, 150);
        EXPECT_EQ(event->Trigger->Entity, e.companion);
        EXPECT_EQ(event->Trigger->Orient, 2);
        EXPECT_EQ(event->Camera, kAdvNone);
        EXPECT_TRUE(event->IsActive());
        EXPECT_TRUE(event->NeedsAction);
        EXPECT_TRUE(event->Persist);
        EXPECT_EQ(event->Chance, 100);
        EXPECT_EQ(event->Delay, 0);
        EXPECT_EQ(event->CommentText, kAdvNone);
    }
}

TEST_F(QuestTest, ThePaladinSideLoadsItsOwnPlayer) {
    // The second argument chooses the side. The paladin takes box 3, the same as the celte on the
    // other side, and the celte must not be loaded beside him.
    ASSERT_TRUE(engine_->SetQuest(kQuest, true, true));
    EXPECT_TRUE(engine_->Paladin);
    ASSERT_NE(engine_->FindPerso(kPaladin), nullptr);
    EXPECT_EQ(engine_->FindPerso(kPaladin)->Box, 3);
    EXPECT_EQ(engine_->FindPerso(kCelte), nullptr);
}

// The world reads the second value of the area entry as "keep": the quest's opening area is kept in
// memory when left, and the entry lands on the area's first entry box (1 here).
TEST_F(QuestTest, TheOpeningAreaIsEnteredAsAKeptArea) {
    ASSERT_TRUE(engine_->SetQuest(kQuest, false, true));
    ASSERT_TRUE(world_->decMan->area);
    EXPECT_EQ(world_->decMan->area->keep, 1);
    EXPECT_EQ(world_->decMan->LastInBox, 1);
}

TEST_F(QuestTest, WithoutThePlayerOnlyTheLandscapeIsLoaded) {
    // With the third argument false the quest number is still set, but no area is entered (the
    // current area stays 0) and neither party nor events are loaded. The chapter file tests open
    // the quest this way, as they need none of these.
    ASSERT_TRUE(engine_->SetQuest(kQuest, false, false));
    EXPECT_EQ(engine_->Quest, kQuest);
    EXPECT_EQ(engine_->GetCurrentArea(), 0);
    EXPECT_EQ(engine_->FindPerso(kCelte), nullptr);
    EXPECT_EQ(engine_->EventServer.FindEvent(5000), nullptr);
}

TEST_F(QuestTest, AQuestWhoseLandscapeIsMissingStaysClosed) {
    OpenQuest();
    // A false result from SetQuest does not mean that nothing changed, unlike a refused SetArea.
    // The quest is opened beforehand so that there is a party and events to lose.
    EXPECT_FALSE(engine_->SetQuest(9, false, true));
    // The previous quest was closed first: its party and events are gone.
    EXPECT_EQ(engine_->FindPerso(kCelte), nullptr);
    EXPECT_EQ(engine_->FindPerso(kCompanion), nullptr);
    EXPECT_EQ(engine_->EventServer.FindEvent(5001), nullptr);
    EXPECT_EQ(EntityOf(kCompanion), nullptr);
}

TEST_F(QuestTest, OpeningTheSameQuestAgainSetsItUpOnceMore) {
    // The quest's events are filed under the quest being opened, so its closing takes them.
    OpenQuest();
    // The second opening goes over a quest that is still open under the same number. A leftover
    // from the first opening, or an event filed under a wrong quest, would still be found after
    // the CloseQuest below.
    ASSERT_TRUE(engine_->SetQuest(kQuest, false, true));
    EXPECT_NE(engine_->EventServer.FindEventInArea(5000, kCourtyard), nullptr);
    engine_->CloseQuest();
    EXPECT_EQ(engine_->EventServer.FindEvent(5000), nullptr);
    EXPECT_EQ(engine_->EventServer.FindEvent(5001), nullptr);
}

TEST_F(QuestTest, MissingChapterFilesAreReportedAndTheChapterStillOpens) {
    const struct {
        bool paladin;
        int32_t chapter;
        const char *name;
    } cases[] = {{false, 1, "Q00C01_c"}, {true, 12, "Q00C12_p"}};
    // The file name is built from quest, chapter and side, with two digits for each number: quest
    // 0, chapter 12 on the paladin side gives Q00C12_p, to which .cat or .din is added.
    for (const auto &c : cases) {
        // Deleting the log keeps the first case's messages out of the text searched for the
        // second. The result is ignored, since there may be no file yet.
        std::remove((logs_.Path() + "/boxes.log").c_str());
        // Neither folder is created by the test, so both the catalogue and the dialog script fail
        // to load. The chapter number must be set all the same, in the engine and in its event
        // server.
        MakeEngine(root_.Path() + "/nowhere/", root_.Path() + "/nowhere/");
        ASSERT_TRUE(engine_->SetQuest(kQuest, c.paladin, false));
        engine_->OpenChapter(c.chapter);
        EXPECT_EQ(engine_->Chapter, c.chapter);
        EXPECT_EQ(engine_->EventServer.Chapter, c.chapter);
        const std::string said = Said();
        // The message is matched to the letter, including the line break after the function name,
        // so a change of wording in the engine has to be made here as well.
        EXPECT_NE(said.find(std::string("CAEngine::OpenChapter() :\nimpossible de charger le catalogue '") +
                            c.name + ".cat'"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(std::string("CAEngine::OpenChapter() :\nimpossible de charger le script "
                                        "dialogue '") +
                            c.name + ".din'"),
                  std::string::npos)
            << said;
    }
}

TEST_F(QuestTest, TheDemoChapterOpensItsDialogTable) {
    ASSERT_TRUE(engine_->SetQuest(kQuest, false, false));
    engine_->OpenChapter(1);
    ASSERT_TRUE(engine_->DialogTable);
    // The expected number is worked out from the tools' own table, whatever the order of its
    // lines, so lines can be added there without touching this test.
    int32_t highest = 0;
    for (const tools::DinEntry &line : tools::DemoStoryDialogTable())
        highest = std::max(highest, line.number);
    EXPECT_EQ(engine_->DialogTable->GetHighestNumber(), highest);
    EXPECT_EQ(Said().find("impossible de charger"), std::string::npos) << Said();
}

TEST_F(QuestTest, ClosingTheChapterRemovesItsObjectsOnly) {
    OpenQuest();
    engine_->OpenChapter(1);
    // The relic and the crate are loaded at chapter scope, beside a party of quest scope. Closing
    // the chapter has to tell the two apart by scope, since the relic stands in the same courtyard
    // as the party.
    ASSERT_TRUE(
        engine_->LoadCharacter(kScopeChapter, kRelic, 4, kCourtyard, kAdvNone, kAdvNone, true, true, false));
    ASSERT_NE(EntityOf(kRelic), nullptr) << Said();
    ASSERT_TRUE(engine_->LoadAccessory(kScopeChapter, tools::kDemoCrateId, true));
    engine_->CloseChapter();
    EXPECT_EQ(engine_->FindPerso(kRelic), nullptr);
    EXPECT_EQ(EntityOf(kRelic), nullptr);
    // Accessories are kept in one list per scope, so the chapter's list must be empty and the
    // crate's entity gone from the world as well.
    EXPECT_EQ(engine_->Accessories[kScopeChapter].GetCount(), 0);
    EXPECT_EQ(EntityOf(tools::kDemoCrateId), nullptr);
    // The quest's party is of the quest: it stays, and the player was not removed.
    EXPECT_NE(engine_->FindPerso(kCompanion), nullptr);
    EXPECT_NE(EntityOf(kCelte), nullptr);
    EXPECT_FALSE(engine_->PlayerRemoved);
}

TEST_F(QuestTest, ClosingAScopeThePlayerOutlivesKeepsWhatTheBarHasStillToShow) {
    OpenQuest();
    engine_->OpenChapter(1);
    // The player's state is of the quest here, so it survives the chapter and the added item must
    // still be waiting afterwards. The next test is the opposite case, where the player goes with
    // the scope.
    ASSERT_TRUE(engine_->AddInventory(kCelte, 0));
    ASSERT_TRUE(engine_->PutInPlayerInventory(0, 87, true));
    engine_->CloseChapter();
    EXPECT_FALSE(engine_->PlayerRemoved);
    EXPECT_EQ(engine_->ItemsAdded.GetCount(), 1);
}

TEST_F(QuestTest, ClosingTheScopeOfThePlayersOwnStateRemovesThePlayer) {
    const struct {
        int32_t scope;
        bool chapter;
    } cases[] = {{kScopeChapter, true}, {kScopeQuest, false}};
    for (const auto &c : cases) {
        MakeEngine(Folder("Scenario"), "");
        ASSERT_TRUE(engine_->SetQuest(kQuest, false, true));
        engine_->OpenChapter(1);
        // SetQuest has loaded the player at quest scope. It is unloaded and loaded again at the
        // scope of the case, then made the player anew, so that both cases reach the closing by
        // the same steps.
        ASSERT_TRUE(engine_->UnloadCharacter(kCelte));
        ASSERT_TRUE(
            engine_->LoadCharacter(c.scope, kCelte, 3, kCourtyard, kAdvNone, kAdvNone, true, true, true));
        ASSERT_TRUE(engine_->SetPlayer(kCelte));
        // Checked before the closing, so that a true value afterwards comes from the closing and
        // not from the unloading above.
        EXPECT_FALSE(engine_->PlayerRemoved);
        // What the bar has still to show of the player when its scope closes.
        ASSERT_TRUE(engine_->AddInventory(kCelte, 0));
        ASSERT_TRUE(engine_->PutInPlayerInventory(0, 87, true));
        ASSERT_TRUE(engine_->RemoveFromPlayerInventory(0, 87));
        engine_->ItemStates.Insert(new CAdvRequest(ReqItemState, 87, 0, 5));
        if (c.chapter)
            engine_->CloseChapter();
        else
            engine_->CloseQuest();
        EXPECT_TRUE(engine_->PlayerRemoved) << c.scope;
        EXPECT_EQ(engine_->FindPerso(kCelte), nullptr);
        EXPECT_EQ(engine_->ItemsAdded.GetCount(), 0) << "the removed player's items never reach the bar";
        EXPECT_EQ(engine_->ItemsRemoved.GetCount(), 0);
        EXPECT_EQ(engine_->ItemStates.GetCount(), 0);
    }
}

TEST_F(QuestTest, EnteringTheCurrentAreaChangesNothing) {
    OpenQuest();
    // This first call settles the engine's Area on the courtyard; the call under test is the
    // second one, with the same area.
    ASSERT_TRUE(engine_->SetArea(kCourtyard));
    ASSERT_EQ(engine_->Area, kCourtyard);
    Entite *companion = EntityOf(kCompanion);
    // The 7s are markers: ending a line would set TimedLine back to kAdvNone, as the follower test
    // shows. The requests are cleared so that anything found in the list later was put there by
    // the second call.
    engine_->TimedLine = 7;
    engine_->VoiceLine = 7;
    engine_->EventServer.Requests.Clear();
    ASSERT_TRUE(engine_->SetArea(kCourtyard));
    EXPECT_EQ(engine_->EventServer.Requests.GetCount(), 0); // no line ended
    EXPECT_EQ(engine_->TimedLine, 7);
    EXPECT_EQ(engine_->VoiceLine, 7);
    EXPECT_EQ(EntityOf(kCompanion), companion);
}

TEST_F(QuestTest, AnAreaRefusedByTheWorldChangesNothing) {
    OpenQuest();
    ASSERT_TRUE(engine_->SetArea(kCourtyard));
    Entite *companion = EntityOf(kCompanion);
    // No area 77 is accepted by the world. The refusal has to come before anything is taken down:
    // the engine, the event server, the companion's entity and its state must all still be on the
    // courtyard.
    EXPECT_FALSE(engine_->SetArea(77));
    EXPECT_EQ(engine_->Area, kCourtyard);
    EXPECT_EQ(engine_->EventServer.Area, kCourtyard);
    EXPECT_EQ(EntityOf(kCompanion), companion);
    EXPECT_EQ(engine_->FindPerso(kCompanion)->Area, kCourtyard);
}

TEST_F(QuestTest, AFollowerKeepsItsEntityEffectsAndScopeAndOnlyChangesArea) {
    OpenQuest();
    ASSERT_TRUE(engine_->SetArea(kCourtyard));
    ASSERT_TRUE(engine_->LoadCharacterFX(tools::kDemoAuraFxId, kCompanion));
    ASSERT_TRUE(world_->objMan->IsFXLoaded(tools::kDemoAuraFxId));
    Entite *companion = EntityOf(kCompanion);
    Entite *player = EntityOf(kCelte);
    // The player and the companion walked into the hall; the druid stayed behind.
    ASSERT_TRUE(world_->objMan->SetAreaAndModule(kCelte, kHall, 0));
    ASSERT_TRUE(world_->objMan->SetAreaAndModule(kCompanion, kHall, 0));
    engine_->TimedLine = 7;
    ASSERT_TRUE(engine_->SetArea(kHall));
    EXPECT_EQ(engine_->Area, kHall);
    EXPECT_EQ(engine_->EventServer.Area, kHall);
    EXPECT_EQ(engine_->TimedLine, kAdvNone); // the line was ended

    for (const int32_t id : {kCelte, kCompanion}) {
        const Perso *perso = engine_->FindPerso(id);
        ASSERT_NE(perso, nullptr) << id;
        EXPECT_EQ(perso->Area, kHall) << id;
        EXPECT_EQ(perso->Level(), kScopeQuest) << id;
    }
    // The same pointers as before the change: followers are carried over, not destroyed and made
    // again, which is also why the companion's effect is still loaded.
    EXPECT_EQ(EntityOf(kCompanion), companion);
    EXPECT_EQ(EntityOf(kCelte), player);
    EXPECT_TRUE(world_->objMan->IsFXLoaded(tools::kDemoAuraFxId));

    // The druid's state stays in the courtyard; its entity left with the courtyard.
    const Perso *druid = engine_->FindPerso(kDruid);
    ASSERT_NE(druid, nullptr);
    EXPECT_EQ(druid->Area, kCourtyard);
    EXPECT_EQ(EntityOf(kDruid), nullptr);
    // The name is still readable from the state although the entity is gone.
    EXPECT_STREQ(druid->GetName(), "Druide");

    // Back in the courtyard the druid's entity is made again from its state.
    ASSERT_TRUE(world_->objMan->SetAreaAndModule(kCelte, kCourtyard, 0));
    ASSERT_TRUE(world_->objMan->SetAreaAndModule(kCompanion, kCourtyard, 0));
    ASSERT_TRUE(engine_->SetArea(kCourtyard));
    EXPECT_NE(EntityOf(kDruid), nullptr);
    EXPECT_EQ(EntityOf(kCompanion), companion);
}

// The player walks from the courtyard into the hall through the world's own transition.
void WalkToHall(CAEngine &engine, CLevelWorld &world, double &now) {
    // This only asks for the passage; the change happens in a later engine update. The loop
    // advances the caller's clock by 0.1 per frame and gives up after five, so a passage that
    // never comes ends in the caller's area assertion and not in an endless loop.
    world.objMan->RequestGotoZI(kHall, 1, 0);
    for (int frame = 0; frame < 5 && engine.GetCurrentArea() != kHall; ++frame) {
        now += 0.1;
        engine.Update();
    }
}

TEST_F(QuestTest, TheHallsDoorAndGateSwitchedFromTheCourtyardAreAppliedOnEntry) {
    OpenQuest();
    ASSERT_TRUE(engine_->SetArea(kCourtyard));
    world_->Update();
    // Both switches name the hall while the courtyard is the current area, so they are recorded
    // first and have to be applied when the hall is entered.
    ASSERT_TRUE(engine_->OpenDoor(kScopeQuest, 1, kHall, false));
    ASSERT_TRUE(engine_->SetCollisionLinkActive(kScopeQuest, 1, kHall, false));
    WalkToHall(*engine_, *world_, now_);
    ASSERT_EQ(engine_->Area, kHall);
    // Open at once, without a frame of animation, and the gate's collision off.
    EXPECT_TRUE(world_->objMan->IsDoorOpen(1));
    EXPECT_FALSE(world_->decMan->IsCollisionObjectActive(1));
    // The player followed, with its state.
    EXPECT_EQ(engine_->FindPerso(kCelte)->Area, kHall);
}

TEST_F(QuestTest, ClosingTheChapterKeepsTheDecorSoundAndDecorObjectSwitchesOnly) {
    OpenQuest();
    engine_->OpenChapter(1);
    // Five kinds of switch are set at chapter scope for the same area, so that what survives the
    // closing depends on the kind alone. Decor sound and decor object stay; collision, exit zone
    // and door go.
    ASSERT_TRUE(engine_->SetDecorSoundLinkActive(kScopeChapter, 1, kHall, false));
    ASSERT_TRUE(engine_->SetObjectDecorLinkActive(kScopeChapter, 1, kHall, false));
    ASSERT_TRUE(engine_->SetCollisionLinkActive(kScopeChapter, 1, kHall, false));
    ASSERT_TRUE(engine_->SetExitZILinkActive(kScopeChapter, 2, kHall, false));
    ASSERT_TRUE(engine_->OpenDoor(kScopeChapter, 1, kHall, false));
    // Group 8 belongs to the chapter and group 9 to the quest, both in the hall; closing the
    // chapter must take the first and leave the second.
    for (const auto &[scope, group] : {std::pair{kScopeChapter, 8}, std::pair{kScopeQuest, 9}}) {
        CObjList entries;
        entries.Insert(new CCombatEntry(kRelic, 1, kAdvNone));
        ASSERT_TRUE(engine_->AddCombatGroup(scope, group, kHall, entries));
    }
    // The pending group is aimed at one the closing removes. The engine must set this pointer back
    // to null, or it would be left pointing at a group no longer in the list.
    engine_->PendingGroup = static_cast<CCombatGroup *>(engine_->Groups.Find(kHall, 8));
    ASSERT_NE(engine_->PendingGroup, nullptr);
    engine_->CloseChapter();
    EXPECT_EQ(engine_->Groups.Find(kHall, 8), nullptr);
    EXPECT_EQ(engine_->PendingGroup, nullptr);
    EXPECT_NE(engine_->Groups.Find(kHall, 9), nullptr);
    EXPECT_NE(engine_->SDLinker.Find(kHall, 1), nullptr);
    EXPECT_NE(engine_->ODLinker.Find(kHall, 1), nullptr);
    EXPECT_EQ(engine_->CoLinker.Find(kHall, 1), nullptr);
    EXPECT_EQ(engine_->EZILinker.Find(kHall, 2), nullptr);
    EXPECT_EQ(engine_->DLinker.Find(kHall, 1), nullptr);
    // The same at the quest's closing.
    engine_->CloseQuest();
    // These two were filed at chapter scope and have now outlived the closing of both chapter and
    // quest.
    EXPECT_NE(engine_->SDLinker.Find(kHall, 1), nullptr);
    EXPECT_NE(engine_->ODLinker.Find(kHall, 1), nullptr);
}

TEST_F(QuestTest, MovePersoRefilesTheStateUnderItsNewArea) {
    OpenQuest();
    // Three outcomes: false for a character without a state, true with nothing to do when it is
    // already in the area asked for, and a real move for the druid.
    EXPECT_FALSE(engine_->MovePerso(kRelic, kHall));
    EXPECT_TRUE(engine_->MovePerso(kDruid, kCourtyard));
    ASSERT_TRUE(engine_->MovePerso(kDruid, kHall));
    const Perso *druid = engine_->FindPerso(kDruid);
    ASSERT_NE(druid, nullptr);
    EXPECT_EQ(druid->Area, kHall);
    EXPECT_EQ(druid->Level(), kScopeQuest);
    auto *hall = static_cast<CAreaNode *>(engine_->PLinker.FindById(kHall));
    ASSERT_NE(hall, nullptr);
    // States are filed in one tree per area. Finding the very same pointer in the hall's tree
    // shows that the state was moved and not copied, and the search below that it left the
    // courtyard's tree.
    EXPECT_EQ(ScopeTreeFind(&hall->Root, kDruid), druid);
    auto *courtyard = static_cast<CAreaNode *>(engine_->PLinker.FindById(kCourtyard));
    EXPECT_EQ(ScopeTreeFind(&courtyard->Root, kDruid), nullptr);
    // A quest-scope state moved elsewhere still goes with its quest.
    engine_->CloseQuest();
    EXPECT_EQ(engine_->FindPerso(kDruid), nullptr);
}

TEST_F(QuestTest, AStateOfACharacterWithoutDefinitionIsSkippedWithAWarning) {
    OpenQuest();
    // Loading succeeds because the hall is not the current area: only the state is recorded. The
    // entity is tried for when the hall is entered, which is where the warning comes from; the
    // state stays filed even so.
    ASSERT_TRUE(engine_->LoadCharacter(kScopeQuest, 4242, 1, kHall, kAdvNone, kAdvNone, true, true, true));
    ASSERT_TRUE(world_->objMan->SetAreaAndModule(kCelte, kHall, 0));
    ASSERT_TRUE(engine_->SetArea(kHall));
    EXPECT_NE(Said().find("#4242"), std::string::npos) << Said();
    EXPECT_EQ(EntityOf(4242), nullptr);
    EXPECT_NE(engine_->FindPerso(4242), nullptr);
}

TEST_F(QuestTest, TheInterludeSpeaksItsLineOnArrivalAndReturnsWithTheOutcome) {
    OpenQuest();
    ASSERT_TRUE(engine_->SetArea(kCourtyard));
    world_->Update();
    ASSERT_TRUE(world_->HasCurrentCamera());
    // The player goes through to the hall, where the interlude begins.
    WalkToHall(*engine_, *world_, now_);
    ASSERT_EQ(engine_->Area, kHall);
    ASSERT_NE(EntityOf(kCelte), nullptr);

    constexpr int32_t kEvent = 31, kMarker = 4, kLine = 2;
    // The request is queued and taken up by the engine's updates, so the test steps frames until
    // the area changes, five at most, and then asserts where it ended.
    engine_->EventServer.Requests.Insert(new CAdvRequest(ReqInterlude, kEvent, kMarker, kLine));
    for (int frame = 0; frame < 5 && engine_->GetCurrentArea() != kCourtyard; ++frame) {
        now_ += 0.1;
        engine_->Update();
    }
    ASSERT_EQ(engine_->GetCurrentArea(), kCourtyard);
    EXPECT_EQ(engine_->Area, kCourtyard);
    EXPECT_FALSE(engine_->InterludeArriving);
    EXPECT_EQ(world_->decMan->LastInBox, 3);
    // The line is looked for after one more update than the arrival itself.
    now_ += 0.1;
    engine_->Update();
    EXPECT_EQ(engine_->VoiceLine, kLine);

    // An event state request is what ends the interlude here: with state 2 the engine goes back to
    // the hall and InterludeSuccess is true.
    engine_->EventServer.Requests.Insert(new CAdvRequest(ReqEventState, 5000, 2, 0));
    for (int frame = 0; frame < 5 && engine_->GetCurrentArea() != kHall; ++frame) {
        now_ += 0.1;
        engine_->Update();
    }
    EXPECT_EQ(engine_->GetCurrentArea(), kHall);
    EXPECT_EQ(engine_->Area, kHall);
    EXPECT_FALSE(engine_->InterludeReturning);
    EXPECT_TRUE(engine_->InterludeSuccess);
    // The hall is entered again as an area not kept in memory, unlike the quest's opening area,
    // whose keep is 1.
    EXPECT_EQ(world_->decMan->area->keep, 0);
}

} // namespace
