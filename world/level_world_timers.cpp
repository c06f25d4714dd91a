// The scripts' timers of the level world. A timer has two pause sources, the script and the world
// (menus, saves, modal screens); it counts only while it runs and neither source holds it.
#include "framework/clock.h"
#include "world/level_world.h"

CWorldTimer *CLevelWorld::FindTimer(int32_t timerId) const {
    return static_cast<CWorldTimer *>(timers.FindById(timerId));
}

bool CLevelWorld::CreateTimer(int32_t timerId) {
    if (FindTimer(timerId))
        return false;
    auto *timer = new CWorldTimer(timerId);
    // Made while the world is held (by a script's statements under a movie), it is held with the
    // others until the world's resume.
    timer->pausedByWorld = paused;
    timers.Insert(timer);
    return true;
}

bool CLevelWorld::DeleteTimer(int32_t timerId) {
    CWorldTimer *timer = FindTimer(timerId);
    if (!timer)
        return false;
    timers.Remove(timer);
    delete timer;
    return true;
}

namespace {
bool IsCounting(const CWorldTimer &timer) {
    return timer.running && !timer.pausedByScript && !timer.pausedByWorld;
}
} // namespace

bool CLevelWorld::StartTimer(int32_t timerId) {
    CWorldTimer *timer = FindTimer(timerId);
    if (!timer)
        return false;
    timer->accumulated = 0.0;
    timer->start = GetClockSeconds();
    timer->running = 1;
    return true;
}

bool CLevelWorld::StopTimer(int32_t timerId) {
    CWorldTimer *timer = FindTimer(timerId);
    if (!timer)
        return false;
    // A paused timer already banked its span when it was paused, and a stopped one has none.
    if (IsCounting(*timer))
        timer->accumulated += GetClockSeconds() - timer->start;
    timer->running = 0;
    return true;
}

bool CLevelWorld::PauseTimer(int32_t timerId, bool byWorld) {
    CWorldTimer *timer = FindTimer(timerId);
    if (!timer)
        return false;
    // Only the pause that actually stops the count banks the span, so a repeated pause by the
    // same source cannot count the same span twice.
    const bool wasCounting = IsCounting(*timer);
    (byWorld ? timer->pausedByWorld : timer->pausedByScript) = 1;
    if (wasCounting)
        timer->accumulated += GetClockSeconds() - timer->start;
    return true;
}

bool CLevelWorld::ResumeTimer(int32_t timerId, bool byWorld) {
    CWorldTimer *timer = FindTimer(timerId);
    if (!timer)
        return false;
    uint8_t &flag = byWorld ? timer->pausedByWorld : timer->pausedByScript;
    // Resuming a source that holds nothing must not restart the span of a counting timer.
    if (!flag)
        return true;
    flag = 0;
    if (IsCounting(*timer))
        timer->start = GetClockSeconds();
    return true;
}

uint32_t CLevelWorld::GetTimerMs(int32_t timerId) const {
    const CWorldTimer *timer = FindTimer(timerId);
    if (!timer)
        return 0;
    double seconds = timer->accumulated;
    if (IsCounting(*timer))
        seconds += GetClockSeconds() - timer->start;
    return seconds > 0.0 ? static_cast<uint32_t>(seconds * 1000.0) : 0;
}

bool CLevelWorld::IsTimerRunning(int32_t timerId) const {
    const CWorldTimer *timer = FindTimer(timerId);
    return timer && timer->running;
}

bool CLevelWorld::IsTimerPaused(int32_t timerId) const {
    const CWorldTimer *timer = FindTimer(timerId);
    return timer && timer->pausedByScript;
}
