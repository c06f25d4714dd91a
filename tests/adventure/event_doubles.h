/*
 * RunSequence drives the state changes, and ForcedStart and ForcedResume go through it with an
 * empty selection. OnAnimEnd only moves the status on, so the event completes and raises Count on
 * the next RunSequence call, not in the callback. Tests steer it through the public roll queue,
 * wait mask and dialog flag, and read the two counters back.
 */
#pragma once
// A scenario event kind for the tests: idle -> (trigger) 1, waiting for one animation callback ->
// (callback) 5 -> completed. It is busy while it waits, and completes without the busy bit.
#include "adventure/events/event.h"

#include <deque>

class TestEvent : public Event {
public:
    TestEvent(int32_t level, int32_t id, int32_t area = 1, CEventValues values = {})
        : Event(nullptr, nullptr, WithIdentity(values, level, id, area)) {}

    void OnAnimEnd(int32_t callbackId) override {
        // A callback in another status is ignored, so a repeated one cannot complete the event
        // twice.
        if (Status == kStatusStarted)
            Status = kStatusFirstDone;
    }
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override {
        ++sequences;
        if (Status == kStatusIdle) {
            // A forced run skips the trigger test; a refused one stays idle, though sequences has
            // already counted it.
            if (!Forced && !TriggerTest(world, -1))
                return 0;
            StartComment();
            Status = kStatusStarted;
            return kEventBusy;
        }
        if (Status == kStatusFirstDone) {
            // A persistent event can trigger again, another stays done; Count rises in both cases.
            Status = Persist ? kStatusIdle : kStatusDone;
            ++Count;
            return 0;
        }
        return Status == kStatusDone || Status == kStatusIdle ? 0 : kEventBusy;
    }
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override {
        return RunSequence(world, perso, {});
    }
    int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) override {
        const int32_t result = RunSequence(world, perso, {});
        // A persistent event is back at idle here, so its completion does not carry the
        // forced-done bit.
        return Status == kStatusDone ? result | kEventForcedDone : result;
    }
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }
    // Bit n answers for status n: a mask of 0x2 waits in status 1 only.
    bool WaitsForCallbackAt(int32_t status) const override { return (waitMask >> status) & 1; }
    bool IsDialog() const override { return dialog; }

    // Rolls handed out first; the real generator afterwards.
    std::deque<int32_t> rolls;
    int32_t rollCount = 0;
    int32_t sequences = 0;
    uint32_t waitMask = 0;
    bool dialog = false;

protected:
    int32_t Roll() override {
        // Counts the rolls passed on to the real generator too.
        ++rollCount;
        if (rolls.empty())
            return Event::Roll();
        const int32_t r = rolls.front();
        rolls.pop_front();
        return r;
    }

private:
    static CEventValues WithIdentity(CEventValues values, int32_t level, int32_t id, int32_t area) {
        values.Level = level;
        values.Id = id;
        values.Area = area;
        return values;
    }
};
