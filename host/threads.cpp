#include "host/threads.h"

#include <chrono>
#include <condition_variable>
#include <system_error>

namespace host {

namespace {

// Every event shares one lock and one condition: a wait for several events is then a plain
// condition wait, and the small number of events the engine has makes the shared wake-ups cheap.
std::mutex &EventLock() {
    static std::mutex lock;
    return lock;
}
std::condition_variable &EventChanged() {
    static std::condition_variable changed;
    return changed;
}

template <class Ready> bool WaitUntil(std::unique_lock<std::mutex> &lock, int32_t timeoutMs, Ready ready) {
    if (timeoutMs < 0) {
        EventChanged().wait(lock, ready);
        return true;
    }
    return EventChanged().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

} // namespace

Event::Event(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

void Event::Set() {
    {
        std::lock_guard lock(EventLock());
        signalled_ = true;
    }
    EventChanged().notify_all();
}

void Event::Reset() {
    std::lock_guard lock(EventLock());
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(EventLock());
    return signalled_;
}

bool Event::Wait(int32_t timeoutMs) {
    Event *self = this;
    return WaitForAnyEvent(&self, 1, timeoutMs) == 0;
}

int32_t WaitForAnyEvent(Event *const *events, size_t count, int32_t timeoutMs) {
    std::unique_lock lock(EventLock());
    int32_t found = kWaitTimedOut;
    WaitUntil(lock, timeoutMs, [&] {
        for (size_t i = 0; i < count; ++i)
            if (events[i]->signalled_) {
                found = int32_t(i);
                return true;
            }
        return false;
    });
    if (found >= 0 && !events[found]->manualReset_)
        events[found]->signalled_ = false;
    return found;
}

bool WaitForAllEvents(Event *const *events, size_t count, int32_t timeoutMs) {
    std::unique_lock lock(EventLock());
    const bool all = WaitUntil(lock, timeoutMs, [&] {
        for (size_t i = 0; i < count; ++i)
            if (!events[i]->signalled_)
                return false;
        return true;
    });
    if (all)
        for (size_t i = 0; i < count; ++i)
            if (!events[i]->manualReset_)
                events[i]->signalled_ = false;
    return all;
}

void YieldThread() {
    std::this_thread::yield();
}

Thread::~Thread() {
    Join();
}

bool Thread::Start(std::function<void()> body) {
    if (thread_.joinable())
        return false;
    try {
        thread_ = std::thread(std::move(body));
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void Thread::Join() {
    if (!thread_.joinable())
        return;
    // A thread that lets its own handle go cannot wait for itself: it runs to its end alone.
    if (IsCurrent())
        thread_.detach();
    else
        thread_.join();
}

} // namespace host
