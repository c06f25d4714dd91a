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

// Every test works in a directory of its own, named after the running test. Several tests write a
// script under the same name, such as Q01C01_C.snr, and the separate directories keep them from
// reading each other's files.
class SnrCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tbo_snrcmd_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removing first clears what an interrupted earlier run may have left. remove_all accepts
        // a directory that does not exist.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        ClearDataRoots();
        fs::remove_all(dir_);
    }
    using Output = test_support::CommandOutput;
    // The arguments start at the subcommand, without a program name. The result holds the exit
    // code and the two output streams as separate texts.
    Output Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunSnr, args);
    }
    // Returns the full path, which the command repeats in its error texts. A failed write is
    // recorded as a test failure but does not stop the test.
    std::string Write(const std::string &name, const std::string &text) {
        std::string path = (dir_ / name).string();
        EXPECT_TRUE(tools::WriteNarrativeScript(path, text));
        return path;
    }
    fs::path dir_;
};

// $a, $b 2 and $c make three variables, since a declaration counts with or without a value. _K is
// the one constant, and the PICK and SAVE blocks are the two events.
TEST_F(SnrCommand, PrintsEveryListWithItsCount) {
    std::string path =
        Write("Q02C03_P.snr", "SCRIPT_CHAPTER\r\nSECTION DECLARE\r\n$a\r\n$b 2\r\n$c\r\n_K 1\r\n"
                              "SECTION END\r\nSECTION EVENTS\r\nPICK\r\n{\r\nID 1\r\nAREA 1\r\n}\r\n"
                              "SAVE\r\n{\r\nID 2\r\nAREA 1\r\n}\r\nSECTION END\r\n");
    Output r = Run({"check", path});
    EXPECT_EQ(r.code, 0) << r.err;
    // The whole text is compared, so the order of the rows is fixed too, and a list the script has
    // no section for still prints its 0.
    EXPECT_EQ(r.out, "variables 3\nconstants 1\nevents 2\ndialogs 0\ncombats 0\nfight_events 0\ninit 0\n"
                     "loop 0\nexit 0\ncontrollers 0\n");
}

// SYNCTIME is refused directly in a LOOP section, while ResolveBindsEveryExternalReference has it
// accepted inside a controller's PROG block. The statement stands on the third line, which is the
// number reported.
TEST_F(SnrCommand, FatalErrorPrintsTheEngineTextAndFails) {
    std::string path = Write("Q01C01_C.snr", "SCRIPT_CHAPTER\nSECTION LOOP\nSYNCTIME 2\nSECTION END\n");
    Output r = Run({"check", path});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(path + ",\n\n[ligne 3]: erreur de syntaxe."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Script narratif: erreur fatale"), std::string::npos) << r.err;
    // A script that fails prints no counts, not even for what was read before the error.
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
    // This name gives no kind, so the first line decides, and _NBR is counted as the one constant.
    std::string other = Write("story.snr", "SCRIPT_GHEAD\nSECTION DECLARE\n_NBR 1\nSECTION END\n");
    Output r = Run({"check", other});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("constants 1\n"), std::string::npos);
    // Here neither the name nor the first line gives a kind.
    std::string unknown = Write("notes.txt", "hello\n");
    EXPECT_EQ(Run({"check", unknown}).code, 1);
}

// Exit code 64 stands for a wrong call and 1 for a script that was refused, so a caller can tell
// the two apart.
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
    // These counts pin the content of the generated demo chapter. Adding a variable, event or
    // statement to it means changing them here.
    EXPECT_EQ(chapter.out,
              "variables 4\nconstants 15\nevents 2\ndialogs 1\ncombats 0\nfight_events 0\ninit 8\n"
              "loop 4\nexit 1\ncontrollers 0\n");
}

// The six externals are one in INIT, two in the IF condition, one in its body, one in the SET and
// one in the controller's PROG. SYNCTIME is not counted. The spellings vary on purpose: a colon or
// a space may follow the domain, and case does not matter.
TEST_F(SnrCommand, ResolveBindsEveryExternalReference) {
    std::string path =
        Write("Q01C01_C.snr", "SCRIPT_CHAPTER\r\nSECTION DECLARE\r\n$a 0\r\nSECTION END\r\n"
                              "SECTION INIT\r\n#OBJ ENABLE(5)\r\nSECTION END\r\n"
                              "SECTION LOOP\r\nIF @SYS:CDNUM() = 1 & $a = @sys cdnum()\r\n{\r\n"
                              "  #obj enable(2)\r\n}\r\nONEVENT 1\r\n{\r\n"
                              "  SET $a, @SYS CDNUM()\r\n}\r\nSECTION END\r\n"
                              "SECTION CTR\r\nCTR\r\n{\r\nID 1\r\nPROG\r\n{\r\n"
                              "#OBJ ENABLE(1)\r\nSYNCTIME 1\r\n}\r\n}\r\nSECTION END\r\n");
    Output r = Run({"check", "--resolve", path});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "variables 1\nconstants 0\nevents 0\ndialogs 0\ncombats 0\nfight_events 0\ninit 1\n"
                     "loop 2\nexit 0\ncontrollers 1\nexternals 6\n");
    // Without --resolve the same script gets no externals row at all.
    EXPECT_EQ(Run({"check", path}).out.find("externals"), std::string::npos);
}

// ENABLE binds after # but not after @, so statements and values are looked up separately. An
// empty first argument, as in (,1), is refused as a wrong argument count.
TEST_F(SnrCommand, ResolveReportsTheFirstReferenceThatDoesNotBind) {
    struct Case {
        const char *line;
        const char *message;
    } cases[] = {
        {"#XYZ FOO()", "domaine inconnu."},
        {"#OBJ ENABLE", "erreur de syntaxe."},
        {"#FIG RUNNING(1)", "variable/commande externe inconnue."},
        {"#OBJ ENMAIND(1)", "nombre d'arguments invalide."},
        {"#OBJ ENABLE(,1)", "nombre d'arguments invalide."},
        {"SET $a, @OBJ ENABLE(1)", "variable/commande externe inconnue."},
        {"IF $a = @XYZ FOO()", "domaine inconnu."},
    };
    for (const Case &c : cases) {
        const std::string text =
            std::string("SCRIPT_CHAPTER\nSECTION DECLARE\n$a 0\nSECTION END\nSECTION EXIT\n") +
            "#OBJ ENABLE(3)\nONEVENT 1\n{\n" + c.line + (c.line[0] == 'I' ? "\n{\n}\n" : "\n") +
            "}\nSECTION END\n";
        std::string path = Write("Q01C02_C.snr", text);
        Output r = Run({"check", "--resolve", path});
        EXPECT_EQ(r.code, 1) << c.line;
        // Equality, not a search: the one message is the entire error output.
        EXPECT_EQ(r.err, path + ",\n\n[ligne 9]: " + c.message + "\n") << c.line;
        EXPECT_EQ(r.out, "") << c.line;
    }
}

TEST_F(SnrCommand, DemoScriptsResolve) {
    std::string error;
    ASSERT_TRUE(tools::WriteDemoNarrative((dir_ / "Scenario").string(), error)) << error;
    for (const char *name : {"GH_C.snr", "Q00C01_C.snr", "GH_P.snr", "Q00C01_P.snr"}) {
        Output r = Run({"check", "--resolve", (dir_ / "Scenario" / name).string()});
        EXPECT_EQ(r.code, 0) << name << ": " << r.err;
        EXPECT_NE(r.out.find("externals "), std::string::npos) << name;
    }
    // An unknown option is a usage error even when the script after it is valid.
    EXPECT_EQ(Run({"check", "--other", (dir_ / "Scenario" / "GH_C.snr").string()}).code, 64);
}

} // namespace
