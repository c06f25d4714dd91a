/*
 * Checks the event and thread wrappers by what their calls return: which waits use a signal up,
 * what a wait on several events gives back, and how a thread is started once, woken and joined. A
 * timeout of 0 polls the state, so those checks do not depend on scheduling.
 */
#include "host/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(HostThreads, AutoResetEventsAreConsumedByOneWaitAndManualOnesStaySignalled) {
    host::Event automatic(false), manual(true);
    EXPECT_FALSE(automatic.Wait(0));
    automatic.Set();
    manual.Set();
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0)) << "consumed";
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0)) << "stays until reset";
    manual.Reset();
    EXPECT_FALSE(manual.IsSet());
    EXPECT_FALSE(manual.Wait(10)) << "times out";
}

TEST(HostThreads, WaitAnyGivesTheFirstSignalledAndWaitAllNeedsThemTogether) {
    host::Event a(false), b(false), c(true);
    host::Event *events[] = {&a, &b, &c};
    EXPECT_EQ(host::WaitForAnyEvent(events, 3, 0), host::kWaitTimedOut);
    b.Set();
    c.Set();
    // The result is an index: b at 1 wins over c at 2, and taking b resets it, so the same call
    // then gives 2.
    EXPECT_EQ(host::WaitForAnyEvent(events, 3, 0), 1);
    EXPECT_EQ(host::WaitForAnyEvent(events, 3, 0), 2) << "b was consumed, c is manual";
    EXPECT_FALSE(host::WaitForAllEvents(events, 3, 0));
    a.Set();
    b.Set();
    EXPECT_TRUE(host::WaitForAllEvents(events, 3, 0));
    EXPECT_FALSE(a.IsSet());
    EXPECT_FALSE(b.IsSet());
    EXPECT_TRUE(c.IsSet());
}

TEST(HostThreads, AThreadWakesOnItsEventAndIsJoined) {
    host::Event go(false), done(true);
    std::atomic<int> runs{0};
    host::Thread thread;
    ASSERT_TRUE(thread.Start([&] {
        go.Wait();
        ++runs;
        done.Set();
    }));
    // The first body is still blocked on go, so the object surely holds a live thread here.
    EXPECT_FALSE(thread.Start([] {})) << "one thread per object";
    EXPECT_FALSE(thread.IsCurrent());
    go.Set();
    EXPECT_TRUE(done.Wait(10000));
    thread.Join();
    EXPECT_FALSE(thread.Joinable());
    EXPECT_EQ(runs.load(), 1);
}

} // namespace
