// The dialog event in the demo's hall, with the real hero and a second character of the hero's
// definition placed beside it: the approach, the choice, a give entry played to the end of its
// animation, and the player leaving.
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
#include <vector>

namespace {

constexpr int32_t N = kAdvNone;
constexpr int32_t kTalker = 650;
constexpr int32_t kDialog = 80;
constexpr int32_t kBox = 3;
constexpr int32_t kNear = 200000;
constexpr int32_t kGift = 2;

using advtest::Req;

class DialHallTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, tools::kDemoAreaId, -1));
        ASSERT_TRUE(world_->SetTrackerTarget(tools::kDemoHeroId));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, kBox, tools::kDemoAreaId, kTalker));
        ASSERT_TRUE(world_->objMan->MoveToBox(tools::kDemoHeroId, kBox, true));
        world_->Update();
        hero_ = world_->objMan->GetPlayer();
        talker_ = world_->objMan->FindEntity(kTalker);
        ASSERT_NE(hero_, nullptr);
        ASSERT_NE(talker_, nullptr);
        ASSERT_NE(hero_, talker_);
        server_ = std::make_unique<CEventServer>(world_.get());
        server_->SetArea(tools::kDemoAreaId);
        ASSERT_TRUE(server_->RegisterDialog(0, kDialog, tools::kDemoAreaId, N, kTalker, N, kNear, N, kNear,
                                            kTalker, 0, 0, true));
        dialog_ = static_cast<EvtDial *>(server_->FindEvent(kDialog));
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override {
        server_.reset();
        DemoWorldTest::TearDown();
    }
    bool AddEntry(int32_t type, int32_t id, int32_t height = 0) {
        const int32_t close[] = {-1, -1};
        CObjList groups;
        groups.Insert(CTalkGroup::FromList(10, 11, close, 2));
        CSubDialValues v;
        v.Id = id;
        v.Type = type;
        v.Height = height;
        return server_->AddSubDialog(0, kDialog, tools::kDemoAreaId, MakeSubDial(world_.get(), v, groups));
    }
    // The server's pass, then the world's frame; the requests of the pass.
    std::vector<Req> Pass(bool action, bool next, int32_t object = -1, int32_t inventory = -1) {
        server_->Update(nullptr, nullptr, 0.1f, action, next, object, inventory);
        std::vector<Req> out;
        for (CNamedObject *o = server_->Requests.GetHead(); o; o = o->next) {
            auto *r = static_cast<CAdvRequest *>(o);
            out.push_back({r->Kind(), r->Arg0, r->Arg1});
        }
        server_->Requests.Clear();
        Frame();
        return out;
    }
    static std::vector<int32_t> Queued(const Entite *entity) {
        std::vector<int32_t> codes;
        for (CNamedObject *o = entity->eventQueue.GetHead(); o; o = o->next)
            codes.push_back(o->id);
        return codes;
    }
    static bool Has(const std::vector<Req> &requests, const Req &r) {
        return std::find(requests.begin(), requests.end(), r) != requests.end();
    }
    // Runs frames until the dialog reaches the status (at most 100).
    bool ReachStatus(int32_t status, bool action = false, bool next = false) {
        for (int i = 0; i < 100 && dialog_->Status != status; ++i)
            Pass(action, next);
        return dialog_->Status == status;
    }

    std::unique_ptr<CEventServer> server_;
    EvtDial *dialog_ = nullptr;
    Entite *hero_ = nullptr;
    Entite *talker_ = nullptr;
};

TEST_F(DialHallTest, TheCharacterComesToTalkAndTheFirstFinStartsOnTheAction) {
    ASSERT_TRUE(AddEntry(kDialFin, 3));
    // The character stands by already: it is ready in the frame it is called, and turns.
    server_->Update(nullptr, nullptr, 0.1f, false, false, -1, -1);
    EXPECT_EQ(dialog_->Status, kDialChoosing);
    const std::vector<int32_t> queued = Queued(talker_);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front(), 29);
    EXPECT_TRUE(Has(Pass(false, false), {ReqHudTarget, 1, kTalker}));
    const std::vector<Req> start = Pass(true, false);
    EXPECT_EQ(dialog_->Status, kDialEntryRunning);
    EXPECT_TRUE(Has(start, {ReqVoiceLine, 10, static_cast<int32_t>(kPlayerLineColour)}));
    EXPECT_EQ(hero_->Lock[0], 1);
    ASSERT_TRUE(ReachStatus(kDialChoosing, false, true));
    EXPECT_EQ(hero_->Lock[0], 0);
    EXPECT_EQ(dialog_->FindEntry(kDialFin, 3)->Count, 1u);

    // The player leaves (the event is switched off): the character turns back and is told to end.
    dialog_->SetActive(false);
    EXPECT_TRUE(dialog_->IsActive());
    const std::vector<Req> left = Pass(false, false);
    EXPECT_TRUE(dialog_->Gone);
    EXPECT_FALSE(dialog_->IsActive());
    EXPECT_TRUE(Has(left, {ReqHudTarget, 0, kTalker}));
    EXPECT_TRUE(Has(left, {ReqFaceTarget, 1, kTalker}));
    EXPECT_EQ(dialog_->Status, kDialTurningBack);
    ASSERT_TRUE(server_->ApplyDialogOp(kDialog, tools::kDemoAreaId, 39, 0, 0));
    dialog_->SetActive(true);
    server_->Update(nullptr, nullptr, 0.1f, false, false, -1, -1);
    // The hero's automaton has no automatic state: the end event is asked for again each frame.
    EXPECT_EQ(dialog_->Status, kDialBackToAuto);
    const std::vector<int32_t> ending = Queued(talker_);
    EXPECT_GE(std::count(ending.begin(), ending.end(), 28), 1);
}

TEST_F(DialHallTest, AGiveAtHeightTwoEndsAfterItsAnimation) {
    ASSERT_TRUE(AddEntry(kDialFin, 3));
    ASSERT_TRUE(AddEntry(kDialGive, kGift, 2));
    dialog_->Once = true;
    ASSERT_TRUE(ReachStatus(kDialChoosing));
    server_->Update(nullptr, nullptr, 0.1f, false, false, kGift, dialog_->ObjectsInventory);
    server_->Requests.Clear();
    ASSERT_EQ(dialog_->Status, kDialEntryRunning);
    EXPECT_EQ(dialog_->Mode, kDialGive);
    EXPECT_EQ(Queued(hero_), std::vector<int32_t>{19});
    auto *give = static_cast<SubDialGive *>(dialog_->FindEntry(kDialGive, kGift));
    // The lines are all said before the animation is over: the entry waits for it.
    bool waited = false;
    for (int i = 0; i < 200 && dialog_->Status == kDialEntryRunning; ++i) {
        server_->Update(nullptr, nullptr, 0.1f, false, true, -1, -1);
        server_->Requests.Clear();
        waited = waited || (give->Status == kSubWaitAnim && !give->GiveDone);
        Frame();
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(dialog_->Status, kDialChoosing);
    EXPECT_STREQ(hero_->previousStateName.Text(), "give 2 - pause");
    EXPECT_EQ(give->Count, 1u);
    EXPECT_FALSE(give->IsActive());
}

} // namespace
