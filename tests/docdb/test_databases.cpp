// The encyclopaedia's and the journal's state: their index files, card activity, the journal's
// entries and quest cards, the scene request, and the two save sections read back.
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"

#include "framework/save_archive.h"
#include "tests/support/save_fixture.h"
#include "tests/support/test_support.h"
#include "tools/docdb_writer.h"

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

// googletest builds a fresh fixture for every test, so each one starts from its own data folder
// with the small indexes of SetUp and may overwrite or remove files without disturbing the others.
// The databases read their files on construction, so a test that changes an index has to do it
// before calling Doc or Jeu.
class Databases : public ::testing::Test {
protected:
    void SetUp() override {
        // User 0's saves go to Saves\USER00, the folder the error texts below spell out, so it has
        // to exist before a test writes a slot.
        std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
        // The celte encyclopaedia. A FICHE line holds the card's id, its active flag and flag2.
        // Card 10 shares its id with the theme declared just before and becomes that theme's main
        // card; card 11 starts inactive, card 12 active.
        root_.Put("BaseDoc/indexce.txt", "// celte articles\nSOMMAIRE 1\nINDEX 2\nTHEME 10\nFICHE 10 1 0\n"
                                         "FICHE 11 0 0\nFICHE 12 1 0\n");
        // The paladin encyclopaedia shares ids 1 and 2 with the celte one but has card 30, which
        // the celte index lacks. The test of foreign saves relies on that difference.
        root_.Put("BaseDoc/indexch.txt", "SOMMAIRE 1 INDEX 2 THEME 3 FICHE 30 1 1\n");
        // Quest q is card 10 + q on the celte side and card q on the paladin side, so quest 2 is
        // card 12 here and card 2 in the file below.
        root_.Put("BaseJeu/indexce.txt",
                  "SOMMAIRE 99\nFICHE 10 1 0\nFICHE 11 1 0\nFICHE 12 1 0\nFICHE 13 1 0\n"
                  "FICHE 14 1 0\n");
        // The summary is 98 here and 99 on the celte side, so a save of one side names a card the
        // other side's index does not have.
        root_.Put("BaseJeu/indexch.txt",
                  "SOMMAIRE 98\nFICHE 0 1 0 FICHE 1 1 0 FICHE 2 1 0 FICHE 3 1 0 FICHE 4 1 0\n");
        // The summaries' card files, which the databases require.
        for (const char *summary : {"BaseDoc/640x480/fic_1.txt", "BaseJeu/640x480/fic_99.txt",
                                    "BaseJeu/640x480/fic_98.txt"})
            root_.Put(summary, "");
    }

    // Every call builds a new object from the files as they are at that moment, which lets a test
    // save one database and restore into another. With allActive, a card the index marks inactive,
    // such as 11, counts as active.
    static std::unique_ptr<CIntBaseDoc> Doc(bool paladin, bool allActive = false) {
        return std::make_unique<CIntBaseDoc>("BaseDoc\\", paladin, "Arial", 12, true, allActive);
    }
    static std::unique_ptr<CIntBaseJeu> Jeu(bool paladin) {
        return std::make_unique<CIntBaseJeu>("BaseJeu\\", paladin, "Arial", 12, true, false);
    }

    // Writes both sections into slot 5 and opens the save again for reading.
    static void SaveBoth(const CIntBaseDoc &doc, const CIntBaseJeu &jeu) {
        // A failing ASSERT leaves this helper but not the test that called it. When all goes well
        // the archive stays open for reading, so the caller must end with CloseCurrentSave.
        ASSERT_TRUE(test_support::BeginGameSave(5));
        ASSERT_TRUE(doc.Save());
        ASSERT_TRUE(jeu.Save());
        // The written archive has to be closed before the same slot is opened for reading.
        ASSERT_TRUE(CloseSaveArchive());
        ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 5, 'C', false));
    }

    // The fatal text raised by `f`, or "" when it returned.
    template <class F> static std::string FatalText(F f) {
        // Only std::domain_error, the type that carries the fatal texts, is turned into a string.
        // An exception of another type passes through and fails the test.
        try {
            f();
        } catch (const std::domain_error &error) {
            return error.what();
        }
        return "";
    }

    // As a member, the folder exists before SetUp runs and outlives the body of the test.
    test_support::DataRootFolder root_{"tbo_databases"};
};

TEST_F(Databases, EncyclopaediaIndexNamesCardsThemesAndActivity) {
    auto doc = Doc(false);
    // Five cards from three FICHE lines: the summary 1 and the index 2 count as cards too, next to
    // 10, 11 and 12.
    ASSERT_EQ(doc->Fiches().GetCount(), 5);
    EXPECT_EQ(doc->GetSummaryFiche(), 1);
    EXPECT_EQ(doc->GetIndexFiche(), 2);
    ASSERT_EQ(doc->Themes().GetCount(), 1);
    EXPECT_EQ(doc->Themes().GetHead()->id, 10);
    EXPECT_EQ(static_cast<CBDTheme *>(doc->Themes().GetHead())->mainFiche, 10);
    EXPECT_TRUE(doc->IsFicheActive(10));
    EXPECT_FALSE(doc->IsFicheActive(11));
    EXPECT_EQ(static_cast<CBDFicheBaseDoc *>(doc->FindFiche(12))->themeId, 10);
    // Card 12 belongs to theme 10 without being its main card, so themeMain stays 0.
    EXPECT_EQ(static_cast<CBDFicheBaseDoc *>(doc->FindFiche(12))->themeMain, 0);
    // The temporary database lives until the end of the full expression, long enough for the
    // query.
    EXPECT_TRUE(Doc(false, true)->IsFicheActive(11));
    // The paladin side reads its own file; tokens need not stand on lines of their own.
    auto paladin = Doc(true);
    ASSERT_EQ(paladin->Fiches().GetCount(), 3);
    EXPECT_EQ(paladin->FindFiche(30)->flag2, 1);
    // The result tells a known card from an unknown one: non-null for 11, null for 77, which is
    // not in the index.
    ASSERT_NE(doc->SetFicheActive(11, true), nullptr);
    EXPECT_TRUE(doc->IsFicheActive(11));
    EXPECT_EQ(doc->SetFicheActive(77, true), nullptr);
}

TEST_F(Databases, DamagedOrMissingIndexIsAClearError) {
    // In turn: a keyword without its number, a FICHE with two of its three values, a word in place
    // of an id, and a number beyond the 32-bit range (99999999999 against 2147483647).
    const char *cases[] = {"SOMMAIRE\n", "FICHE 10 1\n", "FICHE ten 1 0\n", "INDEX 99999999999\n"};
    for (const char *text : cases) {
        root_.Put("BaseDoc/indexce.txt", text);
        EXPECT_NE(FatalText([] { Doc(false); }).find("index"), std::string::npos) << text;
    }
    // The celte index is left alone; the paladin journal reads indexch.txt, so this is the file
    // whose absence it must report.
    std::filesystem::remove(std::filesystem::path(root_.Path()) / "BaseJeu" / "indexch.txt");
    EXPECT_NE(FatalText([] { Jeu(true); }).find("indexch.txt"), std::string::npos);
}

TEST_F(Databases, IndexFlagsAreReadWithTheToolkitsBooleanRule) {
    // Only "1", "True" and "Vrai" are true: other numbers and words are false, as in card files.
    const struct {
        const char *flags;
        bool active;
        bool flag2;
    } cases[] = {{"1 0", true, false},     {"2 1", false, true},      {"0 2", false, false},
                 {"-1 True", false, true}, {"Vrai 0", true, false},   {"True Vrai", true, true},
                 {"Faux True", false, true}};
    // The summaries keep the numbers 1 and 99 because SetUp wrote card files for those; another
    // number would fail before any flag was looked at.
    std::string doc = "SOMMAIRE 1\nINDEX 2\nTHEME 10\n", jeu = "SOMMAIRE 99\n";
    for (size_t k = 0; k < std::size(cases); ++k) {
        // Case k becomes card 10 + k: the first gives "FICHE 10 1 0", the last "FICHE 16 Faux
        // True".
        const std::string line = "FICHE " + std::to_string(10 + k) + " " + cases[k].flags + "\n";
        doc += line;
        jeu += line;
    }
    root_.Put("BaseDoc/indexce.txt", doc);
    root_.Put("BaseJeu/indexce.txt", jeu);
    // Both kinds of database are checked through their common base, since the same FICHE lines
    // must give the same flags in each.
    std::unique_ptr<CIntBD> databases[] = {Doc(false), Jeu(false)};
    for (const auto &database : databases)
        for (size_t k = 0; k < std::size(cases); ++k) {
            const CBDFiche *card = database->FindFiche(static_cast<int32_t>(10 + k));
            ASSERT_NE(card, nullptr) << cases[k].flags;
            EXPECT_EQ(card->active, cases[k].active ? 1 : 0) << cases[k].flags;
            EXPECT_EQ(card->flag2, cases[k].flag2 ? 1 : 0) << cases[k].flags;
        }
}

TEST_F(Databases, AJournalIndexWithoutItsSummaryIsAnErrorNamingTheFile) {
    // The quest cards are still there; the SOMMAIRE line is the one thing taken away.
    root_.Put("BaseJeu/indexch.txt", "FICHE 0 1 0\nFICHE 1 1 0\n");
    EXPECT_EQ(FatalText([] { Jeu(true); }), "BaseJeu\\indexch.txt: ligne SOMMAIRE absente");
}

TEST_F(Databases, AnIndexLackingItsSummaryOrIndexLineOrItsSummarysFileIsAnErrorNamingTheIndex) {
    // The first two cases leave out one required line. The third names summary 7, for which SetUp
    // wrote no card file. The last shows that a negative number is read as a number and fails on
    // its file, fic_-1.txt. The journal case has no INDEX line because a journal index loads
    // without one.
    const struct {
        bool journal;
        std::string index;
        const char *error;
    } cases[] = {
        {false, tools::IndexFile().Index(2).Theme(10).Fiche(10, true).Text(),
         "BaseDoc\\indexce.txt: ligne SOMMAIRE absente"},
        {false, tools::IndexFile().Summary(1).Theme(10).Fiche(10, true).Text(),
         "BaseDoc\\indexce.txt: ligne INDEX absente"},
        {false, tools::IndexFile().Summary(7).Index(2).Theme(10).Fiche(10, true).Text(),
         "BaseDoc\\indexce.txt: la fiche sommaire 7 n'a pas de fichier (BaseDoc\\640x480\\fic_7.txt)"},
        {true, tools::IndexFile().Summary(-1).Fiche(10, true).Text(),
         "BaseJeu\\indexce.txt: la fiche sommaire -1 n'a pas de fichier (BaseJeu\\640x480\\fic_-1.txt)"},
    };
    for (const auto &c : cases) {
        root_.Put(c.journal ? "BaseJeu/indexce.txt" : "BaseDoc/indexce.txt", c.index);
        // The casts to void give both branches of the conditional the same type, as Doc and Jeu
        // return different pointer types. The database is destroyed at once; only the error text
        // matters.
        EXPECT_EQ(FatalText([&] { c.journal ? (void)Jeu(false) : (void)Doc(false); }), c.error) << c.index;
    }
}

TEST_F(Databases, AnEncyclopaediaIndexCutAnywhereLoadsWholeOrIsAnErrorNamingIt) {
    // Summary 15 needs a card file of its own, or the longer cuts would fail for want of it
    // instead of loading.
    root_.Put("BaseDoc/640x480/fic_15.txt", "");
    const std::string whole =
        tools::IndexFile().Summary(15).Index(2).Theme(10).Fiche(10, true).Fiche(11, false).Text();
    // Strict prefixes only, from the empty file to the text less its last character. The cuts that
    // load are those that kept both the summary and the index line.
    for (size_t length = 0; length < whole.size(); ++length) {
        root_.Put("BaseDoc/indexce.txt", whole.substr(0, length));
        try {
            auto doc = Doc(false);
            // What loads names the summary and the index, so that opening it and restoring a save
            // find both.
            EXPECT_EQ(doc->GetSummaryFiche(), 15) << length;
            EXPECT_EQ(doc->GetIndexFiche(), 2) << length;
        } catch (const std::domain_error &error) {
            EXPECT_NE(std::string(error.what()).find("BaseDoc\\indexce.txt"), std::string::npos)
                << length << ": " << error.what();
        }
    }
}

TEST_F(Databases, JournalEntryIdsFollowTheQuestCardOfTheSide) {
    struct Case {
        bool paladin;
        int32_t quest;
        // The id is card * 100 + entry. Entry 5 of quest 2 is 12 * 100 + 5 = 1205 on the celte
        // side and 2 * 100 + 5 = 205 on the paladin side. Quest -1 has no card, so the entry's
        // number stands alone: 5 on both sides.
        int32_t block;
    } cases[] = {{false, 2, 1205}, {true, 2, 205}, {false, -1, 5}, {true, -1, 5}};
    for (const Case &c : cases) {
        auto jeu = Jeu(c.paladin);
        EXPECT_TRUE(jeu->ActivateTextBlock(5, c.quest, true, std::make_unique<CBJInfo>(1, 2)));
        ASSERT_NE(jeu->FindTextBlock(c.block), nullptr) << c.block;
        EXPECT_EQ(jeu->FindTextBlock(c.block)->active, 1);
        // The same state again changes nothing and drops the new record.
        EXPECT_FALSE(jeu->ActivateTextBlock(5, c.quest, true, std::make_unique<CBJInfo>(3, 4)));
        // Still the first record, built with id 1, and not the second one with id 3.
        EXPECT_EQ(jeu->FindTextBlock(c.block)->record->id, 1);
    }
}

TEST_F(Databases, QuestCardBecomesActiveWithItsFirstEntry) {
    // A journal card is active through its blocks: the entry must be one of its file's.
    root_.Put("BaseJeu/640x480/fic_12.txt", "BLOC_TEXTE 1207 p 1 f1 0 pc 100 f2 1 f3 0 f4 0 f5 0 f6 0 f7 0 r 0 g 0 "
                                            "b 0 r2 0 g2 0 b2 0 x 0 y 0 w 10 h 10 ha Gauche va Haut a 0 bg Null\n");
    auto jeu = Jeu(false);
    // The index gives card 12 an active flag of 1, yet the card is not active: in the journal the
    // blocks decide.
    EXPECT_FALSE(jeu->IsFicheActive(12));
    // Entry 7 of quest 2 is block 12 * 100 + 7 = 1207, the one declared in the card file above.
    jeu->ActivateTextBlock(7, 2, true, std::make_unique<CBJInfo>());
    EXPECT_TRUE(jeu->IsFicheActive(12));
    EXPECT_FALSE(jeu->IsFicheActive(13));
}

TEST_F(Databases, SetQuestDisablesTheOtherQuestCardsBullets) {
    for (bool paladin : {false, true}) {
        auto jeu = Jeu(paladin);
        jeu->SetQuest(2);
        EXPECT_EQ(jeu->GetQuest(), 2);
        // Checks all five quests: the bullets of the chosen quest's card stay enabled, those of
        // the other four are disabled.
        for (int32_t q = 0; q < 5; ++q)
            EXPECT_EQ(jeu->FindQuestFiche(q)->bulletsDisabled, q != 2 ? 1 : 0) << paladin << q;
        EXPECT_EQ(jeu->FindQuestFiche(2)->id, paladin ? 2 : 12);
    }
}

TEST_F(Databases, SceneRequestAndQuitRequestAreTakenOnce) {
    // Without the fades, which need a display.
    auto jeu = std::make_unique<CIntBaseJeu>("BaseJeu\\", false, "Arial", 12, false, false);
    EXPECT_EQ(jeu->GetSceneToReplay(), nullptr);
    // Block 1001 has not been activated yet, so there is no record to replay and the request is
    // refused.
    EXPECT_FALSE(jeu->RequestSceneReplay(1001));
    // Entry 1 of quest 0 on the celte side: card 10, hence block 1001. The record's id, 9, is what
    // the request must hand back.
    jeu->ActivateTextBlock(1, 0, true, std::make_unique<CBJInfo>(9, 0));
    ASSERT_TRUE(jeu->RequestSceneReplay(1001));
    ASSERT_NE(jeu->GetSceneToReplay(), nullptr);
    EXPECT_EQ(jeu->GetSceneToReplay()->id, 9);
    jeu->ClearSceneToReplay();
    EXPECT_EQ(jeu->GetSceneToReplay(), nullptr);
    EXPECT_NE(jeu->FindTextBlock(1001)->record, nullptr); // cleared, not deleted

    jeu->Show();
    EXPECT_TRUE(jeu->IsShown());
    EXPECT_FALSE(jeu->TakeQuitRequest());
    jeu->RequestQuit();
    EXPECT_FALSE(jeu->TakeQuitRequest()) << "the closing ends at the database's next step";
    // RequestQuit only starts the closing. The step completes it, and from then on the request can
    // be taken, once.
    jeu->OnStep();
    EXPECT_TRUE(jeu->TakeQuitRequest());
    EXPECT_FALSE(jeu->TakeQuitRequest());
    jeu->Hide();
    EXPECT_FALSE(jeu->IsShown());
}

TEST_F(Databases, BothSectionsComeBackFromTheSave) {
    // The file declares entry 3 of card 11 but not entry 4, so the save has to carry both an entry
    // with a block in a card file and one without.
    root_.Put("BaseJeu/640x480/fic_11.txt", "BLOC_TEXTE 1103 p 1 f1 0 pc 100 f2 1 f3 0 f4 0 f5 0 f6 0 f7 0 r 0 g 0 "
                                            "b 0 r2 0 g2 0 b2 0 x 0 y 0 w 10 h 10 ha Gauche va Haut a 0 bg Null\n");
    auto doc = Doc(false);
    auto jeu = Jeu(false);
    // Both changes go against the index, where 11 is inactive and 12 active. A fresh database that
    // restored nothing would therefore fail the checks below.
    doc->SetFicheActive(11, true);
    doc->SetFicheActive(12, false);
    doc->SetPageSeen(10, 2, true);
    jeu->ActivateTextBlock(3, 1, true, std::make_unique<CBJInfo>(40, 2));
    // An entry may be active without a record; the null must survive the save as a null.
    jeu->ActivateTextBlock(4, 1, true, nullptr);
    jeu->SetPageSeen(11, 1, true);
    SaveBoth(*doc, *jeu);

    auto doc2 = Doc(false);
    auto jeu2 = Jeu(false);
    EXPECT_TRUE(doc2->Restore());
    EXPECT_TRUE(jeu2->Restore());
    // Both sections are read from the same open archive, so it is closed only after the second
    // Restore.
    CloseCurrentSave();
    EXPECT_TRUE(doc2->IsFicheActive(11));
    EXPECT_FALSE(doc2->IsFicheActive(12));
    ASSERT_NE(doc2->FindPage(10, 2), nullptr);
    EXPECT_EQ(doc2->FindPage(10, 2)->seen, 1);
    ASSERT_NE(jeu2->FindBlocTexte(1103), nullptr);
    ASSERT_NE(jeu2->FindBlocTexte(1103)->record, nullptr);
    EXPECT_EQ(jeu2->FindBlocTexte(1103)->record->id, 40);
    EXPECT_EQ(jeu2->FindBlocTexte(1103)->record->key, 2);
    // Entry 4 of quest 1 is block 1104. No card file declares it, so it is looked up among the
    // activated entries rather than among the card's blocks.
    ASSERT_NE(jeu2->FindTextBlock(1104), nullptr);
    EXPECT_EQ(jeu2->FindTextBlock(1104)->record, nullptr);
    EXPECT_TRUE(jeu2->IsFicheActive(11));
    EXPECT_FALSE(jeu2->IsFicheActive(10));
    ASSERT_NE(jeu2->FindFichePage(11, 1), nullptr);
    EXPECT_EQ(jeu2->FindFichePage(11, 1)->seen, 1);
}

TEST_F(Databases, MissingSectionOrUnknownCardIsFatalNamingTheSaveItsSlotAndTheIndex) {
    // The save is closed without either section being written, so each Restore must report its own
    // section as not found.
    ASSERT_TRUE(test_support::BeginGameSave(6));
    ASSERT_TRUE(CloseSaveArchive());
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 6, 'C', false));
    EXPECT_EQ(FatalText([] { Doc(false)->Restore(); }),
              "CIntBaseDoc::Restore(): archive corrompue\n(section 'BDoc' introuvable)\n"
              "Saves\\USER00\\G06C.SAV, emplacement 6");
    // The encyclopaedia's failure leaves the archive open, and the journal still looks for its
    // section in it.
    EXPECT_EQ(FatalText([] { Jeu(false)->Restore(); }),
              "CIntBaseJeu::Restore(): archive corrompue\n(section 'BJeu' introuvable)\n"
              "Saves\\USER00\\G06C.SAV, emplacement 6");
    CloseCurrentSave();

    // A save of the paladin side's cards read by the celte side's databases.
    SaveBoth(*Doc(true), *Jeu(true));
    // The paladin save names cards 1, 2 and 30; the celte index knows 1 and 2, so 30 is the one
    // reported. In the text, \xEA is the single byte for an e with circumflex, and the t after it
    // ends the escape because it is no hex digit.
    EXPECT_EQ(
        FatalText([] { Doc(false)->Restore(); }),
        "CIntBaseDoc::Restore(): la sauvegarde nomme la fiche 30, absente de l'index BaseDoc\\indexce.txt\n"
        "(l'index est peut-\xEAtre incomplet, ou la sauvegarde corrompue)\n"
        "Saves\\USER00\\G05C.SAV, emplacement 5");
    EXPECT_EQ(
        FatalText([] { Jeu(false)->Restore(); }),
        "CIntBaseJeu::Restore(): la sauvegarde nomme la fiche 98, absente de l'index BaseJeu\\indexce.txt\n"
        "(l'index est peut-\xEAtre incomplet, ou la sauvegarde corrompue)\n"
        "Saves\\USER00\\G05C.SAV, emplacement 5");
    CloseCurrentSave();
}

// An index cut at any line end is a shorter index the databases read as such; a save made with the
// whole index then names cards the cut one lacks, and the error must send the player to the index,
// not only to the save. A cut before a card the save names must fail, with the message pinned.
struct IndexCut {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    bool journal;
    const char *cutBefore; // the index's text where that cut falls
    const char *message;   // what loading the save then raises
};

class CutIndex : public Databases, public ::testing::WithParamInterface<IndexCut> {};

TEST_P(CutIndex, ASaveOfTheWholeIndexLoadsOrFailsNamingTheIndex) {
    const bool journal = GetParam().journal;
    const std::string index = journal ? "BaseJeu/indexce.txt" : "BaseDoc/indexce.txt";
    // Binary mode keeps the offsets found here equal to the bytes in the file, line ends included.
    std::ifstream in(root_.Path() + "/" + index, std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(whole.empty());
    const size_t failing = whole.find(GetParam().cutBefore);
    ASSERT_NE(failing, std::string::npos) << GetParam().cutBefore;
    {
        // The save is made while the index is still whole. The block ends the life of both
        // databases before the first cut is written.
        auto doc = Doc(false);
        auto jeu = Jeu(false);
        doc->SetFicheActive(11, true);
        doc->SetPageSeen(12, 1, true);
        // Entry 3 of quest 4 is block 1403 on card 14, the last card of the journal's index, so
        // the save also holds an entry whose card is lost by the early cuts.
        jeu->ActivateTextBlock(3, 4, true, nullptr);
        SaveBoth(*doc, *jeu);
        CloseCurrentSave();
    }
    // Offset 0 stands for an index that is there but empty.
    std::vector<size_t> cuts{0};
    for (size_t at = whole.find('\n'); at != std::string::npos; at = whole.find('\n', at + 1)) {
        // Each line end gives two cuts. "SOMMAIRE 99\n" has its line end at offset 11, so the cuts
        // are 11, without it, and 12, with it. As the text ends in a line end, the last cut is the
        // whole index.
        cuts.push_back(at); // the last line without its line end
        cuts.push_back(at + 1);
    }
    // Without this check, a cutBefore in the middle of a line would match no cut, and the pinned
    // message would never be compared.
    ASSERT_NE(std::find(cuts.begin(), cuts.end(), failing), cuts.end()) << "not at a line's start";
    for (size_t cut : cuts) {
        root_.Put(index, whole.substr(0, cut));
        ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 5, 'C', false));
        // Construction and Restore are both inside: a cut that loses the SOMMAIRE line fails in
        // the constructor, a later one in Restore, and either text must name the index.
        const std::string error = FatalText([journal] {
            if (journal)
                Jeu(false)->Restore();
            else
                Doc(false)->Restore();
        });
        // Closed on success and failure alike, as the next cut opens the slot anew.
        CloseCurrentSave();
        // A cut may also load without error, for instance when nothing but the final line end is
        // gone.
        if (!error.empty()) {
            EXPECT_NE(error.find(journal ? "BaseJeu\\indexce.txt" : "BaseDoc\\indexce.txt"),
                      std::string::npos)
                << "cut at " << cut << ": " << error;
        }
        if (cut == whole.size()) {
            EXPECT_EQ(error, "") << "the whole index";
        }
        if (cut == failing) {
            EXPECT_EQ(error, GetParam().message) << "cut at " << cut;
        }
    }
}

// The message names the first card lost, not every one: a cut before "FICHE 11" also loses card
// 12, and a cut before "FICHE 13" also loses card 14.
const IndexCut kIndexCuts[] = {
    {"Encyclopaedia", false, "FICHE 11",
     "CIntBaseDoc::Restore(): la sauvegarde nomme la fiche 11, absente de l'index BaseDoc\\indexce.txt\n"
     "(l'index est peut-\xEAtre incomplet, ou la sauvegarde corrompue)\n"
     "Saves\\USER00\\G05C.SAV, emplacement 5"},
    {"Journal", true, "FICHE 13",
     "CIntBaseJeu::Restore(): la sauvegarde nomme la fiche 13, absente de l'index BaseJeu\\indexce.txt\n"
     "(l'index est peut-\xEAtre incomplet, ou la sauvegarde corrompue)\n"
     "Saves\\USER00\\G05C.SAV, emplacement 5"},
};

INSTANTIATE_TEST_SUITE_P(Databases, CutIndex, ::testing::ValuesIn(kIndexCuts),
                         [](const auto &info) { return std::string(info.param.name); });

// Card 10 of the celte encyclopaedia with pages 1 and 2.
void PutCardTen(test_support::TempDir &root) {
    // The first block keeps its default page, 1; the second is moved to page 2. The card is
    // written for both resolutions, so it is found whichever one the database reads.
    tools::CardTextBlock first, second;
    first.id = 1001;
    second.id = 1002;
    second.page = 2;
    for (const char *resolution : {"640x480", "800x600"})
        ASSERT_TRUE(tools::CardFile().Block(first).Block(second).Write(root.Path() + "/BaseDoc/" + resolution, 10));
}

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Databases, AnEncyclopaediaRestoredIntoAFreshOneHasTheSameActivityAndSeenPages) {
    PutCardTen(root_);
    auto doc = Doc(false);
    // With its file read, card 10 has real pages, so the mark on page 2 is set on the page itself
    // and leaves no waiting record. That is why three records are counted below and not four.
    doc->LoadFiche(10);
    doc->SetPageSeen(10, 2, true);
    doc->SetFicheActive(11, true);
    doc->SetFicheActive(12, false);
    // Pages of cards whose files are not read: each waits as a record of its own.
    const std::pair<int32_t, int32_t> pending[] = {{11, 2}, {12, 1}, {12, 3}};
    for (auto [card, page] : pending)
        doc->SetPageSeen(card, page, true);
    ASSERT_EQ(doc->PageInfos().size(), 3u);
    SaveBoth(*doc, *Jeu(false));

    // Card 10 is not loaded here yet, so its seen page comes back as a waiting record until
    // LoadFiche finds the page.
    auto back = Doc(false);
    EXPECT_TRUE(back->Restore());
    CloseCurrentSave();
    for (const CNamedObject *node = doc->Fiches().GetHead(); node; node = node->next)
        EXPECT_EQ(back->IsFicheActive(node->id), doc->IsFicheActive(node->id)) << node->id;
    for (auto [card, page] : pending) {
        ASSERT_NE(back->FindPage(card, page), nullptr) << card << "," << page;
        EXPECT_EQ(back->FindPage(card, page)->seen, 1) << card << "," << page;
    }
    // Reading the card applies the record: page 2 becomes seen, page 1 stays unseen, and the three
    // records of cards 11 and 12 remain.
    back->LoadFiche(10);
    EXPECT_EQ(back->FindFichePage(10, 2)->seen, 1);
    EXPECT_EQ(back->FindFichePage(10, 1)->seen, 0);
    EXPECT_EQ(back->PageInfos().size(), 3u) << "card 10's record was applied and dropped";
}

TEST_F(Databases, AnIndexOrACardFileCutAtEveryLengthWarnsOrGivesTheIndexError) {
    const std::string index = tools::IndexFile()
                                  .Line("// cut")
                                  .Summary(1)
                                  .Index(2)
                                  .Theme(10)
                                  .Fiche(10, true)
                                  .Fiche(11, false, true)
                                  .Text();
    // The upper bound is included, so the whole text is tried as well as every prefix.
    for (size_t n = 0; n <= index.size(); ++n) {
        root_.Put("BaseDoc/indexce.txt", index.substr(0, n));
        const std::string fatal = FatalText([] { Doc(false); });
        EXPECT_TRUE(fatal.empty() || fatal.find("index") != std::string::npos) << n << ": " << fatal;
    }
    root_.Put("BaseDoc/indexce.txt", index);
    PutCardTen(root_);
    const std::string card = ReadBytes(std::filesystem::path(root_.Path()) / "BaseDoc" / "800x600" / "fic_10.txt");
    for (size_t n = 0; n <= card.size(); ++n) {
        for (const char *resolution : {"640x480", "800x600"})
            root_.Put(std::string("BaseDoc/") + resolution + "/fic_10.txt", card.substr(0, n));
        // A new database for each length, so that the card is read from the file just written.
        auto doc = Doc(false);
        // Unlike an index, a damaged card file is not fatal: even when cut to nothing, the card
        // counts as loaded.
        EXPECT_EQ(FatalText([&] { doc->LoadFiche(10); }), "") << n;
        EXPECT_TRUE(doc->FindFiche(10)->IsLoaded()) << n;
    }
}

TEST_F(Databases, SectionsCutAtEveryLengthRestoreOrGiveTheirFatalText) {
    PutCardTen(root_);
    auto doc = Doc(false);
    doc->LoadFiche(10);
    doc->SetPageSeen(10, 2, true);
    doc->SetPageSeen(12, 1, true);
    auto jeu = Jeu(false);
    jeu->ActivateTextBlock(3, 1, true, std::make_unique<CBJInfo>(40, 2));
    SaveBoth(*doc, *jeu);
    CloseCurrentSave();
    std::filesystem::path file;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root_.Path() + "/Saves"))
        if (entry.is_regular_file() && entry.path().filename() == "G05C.SAV")
            file = entry.path();
    ASSERT_FALSE(file.empty());
    const std::string bytes = ReadBytes(file);
    // The sections follow the thumbnail; the text may be wide.
    size_t start = bytes.find("BDoc");
    if (start == std::string::npos)
        start = bytes.find(std::string("B\0D\0o\0c\0", 8));
    // If the name were not found, start would be larger than any length and the loop below would
    // pass without testing anything.
    ASSERT_NE(start, std::string::npos);
    for (size_t n = start; n <= bytes.size(); ++n) {
        {
            // The inner scope closes the stream, so the cut file is fully written before it is
            // opened as a save.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(n));
        }
        // Not asserted, since a cut save may fail to open. Both restores are tried either way, and
        // the value is shown if one of them gives an unexpected text.
        const bool opened = OpenSaveArchive("Saves\\", 0, 5, 'C', false);
        for (bool journal : {false, true}) {
            const std::string fatal = FatalText([&] {
                if (journal)
                    Jeu(false)->Restore();
                else
                    Doc(false)->Restore();
            });
            const std::string expected = journal ? "CIntBaseJeu::Restore" : "CIntBaseDoc::Restore";
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the text begins with the name of the right Restore.
            EXPECT_TRUE(fatal.empty() || fatal.rfind(expected, 0) == 0) << n << " " << opened << ": " << fatal;
        }
        CloseCurrentSave();
    }
}

} // namespace
