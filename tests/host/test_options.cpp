/*
 * Runs argument lists through ParseOptions and checks both the filled Options and the ParseResult,
 * whose ok, exitCode and message tell the caller whether to go on or what to print and return.
 * Further tests cover the check for starting without a window and the quoting of a rebuilt command
 * line.
 */
#include "host/options.h"

#include <gtest/gtest.h>

namespace {

// Puts a program name in front, as in a real argv, so the tests list only the arguments after it.
host::ParseResult Parse(std::vector<const char*> args, host::Options& out) {
    args.insert(args.begin(), "tamboath");
    return host::ParseOptions(static_cast<int>(args.size()), args.data(), out);
}

TEST(HostOptions, ReadsEveryOptionAndLeavesTheRestToTheEngine) {
    host::Options o;
    // Parsing stops at "engine", the first word that is no option. The "--frames" after it has no
    // value and would be refused if it were still parsed; instead it lands in rest.
    auto r = Parse({"--install", "/d", "--config-dir", "/c", "--headless", "--frames", "12", "--fixed-step", "33",
                    "--input", "in.txt", "--box-log", "box.log", "--screenshot", "shots", "--cpu-features",
                    "0x00800000", "engine", "--frames"},
                   o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(o.install, "/d");
    EXPECT_EQ(o.configDir, "/c");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 12);
    EXPECT_DOUBLE_EQ(o.fixedStepMs, 33.0);
    EXPECT_EQ(o.inputFile, "in.txt");
    EXPECT_EQ(o.boxLog, "box.log");
    EXPECT_EQ(o.screenshotDir, "shots");
    EXPECT_TRUE(o.forceCpuFeatures);
    EXPECT_EQ(o.cpuFeatures, 0x00800000u);
    EXPECT_EQ(r.rest, (std::vector<std::string>{"engine", "--frames"}));
}

struct RefusedCase {
    const char* name;
    std::vector<const char*> args;
};

class RefusedOptionTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptionTest, IsRefusedWithTheUsageAndCode64) {
    host::Options o;
    auto r = Parse(GetParam().args, o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.message.find("usage:"), std::string::npos);
}

// "12x" starts with a number but has trailing text, and 1FFFFFFFF needs 33 bits where the features
// hold 32. The names become part of the test names, which must be alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedOptionTest,
                         ::testing::Values(RefusedCase{"Unknown", {"--bogus"}},
                                           RefusedCase{"MissingValue", {"--install"}},
                                           RefusedCase{"NegativeFrames", {"--frames", "-3"}},
                                           RefusedCase{"FramesNotANumber", {"--frames", "12x"}},
                                           RefusedCase{"ZeroStep", {"--fixed-step", "0"}},
                                           RefusedCase{"FeaturesTooWide", {"--cpu-features", "1FFFFFFFF"}},
                                           RefusedCase{"FeaturesNotHex", {"--cpu-features", "xyz"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostOptions, HelpPrintsTheUsageAndSucceeds) {
    host::Options o;
    auto r = Parse({"--help"}, o);
    // Help also gives ok as false, so that the program stops; only the exit code of 0 sets it
    // apart from a refusal.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.message.rfind("usage:", 0), 0u);
}

TEST(HostOptions, OnlyABuildWithoutAWindowRefusesAStartWithoutHeadless) {
    struct Case {
        bool headless, windowBuilt, ok;
    };
    // Of the four combinations only a windowed start without a built window fails, with code 69.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                         Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "headless " << c.headless << ", window built " << c.windowBuilt);
        host::Options o;
        o.headless = c.headless;
        auto r = host::CheckWindowedStart(o, c.windowBuilt);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.exitCode, c.ok ? 0 : 69);
        EXPECT_EQ(r.message, c.ok ? "" : "tamboath: no window (built without SDL2): start it with --headless\n");
    }
}

TEST(HostOptions, CommandLineQuotesArgumentsWithBlanks) {
    // An empty argument becomes a pair of quotes, otherwise it would vanish from the line.
    EXPECT_EQ(host::BuildCommandLine({"/bin/tamboath", "a b", "", "c"}), "/bin/tamboath \"a b\" \"\" c");
}

} // namespace
