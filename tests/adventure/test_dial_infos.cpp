// The dialog text table as the adventure engine reads it: entries, lookups, and the fatal text of
// a faulty entry line.
#include "adventure/dial_infos.h"

#include "framework/catalog.h"
#include "tests/support/demo_cache.h"
#include "tests/support/test_support.h"
#include "tools/commands.h"
#include "tools/din_writer.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tools::DinEntry;

// Writes small .din tables into a data root folder and checks what CDialInfos makes of them: found
// entries, refused files and the exception for a bad entry line. Most tests follow one path: Write
// turns entries into text, Load reads it back by a name relative to that root, and lookups or the
// entry list are compared. The check command is run on the same kind of file by its full path. The
// last two tests copy the demo installation instead and hold its tables against the catalogs and
// voice files that belong to them.
class DialInfosTest : public ::testing::Test {
protected:
    // Returns the path Put gives back, which the check command needs; Load takes the bare name
    // instead. A later Write in the same test reuses that name.
    std::string Write(const std::vector<DinEntry> &entries) {
        return root_.Put("Q00C01_c.din", tools::DinText(entries));
    }

    test_support::DataRootFolder root_{"tbo_dial_infos"};
};

TEST_F(DialInfosTest, AnEntryGivesItsVoiceAndFlagAndANonZeroLastTokenGivesNoVoice) {
    // The fields are number, flag, voice name, last token and a raw line. A raw line stands in the
    // file as it is, in place of the other four.
    Write({{12, 1, "v12", 0, ""}, {13, 0, "v13", 1, ""}, {0, 0, "", 0, "note: 14 is said by the guard"}});
    CDialInfos table;
    ASSERT_TRUE(table.Load("Q00C01_c.din"));
    const char *voice = nullptr;
    bool flag = false;
    ASSERT_TRUE(table.Lookup(12, voice, flag));
    EXPECT_STREQ(voice, "v12");
    EXPECT_TRUE(flag);
    ASSERT_TRUE(table.Lookup(13, voice, flag));
    EXPECT_EQ(voice, nullptr);
    EXPECT_FALSE(flag);
    CStr text("stale");
    EXPECT_TRUE(table.LookupText(13, flag, text));
    EXPECT_TRUE(text.IsEmpty());
    // The note line begins with a letter: skipped.
    EXPECT_EQ(table.GetEntries().GetCount(), 2);
    // 13 and not 14, because the number inside the note line is not read as an entry.
    EXPECT_EQ(table.GetHighestNumber(), 13);
}

TEST_F(DialInfosTest, LookupsOutsideTheNumbersReadAndRepeatedNumbersAreNotFound) {
    // The highest number is 40, so 41 lies above the range and -1 below it, while 0 is inside the
    // range with no entry of its own. Of the two lines numbered 7 the first one answers, with both
    // its voice and its flag.
    Write({{40, 0, "v40", 0, ""}, {7, 1, "first", 0, ""}, {7, 0, "second", 0, ""}});
    CDialInfos table;
    ASSERT_TRUE(table.Load("Q00C01_c.din"));
    const char *voice = nullptr;
    bool flag = false;
    EXPECT_FALSE(table.Lookup(41, voice, flag));
    EXPECT_FALSE(table.Lookup(-1, voice, flag));
    EXPECT_FALSE(table.Lookup(0, voice, flag));
    ASSERT_TRUE(table.Lookup(7, voice, flag));
    EXPECT_STREQ(voice, "first");
    EXPECT_TRUE(flag);
}

TEST_F(DialInfosTest, AMissingFileOrMagicLoadsFalse) {
    CDialInfos missing;
    EXPECT_FALSE(missing.Load("none.din"));
    // The first line is a cut-off beginning of the magic and the entry after it is well formed, so
    // the refusal can come from the magic alone.
    root_.Put("bad.din", "ZARN_DIAL\r\n12 1 \"v12\" 0\r\n");
    CDialInfos bad;
    EXPECT_FALSE(bad.Load("bad.din"));
    // Letter case counts in the magic.
    root_.Put("lower.din", "zarn_dial_infos\r\n");
    CDialInfos lower;
    EXPECT_FALSE(lower.Load("lower.din"));
}

struct FaultyLine {
    const char *line;
    const char *why;
};

class DialInfosFaultTest : public DialInfosTest, public ::testing::WithParamInterface<FaultyLine> {};

TEST_P(DialInfosFaultTest, AFaultyEntryLineIsFatalWithItsLine) {
    Write({{1, 0, "v1", 0, ""}, {0, 0, "", 0, GetParam().line}});
    CDialInfos table;
    // A bad entry line throws, unlike a missing file or a wrong magic, for which Load returns
    // false. FAIL is reached when nothing was thrown.
    try {
        table.Load("Q00C01_c.din");
        FAIL() << GetParam().why;
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "Script Dial Q00C01_c.din,\n\n[ligne 3]: Erreur de syntaxe.")
            << GetParam().why;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, DialInfosFaultTest,
                         ::testing::Values(FaultyLine{"12 1 \"a b\" 0", "a quoted name with a blank"},
                                           FaultyLine{"12 x \"v\" 0", "a flag that is not a number"},
                                           FaultyLine{"12 1 v12 0", "a name without quotes"},
                                           FaultyLine{"12 1 \"v12\"", "no last token"},
                                           FaultyLine{"12", "a number alone"}));

TEST_F(DialInfosTest, ABlankInTheNameIsReadWhenItsSecondWordBeginsWithADigit) {
    // Tokens end at blanks, even inside quotes: 5, 0, "a and 1". The fourth begins with a digit
    // and so reads as the number 1, whereas the b" of the faulty "a b" line does not.
    Write({{0, 0, "", 0, "5 0 \"a 1\" 0"}});
    CDialInfos table;
    ASSERT_TRUE(table.Load("Q00C01_c.din"));
    const char *voice = nullptr;
    bool flag = true;
    ASSERT_TRUE(table.Lookup(5, voice, flag));
    // "1\"" is the last token: non-zero, so the line has no voice.
    EXPECT_EQ(voice, nullptr);
}

TEST_F(DialInfosTest, DinCheckPrintsOneLinePerEntryInFileOrder) {
    // Number 12 appears twice: the listing prints both lines, although Lookup would give the
    // first. A line without a voice prints as a dash.
    const std::string path = Write({{12, 1, "v12", 0, ""}, {3, 0, "", 1, ""}, {12, 0, "again", 0, ""}});
    const auto good = test_support::CaptureCommand(&tools::RunDin, {"check", path});
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(good.out, "12 1 v12\n3 0 -\n12 0 again\n");

    const std::string faulty = root_.Put("faulty.din", "ZARN_DIAL_INFOS\r\n12 1 \"a b\" 0\r\n");
    const auto fatal = test_support::CaptureCommand(&tools::RunDin, {"check", faulty});
    EXPECT_EQ(fatal.code, 1);
    EXPECT_NE(fatal.err.find(",\n\n[ligne 2]: Erreur de syntaxe."), std::string::npos) << fatal.err;

    const std::string magicless = root_.Put("magicless.din", "12 1 \"v12\" 0\r\n");
    const auto refused = test_support::CaptureCommand(&tools::RunDin, {"check", magicless});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("ZARN_DIAL_INFOS"), std::string::npos);
}

TEST_F(DialInfosTest, TheSampleTablesAllLoad) {
    for (const auto &entries : tools::SampleDinTables()) {
        // Each table replaces the one before it under the same name and is read by a new
        // CDialInfos, so nothing carries over between rounds.
        Write(entries);
        CDialInfos table;
        EXPECT_TRUE(table.Load("Q00C01_c.din"));
    }
}

TEST_F(DialInfosTest, TheDemoStoryHasATableAndACatalogForBothSidesOfItsFirstChapter) {
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(root_.Path(), error)) << error;
    for (const char *side : {"c", "p"}) {
        SCOPED_TRACE(side);
        CDialInfos table;
        ASSERT_TRUE(table.Load((std::string("Scenario\\Q00C01_") + side + ".din").c_str()));
        CCatalog subtitles;
        ASSERT_TRUE(
            subtitles.Load((std::string("Locale\\english\\Catalogs\\Q00C01_") + side + ".cat").c_str()));
        // Table and catalog are tied by number: each entry's id must also be a key in the catalog
        // of the same chapter and side.
        for (const CNamedObject *entry = table.GetEntries().GetHead(); entry; entry = entry->next) {
            CWStr text;
            EXPECT_TRUE(subtitles.GetString(entry->id, text)) << entry->id;
        }
        // Without this an empty table would pass, since the loop above would have nothing to
        // check.
        EXPECT_GT(table.GetEntries().GetCount(), 0);
    }
}

// The chapters a new game plays, the prologue's and the story's: every line is voiced, and its
// voice is in the language's voices folder.
TEST_F(DialInfosTest, EveryLineOfTheDemosFirstChaptersHasItsVoiceInstalled) {
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(root_.Path(), error)) << error;
    for (const char *chapter : {"Q00C01_c", "Q00C01_p", "Q20C01_c", "Q20C01_p"}) {
        SCOPED_TRACE(chapter);
        CDialInfos table;
        ASSERT_TRUE(table.Load((std::string("Scenario\\") + chapter + ".din").c_str()));
        for (const CNamedObject *entry = table.GetEntries().GetHead(); entry; entry = entry->next) {
            const char *voice = nullptr;
            bool flag = false;
            ASSERT_TRUE(table.Lookup(entry->id, voice, flag));
            // Fatal because the path below is built from the pointer, and a null voice could not
            // be appended to a string.
            ASSERT_NE(voice, nullptr) << "line " << entry->id << " has no voice";
            // The table holds the bare voice name; folder and extension are added here.
            EXPECT_TRUE(std::filesystem::is_regular_file(root_.Path() + "/Locale/english/Voices/" + voice + ".vdq"))
                << "line " << entry->id << ": " << voice;
        }
    }
}

} // namespace
