// `tbotool icons check` on generated files, and the demo installation's icon databases and item
// catalogs read as the game task reads them.
#include "app/icons_database.h"

#include "framework/catalog.h"
#include "tests/support/demo_cache.h"
#include "tests/support/demo_install.h"
#include "tests/support/test_support.h"
#include "tools/commands.h"
#include "tools/icons_writer.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_support::CaptureCommand;

// The check command takes ordinary paths, so the files go to a plain temporary folder and no data
// root is set up here.
class IconsCommandTest : public ::testing::Test {
protected:
    test_support::TempDir dir_{"tbo_icons_command"};
};

TEST_F(IconsCommandTest, CheckPrintsTheItemsOfEachSectionThatTheFileHolds) {
    // The Indices section is split around Objets and its items run 2, then 0, so the expected
    // output shows that the listing follows page order and then item order, not the file's order.
    const std::string path = dir_.Put("IconsP.cfg", tools::IconsText({{"Indices", {{2, 40, 0, ""}}},
                                                                      {"Objets", {{1, 17, 3, ""}}},
                                                                      {"Indices", {{0, 41, 0, ""}}}}));
    const auto r = CaptureCommand(&tools::RunIcons, {"check", path});
    ASSERT_EQ(r.code, 0) << r.err;
    // The third number sits in the upper 16 bits: 3 and 17 give 0x00030011. The icon's name takes
    // the lower half alone, as page 0 followed by 017.
    EXPECT_EQ(r.out, "Objets 1 0x00030011 iic0017\n"
                     "Indices 0 0x00000029 iic1041\n"
                     "Indices 2 0x00000028 iic1040\n");
    EXPECT_TRUE(r.err.empty());
}

TEST_F(IconsCommandTest, TheLargestItemNumbersListOneLineEach) {
    // 4294967295 is the largest 32-bit item number, so the table's count, one more, no longer fits
    // in 32 bits. A listing that counted items in 32 bits would not end properly here.
    const std::string path =
        dir_.Put("IconsC.cfg", tools::IconsText({{"Objets", {{4294967295u, 9, 0, ""}, {3, 8, 0, ""}}},
                                                 {"Destinations", {{4294967294u, 5, 0, ""}}}}));
    const auto r = CaptureCommand(&tools::RunIcons, {"check", path});
    ASSERT_EQ(r.code, 0) << r.err;
    // Item 3 comes before 4294967295 although the file gives it second, and the billions of gaps
    // between them print nothing.
    EXPECT_EQ(r.out, "Objets 3 0x00000008 iic0008\n"
                     "Objets 4294967295 0x00000009 iic0009\n"
                     "Destinations 4294967294 0x00000005 iic2005\n");
}

TEST_F(IconsCommandTest, CheckReportsAFaultyFileOnStderrWithExitCode1) {
    const struct {
        const char *text;
        // Null marks the file whose header line is missing: that error carries no line number
        // here, and the message just has to mention SCRIPT_ICONS.
        const char *expectedError; // after "Icons Database " and the path
    } cases[] = {
        {"SCRIPT_ICONS\r\n[Objets]\r\n5 17\r\n", ",\n\n[ligne 3]: Erreur de syntaxe.\n"},
        {"SCRIPT_ICONS\r\n[objets]\r\n", ",\n\n[ligne 2]: Erreur de syntaxe.\n"},
        {"[Objets]\r\n5 17 3\r\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = dir_.Put("faulty.cfg", c.text);
        const auto r = CaptureCommand(&tools::RunIcons, {"check", path});
        // A faulty file gives no partial listing: the good lines before the fault must not reach
        // stdout.
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        const std::string expected = c.expectedError ? "Icons Database " + path + c.expectedError : "SCRIPT_ICONS";
        EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    }
    // A file that can't be read is a failed check and gives 1. An unknown subcommand or a missing
    // path is wrong usage and gives 64, even when the file named is a good one, as a.cfg is.
    EXPECT_EQ(CaptureCommand(&tools::RunIcons, {"check", (dir_.Path() + "/none.cfg")}).code, 1);
    EXPECT_EQ(CaptureCommand(&tools::RunIcons, {"dump", dir_.Put("a.cfg", "SCRIPT_ICONS\r\n")}).code, 64);
    EXPECT_EQ(CaptureCommand(&tools::RunIcons, {"check"}).code, 64);
}

// The demo's database without the relic's line, as a damaged installation may hold it: the catalogs
// name the relic, so a player can hold it, and the check fails the file.
TEST_F(IconsCommandTest, CheckWithTheCatalogsFailsADatabaseLackingAnItemTheyName) {
    const std::string catalogs = dir_.Path() + "/Catalogs";
    std::filesystem::create_directories(catalogs);
    // One catalog per page, under the names the game uses, so that the check can pair each section
    // with its texts.
    for (int32_t page = 0; page < CIconsDatabase::kSectionCount; ++page)
        ASSERT_TRUE(tools::WriteCatalog(catalogs + "/" + kIconCatalogNames[page], tools::DemoIconTexts(page),
                                        tools::CatalogEncoding::Utf16));
    std::vector<tools::IconsSection> sections = tools::DemoIcons(true);
    const std::string whole = dir_.Put("IconsP.cfg", tools::IconsText(sections));
    // The whole database has to pass first; the failure further down then comes from the removed
    // line and nothing else.
    const auto good = CaptureCommand(&tools::RunIcons, {"check", whole, "--catalogs", catalogs});
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_TRUE(good.err.empty()) << good.err;

    // Takes the relic, item 700, out of the first section, which the error below names as Objets.
    // If the demo gave the relic another number, nothing would be erased and the check would pass
    // with code 0.
    std::erase_if(sections[0].entries, [](const tools::IconsEntry &entry) { return entry.item == 700; });
    const std::string lacking = dir_.Put("lacking.cfg", tools::IconsText(sections));
    const auto r = CaptureCommand(&tools::RunIcons, {"check", lacking, "--catalogs", catalogs});
    EXPECT_EQ(r.code, 1);
    // The name in brackets is the one a gap shows: page 0 followed by the icon number 34952.
    EXPECT_EQ(r.err, lacking + ": [Objets] 700 \"The relic\" has no line (it would show iic034952)\n");
    // Without the catalogs the file is only read.
    EXPECT_EQ(CaptureCommand(&tools::RunIcons, {"check", lacking}).code, 0);
    // A catalog folder that isn't there fails the check with 1, while the option without its value
    // is a usage error, 64.
    EXPECT_EQ(CaptureCommand(&tools::RunIcons, {"check", whole, "--catalogs", dir_.Path() + "/none"}).code, 1);
    EXPECT_EQ(CaptureCommand(&tools::RunIcons, {"check", whole, "--catalogs"}).code, 64);
}

TEST(DemoIcons, BothSidesHaveADatabaseAndEveryItemHasItsTextInItsPageCatalog) {
    // The demo is copied into a folder that serves as data root, so the relative catalog paths
    // below are found as the game would find them.
    test_support::DataRootFolder root("tbo_icons_demo");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(root.Path(), error)) << error;
    const std::string interface = test_support::DemoFolder(root.Path(), "Interface");
    const std::string catalogs = "Locale\\english\\Catalogs\\";

    // The catalogs are loaded once, since both sides' databases are checked against the same
    // texts.
    CCatalog texts[CIconsDatabase::kSectionCount];
    for (int32_t page = 0; page < CIconsDatabase::kSectionCount; ++page)
        ASSERT_TRUE(texts[page].Load((catalogs + kIconCatalogNames[page]).c_str()))
            << kIconCatalogNames[page];

    for (const bool paladin : {false, true}) {
        SCOPED_TRACE(paladin ? "paladin" : "celte");
        CIconsDatabase database;
        ASSERT_TRUE(database.Load((interface + IconsDatabaseName(paladin).Text()).c_str()));
        for (const tools::IconsSection &section : tools::DemoIcons(paladin)) {
            int32_t page = 0;
            // Turns the section's name into its page number. The search ends at a match, so the
            // demo's sections must all bear one of the names in kSectionNames.
            while (section.name != CIconsDatabase::kSectionNames[page])
                ++page;
            for (const tools::IconsEntry &entry : section.entries) {
                // An entry with raw text is written as that text, so its number fields need not
                // match the line and can't be compared.
                if (!entry.raw.empty())
                    continue;
                // For an object the entry also holds the third number in its upper half; the icon
                // number must equal the second number alone.
                EXPECT_EQ(database.GetIconNumber(page, entry.item), static_cast<uint32_t>(entry.second));
                EXPECT_FALSE(IconItemText(texts[page], static_cast<int32_t>(entry.item)).IsEmpty())
                    << section.name << " " << entry.item;
            }
        }
    }
    // An item the catalog does not name has no text.
    EXPECT_TRUE(IconItemText(texts[0], 1).IsEmpty());
    // A negative item number is answered with an empty text too, like an item without a line.
    EXPECT_TRUE(IconItemText(texts[0], -1).IsEmpty());
}

} // namespace
