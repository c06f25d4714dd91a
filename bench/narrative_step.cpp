// One interpreter step over a busy chapter: a LOOP of 300 ONEVENT handlers (each asks the event
// server for its event among 300 registered ones) followed by 100 assignments and 100 two-part
// conditions. Nothing new happens in the measured frames, as in most frames of a game. Reported as
// a share of a 33 ms frame and as a multiple of the warm frame copy (bench/bench_clock.h).
#include "bench/bench_clock.h"
#include "adventure/aengine.h"
#include "adventure/events/event.h"
#include "framework/data_roots.h"
#include "narrative/interp.h"
#include "narrative/narrative_parser.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kFrameSeconds = 0.033;
constexpr int32_t kHandlers = 300;
constexpr int32_t kAssignments = 100;
constexpr int32_t kConditions = 100;
constexpr int32_t kArea = 112;
constexpr int32_t kFirstEvent = 1000;

std::string ChapterText() {
    std::string text = "SCRIPT_CHAPTER\nSECTION DECLARE\n$fired\n$b 3\n";
    for (int32_t i = 0; i < 10; ++i)
        text += "$a" + std::to_string(i) + "\n";
    text += "SECTION END\nSECTION LOOP\n";
    for (int32_t i = 0; i < kHandlers; ++i)
        text += "ONEVENT " + std::to_string(kFirstEvent + i) + " PERM\n{\nADD $fired, 1\n}\n";
    for (int32_t i = 0; i < kAssignments; ++i)
        text += "ADD $a" + std::to_string(i % 10) + ", " + std::to_string(i) + "\n";
    for (int32_t i = 0; i < kConditions; ++i)
        text += "IF $a" + std::to_string(i % 10) + " > " + std::to_string(i * 1000) +
                " & $b < 5\n{\nMUL $b, 1\n}\n";
    return text + "SECTION END\n";
}

// The chapter's declarations taken over and its LOOP compiled, as the chapter loader does.
bool LoadChapter(CInterp &interp, const std::string &folder) {
    const char *name = "Q00C01_C.snr";
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << ChapterText();
    CNarrativeParser parser;
    if (!parser.ReadSections(kChapterMagic, name))
        return false;
    CInterpScope &scope = interp.GetScope(LevelChapter);
    scope.variables.Splice(parser.variables);
    scope.count = scope.variables.GetCount();
    scope.values = std::make_unique<uint32_t[]>(scope.count);
    int32_t i = 0;
    for (CNamedObject *v = scope.variables.GetHead(); v; v = v->next)
        scope.values[i++] = static_cast<uint32_t>(v->key);
    return interp.CompileStatementList(parser, LevelChapter, parser.loopStatements, scope.loop);
}

void BM_NarrativeStepBusyChapter(benchmark::State &state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tbo_bench_narrative_step";
    std::filesystem::create_directories(folder);
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot((folder.string() + "/").c_str());

    CAEngine engine(nullptr, "", "", "", "", false, 100);
    for (int32_t i = 0; i < kHandlers; ++i)
        engine.EventServer.RegisterSave(LevelChapter, kFirstEvent + i, kArea, kAdvNone, 1000, kAdvNone, 0,
                                        true, false);
    // A third of the events have happened once: their handlers fire in the first step only.
    for (int32_t i = 0; i < kHandlers; i += 3)
        if (Event *event = engine.EventServer.FindEvent(kFirstEvent + i))
            event->Count = 1;

    CInterp interp(&engine, nullptr, "", 0, 0, 1);
    if (!LoadChapter(interp, folder.string())) {
        state.SkipWithError("the chapter did not compile");
        return;
    }
    // The first step fires the handlers of the events that happened; the measured ones fire none.
    interp.Step(true);
    int32_t fired = -1;
    if (!interp.FindVariable("fired", LevelChapter, fired) || interp.GetVar(fired) != (kHandlers + 2) / 3) {
        state.SkipWithError("the handlers did not fire as expected");
        return;
    }

    const double unit = WarmFrameCopySeconds();
    double stepSeconds = 0.0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        const int32_t result = interp.Step(true);
        stepSeconds += ThreadSeconds() - begin;
        benchmark::DoNotOptimize(result);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frame_share"] = stepSeconds / iterations / kFrameSeconds;
    ReportWarmCopyRatio(state, stepSeconds / iterations, unit);

    ClearDataRoots();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NarrativeStepBusyChapter);

} // namespace
