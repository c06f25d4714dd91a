// The object-handling event kinds on the demo's real hero in the hall: pick, explore and corpse
// search, give and use, and the multi-events. The event server's pass runs before the world's
// update of the same frame, where the hero's automaton fires the callbacks.
#include "adventure/events/event_server.h"
#include "adventure/events/evt_give_use.h"
#include "adventure/events/evt_pick.h"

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

#include "request_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t N = kAdvNone;
constexpr int32_t kCrate = tools::kDemoCrateId;
// Position box 3 of the hall, where the crate is put and the hero brought beside it.
constexpr int32_t kCrateBox = 3;
// Well within reach of the whole hall (hundredths of a unit).
constexpr int32_t kNear = 200000;

using advtest::Req;

// What the test sees of a frame.
struct FrameLog {
    int32_t result = 0;
    std::vector<Req> requests;
};

// Puts the hero beside the crate in a loaded hall, with a server working on that world. A test
// alternates Pass, where the server starts or advances events, with WorldFrame, where the hero's
// automaton plays the queued events and calls back into them.
class EventHallTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp would otherwise only leave that function, and the next
        // line already uses world_.
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, tools::kDemoAreaId, -1));
        ASSERT_TRUE(world_->objMan->AddObject(kCrate, kCrateBox, tools::kDemoAreaId));
        ASSERT_TRUE(world_->SetTrackerTarget(tools::kDemoHeroId));
        ASSERT_TRUE(world_->objMan->MoveToBox(tools::kDemoHeroId, kCrateBox, true));
        world_->Update();
        float distance = 0.0f;
        ASSERT_TRUE(world_->objMan->GetDistance(world_->GetPlayerId(), kCrate, distance));
        // The limit of 200000 hundredths is 2000 units. Checking it here means that an event which
        // fails to start in a test was not held back by its distance.
        ASSERT_LT(distance * 100.0f, kNear);
        server_ = std::make_unique<CEventServer>(world_.get());
        server_->SetArea(tools::kDemoAreaId);
        hero_ = world_->objMan->GetPlayer();
        ASSERT_NE(hero_, nullptr);
        // Events with an animation wait for the standby, so every test has to begin with the hero
        // in it.
        ASSERT_TRUE(world_->objMan->IsStandby(-1));
    }
    void TearDown() override {
        // The server was built on a raw pointer to the world, so it has to go before the base
        // class takes its own things down.
        server_.reset();
        DemoWorldTest::TearDown();
    }

    // The server's pass and its requests, taken off as the adventure engine does.
    FrameLog Pass(int32_t object = -1, int32_t inventory = -1) {
        FrameLog log;
        log.result = server_->Update(nullptr, nullptr, 0.1f, true, false, object, inventory);
        for (CNamedObject *o = server_->Requests.GetHead(); o; o = o->next) {
            auto *r = static_cast<CAdvRequest *>(o);
            log.requests.push_back({r->Kind(), r->Arg0, r->Arg1});
        }
        server_->Requests.Clear();
        return log;
    }
    void WorldFrame() {
        // Advances the clock by the same 0.1 s that Pass gives the server, so animations and
        // events move on at one pace.
        now_ += 0.1;
        world_->Update();
    }
    // Automaton events queued on the hero, not yet stepped.
    std::vector<int32_t> Queued() const {
        // Looks at the queue without taking anything from it. Call it after Pass and before
        // WorldFrame, because the world's update steps the automaton and uses the queued events
        // up.
        std::vector<int32_t> codes;
        for (CNamedObject *o = hero_->eventQueue.GetHead(); o; o = o->next)
            codes.push_back(o->id);
        return codes;
    }
    // The trigger is the distance to the crate, which holds from the start, whatever object is
    // picked. The gains array dies with this call, so nothing may read it through the passed
    // pointer later, although the gains are given frames afterwards.
    bool AddPick(int32_t id, int32_t object, std::vector<CEventGain> gains, int32_t height,
                 bool persist = false) {
        return server_->RegisterPick(0, id, tools::kDemoAreaId, N, N, kNear, kCrate, 0, object, gains.data(),
                                     static_cast<int32_t>(gains.size()), height, true, false, N, "", 100, N,
                                     N, N, persist);
    }
    bool AddExplore(int32_t id, int32_t object, std::vector<CEventGain> gains, int32_t height) {
        return server_->RegisterExplore(0, id, tools::kDemoAreaId, N, N, kNear, kCrate, 0, object,
                                        gains.data(), static_cast<int32_t>(gains.size()), height, true, false,
                                        N, "", 100, N, N, N, false, 0);
    }
    Event *Find(int32_t id) const { return server_->FindEvent(id); }
    // The item is a parameter of this helper, so its address is valid only during the
    // registration.
    bool AddGive(int32_t id, CEventGain item, int32_t height, bool persist = false) {
        return server_->RegisterGive(0, id, tools::kDemoAreaId, N, N, kNear, kCrate, 0, &item, height, true,
                                     false, N, "", 100, N, N, N, persist);
    }
    // The object given up from the inventory (item) and the entity shown in the hero's hand (held)
    // are separate, and the attach and detach states may be left empty.
    bool AddUse(int32_t id, CEventGain item, int32_t animEvent, const char *anim, int32_t held,
                const char *attachAnim, const char *detachAnim) {
        return server_->RegisterUse(0, id, tools::kDemoAreaId, N, N, kNear, kCrate, 0, &item, animEvent, anim,
                                    held, attachAnim, detachAnim, true, false, N, "", 100, "", N, "", false,
                                    "", "", N, N, false, false);
    }
    // Frames (the world's update, then the server's pass with that selection) until the event
    // leaves that status; the last pass's log.
    FrameLog RunWhile(const Event &event, int32_t status, CEventSelection selection = {}) {
        FrameLog log;
        // The limit of 40 frames ends a run that is stuck, so callers must check the status
        // afterwards. If the event is not in that status to begin with, no frame is run and the
        // log comes back empty.
        for (int frame = 0; frame < 40 && event.Status == status; ++frame) {
            WorldFrame();
            log = Pass(selection.object, selection.inventory);
        }
        return log;
    }

    std::unique_ptr<CEventServer> server_;
    Entite *hero_ = nullptr;
};

TEST_F(EventHallTest, APickAtHeightTwoRunsThroughTheHerosAnimationsNearTheCrate) {
    ASSERT_TRUE(AddPick(40, kCrate, {{kCrate, 0}}, 2));
    Event *pick = Find(40);
    ASSERT_NE(pick, nullptr);

    // Starts with the idle status, so the list shows the complete path of the pick.
    std::vector<int32_t> statuses = {pick->Status};
    std::vector<std::string> endedStates;
    std::vector<Req> requests;
    std::vector<int32_t> locks;
    int32_t completing = -1;
    for (int frame = 0; frame < 60 && pick->Status != kStatusDone; ++frame) {
        const FrameLog log = Pass();
        requests.insert(requests.end(), log.requests.begin(), log.requests.end());
        // The status is compared twice in each round, here for changes made by the server's pass
        // and again after WorldFrame for those made by the hero's callbacks.
        if (statuses.back() != pick->Status)
            statuses.push_back(pick->Status);
        // Leaves before the lock is recorded, because the completing pass has already released the
        // player and would add a 0 to the list.
        if (pick->Status == kStatusDone) {
            completing = log.result;
            break;
        }
        // Has to be checked before WorldFrame uses the event up. The code follows the height:
        // height 0 queues 9 in the forced pick below, and height 2 queues 11.
        if (frame == 0) {
            EXPECT_EQ(Queued(), std::vector<int32_t>{11});
        }
        locks.push_back(hero_->Lock[0]);
        WorldFrame();
        if (statuses.back() != pick->Status) {
            statuses.push_back(pick->Status);
            // The callback fires as its state ends.
            endedStates.push_back(hero_->previousStateName.Text());
        }
    }
    // The path has five changes. Two of them have an entry in endedStates and so come from the
    // hero's animations; the other three are made by the server's passes.
    EXPECT_EQ(statuses, (std::vector<int32_t>{0, 1, 5, 6, 7, 15}));
    EXPECT_EQ(endedStates, (std::vector<std::string>{"pause - pick 2", "pick 2 - pause"}));
    // The order matters: the crate is taken out of the scene before it is put in the inventory.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, ReqDisableCharacter);
    EXPECT_EQ(requests[0].a, kCrate);
    EXPECT_EQ(requests[1], (Req{ReqPutItem, kCrate, 0}));
    EXPECT_EQ(pick->Count, 1);
    for (int32_t lock : locks)
        EXPECT_EQ(lock, 1);
    EXPECT_EQ(hero_->Lock[0], 0);
    // The completing call keeps the focus for one more frame.
    EXPECT_TRUE(completing & kEventBusy) << completing;
}

TEST_F(EventHallTest, AnInactiveObjectIsNeverPickedUnlessTheEventIsForced) {
    ASSERT_TRUE(AddPick(41, kCrate, {}, 0));
    Event *pick = Find(41);
    ASSERT_NE(pick, nullptr);
    // Distance, standby and focus are all as in the pick above, so the inactive crate is the only
    // thing that keeps this one idle.
    ASSERT_TRUE(world_->objMan->SetActive(kCrate, false));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Pass().result, 0);
        WorldFrame();
    }
    EXPECT_EQ(pick->Status, kStatusIdle);
    EXPECT_TRUE(Queued().empty());

    // Forcing goes past the check of the object and also makes the crate active again, since the
    // sequence needs it in the scene.
    ASSERT_TRUE(server_->ForceEvent(41, N));
    Pass();
    EXPECT_TRUE(world_->objMan->IsActive(kCrate));
    EXPECT_EQ(pick->Status, kStatusStarted);
    EXPECT_EQ(Queued(), std::vector<int32_t>{9});
    // A forced sequence leaves the player free.
    EXPECT_EQ(hero_->Lock[0], 0);
}

TEST_F(EventHallTest, ACorpseSearchNeverStartsOnALivingCharacter) {
    ASSERT_TRUE(server_->RegisterPickCad(0, 42, tools::kDemoAreaId, N, kNear, kCrate, 0, kCrate, nullptr, 0,
                                         true, false, N, "", 100, N, N, N, false));
    Event *search = Find(42);
    ASSERT_NE(search, nullptr);
    // The crate counts as a living character here. The trigger holds, so it is this alone that
    // stops the search, and the player must not be locked while it waits.
    ASSERT_FALSE(world_->objMan->IsDead(kCrate));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Pass().result, 0);
        WorldFrame();
    }
    EXPECT_EQ(search->Status, kStatusIdle);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(hero_->Lock[0], 0);
}

TEST_F(EventHallTest, AnExploreWithoutObjectPlaysTrouveAndCompletesOnTheNextUpdate) {
    // Without an object there is nothing to reach for, so the height of 1 plays no part in the
    // animation that is chosen.
    ASSERT_TRUE(AddExplore(43, N, {{7, 2}}, 1));
    Event *explore = Find(43);
    ASSERT_NE(explore, nullptr);

    FrameLog first = Pass();
    EXPECT_EQ(explore->Status, kStatusStarted);
    EXPECT_EQ(Queued(), std::vector<int32_t>{22});
    EXPECT_TRUE(first.requests.empty());
    int frames = 0;
    while (explore->Status == kStatusStarted && frames++ < 30) {
        WorldFrame();
        // The pass is skipped once the callback has changed the status. The event can then be
        // examined between the end of its animation and the pass that completes it.
        if (explore->Status == kStatusStarted) {
            EXPECT_TRUE(Pass().requests.empty());
        }
    }
    ASSERT_EQ(explore->Status, kStatusFirstDone);
    EXPECT_STREQ(hero_->previousStateName.Text(), "trouve");
    // The gain 7 in inventory 2 is only handed out here, one pass after the animation, while the
    // earlier passes had to leave the queue empty.
    const FrameLog done = Pass();
    EXPECT_EQ(explore->Status, kStatusDone);
    EXPECT_EQ(done.requests, (std::vector<Req>{{ReqPutItem, 7, 2}}));
    // The explore takes the busy bit after its steps, and its gains without the inventory bit.
    EXPECT_EQ(done.result & (kEventBusy | kEventInventoryChanged), 0);
    EXPECT_EQ(explore->Count, 1);
    EXPECT_EQ(hero_->Lock[0], 0);
}

TEST_F(EventHallTest, AnExploreWithAnObjectPlaysItsThreeAnimationsOfItsHeight) {
    ASSERT_TRUE(AddExplore(44, kCrate, {{kCrate, 0}}, 3));
    Event *explore = Find(44);
    ASSERT_NE(explore, nullptr);
    Pass();
    EXPECT_EQ(Queued(), std::vector<int32_t>{26});
    std::vector<std::string> endedStates;
    std::vector<Req> requests;
    for (int frame = 0; frame < 60 && explore->Status != kStatusDone; ++frame) {
        // Taken right before the world's update, so that only changes made by the hero's callbacks
        // add an entry, and not those of the pass that follows.
        const int32_t before = explore->Status;
        WorldFrame();
        if (explore->Status != before)
            endedStates.push_back(hero_->previousStateName.Text());
        const FrameLog log = Pass();
        requests.insert(requests.end(), log.requests.begin(), log.requests.end());
    }
    EXPECT_EQ(explore->Status, kStatusDone);
    // One more state than a pick has: the middle one is the look at the object, between reaching
    // down and coming back.
    EXPECT_EQ(endedStates,
              (std::vector<std::string>{"pause - obs pick 3", "obs pick 3", "obs pick 3 - pause"}));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, ReqDisableCharacter);
    EXPECT_EQ(requests[1], (Req{ReqPutItem, kCrate, 0}));
    EXPECT_EQ(hero_->Lock[0], 0);
}

TEST_F(EventHallTest, AGiveStartsOnlyOnItsExactSelectionAndRemovesTheObjectAtOnce) {
    ASSERT_TRUE(AddGive(50, {kCrate, 0}, 1));
    Event *give = Find(50);
    ASSERT_NE(give, nullptr);
    // No selection at all, the right object from the wrong inventory, and the wrong object from
    // the right inventory: both halves of the pair have to match.
    const CEventSelection others[] = {{-1, -1}, {kCrate, 1}, {kCrate + 1, 0}};
    for (const CEventSelection &other : others) {
        EXPECT_EQ(Pass(other.object, other.inventory).result, 0);
        EXPECT_EQ(give->Status, kStatusIdle);
    }
    const FrameLog start = Pass(kCrate, 0);
    EXPECT_EQ(start.result, kEventBusy | kEventInventoryChanged);
    // The object leaves the inventory as the animation starts, not when it ends. The pass that
    // completes the give must therefore queue nothing more, which is checked below.
    EXPECT_EQ(start.requests, (std::vector<Req>{{ReqRemoveItem, kCrate, 0}}));
    EXPECT_EQ(Queued(), std::vector<int32_t>{18});
    // The give has a single animation and goes straight to this status in its starting pass,
    // without stopping at kStatusStarted.
    EXPECT_EQ(give->Status, kStatusFirstDone);
    EXPECT_EQ(hero_->Lock[0], 1);

    const FrameLog end = RunWhile(*give, kStatusFirstDone);
    EXPECT_STREQ(hero_->previousStateName.Text(), "give 1 - pause");
    EXPECT_EQ(give->Status, kStatusDone);
    EXPECT_TRUE(end.requests.empty());
    EXPECT_TRUE(end.result & kEventBusy);
    EXPECT_EQ(give->Count, 1);
    EXPECT_EQ(hero_->Lock[0], 0);
}

TEST_F(EventHallTest, AUseWithoutAnimationCompletesOnTheFrameItStarts) {
    // Either half missing is enough: an automaton event without a state name, or a state name
    // without an automaton event. In both cases nothing may be queued on the hero.
    struct Case {
        const char *name;
        int32_t animEvent;
        const char *anim;
    } cases[] = {{"no state", 19, ""}, {"no automaton event", N, "give 2 - pause"}};
    int32_t id = 60;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AddUse(id, {kCrate, 0}, c.animEvent, c.anim, N, "", ""));
        Event *use = Find(id);
        ASSERT_NE(use, nullptr);
        const FrameLog log = Pass(kCrate, 0);
        EXPECT_EQ(use->Status, kStatusDone);
        EXPECT_EQ(use->Count, 1);
        EXPECT_EQ(log.requests, (std::vector<Req>{{ReqRemoveItem, kCrate, 0}}));
        // Completed, it still keeps the focus for this frame.
        EXPECT_EQ(log.result, kEventBusy | kEventInventoryChanged);
        EXPECT_TRUE(Queued().empty());
        EXPECT_EQ(hero_->Lock[0], 0);
        // This extra pass lets the completed event give up the focus, so the next case starts with
        // a free server.
        EXPECT_EQ(Pass().result, 0);
        // A new id for each case, as the event before it stays registered and done.
        ++id;
    }
}

TEST_F(EventHallTest, AUseAttachingWithoutDetachHoldsTheObjectUntilItsEnd) {
    // Item 5 is what the player uses up, while the crate is what appears in the hand. It is
    // attached in the state "pause - give 2", and no state is named for detaching it.
    ASSERT_TRUE(AddUse(70, {5, 0}, 19, "give 2 - pause", kCrate, "pause - give 2", ""));
    Event *use = Find(70);
    ASSERT_NE(use, nullptr);
    const int32_t player = world_->GetPlayerId();
    Pass(5, 0);
    ASSERT_EQ(use->Status, kStatusFirstDone);
    EXPECT_EQ(Queued(), std::vector<int32_t>{19});
    // Starting the use is not enough to attach the object; the hero first has to play the attach
    // state.
    EXPECT_FALSE(world_->objMan->HasHeld(player, 1));
    bool heldBeforeTheEnd = false;
    // Runs world frames only, without a server pass, so both the attaching and the change to
    // kStatusSecondWait come from the hero's callbacks.
    for (int frame = 0; frame < 40 && use->Status == kStatusFirstDone; ++frame) {
        WorldFrame();
        // The status is part of the condition so that an object attached only at the very end
        // would not count.
        if (use->Status == kStatusFirstDone && world_->objMan->HasHeld(player, 1))
            heldBeforeTheEnd = true;
    }
    EXPECT_TRUE(heldBeforeTheEnd);
    ASSERT_EQ(use->Status, kStatusSecondWait);
    // Still held after the last animation, because no detach state took it away; the completing
    // pass has to do that.
    EXPECT_TRUE(world_->objMan->HasHeld(player, 1));
    const FrameLog end = Pass();
    EXPECT_EQ(use->Status, kStatusDone);
    EXPECT_FALSE(world_->objMan->HasHeld(player, 1));
    // With an animation, the item is removed on the completing pass, whereas a use without one
    // asks for the removal in the pass where it starts.
    EXPECT_EQ(end.requests, (std::vector<Req>{{ReqRemoveItem, 5, 0}}));
}

class EventMultiHallTest : public EventHallTest {
protected:
    // A give multi-event of height 3 with its gives 81 (object 6, inactive), 82 (object 5), 83
    // and 84 (both object 6).
    void SetUp() override {
        EventHallTest::SetUp();
        ASSERT_TRUE(
            server_->RegisterGiveM(0, 80, tools::kDemoAreaId, N, N, kNear, kCrate, 0, 3, true, false));
        // Item i belongs to sub-event 81 + i, so 81, 83 and 84 want object 6 and only 82 wants
        // object 5.
        const CEventGain items[] = {{6, 0}, {5, 0}, {6, 0}, {6, 0}};
        for (int32_t i = 0; i < 4; ++i)
            ASSERT_TRUE(server_->AddGiveSubEvent(0, 80, 81 + i, &items[i], N, "", 100, N, N, N, false));
        // Find returns a plain Event, and the checked cast gives null if event 80 is missing or is
        // not a multi-event.
        multi_ = dynamic_cast<EvtMulti *>(Find(80));
        ASSERT_NE(multi_, nullptr);
        // With 81 switched off, 83 becomes the first sub-event that can accept object 6.
        ASSERT_TRUE(multi_->SetSubEventActive(81, false));
    }
    Event *Sub(int32_t id) const { return static_cast<Event *>(multi_->SubEvents.FindById(id)); }

    EvtMulti *multi_ = nullptr;
};

TEST_F(EventMultiHallTest, OnlyTheFirstActiveSubEventThatTakesTheFocusRuns) {
    // Sub-events are no events of the area.
    EXPECT_EQ(server_->FindEvent(82), nullptr);
    // Object 6 suits 81, 83 and 84. The first is inactive and 82 wants another object, so 83 takes
    // the focus and 84 is not offered it any more.
    const FrameLog start = Pass(6, 0);
    EXPECT_EQ(start.result, kEventBusy | kEventInventoryChanged);
    EXPECT_EQ(start.requests, (std::vector<Req>{{ReqRemoveItem, 6, 0}}));
    EXPECT_EQ(multi_->Status, kStatusStarted);
    EXPECT_EQ(multi_->Running, Sub(83));
    EXPECT_EQ(Sub(81)->Status, kStatusIdle);
    EXPECT_EQ(Sub(82)->Status, kStatusIdle);
    EXPECT_EQ(Sub(84)->Status, kStatusIdle);
    // The give takes the multi-event's height.
    EXPECT_EQ(Queued(), std::vector<int32_t>{20});

    // The sub-event completes with the busy bit; the multi-event sees it end on the next pass.
    RunWhile(*Sub(83), kStatusFirstDone);
    ASSERT_EQ(Sub(83)->Status, kStatusDone);
    EXPECT_EQ(multi_->Status, kStatusStarted);
    const FrameLog end = Pass();
    EXPECT_EQ(end.result & kEventBusy, 0);
    EXPECT_EQ(multi_->Status, kStatusDone);
    // The multi-event keeps the id of the sub-event that ran, so the script can still ask for it
    // after Running has ended.
    EXPECT_EQ(multi_->LastSubEvent, 83);
    EXPECT_EQ(multi_->GetLastSubEvent(), 83);
    EXPECT_EQ(multi_->Count, 1);
    // The equal sub-event 84 has not run as well: one selection plays one sub-event.
    EXPECT_EQ(Sub(84)->Count, 0);
}

TEST_F(EventMultiHallTest, AfterALoadTheSubEventsAreIdleWithCountZero) {
    Pass(6, 0);
    RunWhile(*Sub(83), kStatusFirstDone);
    // This pass is needed for the multi-event to notice that its sub-event has ended; until then
    // it is still started, and the save would hold that status.
    Pass();
    ASSERT_EQ(multi_->Status, kStatusDone);
    ASSERT_EQ(Sub(83)->Count, 1);

    // Made before the save begins, so that the archive has a folder to be written to.
    std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    ASSERT_TRUE(test_support::BeginGameSave(1));
    // The section name has to be the one asked for when the save is opened again below.
    SaveWriteSection("Adv");
    ASSERT_TRUE(server_->Save());
    ASSERT_TRUE(CloseSaveArchive());
    // Changed after saving, so that the done status, the count of 1 and the active flag can only
    // pass the checks if the load brings them back.
    multi_->Status = kStatusIdle;
    multi_->Count = 0;
    multi_->SetActive(false);

    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(test_support::OpenGameSaveObject(1, "Adv", false, className, id));
    ASSERT_TRUE(server_->Load());
    CloseCurrentSave();
    EXPECT_EQ(multi_->Status, kStatusDone);
    EXPECT_EQ(multi_->Count, 1);
    EXPECT_TRUE(multi_->IsActive());
    // It was 83 before the save, so the load does not bring the last sub-event back but starts
    // again from 0.
    EXPECT_EQ(multi_->LastSubEvent, 0);
    EXPECT_EQ(multi_->Running, nullptr);
    // Sub-event 83 was still done with a count of 1 in memory, so the load must actively clear the
    // sub-events and not merely leave them as they are. Their progress does not survive a save,
    // unlike that of the multi-event itself.
    for (int32_t sub = 81; sub <= 84; ++sub) {
        EXPECT_EQ(Sub(sub)->Status, kStatusIdle) << sub;
        EXPECT_EQ(Sub(sub)->Count, 0) << sub;
    }
}

} // namespace
