#include "host/clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>
#include <x86intrin.h>

namespace host {

namespace {
double gFixedStep = 0.0;
// Read by the movie player's and the sound's threads too, and moved on by a movie's frames.
std::atomic<double> gVirtualTime{0.0};
// The thread that set the fixed step: the game's own loop. Only its readings move the clock on, so
// that the game's time at a frame does not depend on how often other threads happened to look.
std::atomic<std::thread::id> gClockThread{};
std::atomic<bool> gFrameClockHeld{false};
std::function<double()>& TestClock() {
    static std::function<double()> clock;
    return clock;
}
} // namespace

uint64_t ReadPerformanceCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t PerformanceFrequency() { return 1000000000ull; }

uint64_t ReadTimeStampCounter() { return __rdtsc(); }

double ClockSeconds() {
    if (TestClock())
        return TestClock()();
    if (gFixedStep > 0.0) {
        if (std::this_thread::get_id() != gClockThread.load())
            return gVirtualTime.load();
        // Each reading of the game's loop moves the virtual clock on by a microsecond, so that a
        // scheduler step that flips nothing still sees time pass and events due "now" run at the
        // next step.
        return gVirtualTime.fetch_add(1e-6) + 1e-6;
    }
    return static_cast<double>(ReadPerformanceCounter()) / 1e9;
}

double PeekClockSeconds() {
    if (TestClock())
        return TestClock()();
    if (gFixedStep > 0.0)
        return gVirtualTime.load();
    return static_cast<double>(ReadPerformanceCounter()) / 1e9;
}

void SetFixedStep(double seconds) {
    gFixedStep = seconds > 0.0 ? seconds : 0.0;
    gVirtualTime.store(0.0);
    gClockThread.store(std::this_thread::get_id());
}

double FixedStep() { return gFixedStep; }

void AdvanceFrameClock() {
    if (gFixedStep > 0.0 && !gFrameClockHeld.load())
        gVirtualTime.fetch_add(gFixedStep);
}

void HoldFrameClock(bool hold) { gFrameClockHeld.store(hold); }

void AdvanceVirtualClock(double seconds) {
    if (gFixedStep > 0.0 && seconds > 0.0)
        gVirtualTime.fetch_add(seconds);
}

bool ClockIsVirtual() { return TestClock() || gFixedStep > 0.0; }

void SetTestClock(std::function<double()> clock) { TestClock() = std::move(clock); }

void SleepMilliseconds(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace host
