// Pages laid out through the widget toolkit: the encyclopaedia's blocks as hypertext widgets with
// their link buttons, blocks whose links all lead to closed cards hidden, pictures as static
// widgets; the journal's quest card as one list of entries with bullets placed by measured lines,
// and its summary card.
#include "docdb/bd_fiche.h"
#include "docdb/bd_page.h"

#include "framework/catalog.h"
#include "tools/catalog_writer.h"
#include "tools/docdb_writer.h"
#include "ui/button.h"
#include "ui/statique.h"
#include "ui/statique_multi.h"
#include "ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tools::CardFile;
using tools::CardTextBlock;

// A block of 400 by 200 at (100, 100). Blocks made this way share one place, so tests that lay out
// two visible ones set the second's top to 320, below the first's bottom edge at 300.
CardTextBlock Block(int32_t id, int32_t page = 1) {
    CardTextBlock b;
    b.id = id;
    b.page = page;
    b.left = 100;
    b.top = 100;
    b.width = 400;
    b.height = 200;
    return b;
}

// Caption values 1-16 and the margin (the entries list) and all 18 (the title).
constexpr const char *kListText = " TEXTE 0 0 0 0 arial 16 0 0 0 0 0 0 1 0 0 0 4";
constexpr const char *kTitleText = " TEXTE 0 0 0 0 arial 16 0 0 0 0 0 0 1 0 0 1 0 2";

// Fixture that lays out cards without a whole journal around them. A test loads its texts, reads a
// card from a file just written, calls ShowPage and looks at the widgets that result. The list and
// the title come from the template, as they do in the journal.
class PageLayout : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        PutTemplate("db", {"MAIN db 0 0 800 600",
                           "STATIQUEMULTIHYPER entries 100103 100 100 300 400" + std::string(kListText),
                           "STATIQUE title 100111 100 40 300 30" + std::string(kTitleText), "END"});
        ui_ = std::make_unique<CWidgetInterface>("db");
        ASSERT_TRUE(ui_->Init());
        // Both widgets belong to ui_; these are plain pointers, valid until TearDown resets it.
        entries_ = dynamic_cast<CWidgetStatiqueMultiHyper *>(ui_->FindWidget(100103));
        title_ = ui_->FindWidget(100111);
        ASSERT_NE(entries_, nullptr);
        ASSERT_NE(title_, nullptr);
        for (const char *name : {"maind", "maing"})
            PutSprite(name, 12, 12, tools::Rgb555(0, 0, 200), tools::Rgb555(0, 0, 200));
        // Two cards to link to: 12 open, 7 closed.
        cards_.Insert(new CBDFicheBaseDoc(CStr(""), nullptr, 12, true, false, CStr("arial"), 16, 0, false));
        // The two cards serve as link targets and are not loaded. The flag after the number says
        // whether a card is open, and that decides whether links to it work.
        cards_.Insert(new CBDFicheBaseDoc(CStr(""), nullptr, 7, false, false, CStr("arial"), 16, 0, false));
    }
    void TearDown() override {
        // The interface goes first, while what the fixture set up for its widgets is still there.
        ui_.reset();
        UiFixture::TearDown();
    }

    // Call this before Read, which hands the card a pointer to this catalogue. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void Texts(const std::vector<tools::CatalogText> &texts) {
        ASSERT_TRUE(tools::WriteCatalog(root_.Path() + "/texts.cat", texts, tools::CatalogEncoding::Ansi));
        ASSERT_TRUE(catalog_.Load("texts.cat"));
    }
    // Declared without a body: the two card classes have different constructors, so each has its
    // own specialisation below.
    template <class Card> std::unique_ptr<Card> Read(const CardFile &file, int32_t id);

    // The root's widgets that a layout made.
    std::vector<CWidgetObjet *> Made() const {
        // The runTime flag tells widgets made by a layout from those of the template. Tests index
        // the result in the order of the card's blocks, so the order of the children matters.
        std::vector<CWidgetObjet *> made;
        for (CWidgetObjet *c = ui_->GetRoot()->FirstChild(); c; c = CWidgetObjet::NextSibling(c))
            if (c->runTime)
                made.push_back(c);
        return made;
    }
    int32_t Width(const char16_t *text) {
        std::unique_ptr<CTextDraw> measure(entries_->CreateTextObject(CWStr(text)));
        GdiSize size{};
        measure->GetTextExtent(size, nullptr);
        return size.cx;
    }
    // Lines and line height of a text in the entries list.
    std::pair<int32_t, int32_t> Measure(const std::string &text) {
        // Measures with the list's own text settings, so lines wrap here just as they do in the
        // list. Expected positions are computed from this and not from fixed pixel numbers.
        std::unique_ptr<CTextBox> box(entries_->CreateTextSprite(CWStr::CWStrFromText(text.c_str())));
        const int32_t lines = box->GetLineCount(nullptr);
        return {lines, box->lineHeight};
    }

    std::unique_ptr<CWidgetInterface> ui_;
    CWidgetStatiqueMultiHyper *entries_ = nullptr;
    CWidgetObjet *title_ = nullptr;
    CCatalog catalog_;
    CObjList cards_;
    // Passed to Load as the saved page and block states. They start empty, so a card takes the
    // state its file gives.
    std::vector<CPageInfos> pageStates_;
    std::vector<CBlocTexteInfos> blockStates_;
};

template <> std::unique_ptr<CBDFicheBaseDoc> PageLayout::Read(const CardFile &file, int32_t id) {
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(file.Write(root_.Path() + "/Doc", id));
    auto card = std::make_unique<CBDFicheBaseDoc>(CStr("Doc\\"), &catalog_, id, true, false, CStr("arial"),
                                                  16, 0, false);
    card->Load(pageStates_, blockStates_);
    return card;
}

template <> std::unique_ptr<CBDFicheBaseJeu> PageLayout::Read(const CardFile &file, int32_t id) {
    EXPECT_TRUE(file.Write(root_.Path() + "/Jeu", id));
    auto card = std::make_unique<CBDFicheBaseJeu>(CStr("Jeu\\"), &catalog_, id, true, false, CStr("arial"),
                                                  16, nullptr, nullptr);
    card->Load(pageStates_, blockStates_);
    // A quest card writes into the journal's own title and list, so it must be given them before
    // ShowPage.
    card->SetWidgets(title_, entries_);
    return card;
}

TEST_F(PageLayout, EncyclopaediaBlocksBecomeHypertextWithButtonsOverTheirLinkWords) {
    Texts({{1, "see @12,2[the old king] now"}, {2, "only @7[closed]"}, {3, "never shown"}});
    CardTextBlock first = Block(1);
    // The list's font size is 16 and 150 percent of it is 24, the size expected below. "Droite"
    // likewise becomes alignment 2.
    first.percent = 150;
    first.shadow7 = true;
    first.horizontal = "Droite";
    CardTextBlock second = Block(2);
    second.top = 320;
    CardTextBlock third = Block(3);
    third.active = false;
    auto card = Read<CBDFicheBaseDoc>(CardFile().Block(first).Block(second).Block(third), 30);
    // The last argument is the layout flag. Given as false, it hides blocks whose links all lead
    // to closed cards; the next test passes true.
    card->ShowPage(1, *ui_, ui_->GetRoot(), &cards_, false);
    EXPECT_EQ(card->currentPage, 1);
    EXPECT_EQ(card->FindPage(1)->seen, 1);

    const std::vector<CWidgetObjet *> made = Made();
    ASSERT_EQ(made.size(), 2u) << "an inactive block gets no widget";
    auto *text = dynamic_cast<CWidgetStatiqueMultiHyper *>(made[0]);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetName(), "Bloc_Texte");
    EXPECT_EQ(text->fontSize, 24);
    EXPECT_EQ(text->alignment, 2);
    EXPECT_EQ(text->shadow, 1);
    EXPECT_EQ(text->GetRect().left, 100);
    EXPECT_EQ(text->GetWidth(), 400);
    EXPECT_TRUE(text->IsVisible());
    // The joined words show as blanks, and the button lies over them.
    EXPECT_EQ(std::u16string(text->GetCaptionObject()->text.Text()), u"see the old king now");
    ASSERT_EQ(text->GetLinks().size(), 1u);
    const CWidgetBouton *button = text->GetLinks()[0].button;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetId(), CWidgetStatiqueMultiHyper::kLinkIdBase);
    EXPECT_EQ(std::u16string(button->GetCaption().Text()), u"the old king");
    // The two numbers of "@12,2[...]" arrive as the link's data: 12 is the open card inserted in
    // SetUp.
    EXPECT_EQ(text->GetLinks()[0].dataA, 12);
    EXPECT_EQ(text->GetLinks()[0].dataB, 2);
    // A block whose only link leads to a closed card is hidden.
    EXPECT_FALSE(made[1]->IsVisible());
    EXPECT_TRUE(dynamic_cast<CWidgetStatiqueMultiHyper *>(made[1])->GetLinks().empty());
}

TEST_F(PageLayout, WithTheLayoutFlagTheEncyclopaediaKeepsABlockOfClosedLinks) {
    Texts({{2, "only @7[closed]"}, {4, "no link at all"}});
    auto card = Read<CBDFicheBaseDoc>(CardFile().Block(Block(2)).Block(Block(4)), 31);
    card->ShowPage(1, *ui_, ui_->GetRoot(), &cards_, true);
    const std::vector<CWidgetObjet *> made = Made();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[0]->IsVisible());
    EXPECT_TRUE(made[1]->IsVisible());
    // The card has no page 9. The call must leave the widgets of page 1 standing and the current
    // page unchanged, not clear the display first.
    card->ShowPage(9, *ui_, ui_->GetRoot(), &cards_, true);
    EXPECT_EQ(Made().size(), 2u) << "a page the card lacks lays out nothing";
    EXPECT_EQ(card->currentPage, 1);
}

TEST_F(PageLayout, PicturesBecomeStaticWidgetsFromTheSpritesFolder) {
    // The picture is 30 by 20, unlike both sizes given to the card, so a widget's size shows where
    // it came from.
    root_.Put("Doc/Sprites/photo.spr",
              tools::RectSprBytes(30, 20, tools::Rgb555(200, 0, 0), tools::Rgb555(0, 0, 0)));
    Texts({});
    // The same sprite is used twice. The flag after the position chooses between a bitmap and an
    // icon, and the icon takes the size given, 40 by 30, instead of the sprite's own.
    auto card = Read<CBDFicheBaseDoc>(CardFile()
                                          .Picture({5, 1, "photo", 10, 20, false, 99, 99})
                                          .Picture({6, 1, "photo", 50, 60, true, 40, 30}),
                                      32);
    card->ShowPage(1, *ui_, ui_->GetRoot(), &cards_, false);
    const std::vector<CWidgetObjet *> made = Made();
    ASSERT_EQ(made.size(), 2u);
    auto *bitmap = dynamic_cast<CWidgetStatique *>(made[0]);
    auto *icon = dynamic_cast<CWidgetStatique *>(made[1]);
    ASSERT_TRUE(bitmap && icon);
    EXPECT_STREQ(bitmap->GetName(), "Bloc_Image");
    EXPECT_EQ(bitmap->GetId(), 5);
    EXPECT_STREQ(bitmap->bitmapName.Text(), "photo");
    EXPECT_NE(bitmap->bitmapSprite, nullptr) << BoxLog();
    EXPECT_EQ(bitmap->GetRect().left, 10);
    EXPECT_STREQ(icon->iconName.Text(), "photo");
    EXPECT_NE(icon->iconSprite, nullptr);
    EXPECT_EQ(icon->GetWidth(), 40);
    EXPECT_EQ(icon->GetHeight(), 30);
}

TEST_F(PageLayout, JournalEntriesKeepTheRoomOfWhatIsNotWrittenYet) {
    // A text of exactly three lines in the list.
    std::string three = "word";
    // Words are added one at a time, so the text stops growing as soon as it wraps onto a third
    // line. The ASSERT after the loop confirms that no line was skipped.
    while (Measure(three).first < 3)
        three += " word";
    ASSERT_EQ(Measure(three).first, 3);
    const auto [one, h] = Measure("Found the key");
    ASSERT_EQ(one, 1);
    Texts({{1000, "The tower"}, {1001, "Found the key"}, {1002, three}, {1003, "Last"}});
    CardTextBlock titleBlock = Block(1000);
    titleBlock.style2 = true;
    CardTextBlock found = Block(1001);
    found.style2 = true;
    CardTextBlock later = Block(1002);
    later.style2 = true;
    // This entry is not written yet. The page must keep its three lines free, so that the entries
    // after it do not move once it is written.
    later.active = false;
    CardTextBlock last = Block(1003);
    last.style2 = true;
    auto card = Read<CBDFicheBaseJeu>(CardFile().Block(titleBlock).Block(found).Block(later).Block(last), 10);
    // The mark changes the bullet's picture: this entry gets "maing" where the unmarked one gets
    // "maind".
    card->FindTextBlock(1003)->marked = 1;
    card->bulletsDisabled = 1;
    // Hidden beforehand, so that finding the list visible proves that ShowPage showed it.
    entries_->Hide();
    card->ShowPage(1, *ui_, ui_->GetRoot(), &cards_, true);

    EXPECT_TRUE(entries_->IsVisible());
    EXPECT_EQ(std::u16string(title_->GetCaption().Text()), u"The tower");
    // One blank line parts the entries, and each line of the unwritten text becomes a row of dots:
    // three lines, three rows.
    EXPECT_EQ(std::u16string(entries_->GetCaption().Text()),
              u"Found the key\n\n..........\n..........\n..........\n\nLast");
    // The title block never gets a bullet; the inactive entry none either.
    const auto &puces = entries_->GetPuces();
    ASSERT_EQ(puces.size(), 2u);
    auto *first = dynamic_cast<CWidgetBouton *>(puces[0].widget);
    auto *second = dynamic_cast<CWidgetBouton *>(puces[1].widget);
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->GetName(), "Puce_bouton");
    EXPECT_EQ(first->GetId(), 1001 + kBulletIdOffset);
    EXPECT_EQ(second->GetId(), 1003 + kBulletIdOffset);
    EXPECT_EQ(first->GetRect().left, 100);
    EXPECT_EQ(first->GetRect().top, 100);
    // The list starts at 100. The first entry takes its one line and a blank one, the unwritten
    // entry three lines and a blank one, so the last bullet lies six line heights down. With a
    // line height of 20 that would be 100 + 40 + 80 = 220.
    EXPECT_EQ(second->GetRect().top, 100 + (1 + 1) * h + (3 + 1) * h)
        << "placed as if the entry were written";
    EXPECT_STREQ(first->pictureNames[0].Text(), "maind");
    EXPECT_STREQ(second->pictureNames[0].Text(), "maing");
    EXPECT_FALSE(first->IsEnabled()) << "not the current quest's card";
    EXPECT_EQ(second->GetRolloverPointer(), 104);
    EXPECT_TRUE(Made().empty()) << "the list is the journal's own widget";

    // Showing the page again replaces the bullets.
    card->bulletsDisabled = 0;
    // The count must stay at two: bullets from the first layout that were left behind would make
    // four.
    card->ShowPage(1, *ui_, ui_->GetRoot(), &cards_, true);
    ASSERT_EQ(entries_->GetPuces().size(), 2u);
    EXPECT_TRUE(entries_->GetPuces()[0].widget->IsEnabled());
}

TEST_F(PageLayout, TheJournalSummaryHidesTheListAndABlockOfClosedLinks) {
    Texts({{1, "to @7[closed]"}, {2, "to @7[closed] and @12[open]"}});
    CardTextBlock second = Block(2);
    second.top = 320;
    second.background = "pic";
    auto card = Read<CBDFicheBaseJeu>(CardFile().Block(Block(1)).Block(second), 99);
    card->ShowPage(1, *ui_, ui_->GetRoot(), &cards_, false);
    EXPECT_FALSE(entries_->IsVisible());
    EXPECT_FALSE(title_->IsVisible());
    const std::vector<CWidgetObjet *> made = Made();
    ASSERT_EQ(made.size(), 2u);
    // The first block has a single link, to closed card 7, and is hidden. The second also links to
    // open card 12, and one open link is enough to keep it visible.
    EXPECT_FALSE(made[0]->IsVisible());
    EXPECT_TRUE(made[1]->IsVisible());
    auto *open = dynamic_cast<CWidgetStatiqueMultiHyper *>(made[1]);
    ASSERT_EQ(open->GetLinks().size(), 1u);
    // The closed link holds number 0 although it gets no entry in the list, so the open one keeps
    // number 1.
    EXPECT_EQ(open->GetLinks()[0].id, 1) << "numbered among all links, the closed ones too";
    EXPECT_EQ(open->shadow, 0);
    EXPECT_STREQ(open->bitmapName.Text(), "") << "the journal's blocks have no background";
}

TEST_F(PageLayout, AskingTheMarkOfAMissingBlockIsFatalAfterAWarning) {
    Texts({});
    auto card = Read<CBDFicheBaseJeu>(CardFile().Block(Block(1)), 11);
    std::string text;
    try {
        // The card holds block 1 alone, so 55 is missing. If nothing is thrown, text stays empty
        // and the comparison below fails.
        card->FindPage(1)->GetBlocTexteFlag(55);
    } catch (const std::domain_error &error) {
        text = error.what();
    }
    EXPECT_EQ(text, "CBDPage::GetBlocTexteFlag - bloctexte : 55 inexistant !");
    // The message must reach the log as well as the exception, so both are checked.
    EXPECT_NE(BoxLog().find("bloctexte : 55 inexistant"), std::string::npos) << BoxLog();
}

} // namespace
