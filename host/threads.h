#pragma once
// Threads, events and locks as the engine's libraries use them: events are manual-reset (stay
// signalled until reset) or auto-reset (a wait that sees the signal consumes it), and a thread can
// wait for one, any or all of several, with or without a time-out. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace host {

// No time-out.
constexpr int32_t kWaitForever = -1;
// What WaitForAnyEvent and WaitForAllEvents answer when the time-out passed.
constexpr int32_t kWaitTimedOut = -1;

class Event {
public:
    explicit Event(bool manualReset, bool signalled = false);
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event was (or became) signalled; an auto-reset event is reset by it.
    bool Wait(int32_t timeoutMs = kWaitForever);

private:
    friend int32_t WaitForAnyEvent(Event *const *, size_t, int32_t);
    friend bool WaitForAllEvents(Event *const *, size_t, int32_t);
    bool manualReset_;
    bool signalled_; // guarded by the events' shared lock
};

// The index of the first signalled event (consumed when auto-reset), or kWaitTimedOut.
int32_t WaitForAnyEvent(Event *const *events, size_t count, int32_t timeoutMs = kWaitForever);
// True once all are signalled at the same time (the auto-reset ones are then consumed together).
bool WaitForAllEvents(Event *const *events, size_t count, int32_t timeoutMs = kWaitForever);

using RecursiveLock = std::recursive_mutex;

// Gives the processor to another thread ("sleep 0").
void YieldThread();

// One thread running a function; joined when the object goes (or by Join).
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // False when the system cannot start a thread (or one already runs here).
    bool Start(std::function<void()> body);
    void Join();
    bool Joinable() const { return thread_.joinable(); }
    bool IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

private:
    std::thread thread_;
};

} // namespace host
