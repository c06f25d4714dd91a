// The icon database as the game task reads it: entries per page, gaps, the later line winning,
// item numbers anywhere in 32 bits, and the fatal text of a faulty line.
#include "app/icons_database.h"

#include "tests/support/test_support.h"
#include "tools/icons_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tools::IconsEntry;
using tools::IconsSection;

// What GetEntry answers for a gap, for an item at or past the count, and for a section outside 0
// to 2.
constexpr int32_t kNone = CIconsDatabase::kNoEntry;

// The tests write a database into a data root of their own and load it by its bare name. Write
// replaces IconsC.cfg each time, so a test can load several versions in turn.
class IconsDatabaseTest : public ::testing::Test {
protected:
    // IconsText puts the SCRIPT_ICONS line first by itself. A section with an empty name adds no
    // section header, and an entry with raw text becomes that very line, which is how the tests
    // below place comments and faulty lines.
    void Write(const std::vector<IconsSection> &sections,
               tools::CatalogEncoding encoding = tools::CatalogEncoding::Ansi) {
        root_.Put("IconsC.cfg", tools::IconsText(sections, encoding));
    }

    test_support::DataRootFolder root_{"tbo_icons"};
};

// One question to GetEntry with its answer. The section is signed so that -1 can be asked for, and
// the item unsigned so that it reaches 4294967295.
struct Lookup {
    int32_t section;
    uint32_t item;
    int32_t entry;
};

// One file with what it must read as. The same section name may come more than once in the file,
// and its lines then add to the same table.
struct ReadCase {
    const char *name;
    std::vector<IconsSection> file;
    // A count is the highest item number plus one, not the number of lines: items 2 and 9 give 10.
    // It takes 64 bits because item 4294967295 gives 4294967296.
    std::vector<uint64_t> counts; // objects, clues, destinations
    std::vector<Lookup> lookups;
};

// GoogleTest finds this by its name and prints the case's name in a failure instead of the bytes
// of the struct.
void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << c.name;
}

class IconsReadTable : public IconsDatabaseTest, public ::testing::WithParamInterface<ReadCase> {};

// Every case is read from an 8-bit and from a UTF-16 file with the same expected values. The
// database is made anew for each, so nothing read from the first file can hide a failure with the
// second.
TEST_P(IconsReadTable, EntriesReadAsTheFileSays) {
    const ReadCase &c = GetParam();
    for (const auto encoding : {tools::CatalogEncoding::Ansi, tools::CatalogEncoding::Utf16}) {
        SCOPED_TRACE(encoding == tools::CatalogEncoding::Ansi ? "8-bit" : "UTF-16");
        Write(c.file, encoding);
        CIconsDatabase database;
        ASSERT_TRUE(database.Load("IconsC.cfg"));
        for (int32_t s = 0; s < CIconsDatabase::kSectionCount; ++s)
            EXPECT_EQ(database.GetCount(s), c.counts[static_cast<size_t>(s)]) << "section " << s;
        for (const Lookup &l : c.lookups)
            EXPECT_EQ(database.GetEntry(l.section, l.item), l.entry)
                << "section " << l.section << " item " << l.item;
    }
}

// Objects keep 16 bits of each number: 0x12345 and 0x54321 become 0x2345 and 0x4321, packed as
// 0x43212345, and -1 becomes 0xFFFF. The other two pages keep the whole second number, so 70000
// stays 70000. An item number too large for 32 bits is held at the maximum: 99999999999 is read as
// 4294967295, not wrapped round.
INSTANTIATE_TEST_SUITE_P(
    Files, IconsReadTable,
    ::testing::Values(
        ReadCase{
            "HeaderOnlyGivesThreeEmptyTables", {}, {0, 0, 0}, {{0, 0, kNone}, {1, 0, kNone}, {2, 0, kNone}}},
        ReadCase{"AnObjectPacksItsThirdNumberAboveItsIcon",
                 {{"Objets", {{5, 17, 3, ""}}}},
                 {6, 0, 0},
                 {{0, 5, 0x00030011}}},
        ReadCase{"AnObjectKeepsTheLow16BitsOfEachNumber",
                 {{"Objets", {{1, 0x12345, 0x54321, ""}, {2, -1, 0, ""}}}},
                 {3, 0, 0},
                 {{0, 1, 0x43212345}, {0, 2, 0x0000FFFF}}},
        ReadCase{"AClueKeepsItsSecondNumberAndIgnoresAThird",
                 {{"Indices", {{5, 17, 0, "5 17 3"}, {6, 70000, 0, ""}}}},
                 {0, 7, 0},
                 {{1, 5, 17}, {1, 6, 70000}}},
        ReadCase{"ItemsBetweenEntriesAreGaps",
                 {{"Destinations", {{2, 7, 0, ""}, {9, 8, 0, ""}}}},
                 {0, 0, 10},
                 {{2, 0, kNone}, {2, 2, 7}, {2, 5, kNone}, {2, 9, 8}}},
        ReadCase{"ALaterLineForTheSameItemWins",
                 {{"Indices", {{3, 40, 0, ""}, {1, 10, 0, ""}, {3, 41, 0, ""}}},
                  {"Objets", {{3, 1, 0, ""}}},
                  {"Indices", {{3, 42, 0, ""}}}},
                 {4, 4, 0},
                 {{1, 3, 42}, {1, 1, 10}, {0, 3, 1}}},
        ReadCase{"ItemsAtOrAboveTheCountAndOtherSectionsReadNone",
                 {{"Objets", {{4, 12, 0, ""}}}},
                 {5, 0, 0},
                 {{0, 5, kNone}, {0, 4000000000u, kNone}, {1, 4, kNone}, {-1, 4, kNone}, {3, 4, kNone}}},
        ReadCase{"HugeItemNumbersAreKept",
                 {{"Objets", {{4294967295u, 9, 0, ""}, {4000000000u, 8, 0, ""}}},
                  {"Indices", {{0, 0, 0, "99999999999 5"}}}},
                 {4294967296ull, 4294967296ull, 0},
                 {{0, 4294967295u, 9}, {0, 4000000000u, 8}, {0, 4294967294u, kNone}, {1, 4294967295u, 5}}},
        ReadCase{"CommentsTrailingTextAndALongerHeaderAreAccepted",
                 {{"", {{0, 0, 0, "// the header line may say more: SCRIPT_ICONS only starts it"}}},
                  {"", {{0, 0, 0, "[Objets] // weapons and tools"}}},
                  {"", {{0, 0, 0, "7 12 0 the sword"}, {0, 0, 0, "8\t13\t1"}}}},
                 {9, 0, 0},
                 {{0, 7, 12}, {0, 8, 0x0001000D}}}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

// The faulty line must be the last of its case, since the expected line number is worked out from
// how many lines there are.
struct FaultCase {
    const char *name;
    std::vector<std::string> lines; // after the header line
};

void PrintTo(const FaultCase &c, std::ostream *os) {
    *os << c.name;
}

class IconsFaultTable : public IconsDatabaseTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(IconsFaultTable, AFaultyLineIsFatalWithItsLineNumber) {
    std::vector<IconsEntry> raw;
    raw.push_back({0, 0, 0, "// a first comment line"});
    for (const std::string &line : GetParam().lines)
        raw.push_back({0, 0, 0, line});
    Write({{"", raw}});
    CIconsDatabase database;
    // The header is line 1 and the comment line 2; the faulty line is the last one.
    // Named as a catalog names itself: the two sides' files hold the same kind of lines.
    const std::string expected = "Icons Database IconsC.cfg,\n\n[ligne " +
                                 std::to_string(GetParam().lines.size() + 2) + "]: Erreur de syntaxe.";
    // Caught by hand rather than with EXPECT_THROW, because the text of the exception is compared
    // as well as its type.
    try {
        database.Load("IconsC.cfg");
        // Reached when Load returns at all, whether with true or false: a faulty line has to
        // throw.
        FAIL() << "loaded";
    } catch (const std::domain_error &e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, IconsFaultTable,
                         ::testing::Values(FaultCase{"AnObjectWithoutItsThirdNumber", {"[Objets]", "5 17"}},
                                           FaultCase{"ASectionNameInLowerCase", {"[objets]"}},
                                           FaultCase{"AnEntryBeforeAnySectionHeader", {"5 17 3"}},
                                           FaultCase{"AnItemWithAMinusSign", {"[Indices]", "-5 17"}},
                                           FaultCase{"AHeaderWithoutItsClosingBracket", {"[Indices"}},
                                           FaultCase{"AnUnknownSection", {"[Indices]", "1 2", "[Armes]"}},
                                           FaultCase{"ABlankBeforeTheSectionName", {"[ Objets]"}},
                                           FaultCase{"AClueWithoutItsIcon", {"[Indices]", "5"}},
                                           FaultCase{"AnIconThatIsNoNumber", {"[Destinations]", "5 x"}},
                                           FaultCase{"ALineOfText", {"[Destinations]", "road 5"}}),
                         [](const ::testing::TestParamInfo<FaultCase> &info) {
                             return std::string(info.param.name);
                         });

// Without a file, or without SCRIPT_ICONS on the first line, Load returns false instead of
// throwing; the exception is for faults after an accepted header. The header must match in case
// and in full, so script_icons and SCRIPT_ICON are both refused.
TEST_F(IconsDatabaseTest, AMissingFileOrHeaderLoadsFalse) {
    CIconsDatabase missing;
    EXPECT_FALSE(missing.Load("IconsX.cfg"));
    for (const char *text : {"", "\r\n// nothing\r\n", "script_icons\r\n[Objets]\r\n", "SCRIPT_ICON\r\n",
                             "[Objets]\r\n1 2 3\r\n"}) {
        SCOPED_TRACE(text);
        root_.Put("bad.cfg", text);
        CIconsDatabase bad;
        EXPECT_FALSE(bad.Load("bad.cfg"));
    }
}

TEST_F(IconsDatabaseTest, AFailedReloadKeepsTheTablesRead) {
    Write({{"Objets", {{2, 12, 0, ""}}}});
    CIconsDatabase database;
    ASSERT_TRUE(database.Load("IconsC.cfg"));
    // Item 2 gets a new icon before the unknown section stops the reading. A loader that filled
    // its live tables line by line would leave 13 behind.
    root_.Put("faulty.cfg", "SCRIPT_ICONS\r\n[Objets]\r\n2 13 0\r\n[Armes]\r\n");
    EXPECT_THROW(database.Load("faulty.cfg"), std::domain_error);
    // The other way to fail, a missing file, must leave the tables alone too.
    EXPECT_FALSE(database.Load("none.cfg"));
    EXPECT_EQ(database.GetEntry(0, 2), 12);
    // Still 3, from the first file's single item 2: the count is the highest item plus one.
    EXPECT_EQ(database.GetCount(0), 3u);
}

// Item 1 lies between items 0 and 2 and has no line, so it is a gap below the count; the last
// check asks for an item on a page without any line.
TEST_F(IconsDatabaseTest, AGapOnTheObjectsPageShowsIconNumber34952) {
    Write({{"Objets", {{0, 12, 0, ""}, {2, 1234, 7, ""}}}, {"Indices", {{1, 40, 0, ""}}}});
    CIconsDatabase database;
    ASSERT_TRUE(database.Load("IconsC.cfg"));
    EXPECT_EQ(database.GetIconNumber(0, 1), 34952u);
    EXPECT_STREQ(database.GetIconName(0, 1).Text(), "iic034952");
    EXPECT_STREQ(database.GetIconName(0, 0).Text(), "iic0012");
    // The third number stays in the entry's upper half and never reaches the icon's name.
    EXPECT_STREQ(database.GetIconName(0, 2).Text(), "iic01234");
    // A clue's name begins with its page number, 1, followed by the icon 40 filled up to three
    // digits.
    EXPECT_STREQ(database.GetIconName(1, 1).Text(), "iic1040");
    // The empty destinations page gives the same number, with its own page digit in front.
    EXPECT_STREQ(database.GetIconName(2, 0).Text(), "iic234952");
}

// The name is iic, the page, then the icon filled with zeros to three digits. Longer numbers are
// not cut, so page 1 with icon 1234 gives iic11234.
TEST(IconNames, PageThenIconWithAtLeastThreeDigits) {
    const struct {
        uint32_t page, icon;
        const char *name;
    } cases[] = {{0, 12, "iic0012"},
                 {1, 40, "iic1040"},
                 {2, 0, "iic2000"},
                 {1, 1234, "iic11234"},
                 {0, 65535, "iic065535"}};
    for (const auto &c : cases)
        EXPECT_STREQ(FormatIconName(c.page, c.icon).Text(), c.name);
    // True asks for the paladin's database, false for the celte's.
    EXPECT_STREQ(IconsDatabaseName(true).Text(), "IconsP.cfg");
    EXPECT_STREQ(IconsDatabaseName(false).Text(), "IconsC.cfg");
}

} // namespace
