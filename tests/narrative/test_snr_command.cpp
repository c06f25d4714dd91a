// tbotool snr check, and the demo installation's narrative scripts.
#include "tools/commands.h"
#include "tools/snr_writer.h"

#include "framework/data_roots.h"
#include "narrative/narrative_parser.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class SnrCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tbo_snrcmd_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        ClearDataRoots();
        fs::remove_all(dir_);
    }
    using Output = test_support::CommandOutput;
    Output Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunSnr, args);
    }
    std::string Write(const std::string &name, const std::string &text) {
        std::string path = (dir_ / name).string();
        EXPECT_TRUE(tools::WriteNarrativeScript(path, text));
        return path;
    }
    fs::path dir_;
};

TEST_F(SnrCommand, PrintsEveryListWithItsCount) {
    std::string path =
        Write("Q02C03_P.snr", "SCRIPT_CHAPTER\r\nSECTION DECLARE\r\n$a\r\n$b 2\r\n$c\r\n_K 1\r\n"
                              "SECTION END\r\nSECTION EVENTS\r\nPICK\r\n{\r\nID 1\r\nAREA 1\r\n}\r\n"
                              "SAVE\r\n{\r\nID 2\r\nAREA 1\r\n}\r\nSECTION END\r\n");
    Output r = Run({"check", path});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "variables 3\nconstants 1\nevents 2\ndialogs 0\ncombats 0\nfight_events 0\ninit 0\n"
                     "loop 0\nexit 0\ncontrollers 0\n");
}

TEST_F(SnrCommand, FatalErrorPrintsTheEngineTextAndFails) {
    std::string path = Write("Q01C01_C.snr", "SCRIPT_CHAPTER\nSECTION LOOP\nSYNCTIME 2\nSECTION END\n");
    Output r = Run({"check", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(path + ",\n\n[ligne 3]: erreur de syntaxe."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Script narratif: erreur fatale"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(SnrCommand, NonFatalErrorFails) {
    std::string path = Write("Q01C01_C.snr", "SCRIPT_CHAPTER\nSECTION CTR\nCTR\n{\n}\nSECTION END\n");
    Output r = Run({"check", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("[ligne 5]: paramètre obligatoire \"ID\" manquant."), std::string::npos) << r.err;
}

TEST_F(SnrCommand, KindComesFromTheNameOrElseFromTheFirstLine) {
    // A header named as a chapter is refused for its magic.
    std::string misnamed = Write("Q01C01_C.snr", "SCRIPT_QHEAD\n");
    EXPECT_EQ(Run({"check", misnamed}).code, 1);
    std::string other = Write("story.snr", "SCRIPT_GHEAD\nSECTION DECLARE\n_NBR 1\nSECTION END\n");
    Output r = Run({"check", other});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("constants 1\n"), std::string::npos);
    std::string unknown = Write("notes.txt", "hello\n");
    EXPECT_EQ(Run({"check", unknown}).code, 1);
}

TEST_F(SnrCommand, WrongArgumentsShowTheUsage) {
    EXPECT_EQ(Run({}).code, 64);
    EXPECT_EQ(Run({"dump", "x"}).code, 64);
}

TEST_F(SnrCommand, DemoScriptsOfBothSidesRead) {
    std::string error;
    ASSERT_TRUE(tools::WriteDemoNarrative((dir_ / "Scenario").string(), error)) << error;
    for (const char *name : {"GH_C.snr", "Q00C01_C.snr", "GH_P.snr", "Q00C01_P.snr"}) {
        Output r = Run({"check", (dir_ / "Scenario" / name).string()});
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
    }
    Output chapter = Run({"check", (dir_ / "Scenario" / "Q00C01_C.snr").string()});
    EXPECT_EQ(chapter.out,
              "variables 3\nconstants 9\nevents 2\ndialogs 1\ncombats 0\nfight_events 0\ninit 4\n"
              "loop 4\nexit 1\ncontrollers 0\n");
}

} // namespace
