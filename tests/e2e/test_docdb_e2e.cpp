// tbotool docdb on a fresh demo installation: the encyclopaedia drawn as the game opens it against
// the stored picture, and the index check of the demo's databases and of a damaged copy.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"
#include "tools/catalog_writer.h"
#include "tools/docdb_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::Picture;
using test_support::PixelsBeyond;
using test_support::ReadPng;

// One demo copy serves the whole suite. The tests share folder_, so each writes its pictures and
// databases there under names of its own and leaves the copy itself as it was made.
class DocdbToolE2E : public e2e::DemoCopySuite<DocdbToolE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("docdb_tool");
    }
};

// The celte summary at 800 x 600 against tests/e2e/data/docdb_encyclopaedia.png: every channel
// within 8 for all but 1 % of the pixels (font rendering may differ by a shade).
TEST_F(DocdbToolE2E, TheEncyclopaediaMatchesTheStoredPicture) {
    const std::string out = *folder_ + "/encyclopaedia.png";
    auto run = e2e::Run(TBOTOOL_BIN, {"docdb", "png", Demo(), out, "--width", "800"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture drawn = ReadPng(out);
    const Picture reference =
        ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/docdb_encyclopaedia.png");
    // Both sizes are checked first, as the limit below is worked out for 800 x 600 and means
    // nothing for another size.
    ASSERT_EQ(drawn.width, 800);
    ASSERT_EQ(drawn.height, 600);
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(reference.height, 600);
    // 800 x 600 is 480000 pixels, so up to 4800 of them may differ by more than 8.
    EXPECT_LE(PixelsBeyond(drawn, reference, 8), 800 * 600 / 100) << "pixels beyond the tolerance";
}

// Only the width is given and the height follows from it, 480 for 640. The exit codes keep two
// kinds of failure apart: 64 for a command line that is refused, 1 for a well-formed request that
// the database cannot meet.
TEST_F(DocdbToolE2E, ACardAndPageAreDrawnAndBadWordsAreRefused) {
    const std::string out = *folder_ + "/card10.png";
    auto run = e2e::Run(TBOTOOL_BIN, {"docdb", "png", Demo(), out, "--card", "10", "--page", "2", "--width", "640"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture drawn = ReadPng(out);
    EXPECT_EQ(drawn.width, 640);
    EXPECT_EQ(drawn.height, 480);
    // A width of 1024 is refused here although 640 and 800 are drawn.
    EXPECT_EQ(e2e::Run(TBOTOOL_BIN, {"docdb", "png", Demo(), out, "--width", "1024"}).exitCode, 64);
    // The output path is left out.
    EXPECT_EQ(e2e::Run(TBOTOOL_BIN, {"docdb", "png", Demo()}).exitCode, 64);
    auto missing = e2e::Run(TBOTOOL_BIN, {"docdb", "png", Demo(), out, "--card", "77"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("CIntBD::LoadFiche - fiche inexistante : 77"), std::string::npos)
        << missing.output;
}

TEST_F(DocdbToolE2E, TheDemosDatabasesCheckCleanly) {
    auto doc = e2e::Run(TBOTOOL_BIN, {"docdb", "check", Demo() + "/BaseDoc", "--catalog",
                                      Demo() + "/Locale/english/Catalogs/bdoc.cat"});
    EXPECT_EQ(doc.exitCode, 0) << doc.output;
    // Matched as one block, so the order of the lines counts and no other line may come between
    // them. Card 12 is inactive here, where no side is named.
    EXPECT_NE(doc.output.find("summary 1\nindex 2\ntheme 10 main 10\ncard 1 theme 0 main active 1\n"
                              "card 2 theme 0 main active 1\ncard 10 theme 10 main active 1\n"
                              "card 11 theme 10 active 1\ncard 12 theme 10 active 0\n"),
              std::string::npos)
        << doc.output;
    auto paladin = e2e::Run(TBOTOOL_BIN, {"docdb", "check", Demo() + "/BaseDoc", "--side", "paladin"});
    EXPECT_EQ(paladin.exitCode, 0) << paladin.output;
    // The same card 12 is active for the paladin side, which shows that --side changes the index
    // that is checked.
    EXPECT_NE(paladin.output.find("card 12 theme 10 active 1\n"), std::string::npos) << paladin.output;
    auto journal = e2e::Run(TBOTOOL_BIN, {"docdb", "check", Demo() + "/BaseJeu", "--journal"});
    EXPECT_EQ(journal.exitCode, 0) << journal.output;
    EXPECT_NE(journal.output.find("summary 99\ncard 99 theme 0 active 1\ncard 10 theme 0 active 1\n"),
              std::string::npos)
        << journal.output;
    // The journal's summary names both sides' quest cards: a link to the other side's card is
    // inactive on this side by design, and no damage.
    for (const char *side : {"celte", "paladin"}) {
        auto links = e2e::Run(TBOTOOL_BIN, {"docdb", "check", Demo() + "/BaseJeu", "--journal", "--side", side,
                                            "--catalog", Demo() + "/Locale/english/Catalogs/bjeu.cat"});
        EXPECT_EQ(links.exitCode, 0) << side << ": " << links.output;
        // Looked for apart from the exit code, so that a warning fails the test even when the run
        // ends with 0.
        EXPECT_EQ(links.output.find("warning"), std::string::npos) << side << ": " << links.output;
    }
}

// The index holds a single card line and nothing else. It is checked both as an encyclopaedia and
// as a journal, since the summary line is required in either case.
TEST_F(DocdbToolE2E, AnIndexWithoutItsSummaryIsDamage) {
    const std::string base = *folder_ + "/nosummary";
    fs::create_directories(base + "/800x600");
    // The index is written with true and checked with --side paladin; the card by card test below
    // writes its own with false and names no side.
    ASSERT_TRUE(tools::IndexFile().Fiche(0, true).Write(base, true));
    for (bool journal : {false, true}) {
        std::vector<std::string> args{"docdb", "check", base, "--side", "paladin"};
        if (journal)
            args.push_back("--journal");
        auto run = e2e::Run(TBOTOOL_BIN, args);
        EXPECT_NE(run.exitCode, 0) << journal << ": " << run.output;
        EXPECT_NE(run.output.find("indexch.txt: ligne SOMMAIRE absente"), std::string::npos) << run.output;
    }
}

// The demo's databases with one index damaged as a player's copy may be: the check refuses each
// with the databases' own error, naming the index.
TEST_F(DocdbToolE2E, AnIndexTheDatabasesWouldDieOnLaterIsRefused) {
    // Each case gives the text that takes the place of the index, the database it belongs to and
    // the error expected. The flag journal chooses both the folder to copy and the option passed
    // to the check. In "cut" only the first 15 characters are kept: the summary line is still
    // read, so the error names the INDEX line. In "minus1" the summary line is there but its
    // number is -1, so the complaint is about the card's file and not about an absent line.
    const struct {
        const char *name;
        bool journal;
        std::string index;
        const char *error;
    } cases[] = {
        {"nosummary", false, tools::IndexFile().Line("// Paladin encyclopaedia").Theme(10).Fiche(10, true)
                                 .Fiche(11, true).Fiche(12, true).Text(),
         "indexch.txt: ligne SOMMAIRE absente"},
        {"noindex", false, tools::IndexFile().Summary(1).Theme(10).Fiche(10, true).Fiche(11, true)
                               .Fiche(12, true).Text(),
         "indexch.txt: ligne INDEX absente"},
        {"cut", false, tools::IndexFile().Summary(1).Index(2).Theme(10).Fiche(10, true).Text().substr(0, 15),
         "indexch.txt: ligne INDEX absente"},
        {"minus1", true, tools::IndexFile().Line("// Paladin journal").Summary(-1).Fiche(0, true).Text(),
         "indexch.txt: la fiche sommaire -1 n'a pas de fichier"},
    };
    for (const auto &c : cases) {
        // The prefix keeps the case "nosummary" apart from the folder of that name which the test
        // above makes in the same place.
        const std::string base = *folder_ + "/refused_" + c.name;
        // The whole database is copied, cards included, so that the index is the one thing wrong
        // with it.
        fs::copy(Demo() + (c.journal ? "/BaseJeu" : "/BaseDoc"), base, fs::copy_options::recursive);
        ASSERT_TRUE(tools::IndexFile().Line(c.index).Write(base, true)) << c.name;
        std::vector<std::string> args{"docdb", "check", base, "--side", "paladin"};
        if (c.journal)
            args.push_back("--journal");
        auto run = e2e::Run(TBOTOOL_BIN, args);
        // Exactly 1, so a command line refused with 64 cannot pass for a damaged index.
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.error), std::string::npos) << c.name << ": " << run.output;
    }
}

// The index here has its summary and INDEX lines, so the check gets past it and reports the faults
// one at a time. Card 1 is sound apart from its link, card 10 is cut, card 11 has no file and
// theme 20 has no card.
TEST_F(DocdbToolE2E, ADamagedDatabaseIsToldCardByCard) {
    const std::string base = *folder_ + "/damaged";
    fs::create_directories(base + "/800x600");
    // Theme 20 comes last with no card after it, which is what the warning about its main card
    // rests on.
    ASSERT_TRUE(
        tools::IndexFile().Summary(1).Index(2).Theme(10).Fiche(10, true).Fiche(11, true).Theme(20).Write(base, false));
    tools::CardTextBlock block;
    // The same number as the catalog entry written below, which is how the block on card 1 gets
    // the text with the link.
    block.id = 100;
    ASSERT_TRUE(tools::CardFile().Block(block).Write(base + "/800x600", 1));
    // Card 10's record ends in the middle of its fields; card 11 has no file.
    ASSERT_TRUE(tools::CardFile().Line("BLOC_TEXTE 1000 page 1 hyper 0").Write(base + "/800x600", 10));
    const std::string catalog = *folder_ + "/damaged.cat";
    // The text links to card 30, which the index above does not name.
    ASSERT_TRUE(tools::WriteCatalog(catalog, {{100, "See @30[the lost card]."}}, tools::CatalogEncoding::Utf16));
    auto run = e2e::Run(TBOTOOL_BIN, {"docdb", "check", base});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("warning: card 10: cut record in"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("warning: card 11: missing card file"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("warning: theme 20 without main card"), std::string::npos) << run.output;
    // A damaged card is still listed with its theme and state; the warning comes in addition to
    // that line.
    EXPECT_NE(run.output.find("card 10 theme 10 main active 1\n"), std::string::npos) << run.output;
    // The link stands in the catalog's text, so this second run names the catalog. The exit code
    // was 1 without it too, so only the message shows that the link was checked.
    auto links = e2e::Run(TBOTOOL_BIN, {"docdb", "check", base, "--catalog", catalog});
    EXPECT_EQ(links.exitCode, 1);
    EXPECT_NE(links.output.find("warning: card 1 block 100: link to card 30 that neither side's index names"),
              std::string::npos)
        << links.output;
}

} // namespace
