/*
 * Runs the timed-event scheduler against a hand-set clock and checks which callbacks fire, in what
 * order, and when an event is due next. Tests give their events names and tracing callbacks
 * through the fixture, start them, then move the clock and run single steps, comparing the lines
 * the callbacks added to a shared trace. The clock value, the trace, the name table and the
 * scheduler's list are process-wide, so the fixture resets them around each test. Callbacks
 * special to a test are installed after naming, because naming overwrites the three callbacks.
 */
#include "framework/scheduler.h"
#include "host/clock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

double gNow = 0.0;
std::vector<std::string> gTrace;
// Keyed by address. Events live on the stack and a later test may get the same addresses, so SetUp
// empties the table.
std::map<const CTimedEvent*, std::string> gNames;

std::string NameOf(const CTimedEvent& e) { return gNames[&e]; }

int OnStart(CTimedEvent& e) {
    gTrace.push_back("start " + NameOf(e));
    return 0;
}
// Prints the scheduler's time, not gNow, so the trace also shows that the step took over the
// clock's value.
int OnUpdate(CTimedEvent& e) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "update %s @%.2f", NameOf(e).c_str(), GetSchedulerTime());
    gTrace.push_back(buf);
    return 0;
}
int OnEnd(CTimedEvent& e) {
    gTrace.push_back("end " + NameOf(e));
    return 0;
}

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 0.0;
        gTrace.clear();
        gNames.clear();
        ResetSchedulerForTests();
        host::SetTestClock([] { return gNow; });
    }
    // An empty function takes the test clock out again, so no later code calls a lambda that
    // belongs to a finished test.
    void TearDown() override {
        host::SetTestClock({});
        ResetSchedulerForTests();
    }
    void Name(CTimedEvent& e, const std::string& name) {
        gNames[&e] = name;
        e.startCallback = CEventCallback(&OnStart);
        e.updateCallback = CEventCallback(&OnUpdate);
        e.endCallback = CEventCallback(&OnEnd);
    }
    void StepAt(double t) {
        gNow = t;
        SchedulerStep();
    }
};

// Due means that the clock is strictly greater than the next time: started at 0.0, the event waits
// in the step at 0.0 and runs at 0.01. Its first run fires the start callback and the update in
// the same step.
TEST_F(SchedulerTest, EventStartedWithNoDelayRunsAtTheFollowingStep) {
    CTimedEvent e;
    Name(e, "e");
    e.Start();
    StepAt(0.0);
    EXPECT_TRUE(gTrace.empty()) << "due only once the clock has passed its next time";
    StepAt(0.01);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"start e", "update e @0.01"}));
}

// A callback receives just its own event, so the other one is reached through this global.
CTimedEvent* gLateStarted = nullptr;
int StartOtherNow(CTimedEvent& e) {
    OnUpdate(e);
    // The starter updates again in the second step; without this check it could restart the other
    // event instead of leaving it alone.
    if (!gLateStarted->IsScheduled())
        gLateStarted->Start();
    return 0;
}

TEST_F(SchedulerTest, EventStartedInsideAStepWaitsForTheNextStep) {
    CTimedEvent starter, late;
    Name(starter, "starter");
    Name(late, "late");
    gLateStarted = &late;
    starter.updateCallback = CEventCallback(&StartOtherNow);
    starter.Start();
    // The late event is started for 1.00, the time of the running step, and 1.00 is not past 1.00,
    // so it is left for the next step.
    StepAt(1.0);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"start starter", "update starter @1.00"}));
    gTrace.clear();
    StepAt(2.0);
    // The late event went in behind the starter at the same time, and the starter's own reinsertion
    // then passed it: equal time and priority keep (re)insertion order.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"start late", "update late @2.00", "update starter @2.00"}));
}

TEST_F(SchedulerTest, DueEventsRunByDescendingPriorityThenInsertionOrder) {
    CTimedEvent a, b, c, d;
    Name(a, "a");
    Name(b, "b");
    Name(c, "c");
    Name(d, "d");
    // Without start callbacks the trace holds updates alone, one line per event.
    for (CTimedEvent* e : {&a, &b, &c, &d})
        e->startCallback.Release();
    a.priority = 0;
    b.priority = 5;
    c.priority = 0;
    d.priority = 5;
    for (CTimedEvent* e : {&a, &b, &c, &d})
        e->Start();
    StepAt(1.0);
    // The two events of priority 5 come first, b before d as inserted, then the two of priority 0,
    // a before c.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"update b @1.00", "update d @1.00", "update a @1.00",
                                                "update c @1.00"}));
}

// A late step moves the whole rhythm: the run at 2.15 sets 2.15 + 2.0 = 4.15, not 4.1. The run at
// 4.2 would give 6.2, but the end at 5.0 caps it. At 5.0 the end is reached but not passed, so the
// event is ended at 5.01, without another update.
TEST_F(SchedulerTest, PeriodsCountFromTheStepThatRanTheUpdate) {
    CTimedEvent e;
    Name(e, "e");
    e.period = 2.0;
    e.duration = 5.0;
    e.Start();
    StepAt(0.1);
    EXPECT_DOUBLE_EQ(e.nextTime, 2.1);
    StepAt(2.0);  // not yet due
    StepAt(2.15);
    EXPECT_DOUBLE_EQ(e.nextTime, 4.15);
    StepAt(4.2);
    EXPECT_DOUBLE_EQ(e.nextTime, 5.0) << "the end time caps the next time";
    StepAt(5.0);
    EXPECT_TRUE(e.IsScheduled());
    StepAt(5.01);
    EXPECT_FALSE(e.IsScheduled());
    EXPECT_EQ(gTrace, (std::vector<std::string>{"start e", "update e @0.10", "update e @2.15", "update e @4.20",
                                                "end e"}));
}

// The end at 0.5 is long past at 3.0. The event still gets its start callback, so start and end
// stay paired, but no update, and the step's time is stored as its last run.
TEST_F(SchedulerTest, FiniteEventPastItsEndGetsStartThenEndInOneStepAndNoUpdate) {
    CTimedEvent e;
    Name(e, "e");
    e.duration = 0.5;
    e.Start();
    StepAt(3.0);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"start e", "end e"}));
    EXPECT_FALSE(e.IsScheduled());
    EXPECT_DOUBLE_EQ(e.lastRun, 3.0);
}

int UnscheduleSelf(CTimedEvent& e) {
    OnUpdate(e);
    e.Unschedule();
    return 0;
}

// The step has to notice, after the callback returns, that the event left the list. Putting it
// back would run it again at 2.0, and the end callback is kept for events that reach their end.
TEST_F(SchedulerTest, UpdateThatUnschedulesItsEventIsNotReinsertedAndGetsNoEnd) {
    CTimedEvent e;
    Name(e, "e");
    e.updateCallback = CEventCallback(&UnscheduleSelf);
    e.Start();
    StepAt(1.0);
    StepAt(2.0);
    EXPECT_FALSE(e.IsScheduled());
    EXPECT_EQ(gTrace, (std::vector<std::string>{"start e", "update e @1.00"}));
}

// Called in the step at 1.0, this leaves a next time of 1.0 + 10.0 = 11.0 for the step to find.
int RestartSelfLater(CTimedEvent& e) {
    OnUpdate(e);
    e.StartAfter(10.0);
    return 0;
}

TEST_F(SchedulerTest, UpdateThatRestartsItsEventIsStillRescheduledByThePeriod) {
    CTimedEvent e;
    Name(e, "e");
    e.period = 1.0;
    e.updateCallback = CEventCallback(&RestartSelfLater);
    e.Start();
    StepAt(1.0);
    EXPECT_TRUE(e.IsScheduled());
    EXPECT_DOUBLE_EQ(e.nextTime, 2.0) << "the step overrides the callback's restart";
    EXPECT_DOUBLE_EQ(e.lastRun, 11.0) << "last run is the next time the callback left";
    StepAt(2.5);
    // The restart cleared 'started', so the start callback runs again.
    EXPECT_EQ(gTrace.back(), "update e @2.50");
    EXPECT_EQ(gTrace[gTrace.size() - 2], "start e");
}

// A mask of 0 shares no bit with any active mask. The event is not dropped: each step queues it
// again at the step's own time, which is why the next time reads 2.0 after the second step.
TEST_F(SchedulerTest, GroupMaskZeroNeverRunsAndIsRequeuedAtTheCurrentTime) {
    CTimedEvent e;
    Name(e, "e");
    e.groupMask = 0;
    e.Start();
    StepAt(1.0);
    StepAt(2.0);
    EXPECT_TRUE(gTrace.empty());
    EXPECT_TRUE(e.IsScheduled());
    EXPECT_DOUBLE_EQ(e.nextTime, 2.0);
}

// Mask 2 and active mask 1 share no bit, so neither start nor update runs. Queued again with a
// time capped at its end, 1.0, the event would still be due at 5.0, so it is ended and only the
// end callback fires.
TEST_F(SchedulerTest, MaskedOutEventPastItsEndIsEndedInsteadOfLoopingInTheStep) {
    CTimedEvent e;
    Name(e, "e");
    e.groupMask = 2;
    SetActiveGroupMask(1);
    e.duration = 1.0;
    e.Start();
    StepAt(5.0);
    EXPECT_FALSE(e.IsScheduled());
    EXPECT_EQ(gTrace, (std::vector<std::string>{"end e"}));
}

TEST_F(SchedulerTest, RescheduledEventOnlyMovesLater) {
    CTimedEvent a, b, c;
    Name(a, "a");
    Name(b, "b");
    Name(c, "c");
    a.StartAfter(1.0);
    b.StartAfter(2.0);
    c.StartAfter(3.0);
    // c earlier than a now, but it is the last one: it is unlinked and searched from its old successor
    // (the end), so it stays last.
    c.StartAfter(0.5);
    // b restarted earlier than a: still earlier than its successor c, so it keeps its place after a.
    b.StartAfter(0.2);
    StepAt(4.0);
    std::vector<std::string> updates;
    // "update " is seven characters long, so character 7 is the event's name; this works because
    // the names here are single letters.
    for (const std::string& s : gTrace)
        if (s.rfind("update", 0) == 0)
            updates.push_back(s.substr(7, 1));
    EXPECT_EQ(updates, (std::vector<std::string>{"a", "b", "c"}));
}

// The list refers to the event itself, so an event that goes out of scope while scheduled must
// take itself out. The count is compared with the one before, not with zero.
TEST_F(SchedulerTest, DestroyingAnEventUnschedulesIt) {
    size_t before = GetScheduledEventCount();
    {
        CTimedEvent e;
        e.Start();
        EXPECT_EQ(GetScheduledEventCount(), before + 1);
    }
    EXPECT_EQ(GetScheduledEventCount(), before);
}

int gLoopUpdates = 0;
int CountAndStopAfterThree(CTimedEvent& e) {
    if (++gLoopUpdates == 3)
        e.Unschedule();
    return 0;
}

TEST_F(SchedulerTest, MainLoopRunsUntilTheListIsEmptyAndASecondCallReturnsAtOnce) {
    CTimedEvent e;
    e.updateCallback = CEventCallback(&CountAndStopAfterThree);
    gLoopUpdates = 0;
    int reads = 0;
    // Each read moves the clock on by one, so a started event becomes due without the test
    // stepping in. The lambda refers to a local variable, and TearDown removes it.
    host::SetTestClock([&reads] { return 100.0 + reads++; });
    e.Start();
    // Returns when the third update unschedules the single event and the list is empty. The second
    // call runs no update although an event is waiting.
    RunMainLoop();
    EXPECT_EQ(gLoopUpdates, 3);
    EXPECT_FALSE(e.IsScheduled());
    e.Start();
    RunMainLoop();
    EXPECT_EQ(gLoopUpdates, 3) << "the loop starts only once";
    EXPECT_TRUE(e.IsScheduled());
    e.Unschedule();
}

} // namespace
