// Ending the program from inside nested modal screens: the screens are left, and deleted by their
// owners, before the exit hook runs, so the hook never meets a task that is still running.
#include "framework/application.h"
#include "host/options.h"
#include "task_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// A modal screen that reports its deletion; the outer one runs the inner one from its Run, the
// inner one ends the program from its own.
class Screen : public CTask {
public:
    Screen(const char *name, bool outer) : CTask(name, -1, 0, 0), outer_(outer) {}
    ~Screen() override { std::fprintf(stderr, "deleted %s\n", name); }
    bool Init() override { return true; }
    int Run() override {
        if (outer_) {
            auto inner = std::make_unique<Screen>("inner", false);
            RunTask(inner.get(), false, true, false);
            return 1;
        }
        CApplication().Exit(4);
    }
    bool Draw() override { return true; }

private:
    bool outer_;
};

int StartWithScreens(CApplication &) {
    auto outer = std::make_unique<Screen>("outer", true);
    RunTask(outer.get(), false, true, false);
    return 1;
}

int ReportTasks(CApplication &) {
    std::fprintf(stderr, "exit hook: modal stack %d\n", static_cast<int>(GetModalStack().count));
    return 0;
}

using ProgramEnd = tasktest::TaskFixture;

TEST_F(ProgramEnd, AnEndInsideNestedModalScreensDeletesThemBeforeTheExitHookAndKeepsItsCode) {
    EXPECT_EXIT(
        {
            SetStartCallback(CAppHook(&StartWithScreens));
            SetExitCallback(CAppHook(&ReportTasks));
            host::SetCommandLine("prog");
            WinMain(nullptr, nullptr, "", 1);
        },
        ::testing::ExitedWithCode(4), "deleted inner\ndeleted outer\nexit hook: modal stack 0\n");
}

// Outside Main (a tool, a test) nothing is there to unwind to: the exit hook runs at once.
TEST_F(ProgramEnd, AnEndOutsideMainRunsTheExitHookAtOnce) {
    EXPECT_EXIT(
        {
            SetExitCallback(CAppHook(&ReportTasks));
            auto outer = std::make_unique<Screen>("outer", true);
            RunTask(outer.get(), false, true, false);
        },
        ::testing::ExitedWithCode(4), "exit hook: modal stack 2\n");
}

} // namespace
