/*
 * Checks the decor script reader against small scripts written to disk: how it splits a file into
 * sections, numbered blocks and keyword lines, how lookups choose among them, and which inputs it
 * refuses. A test puts the text in place, constructs a CDecorScript by file name and calls Load,
 * which has three outcomes here: true, false for a missing file or a wrong header, or a thrown
 * error for a fault in the body. The lookup tests share kScript, whose duplicates, mixed case and
 * stray lines are what they examine.
 */
#include "framework/data_roots.h"
#include "media/sound_flags.h"
#include "world/decor_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

class DecorScript : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the test keeps tests that run at the same time apart. A
        // parameterized test's name holds a slash, so the path can gain an extra level, which
        // create_directories makes as well.
        dir_ = fs::temp_directory_path() /
               ("tbo_decor_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((dir_.string() + "/").c_str());
        // This global changes which keywords the script answers from, and one test sets it to 1,
        // so it is reset before and after each test.
        Sound3DSoftware = 0;
    }
    void TearDown() override {
        Sound3DSoftware = 0;
        ClearDataRoots();
        fs::remove_all(dir_);
    }
    // Binary mode keeps the line ends as written. The temporary stream closes at the end of the
    // statement, so the file is complete before Load, and a second call replaces the text.
    void Put(const std::string &text) { std::ofstream(dir_ / "Q001.sdc", std::ios::binary) << text; }

    fs::path dir_;
};

// Holds five sections: IN, two LAND sections with id 7, one ZINTER and one that opens as IN. Text
// outside the sections is skipped, while an unknown word inside one is fatal. Several tests count
// these lines, so adding a section or a PBOX line changes what they must expect.
const char *const kScript = "SCRIPT_DECOR v2\n"
                            "junk before any section\n"
                            "SECTION IN\n"
                            "[def, 1]\n"
                            "AREA 0 7\n"
                            "SECTION END\n"
                            "NOT A KEYWORD between sections\n"
                            "SECTION LAND\n"
                            "[def, 0]\n"
                            "ID 7\n"
                            "[def, 1]\n"
                            "NAME \"Lande\"\n"
                            "[mod, 12]\n"
                            "FILE \"mod12\"\n"
                            "PBOX 3 1 0\n"
                            "PBOX 4 2 0\n"
                            "PBOX 3 9 9\n"
                            "bsndd 1 3 80 50 10 1 \"wind\" 200 4000\n"
                            "BSND 2 3 80 50 10 1 \"bird\"\n"
                            "ROLLOFF 25\n"
                            "SNDDIST 300 3000\n"
                            "SNDDIST_E 100 1000\n"
                            "doorangle 60\n"
                            "SECTION END\n"
                            "SECTION LAND\n"
                            "[def, 0]\n"
                            "ID 7\n"
                            "[mod, 12]\n"
                            "FILE \"second\"\n"
                            "SECTION END\n"
                            "section zinter\n"
                            "[ mod ,12 \n"
                            "ID 3\n"
                            "SECTION END\n"
                            "SECTION inside\n"
                            "[def, 0]\n"
                            "ID 0\n"
                            "SECTION END\n";

// An argument is a number or a pointer to text, held in the same value type, and GetArg reports
// which through its flag. A number gives null here. The line itself must not be null.
const char *Text(const CKeywordLine *line, int index) {
    bool isText = false;
    KeywordArg value = line->GetArg(index, isText);
    return isText ? reinterpret_cast<const char *>(value) : nullptr;
}

TEST_F(DecorScript, SectionsAndBlocksAreFoundByTypeIdKindAndNumber) {
    Put(kScript);
    CDecorScript script("Q001.sdc");
    ASSERT_TRUE(script.Load());
    EXPECT_EQ(script.sections[0].GetCount(), 2); // IN, and "SECTION inside"
    EXPECT_EQ(script.sections[1].GetCount(), 2);
    EXPECT_EQ(script.sections[2].GetCount(), 1);

    // The first IN section has no ID line, so it is found under 0, and -1 takes a line whatever
    // its first argument is.
    const CKeywordLine *area =
        script.FindLine(script.FindBlockOf(DECOR_SECTION_IN, 0, DECOR_BLOCK_DEF, 1), DK_AREA, -1);
    ASSERT_NE(area, nullptr);
    bool isText = true;
    EXPECT_EQ(area->GetArg(1, isText), 7);
    EXPECT_FALSE(isText);

    const CDecorSection *land = script.FindSection(DECOR_SECTION_LAND, 7);
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(script.FindBlock(land, DECOR_BLOCK_MOD, -1), script.FindBlock(land, DECOR_BLOCK_MOD, 12));
    EXPECT_EQ(script.FindBlock(land, DECOR_BLOCK_MOD, 13), nullptr);
    EXPECT_EQ(script.FindBlock(nullptr, DECOR_BLOCK_MOD, 12), nullptr);
    EXPECT_STREQ(Text(script.FindLine(script.FindBlock(land, DECOR_BLOCK_DEF, 1), DK_NAME, -1), 0), "Lande");
    // END is a type word that closes a section and stores none, so nothing can be found under it.
    EXPECT_EQ(script.FindSection(DECOR_SECTION_END, 0), nullptr);
    EXPECT_EQ(script.FindSection(DECOR_SECTION_LAND, 8), nullptr);
}

TEST_F(DecorScript, TheFirstOfTwoSectionsWithTheSameIdIsFound) {
    Put(kScript);
    CDecorScript script("Q001.sdc");
    ASSERT_TRUE(script.Load());
    // Both LAND sections have id 7 and a [mod, 12]; the file of the later one stays hidden behind
    // the first.
    const CKeywordLine *file =
        script.FindLine(script.FindBlockOf(DECOR_SECTION_LAND, 7, DECOR_BLOCK_MOD, 12), DK_FILE, -1);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(Text(file, 0), "mod12");
}

TEST_F(DecorScript, SectionTypesMatchAsCaseInsensitivePrefixes) {
    Put(kScript);
    CDecorScript script("Q001.sdc");
    ASSERT_TRUE(script.Load());
    // "section zinter" in lower case, and a header with blanks and no closing bracket.
    EXPECT_NE(script.FindBlockOf(DECOR_SECTION_ZINTER, 0, DECOR_BLOCK_MOD, 12), nullptr);
    // "SECTION inside" opens an IN section: END and IN are tried before LAND and ZINTER. Its
    // ID 0 leaves it behind the first IN section, which lookups find first.
    EXPECT_EQ(script.sections[0].GetAt(1)->id, 0);
}

TEST_F(DecorScript, AnIdLineSetsTheSectionNumberOnlyInABlockNumberedZero) {
    Put(kScript);
    CDecorScript script("Q001.sdc");
    ASSERT_TRUE(script.Load());
    // The ZINTER section's ID stands in [mod, 12]: the section keeps id 0, the line stays a line.
    const CDecorBlock *block = script.FindBlockOf(DECOR_SECTION_ZINTER, 0, DECOR_BLOCK_MOD, 12);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->lines[DK_ID].GetCount(), 1);
    EXPECT_EQ(script.FindSection(DECOR_SECTION_ZINTER, 3), nullptr);
}

TEST_F(DecorScript, LinesAreFoundByTheirFirstArgumentAndTheFirstOfEqualOnesWins) {
    Put(kScript);
    CDecorScript script("Q001.sdc");
    ASSERT_TRUE(script.Load());
    const CDecorBlock *block = script.FindBlockOf(DECOR_SECTION_LAND, 7, DECOR_BLOCK_MOD, 12);
    // Two PBOX lines start with 3. The second argument 1 shows that the earlier line, 3 1 0, is
    // returned and not 3 9 9.
    const CKeywordLine *box = script.FindLine(block, DK_PBOX, 3);
    ASSERT_NE(box, nullptr);
    bool isText = false;
    EXPECT_EQ(box->GetArg(1, isText), 1);
    // The polytope number 2 is a second argument, not an id.
    EXPECT_EQ(script.FindLine(block, DK_PBOX, 2), nullptr);
    EXPECT_EQ(script.FindLine(block, kDecorKeywordCount, -1), nullptr);

    int32_t count = 0, argCount = 0;
    ASSERT_TRUE(script.CountLines(DECOR_SECTION_LAND, 7, DECOR_BLOCK_MOD, 12, DK_PBOX, count, argCount));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(argCount, 3);
    KeywordArg args[3] = {};
    // The index counts lines from 0 in script order, so 2 reaches the duplicate that FindLine
    // passes over. The array must have room for argCount values, here 3.
    ASSERT_TRUE(script.GetLineArgs(DECOR_SECTION_LAND, 7, DECOR_BLOCK_MOD, 12, DK_PBOX, 2, args));
    EXPECT_EQ(args[0], 3);
    EXPECT_EQ(args[1], 9);
    EXPECT_EQ(args[2], 9);
    EXPECT_FALSE(script.GetLineArgs(DECOR_SECTION_LAND, 7, DECOR_BLOCK_MOD, 12, DK_PBOX, 3, args));
    // A missing block answers false, unlike a present block with no matching lines, which answers
    // true with a count of 0.
    EXPECT_FALSE(script.CountLines(DECOR_SECTION_LAND, 7, DECOR_BLOCK_MOD, 99, DK_PBOX, count, argCount));
}

TEST_F(DecorScript, BsndAndBsnddAreToldApartByTheirWholeFirstWord) {
    Put(kScript);
    CDecorScript script("Q001.sdc");
    ASSERT_TRUE(script.Load());
    int32_t count = 0, argCount = 0;
    // BSND is a prefix of BSNDD, so the prefix matching used for section types would mix the two
    // up. The block has one line of each, with 9 and 7 arguments.
    ASSERT_TRUE(script.CountDistBoxSounds(DECOR_SECTION_LAND, 7, 12, count, argCount));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(argCount, 9);
    KeywordArg args[9] = {};
    ASSERT_TRUE(script.GetDistBoxSound(DECOR_SECTION_LAND, 7, 12, 0, args));
    EXPECT_STREQ(reinterpret_cast<const char *>(args[6]), "wind");
    EXPECT_EQ(args[8], 4000);
    ASSERT_TRUE(script.CountBoxSounds(DECOR_SECTION_LAND, 7, 12, count, argCount));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(argCount, 7);
    uint32_t angle = 0;
    ASSERT_TRUE(script.GetDoorAngle(DECOR_SECTION_LAND, 7, 12, angle));
    EXPECT_EQ(angle, 60u);
}

TEST_F(DecorScript, EmulatedSoundReadsTheVariantKeywordsAndAFixedRolloff) {
    Put(kScript);
    CDecorScript script("Q001.sdc");
    ASSERT_TRUE(script.Load());
    uint32_t rolloff = 0, minimum = 0, maximum = 0;
    int32_t count = -1, argCount = 0;
    ASSERT_TRUE(script.GetRolloff(DECOR_SECTION_LAND, 7, 12, rolloff));
    EXPECT_EQ(rolloff, 25u);
    ASSERT_TRUE(script.GetSoundDistances(DECOR_SECTION_LAND, 7, 12, minimum, maximum));
    EXPECT_EQ(minimum, 300u);
    EXPECT_EQ(maximum, 3000u);

    // The script is not loaded again: the global is read at each query, so switching it changes
    // the answers at once. The rolloff becomes 10 in place of the 25 in the text, and the
    // distances come from SNDDIST_E.
    Sound3DSoftware = 1;
    ASSERT_TRUE(script.GetRolloff(DECOR_SECTION_LAND, 7, 12, rolloff));
    EXPECT_EQ(rolloff, 10u);
    ASSERT_TRUE(script.GetSoundDistances(DECOR_SECTION_LAND, 7, 12, minimum, maximum));
    EXPECT_EQ(minimum, 100u);
    EXPECT_EQ(maximum, 1000u);
    // Only BSND and BSNDD lines: no box sounds at all when emulated.
    ASSERT_TRUE(script.CountBoxSounds(DECOR_SECTION_LAND, 7, 12, count, argCount));
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(script.CountDistBoxSounds(DECOR_SECTION_LAND, 7, 12, count, argCount));
    EXPECT_EQ(count, 0);
    // A missing module block still answers false, emulated or not.
    EXPECT_FALSE(script.GetRolloff(DECOR_SECTION_LAND, 7, 13, rolloff));
}

TEST_F(DecorScript, TheHeaderIsCaseSensitiveAndMayBeFollowedByMore) {
    // A comment and a blank line may precede the header, and SCRIPT_DECORATION passes because the
    // header is compared as a prefix. A wrong header and a missing file both give false, not an
    // exception.
    Put("// comment first\n\nSCRIPT_DECORATION\nSECTION IN\nSECTION END\n");
    CDecorScript upper("Q001.sdc");
    EXPECT_TRUE(upper.Load());
    Put("script_decor\nSECTION IN\nSECTION END\n");
    CDecorScript lower("Q001.sdc");
    EXPECT_FALSE(lower.Load());
    CDecorScript missing("nothing.sdc");
    EXPECT_FALSE(missing.Load());
}

struct FaultCase {
    const char *name;
    const char *text;
    const char *message; // the whole fatal text
};

class DecorScriptFault : public DecorScript, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DecorScriptFault, IsFatalWithItsLineAndMessage) {
    Put(GetParam().text);
    CDecorScript script("Q001.sdc");
    try {
        script.Load();
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// The literal is split after the escape because a hex escape takes in every hex digit that
// follows, and the c of "cor" is one. #n turns the number into text, so SYNTAX(4) contains [ligne
// 4]. The byte E9 is an accented e in Latin-1.
#define SYNTAX(n)                                                                                            \
    "Script d\xE9"                                                                                           \
    "cor,\n\n[ligne " #n "]: Erreur de syntaxe."
#define PARITY(n)                                                                                            \
    "Script d\xE9"                                                                                           \
    "cor,\n\n[ligne " #n "]: Erreur de parit\xE9."

INSTANTIATE_TEST_SUITE_P(
    Faults, DecorScriptFault,
    ::testing::Values(
        FaultCase{"UnclosedSection", "SCRIPT_DECOR\nSECTION LAND\n[def, 0]\nID 1\n", PARITY(4)},
        FaultCase{"SectionInsideASection", "SCRIPT_DECOR\nSECTION LAND\n[def, 0]\nSECTION ZINTER\n",
                  SYNTAX(4)},
        FaultCase{"EndOutsideASection", "SCRIPT_DECOR\n\nSECTION IN\nSECTION END\nSECTION END\n", PARITY(5)},
        FaultCase{"UnknownSectionType", "SCRIPT_DECOR\nSECTION OUT\n", SYNTAX(2)},
        FaultCase{"SectionWordAlone", "SCRIPT_DECOR\nSECTION\n", SYNTAX(2)},
        FaultCase{"UnknownKeyword", "SCRIPT_DECOR\nSECTION IN\n[def, 1]\nAREAS 0 1\n", SYNTAX(4)},
        FaultCase{"TooFewArguments", "SCRIPT_DECOR\nSECTION IN\n[def, 1]\nAREA 0\n", SYNTAX(4)},
        FaultCase{"TextWithoutQuotes", "SCRIPT_DECOR\nSECTION IN\n[mod, 1]\nFILE mod\n", SYNTAX(4)},
        FaultCase{"KeywordBeforeAnyBlock", "SCRIPT_DECOR\nSECTION IN\nAREA 0 1\n", SYNTAX(3)},
        FaultCase{"MalformedHeader", "SCRIPT_DECOR\nSECTION IN\n[mod 1]\n", SYNTAX(3)},
        FaultCase{"UnknownBlockKind", "SCRIPT_DECOR\nSECTION IN\n[dfe, 1]\n", SYNTAX(3)}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

} // namespace
