/*
 * Checks command-line splitting, the holder that owns a hook, the engine exception types and the
 * ways the program ends. The ending tests install hooks, then enter through WinMain or call the
 * ending function directly inside EXPECT_EXIT, whose child process keeps hooks and counters from
 * leaking into other tests. The hooks print to stderr because that is the stream EXPECT_EXIT
 * matches.
 */
#include "app/startup.h"
#include "framework/application.h"
#include "framework/exceptions.h"
#include "framework/scheduler.h"
#include "host/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct SplitCase {
    const char* name;
    const char* line;
    std::vector<std::string> args;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheArgumentsOfTheQuotingRules) {
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().args);
}

// A quote opens a quoted run only at the start of an argument: in c"d e it is dropped and the
// blank still splits, giving cd and e. At the start, as in "a b  c, blanks are kept up to the
// closing quote or the end of the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"QuotedAndGluedQuotes", "prog \"a b\" c\"d e", {"prog", "a b", "cd", "e"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "prog \"a b  c", {"prog", "a b  c"}},
        SplitCase{"BlanksOnly", " \t  ", {}},
        SplitCase{"Empty", "", {}},
        SplitCase{"TabsSeparateAndLeadingBlanksAreSkipped", "\t prog\tx  y ", {"prog", "x", "y"}},
        SplitCase{"BlanksAfterAClosingQuoteAreSkipped", "\"a\"   b", {"a", "b"}},
        SplitCase{"EmptyQuotedArgument", "prog \"\" x", {"prog", "", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitCommandLine, KeepsEveryArgumentBeyondTheOriginal256) {
    std::string line = "prog";
    for (int i = 0; i < 300; ++i)
        line += " a" + std::to_string(i);
    auto args = SplitCommandLine(line.c_str());
    // The program name plus a0 to a299.
    ASSERT_EQ(args.size(), 301u);
    EXPECT_EQ(args.back(), "a299");
}

int gCalls = 0;
// Returns the running count, so a result of 1 shows that Call ran the function once and passed its
// value back.
int CountCall(CApplication&) { return ++gCalls; }

TEST(FunctorHolder, AssignClonesTheSourceAndSelfAssignmentKeepsIt) {
    CAppHook a(&CountCall), b;
    b.Assign(a);
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_NE(a.Get(), b.Get()) << "the holder owns a clone";
    EXPECT_EQ(a.Get()->GetFunction(), b.Get()->GetFunction());
    // Source and target are the same here, so freeing the old functor before cloning it would read
    // freed memory.
    b.Assign(b);
    ASSERT_FALSE(b.IsEmpty());
    CApplication app;
    gCalls = 0;
    EXPECT_EQ(b.Call(app), 1);
    CAppHook empty;
    b.Assign(empty);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(Exceptions, EngineExceptionsReachAStdExceptionHandlerWithTheirText) {
    try {
        throw Zarnex::CDirectDrawException("Direct Draw (DDERR_GENERIC) : Flip\n", -5);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Direct Draw (DDERR_GENERIC) : Flip\n");
        // Caught by reference, the object keeps its full type, so the cast can reach the result
        // code.
        auto* dx = dynamic_cast<const Zarnex::CDirectXException*>(&e);
        ASSERT_NE(dx, nullptr);
        EXPECT_EQ(dx->GetResult(), -5);
    }
}

// The process-ending paths run in a child process.

int FailingStart(CApplication& app) {
    app.Exit(1);  // what the installed start hook does when start-up fails
}
int ReportExit(CApplication&) {
    std::fputs("exit hook ran\n", stderr);
    return 0;
}
int ReportError(const std::exception& e) {
    std::fprintf(stderr, "error hook: %s\n", e.what());
    return 0;
}
int gFrames = 0;
// Lets one frame finish first, so the exception comes out of a loop that is already running.
int ThrowOnSecondFrame(CTimedEvent&) {
    if (++gFrames == 2)
        throw std::domain_error("boom in a frame");
    return 0;
}
// Global because the loop still uses the event after the start hook has returned.
CTimedEvent gThrowingFrame;
int StartThrowingFrame(CApplication&) {
    gThrowingFrame.updateCallback = CEventCallback(&ThrowOnSecondFrame);
    gThrowingFrame.Start();
    return 1;
}
int StartNothing(CApplication&) { return 1; }

// WinMain has to end the process itself: EXPECT_EXIT fails if its statement returns.
void RunEntry() {
    host::SetCommandLine("prog");
    WinMain(nullptr, nullptr, "", 1);
}

using ApplicationDeathTest = ::testing::Test;

TEST_F(ApplicationDeathTest, FailingStartRunsTheExitHookAndEndsWithCodeOneBeforeTheLoop) {
    EXPECT_EXIT(
        {
            SetStartCallback(CAppHook(&FailingStart));
            SetExitCallback(CAppHook(&ReportExit));
            RunEntry();
        },
        ::testing::ExitedWithCode(1), "exit hook ran");
}

TEST_F(ApplicationDeathTest, ExceptionEscapingAFrameGoesToTheErrorHookAndEndsWithCodeOne) {
    EXPECT_EXIT(
        {
            SetStartCallback(CAppHook(&StartThrowingFrame));
            SetExitCallback(CAppHook(&ReportExit));
            SetErrorCallback(CErrorHook(&ReportError));
            RunEntry();
        },
        ::testing::ExitedWithCode(1), "error hook: boom in a frame");
}

TEST_F(ApplicationDeathTest, EmptyListEndsNormallyWithTheExitHookAndCodeZero) {
    EXPECT_EXIT(
        {
            SetStartCallback(CAppHook(&StartNothing));
            SetExitCallback(CAppHook(&ReportExit));
            RunEntry();
        },
        ::testing::ExitedWithCode(0), "exit hook ran");
}

// With an empty hook installed, Exit has nothing to call and must still end with the code it was
// given.
TEST_F(ApplicationDeathTest, ExitWithoutAnExitHookEndsAtOnceWithItsCode) {
    EXPECT_EXIT(
        {
            SetExitCallback(CAppHook());
            CApplication app;
            app.Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

// Code 3 is reached only if the box call returns. The brackets are escaped because the expected
// text is a regular expression.
TEST_F(ApplicationDeathTest, RunTimeExceptionBoxShowsTheTextThenShutsDown) {
    EXPECT_EXIT(
        {
            ShowRunTimeException("bad data");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "\\[Error\\] Run-Time Exception:\n\nbad data");
}

} // namespace
