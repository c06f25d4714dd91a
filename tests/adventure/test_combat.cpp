// Fights in the demo hall: the hero and a second walker staged at their boxes, armed by the start
// request, the offer and the attack click, and ended when both fight animations have played.
#include "adventure/aengine.h"
#include "adventure/combat.h"
#include "media/sound_bank.h"
#include "tests/adventure/event_doubles.h"

#include "entities/objman.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kFoeId = 50;
constexpr int32_t kCombatId = 20;
constexpr int32_t kGroupId = 30;
constexpr int32_t kChoiceObject = 700;
constexpr int32_t kFightEventId = 60;
// A state of the walker that plays its animation through to the next state.
constexpr const char *kFightState = "pause - give 0";
constexpr int32_t kFightCamera = 1;

// The engine under test with its own offering of events switched off: OfferEvents reports none, so
// the events and requests in play are the ones a test puts in.
class QuietEngine : public CAEngine {
public:
    using CAEngine::CAEngine;

protected:
    int32_t OfferEvents(float) override { return 0; }
};

// The dialog that offered the fight: it names its character and records what it is told.
class FightDialog : public TestEvent {
public:
    // ops is kept by reference, so the caller's vector must still exist whenever an op can reach
    // this dialog. The dialog flag is inherited, hence set in the body and not in the initializer
    // list.
    FightDialog(int32_t character, std::vector<int32_t> &ops)
        : TestEvent(kScopeGame, kFightEventId, tools::kDemoAreaId), character_(character), ops_(ops) {
        dialog = true;
    }
    // Keeps the code alone and drops both operands; returning true reports the op as handled.
    bool ApplyOp(int32_t code, int32_t, int32_t) override {
        ops_.push_back(code);
        return true;
    }
    // Code 17 is answered with the character given at construction. Other codes return false and
    // leave out untouched.
    bool Query(int32_t code, int32_t, int32_t &out) override {
        if (code != 17)
            return false;
        out = character_;
        return true;
    }

private:
    int32_t character_;
    std::vector<int32_t> &ops_;
};

// What varies between the staged fights. Tests name the field they change, as in {.foeDies =
// true}, and the rest keep these defaults: a foe that survives, no fight camera, a state that
// plays to its end.
struct CombatSetup {
    bool foeDies = false;
    int32_t camera = kAdvNone;
    const char *foeState = kFightState;
};

class CombatTest : public test_support::DemoWorldTest {
protected:
    // The order matters: the walkers need the landscape, the tracker needs the hero, and the
    // camera is checked after a world update. The base SetUp is wrapped because a fatal failure
    // inside it would otherwise return from the base alone and let this one run on.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        engine_ = std::make_unique<QuietEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                                Folder("Sound").c_str(), true, 100);
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, tools::kDemoAreaId, -1));
        // The same character is placed twice, at boxes 1 and 3. The last argument sets them apart:
        // the second walker is then addressed as kFoeId, while the tests ask for the player's lock
        // with -1.
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 3, tools::kDemoAreaId, kFoeId));
        ASSERT_TRUE(world_->SetTrackerTarget(tools::kDemoHeroId));
        world_->Update();
        ASSERT_TRUE(world_->HasCurrentCamera());
        ASSERT_TRUE(engine_->LoadCharacter(kScopeGame, tools::kDemoHeroId, 1, tools::kDemoAreaId, kAdvNone,
                                           kAdvNone, true, true, true));
    }
    // The engine was built on a raw pointer to world_, so it goes before the base tears its side
    // down.
    void TearDown() override {
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    // Builds one fight of two combatants and a group whose single entry links kChoiceObject to it.
    // AddCombat empties the list it is given, which the count of 0 checks, so the combatants
    // belong to the engine afterwards. A failed ASSERT here leaves this helper, not the calling
    // test.
    void AddFight(const CombatSetup &setup) {
        CObjList combatants;
        // The player's place: its id is replaced by the player's when the fight begins.
        combatants.Insert(
            new CCombatant(kAdvNone, 1, kAdvNone, kAdvNone, 0, kFightState, false, "", 100, world_.get()));
        combatants.Insert(new CCombatant(kFoeId, 3, kAdvNone, kAdvNone, 0, setup.foeState, setup.foeDies, "",
                                         100, world_.get()));
        ASSERT_TRUE(
            engine_->AddCombat(kScopeGame, kCombatId, tools::kDemoAreaId, combatants, setup.camera, kFoeId));
        EXPECT_EQ(combatants.GetCount(), 0);
        CObjList entries;
        entries.Insert(new CCombatEntry(kChoiceObject, kCombatId, kAdvNone));
        ASSERT_TRUE(engine_->AddCombatGroup(kScopeGame, kGroupId, tools::kDemoAreaId, entries));
    }

    // Neither the lookup nor the cast is checked, so call it after AddFight has succeeded.
    CCombat &Combat() { return *static_cast<CCombat *>(engine_->Combats.FindAnywhere(kCombatId)); }

    // The clock moves before the update, so the engine sees the new time within the same frame.
    int32_t Frame(double seconds = 0.1) {
        now_ += seconds;
        return engine_->Update();
    }
    // Frames until the current combat has ended; false when it never does.
    bool PlayToEnd(int32_t limit = 300) {
        // With the default limit and step this allows 300 frames of 0.1 s, 30 seconds of game
        // time. With no current combat the loop is skipped and the answer is true at once, so a
        // test must first make sure that a fight has started.
        for (int32_t i = 0; i < limit && engine_->CurrentCombat; ++i)
            Frame();
        return engine_->CurrentCombat == nullptr;
    }
    // The call's own result is ignored; target starts as kAdvNone so that a lookup that writes
    // nothing gives a defined value.
    int32_t TrackerTarget() const {
        int32_t target = kAdvNone;
        world_->GetTrackerTargetId(target);
        return target;
    }
    // Queues the request and nothing more; the next Frame handles it.
    void StartByRequest() {
        engine_->EventServer.Requests.Insert(new CAdvRequest(ReqStartFight, kGroupId, 0, 0));
    }

    std::unique_ptr<QuietEngine> engine_;
    // A member and not a local of the test, so that it outlives the engine and the voices made on
    // it. Being declared after engine_, it would be destroyed first if TearDown did not reset the
    // engine beforehand.
    CSndBuffer soundBuffer_{"test", 0};
};

// The request takes three frames in all: the first makes the combat current, the second still
// waits, the third begins it. Until then Running is false and the player is free to move, although
// IsFightRunning already answers true.
TEST_F(CombatTest, StartRequestBeginsOnTheSecondUpdateAndEndsDoneWithThePlayerFree) {
    AddFight({});
    StartByRequest();
    Frame();
    ASSERT_EQ(engine_->CurrentCombat, &Combat());
    EXPECT_TRUE(engine_->IsFightRunning(kCombatId));
    EXPECT_FALSE(Combat().Running);
    Frame();
    EXPECT_FALSE(Combat().Running);
    EXPECT_FALSE(world_->objMan->IsLocked(-1));
    Frame();
    EXPECT_TRUE(Combat().Running);
    EXPECT_TRUE(world_->objMan->IsLocked(-1));
    // One animation is awaited for each of the two combatants; the fight ends once the count is
    // back to 0.
    EXPECT_EQ(Combat().PendingAnims, 2);
    // The player's place now names the player.
    EXPECT_EQ(Combat().Combatants.GetHead()->id, tools::kDemoHeroId);
    CStr state;
    ASSERT_TRUE(world_->objMan->GetAutomatonState(kFoeId, state));
    EXPECT_STREQ(state.Text(), kFightState);

    ASSERT_TRUE(PlayToEnd());
    int32_t count = 0;
    EXPECT_TRUE(engine_->GetCombatState(kCombatId, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Combat().PendingAnims, 0);
    EXPECT_FALSE(Combat().Running);
    EXPECT_FALSE(world_->objMan->IsLocked(-1));
    EXPECT_FALSE(engine_->IsFightRunning(kCombatId));
    EXPECT_TRUE(engine_->GetGroupCombatDone(kGroupId, kAdvNone));

    // A combat begins again and counts its ends.
    StartByRequest();
    // The check for a current combat keeps PlayToEnd from passing on a fight that never restarted.
    Frame();
    ASSERT_NE(engine_->CurrentCombat, nullptr);
    ASSERT_TRUE(PlayToEnd());
    EXPECT_TRUE(engine_->GetCombatState(kCombatId, count));
    EXPECT_EQ(count, 2);
}

// Called directly, StartFight saves the frame that a queued request spends being handled: Running
// turns true on the second frame instead of the third.
TEST_F(CombatTest, StartFightOutsideAnUpdateBeginsOnTheSecondUpdate) {
    AddFight({});
    ASSERT_TRUE(engine_->StartFight(kGroupId, kCombatId, false));
    Frame();
    EXPECT_FALSE(Combat().Running);
    Frame();
    EXPECT_TRUE(Combat().Running);
}

TEST_F(CombatTest, TheTrackerFollowsTheCameraTargetOnlyWithAFightCamera) {
    const struct {
        const char *name;
        int32_t camera;
        int32_t targetWhileFighting;
    } cases[] = {
        {"camera none", kAdvNone, tools::kDemoHeroId},
        {"fight camera", kFightCamera, kFoeId},
    };
    // Both cases run in one engine, so each takes its own ids: combat 20 in group 50 without a
    // camera, combat 21 in group 51 with one. The tracker must be back on the hero after each
    // fight, which is also where the next case starts.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CObjList combatants;
        combatants.Insert(
            new CCombatant(kAdvNone, 1, kAdvNone, kAdvNone, 0, kFightState, false, "", 100, world_.get()));
        const int32_t combatId = kCombatId + (c.camera == kAdvNone ? 0 : 1);
        ASSERT_TRUE(
            engine_->AddCombat(kScopeGame, combatId, tools::kDemoAreaId, combatants, c.camera, kFoeId));
        CObjList entries;
        entries.Insert(new CCombatEntry(kChoiceObject, combatId, kAdvNone));
        const int32_t groupId = kGroupId + combatId;
        ASSERT_TRUE(engine_->AddCombatGroup(kScopeGame, groupId, tools::kDemoAreaId, entries));
        // No combat is named here; the group holds a single entry, so the choice is not in doubt.
        ASSERT_TRUE(engine_->StartFight(groupId, kAdvNone, false));
        Frame();
        Frame();
        ASSERT_TRUE(engine_->CurrentCombat && engine_->CurrentCombat->Running);
        EXPECT_EQ(TrackerTarget(), c.targetWhileFighting);
        ASSERT_TRUE(PlayToEnd());
        EXPECT_EQ(TrackerTarget(), tools::kDemoHeroId);
    }
}

TEST_F(CombatTest, TheFightEventComesBackOnlyWhenItsCharacterSurvives) {
    const struct {
        const char *name;
        bool foeDies;
        bool activeAgain;
    } cases[] = {
        {"survives", false, true},
        {"dies", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case first tears that world down and
        // builds a new one. A foe killed in one case cannot then reach another.
        ASSERT_NO_FATAL_FAILURE(TearDown());
        ASSERT_NO_FATAL_FAILURE(SetUp());
        AddFight({.foeDies = c.foeDies});
        std::vector<int32_t> ops;
        auto *dialog = new FightDialog(kFoeId, ops);
        ASSERT_TRUE(engine_->EventServer.InsertEvent(dialog, kAdvNone, kAdvNone, kAdvNone, 0));
        // Made inactive first, so that finding it active at the end can only come from the fight's
        // end.
        dialog->SetActive(false);
        // The dialog is current just for the frame that handles the request, which is how the
        // engine learns which event asked for the fight. It keeps the id in FightEvent, and that
        // must be cleared at the end whether the foe lived or died.
        engine_->EventServer.Current = dialog;
        StartByRequest();
        Frame();
        engine_->EventServer.Current = nullptr;
        EXPECT_EQ(engine_->FightEvent, kFightEventId);
        // The dialog that started the fight is closed.
        EXPECT_EQ(ops, std::vector<int32_t>{38});
        ASSERT_TRUE(PlayToEnd());
        EXPECT_EQ(world_->objMan->IsDead(kFoeId), c.foeDies);
        EXPECT_EQ(dialog->IsActive(), c.activeAgain);
        EXPECT_EQ(engine_->FightEvent, kAdvNone);
    }
}

// Walks the choice through its stages: the offer sets OfferedGroup, the attack click turns it into
// PendingGroup, and a click on the right item turns that into CurrentCombat. Two more frames then
// begin the fight, as after a direct StartFight.
TEST_F(CombatTest, TheOfferedFightIsChosenByClickingAnItemAfterTheAttack) {
    AddFight({});
    ASSERT_TRUE(engine_->AddInventory(tools::kDemoHeroId, engine_->ObjectsInventory));
    ASSERT_TRUE(engine_->PutInPlayerInventory(engine_->ObjectsInventory, kChoiceObject, true));
    engine_->EventServer.Requests.Insert(new CAdvRequest(ReqOfferFight, kGroupId, 1, 0));
    Frame();
    EXPECT_EQ(engine_->OfferedGroup, kGroupId);

    // Emptied so that the single entry counted below comes from the attack click's frame.
    engine_->ItemStates.Clear();
    engine_->AttackClicked = true;
    Frame();
    EXPECT_EQ(engine_->OfferedGroup, kAdvNone);
    ASSERT_NE(engine_->PendingGroup, nullptr);
    ASSERT_EQ(engine_->ItemStates.GetCount(), 1);
    EXPECT_EQ(static_cast<CAdvRequest *>(engine_->ItemStates.GetHead())->Arg2, 5);

    // An item that chooses nothing changes nothing.
    engine_->ItemStates.Clear();
    engine_->ClickedObject = 4242;
    engine_->ClickedInventory = engine_->ObjectsInventory;
    Frame();
    EXPECT_NE(engine_->PendingGroup, nullptr);
    EXPECT_EQ(engine_->CurrentCombat, nullptr);

    // Both click fields are set again before the frame, so the test does not depend on whether the
    // engine kept them after the previous click.
    engine_->ClickedObject = kChoiceObject;
    engine_->ClickedInventory = engine_->ObjectsInventory;
    Frame();
    EXPECT_EQ(engine_->PendingGroup, nullptr);
    EXPECT_EQ(engine_->CurrentCombat, &Combat());
    ASSERT_EQ(engine_->ItemStates.GetCount(), 1);
    EXPECT_EQ(static_cast<CAdvRequest *>(engine_->ItemStates.GetHead())->Arg2, 1);
    Frame();
    EXPECT_FALSE(Combat().Running);
    Frame();
    EXPECT_TRUE(Combat().Running);
}

// A fight sound that does not start is told in a warning, its French text whole in UTF-8, and
// the fight goes on.
TEST_F(CombatTest, ASoundThatDoesNotStartIsToldAndTheFightGoesOn) {
    AddFight({});
    class SilentVoice : public CSndVoice {
    public:
        using CSndVoice::CSndVoice;
        // Refuses to start, which is the failure the fight must report and survive.
        bool Play(int32_t) override { return false; }
    };
    // The bank must be in place before the fight begins, since the sound is launched as it begins.
    Combat().Bank = std::make_unique<CSndBank>("", "");
    Combat().Bank->voices.Insert(new SilentVoice(&soundBuffer_, "Clash", -1));
    StartByRequest();
    Frame();
    Frame();
    Frame();
    EXPECT_TRUE(Combat().Running);
    // The literal is split after \xA9 because a hex escape takes in as many hex digits as follow:
    // joined, the c of "chec" would be read as part of the escape.
    EXPECT_NE(Boxes().find("[Warning] CCombat::Begin() :\n\xC3\xA9"
                           "chec lancement son 'Clash'...\n"),
              std::string::npos)
        << Boxes();
}

// The foe cannot enter the state it was given, so one animation is awaited instead of two.
// Counting the foe as well would leave the fight waiting for an end that never comes.
TEST_F(CombatTest, AFoeWithoutItsFightStateIsNotWaitedFor) {
    AddFight({.foeState = "no such state"});
    StartByRequest();
    Frame();
    Frame();
    Frame();
    ASSERT_TRUE(Combat().Running);
    EXPECT_EQ(Combat().PendingAnims, 1);
    ASSERT_TRUE(PlayToEnd());
    EXPECT_TRUE(Combat().Done);
}

TEST_F(CombatTest, UnknownIdsAnswerFalse) {
    AddFight({});
    // 7 is a marker: a failed GetCombatState must leave the count as it was. GetCurrentCombatId
    // differs, as it overwrites the 0 below with kAdvNone even when it answers false.
    int32_t count = 7;
    EXPECT_FALSE(engine_->GetCombatState(999, count));
    EXPECT_EQ(count, 7);
    EXPECT_FALSE(engine_->StartFight(999, kAdvNone, false));
    // The group exists but does not hold this combat, so naming it must fail too and leave no
    // group pending.
    EXPECT_FALSE(engine_->StartFight(kGroupId, 999, false));
    EXPECT_EQ(engine_->PendingGroup, nullptr);
    EXPECT_FALSE(engine_->GetGroupCombatDone(999, kAdvNone));
    EXPECT_FALSE(engine_->IsFightRunning(kCombatId));
    int32_t current = 0;
    EXPECT_FALSE(engine_->GetCurrentCombatId(current));
    EXPECT_EQ(current, kAdvNone);
    // An unknown group in the start request arms nothing.
    engine_->EventServer.Requests.Insert(new CAdvRequest(ReqStartFight, 999, 0, 0));
    Frame();
    EXPECT_EQ(engine_->CurrentCombat, nullptr);
}

TEST_F(CombatTest, AFightJournalEntryIsWrittenForTheGroupThatHoldsTheFight) {
    AddFight({});
    struct Case {
        int32_t combat;
        bool queued;
    };
    // The fight held by the group, any fight (none), and a fight no group holds.
    for (const Case &c : {Case{kCombatId, true}, Case{kAdvNone, true}, Case{999, false}}) {
        // Cleared for each case, so the count tells of this call alone.
        engine_->JournalEntries.Clear();
        engine_->AddJournalInfo(12, c.combat, kAdvNone, true, false);
        ASSERT_EQ(engine_->JournalEntries.GetCount(), c.queued ? 1 : 0) << c.combat;
        if (!c.queued)
            continue;
        const auto *request = static_cast<const CAdvRequest *>(engine_->JournalEntries.GetHead());
        ASSERT_NE(request->Record, nullptr);
        // The entry carries the group found for the fight as its id, while key keeps the combat as
        // it was asked for. For the case without a combat that means id 30 with key kAdvNone.
        EXPECT_EQ(request->Record->id, kGroupId);
        EXPECT_EQ(request->Record->key, c.combat);
        EXPECT_EQ(request->Record->fight, 1);
    }
}

} // namespace
