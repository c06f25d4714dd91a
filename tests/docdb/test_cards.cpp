// Card files as the databases read them (records, labels, alignments, sizes, colours, a record cut
// by the end of the file), a card's page navigation and activity, the link markup of block texts,
// and the waiting page and block states that a card's loading applies and drops.
#include "app/app_settings.h"
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"

#include "framework/folders.h"
#include "framework/save_archive.h"
#include "host/message_box.h"
#include "tests/support/save_fixture.h"
#include "tests/support/test_support.h"
#include "tools/catalog_writer.h"
#include "tools/commands.h"
#include "tools/docdb_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tools::CardFile;
using tools::CardPicture;
using tools::CardTextBlock;

// The fatal text raised by `f`, or "" when it returned.
template <class F> std::string FatalText(F f) {
    // Fatal errors reach the tests as std::domain_error. An exception of another type is not
    // caught here and fails the test that called.
    try {
        f();
    } catch (const std::domain_error &error) {
        return error.what();
    }
    return "";
}

// Only the number and page are set; the other fields keep the writer's defaults, which read back
// as size 18, alignment 0, black and active, as the tool's listing of block 4 shows.
CardTextBlock Block(int32_t id, int32_t page = 1) {
    CardTextBlock b;
    b.id = id;
    b.page = page;
    return b;
}

// Writes card files into a fresh data root and reads them back through the game's own card class,
// with the message boxes sent to a log file that the tests can search for warnings.
class Cards : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetBoxLog(root_.Path() + "/box.log");
        std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    }
    // The log path is set in the host and not in the fixture, so it is reset before the folder it
    // points into goes away with the test.
    void TearDown() override { host::SetBoxLog(""); }

    // Card 12 of a resolution folder "Cards\", font size 18, read with the given waiting states.
    std::unique_ptr<CBDFicheBaseDoc> Read(const CardFile &file, bool *whole = nullptr) {
        EXPECT_TRUE(file.Write(root_.Path() + "/Cards", 12));
        // After the folder come the card's number and its active flag; the last two arguments are
        // its theme and whether it is a theme's main card. The activity tests below fill them from
        // their tables.
        auto card = std::make_unique<CBDFicheBaseDoc>(CStr("Cards\\"), nullptr, 12, true, false,
                                                      CStr("Arial"), 18, 0, false);
        // Load answers whether the file was read whole. The card is returned either way, so tests
        // can look at what a damaged file still gave.
        const bool read = card->Load(pages_, blocks_);
        if (whole)
            *whole = read;
        return card;
    }
    std::string BoxLog() const {
        // When no box was shown the log may not exist. Reading the unopened stream then gives an
        // empty string, which tests compare with "" to prove that there was no warning.
        std::ifstream in(root_.Path() + "/box.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test_support::DataRootFolder root_{"tbo_cards"};
    std::vector<CPageInfos> pages_;
    std::vector<CBlocTexteInfos> blocks_;
};

TEST_F(Cards, EveryFieldOfATextBlockAndAPictureIsRead) {
    CardTextBlock b = Block(1205, 2);
    b.hyper = true;
    // 150 percent of the card's size 18 gives the 27 expected below.
    b.percent = 150;
    b.style2 = b.style4 = b.shadow7 = true;
    // Colour parts are held to 0..255: red 300 becomes FF, while 10 and 20 become 0A and 14. Blue
    // 999 of the second colour is held in the same way.
    b.red = 300, b.green = 10, b.blue = 20;
    b.red2 = 1, b.green2 = 2, b.blue2 = 999;
    b.left = 40, b.top = 50, b.width = 200, b.height = 30;
    b.horizontal = "Droite", b.vertical = "Bas";
    b.active = false;
    b.background = "fond";
    auto card = Read(CardFile()
                         .Line("// labels are free words")
                         .Block(b)
                         .Picture({7, 3, "portrait", 11, 12, true, 64, 48})
                         .Line("PHOTO 8 Page 3 Image plan X 1 Y 2 Icone 0 Largeur 5 Hauteur 6"));
    // Pages come from the numbers the records name, here 2 and 3. The line of free words adds
    // neither a page nor a picture, and no page 1 is made to fill the gap.
    ASSERT_EQ(card->pages.GetCount(), 2);
    const CBDBlocTexte *block = card->FindTextBlock(1205);
    ASSERT_NE(block, nullptr);
    // The card and its page must give the same object, so that a state set through one is seen
    // through the other.
    EXPECT_EQ(card->FindPage(2)->FindTextBlock(1205), block);
    EXPECT_EQ(block->fontSize, 27);
    EXPECT_EQ(block->colour.value, 0xFFFF0A14u) << "300 counts as 255";
    EXPECT_EQ(block->colour2.value, 0xFF0102FFu);
    EXPECT_EQ(block->left, 40);
    // Right and bottom are the last pixel inside the block: 40 + 200 - 1 = 239, and 50 + 30 - 1 =
    // 79.
    EXPECT_EQ(block->right, 239);
    EXPECT_EQ(block->bottom, 79);
    EXPECT_EQ(block->alignment, 22);
    EXPECT_EQ(block->active, 0);
    EXPECT_STREQ(block->background.Text(), "fond");
    // The index is the flag's number: `hyper` is 1, and the styles and shadow set above are 2, 4
    // and 7. The loop starts at 1, so entry 0 only keeps the numbering.
    const uint8_t flags[8] = {0, 1, 1, 0, 1, 0, 0, 1};
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ(block->flag[k], flags[k]) << k;
    const CBDPageBase *page3 = card->FindPage(3);
    ASSERT_NE(page3, nullptr);
    // The second picture is the PHOTO line: a record whose keyword is not BLOC_TEXTE is read as a
    // picture.
    ASSERT_EQ(page3->pictures.GetCount(), 2);
    // The page's list holds a base type, so the cast is needed to reach the icon and size. It is
    // valid because this record came from Picture().
    const auto *portrait = static_cast<const CBDImage *>(page3->pictures.GetHead());
    EXPECT_STREQ(portrait->GetName(), "portrait");
    EXPECT_EQ(portrait->id, 7);
    EXPECT_EQ(portrait->left, 11);
    EXPECT_EQ(portrait->top, 12);
    EXPECT_EQ(portrait->icon, 1);
    EXPECT_EQ(portrait->width, 64);
    EXPECT_EQ(portrait->height, 48);
    EXPECT_EQ(card->GetLastPage(), 3);
    EXPECT_TRUE(card->IsLoaded());
    EXPECT_EQ(BoxLog(), "");
}

// `name` becomes the end of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the table.
struct FieldCase {
    const char *name;
    CardTextBlock block;
    int32_t alignment, fontSize;
    uint32_t colour;
};

// The defaults of 100 percent and red 0 give size 18 and opaque black, so a row shows only the
// value it tests.
CardTextBlock With(std::string h, std::string v, int32_t percent = 100, int32_t red = 0) {
    CardTextBlock b = Block(1);
    b.horizontal = std::move(h);
    b.vertical = std::move(v);
    b.percent = percent;
    b.red = red;
    return b;
}

// Cards already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CardFields : public Cards, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(CardFields, AlignmentSizeAndColourFollowTheCardFileRules) {
    auto card = Read(CardFile().Block(GetParam().block));
    const CBDBlocTexte *block = card->FindTextBlock(1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->alignment, GetParam().alignment);
    EXPECT_EQ(block->fontSize, GetParam().fontSize);
    EXPECT_EQ(block->colour.value, GetParam().colour);
}

// The two alignment words are judged together: "Gauche" gives 0 beside "Haut" but 11 beside an
// unknown word, so the last digit does not stand for the horizontal word alone. Sizes are
// truncated: 33 percent of 18 is 5.94 and gives 5. Red 300 and red 255 end in the same colour.
INSTANTIATE_TEST_SUITE_P(
    Table, CardFields,
    ::testing::Values(FieldCase{"LeftTop", With("Gauche", "Haut"), 0, 18, 0xFF000000u},
                      FieldCase{"LeftOther", With("Gauche", "x"), 11, 18, 0xFF000000u},
                      FieldCase{"OtherOther", With("x", "x"), 10, 18, 0xFF000000u},
                      FieldCase{"RightBottom", With("Droite", "Bas"), 22, 18, 0xFF000000u},
                      FieldCase{"CentreTop", With("Centre", "Haut"), 1, 18, 0xFF000000u},
                      FieldCase{"WordsAreExact", With("gauche", "haut"), 10, 18, 0xFF000000u},
                      FieldCase{"Percent150", With("x", "x", 150), 10, 27, 0xFF000000u},
                      FieldCase{"Percent33", With("x", "x", 33), 10, 5, 0xFF000000u},
                      FieldCase{"Colour300", With("x", "x", 100, 300), 10, 18, 0xFFFF0000u},
                      FieldCase{"Colour255", With("x", "x", 100, 255), 10, 18, 0xFFFF0000u},
                      // The token reader reads no sign: "-5" is no number, so 0.
                      FieldCase{"NoSign", With("x", "x", 100, -5), 10, 18, 0xFF000000u}),
    [](const auto &info) { return std::string(info.param.name); });

// Fields are found by their order alone. In the BLOC_TEXTE lines the labels a to w carry no
// meaning, and only the value after each one is used.
TEST_F(Cards, ALowerCaseKeywordIsAPictureAndLabelsAreNeverChecked) {
    auto card =
        Read(CardFile()
                 .Line("bloc_texte 4 Page 1 Image pic X 1 Y 2 Icone Vrai Largeur 3 Hauteur 4")
                 .Line("BLOC_TEXTE 5 a 1 b 0 c 50 d 0 e 0 f 0 g 0 h 0 i 0 j 1 k 2 l 3 m 4 n 5 o 6 p 7 "
                       "q 8 r 9 s 10 t Gauche u Haut v True w Null")
                 // Booleans are "1", "True" and "Vrai" as they stand.
                 .Line("BLOC_TEXTE 6 a 1 b 0 c 50 d 0 e 0 f 0 g 0 h 0 i 0 j 1 k 2 l 3 m 4 n 5 o 6 p 7 "
                       "q 8 r 9 s 10 t Gauche u Haut v true w Null"));
    const CBDPageBase *page = card->FindPage(1);
    ASSERT_NE(page, nullptr);
    // The first line is the picture: `bloc_texte` in lower case does not match the block keyword,
    // so its values are read in a picture's order.
    ASSERT_EQ(page->pictures.GetCount(), 1);
    EXPECT_EQ(page->pictures.GetHead()->id, 4);
    EXPECT_EQ(static_cast<const CBDImage *>(page->pictures.GetHead())->icon, 1);
    ASSERT_EQ(page->blocks.GetCount(), 2);
    // Block 6 differs from block 5 only in its number and in "true" for "True". The lower-case
    // word is not one of the accepted ones, so the block is inactive.
    EXPECT_EQ(card->FindTextBlock(6)->active, 0);
    const CBDBlocTexte *block = card->FindTextBlock(5);
    // The value after label c is the percentage: 50 percent of 18 is 9. The values after j, k and
    // l are the colour 1, 2, 3.
    EXPECT_EQ(block->fontSize, 9);
    EXPECT_EQ(block->colour.value, 0xFF010203u);
    // 7 is the left edge (label p) and 9 the width (label r).
    EXPECT_EQ(block->right, 7 + 9 - 1);
    EXPECT_EQ(block->active, 1);
}

TEST_F(Cards, ARecordCutByTheEndOfTheFileIsDroppedWithAWarningNamingTheFile) {
    // Each case starts with this complete record, so the expected count of one block also proves
    // that what came before the cut is kept.
    const std::string whole = CardFile().Block(Block(1)).Text();
    // The cuts fall in the middle of a block, right after its keyword, and in a picture that lacks
    // only its height. The last case adds that height and must pass without a warning, so it marks
    // the exact border between cut and complete.
    struct Case {
        const char *name;
        std::string text;
        int32_t blocks, pictures;
        bool cut;
    } cases[] = {
        {"block", whole + whole.substr(0, whole.size() / 2), 1, 0, true},
        {"keyword only", whole + "BLOC_TEXTE", 1, 0, true},
        {"picture", whole + "IMAGE 3 Page 1 Image pic X 1 Y 2 Icone 1 Largeur 3", 1, 0, true},
        {"complete", whole + "IMAGE 3 Page 1 Image pic X 1 Y 2 Icone 1 Largeur 3 Hauteur 4", 1, 1, false},
    };
    for (const Case &c : cases) {
        // Removes the warnings of the case before, which would otherwise let a case pass without
        // raising its own.
        std::filesystem::remove(root_.Path() + "/box.log");
        bool read = true;
        auto card = Read(CardFile().Line(c.text), &read);
        const CBDPageBase *page = card->FindPage(1);
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_EQ(page->blocks.GetCount(), c.blocks) << c.name;
        EXPECT_EQ(page->pictures.GetCount(), c.pictures) << c.name;
        EXPECT_EQ(read, !c.cut) << c.name;
        // The warning names the file as the card builds it, with the game's folder and a
        // backslash, and not by its path on the host.
        if (c.cut)
            EXPECT_NE(BoxLog().find("Cards\\fic_12.txt"), std::string::npos) << c.name << BoxLog();
        else
            EXPECT_EQ(BoxLog(), "") << c.name;
    }
}

TEST_F(Cards, AMissingCardFileGivesACardWithoutPagesAndAWarning) {
    auto card = std::make_unique<CBDFicheBaseDoc>(CStr("Nowhere\\"), nullptr, 3, true, false, CStr("Arial"),
                                                  18, 0, false);
    EXPECT_FALSE(card->Load(pages_, blocks_));
    // Loaded means that reading was tried and not that it succeeded, so a caller that needs to
    // know about a missing file must look at what Load returns.
    EXPECT_TRUE(card->IsLoaded());
    EXPECT_EQ(card->pages.GetCount(), 0);
    EXPECT_NE(BoxLog().find("Nowhere\\fic_3.txt"), std::string::npos) << BoxLog();
    EXPECT_STREQ(card->GetFileName().Text(), "Nowhere\\fic_3.txt");
}

TEST_F(Cards, NextAndPreviousPageSkipMissingPagesAndStopAtTen) {
    // Pages 3, 4 and 6 to 10 are left out on purpose, so that both searches have gaps to cross.
    // The page at the 32-bit limit catches a search that would count one past it.
    auto card = Read(CardFile()
                         .Block(Block(1, 1))
                         .Block(Block(2, 2))
                         .Block(Block(5, 5))
                         .Block(Block(11, 11))
                         .Block(Block(99, 2147483647)));
    // From 5, next finds nothing up to 10 and gives -1 although 11 exists. Previous has no such
    // limit: from 2147483647 it gives 11, and from 11 it gives 5. The current page need not exist,
    // as 10 and -4 show.
    struct Case {
        int32_t current, next, previous;
    } cases[] = {{2, 5, 1},   {5, -1, 2},           {1, 2, -1}, {11, -1, 5},
                 {10, -1, 5}, {2147483647, -1, 11}, {-4, 1, -1}};
    for (const Case &c : cases) {
        card->currentPage = c.current;
        EXPECT_EQ(card->NextPageNumber(), c.next) << c.current;
        EXPECT_EQ(card->PrevPageNumber(), c.previous) << c.current;
    }
    // Page 11 exists and is reached by a link, never by "next"; so is the last page, numbered at
    // the 32-bit limit.
    EXPECT_NE(card->FindPage(11), nullptr);
    EXPECT_EQ(card->GetLastPage(), 2147483647);
}

// --- links ---

struct LinkCase {
    // `text` is the markup as a catalog holds it, and `output` is the text with the markup taken
    // out. A link's occurrence says how many equal words to pass over before reaching its own.
    const char16_t *text;
    const char16_t *output;
    std::vector<std::vector<int32_t>> links; // card, page, occurrence
};

class Links : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Links, MarkupBecomesJoinedWordsAndLinks) {
    CWStr output;
    std::vector<CBDLien> links;
    // The null card list leaves the targets unchecked: the links are still collected with their
    // numbers, but none can be active.
    const CBDLinkCounts counts = ParseLinkMarkup(CWStr(GetParam().text), nullptr, output, links);
    EXPECT_EQ(std::u16string(output.Text()), GetParam().output);
    ASSERT_EQ(links.size(), GetParam().links.size());
    EXPECT_EQ(counts.links, static_cast<int32_t>(links.size()));
    EXPECT_EQ(counts.active, 0) << "without a card list no link is active";
    for (size_t k = 0; k < links.size(); ++k) {
        EXPECT_EQ(links[k].card, GetParam().links[k][0]) << k;
        EXPECT_EQ(links[k].page, GetParam().links[k][1]) << k;
        EXPECT_EQ(links[k].occurrence, GetParam().links[k][2]) << k;
    }
}

// A missing or negative page reads as 1, a missing card number as -1, and a third number is
// ignored. In "@12,2[a]a@3[a]" the plain "a" after the first link comes before the second link's
// word, which makes that occurrence 1. Empty brackets vanish without a link, which leaves two
// blanks, while markup that is not complete stays in the text as written.
INSTANTIATE_TEST_SUITE_P(
    Table, Links,
    ::testing::Values(
        LinkCase{u"@12,2[the old king]", u"the#old#king", {{12, 2, 0}}},
        LinkCase{u"@7[x]", u"x", {{7, 1, 0}}}, LinkCase{u"@[x]", u"x", {{-1, 1, 0}}},
        LinkCase{u"@7,-3[x]", u"x", {{7, 1, 0}}}, LinkCase{u"@7,4,9[x]", u"x", {{7, 4, 0}}},
        LinkCase{u"@1[x] and @2[x]", u"x and x", {{1, 1, 0}, {2, 1, 0}}},
        // Counted from the end of the previous link's word, in the shorter output.
        LinkCase{u"@12,2[a]a@3[a]", u"aaa", {{12, 2, 0}, {3, 1, 1}}},
        // A plain "a b" before the joined one is what the widget meets first.
        LinkCase{u"a b @1[a b]", u"a b a#b", {{1, 1, 1}}},
        LinkCase{u"an @5[] empty word", u"an  empty word", {}}, LinkCase{u"mail @ home", u"mail @ home", {}},
        LinkCase{u"@5[unclosed", u"@5[unclosed", {}}, LinkCase{u"x @5 no bracket]", u"x @5 no bracket]", {}},
        LinkCase{u"tail @", u"tail @", {}}, LinkCase{u"@ alone @4[y]", u"@ alone y", {{4, 1, 0}}}));

// The four links cover the four outcomes: a seen page, an unseen page, an inactive card and a card
// that is not in the list.
TEST(LinkCards, ALinkTakesItsCardsActivityAndTheTargetPagesSeenFlag) {
    test_support::DataRootFolder root("tbo_links");
    CardFile().Block(Block(1, 1)).Block(Block(2, 2)).Write(root.Path() + "/C", 5);
    CObjList cards;
    auto *open = new CBDFicheBaseDoc(CStr("C\\"), nullptr, 5, true, false, CStr("Arial"), 18, 0, false);
    auto *closed = new CBDFicheBaseDoc(CStr("C\\"), nullptr, 6, false, false, CStr("Arial"), 18, 0, false);
    cards.Insert(open);
    cards.Insert(closed);
    std::vector<CPageInfos> pages;
    std::vector<CBlocTexteInfos> blocks;
    // Pages come from the file, so the card must be loaded before page 2 can be found and marked
    // as seen on the next line.
    open->Load(pages, blocks);
    open->FindPage(2)->seen = 1;
    CWStr output;
    std::vector<CBDLien> links;
    // "@5[b]" names no page and so leads to page 1, which was not marked. This is why the second
    // link is active but not seen.
    const CBDLinkCounts counts = ParseLinkMarkup(CWStr(u"@5,2[a] @5[b] @6[c] @9[d]"), &cards, output, links);
    EXPECT_EQ(counts.links, 4);
    EXPECT_EQ(counts.active, 2);
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0].active, 1);
    EXPECT_EQ(links[0].seen, 1);
    EXPECT_EQ(links[1].active, 1);
    EXPECT_EQ(links[1].seen, 0);
    EXPECT_EQ(links[2].active, 0) << "an inactive card is counted but not active";
    EXPECT_EQ(links[3].active, 0) << "a card that does not exist";
    EXPECT_EQ(std::u16string(links[0].text.Text()), u"a");
}

// --- activity ---

TEST(CardActivity, AThemeMainCardIsActiveThroughTheCardsOfItsThemeThatFollowIt) {
    // A main card's own flag is ignored. It looks at the cards after it while they carry its
    // number as their theme, and is active if one of them is, or if there are none. A sub-theme's
    // main card is worked out in the same way first. In the last case 20 is inactive because of
    // 21, and 21, being of theme 20, ends the run of theme 10 before the active 11 is reached, so
    // 10 is inactive.
    struct Case {
        const char *name;
        std::vector<std::vector<int32_t>> cards; // id, theme, active, main
        bool mainActive;
    } cases[] = {
        {"three inactive of its theme",
         {{10, 0, 1, 1}, {11, 10, 0, 0}, {12, 10, 0, 0}, {13, 10, 0, 0}},
         false},
        {"one active of three", {{10, 0, 0, 1}, {11, 10, 0, 0}, {12, 10, 1, 0}, {13, 10, 0, 0}}, true},
        {"another theme follows", {{10, 0, 0, 1}, {20, 0, 0, 1}, {21, 20, 0, 0}}, true},
        {"last card", {{10, 0, 0, 1}}, true},
        {"its theme after another", {{10, 0, 1, 1}, {30, 30, 1, 0}, {11, 10, 1, 0}}, true},
        {"a sub-theme's card active", {{10, 0, 0, 1}, {20, 10, 0, 1}, {21, 20, 1, 0}}, true},
        {"a sub-theme's cards inactive", {{10, 0, 1, 1}, {20, 10, 1, 1}, {21, 20, 0, 0}}, false},
        {"an empty sub-theme, then an inactive card",
         {{10, 0, 0, 1}, {20, 10, 0, 1}, {30, 0, 0, 0}},
         true},
        {"a sub-theme's inactive card, then an active one of the theme",
         {{10, 0, 0, 1}, {20, 10, 1, 1}, {21, 20, 0, 0}, {11, 10, 1, 0}},
         false},
    };
    for (const Case &c : cases) {
        CObjList list;
        for (const auto &v : c.cards)
            list.Insert(new CBDFicheBaseDoc(CStr(""), nullptr, v[0], v[2] != 0, false, CStr("Arial"), 18,
                                            v[1], v[3] != 0));
        // The head is the card inserted first, which is the main card 10 in each case.
        EXPECT_EQ(static_cast<CBDFiche *>(list.GetHead())->IsActive(), c.mainActive) << c.name;
    }
}

// A corrupt index whose cards are all theme main cards of the same number, each leading all the
// ones after it: every card's activity is worked out once, not once per path to it.
TEST(CardActivity, ThemeMainCardsThatAllLeadOneAnotherAreWorkedOutOnce) {
    // With an inactive last card no search can stop early, so each card has to look at all those
    // after it. Without remembered results the work would double with each card added, and 200
    // cards would not finish.
    for (bool lastActive : {false, true}) {
        CObjList list;
        for (int k = 0; k < 200; ++k)
            list.Insert(new CBDFicheBaseDoc(CStr(""), nullptr, 5, false, false, CStr("Arial"), 18, 5, true));
        list.Insert(new CBDFicheBaseDoc(CStr(""), nullptr, 6, lastActive, false, CStr("Arial"), 18, 5, false));
        EXPECT_EQ(static_cast<CBDFiche *>(list.GetHead())->IsActive(), lastActive);
    }
}

TEST(CardActivity, AJournalCardIsActiveOnlyWithAnActiveBlock) {
    test_support::DataRootFolder root("tbo_journal_card");
    // The same inactive block goes into both files; only card 11 also has an active one, on page
    // 2.
    CardTextBlock off = Block(1001);
    off.active = false;
    CardTextBlock on = Block(1002, 2);
    CardFile().Block(off).Write(root.Path() + "/J", 10);
    CardFile().Block(off).Block(on).Write(root.Path() + "/J", 11);
    std::vector<CPageInfos> pages;
    std::vector<CBlocTexteInfos> blocks;
    // The two active flags are the opposite of the expected answers, so a result taken from the
    // flag would fail both final checks.
    CBDFicheBaseJeu quiet(CStr("J\\"), nullptr, 10, true, false, CStr("Arial"), 18, nullptr, nullptr);
    CBDFicheBaseJeu written(CStr("J\\"), nullptr, 11, false, false, CStr("Arial"), 18, nullptr, nullptr);
    EXPECT_FALSE(quiet.IsActive()) << "the card's own flag is not consulted";
    quiet.Load(pages, blocks);
    written.Load(pages, blocks);
    EXPECT_FALSE(quiet.IsActive());
    EXPECT_TRUE(written.IsActive());
}

// --- the databases' cards ---

class DatabaseCards : public Cards {
protected:
    // Prepares a journal database of cards 10 and 11 with the files it needs to open. The tests
    // add the card files they are about.
    void SetUp() override {
        // The base set-up comes first because it directs the message boxes to the log before a
        // database is built.
        Cards::SetUp();
        root_.Put("BaseJeu/indexce.txt", "SOMMAIRE 99\nFICHE 10 1 0\nFICHE 11 1 0\n");
        // The summaries' card files, which the databases require, in both resolutions' folders.
        for (const char *resolution : {"640x480", "800x600"})
            for (const char *summary : {"BaseJeu/%s/fic_99.txt", "BaseDoc/%s/fic_1.txt"}) {
                char path[64];
                std::snprintf(path, sizeof path, summary, resolution);
                root_.Put(path, "");
            }
        CStr catalogs;
        GetCatalogsPath(catalogs);
        std::string path(catalogs.Text());
        // The game's path uses backslashes, which are ordinary characters in a file name on some
        // hosts, so they are turned before the folder is made.
        std::replace(path.begin(), path.end(), '\\', '/');
        std::filesystem::create_directories(root_.Path() + "/" + path);
        // The file name is joined straight to the path, which therefore has to end in a separator.
        ASSERT_TRUE(tools::WriteCatalog(root_.Path() + "/" + path + "bjeu.cat",
                                        {{1000, "The tower"}, {1001, "Found the key"}},
                                        tools::CatalogEncoding::Ansi));
    }
    // The cards are read from the 640 x 480 folder until the display says otherwise.
    void PutCard(int32_t id, const CardFile &file) {
        ASSERT_TRUE(file.Write(root_.Path() + "/BaseJeu/640x480", id));
    }
    static std::unique_ptr<CIntBaseJeu> Jeu() {
        // The journal reads its index and cards while it is built, so card files must be put in
        // place, and DisplayWidth set, before this is called.
        return std::make_unique<CIntBaseJeu>("BaseJeu\\", false, "Arial", 18, true, false);
    }
};

// The encyclopaedia reads a card's file the first time the card is shown (the journal reads all of
// its cards at once): what was given for the card before waits until then.
TEST_F(DatabaseCards, StatesGivenBeforeTheCardLoadsAreAppliedMarkedUsedAndDropped) {
    // Both cards are in the index, but only card 10 gets a file here; card 11 stays unloaded and
    // serves to show that its waiting state is left alone.
    root_.Put("BaseDoc/indexce.txt", "SOMMAIRE 1\nINDEX 2\nTHEME 10\nFICHE 10 1 0\nFICHE 11 1 0\n");
    CardTextBlock entry = Block(1001);
    // The file says inactive, so the active block seen after loading can only come from the
    // waiting state.
    entry.active = false;
    ASSERT_TRUE(CardFile().Block(Block(1000)).Block(entry).Block(Block(1002, 2)).Write(
        root_.Path() + "/BaseDoc/640x480", 10));
    auto doc = std::make_unique<CIntBaseDoc>("BaseDoc\\", false, "Arial", 18, true, false);
    // Card 10 is not loaded yet, so the state and its record are kept in the database's waiting
    // list, where the lookup by 1001 below finds them.
    EXPECT_TRUE(doc->ActivateTextBlock(1001, -1, true, std::make_unique<CBJInfo>(77, 3)));
    doc->SetPageSeen(10, 2, true);
    doc->SetPageSeen(11, 1, true);                   // another card's: stays
    doc->ActivateTextBlock(1199, -1, true, nullptr); // no block of the file holds it: stays
    ASSERT_NE(doc->FindTextBlock(1001), nullptr);
    EXPECT_FALSE(doc->FindFiche(10)->IsLoaded());

    // LoadFiche gives back the card that the index already created and not a new one, so pointers
    // taken earlier through FindFiche stay good.
    ASSERT_EQ(doc->LoadFiche(10), doc->FindFiche(10));
    EXPECT_TRUE(doc->FindFiche(10)->IsLoaded());
    const CBDBlocTexte *block = doc->FindBlocTexte(1001);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->active, 1) << "the waiting state replaces the file's flag";
    ASSERT_NE(block->record, nullptr);
    EXPECT_EQ(block->record->id, 77);
    EXPECT_EQ(doc->FindFichePage(10, 2)->seen, 1);
    EXPECT_EQ(doc->FindFichePage(10, 1)->seen, 0);
    EXPECT_EQ(doc->FindTextBlock(1001), nullptr) << "dropped";
    EXPECT_EQ(doc->FindPage(10, 2), nullptr) << "dropped";
    // Loading card 10 takes out only the states it applied. These two have no target in its file
    // and go on waiting.
    EXPECT_NE(doc->FindPage(11, 1), nullptr);
    EXPECT_NE(doc->FindTextBlock(1199), nullptr);

    // From now on the loaded block takes states directly.
    EXPECT_FALSE(doc->ActivateTextBlock(1001, -1, true, std::make_unique<CBJInfo>(78, 0)));
    // Switching the block off is a change and answers true, where switching on a block that was
    // already active answered false just before.
    EXPECT_TRUE(doc->ActivateTextBlock(1001, -1, false, nullptr));
    // The state went straight to the loaded block, so nothing new was put on the waiting list.
    EXPECT_EQ(doc->FindTextBlock(1001), nullptr);
    EXPECT_EQ(doc->FindBlocTexte(1001)->active, 0);
    doc->SetPageSeen(10, 1, true);
    EXPECT_EQ(doc->FindFichePage(10, 1)->seen, 1);
    EXPECT_EQ(doc->FindPage(10, 1), nullptr);
}

// A journal card's activity is its blocks'.
TEST_F(DatabaseCards, AJournalCardIsActiveThroughItsEntries) {
    CardTextBlock entry = Block(1001);
    // With the entry inactive, the title block 1000 is the only thing that makes the card active
    // at first.
    entry.active = false;
    PutCard(10, CardFile().Block(Block(1000)).Block(entry));
    auto jeu = Jeu();
    EXPECT_TRUE(jeu->FindFiche(10)->IsLoaded()) << "the journal reads every card at once";
    EXPECT_TRUE(jeu->IsFicheActive(10)) << "its title block is active";
    // In the journal, number 0 with second argument 0 reaches block 1000, and number 1 reaches
    // 1001. Closing the title leaves no active block, and opening the entry makes the card active
    // again.
    jeu->ActivateTextBlock(0, 0, false, nullptr);
    EXPECT_FALSE(jeu->IsFicheActive(10));
    EXPECT_TRUE(jeu->ActivateTextBlock(1, 0, true, std::make_unique<CBJInfo>(77, 3)));
    EXPECT_TRUE(jeu->IsFicheActive(10));
    EXPECT_EQ(jeu->FindTextBlock(1001), nullptr) << "nothing waits";
}

TEST_F(DatabaseCards, LoadingACardTheIndexDidNotNameIsFatalAfterAWarning) {
    auto jeu = Jeu();
    // Card 42 is not in the index. The same text goes to the message box first and is then raised
    // as the fatal error, so both places are checked.
    EXPECT_EQ(FatalText([&] { jeu->LoadFiche(42); }), "CIntBD::LoadFiche - fiche inexistante : 42");
    EXPECT_NE(BoxLog().find("CIntBD::LoadFiche - fiche inexistante : 42"), std::string::npos) << BoxLog();
}

TEST_F(DatabaseCards, ALoadedJournalCardSavesItsPagesAndBlocksAndComesBack) {
    // Journal entries are written inactive; the story opens them.
    CardTextBlock entry = Block(1001);
    entry.active = false;
    // Block 1003 is active in the file and sits on page 2, so the test can change one block from
    // off to on, another from on to off, and mark a page other than the first.
    PutCard(10, CardFile().Block(Block(1000)).Block(entry).Block(Block(1003, 2)));
    auto jeu = Jeu();
    jeu->ActivateTextBlock(1, 0, true, std::make_unique<CBJInfo>(40, 2));
    jeu->LoadFiche(10);
    jeu->ActivateTextBlock(3, 0, false, nullptr);
    jeu->SetPageSeen(10, 2, true);
    ASSERT_TRUE(test_support::BeginGameSave(5));
    ASSERT_TRUE(jeu->Save());
    ASSERT_TRUE(CloseSaveArchive());
    // The archive stays open for both passes of the loop, so each Restore has to find its own
    // section again, wherever the one before stopped reading.
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 5, 'C', false));
    // Read back both ways: into a card that is loaded, and into one that is not yet.
    for (bool loadFirst : {true, false}) {
        auto back = Jeu();
        if (loadFirst)
            back->LoadFiche(10);
        EXPECT_TRUE(back->Restore());
        if (!loadFirst)
            back->LoadFiche(10);
        const CBDBlocTexte *entry = back->FindBlocTexte(1001);
        ASSERT_NE(entry, nullptr) << loadFirst;
        ASSERT_NE(entry->record, nullptr) << loadFirst;
        EXPECT_EQ(entry->record->id, 40);
        EXPECT_EQ(entry->record->key, 2);
        // The file has this block active, so 0 proves that the saved state wins over the card file
        // in either order of loading and restoring.
        EXPECT_EQ(back->FindBlocTexte(1003)->active, 0) << loadFirst;
        EXPECT_EQ(back->FindFichePage(10, 2)->seen, 1) << loadFirst;
        EXPECT_TRUE(back->IsFicheActive(10));
        // Both waiting lists must end empty, since a state left there would show that it was not
        // matched to its page or block.
        EXPECT_TRUE(back->PageInfos().empty()) << loadFirst;
        EXPECT_TRUE(back->TextBlockInfos().empty()) << loadFirst;
    }
    CloseCurrentSave();
}

TEST_F(DatabaseCards, CardsReadTheFolderOfTheDisplaysResolution) {
    // DisplayWidth is a global that other tests read too, so its value is kept here and put back
    // at the end.
    const int32_t saved = DisplayWidth;
    struct Case {
        int32_t width;
        const char *folder;
    } cases[] = {{640, "BaseJeu\\640x480\\fic_10.txt"}, {800, "BaseJeu\\800x600\\fic_10.txt"}, {1024, ""}};
    for (const Case &c : cases) {
        DisplayWidth = c.width;
        std::string file;
        // For width 1024 the fatal error is raised before the assignment, so `file` stays empty,
        // as that row expects. A new database is built in each pass because the folder depends on
        // the width.
        const std::string fatal = FatalText([&] { file = Jeu()->FindFiche(10)->GetFileName().Text(); });
        EXPECT_EQ(file, c.folder) << c.width;
        // The literal is split after \xE9 because the "e" that follows is a hexadecimal digit and
        // would be read as part of the escape.
        EXPECT_EQ(fatal, *c.folder ? ""
                                   : "CIntBD::GetResolPath - r\xE9solution non g\xE9r\xE9"
                                     "e !")
            << c.width;
    }
    DisplayWidth = saved;
}

TEST_F(DatabaseCards, ASavedEncyclopaediaCardWithoutItsActiveKeyIsFatal) {
    root_.Put("BaseDoc/indexce.txt", "SOMMAIRE 1\nINDEX 2\nTHEME 10\nFICHE 10 1 0\n");
    ASSERT_TRUE(test_support::BeginGameSave(6));
    ASSERT_TRUE(SaveWriteSection("BDoc"));
    ASSERT_TRUE(SaveBeginObject());
    ASSERT_TRUE(SaveWriteString("Class", "CBDFicheBaseDoc"));
    // The object holds its class and card number but no "Active" key, which makes Restore stop
    // with an error that names card 10.
    ASSERT_TRUE(SaveWriteInt("ID    ", 10));
    ASSERT_TRUE(SaveEndObject());
    ASSERT_TRUE(CloseSaveArchive());
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 6, 'C', false));
    CIntBaseDoc doc("BaseDoc\\", false, "Arial", 18, true, false);
    // The split after \xE9 is needed here as well, since the "c" of the next word is a hexadecimal
    // digit.
    EXPECT_EQ(FatalText([&] { doc.Restore(); }), "CIntBaseDoc::Restore() : \xE9"
                                                 "chec restauration cl\xE9 'Active'... (fiche 10)\n");
    // Restore was left through an exception, so the test closes the archive itself and keeps it
    // from staying open for the next one.
    CloseCurrentSave();
}

// --- tbotool docdb ---

TEST_F(Cards, ToolPrintsPagesBlocksPicturesAndLinks) {
    CardTextBlock b = Block(3, 2);
    b.percent = 150;
    b.red = 300;
    b.horizontal = "Droite";
    b.vertical = "Bas";
    // The page order in the file is 2, 1, 5, so the listing can show that pages are printed in
    // rising order while the records keep the order of the file.
    ASSERT_TRUE(CardFile()
                    .Block(b)
                    .Picture({9, 1, "pic", 1, 2, true, 3, 4})
                    .Block(Block(4, 5))
                    .Write(root_.Path(), 12));
    // Only block 3 has a text in the catalog, so block 4 is printed without link lines.
    ASSERT_TRUE(tools::WriteCatalog(root_.Path() + "/texts.cat", {{3, "see @12,2[the old king] and @7[x]"}},
                                    tools::CatalogEncoding::Ansi));
    const auto run = test_support::CaptureCommand(
        tools::RunDocdb, {"cards", root_.Path(), "12", "--catalog", root_.Path() + "/texts.cat"});
    EXPECT_EQ(run.code, 0) << run.err;
    // A link line here gives the block, the target card, the target page and the words, with
    // blanks and not the "#" used in the joined text. "@7[x]" has no page and prints 1.
    EXPECT_EQ(run.out, "card 12 pages 1 2 5\n"
                       "block 3 page 2 size 27 align 22 colour 255 0 0 active 1\n"
                       "link 3 12 2 \"the old king\"\n"
                       "link 3 7 1 \"x\"\n"
                       "image 9 page 1 pic icon 1\n"
                       "block 4 page 5 size 18 align 0 colour 0 0 0 active 1\n");

    const std::string cut = CardFile().Block(Block(1)).Text();
    // Dropping the last 12 characters cuts the only record short, so the tool must name the file
    // and return 1.
    root_.Put("fic_13.txt", cut.substr(0, cut.size() - 12));
    const auto damaged = test_support::CaptureCommand(tools::RunDocdb, {"cards", root_.Path(), "13"});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.err.find("fic_13.txt"), std::string::npos) << damaged.err;
    // There is no file for card 14; the tool returns 1 for this as it does for damage.
    EXPECT_EQ(test_support::CaptureCommand(tools::RunDocdb, {"cards", root_.Path(), "14"}).code, 1);

    const auto links = test_support::CaptureCommand(tools::RunDocdb, {"links", "@12,2[a]a@3[a] @ x"});
    EXPECT_EQ(links.code, 0);
    // Here a link line gives card, page and occurrence, without a block. The lone "@" stays in the
    // text because no bracket follows it.
    EXPECT_EQ(links.out, "text aaa @ x\nlink 12 2 0 \"a\"\nlink 3 1 1 \"a\"\n");
    // A call without its arguments returns 64, which keeps wrong usage apart from the 1 returned
    // for a bad or missing card file.
    EXPECT_EQ(test_support::CaptureCommand(tools::RunDocdb, {"cards"}).code, 64);
}

} // namespace
