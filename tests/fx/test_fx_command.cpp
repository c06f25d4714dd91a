// tbotool fx check: the components and main blocks of a script, and the line of a block that
// does not parse.
#include "tools/commands.h"
#include "tools/eff_writer.h"
#include "tools/ses_writer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using test_support::CommandOutput;

// Runs the tool's fx command in-process on small files and compares its exit code, output and
// error text with exact expectations. A test builds a script or descriptor in memory, turns it
// into text with the writers, puts it in the fixture's temporary directory and passes the path to
// Run, which hands back what the command printed. Google Test makes a new fixture for each test,
// so files do not carry over between tests.
class FxCommand : public ::testing::Test {
protected:
    CommandOutput Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunFx, args);
    }
    test_support::TempDir dir_{"tbo_fxcmd"};
};

// The two numbers after flame are its steps per cell: 7 steps over 2 cells give 3, then 4. A block
// with two names prints one line per name, and the loop count decides the ending: -1 is endless, 2
// ends.
TEST_F(FxCommand, ListsEachComponentsCellStepsOrKeysAndEachMainFrameWithHowItsTimelineEnds) {
    tools::SesScript script;
    script.components.push_back(tools::SesMapping("flame", 2, 7));
    tools::SesComponent inert = tools::SesMapping("smoke", 3, 12);
    inert.params.pop_back(); // no "Duree"
    script.components.push_back(inert);
    script.components.push_back(
        tools::SesTransparency("glow", "additive", "LINEAR", {{0, 0, 0, 0}, {15, 255, 0, 0}, {30, 0, 0, 0}}));
    script.mains.push_back({{"fire", "ember"}, {tools::SesLoop(-1, {tools::SesCall("flame")})}});
    script.mains.push_back({{"halo"}, {tools::SesLoop(2, {tools::SesCall("glow")}), "x_smoke"}});
    const std::string path = dir_.Put("fire.ses", tools::SesText(script));
    CommandOutput r = Run({"check", path});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "MAPPING flame 3 4\n"
                     "MAPPING smoke inert\n"
                     "TRANSPARENCY glow keys 3\n"
                     "main fire endless\n"
                     "main ember endless\n"
                     "main halo ends\n");
}

// The appended block is four lines long, so the 12 in the message counts from the top of the file,
// not of the block. The output stays empty although the flame component before the block is well
// formed.
TEST_F(FxCommand, ABlockThatDoesNotParseEndsWithCodeOneNamingItsLine) {
    tools::SesScript script;
    script.components.push_back(tools::SesMapping("flame", 2, 7));
    std::string text = tools::SesText(script) + "main : Frames fire\n{\n    flame();\n}\n";
    const std::string path = dir_.Put("bad.ses", text);
    CommandOutput r = Run({"check", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tbotool fx: " + path + ": line 12: a main block does not parse\n");
}

// What the engine would drop in silence: a checker refuses it with code 1.
TEST_F(FxCommand, ACutEmptyOrForeignScriptEndsWithCodeOneSayingWhy) {
    tools::SesScript script;
    script.components.push_back(tools::SesMapping("flame", 2, 7));
    script.mains.push_back({{"fire"}, {tools::SesLoop(-1, {tools::SesCall("flame")})}});
    const std::string whole = tools::SesText(script);
    const size_t close = whole.find('}');
    ASSERT_NE(close, std::string::npos);
    // The first text stops just before the first closing brace, which leaves that declaration
    // open. The third needs its explicit length of 16, because the bytes contain zeros and a plain
    // C string would end at the first one.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {whole.substr(0, close), "line 2: a declaration runs to the end of the file (cut?)"},
        {"", "no declaration and no main block (empty or not an effect script)"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "no declaration and no main block (empty or not an effect script)"},
    };
    for (const auto &c : cases) {
        const std::string path = dir_.Put("damaged.ses", c.text);
        CommandOutput r = Run({"check", path});
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tbotool fx: " + path + ": " + c.message + "\n");
    }
}

TEST_F(FxCommand, AMissingFileAndBadArgumentsAreRefused) {
    EXPECT_EQ(Run({"check", dir_.Path() + "/none.ses"}).code, 1);
    EXPECT_EQ(Run({"check"}).code, 64);
    // Wrong usage gives 64, while a file that cannot be read gives 1.
    EXPECT_EQ(Run({"dump", "x.ses"}).code, 64);
}

// The fourth value of a part switches the depth test off, so true prints as zbuffer=0. Values left
// out print as a dash, volume 100 and loop 0. The upper-case extension of the second file checks
// that a descriptor is recognised whatever its case.
TEST_F(FxCommand, ADescriptorPrintsItsKindAndOneLinePerRecord) {
    tools::EffFile parts;
    parts.parts = {{"flame", "glow", "glow", true},
                   {"flame", "x_spark", "spark", false, "hand", "hum", 50, 1}};
    CommandOutput r = Run({"check", dir_.Put("glow.eff", tools::EffText(parts))});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "AUTONOME\n"
                     "part flame glow glow zbuffer=0 frame=- sound=- volume=100 loop=0\n"
                     "part flame x_spark spark zbuffer=1 frame=hand sound=hum volume=50 loop=1\n");
    tools::EffFile perso;
    perso.kind = "PERSO";
    perso.persos = {{"aura", "hum", 30}};
    r = Run({"check", dir_.Put("aura.EFF", tools::EffText(perso))});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "PERSO\nperso aura sound=hum volume=30 loop=0\n");
    EXPECT_EQ(Run({"check", dir_.Path() + "/none.eff"}).code, 1);
}

} // namespace
