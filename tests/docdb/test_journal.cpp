// The game journal as a screen: its quest cards and their bullets, entries written while it is
// hidden and shown when it opens again, the bullet that asks for an entry's scene, the close
// button, and its save section read back (scene records kept, refused ones deleted, a cut section
// never read past its end).
#include "app/app_settings.h"
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "docdb/int_base_jeu.h"

#include "framework/utf8.h"
#include "framework/folders.h"
#include "framework/save_archive.h"
#include "tests/support/save_fixture.h"
#include "tools/catalog_writer.h"
#include "tools/docdb_writer.h"
#include "ui/button.h"
#include "ui/slider.h"
#include "ui/statique_multi.h"
#include "ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tools::CardFile;
using tools::CardTextBlock;

// Both indexes below name this card after SOMMAIRE, so the one file written for it in SetUp serves
// both sides of the game.
constexpr int32_t kSummary = 99;

// The game gives its catalogue path with backslashes. They are turned into slashes so that the
// path can be joined to the temporary root and its folders created there.
std::string CatalogsFolder(const std::string &root) {
    CStr catalogs;
    GetCatalogsPath(catalogs);
    std::string path(catalogs.Text());
    std::replace(path.begin(), path.end(), '\\', '/');
    return root + "/" + path;
}

// The block number is part of the text, so a test can look for one entry inside the whole list's
// caption: 1205 gives "Entry 1205 of the journal, ...".
std::string EntryText(int32_t block) {
    return "Entry " + std::to_string(block) + " of the journal, long enough to wrap once.";
}

// Fixture with a small game folder: two indexes, a summary, ten quest cards, their catalogue and
// the journal's template. Numbers follow one scheme: a card's title is block card * 100 and its
// entries are card * 100 + 1 to card * 100 + 9, so entry 7 of card 12 is block 1207. Texts, cards
// and expectations all rely on it.
class Journal : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        savedWidth_ = DisplayWidth;
        // The cards are written under BaseJeu/800x600, so the display width is set to match. It is
        // a global, hence the saved value that TearDown puts back.
        DisplayWidth = 800;
        fs::create_directories(fs::path(root_.Path()) / "Saves" / "USER00");
        // This index serves the side built with paladin false, whose quest n is card 10 + n;
        // indexch.txt serves the other side, where quest n is card n. The cards start closed, and
        // tests check that an entry opens them.
        root_.Put("BaseJeu/indexce.txt", "SOMMAIRE 99\nFICHE 10 1 0\nFICHE 11 1 0\nFICHE 12 1 0\n"
                                         "FICHE 13 1 0\nFICHE 14 1 0\n");
        root_.Put("BaseJeu/indexch.txt", "SOMMAIRE 99 FICHE 0 1 0 FICHE 1 1 0 FICHE 2 1 0 FICHE 3 1 0 "
                                         "FICHE 4 1 0\n");
        std::vector<tools::CatalogText> texts = {{9900, "Journal"}, {9901, "@12[The third quest]"}};
        // Every card starts with all its entries inactive, though the catalogue already holds
        // their texts. What a page shows therefore depends on the entries a test activates.
        for (int32_t card : {0, 1, 2, 3, 4, 10, 11, 12, 13, 14}) {
            WriteQuestCard(card, {});
            texts.push_back({card * 100, "Quest " + std::to_string(card)});
            for (int32_t n = 1; n <= 9; ++n)
                texts.push_back({card * 100 + n, EntryText(card * 100 + n)});
        }
        CardTextBlock title;
        title.id = 9900;
        CardTextBlock link;
        link.id = 9901;
        link.top = 100;
        ASSERT_TRUE(CardFile().Block(title).Block(link).Write(root_.Path() + "/BaseJeu/800x600", kSummary));
        fs::create_directories(CatalogsFolder(root_.Path()));
        ASSERT_TRUE(tools::WriteCatalog(CatalogsFolder(root_.Path()) + "/bjeu.cat", texts,
                                        tools::CatalogEncoding::Ansi));
        // The list "entries" names the slider "ascenseur" as its scroll bar, so the two names must
        // stay equal. The scroll test depends on that link, and the close test on the button
        // "fermer".
        PutTemplate("c8bje",
                    {"MAIN c8bje 0 0 800 600", "STATIQUE sceau 100100 10 10 20 20",
                     "STATIQUE plume 100101 770 10 20 20",
                     "STATIQUE titre 100111 70 40 660 44 TEXTE 0 120 30 20 arial 24 0 1 0 0 0 0 1 0 0 1 0 2",
                     "STATIQUE image 100112 352 96 256 192",
                     "SLIDER ascenseur 100115 318 116 16 88 PARAMS 1 1 1 1 0 1",
                     "STATIQUEMULTIHYPER entrees 100103 60 100 250 120 TEXTE 0 60 40 20 arial 16 0 0 0 0 0 0 1 0 0 "
                     "0 4 PARAMS 0 1 ASCENSEUR ascenseur",
                     "BOUTON precedent 100105 316 540 30 30 BITMAPS pic pic pic",
                     "BOUTON suivant 100106 448 540 30 30 BITMAPS pic pic pic",
                     "BOUTON haut 100107 382 540 30 30 BITMAPS pic pic pic",
                     "BOUTON retour 100108 60 540 30 30 BITMAPS pic pic pic",
                     "BOUTON avance 100109 104 540 30 30 BITMAPS pic pic pic",
                     "BOUTON fermer 100110 704 540 30 30 BITMAPS pic pic pic", "END"});
        // The bullets use these two pictures, so they must exist before a quest card is laid out.
        for (const char *name : {"maind", "maing"})
            PutSprite(name, 12, 12, tools::Rgb555(0, 0, 200), tools::Rgb555(0, 0, 200));
    }
    // A test stopped by a failed ASSERT can leave its save archive open, so it is closed here
    // before the fixture takes the rest down.
    void TearDown() override {
        CloseCurrentSave();
        DisplayWidth = savedWidth_;
        UiFixture::TearDown();
    }

    // A quest card: its title (which never opens the card), then nine entries with bullets,
    // inactive except those given.
    void WriteQuestCard(int32_t card, const std::vector<int32_t> &activeEntries) {
        CardFile file;
        CardTextBlock title;
        title.id = card * 100;
        title.active = false;
        file.Block(title);
        for (int32_t n = 1; n <= 9; ++n) {
            CardTextBlock entry;
            entry.id = card * 100 + n;
            entry.style2 = true;
            // The numbers given are those within the card, not block ids: {2} for card 12 makes
            // block 1202 active.
            entry.active = std::find(activeEntries.begin(), activeEntries.end(), n) != activeEntries.end();
            file.Block(entry);
        }
        // Writing a card again replaces its file. A journal already built does not notice, since
        // it reads its cards when it is built; the next one does.
        ASSERT_TRUE(file.Write(root_.Path() + "/BaseJeu/800x600", card));
    }

    // The journal of the side, without the fades (which need the display), as the game runs it:
    // a modeless task, hidden.
    std::unique_ptr<CIntBaseJeu> Running(bool paladin = false) {
        auto journal = std::make_unique<CIntBaseJeu>("BaseJeu\\", paladin, "arial", 16, false, false);
        journal->RunModeless();
        journal->Hide();
        return journal;
    }

    // Builds a scene record in which the event and the two names vary. The other fields get fixed
    // values that mostly differ from one another, so that a field read back from the wrong place
    // is likely to show.
    static std::unique_ptr<CBJInfo> Scene(int32_t event, const char *player, const char *character) {
        auto record = std::make_unique<CBJInfo>(event, 2);
        record->playerId = 7;
        record->playerName = CStr(player);
        record->characterId = 40;
        record->characterName = CStr(character);
        record->quest = 2;
        record->chapter = 1;
        record->area = 5;
        record->module = 3;
        record->playerFrame.SetPosition(CFrame3D::WorldFrame(), Vec3(1.5f, 0.0f, -2.0f));
        return record;
    }

    // Copies each UTF-16 unit into one byte, which is right for the ASCII texts of these tests and
    // no others. A null text gives an empty string.
    static std::string Utf8(const CWStr &text) {
        std::string out;
        for (const char16_t *c = text.Text(); c && *c; ++c)
            out += static_cast<char>(*c);
        return out;
    }

    // The bullet of the entry on the shown quest card, or null.
    static CWidgetBouton *Bullet(CIntBaseJeu &journal, int32_t block) {
        // A bullet's widget id is its block id plus kBulletIdOffset. Null comes back for an entry
        // not yet written as well as for one of a card that is not on show.
        for (const auto &puce : journal.GetEntriesWidget()->GetPuces())
            if (puce.widget->GetId() == block + kBulletIdOffset)
                return dynamic_cast<CWidgetBouton *>(puce.widget);
        return nullptr;
    }

    // A fatal error reaches the tests as std::domain_error. Its message is returned, and an empty
    // string means that f ended normally; other exceptions pass through and fail the test.
    template <class F> static std::string FatalText(F f) {
        try {
            f();
        } catch (const std::domain_error &error) {
            return error.what();
        }
        return "";
    }

    int32_t savedWidth_ = 0;
};

TEST_F(Journal, SetQuestLeavesOnlyTheQuestsOwnBulletsEnabled) {
    auto journal = Running();
    // The arguments are the entry's number and its quest: 1 and 0 write block 1001 on card 10, 1
    // and 2 write block 1201 on card 12.
    journal->ActivateTextBlock(1, 0, true, nullptr);
    journal->ActivateTextBlock(1, 2, true, nullptr);
    journal->SetQuest(2);
    for (int32_t card = 10; card <= 14; ++card)
        EXPECT_EQ(journal->FindFiche(card)->bulletsDisabled, card == 12 ? 0 : 1) << card;
    journal->Show();
    journal->ShowFiche(10, 1, true);
    ASSERT_NE(Bullet(*journal, 1001), nullptr);
    // The bullet of another quest's card is still made but cannot be clicked, unlike an unwritten
    // entry, which gets no bullet at all.
    EXPECT_FALSE(Bullet(*journal, 1001)->IsEnabled()) << "an earlier quest's entry";
    journal->ShowFiche(12, 1, true);
    ASSERT_NE(Bullet(*journal, 1201), nullptr);
    EXPECT_TRUE(Bullet(*journal, 1201)->IsEnabled());
    EXPECT_EQ(Bullet(*journal, 1202), nullptr) << "an entry not written yet has no bullet";
}

// Entry 7 of quest 2 lands on a different card for each side: (10 + 2) * 100 + 7 = 1207 on card
// 12, or 2 * 100 + 7 = 207 on card 2.
TEST_F(Journal, AnEntryOfAQuestOpensItsBlockOnTheSidesQuestCard) {
    struct Case {
        bool paladin;
        int32_t block, card;
    } cases[] = {{false, 1207, 12}, {true, 207, 2}};
    for (const Case &c : cases) {
        auto journal = Running(c.paladin);
        EXPECT_FALSE(journal->IsFicheActive(c.card));
        auto record = Scene(31, "Bran", "Elder");
        // The record is moved into the journal below, so its address is kept to prove that the
        // block holds this same object and not a copy.
        const CBJInfo *kept = record.get();
        EXPECT_TRUE(journal->ActivateTextBlock(7, 2, true, std::move(record)));
        ASSERT_NE(journal->FindBlocTexte(c.block), nullptr) << "every card is read when the journal is built";
        EXPECT_EQ(journal->FindBlocTexte(c.block)->active, 1);
        EXPECT_EQ(journal->FindBlocTexte(c.block)->record.get(), kept);
        EXPECT_TRUE(journal->IsFicheActive(c.card));
        EXPECT_EQ(journal->FindTextBlock(c.block), nullptr) << "nothing waits";
    }
}

TEST_F(Journal, ReopeningLaysThePageOutAgainWithTheScrollBarAtTheTop) {
    auto journal = Running();
    for (int32_t n : {1, 2, 3, 4})
        journal->ActivateTextBlock(n, 2, true, nullptr);
    journal->Show();
    journal->ShowFiche(12, 1, true);
    CWidgetStatiqueMultiHyper *entries = journal->GetEntriesWidget();
    ASSERT_NE(entries->GetScrollBar(), nullptr);
    EXPECT_EQ(Utf8(journal->GetTitleWidget()->GetCaption()), "Quest 12");
    // Entry 5 is not written yet, so its text must be missing here. Without this check, finding it
    // after the reopening would prove nothing.
    EXPECT_EQ(Utf8(entries->GetCaption()).find(EntryText(1205)), std::string::npos);
    journal->Run(); // the list's scroll range follows its text
    entries->SetScrollPos(3);
    EXPECT_EQ(entries->GetScrollBar()->GetValue(), 3);
    journal->Hide();

    // Written while the journal is hidden.
    journal->ActivateTextBlock(5, 2, true, nullptr);
    journal->Show();
    EXPECT_EQ(journal->GetCurrentFiche(), 12);
    EXPECT_NE(Utf8(entries->GetCaption()).find(EntryText(1205)), std::string::npos) << "laid out again";
    EXPECT_NE(Bullet(*journal, 1205), nullptr);
    // The list has a new text since the last run, so it must run once more before its scroll bar
    // is read. The value expected is 1, the start of the range, and not the 3 set before.
    journal->Run();
    EXPECT_EQ(entries->GetScrollBar()->GetValue(), 1) << "the list starts at its top";
}

TEST_F(Journal, ABulletsClickAsksForItsEntrysScene) {
    auto journal = Running();
    // Makes card 12 the current quest's card, whose bullets are enabled.
    journal->SetQuest(2);
    auto record = Scene(31, "Bran", "Elder");
    const CBJInfo *kept = record.get();
    journal->ActivateTextBlock(7, 2, true, std::move(record));
    journal->ActivateTextBlock(8, 2, true, nullptr);
    journal->Show();
    journal->ShowFiche(12, 1, true);
    ASSERT_NE(Bullet(*journal, 1208), nullptr);
    // An entry without a scene asks for nothing.
    journal->OnNotify(Bullet(*journal, 1208), kNotifyClick, 0, 0);
    EXPECT_EQ(journal->GetSceneToReplay(), nullptr);
    ASSERT_NE(Bullet(*journal, 1207), nullptr);
    journal->OnNotify(Bullet(*journal, 1207), kNotifyClick, 0, 0);
    // The journal hands out a pointer to the record that the block still owns. Clearing the
    // request drops the pointer and leaves the record in place, so the scene can be asked for
    // again.
    EXPECT_EQ(journal->GetSceneToReplay(), kept);
    journal->ClearSceneToReplay();
    EXPECT_EQ(journal->GetSceneToReplay(), nullptr);
    EXPECT_EQ(journal->FindBlocTexte(1207)->record.get(), kept) << "cleared, not deleted";
}

// Closing takes two stages: the click only marks the journal as closing, and the next OnStep turns
// that mark into a quit request. TakeQuitRequest clears what it reads, so a second call gives
// false.
TEST_F(Journal, TheCloseButtonRaisesTheCloseRequestOnTheNextStep) {
    auto journal = Running();
    journal->Show();
    journal->OnNotify(journal->GetButton(CIntBD::kCloseId), kNotifyClick, 0, 0);
    EXPECT_TRUE(journal->IsClosing());
    EXPECT_FALSE(journal->TakeQuitRequest());
    EXPECT_EQ(journal->OnStep(), 1);
    EXPECT_FALSE(journal->IsClosing());
    EXPECT_TRUE(journal->TakeQuitRequest());
    EXPECT_FALSE(journal->TakeQuitRequest());
}

TEST_F(Journal, TheSaveSectionKeepsEveryScenesRecordWithItsNames) {
    {
        // Four kinds of entry go into the save: a scene with both names (1207), one with an empty
        // name (1403), one for a block that no card holds (1260) and an entry without a scene
        // (1404). The journal is destroyed at the end of this scope, so what is checked later
        // comes from the file.
        auto journal = Running();
        journal->ActivateTextBlock(7, 2, true, Scene(31, "Bran of the Hills", "the old Elder"));
        journal->ActivateTextBlock(3, 4, true, Scene(32, "Bran", ""));
        journal->ActivateTextBlock(60, 2, true, Scene(33, "Nobody Here", "No One")); // no card holds 1260
        journal->ActivateTextBlock(4, 4, true, nullptr);
        journal->Show();
        // Showing the page marks it as seen, which the save must keep. Card 13 is not shown and
        // serves as the counterpart.
        journal->ShowFiche(12, 1, true);
        ASSERT_TRUE(test_support::BeginGameSave(5));
        ASSERT_TRUE(journal->Save());
        ASSERT_TRUE(CloseSaveArchive());
    }
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 5, 'C', false));
    auto journal = Running();
    EXPECT_TRUE(journal->Restore());
    CloseCurrentSave();
    const CBDBlocTexte *first = journal->FindBlocTexte(1207);
    ASSERT_TRUE(first && first->active && first->record);
    EXPECT_EQ(first->record->id, 31);
    EXPECT_EQ(first->record->key, 2);
    EXPECT_STREQ(first->record->playerName.Text(), "Bran of the Hills");
    EXPECT_STREQ(first->record->characterName.Text(), "the old Elder");
    EXPECT_EQ(first->record->module, 3);
    const CBDBlocTexte *second = journal->FindBlocTexte(1403);
    ASSERT_TRUE(second && second->active && second->record);
    EXPECT_EQ(second->record->id, 32);
    EXPECT_TRUE(journal->FindBlocTexte(1404)->active);
    EXPECT_EQ(journal->FindBlocTexte(1404)->record, nullptr);
    // With no card to take it, the state of block 1260 stays in the journal's waiting list, and
    // its record must survive the save there too.
    const CBlocTexteInfos *waiting = journal->FindTextBlock(1260);
    ASSERT_TRUE(waiting && waiting->record);
    EXPECT_STREQ(waiting->record->playerName.Text(), "Nobody Here");
    EXPECT_STREQ(waiting->record->characterName.Text(), "No One");
    EXPECT_TRUE(journal->FindFichePage(12, 1)->seen);
    EXPECT_FALSE(journal->FindFichePage(13, 1)->seen);
    EXPECT_TRUE(journal->IsFicheActive(12));
    EXPECT_FALSE(journal->IsFicheActive(11));
}

TEST_F(Journal, RestoringABlockThatAlreadyHasItsStateDeletesTheRestoredRecord) {
    {
        auto journal = Running();
        journal->ActivateTextBlock(2, 2, true, Scene(31, "Bran", "Elder"));
        ASSERT_TRUE(test_support::BeginGameSave(5));
        ASSERT_TRUE(journal->Save());
        ASSERT_TRUE(CloseSaveArchive());
    }
    // Since then the card's file opens the entry itself.
    WriteQuestCard(12, {2});
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 5, 'C', false));
    auto journal = Running();
    ASSERT_TRUE(journal->FindBlocTexte(1202)->active);
    // Refusing the saved record is no error: the restore still succeeds, and the state is not left
    // waiting either.
    EXPECT_TRUE(journal->Restore());
    CloseCurrentSave();
    EXPECT_TRUE(journal->FindBlocTexte(1202)->active);
    EXPECT_EQ(journal->FindBlocTexte(1202)->record, nullptr) << "the block keeps its own record";
    EXPECT_EQ(journal->FindTextBlock(1202), nullptr);
}

// Cuts a real save at each length from the start of the section to the end of the file and
// restores each piece. A cut may be refused on opening, end in a fatal message or give a warning;
// the uncut file must leave the log empty.
TEST_F(Journal, ASectionCutAtAnyLengthIsReadUpToItsCutOrRefused) {
    {
        auto journal = Running();
        journal->ActivateTextBlock(7, 2, true, Scene(31, "Bran of the Hills", "the old Elder"));
        journal->ActivateTextBlock(60, 2, true, Scene(33, "Nobody", "No One"));
        journal->SetPageSeen(12, 4, true);
        ASSERT_TRUE(test_support::BeginGameSave(5));
        ASSERT_TRUE(journal->Save());
        ASSERT_TRUE(CloseSaveArchive());
    }
    const std::string whole = test_support::GameSaveText(root_, 5);
    const size_t section = whole.find("[BJeu]");
    ASSERT_NE(section, std::string::npos);
    // The cut copies go into another slot's file, so the save of slot 5 stays whole.
    const fs::path file = fs::path(root_.Path()) / "Saves" / "USER00" / "G06C.SAV";
    const std::string warning =
        // The slot is the one the save's header names (this copy of slot 5 lies in slot 6's file).
        "CIntBaseJeu::Restore(): archive corrompue\n(section 'BJeu' incompl\xE8te)\nSaves\\USER00\\G06C.SAV, emplacement 5";
    int32_t warned = 0, fatal = 0;
    for (size_t length = section; length <= whole.size(); ++length) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // written out and closed before the archive is opened.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        if (!OpenSaveArchive("Saves\\", 0, 6, 'C', false))
            continue;
        // Each length logs to a file of its own, removed after reading, so that a warning cannot
        // be counted again for the next length. The usual log is set back before anything is
        // checked.
        host::SetBoxLog(root_.Path() + "/cut.log");
        auto journal = std::make_unique<CIntBaseJeu>("BaseJeu\\", false, "arial", 16, false, false);
        const std::string text = FatalText([&] { journal->Restore(); });
        CloseCurrentSave();
        host::SetBoxLog(root_.Path() + "/box.log");
        std::ifstream in(root_.Path() + "/cut.log", std::ios::binary);
        // If nothing was logged there may be no file. Reading from the unopened stream then gives
        // an empty string, which is what the uncut save is expected to show.
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(root_.Path() + "/cut.log");
        if (!text.empty()) {
            ++fatal;
            // A damaged section, or a card id cut short that the index does not name.
            EXPECT_TRUE(text.rfind("CIntBaseJeu::Restore(): archive corrompue\n", 0) == 0 ||
                        text.rfind("CIntBaseJeu::Restore(): la sauvegarde nomme la fiche ", 0) == 0)
                << length << text;
        } else if (log.find(AnsiToUtf8(warning.c_str())) != std::string::npos) {
            // The expected warning holds an 8-bit accented letter while the log is searched as
            // UTF-8, hence the conversion in the condition above.
            ++warned;
        }
        if (length == whole.size()) {
            EXPECT_EQ(log, "") << "the whole section";
        }
    }
    // The section's own line cut: not found; an object cut inside: reported.
    EXPECT_GT(fatal, 0);
    // Keeps the loop from passing without having tested much: more than half of the section's
    // lengths must end in the warning. For a section of 400 bytes, that means at least 201.
    EXPECT_GT(warned, static_cast<int32_t>(whole.size() - section) / 2);
}

} // namespace
