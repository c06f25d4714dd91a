// The event kinds that handle no object (action, comment, save, sound) through the event server
// without a world, and the registrations that refuse a declaration.
#include "adventure/events/event_server.h"
#include "adventure/events/evt_action.h"
#include "adventure/events/evt_pick.h"
#include "host/message_box.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kArea = 1;
constexpr int32_t N = kAdvNone;

// A request reduced to its kind and two arguments, so that whole queues can be compared by value
// after the server's own objects are gone.
struct Req {
    int32_t kind, a, b;
    bool operator==(const Req &o) const { return kind == o.kind && a == o.a && b == o.b; }
};

// Sits in the same namespace as Req so that googletest finds it by argument lookup and prints
// readable requests when a comparison fails.
std::ostream &operator<<(std::ostream &out, const Req &r) {
    return out << "{" << r.kind << ", " << r.a << ", " << r.b << "}";
}

// The server's queue, emptied as the adventure engine does every frame.
std::vector<Req> TakeRequests(CEventServer &server) {
    std::vector<Req> out;
    for (CNamedObject *o = server.Requests.GetHead(); o; o = o->next) {
        // The cast is unchecked and relies on the queue holding nothing but CAdvRequest objects.
        auto *r = static_cast<CAdvRequest *>(o);
        out.push_back({r->Kind(), r->Arg0, r->Arg1});
    }
    // Emptied only after the values are copied. Each call thus reports just what was queued since
    // the previous one, and tests that skip a call get the requests of several passes together, in
    // order.
    server.Requests.Clear();
    return out;
}

// Runs the server on a null world. Events that need the player's standby therefore cannot start
// here, which leaves the kinds that complete without the hero's animations.
class EventKindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The helpers below register into this same area, so their events are offered on each
        // pass.
        server_.SetArea(kArea);
        host::SetBoxLog(logs_.Path() + "/boxes.log");
    }
    // Runs while logs_ still exists, since googletest destroys the fixture after TearDown; the
    // path set in SetUp pointed into that directory.
    void TearDown() override { host::SetBoxLog(""); }

    // One server pass with nothing selected; the result is a set of event bits. The time step
    // matters to the timed comment, which is run in steps of a whole second.
    int32_t Pass(float dt = 0.1f) { return server_.Update(nullptr, nullptr, dt, false, false, -1, -1); }
    // Returns everything logged since the test began, or an empty string if no log file exists.
    // Binary mode keeps the bytes as written, so the line breaks in the expected messages match on
    // every platform.
    std::string Boxes() const {
        std::ifstream in(logs_.Path() + "/boxes.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Leaves the action without trigger, comment or sound, so only its animation, standby and
    // persistence settings decide how it runs.
    bool AddAction(int32_t id, int32_t animEvent, const char *anim, bool waitStandby, bool persist = false) {
        return server_.RegisterAction(0, id, kArea, N, N, N, N, 0, animEvent, anim, true, false, N, "", 100,
                                      N, N, persist, waitStandby);
    }
    bool AddComment(int32_t id, int32_t comment, const std::vector<CEventGain> &gains) {
        return server_.RegisterComment(0, id, kArea, N, N, N, 0, gains.data(),
                                       static_cast<int32_t>(gains.size()), true, false, comment, "", 100, N,
                                       N, false, 100, 0);
    }
    bool AddSave(int32_t id, bool persist) {
        return server_.RegisterSave(0, id, kArea, N, N, N, 0, true, persist);
    }
    bool AddSound(int32_t id) {
        return server_.RegisterSound(0, id, kArea, N, N, N, 0, true, false, N, "missing.wav", 100, N, N,
                                     false, 100, 0);
    }

    CEventServer server_{nullptr};
    test_support::TempDir logs_{"tbo_evt_kinds"};
};

// Start and completion fall in a single Update, so the done status arrives together with the busy
// bit. To learn that an event has ended, read its Status and not that bit.
TEST_F(EventKindTest, AnActionWithoutAnimationCompletesInItsFirstUpdateAndStillReportsBusy) {
    ASSERT_TRUE(AddAction(7, N, "", false));
    // No world: the player is not in standby, which this action does not need.
    EXPECT_EQ(Pass(), kEventBusy);
    Event *event = server_.FindEvent(7);
    EXPECT_EQ(event->Status, kStatusDone);
    EXPECT_EQ(event->Count, 1u);
    EXPECT_EQ(TakeRequests(server_), (std::vector<Req>{{ReqEventState, 7, 2}}));
    // The completing call kept the focus one more frame; then nothing more happens.
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(server_.Current, nullptr);
    EXPECT_TRUE(TakeRequests(server_).empty());
}

TEST_F(EventKindTest, AnActionThatNeedsTheStandbyNeverStartsWhileThePlayerIsNotInIt) {
    ASSERT_TRUE(AddAction(1, N, "", true));
    // This one does not ask for the standby itself, but it has an animation to play, and that is
    // enough to hold it back.
    ASSERT_TRUE(AddAction(2, 14, "talk", false));
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(server_.FindEvent(1)->Status, kStatusIdle);
    EXPECT_EQ(server_.FindEvent(2)->Status, kStatusIdle);
    EXPECT_TRUE(TakeRequests(server_).empty());
}

TEST_F(EventKindTest, APersistentActionCompletesAgainOnEveryOffer) {
    ASSERT_TRUE(AddAction(3, N, "", false, true));
    for (int frame = 0; frame < 4; ++frame)
        Pass();
    EXPECT_EQ(server_.FindEvent(3)->Status, kStatusIdle);
    // Only a lower bound, because a completing call can keep the focus for a further pass, so four
    // passes need not give four completions.
    EXPECT_GE(server_.FindEvent(3)->Count, 2u);
}

TEST_F(EventKindTest, ACommentGivesItsGainsAtTheStartAndCompletesAfterItsFiveSeconds) {
    const std::vector<CEventGain> gains{{40, 0}, {41, 1}};
    ASSERT_TRUE(AddComment(4, 300, gains));
    // The inventory bit comes with the starting pass: the gains are handed out before the line is
    // spoken, not after it. The expected requests also fix the order, with the voice line first
    // and then the gains as listed.
    EXPECT_EQ(Pass(1.0f), kEventInventoryChanged | kEventBusy);
    EXPECT_EQ(TakeRequests(server_),
              (std::vector<Req>{{ReqVoiceLine, 300, 0xFFFFFF}, {ReqPutItem, 40, 0}, {ReqPutItem, 41, 1}}));
    Event *event = server_.FindEvent(4);
    int frames = 0;
    // Steps of one second. The starting pass does not count towards the five seconds, so five
    // passes reach the end of the line and the sixth completes the comment. The limit of 20 stops
    // the loop if it never ends.
    while (event->Status != kStatusDone && frames < 20) {
        Pass(1.0f);
        ++frames;
    }
    // The line ends at 5 s; the update after it completes the comment.
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(event->Count, 1u);
    // Covers the whole run, since the queue was not taken inside the loop: the only new request is
    // the one that clears the line, and the gains are not given twice.
    EXPECT_EQ(TakeRequests(server_), (std::vector<Req>{{ReqVoiceLine, N, 0}}));
}

TEST_F(EventKindTest, ASaveWithoutTriggerAsksForOneSaveOnce) {
    ASSERT_TRUE(AddSave(9, false));
    std::vector<Req> all;
    for (int frame = 0; frame < 5; ++frame) {
        Pass();
        // Gathers the requests of all five frames, so a second save asked for on a later pass
        // would show up in the final comparison.
        for (const Req &r : TakeRequests(server_))
            all.push_back(r);
    }
    EXPECT_EQ(all, (std::vector<Req>{{ReqAutosave, 9, 0}}));
    EXPECT_EQ(server_.FindEvent(9)->Status, kStatusDone);
    EXPECT_EQ(server_.FindEvent(9)->Count, 1u);
}

TEST_F(EventKindTest, APersistentSaveWithoutTriggerWaitsThereWithoutAskingAgain) {
    ASSERT_TRUE(AddSave(9, true));
    std::vector<Req> all;
    for (int frame = 0; frame < 5; ++frame) {
        // Busy on every pass: the started event holds the focus for as long as it waits for the
        // player to leave its trigger.
        EXPECT_EQ(Pass(), kEventBusy);
        for (const Req &r : TakeRequests(server_))
            all.push_back(r);
    }
    // Without a trigger the player never leaves it.
    EXPECT_EQ(all, (std::vector<Req>{{ReqAutosave, 9, 0}}));
    EXPECT_EQ(server_.FindEvent(9)->Status, kStatusStarted);
}

TEST_F(EventKindTest, ASoundWithoutVoiceCompletesOnTheUpdateAfterItStarted) {
    ASSERT_TRUE(AddSound(11));
    Event *event = server_.FindEvent(11);
    EXPECT_EQ(Pass(), kEventBusy);
    EXPECT_EQ(event->Status, kStatusStarted);
    // Unlike the action without animation, the sound needs a second pass to complete, and that
    // pass already returns without the busy bit.
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(event->Status, kStatusDone);
    EXPECT_EQ(event->Count, 1u);
}

TEST_F(EventKindTest, ForcingACommentSaveOrSoundEndsTheForcingAtOnce) {
    ASSERT_TRUE(AddComment(21, 300, {{40, 0}}));
    ASSERT_TRUE(AddSave(22, false));
    ASSERT_TRUE(AddSound(23));
    // The three events have no trigger and could start by themselves on an ordinary pass. Each
    // pass here follows a ForceEvent, which is why they all stay idle with a count of 0. The bare
    // kEventForcedDone and the empty queue also show that the forced comment does not give its
    // gain 40.
    for (int32_t id : {21, 22, 23}) {
        ASSERT_TRUE(server_.ForceEvent(id, N));
        EXPECT_EQ(Pass(), kEventForcedDone) << id;
        EXPECT_EQ(server_.FindEvent(id)->Status, kStatusIdle) << id;
        EXPECT_EQ(server_.FindEvent(id)->Count, 0u) << id;
        EXPECT_TRUE(TakeRequests(server_).empty()) << id;
    }
}

TEST_F(EventKindTest, AForcedActionWithoutAnimationEndsTheForcingAtOnce) {
    ASSERT_TRUE(AddAction(5, N, "", false));
    ASSERT_TRUE(server_.ForceEvent(5, N));
    EXPECT_EQ(Pass(), kEventForcedDone);
    EXPECT_EQ(server_.FindEvent(5)->Status, kStatusIdle);
}

TEST_F(EventKindTest, ACorpseSearchWithoutTriggerEntityIsRefusedWithItsMessage) {
    const CEventGain gain{40, 0};
    // The distance of 150 is given without an entity to measure it to, and the registration
    // refuses that pair. The object 600 does not take the entity's place.
    EXPECT_FALSE(server_.RegisterPickCad(0, 31, kArea, N, 150, N, 0, 600, &gain, 1, true, false, N, "", 100,
                                         N, N, N, false));
    EXPECT_EQ(server_.FindEvent(31), nullptr);
    // The search compares bytes, so the accented letters here must be in the same encoding as the
    // box log.
    EXPECT_NE(
        Boxes().find("Serveur d'événements:\nimpossible d'enregistrer evt PICK_CAD #31\n(entité trigger "
                     "invalide)"),
        std::string::npos)
        << Boxes();
}

TEST_F(EventKindTest, AHeightWithoutAnimationVariantIsRefusedWithAWarningNamingTheEvent) {
    const CEventGain gain{40, 0};
    EXPECT_FALSE(server_.RegisterPick(0, 32, kArea, N, N, 150, 600, 0, 600, &gain, 1, 4, true, false, N, "",
                                      100, N, N, N, false));
    EXPECT_FALSE(server_.RegisterExplore(0, 33, kArea, N, N, 150, 600, 0, 600, &gain, 1, -1, true, false, N,
                                         "", 100, N, N, N, false, 0));
    EXPECT_EQ(server_.FindEvent(32), nullptr);
    EXPECT_EQ(server_.FindEvent(33), nullptr);
    // Read once after both refusals, because the log keeps the boxes of the whole test. Heights 4
    // and -1 lie just outside the accepted range of 0 to 3.
    const std::string boxes = Boxes();
    EXPECT_NE(boxes.find("evt PICK #32\n(hauteur 4 invalide)"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("evt EXPLORE #33\n(hauteur -1 invalide)"), std::string::npos) << boxes;
    // Every height of the variants is taken.
    for (int32_t height = 0; height < 4; ++height)
        EXPECT_TRUE(server_.RegisterPick(0, 40 + height, kArea, N, N, 150, 600, 0, 600, &gain, 1, height,
                                         true, false, N, "", 100, N, N, N, false));
}

// The first argument is the height and the second the step: two steps for a pick, three for an
// explore. The names have to match the states of the hero's automaton letter for letter, since the
// event steps are recognised by them.
TEST(EventStateNames, EachHeightHasItsOwnAnimationStates) {
    EXPECT_STREQ(PickStateName(2, 0), "pause - pick 2");
    EXPECT_STREQ(PickStateName(0, 1), "pick 0 - pause");
    EXPECT_STREQ(ExploreStateName(3, 0), "pause - obs pick 3");
    EXPECT_STREQ(ExploreStateName(1, 1), "obs pick 1");
    EXPECT_STREQ(ExploreStateName(2, 2), "obs pick 2 - pause");
}

} // namespace

namespace {

TEST_F(EventKindTest, AMultiEventForcedWithASubEventItDoesNotHoldEndsTheForcingAtOnce) {
    ASSERT_TRUE(server_.RegisterGiveM(0, 50, kArea, N, N, N, N, 0, 1, true, false));
    const CEventGain item{40, 0};
    ASSERT_TRUE(server_.AddGiveSubEvent(0, 50, 51, &item, N, "", 100, N, N, N, false));
    // There is no multi-event 99 to hold sub-event 52, so the call is refused; this is also why 52
    // is unknown to event 50 below.
    EXPECT_FALSE(server_.AddGiveSubEvent(0, 99, 52, &item, N, "", 100, N, N, N, false));
    // Sub-events stay outside the trees.
    EXPECT_EQ(server_.FindEvent(51), nullptr);
    // A sub-event can only be reached through the multi-event that holds it, and the call reports
    // whether it was found there.
    EXPECT_EQ(server_.FindEvent(50)->SetSubEventActive(51, false), true);
    EXPECT_EQ(server_.FindEvent(50)->SetSubEventActive(52, false), false);
    // ForceEvent accepts the unknown sub-event 77. The mismatch only comes out in the next pass,
    // which ends the forcing instead of waiting for something that cannot run.
    ASSERT_TRUE(server_.ForceEvent(50, 77));
    EXPECT_EQ(Pass(), kEventForcedDone);
}

TEST_F(EventKindTest, AGiveRegistrationNeedsItsPairAndAHeightOfItsVariants) {
    const CEventGain item{40, 0};
    // Refused for its null item, as its height of 1 is valid. The next two fail on their heights,
    // 4 and 7, and the last one shows that 3 is still accepted.
    EXPECT_FALSE(server_.RegisterGive(0, 60, kArea, N, N, N, N, 0, nullptr, 1, true, false, N, "", 100, N, N,
                                      N, false));
    EXPECT_FALSE(
        server_.RegisterGive(0, 61, kArea, N, N, N, N, 0, &item, 4, true, false, N, "", 100, N, N, N, false));
    EXPECT_FALSE(server_.RegisterGiveM(0, 62, kArea, N, N, N, N, 0, 7, true, false));
    EXPECT_TRUE(
        server_.RegisterGive(0, 63, kArea, N, N, N, N, 0, &item, 3, true, false, N, "", 100, N, N, N, false));
    EXPECT_NE(Boxes().find("evt GIVE #61\n(hauteur 4 invalide)"), std::string::npos);
    EXPECT_EQ(server_.FindEvent(61), nullptr);
}

} // namespace
