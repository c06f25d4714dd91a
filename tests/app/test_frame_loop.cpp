/*
 * Drives a started demo one frame at a time through OnFrame and checks which tasks are run, drawn,
 * activated or removed, and in what order. Recorder tasks append each call to the shared gEvents
 * list, and the fixture first strips three of the demo's own tasks so that the list and the frame
 * stay predictable. The tests then compare the list with an exact sequence. Flips are compared
 * with a count read just before the frame, because the display's counter runs on across frames.
 */
#include "app/data_medium.h"
#include "app_start_fixture.h"
#include "host/display.h"
#include "platform/display_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app_test::DemoStart;

std::vector<std::string> gEvents;

// With priority 200 the draw order is 800, and with 100 it is 900, so A comes before B in both
// passes.
struct Recorder : CTask {
    // Higher run priority, lower draw order: the first to run is the first drawn.
    Recorder(const char *name, int32_t priority, int answer)
        : CTask(name, -1, priority, 1000 - priority), answer(answer) {}
    bool Init() override { return true; }
    int Run() override {
        gEvents.push_back(std::string("run ") + name);
        return answer;
    }
    bool Draw() override {
        gEvents.push_back(std::string("draw ") + name);
        return true;
    }
    bool Activate(bool active) override {
        gEvents.push_back(std::string(active ? "on " : "off ") + name);
        return true;
    }
    int answer;
};

class FrameLoop : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        // Only the tasks of the test.
        for (const char *name : {"Master Input", "Mouse", "Bulle"}) {
            CTask *task = FindTask(name);
            // Removal comes before the delete, so the registry never holds a pointer to a freed
            // task.
            RemoveTask(task);
            delete task;
        }
        // The list is global and still holds what the previous test recorded.
        gEvents.clear();
    }
    void TearDown() override {
        // The display is shared by the tests, so one that fails while focus is lost must not leave
        // it inactive for the next.
        host::GetDisplay().SetActive(true);
        DemoStart::TearDown();
    }
    uint64_t Flips() const { return host::GetDisplay().FramesFlipped(); }
};

TEST_F(FrameLoop, FocusLostThenBackDeactivatesAndActivatesEveryTaskOnce) {
    RunTask(new Recorder("A", 200, 1), false, false, false);
    RunTask(new Recorder("B", 100, 1), false, false, false);
    host::GetDisplay().SetActive(false);
    uint64_t flips = Flips();
    OnFrame(FrameEvent);
    // The second inactive frame must add nothing: deactivation happens on the change of focus, not
    // on each frame without it.
    OnFrame(FrameEvent);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"off A", "off B"})) << "nothing runs, nothing is drawn";
    EXPECT_EQ(Flips(), flips) << "nothing is flipped";
    EXPECT_FALSE(DataMediumReady) << "the medium is released";
    EXPECT_EQ(gInputBlocked, 1);

    gEvents.clear();
    host::GetDisplay().SetActive(true);
    OnFrame(FrameEvent);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"on A", "on B", "run A", "run B", "draw A", "draw B"}));
    EXPECT_TRUE(DataMediumReady) << "the medium is mounted again";
    EXPECT_EQ(gInputBlocked, 0);
    EXPECT_EQ(Flips(), flips + 1);
}

struct AnswerCase {
    int answer;
    // Answer 0 stops the run pass, so B is not run but is still drawn. Answer 2 removes A before
    // the draw pass, while B still runs.
    std::vector<std::string> events; // of the frame, the first task answering
    bool firstStays;
};

class FrameAnswers : public FrameLoop, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(FrameAnswers, RunAnswersShapeThePassButEveryFrameIsDrawnAndFlipped) {
    RunTask(new Recorder("A", 200, GetParam().answer), false, false, false);
    RunTask(new Recorder("B", 100, 1), false, false, false);
    gEvents.clear();
    uint64_t flips = Flips();
    OnFrame(FrameEvent);
    EXPECT_EQ(gEvents, GetParam().events);
    EXPECT_EQ(FindTask("A") != nullptr, GetParam().firstStays);
    EXPECT_EQ(Flips(), flips + 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, FrameAnswers,
                         ::testing::Values(AnswerCase{1, {"run A", "run B", "draw A", "draw B"}, true},
                                           AnswerCase{0, {"run A", "draw A", "draw B"}, true},
                                           AnswerCase{2, {"run A", "run B", "draw B"}, false}),
                         [](const auto &info) { return "Answer" + std::to_string(info.param.answer); });

} // namespace
