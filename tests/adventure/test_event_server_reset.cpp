// Resetting an area's events for a replayed scene: which events go back to unplayed, what of
// them is reset and what stays.
#include "adventure/events/event_server.h"
#include "tests/adventure/event_doubles.h"

#include <gtest/gtest.h>

namespace {

// Hands back null when the server refuses the event, so a caller has to check the pointer before
// playing or resetting it.
TestEvent *Add(CEventServer &server, int32_t id, int32_t area) {
    auto *event = new TestEvent(0, id, area);
    return server.InsertEvent(event, kAdvNone, kAdvNone, kAdvNone, 0) ? event : nullptr;
}

// An event as the story leaves it: played twice, done, still saying its comment, once forced.
void Play(TestEvent &event) {
    event.Count = 2;
    event.Status = kStatusDone;
    event.Speaking = true;
    event.Forced = true;
}

// All four fields must be back at their unplayed values, so a reset that misses a single one of
// them counts as no reset at all.
bool Unplayed(const TestEvent &event) {
    return event.Count == 0 && event.Status == kStatusIdle && !event.Speaking && !event.Forced;
}

// One row of the table: kept is the id of the event spared by the reset, or kAdvNone, and area is
// the area to reset, with -1 standing for every area.
struct ResetCase {
    const char *name;
    int32_t kept, area;
    bool firstReset, secondReset, otherAreaReset;
};

class ResetAreaEvents : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetAreaEvents, PutsTheChosenEventsBackUnplayed) {
    const ResetCase &c = GetParam();
    CEventServer server(nullptr);
    TestEvent *first = Add(server, 1, 5);
    TestEvent *second = Add(server, 2, 5);
    TestEvent *other = Add(server, 3, 6);
    ASSERT_TRUE(first && second && other);
    for (TestEvent *event : {first, second, other})
        Play(*event);
    // Only the second event is switched off. Even in the rows that reset it, the flag has to come
    // through unchanged.
    second->SetActive(false);

    // With kept 2 and area 5, the first event is reset, the second is spared by its id and the
    // third by its area 6.
    server.ResetAreaEvents(c.kept, c.area);
    EXPECT_EQ(Unplayed(*first), c.firstReset);
    EXPECT_EQ(Unplayed(*second), c.secondReset);
    EXPECT_EQ(Unplayed(*other), c.otherAreaReset);
    EXPECT_FALSE(second->IsActive()) << "the active flag is the script's to set";
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. Area 9 holds none of the three events and must leave them all as played.
INSTANTIATE_TEST_SUITE_P(Cases, ResetAreaEvents,
                         ::testing::Values(ResetCase{"TheAreaKeepingNone", kAdvNone, 5, true, true, false},
                                           ResetCase{"TheAreaKeepingOne", 2, 5, true, false, false},
                                           ResetCase{"EveryArea", kAdvNone, -1, true, true, true},
                                           ResetCase{"EveryAreaKeepingOne", 1, -1, false, true, true},
                                           ResetCase{"AnAreaWithoutEvents", kAdvNone, 9, false, false,
                                                     false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ResetAreaEventsFocus, AResetEventThatHeldTheFocusLosesItAndRunsAgainFromIdle) {
    CEventServer server(nullptr);
    TestEvent *event = Add(server, 1, 5);
    server.SetArea(5);
    ASSERT_EQ(server.Update(nullptr, nullptr, 0.1f, false, false, -1, -1), kEventBusy);
    ASSERT_EQ(server.Current, event);

    server.ResetAreaEvents(kAdvNone, 5);
    EXPECT_EQ(server.Current, nullptr);
    EXPECT_EQ(event->Status, kStatusIdle);
    // Played again from its start, and counted once more from zero.
    EXPECT_EQ(server.Update(nullptr, nullptr, 0.1f, false, false, -1, -1), kEventBusy);
    // The end of the animation is only reported here; the Update that follows acts on it. A count
    // of 1 shows that nothing of the run cut off by the reset is left in the total.
    event->OnAnimEnd(1);
    server.Update(nullptr, nullptr, 0.1f, false, false, -1, -1);
    EXPECT_EQ(event->Count, 1u);
}

TEST(ResetAreaEventsFocus, TheKeptEventKeepsTheFocus) {
    CEventServer server(nullptr);
    TestEvent *event = Add(server, 1, 5);
    server.SetArea(5);
    server.Update(nullptr, nullptr, 0.1f, false, false, -1, -1);
    ASSERT_EQ(server.Current, event);
    // The event lies in the area being reset, so only its id as the kept one saves its focus and
    // its started status.
    server.ResetAreaEvents(1, 5);
    EXPECT_EQ(server.Current, event);
    EXPECT_EQ(event->Status, kStatusStarted);
}

} // namespace
