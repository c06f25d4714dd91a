#pragma once
// The timed-event scheduler: the program's main loop. One global list of events ordered by the
// time each is next due; a step runs every due event once. Main thread only.
#include "framework/functor.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <list>

class CTimedEvent;
using CEventCallback = CFunctorHolder<CTimedEvent>;

class CTimedEvent {
public:
    CTimedEvent() = default;
    CTimedEvent(const CTimedEvent&) = delete;
    CTimedEvent& operator=(const CTimedEvent&) = delete;
    // Unschedules the event first.
    ~CTimedEvent();

    // Schedules the event to start at the next due step (StartAfter(0)).
    void Start() { StartAfter(0.0); }
    void StartAfter(double delay);
    // Takes the event out of the list without an end callback.
    void Unschedule();
    // (Re)sorts the event into the list. A scheduled event that is still earlier than its
    // successor keeps its place, so a rescheduled event can only move later: kept on purpose,
    // the rest of the engine was tuned against that order.
    void Insert();

    bool IsScheduled() const { return scheduled != 0; }
    bool IsStarted() const { return started != 0; }

    double endTime = 0.0;
    double nextTime = 0.0;
    double lastRun = 0.0;
    double duration = DBL_MAX;   // DBL_MAX: endless
    double period = 0.0;         // 0: every step
    CEventCallback startCallback;
    CEventCallback updateCallback;
    CEventCallback endCallback;
    uint8_t scheduled = 0;
    uint8_t started = 0;
    int32_t groupMask = -1;
    int32_t priority = 0;

private:
    friend class CTimedEventList;
    std::list<CTimedEvent*>::iterator position_;
};

// Runs one step at the current scheduler time.
void SchedulerStep();
// Runs steps until the list is empty. A second call returns at once.
void RunMainLoop();

// Scheduler state.
double GetSchedulerTime();        // time of the current step, seconds since the loop started
int32_t GetActiveGroupMask();
void SetActiveGroupMask(int32_t mask);
bool IsSchedulerEmpty();
size_t GetScheduledEventCount();

// For tests: forget the loop-started flag and the base time.
void ResetSchedulerForTests();

// Keeps the global event list alive for as long as any source file that includes this header
// is: the first one constructed creates the list, the last one destroyed frees it.
class CTimedEventListInit {
public:
    CTimedEventListInit();
    ~CTimedEventListInit();
};
static CTimedEventListInit sTimedEventListInit;
