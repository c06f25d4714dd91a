// The front end on the started demo: the controller's screen machine with scripted screens, its
// leave step on a test clock, and each screen built from the demo's templates over saves written
// here.
#include "app/app_settings.h"
#include "app/languages.h"
#include "app_start_fixture.h"
#include "framework/gdi_text.h"
#include "framework/save_archive.h"
#include "host/clock.h"
#include "media/music_task.h"
#include "media/sound_driver.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/accueil.h"
#include "ui/bitmap.h"
#include "ui/bulle.h"
#include "ui/button.h"
#include "ui/front_end.h"
#include "ui/interfaces.h"
#include "ui/list_box.h"
#include "ui/statique.h"
#include "ui/statique_multi.h"
#include "ui/switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using app_test::DemoStart;

// A controller whose screens answer from a script instead of running.
class ScriptedFrontEnd : public CAccueil {
public:
    using CAccueil::CAccueil;
    // One answer per screen, in the order the controller opens them. The entry used is the number
    // of screens shown so far minus one, so a script can't be reused after a run.
    std::vector<std::function<bool(CWidgetInterface &)>> script;
    std::vector<std::string> shown;

protected:
    // Replaces the screen's own loop. The name is recorded before the script is checked, so a
    // screen beyond the end of the script is named in the exception. The returned flag is the
    // screen's result: true stands for quitting or cancelling, false for a confirmed choice.
    bool RunScreen(CWidgetInterface &screen) override {
        shown.push_back(screen.GetTemplateName());
        if (shown.size() > script.size())
            throw std::runtime_error("no answer for " + shown.back());
        return script[shown.size() - 1](screen);
    }
};

// Adapts an answer written for one screen class to the general script entry. The checked cast
// makes a wrong order of screens fail with the name of the screen that came, instead of writing
// into fields of another class.
template <class T> std::function<bool(CWidgetInterface &)> Answer(std::function<bool(T &)> answer) {
    return [answer](CWidgetInterface &screen) {
        T *typed = dynamic_cast<T *>(&screen);
        if (!typed)
            throw std::runtime_error(std::string("unexpected screen ") + screen.GetTemplateName());
        return answer(*typed);
    };
}
// The choice is stored in the menu as a click would leave it. A choice of -1 means none was made,
// and quit is then what separates leaving from showing the menu again.
std::function<bool(CWidgetInterface &)> Menu(int32_t choice, bool quit = false) {
    return Answer<CIntAccueil>([choice, quit](CIntAccueil &menu) {
        menu.choice = choice;
        return quit;
    });
}
std::function<bool(CWidgetInterface &)> Login(int32_t player) {
    return Answer<CIntLogin>([player](CIntLogin &login) {
        login.chosenPlayer = player;
        return false;
    });
}

class FrontEnd : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        saveFolder_ = FrontEndSaveFolder();
    }
    void TearDown() override {
        // The test clocks capture a local variable of the test body, which no longer exists here.
        // The clock must be dropped before the base teardown, which could otherwise read it.
        host::SetTestClock({});
        DemoStart::TearDown();
    }
    // A save of the player: slot 0 is the side's autosave. Moments are universal time.
    void Save(int player, int slot, char side, int day, int month, int year, int hour, int minute, int second,
              int quest = 0, int chapter = 1) {
        // Player 4, slot 5, side 'c' gives /Archive/USER04/G05c.SAV, and player 2, slot 0, side
        // 'p' gives /Archive/USER02/AUTOp.SAV.
        char folder[32], name[32];
        std::snprintf(folder, sizeof folder, "/Archive/USER%02d", player);
        if (slot == 0)
            std::snprintf(name, sizeof name, "/AUTO%c.SAV", side);
        else
            std::snprintf(name, sizeof name, "/G%02d%c.SAV", slot, side);
        std::filesystem::create_directories(Install() + folder);
        // Binary mode keeps the written line endings exactly as they are on every platform.
        std::ofstream out(Install() + folder + name, std::ios::binary);
        out << "TOC_ARC_FILE\r\n\r\n[HEAD]\r\n\r\n    VERSION\t4\r\n    REVISION\t54\r\n    UTC\t\t1 " << day << " "
            << month << " " << year << " " << hour << " " << minute << " " << second << "\r\n    USER\t" << player
            << "\r\n";
        if (slot != 0)
            out << "    SLOT\t" << slot << "\r\n";
        // Side is written as 0 for both sides, so a screen that tells them apart has to do so by
        // the letter in the file name. Quest counts from zero and chapter from one: quest 2 with
        // chapter 3 is listed as "Quest 3 - Chapter 3".
        out << "\r\n[Int]\r\n\r\n    Side \t0\r\n    Quest\t" << quest << "\r\n    Chapt\t" << chapter << "\r\n";
    }
    // Uses EXPECT because ASSERT can't be used in a function that returns a value. The screen is
    // therefore returned even when Init fails, and the test goes on with it.
    template <class T> std::unique_ptr<T> Build(std::unique_ptr<T> screen) {
        EXPECT_TRUE(screen->Init());
        return screen;
    }
    // Walks the row's children, counting from zero. A missing row or a column past the last cell
    // gives an empty string, so a wrong index shows up as a failed comparison and not as a crash.
    static CWStr Cell(CWidgetListBox &list, int32_t row, int32_t column) {
        CWidgetObjet *line = list.GetRow(row);
        int32_t k = 0;
        for (CWidgetObjet *cell = line ? line->FirstChild() : nullptr; cell; cell = CWidgetObjet::NextSibling(cell))
            if (k++ == column)
                return cell->GetCaption();
        return CWStr();
    }
    // Turns each character outside ASCII into '?', which lets captions be compared with plain
    // literals and printed in failure messages.
    static std::string Narrow(const CWStr &text) {
        std::string out;
        for (int32_t k = 0; k < text.Length(); ++k)
            out += static_cast<char>(text[k] < 128 ? text[k] : '?');
        return out;
    }
    CStr saveFolder_;
};

// ---- the controller ----

TEST_F(FrontEnd, MovingUpFromTheLoginWarnsThenIsFatal) {
    CAccueil accueil{CAccueilOptions{}};
    ASSERT_EQ(accueil.screen, CAccueil::kLogin);
    try {
        accueil.SetEcran(0, 0);
        FAIL() << "moved up from the login";
    } catch (const std::domain_error &error) {
        // The accented letters are single bytes in the message. Each hex escape ends where it
        // should because the next character, a space or an 'r', is not a hex digit.
        EXPECT_STREQ(error.what(), "CAccueil::SetEcran - impossible de retourner \xE0 un niveau sup\xE9rieur !");
    }
    // The searched text stops before the first accented letter, so the check does not depend on
    // how the log encodes it.
    EXPECT_NE(BoxLog().find("[Warning] CAccueil::SetEcran - impossible de retourner"), std::string::npos)
        << BoxLog();
}

TEST_F(FrontEnd, MovingUpGoesOneLevelAndEveryMoveSetsTheExitCode) {
    const struct {
        // A target of 0 means one level up: 2 goes to 1, while 3 and 4 both go to 2, and 6 stays
        // where it is. Any other target is taken directly, as in 2 to 6 and 1 to 2.
        int32_t from, to, code, expected;
    } cases[] = {{2, 0, 0, 1}, {3, 0, 0, 2}, {4, 0, 0, 2}, {6, 0, 0, 6}, {2, 6, 3, 6}, {1, 2, 0, 2}};
    for (const auto &c : cases) {
        CAccueil accueil{CAccueilOptions{}};
        accueil.screen = c.from;
        // A value that no case uses, so a move that forgot to set the exit code would be noticed
        // even where the expected code is 0.
        accueil.exitCode = 9;
        accueil.SetEcran(c.to, c.code);
        EXPECT_EQ(accueil.screen, c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ(accueil.exitCode, c.code) << c.from << " -> " << c.to;
    }
}

TEST_F(FrontEnd, ResumingOnTheMainMenuThenChangingThePlayerLeadsToTheLogin) {
    CAccueilOptions options;
    options.player = 2;
    options.resumeOnMainMenu = true;
    ScriptedFrontEnd accueil(options);
    // Each Run shows one screen and then moves on, so the three entries are used up by the three
    // calls below.
    accueil.script = {Menu(CIntAccueil::kChangePlayer), Login(4), Menu(CIntAccueil::kNewGame)};
    EXPECT_EQ(accueil.screen, CAccueil::kMainMenu);
    accueil.Run();
    EXPECT_EQ(accueil.screen, CAccueil::kLogin);
    accueil.Run();
    EXPECT_EQ(accueil.currentPlayer, 4);
    // The login's choice changes the current player only. The player the controller was started
    // with stays as it was.
    EXPECT_EQ(accueil.loginPlayer, 2);
    accueil.Run();
    EXPECT_EQ(accueil.screen, CAccueil::kLeave);
    EXPECT_EQ(accueil.exitCode, CAccueil::kNewGame);
    EXPECT_EQ(accueil.shown, (std::vector<std::string>{"Acce8", "Logi8", "Acce8"}));
}

TEST_F(FrontEnd, AMenuClosedWithoutAChoiceAsAfterTheCreditsIsBuiltAgain) {
    CAccueilOptions options;
    options.resumeOnMainMenu = true;
    ScriptedFrontEnd accueil(options);
    // Both answers carry no choice. The first is not a quit, so the controller stays on the main
    // menu with exit code 0 and the next Run builds a new one; the second quits.
    accueil.script = {Menu(-1), Menu(-1, true)};
    accueil.Run();
    EXPECT_EQ(accueil.screen, CAccueil::kMainMenu);
    EXPECT_EQ(accueil.exitCode, 0);
    accueil.Run();
    EXPECT_EQ(accueil.screen, CAccueil::kLeave);
    EXPECT_EQ(accueil.exitCode, CAccueil::kQuit);
}

TEST_F(FrontEnd, TheOptionsChangesReachTheControllerAndACancelledLoadKeepsItsSide) {
    CAccueilOptions options;
    options.resumeOnMainMenu = true;
    ScriptedFrontEnd accueil(options);
    // The options answer returns true, the same result as Escape, yet its values must still reach
    // the controller: on this screen, cancelling does not undo changes.
    accueil.script = {Menu(CIntAccueil::kOptions), Answer<CIntOptions>([](CIntOptions &screen) {
                          screen.largeDisplay = true;
                          screen.shadows = true;
                          screen.hardwareAcceleration = false;
                          screen.soundDriverIndex = -1;
                          return true;
                      }),
                      Menu(CIntAccueil::kLoad), Answer<CIntLoad>([](CIntLoad &screen) {
                          // With side false the controller takes the celte slot, so loadSlot
                          // becomes 3 and not 7, although the load itself was cancelled and the
                          // main menu comes back.
                          screen.side = false;
                          screen.celteSlot = 3;
                          screen.paladinSlot = 7;
                          return true;
                      }),
                      Menu(CIntAccueil::kNewGame)};
    for (int k = 0; k < 5; ++k)
        accueil.Run();
    EXPECT_EQ(accueil.shown, (std::vector<std::string>{"Acce8", "Opti8", "Acce8", "Load8", "Acce8"}));
    EXPECT_TRUE(accueil.largeDisplay);
    EXPECT_TRUE(accueil.shadows);
    EXPECT_FALSE(accueil.hardwareAcceleration);
    EXPECT_EQ(accueil.soundDriverIndex, -1);
    EXPECT_TRUE(accueil.GetSoundDriverName().IsEmpty());
    EXPECT_FALSE(accueil.side);
    EXPECT_EQ(accueil.loadSlot, 3);
    EXPECT_EQ(accueil.exitCode, CAccueil::kNewGame);
}

TEST_F(FrontEnd, DriversAreFoundByExactNameAndAnUnlistedOneReadsBackEmpty) {
    {
        CAccueil accueil{CAccueilOptions{}};
        EXPECT_GE(accueil.displayDriverIndex, 0);
        EXPECT_STREQ(accueil.GetDisplayDriverName().Text(), DisplayDriverName.Text());
    }
    const CStr saved = DisplayDriverName;
    const CStr savedSound = SoundDriverName;
    // The controller looks the names up while it is being constructed. The globals are therefore
    // changed just around the constructor and restored before the checks, so later tests find the
    // real names again.
    DisplayDriverName = "no such driver";
    SoundDriverName = "no such device";
    CAccueil accueil{CAccueilOptions{}};
    DisplayDriverName = saved;
    SoundDriverName = savedSound;
    EXPECT_EQ(accueil.displayDriverIndex, -1);
    EXPECT_EQ(accueil.soundDriverIndex, -1);
    EXPECT_TRUE(accueil.GetDisplayDriverName().IsEmpty());
    EXPECT_TRUE(accueil.GetSoundDriverName().IsEmpty());
}

// A music task whose stream the test ends by hand: no stream channel is open here.
class HandMusic : public CMusicTask {
public:
    // Init and Run are replaced so that no stream is opened and the task never ends by itself. The
    // test sets finished when the music should be over.
    HandMusic() : CMusicTask("Interface\\Sounds\\", "ACCUEIL1", 100) {}
    bool Init() override { return true; }
    int Run() override { return 1; }
};

TEST_F(FrontEnd, TheLeaveStepEndsAfterTheTwoSecondFadeAndTheMusicsEnd) {
    double now = 100.0;
    host::SetTestClock([&now] { return now; });
    CAccueil accueil{CAccueilOptions{}};
    auto *music = new HandMusic;
    // The task has to be registered, because the controller waits only for music that is still in
    // the registry. It is allocated with new since it is removed through the registry at the end.
    ASSERT_TRUE(RunTask(music, true, false, false));
    accueil.music = music;
    accueil.musicId = music->id;
    accueil.screen = CAccueil::kLeave;
    accueil.exitCode = CAccueil::kNewGame;
    // The first Run on the leave step starts the leaving: it asks the music to stop but does not
    // end the controller yet.
    accueil.Run();
    EXPECT_TRUE(accueil.leaving);
    EXPECT_TRUE(music->stopRequested) << "the music is asked to fade out";
    // The stream is still fading when the picture is black.
    for (int step = 0; step < 19; ++step) {
        accueil.Draw();
        accueil.Run();
        now += 0.1;
    }
    EXPECT_FALSE(accueil.ended) << "ended before 2000 ms";
    // Here the clock moves before each Draw, from 102.0 up to 102.4. Going well past the two
    // seconds keeps rounding in the repeated additions of 0.1 from deciding the result.
    for (int step = 0; step < 5; ++step) {
        now += 0.1;
        accueil.Draw();
        accueil.Run();
    }
    EXPECT_TRUE(accueil.fadeFinished);
    EXPECT_FALSE(accueil.ended) << "ended while the music still played";
    // Both conditions are needed, the finished fade and the finished music. The pointer is not
    // used after the next Run, which takes the task out of the registry.
    music->finished = 1;
    accueil.Run();
    EXPECT_TRUE(accueil.ended);
    EXPECT_EQ(accueil.music, nullptr);
    EXPECT_EQ(FindTask("MusicTask"), nullptr) << "the music task is removed";
    EXPECT_EQ(accueil.exitCode, CAccueil::kNewGame);
}

TEST_F(FrontEnd, AMusicTaskThatLeftTheRegistryIsNotWaitedFor) {
    CAccueil accueil{CAccueilOptions{}};
    // The test keeps ownership, so the controller may only forget this pointer. Deleting it there
    // would free the task twice.
    auto music = std::make_unique<CMusicTask>("Interface\\Sounds\\", "ACCUEIL1", 100);
    accueil.music = music.get();
    accueil.musicId = music->id; // never registered: it failed to start
    accueil.screen = CAccueil::kLeave;
    accueil.Run();
    // No test clock is set here. The limit of 200 rounds turns a controller that waits for ever
    // into a failed check instead of a hanging test.
    for (int step = 0; step < 200 && !accueil.ended; ++step) {
        accueil.Draw();
        accueil.Run();
        DisplayWindow.Flip();
    }
    EXPECT_TRUE(accueil.ended);
    EXPECT_EQ(accueil.music, nullptr);
}

// ---- login and main menu ----

TEST_F(FrontEnd, TheLoginMarksPlayersWithSavesAndAnimatesOnlyThePreselectedOne) {
    // One player has just an autosave and the other just a numbered slot: either kind is enough to
    // mark a player as having saves.
    Save(2, 0, 'p', 1, 1, 2026, 10, 0, 0);
    Save(4, 5, 'c', 1, 1, 2026, 10, 0, 0);
    auto login = Build(std::make_unique<CIntLogin>("Logi8", 2));
    for (int32_t player = 1; player <= 5; ++player) {
        CWidgetStatique *marker = login->GetPlayerBouton(player);
        const bool saves = player == 2 || player == 4;
        EXPECT_EQ(marker->IsVisible(), saves) << player;
        if (saves) {
            EXPECT_STREQ(marker->bitmapName.Text(), player == 2 ? "Mo111" : "Mo001") << player;
            EXPECT_EQ(marker->IsAnimating(), player == 2) << player;
        }
        const std::string tooltip = Narrow(login->GetPlayerButton(player)->tooltipText);
        EXPECT_EQ(tooltip, "Player " + std::to_string(player) + (saves ? " : saved games" : " : new player"));
    }
    EXPECT_EQ(Narrow(login->GetPlayerBouton(2)->tooltipText), "current player");
    EXPECT_TRUE(login->GetPlayerBouton(4)->tooltipText.IsEmpty());
    // Player 5 has no saves and can still be chosen. Result 0 means a confirmed choice.
    login->OnNotify(login->GetPlayerButton(5), kNotifyClick, 0, 0);
    EXPECT_TRUE(login->ended);
    EXPECT_EQ(login->result, 0);
    EXPECT_EQ(login->chosenPlayer, 5);
}

TEST_F(FrontEnd, TheCurrentPlayersNoteShowsItsTextInAnotherColourThanItsBox) {
    Save(1, 0, 'c', 1, 1, 2026, 10, 0, 0);
    auto login = Build(std::make_unique<CIntLogin>("Logi8", 1));
    CWidgetStatique *marker = login->GetPlayerBouton(1);
    const CWidgetRect at = marker->GetRect();
    // Puts the mouse in the middle of the marker, so that the note is placed as for a real hover.
    // ShowTooltipNow then fills the shared Tooltip state that the drawing below reads.
    marker->mouseX = (at.left + at.right) / 2;
    marker->mouseY = (at.top + at.bottom) / 2;
    marker->ShowTooltipNow();
    ASSERT_TRUE(Tooltip.shown);
    ASSERT_NE(Tooltip.text, nullptr);
    // The box over a grey picture, then its text, as the tooltip task draws them.
    CMipSurface picture;
    picture.Create(800, 600, InterfacePixelFormat());
    auto *pixels = reinterpret_cast<uint16_t *>(picture.data);
    // The pitch counts pixels here, not bytes, which is why it is doubled when it is passed to the
    // GDI surface below. Filling pitch times height also covers any padding at the end of the
    // rows.
    std::fill(pixels, pixels + picture.pitch * picture.height, static_cast<uint16_t>(0x8410));
    // The box goes first, since drawing it after the text would cover the text.
    CBulle::DrawOn(picture, nullptr);
    GdiDC *dc = GdiCreateSurfaceDC(pixels, picture.width, picture.height, picture.pitch * 2, picture.format.redMask,
                                   picture.format.greenMask, picture.format.blueMask);
    Tooltip.text->Draw(dc);
    GdiDeleteDC(dc);
    // Samples the box's fill just inside its top left corner, outside the area scanned for text.
    // Each scanned pixel of another colour counts as text, so a note written in the box's own
    // colour would give 0.
    const uint16_t box = pixels[(Tooltip.top + 1) * picture.pitch + Tooltip.left + 2];
    int text = 0;
    for (int y = Tooltip.top + 2; y <= Tooltip.bottom - 2; ++y)
        for (int x = Tooltip.left + 4; x <= Tooltip.right - 3; ++x)
            text += pixels[y * picture.pitch + x] != box;
    EXPECT_GT(text, 20) << "the note cannot be read on its box";
    // The tooltip is shared state and belongs to a widget of this login, so it is hidden before
    // the login is destroyed.
    CWidgetObjet::HideAnyTooltip();
}

TEST_F(FrontEnd, TheMainMenuEnablesContinueAndLoadFromTheSavesOnDisk) {
    struct Case {
        int player;
        bool autosave, slot;
        // Each player isolates one condition: player 1 has only an autosave and can continue,
        // player 4 has only slot 10 and can load, and player 2 has nothing and can do neither.
        const char *crest;
    } cases[] = {{1, true, false, "MM020"}, {4, false, true, "MM021"}, {2, false, false, "MM023"}};
    Save(1, 0, 'p', 1, 1, 2026, 10, 0, 0);
    Save(4, 10, 'p', 1, 1, 2026, 10, 0, 0);
    for (const Case &c : cases) {
        auto menu = Build(std::make_unique<CIntAccueil>("Acce8", c.player));
        EXPECT_EQ(menu->continueButton->IsEnabled(), c.autosave) << c.player;
        EXPECT_EQ(menu->loadButton->IsEnabled(), c.slot) << c.player;
        const uint32_t enabled = ColourARGB(201, 216, 227, 255).value, disabled = ColourARGB(103, 88, 64, 255).value;
        EXPECT_EQ(menu->continueButton->textColour.value, c.autosave ? enabled : disabled);
        EXPECT_EQ(menu->loadButton->textColour.value, c.slot ? enabled : disabled);
        EXPECT_STREQ(menu->crest->bitmapName.Text(), c.crest);
    }
}

TEST_F(FrontEnd, AnUnknownPlayerHasNoCrest) {
    // The login offers players 1 to 5, so 6 is the first number out of range. The error is logged
    // as well as thrown.
    EXPECT_THROW(CIntAccueil::GetBlasonSprite(6), std::domain_error);
    EXPECT_NE(BoxLog().find("CIntAccueil::GetBlasonSprite - joueur inconnu : 6"), std::string::npos) << BoxLog();
}

// ---- load ----

TEST_F(FrontEnd, WithoutSavesTheLoadScreenListsTenEmptySlotsAndLoadsNothing) {
    auto load = Build(std::make_unique<CIntLoad>("Load8", 1));
    for (CWidgetListBox *list : {load->celteList, load->paladinList}) {
        ASSERT_EQ(list->GetRowCount(), 10);
        for (int32_t row = 0; row < 10; ++row)
            EXPECT_EQ(Narrow(Cell(*list, row, 1)), "Empty slot") << row;
        EXPECT_EQ(list->GetSelection(), 0);
    }
    EXPECT_FALSE(load->side) << "the celte side";
    EXPECT_FALSE(load->thumbnail->HasPicture());
    // The same button that loads a filled slot must leave the screen open on an empty one. The
    // next button closes it with result 1, which means nothing was loaded.
    load->OnNotify(load->FindWidget(100102), kNotifyClick, 0, 0);
    EXPECT_FALSE(load->ended) << "an empty slot loads nothing";
    load->OnNotify(load->FindWidget(100103), kNotifyClick, 0, 0);
    EXPECT_TRUE(load->ended);
    EXPECT_EQ(load->result, 1);
}

TEST_F(FrontEnd, TheNewestSaveIsSelectedTheHigherSlotAmongEqualsAndCelteOnATie) {
    Save(1, 2, 'c', 5, 6, 2026, 10, 0, 0);
    Save(1, 7, 'c', 5, 6, 2026, 10, 0, 0);
    // This save is a day older but has the latest hour. Comparing hours before days would wrongly
    // select slot 4.
    Save(1, 4, 'c', 4, 6, 2026, 23, 0, 0);
    Save(1, 1, 'p', 5, 6, 2026, 10, 0, 0, 2, 3);
    auto load = Build(std::make_unique<CIntLoad>("Load8", 1));
    // Rows count from zero and slots from one, so slot 7 is row 6. SlotOf converts back the other
    // way.
    EXPECT_EQ(load->celteList->GetSelection(), 6) << "slot 7 over slot 2";
    EXPECT_EQ(load->paladinList->GetSelection(), 0);
    EXPECT_FALSE(load->side) << "equal newest moments show the celte side";
    EXPECT_EQ(load->SlotOf(false), 7);
    EXPECT_EQ(Narrow(Cell(*load->paladinList, 0, 1)), "Quest 3 - Chapter 3");
    EXPECT_EQ(Narrow(Cell(*load->paladinList, 0, 0)), "1.");
    load->OnNotify(load->FindWidget(100106), kNotifyClick, 0, 0);
    EXPECT_TRUE(load->side);
    EXPECT_EQ(load->SlotOf(true), 1);
    // The button of the side being shown carries the "mp" picture and the other one "MM402", so
    // the pair tells the player which list is open.
    EXPECT_STREQ(load->paladinButton->pictureNames[0].Text(), "mp");
    EXPECT_STREQ(load->celteButton->pictureNames[0].Text(), "MM402");
    load->OnNotify(load->FindWidget(100102), kNotifyEnter, 0, 0);
    EXPECT_TRUE(load->ended);
    EXPECT_EQ(load->result, 0);
}

TEST_F(FrontEnd, ANewerPaladinSaveOpensThePaladinSide) {
    Save(3, 3, 'c', 5, 6, 2026, 10, 0, 0);
    // A single second decides: the paladin save is newer by that much, so the tie rule in favour
    // of the celte side does not apply.
    Save(3, 9, 'p', 5, 6, 2026, 10, 0, 1);
    auto load = Build(std::make_unique<CIntLoad>("Load8", 3));
    EXPECT_TRUE(load->side);
    EXPECT_EQ(load->SlotOf(true), 9);
    EXPECT_STREQ(load->crest->bitmapName.Text(), "MM022");
}

TEST_F(FrontEnd, SwitchingSidesShowsNoScrollBarWhileTheTenRowsFit) {
    Save(1, 1, 'p', 5, 6, 2026, 10, 0, 0);
    Save(1, 2, 'p', 5, 6, 2026, 11, 0, 0);
    auto load = Build(std::make_unique<CIntLoad>("Load8", 1));
    ASSERT_TRUE(load->side);
    // The screen opens on the paladin side because only that side has saves. The clicks then go
    // back and forth twice, since a scroll bar could appear when a list is shown again and not the
    // first time.
    for (const int32_t button : {100105, 100106, 100105, 100106}) {
        load->OnNotify(load->FindWidget(button), kNotifyClick, 0, 0);
        CWidgetListBox *shown = load->side ? load->paladinList : load->celteList;
        ASSERT_NE(shown->GetScrollBar(), nullptr);
        EXPECT_TRUE(shown->IsVisible());
        EXPECT_FALSE(shown->GetScrollBar()->IsVisible()) << (load->side ? "paladin" : "celte");
        for (int32_t row = 0; row < 10; ++row)
            EXPECT_TRUE(shown->GetRow(row)->IsVisible()) << row;
    }
}

TEST_F(FrontEnd, ASaveJustBeforeMidnightUniversalShowsTheNextLocalDay) {
    const char *saved = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. The pointer is
    // still tested for null later, to tell an unset variable from an empty one.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Paris", 1);
    // Makes the C library read the changed variable. It is called again after the restore, so
    // later tests use the original zone.
    tzset();
    // Paris is one hour ahead of universal time in winter, so 23:59:30 on 31 December 2026 becomes
    // 00:59:30 on 1 January 2027: day, month and year all change.
    Save(1, 1, 'c', 31, 12, 2026, 23, 59, 30);
    auto load = Build(std::make_unique<CIntLoad>("Load8", 1));
    const std::string date = Narrow(Cell(*load->celteList, 0, 2));
    const std::string time = Narrow(Cell(*load->celteList, 0, 3));
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(date, "01/01/27") << "the next day, in the local short date";
    EXPECT_NE(time.find("00:59"), std::string::npos) << time;
}

// ---- options and choosers ----

TEST_F(FrontEnd, TheOptionsShowTheSwitchesAndTheSmallDisplayEnablesOnlyTheLargeSwitch) {
    auto options = Build(std::make_unique<CIntOptions>("Opti8", -1, 0, true, false, true, false, false, 0, 0, false));
    // State 1 is on and state 2 is off.
    EXPECT_EQ(options->accelerationSwitch->GetState(), 1);
    EXPECT_EQ(options->stereoSwitch->GetState(), 2);
    EXPECT_EQ(options->shadowsSwitch->GetState(), 1);
    EXPECT_EQ(options->warpCacheSwitch->GetState(), 2);
    EXPECT_EQ(options->largeSwitch->GetState(), 2);
    EXPECT_TRUE(options->largeSwitch->IsEnabled());
    EXPECT_EQ(options->smallSwitch->GetState(), 1);
    EXPECT_FALSE(options->smallSwitch->IsEnabled());
    EXPECT_EQ(Narrow(options->soundName->GetCaption()), "No sound");
    // The large switch turned on.
    options->largeSwitch->SetState(1);
    options->OnNotify(options->largeSwitch, kNotifySwitch, 0, 0);
    // The two size switches exclude each other. Turning one on disables it and leaves the other
    // enabled and off, so the player can only change size by turning the other one on.
    EXPECT_TRUE(options->largeDisplay);
    EXPECT_FALSE(options->largeSwitch->IsEnabled());
    EXPECT_TRUE(options->smallSwitch->IsEnabled());
    EXPECT_EQ(options->smallSwitch->GetState(), 2);
    options->OnNotify(options->FindWidget(100111), kNotifyEscape, 0, 0);
    EXPECT_TRUE(options->ended);
    EXPECT_EQ(options->result, 1);
    EXPECT_TRUE(options->largeDisplay) << "Escape keeps the changes";
}

// The chosen display size's switch is on and disabled (choosing it again changes nothing): its
// lamp is lit as an enabled switch's that is on, not grey as an unavailable one.
TEST_F(FrontEnd, TheChosenDisplaySizesSwitchShowsALitLamp) {
    auto options = Build(std::make_unique<CIntOptions>("Opti8", -1, 0, true, false, true, false, false, 0, 0, false));
    ASSERT_EQ(options->smallSwitch->GetState(), 1);
    ASSERT_FALSE(options->smallSwitch->IsEnabled());
    ASSERT_EQ(options->accelerationSwitch->GetState(), 1);
    ASSERT_TRUE(options->accelerationSwitch->IsEnabled());
    // The screen is drawn into its own surface, which is read back below.
    options->DrawTo(nullptr);
    const CSurfaceDesc &picture = *options->GetSurface();
    // The lamp's centre, 12 and 9 pixels in from the switch's corner.
    auto lamp = [&picture](const CWidgetObjet *sw) {
        const uint16_t p = reinterpret_cast<const uint16_t *>(
            picture.data)[(sw->GetRect().top + 9) * picture.pitch + sw->GetRect().left + 12];
        // Scales a colour field to 0 to 255 whatever its width. With a red mask of 0xF800 the
        // shift is 11 and the maximum 31, so a field of 16 gives 16 * 255 / 31 = 131. The mask
        // must not be zero, as __builtin_ctz is undefined for it.
        auto channel = [p](uint32_t mask) {
            return static_cast<int>((p & mask) >> __builtin_ctz(mask)) * 255 / static_cast<int>(mask >> __builtin_ctz(mask));
        };
        return std::array<int, 3>{channel(picture.format.redMask), channel(picture.format.greenMask),
                                  channel(picture.format.blueMask)};
    };
    const std::array<int, 3> on = lamp(options->accelerationSwitch), chosen = lamp(options->smallSwitch);
    // Checks the reference lamp first: if the enabled switch were not warm, the comparison below
    // would prove nothing. In a grey lamp red and blue are nearly equal, so their difference stays
    // far below 100.
    ASSERT_GT(on[0] - on[2], 100) << "the demo's lit lamp is warm";
    EXPECT_GT(chosen[0], 180);
    EXPECT_GT(chosen[0] - chosen[2], 100) << "a grey lamp: the chosen size looks unavailable";
}

TEST_F(FrontEnd, SwitchingTheSmallDisplayOnTurnsTheLargeSwitchOffAndEnablesIt) {
    auto options = Build(std::make_unique<CIntOptions>("Opti8", 0, 0, false, true, false, true, true, 0, 0, false));
    EXPECT_EQ(options->largeSwitch->GetState(), 1);
    EXPECT_FALSE(options->largeSwitch->IsEnabled());
    options->smallSwitch->SetState(1);
    options->OnNotify(options->smallSwitch, kNotifySwitch, 0, 0);
    EXPECT_FALSE(options->largeDisplay);
    EXPECT_EQ(options->largeSwitch->GetState(), 2);
    EXPECT_TRUE(options->largeSwitch->IsEnabled());
    EXPECT_FALSE(options->smallSwitch->IsEnabled());
    options->stereoSwitch->SetState(2);
    options->OnNotify(options->stereoSwitch, kNotifySwitch, 0, 0);
    EXPECT_FALSE(options->swappedStereo);
}

TEST_F(FrontEnd, ADisplayDriverWithoutAccelerationDisablesItsSwitchAndKeepsTheOption) {
    int32_t software = -1, k = 0;
    // Finds the position of a driver that is not usable; with several, the last one wins. The
    // position in this list is the index the options screen expects.
    for (CNamedObject *node = DisplayDrivers.GetHead(); node; node = node->next, ++k)
        if (!static_cast<CDisplayDriverEntry *>(node)->usable)
            software = k;
    ASSERT_GE(software, 0) << "the host lists a driver without a 3D device";
    auto options =
        Build(std::make_unique<CIntOptions>("Opti8", -1, software, true, false, false, true, true, 0, 0, false));
    EXPECT_FALSE(options->accelerationSwitch->IsEnabled());
    // Only the switch is disabled. The option itself stays on, so it is still set if another
    // driver is chosen.
    EXPECT_TRUE(options->hardwareAcceleration);
    EXPECT_EQ(options->accelerationSwitch->GetState(), 1);
}

TEST_F(FrontEnd, TheSoundChoosersNoSoundRowGivesMinusOneAndEscapeKeepsTheStart) {
    ASSERT_FALSE(SoundDrivers.empty());
    auto chooser = Build(std::make_unique<CIntCarteSon>("SCrd8", 0));
    // The extra row is "No sound" at the top, which shifts the devices by one: device 0 is row 1,
    // and row 0 gives index -1.
    EXPECT_EQ(chooser->list->GetRowCount(), static_cast<int32_t>(SoundDrivers.size()) + 1);
    EXPECT_EQ(chooser->list->GetSelection(), 1);
    EXPECT_EQ(Narrow(Cell(*chooser->list, 0, 0)), "No sound");
    chooser->list->Select(0, true);
    chooser->OnNotify(chooser->FindWidget(100106), kNotifyClick, 0, 0);
    EXPECT_EQ(chooser->chosenIndex, -1);

    auto cancelled = Build(std::make_unique<CIntCarteSon>("SCrd8", 0));
    // Escape has to undo this selection in the list as well as in the chosen index, hence both
    // checks below.
    cancelled->list->Select(0, true);
    cancelled->OnNotify(cancelled->FindWidget(100106), kNotifyEscape, 0, 0);
    EXPECT_TRUE(cancelled->ended);
    EXPECT_EQ(cancelled->chosenIndex, 0);
    EXPECT_EQ(cancelled->list->GetSelection(), 1);

    auto graphics = Build(std::make_unique<CIntCarteGraphique>("GCrd8", 99));
    EXPECT_EQ(graphics->chosenIndex, 0) << "an index past the rows chooses row 0";
    EXPECT_EQ(graphics->list->GetRowCount(), DisplayDrivers.count);
}

// ---- languages and credits ----

TEST_F(FrontEnd, AHalfLanguageIsNotInTheFirstListWhichThenOpensOnLanguageZero) {
    // The language table is global, so its flags are kept here and put back before the last checks
    // of the test.
    bool saved[kLanguageCount];
    for (int32_t k = 0; k < kLanguageCount; ++k)
        saved[k] = LanguageTable[k].half;
    LanguageTable[3].half = true;
    auto screen = Build(std::make_unique<CIntLangue>("Lang8", 3, 3));
    // The first list leaves out the half language, while the second still offers all of them.
    // Language 3 can therefore open the second list but not the first, which falls back to 0.
    EXPECT_EQ(screen->firstCount, kLanguageCount - 1);
    EXPECT_EQ(screen->secondCount, kLanguageCount);
    EXPECT_EQ(screen->firstLanguage, 0);
    EXPECT_EQ(screen->firstList->GetSelection(), 0);
    EXPECT_EQ(screen->secondList->GetSelection(), 3);
    screen->firstList->Select(4, true);
    screen->OnNotify(screen->FindWidget(100109), kNotifyEscape, 0, 0);
    EXPECT_EQ(screen->firstLanguage, 0) << "Escape gives the start, 0 where it is not listed";
    EXPECT_EQ(screen->secondLanguage, 3);

    // Every language text-only: OK keeps the starting first language.
    for (int32_t k = 0; k < kLanguageCount; ++k)
        LanguageTable[k].half = true;
    // With all languages left out the first list has no row to read a choice from, so OK must cope
    // with an empty selection.
    auto empty = Build(std::make_unique<CIntLangue>("Lang8", 5, 6));
    empty->OnNotify(empty->FindWidget(100109), kNotifyClick, 0, 0);
    for (int32_t k = 0; k < kLanguageCount; ++k)
        LanguageTable[k].half = saved[k];
    EXPECT_EQ(empty->firstCount, 0);
    EXPECT_EQ(empty->firstLanguage, 5);
    EXPECT_EQ(empty->secondLanguage, 6);
}

TEST_F(FrontEnd, TheCreditsAdvanceOneUnitAFrameAndCloseWhenTheTextHasPassed) {
    double now = 50.0;
    host::SetTestClock([&now] { return now; });
    auto credits = Build(std::make_unique<CIntCredits>());
    const CWStr caption = credits->text->GetCaption();
    // Stops the test if the caption is too short for the thirty leading line feeds read next.
    ASSERT_GT(caption.Length(), 30);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(caption[k], u'\n');
    EXPECT_NE(caption[caption.Length() - 1], u'\n') << "the trailing line feeds are dropped";
    const int32_t end = credits->text->GetLineCount() * credits->text->GetLineSize().cy;
    // The clock has not moved since the screen was built, so this step must not scroll.
    credits->OnStep();
    EXPECT_EQ(credits->scrollPosition, 0) << "no time passed";
    int32_t steps = 0;
    // The upper limit ends the loop if the credits never close. Each step moves the clock by 0.02
    // seconds and must scroll by exactly one unit.
    while (!credits->ended && steps < 100000) {
        now += 0.02;
        credits->OnStep();
        ++steps;
        ASSERT_EQ(credits->scrollPosition, steps);
    }
    // The screen closes once the position is past the text's full height, not when it reaches it.
    // If 40 lines were 16 high, the end would be 640 and the credits would close on step 641.
    EXPECT_EQ(steps, end + 1);
    EXPECT_EQ(credits->result, 1);
}

} // namespace
