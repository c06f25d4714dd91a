// One frame of the event server over 500 events of the player's area, none ready: every event is
// updated (clock, trigger roll) and none takes the focus. Reported as a share of a 33 ms frame.
#include "bench/bench_clock.h"
#include "adventure/events/event_server.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr double kFrameSeconds = 0.033;
constexpr int32_t kEvents = 500;
constexpr int32_t kArea = 3;

// Armed but never triggered: every roll fails its 0% chance beyond the lowest draws, and the
// sequence only ever answers "not now".
class IdleEvent : public Event {
public:
    IdleEvent(int32_t level, int32_t id) : Event(nullptr, nullptr, Values(level, id)) {}
    void OnAnimEnd(int32_t) override {}
    int32_t RunSequence(CLevelWorld *world, Perso *, const CEventSelection &) override {
        TriggerTest(world, -1);
        return 0;
    }
    int32_t ForcedStart(CLevelWorld *, Perso *, int32_t) override { return 0; }
    int32_t ForcedResume(CLevelWorld *, Perso *, int32_t, bool) override { return 0; }
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }

private:
    static CEventValues Values(int32_t level, int32_t id) {
        CEventValues values;
        values.Level = level;
        values.Id = id;
        values.Area = kArea;
        values.Chance = 0;
        return values;
    }
};

void BM_EventServerPassNoneReady(benchmark::State &state) {
    CEventServer server(nullptr);
    server.SetQuest(1);
    server.SetChapter(1);
    for (int32_t id = 0; id < kEvents; ++id)
        server.InsertEvent(new IdleEvent(id % 3, id), kAdvNone, kAdvNone, kAdvNone, 0);
    server.SetArea(kArea);
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        const int32_t result = server.Update(nullptr, nullptr, 0.033f, false, false, -1, -1);
        seconds += ThreadSeconds() - begin;
        benchmark::DoNotOptimize(result);
        server.Requests.Clear();
    }
    state.counters["frame_share"] = seconds / static_cast<double>(state.iterations()) / kFrameSeconds;
    ReportWarmCopyRatio(state, seconds / static_cast<double>(state.iterations()), unit);
}
BENCHMARK(BM_EventServerPassNoneReady);

} // namespace
