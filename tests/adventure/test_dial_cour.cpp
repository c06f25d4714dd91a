// The demo's quest 0 in the courtyard: a conversation with companion 600 through its own
// automaton (standing by to talk on the start event, an automatic state on the end event), and a
// fight of the player and companion 540 played through their fight state.
#include "adventure/aengine.h"
#include "adventure/combat.h"
#include "adventure/dialogs/evt_dial.h"
#include "adventure/events/event_server.h"

#include "entities/entite.h"
#include "entities/objman.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"

#include "request_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t N = kAdvNone;
constexpr int32_t kCourtyard = tools::kDemoQuestArea;
constexpr int32_t kCelte = tools::kDemoCeltePlayerId;
constexpr int32_t kCompanion = tools::kDemoCompanionId;
constexpr int32_t kDruid = tools::kDemoDruidId;
constexpr int32_t kDialog = 81;
constexpr int32_t kNear = 200000;
constexpr int32_t kCombatId = 21;
constexpr int32_t kGroupId = 31;
constexpr int32_t kChoiceObject = 701;

using advtest::Req;

// The engine's own offers stay out of the way: the test drives the event server itself.
class QuietEngine : public CAEngine {
public:
    using CAEngine::CAEngine;

protected:
    int32_t OfferEvents(float) override { return 0; }
};

class DialCourTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        engine_ = std::make_unique<QuietEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                                Folder("Sound").c_str(), false, 100);
        ASSERT_TRUE(engine_->SetQuest(tools::kDemoQuestLandscape, false, true));
        ASSERT_EQ(engine_->GetPlayerId(), kCelte);
        ASSERT_EQ(engine_->GetCurrentArea(), kCourtyard);
        ASSERT_TRUE(world_->SetTrackerTarget(kCelte));
        world_->Update();
        player_ = world_->objMan->FindEntity(kCelte);
        companion_ = world_->objMan->FindEntity(kCompanion);
        ASSERT_NE(player_, nullptr);
        ASSERT_NE(companion_, nullptr);
    }
    void TearDown() override {
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    void RegisterDialog() {
        CEventServer &server = engine_->EventServer;
        // The quest's own action events on the companions would answer the same action key.
        for (const int32_t quiet : {5000, 5001})
            if (Event *event = server.FindEventInArea(quiet, kCourtyard))
                event->SetActive(false);
        ASSERT_TRUE(server.RegisterDialog(0, kDialog, kCourtyard, N, kCompanion, N, kNear, N, kNear,
                                          kCompanion, 0, 0, true));
        // The server follows the player's area on the engine's update, which the test does not run.
        server.SetArea(kCourtyard);
        dialog_ = static_cast<EvtDial *>(server.FindEvent(kDialog));
        ASSERT_NE(dialog_, nullptr);
        // A FIN entry whose lines are the chapter's table's lines 2 and 3.
        const int32_t close[] = {-1, -1};
        CObjList groups;
        groups.Insert(CTalkGroup::FromList(2, 3, close, 2));
        CSubDialValues v;
        v.Id = 3;
        v.Type = kDialFin;
        ASSERT_TRUE(server.AddSubDialog(0, kDialog, kCourtyard, MakeSubDial(world_.get(), v, groups)));
    }

    // The server's pass; the requests of the pass.
    std::vector<Req> Step(bool action, bool next) {
        CEventServer &server = engine_->EventServer;
        server.Update(nullptr, engine_->DialogTable.get(), 0.1f, action, next, -1, -1);
        std::vector<Req> out;
        for (CNamedObject *o = server.Requests.GetHead(); o; o = o->next) {
            auto *r = static_cast<CAdvRequest *>(o);
            out.push_back({r->Kind(), r->Arg0, r->Arg1});
        }
        server.Requests.Clear();
        return out;
    }
    // The server's pass, then the world's frame.
    std::vector<Req> Pass(bool action, bool next) {
        std::vector<Req> out = Step(action, next);
        Frame();
        return out;
    }
    std::string StateOf(int32_t id) const {
        CStr state;
        return world_->objMan->GetAutomatonState(id, state) ? std::string(state.Text()) : std::string();
    }
    static bool Has(const std::vector<Req> &requests, const Req &r) {
        return std::find(requests.begin(), requests.end(), r) != requests.end();
    }
    static bool Queued(const Entite *entity, int32_t code) {
        for (CNamedObject *o = entity->eventQueue.GetHead(); o; o = o->next)
            if (o->id == code)
                return true;
        return false;
    }

    std::unique_ptr<QuietEngine> engine_;
    EvtDial *dialog_ = nullptr;
    Entite *player_ = nullptr;
    Entite *companion_ = nullptr;
};

TEST_F(DialCourTest, TheCompanionTalksThroughItsAutomatonAndGoesBackThroughAnAutomaticState) {
    ASSERT_NO_FATAL_FAILURE(RegisterDialog());
    ASSERT_EQ(StateOf(kCompanion), "pause");

    // The start event: the companion stands by already, so it is ready at once and shown.
    const std::vector<Req> ready = Step(false, false);
    EXPECT_TRUE(Queued(companion_, 29));
    EXPECT_EQ(dialog_->Status, kDialChoosing);
    EXPECT_TRUE(Has(ready, {ReqHudTarget, 1, kCompanion}));
    Frame();
    EXPECT_EQ(StateOf(kCompanion), "dialogue");

    // The first conversation, with no STAND entry, plays the first FIN entry.
    Pass(true, false);
    EXPECT_EQ(dialog_->Status, kDialEntryRunning);
    EXPECT_EQ(dialog_->Mode, kDialFin);
    EXPECT_EQ(player_->Lock[0], 1);
    for (int i = 0; i < 100 && dialog_->Status != kDialChoosing; ++i)
        Pass(false, true);
    ASSERT_EQ(dialog_->Status, kDialChoosing);
    EXPECT_EQ(dialog_->FindEntry(kDialFin, 3)->Count, 1u);
    EXPECT_EQ(player_->Lock[0], 0);

    // The player leaves: the companion turns back, is sent the end event, and the conversation
    // ends once its automaton is in an automatic state.
    dialog_->SetActive(false);
    Pass(false, false);
    EXPECT_EQ(dialog_->Status, kDialTurningBack);
    ASSERT_TRUE(engine_->EventServer.ApplyDialogOp(kDialog, kCourtyard, 39, 0, 0));
    dialog_->SetActive(true);
    bool endSent = false;
    for (int i = 0; i < 100 && dialog_->Status != 0; ++i) {
        Step(false, false);
        endSent = endSent || Queued(companion_, 28);
        if (dialog_->Status != 0)
            Frame();
    }
    ASSERT_EQ(dialog_->Status, 0);
    EXPECT_TRUE(endSent);
    EXPECT_EQ(StateOf(kCompanion).rfind("aauto", 0), 0u) << StateOf(kCompanion);
    dialog_->SetActive(false);
    EXPECT_FALSE(dialog_->IsActive());
    for (int i = 0; i < 50 && StateOf(kCompanion) != "pause"; ++i)
        Frame();
    EXPECT_EQ(StateOf(kCompanion), "pause");
}

TEST_F(DialCourTest, ThePlayerAndTheDruidFightThroughTheirFightStateToTheEnd) {
    CObjList combatants;
    // The player's place (its id becomes the player's when the fight begins) and the druid.
    combatants.Insert(new CCombatant(N, 3, N, N, 0, "combat", false, "", 100, world_.get()));
    combatants.Insert(new CCombatant(kDruid, 2, N, N, 0, "combat", false, "", 100, world_.get()));
    ASSERT_TRUE(engine_->AddCombat(kScopeQuest, kCombatId, kCourtyard, combatants, N, kDruid));
    CObjList entries;
    entries.Insert(new CCombatEntry(kChoiceObject, kCombatId, N));
    ASSERT_TRUE(engine_->AddCombatGroup(kScopeQuest, kGroupId, kCourtyard, entries));
    auto &combat = *static_cast<CCombat *>(engine_->Combats.FindAnywhere(kCombatId));

    ASSERT_TRUE(engine_->StartFight(kGroupId, kCombatId, false));
    for (int i = 0; i < 5 && !combat.Running; ++i) {
        now_ += 0.1;
        engine_->Update();
    }
    ASSERT_TRUE(combat.Running);
    EXPECT_EQ(combat.PendingAnims, 2);
    EXPECT_EQ(StateOf(kCelte), "combat");
    EXPECT_EQ(StateOf(kDruid), "combat");
    EXPECT_TRUE(world_->objMan->IsLocked(-1));

    for (int i = 0; i < 300 && !combat.Done; ++i) {
        now_ += 0.1;
        engine_->Update();
    }
    EXPECT_TRUE(combat.Done);
    EXPECT_EQ(combat.Count, 1);
    EXPECT_FALSE(world_->objMan->IsLocked(-1));
    EXPECT_EQ(StateOf(kDruid), "pause");
}

} // namespace
