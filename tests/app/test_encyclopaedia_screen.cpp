// The encyclopaedia's screen on the demo installation: the browsing history, the page and theme
// buttons, the opening cross-fade, the closing without its music, and the in-game menu's entry
// that opens it over the game.
#include "app/app_settings.h"
#include "app/game.h"
#include "app_start_fixture.h"
#include "docdb/bd_fiche.h"
#include "docdb/int_base_doc.h"
#include "framework/folders.h"
#include "framework/task_registry.h"
#include "host/clock.h"
#include "host/input.h"
#include "media/music_task.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "tools/docdb_writer.h"
#include "ui/int_jeu.h"
#include "ui/int_menu_jeu.h"
#include "world/level_world.h"
#include "ui/interfaces.h"
#include "ui/menu_jeu.h"
#include "ui/mouse.h"
#include "ui/widget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using app_test::DemoStart;

// Watches the modal screens from a task that keeps running under them.
class ScreenSpy : public CTask {
public:
    ScreenSpy() : CTask("Spy", -1, 50, 10) {}
    bool Init() override { return true; }
    // Runs under whichever screen is modal. While that is the encyclopaedia, the card shown is
    // noted on each step, so an empty list means that the spy never saw it open.
    int Run() override {
        CTask *top = GetModalTop();
        if (auto *doc = dynamic_cast<CIntBaseDoc *>(top)) {
            cards.push_back(doc->GetCurrentFiche());
            if (doc->GetMusic())
                withMusic = true;
        }
        // A screen is noted when it comes to the top, not on each step. As `last` starts null,
        // having no modal screen at first adds nothing; "none" appears only after a screen has
        // been seen to go. The pointer is compared and not followed, so it may outlive its screen.
        if (top != last)
            screens.push_back(dynamic_cast<CIntBaseDoc *>(top)   ? "encyclopaedia"
                              : dynamic_cast<CIntMenuJeu *>(top) ? "menu"
                              : top                              ? "other"
                                                                 : "none");
        last = top;
        return 1;
    }
    bool Draw() override { return true; }

    std::vector<std::string> screens;
    std::vector<int32_t> cards;
    bool withMusic = false;

private:
    CTask *last = nullptr;
};

// Starts the demo and keeps the spy running beside it. The spy is a member, not a heap object, so
// TearDown has to take it out of the task registry before the fixture is destroyed.
class EncyclopaediaScreen : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        // ThemeNavigation writes its card texts under the 800x600 folder, so the tests count on
        // this display mode.
        ASSERT_EQ(DisplayWidth, 800);
        // The input queue is shared by the process: events left by an earlier test would reach
        // this one's screens as clicks.
        host::GetInput().Clear();
        RunTask(&spy_, true, false, false);
    }
    void TearDown() override {
        RemoveTask(&spy_);
        // A test's clock is a lambda that refers to a local variable of the test, which no longer
        // exists here; the clock must be dropped before anything else asks for the time.
        host::SetTestClock({});
        DemoStart::TearDown();
    }

    std::string BaseDoc() const {
        CStr path;
        MakeFolderPath(AppFolders[kFolderBaseDoc].Text(), path);
        return path.Text();
    }
    // The same folder as a path on the host's disk, for writing and removing files; BaseDoc()
    // gives the path the program itself makes from its folder table.
    std::string BaseDocOnDisk() const { return Install() + "/BaseDoc"; }
    // The database built; `open` also initialises its screen (the summary shown, no fade).
    std::unique_ptr<CIntBaseDoc> Doc(bool open = true, bool transitions = false, bool allActive = false) {
        auto doc = std::make_unique<CIntBaseDoc>(BaseDoc().c_str(), false, "arial", 18, transitions, allActive);
        if (open)
            doc->Init();
        return doc;
    }
    // The history as "card,page" words, oldest first, the current entry in brackets.
    static std::string History(const CIntBD &doc) {
        std::string text;
        for (const CNamedObject *node = doc.History().GetHead(); node; node = node->next) {
            const auto *entry = static_cast<const HistNode *>(node);
            const std::string word = std::to_string(entry->card) + "," + std::to_string(entry->page);
            // The current entry is found by its address, not by its card and page, so of two
            // entries for the same page only the current one is bracketed. On the second of three
            // entries the text reads "1,1 [2,1] 10,1".
            text += (text.empty() ? "" : " ") + (entry == doc.GetCurrentHistory() ? "[" + word + "]" : word);
        }
        return text;
    }
    static bool Enabled(const CIntBD &doc, int32_t id) { return doc.GetButton(id)->IsEnabled(); }
    // Finds where a widget lies by laying out a throwaway screen. That screen is destroyed before
    // the widget system is reset, and the tests call this before they open the screen they check,
    // since the reset is global.
    CWidgetRect RectOf(int32_t id) {
        auto doc = std::make_unique<CIntBaseDoc>(BaseDoc().c_str(), false, "arial", 18, false, false);
        doc->Init();
        const CWidgetRect r = doc->FindWidget(id)->GetRect();
        doc.reset();
        ResetWidgetSystemForTests();
        return r;
    }
    // Input relative to the frame the next modal run starts on.
    void Mark() { base_ = host::GetInput().CurrentFrame(); }
    // Queues a click at the middle of the rectangle, in frames counted from the last Mark().
    // Click(35, r) moves the pointer on frame 35, presses on 36 and releases on 37, so the pointer
    // is in place before the button goes down.
    void Click(int64_t at, const CWidgetRect &r) {
        const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        host::GetInput().QueuePointer(base_ + at, x, y);
        host::GetInput().QueueButton(base_ + at + 1, 0, true);
        host::GetInput().QueueButton(base_ + at + 2, 0, false);
    }

    ScreenSpy spy_;
    int64_t base_ = 0;
};

TEST_F(EncyclopaediaScreen, OpeningShowsTheSummaryWithTheButtonsOfItsPlace) {
    auto doc = Doc();
    EXPECT_EQ(doc->GetCurrentFiche(), 1);
    EXPECT_EQ(doc->GetCurrentPage(), 1);
    EXPECT_EQ(History(*doc), "[1,1]");
    EXPECT_FALSE(Enabled(*doc, CIntBD::kBackId));
    EXPECT_FALSE(Enabled(*doc, CIntBD::kForwardId));
    EXPECT_FALSE(Enabled(*doc, CIntBD::kUpId)) << "on the summary";
    EXPECT_FALSE(Enabled(*doc, CIntBD::kPrevPageId));
    for (int32_t id : {CIntBD::kBackId, CIntBD::kForwardId, CIntBD::kCloseId, CIntBaseDoc::kIndexButtonId})
        EXPECT_EQ(doc->FindWidget(id)->GetRolloverPointer(), 104) << id;
    EXPECT_TRUE(doc->FindWidget(CIntBaseDoc::kIndexButtonId)->IsVisible()) << "English has an index";
}

TEST_F(EncyclopaediaScreen, TheSamePageTwiceIsOneEntryAndTwentyOneAreCutToTwenty) {
    auto doc = Doc();
    // The page is already the current entry, so nothing is added.
    doc->PushHistory(1, 1);
    EXPECT_EQ(History(*doc), "[1,1]");
    for (int32_t page = 2; page <= 21; ++page)
        doc->PushHistory(10, page);
    // The summary and pages 2 to 21 of card 10 make 21 entries; the summary is dropped, which
    // leaves card 10's page 2 at the head.
    EXPECT_EQ(doc->History().GetCount(), 20);
    EXPECT_EQ(static_cast<const HistNode *>(doc->History().GetHead())->page, 2) << "the oldest went";
    EXPECT_TRUE(Enabled(*doc, CIntBD::kBackId));
    EXPECT_FALSE(Enabled(*doc, CIntBD::kForwardId));
}

TEST_F(EncyclopaediaScreen, BackThreeTimesThenALinkDropsTheLaterEntriesAndForward) {
    auto doc = Doc();
    doc->ShowFiche(2, 1, true);
    doc->ShowFiche(10, 1, true);
    doc->ShowFiche(10, 2, true);
    doc->ShowFiche(11, 1, true);
    // From 11,1 the steps lead to 10,2, then 10,1, then 2,1. Going back moves the current place
    // and keeps the later entries, which is what lets forward work.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(doc->HistoryBack());
    EXPECT_EQ(History(*doc), "1,1 [2,1] 10,1 10,2 11,1");
    EXPECT_EQ(doc->GetCurrentFiche(), 2);
    EXPECT_TRUE(Enabled(*doc, CIntBD::kForwardId));
    EXPECT_TRUE(Enabled(*doc, CIntBD::kBackId));
    // A link with page -1, as the hypertext sends it: the page changes on the next step.
    doc->OnNotify(nullptr, kNotifyLink, 10, -1);
    EXPECT_EQ(doc->GetCurrentFiche(), 2);
    doc->Run();
    EXPECT_EQ(doc->GetCurrentFiche(), 10);
    EXPECT_EQ(doc->GetCurrentPage(), 1) << "page -1 opens page 1";
    // A new page cuts the history after the current entry: 10,1, 10,2 and 11,1 go, and the link's
    // page is added behind 2,1.
    EXPECT_EQ(History(*doc), "1,1 2,1 [10,1]");
    EXPECT_FALSE(Enabled(*doc, CIntBD::kForwardId));
    EXPECT_TRUE(doc->HistoryForward() == false);
}

TEST_F(EncyclopaediaScreen, BackSkipsInactiveCardsAndStopsWhenAllEarlierAreInactive) {
    // Theme 10's main card stays active through card 12 while 11 is closed.
    auto doc = Doc();
    doc->SetFicheActive(12, true);
    doc->ShowFiche(11, 1, true);
    doc->ShowFiche(10, 1, true);
    doc->SetFicheActive(11, false);
    // One call moves over two entries, from the third to the first, because card 11 between them
    // is inactive. The skipped entry stays in the history.
    EXPECT_TRUE(doc->HistoryBack());
    EXPECT_EQ(History(*doc), "[1,1] 11,1 10,1");
    EXPECT_FALSE(Enabled(*doc, CIntBD::kBackId)) << "nothing before the first entry";
    EXPECT_TRUE(Enabled(*doc, CIntBD::kForwardId));
    EXPECT_TRUE(doc->HistoryForward()) << "forward skips 11 as well";
    EXPECT_EQ(History(*doc), "1,1 11,1 [10,1]");

    // Twenty entries that begin with card 11: the summary has gone out of the history.
    auto full = Doc();
    full->SetFicheActive(12, true);
    full->ShowFiche(11, 1, true);
    for (int32_t page = 2; page <= 20; ++page)
        full->PushHistory(10, page);
    // The summary, 11,1 and card 10's pages 2 to 20 are 21 entries, one more than the history
    // holds, so 11,1 is now the oldest.
    ASSERT_EQ(static_cast<const HistNode *>(full->History().GetHead())->card, 11);
    full->SetFicheActive(11, false);
    int steps = 0;
    // HistoryBack returns false once no earlier entry is active, which ends the loop. From page 20
    // to page 2 there are 18 steps; a nineteenth would land on card 11.
    while (full->HistoryBack())
        ++steps;
    EXPECT_EQ(steps, 18);
    EXPECT_EQ(full->GetCurrentHistory()->page, 2) << "the inactive first entry is never reached";
    EXPECT_FALSE(full->HistoryBack());
}

// The index with a second theme after it: SOMMAIRE 1, INDEX 2, THEME 10, FICHE 10 1 0,
// FICHE 11 0 0, FICHE 12 1 0, THEME 20, FICHE 20 0 0, FICHE 21 0 0.
class ThemeNavigation : public EncyclopaediaScreen {
protected:
    void SetUp() override {
        EncyclopaediaScreen::SetUp();
        // Replaces the demo's index. This has to come before a test builds its database, which
        // takes its cards and themes from the file.
        ASSERT_TRUE(tools::IndexFile()
                        .Summary(1)
                        .Index(2)
                        .Theme(10)
                        .Fiche(10, true)
                        .Fiche(11, false)
                        .Fiche(12, true)
                        .Theme(20)
                        .Fiche(20, false)
                        .Fiche(21, false)
                        .Write(BaseDocOnDisk(), false));
        tools::CardTextBlock block;
        block.id = 2000;
        // Cards 20 and 21 are given a text file of one block each, so that they can be shown.
        for (int32_t card : {20, 21})
            ASSERT_TRUE(tools::CardFile().Block(block).Write(BaseDocOnDisk() + "/800x600", card));
    }
};

TEST_F(ThemeNavigation, PageButtonsStayInTheThemeAndMainCardsJumpToTheNextActiveTheme) {
    auto doc = Doc();
    std::vector<int32_t> cards;
    for (const CNamedObject *node = doc->Fiches().GetHead(); node; node = node->next)
        cards.push_back(node->id);
    EXPECT_EQ(cards, (std::vector<int32_t>{1, 2, 10, 11, 12, 20, 21}));
    EXPECT_EQ(doc->Themes().GetCount(), 2);

    doc->ShowFiche(12, -1, true);
    EXPECT_FALSE(Enabled(*doc, CIntBD::kNextPageId)) << "no later active card of theme 10";
    EXPECT_FALSE(Enabled(*doc, CIntBD::kPrevPageId)) << "card 11 is inactive and 10 is the main card";

    doc->ShowFiche(10, 2, true);
    EXPECT_FALSE(Enabled(*doc, CIntBD::kNextPageId)) << "theme 20's main card is inactive";
    doc->SetFicheActive(21, true);
    // Page 1 is shown in between, so that going to page 2 is a real change of page after card 21
    // was activated.
    doc->ShowFiche(10, 1, true);
    doc->ShowFiche(10, 2, true);
    EXPECT_TRUE(Enabled(*doc, CIntBD::kNextPageId)) << "theme 20 has an active card";
    // From the last page of a main card, next leaves the theme: card 12 is passed over although it
    // is active. It lands on main card 20, not on card 21, whose activation opened the theme.
    doc->NextPage();
    EXPECT_EQ(doc->GetCurrentFiche(), 20);
    EXPECT_EQ(doc->GetCurrentPage(), 1);
    EXPECT_TRUE(Enabled(*doc, CIntBD::kPrevPageId)) << "back to theme 10";
}

TEST_F(ThemeNavigation, UpGoesFromACardToItsThemeAndFromTheThemeToTheSummary) {
    auto doc = Doc();
    doc->ShowFiche(12, 1, true);
    EXPECT_TRUE(Enabled(*doc, CIntBD::kUpId));
    doc->HierarchyUp();
    EXPECT_EQ(doc->GetCurrentFiche(), 10);
    doc->HierarchyUp();
    EXPECT_EQ(doc->GetCurrentFiche(), 1);
    doc->HierarchyUp();
    EXPECT_EQ(doc->GetCurrentFiche(), 1) << "nothing above the summary";
    doc->ShowFiche(2, 1, true);
    // The index belongs to no theme, so there is no main card to stop at on the way up.
    doc->HierarchyUp();
    EXPECT_EQ(doc->GetCurrentFiche(), 1) << "from the index";
}

TEST_F(ThemeNavigation, AllActiveOpensEveryCard) {
    // The screen is not opened: the cards are active as soon as the database is built, even 11, 20
    // and 21, which the index lists as inactive.
    auto doc = Doc(false, false, true);
    for (int32_t card : {10, 11, 12, 20, 21})
        EXPECT_TRUE(doc->IsFicheActive(card)) << card;
}

TEST_F(EncyclopaediaScreen, ACardBeforeAnyThemeIsShownAndGoesUpToTheSummary) {
    ASSERT_TRUE(tools::IndexFile()
                    .Summary(1)
                    .Index(2)
                    .Fiche(11, true)
                    .Theme(10)
                    .Fiche(10, true)
                    .Fiche(12, true)
                    .Write(BaseDocOnDisk(), false));
    auto doc = Doc();
    doc->ShowFiche(11, 1, true);
    // Card 11 comes before the first theme line, and 0 stands for having no theme.
    EXPECT_EQ(doc->GetCurrentTheme(11), 0);
    EXPECT_FALSE(doc->IsThemeMainFiche(11));
    doc->HierarchyUp();
    EXPECT_EQ(doc->GetCurrentFiche(), 1);
}

TEST_F(EncyclopaediaScreen, TheSealOpensEveryCardAfterFiveEntriesOnTheSummary) {
    auto doc = Doc();
    CWidgetObjet *seal = doc->FindWidget(CIntBaseDoc::kUnlockId);
    ASSERT_NE(seal, nullptr);
    doc->OnNotify(seal, kNotifyClick, 0, 0);
    EXPECT_FALSE(doc->IsFicheActive(12)) << "one entry only";
    // Ends on card 1 on purpose: the seal wants five entries and the summary on show. Summary, 2,
    // 10, 11 and summary make five, as a repeated card counts again when others lie between.
    for (int32_t card : {2, 10, 11, 1})
        doc->ShowFiche(card, 1, true);
    ASSERT_EQ(doc->History().GetCount(), CIntBaseDoc::kUnlockHistoryCount);
    doc->OnNotify(seal, kNotifyClick, 0, 0);
    EXPECT_TRUE(doc->IsFicheActive(12));
}

TEST_F(EncyclopaediaScreen, DuringTheFadeClicksDoNothingAndThePointerIsHidden) {
    double now = 100.0;
    host::SetTestClock([&now] { return now; });
    auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse"));
    ASSERT_NE(mouse, nullptr);
    // Measured before the screen is built, because RectOf resets the widget system.
    const CWidgetRect next = RectOf(CIntBD::kNextPageId);
    auto doc = Doc(true, true);
    // The screen is not run modally here, so the test enables its listener and calls Draw and Run
    // by hand.
    doc->listener.enabled = 1;
    EXPECT_FALSE(doc->IsTransitionDone());
    EXPECT_EQ(doc->inputBlockCount, 1);
    EXPECT_FALSE(mouse->shown);
    const int32_t x = (next.left + next.right) / 2, y = (next.top + next.bottom) / 2;
    auto click = [&] {
        doc->listener.OnMouse(5, 0, x, y, 0);
        doc->listener.OnMouse(2, 2, x, y, 0);
        doc->listener.OnMouse(2, 1, x, y, 0);
        doc->Run();
    };
    doc->Draw();
    // The fade lasts 25 frames of 20 ms, half a second. This is its middle; the 0.3 added later
    // makes 0.55, just past its end.
    now += 0.25;
    doc->Draw();
    click();
    EXPECT_EQ(doc->GetCurrentFiche(), 1) << "the click was not taken";
    EXPECT_FALSE(doc->IsTransitionDone());
    now += 0.3;
    doc->Draw();
    EXPECT_TRUE(doc->IsTransitionDone());
    EXPECT_EQ(doc->inputBlockCount, 0);
    EXPECT_TRUE(mouse->shown);
    // The same click at the same place now works, which shows that the fade, not a wrong position,
    // held back the first one.
    click();
    EXPECT_EQ(doc->GetCurrentFiche(), 2) << "the next card after the summary: the index";
}

TEST_F(EncyclopaediaScreen, WithoutItsMusicFileItOpensAndClosesTwiceAndStillTakesInput) {
    std::filesystem::remove(BaseDocOnDisk() + "/Sounds/BDCeltiq.vdq");
    const CWidgetRect close = RectOf(CIntBD::kCloseId), next = RectOf(CIntBD::kNextPageId);
    // Left unopened, since RunModal opens it, and used for both rounds, so that anything the first
    // closing left behind would show in the second.
    auto doc = Doc(false, true);
    for (int opening = 0; opening < 2; ++opening) {
        Mark();
        // The opening fade lasts 25 frames of 20 ms.
        if (opening == 1)
            Click(35, next);
        // Both clicks come after the 25 frames of the fade, during which they would be lost: the
        // page click ends on frame 37, and the closing one begins on 45.
        Click(45, close);
        // Emptied for each round, so that the check below proves that this opening ran and not
        // just the first.
        spy_.cards.clear();
        EXPECT_TRUE(doc->RunModal()) << opening;
        EXPECT_TRUE(doc->IsTransitionDone()) << "the fade to black ran to its end " << opening;
        EXPECT_EQ(doc->inputBlockCount, 0) << opening;
        EXPECT_FALSE(doc->IsClosing());
        EXPECT_EQ(doc->GetMusic(), nullptr) << "the music task is gone";
        ASSERT_FALSE(spy_.cards.empty());
    }
    EXPECT_TRUE(spy_.withMusic) << "a music task ran, whose file is missing";
    EXPECT_EQ(doc->GetCurrentFiche(), 2) << "the second opening took the click on the next page";
    EXPECT_FALSE(host::GetInput().HasPending());
}

TEST_F(EncyclopaediaScreen, ClosingWaitsForTheFadeWhenTheMusicHasEndedAtOnce) {
    double now = 100.0;
    host::SetTestClock([&now] { return now; });
    auto doc = Doc(true, true);
    ASSERT_NE(doc->GetMusic(), nullptr);
    doc->Draw();
    // Well past the half second of the opening fade, so that the fade seen next is the closing
    // one.
    now += 1.0;
    doc->Draw();
    ASSERT_TRUE(doc->IsTransitionDone());
    doc->RequestQuit();
    doc->GetMusic()->finished = 1; // as a music whose file is missing reports at once
    doc->Draw();
    // Closing needs two things, the music finished and the fade over. With the music alone
    // finished, the step keeps the screen running and its input blocked.
    EXPECT_EQ(doc->OnStep(), 1);
    EXPECT_TRUE(doc->IsClosing()) << "the fade to black is still running";
    EXPECT_EQ(doc->ended, 0);
    EXPECT_EQ(doc->inputBlockCount, 1);
    now += 0.6;
    // Draw moves the fade on and the step after it sees that it is over, so the order of these two
    // calls matters.
    doc->Draw();
    doc->OnStep();
    EXPECT_FALSE(doc->IsClosing());
    EXPECT_EQ(doc->ended, 1);
    EXPECT_EQ(doc->result, 1);
    EXPECT_TRUE(doc->TakeQuitRequest());
    EXPECT_EQ(doc->inputBlockCount, 0) << "the next opening takes input";
    EXPECT_EQ(doc->GetMusic(), nullptr);
}

TEST_F(EncyclopaediaScreen, TheInGameMenuOpensItAndItClosesToTheGame) {
    auto *game = new CGame(0, 1, false, 1, true, false, true, 0, 100, 100);
    ASSERT_TRUE(RunTask(game, false, false, false));
    game->state = kGamePlay;
    game->CreateDatabases(false);
    ASSERT_NE(game->encyclopaedia, nullptr);
    // Kept to compare with afterwards: the menu must give the HUD back as it found it, whether
    // that was active or not.
    const bool hudActive = game->hud->IsActive();
    // As RectOf does for the encyclopaedia, reads the place of the menu's entry from a throwaway
    // page, destroyed before the reset.
    auto entryRect = [] {
        auto page = std::make_unique<CIntMenuJeu>("MJeu8", true, true, true, true);
        page->Init();
        const CWidgetRect r = page->FindWidget(100102)->GetRect();
        page.reset();
        ResetWidgetSystemForTests();
        return r;
    };
    const CWidgetRect entry = entryRect(), close = RectOf(CIntBD::kCloseId);
    Mark();
    // Both clicks are queued beforehand because RunGameMenu returns only when the screens have
    // closed. The first opens the encyclopaedia from the menu; the second waits until frame 45 to
    // leave time for the opening fade.
    Click(3, entry);
    Click(45, close);
    game->RunGameMenu();
    // There is no second "menu": closing the encyclopaedia leads straight back to the game.
    EXPECT_EQ(spy_.screens, (std::vector<std::string>{"menu", "encyclopaedia"}));
    EXPECT_EQ(game->state, kGamePlay);
    EXPECT_EQ(game->hidden, 0);
    EXPECT_EQ(game->hud->IsActive(), hudActive);
    EXPECT_EQ(game->world->paused, 0);
    EXPECT_EQ(game->encyclopaedia->inputBlockCount, 0);
    EXPECT_FALSE(host::GetInput().HasPending());
    // Taken out of the registry before it is deleted, so that no registered task points to freed
    // memory when the fixture shuts down.
    RemoveTask(game);
    delete game;
}

} // namespace
