/*
 * Keeps one global list of scheduled events, sorted by due time, and takes them through their
 * start, update and end callbacks. RunMainLoop fixes the time origin and calls SchedulerStep until
 * the list is empty; a step takes events from the front and sorts the ones that go on back in. The
 * list holds bare pointers and owns no event. An event stores its own list iterator, which is
 * valid only while its scheduled flag is set.
 */
#include "framework/scheduler.h"

#include "framework/clock.h"

class CTimedEventList {
public:
    std::list<CTimedEvent*> events;

    static std::list<CTimedEvent*>::iterator& Position(CTimedEvent& e) { return e.position_; }
};

namespace {
int gListUsers = 0;
CTimedEventList* gList = nullptr;
// Sampled once per step, so delays requested by callbacks within a step count from the same
// instant.
double gCurrentTime = 0.0;
double gBaseTime = 0.0;
bool gLoopStarted = false;
int32_t gActiveGroupMask = -1;

std::list<CTimedEvent*>& Events() {
    if (!gList)
        gList = new CTimedEventList;
    return gList->events;
}
} // namespace

CTimedEventListInit::CTimedEventListInit() {
    if (gListUsers++ == 0 && !gList)
        gList = new CTimedEventList;
}

CTimedEventListInit::~CTimedEventListInit() {
    if (--gListUsers == 0) {
        // Frees the nodes and the list, not the events; events still scheduled forget it.
        if (gList) {
            // Clearing the flag keeps an event destroyed later from erasing through an iterator
            // into a freed list.
            for (CTimedEvent* e : gList->events)
                e->scheduled = 0;
        }
        delete gList;
        gList = nullptr;
    }
}

CTimedEvent::~CTimedEvent() { Unschedule(); }

void CTimedEvent::StartAfter(double delay) {
    // At time 10, a delay of 2 and a duration of 5 give nextTime 12 and endTime 17.
    nextTime = gCurrentTime + delay;
    started = 0;
    if (duration == DBL_MAX)
        endTime = DBL_MAX;
    else
        endTime = nextTime + duration;
    Insert();
}

void CTimedEvent::Insert() {
    auto& events = Events();
    std::list<CTimedEvent*>::iterator it;
    if (scheduled) {
        // The successor is taken before the erase, which invalidates position_. The search goes on
        // from there: with events due at 1, 2 and 5, moving the first to 3 passes 2 and stops
        // before 5.
        auto successor = std::next(position_);
        if (successor != events.end() && nextTime < (*successor)->nextTime)
            return;
        events.erase(position_);
        it = successor;
    } else {
        it = events.begin();
    }
    for (; it != events.end(); ++it) {
        CTimedEvent* other = *it;
        if (other->nextTime < nextTime)
            continue;
        // On equal times the higher priority goes first, and equal priorities keep their order of
        // insertion: 3 lands between 5 and 1, a second 5 after the first.
        if (other->nextTime == nextTime) {
            if (priority > other->priority)
                break;
            continue;
        }
        break;
    }
    position_ = events.insert(it, this);
    scheduled = 1;
}

void CTimedEvent::Unschedule() {
    // Tests gList directly, because Events() would create a new list for an event destroyed late.
    if (scheduled && gList) {
        gList->events.erase(position_);
    }
    scheduled = 0;
    started = 0;
}

void SchedulerStep() {
    gCurrentTime = GetClockSeconds() - gBaseTime;
    const double now = gCurrentTime;
    auto& events = Events();
    while (!events.empty()) {
        CTimedEvent* e = events.front();
        // The strict comparison ends the step: an event requeued at now is not due again until the
        // clock has moved on.
        if (!(now > e->nextTime))
            break;
        if ((e->groupMask & gActiveGroupMask) == 0) {
            if (e->endTime < now) {
                // A masked-out event past its end would be requeued before the current time and
                // taken again in this very step, forever: it ends instead.
                e->Unschedule();
                if (e->endCallback)
                    e->endCallback.Call(*e);
                e->lastRun = now;
                continue;
            }
            // Masked-out events are looked at again next step. endTime stays put, so the duration
            // runs on meanwhile.
            e->nextTime = now;
            e->Insert();
            continue;
        }
        if (!e->started) {
            e->started = 1;
            if (e->startCallback)
                e->startCallback.Call(*e);
            e->lastRun = now;
        }
        if (!(now < e->endTime)) {
            // Unscheduled before the call, so the end callback may start the event again. It must
            // not destroy the event, which is written to afterwards.
            e->Unschedule();
            if (e->endCallback)
                e->endCallback.Call(*e);
            e->lastRun = now;
        } else if (e->scheduled) {
            // During the update callback, nextTime minus lastRun is the time since the previous
            // run, and 0 on the first.
            e->nextTime = now;
            if (e->updateCallback)
                e->updateCallback.Call(*e);
            // Tested again because the callback may have unscheduled the event.
            if (e->scheduled) {
                e->lastRun = e->nextTime;
                double next = now + e->period;
                // Capped so that the event ends on time: at 10 with period 4 and endTime 12 it is
                // next due at 12, not 14.
                e->nextTime = next < e->endTime ? next : e->endTime;
                e->Insert();
            }
        }
    }
}

void RunMainLoop() {
    if (gLoopStarted)
        return;
    gLoopStarted = true;
    gBaseTime = GetClockSeconds();
    while (!Events().empty())
        SchedulerStep();
}

double GetSchedulerTime() { return gCurrentTime; }
int32_t GetActiveGroupMask() { return gActiveGroupMask; }
void SetActiveGroupMask(int32_t mask) { gActiveGroupMask = mask; }
bool IsSchedulerEmpty() { return Events().empty(); }
size_t GetScheduledEventCount() { return Events().size(); }

// Leaves the event list and the due times in it as they are.
void ResetSchedulerForTests() {
    gLoopStarted = false;
    gBaseTime = 0.0;
    gCurrentTime = 0.0;
    gActiveGroupMask = -1;
}
