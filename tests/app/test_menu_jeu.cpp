// The in-game menu on the demo's screens: the menu page's entries and mask, the save screen's slots,
// selection, thumbnail and overwrite question, and the controller's exit codes through real modal
// runs driven by queued input.
#include "app/app_settings.h"
#include "app/game.h"
#include "app_start_fixture.h"
#include "framework/folders.h"
#include "framework/save_archive.h"
#include "framework/task_registry.h"
#include "host/input.h"
#include "platform/input_state.h"
#include "ui/bitmap.h"
#include "ui/button.h"
#include "ui/int_menu_jeu.h"
#include "ui/int_save.h"
#include "ui/interfaces.h"
#include "ui/list_box.h"
#include "ui/menu_jeu.h"
#include "ui/mouse.h"
#include "ui/statique.h"
#include "ui/widget_message_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using app_test::DemoStart;

// Watches the modal screens from a task that keeps running under them: one line each time the
// top screen changes, and the save screen's chosen slot and thumbnail on every frame.
class ModalSpy : public CTask {
public:
    ModalSpy() : CTask("Spy", -1, 50, 10) {}
    bool Init() override { return true; }
    // A top screen of no known kind, or none, gives an empty line. It is still recorded if it
    // replaces another screen, so the exact lists the tests compare also prove that nothing else
    // came between two screens.
    int Run() override {
        CTask *top = GetModalTop();
        std::string line;
        if (auto *page = dynamic_cast<CIntMenuJeu *>(top)) {
            line = "menu ";
            // One digit per entry in page order: "menu 1001" is a page whose first and fourth
            // entries are enabled and whose middle two are not.
            for (bool on : page->entryEnabled)
                line += on ? '1' : '0';
        } else if (auto *save = dynamic_cast<CIntSave *>(top)) {
            line = "save";
            // Pushed on each frame the save screen is on top, not only on a change, so front() is
            // the state it opened in and back() the last one before it closed or a question
            // covered it.
            slots.push_back(save->chosenSlot);
            thumbnails.push_back(save->thumbnail && save->thumbnail->HasPicture());
        } else if (auto *box = dynamic_cast<CWidgetMessageBox *>(top)) {
            line = "box ";
            // Each UTF-16 unit is narrowed to one byte, which keeps the text whole only for ASCII
            // messages such as the overwrite question.
            for (const char16_t *c = box->message.Text(); *c; ++c)
                line += static_cast<char>(*c);
        }
        // Both are compared: the pointer catches a new screen with the same text, the text catches
        // a screen whose state changed or one built at the address of the last.
        if (top != lastTop || line != lastLine)
            screens.push_back(line);
        lastTop = top;
        lastLine = line;
        return 1;
    }
    bool Draw() override { return true; }

    std::vector<std::string> screens;
    std::vector<int32_t> slots;
    std::vector<bool> thumbnails;

private:
    // Only compared, never dereferenced, since the screen it points to may already be destroyed.
    CTask *lastTop = nullptr;
    std::string lastLine;
};

// Modal runs block, so a test queues all its input beforehand: build the rectangles, call Mark,
// queue keys and clicks at frames counted from there, then call Run and read what the spy kept.
class MenuJeuTest : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_EQ(Interfaces.resolution, 800);
        CStr archive;
        MakeFolderPath(AppFolders[kFolderArchive].Text(), archive);
        archiveFolder_ = archive.Text();
        std::filesystem::create_directories(Install() + "/Archive/USER01");
        host::GetInput().Clear();
        // The registry is handed the address of a fixture member, so TearDown has to remove the
        // spy before the fixture goes away.
        RunTask(&spy_, true, false, false);
    }
    void TearDown() override {
        RemoveTask(&spy_);
        CloseCurrentSave();
        DemoStart::TearDown();
    }

    // A celte save of player 1 in the slot, its thumbnail one flat colour.
    void Save(uint32_t slot, uint32_t quest = 1, uint32_t chapter = 2) {
        CMipSurface picture;
        CPixelFormat format;
        picture.Create(192, 144, format.SetFromCode(138));
        {
            // The inner scope releases the write lock before the picture is handed to
            // CreateSaveArchive.
            CSurfaceLockScope lock(picture, kSurfaceLockWrite);
            // The pitch is applied to a 16-bit pointer, so it counts pixels here, not bytes; rows
            // are stepped by pitch rather than width because a surface may pad them.
            for (int32_t y = 0; y < picture.height; ++y)
                for (int32_t x = 0; x < picture.width; ++x)
                    reinterpret_cast<uint16_t *>(picture.data)[y * picture.pitch + x] = 0x07E0;
        }
        ASSERT_TRUE(CreateSaveArchive(archiveFolder_.c_str(), 1, slot, 'C', picture, false));
        // The values belong to the section opened here, and all of it has to be written between
        // CreateSaveArchive and CloseSaveArchive. The trailing space in "Side " is part of the
        // key.
        SaveWriteSection("Int");
        SaveWriteUInt("Side ", 0);
        SaveWriteUInt("Quest", quest);
        SaveWriteUInt("Chapt", chapter);
        ASSERT_TRUE(CloseSaveArchive());
    }

    // Input relative to the frame the next modal run starts on.
    void Key(int64_t at, uint8_t code) {
        // A key takes two frames, down at the given one and up at the next, so two uses of the
        // same key need at least two frames between their starts.
        host::GetInput().QueueKey(base_ + at, code, true);
        host::GetInput().QueueKey(base_ + at + 1, code, false);
    }
    // A click takes three frames: the pointer goes to the middle of the rectangle, the button is
    // pressed one frame later and released the frame after. Click(3, r) moves at 3, presses at 4
    // and releases at 5.
    void Click(int64_t at, const CWidgetRect &r) {
        const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        host::GetInput().QueuePointer(base_ + at, x, y);
        host::GetInput().QueueButton(base_ + at + 1, 0, true);
        host::GetInput().QueueButton(base_ + at + 2, 0, false);
    }
    // Where a widget of a screen lies, from a copy built and thrown away.
    template <class Screen, class... Args> CWidgetRect RectOf(int32_t id, Args... args) {
        auto screen = std::make_unique<Screen>(args...);
        screen->Init();
        // Copied by value, because the widget is destroyed with its screen just below.
        const CWidgetRect r = screen->FindWidget(id)->GetRect();
        screen.reset();
        // The copy goes first, then the shared widget state is reset, so that the screens the test
        // really runs do not inherit focus or other state from it.
        ResetWidgetSystemForTests();
        CloseCurrentSave();
        return r;
    }
    // Entries count from 1, so entry 3 is widget 100103. The copy has all four enabled; only its
    // layout is used, whatever mask the test's own menu has.
    CWidgetRect Entry(int32_t n) { return RectOf<CIntMenuJeu>(100100 + n, "MJeu8", true, true, true, true); }
    CWidgetRect SaveButton() { return RectOf<CIntSave>(CIntSave::kSaveId, "Save8", 1, false); }
    CWidgetRect CancelButton() { return RectOf<CIntSave>(CIntSave::kCancelId, "Save8", 1, false); }
    // Key and Click add base_ when they queue, not when the menu runs, so this has to come before
    // them.
    void Mark() { base_ = host::GetInput().CurrentFrame(); }

    std::string archiveFolder_;
    ModalSpy spy_;
    int64_t base_ = 0;
};

// The page's mouse handlers are called directly, without a modal run, so the result depends on the
// page alone and not on queued input or frames.
TEST_F(MenuJeuTest, TheMaskDisablesAndGreysEntriesThatThenTakeNoClick) {
    CIntMenuJeu page("MJeu8", true, false, false, true);
    ASSERT_TRUE(page.Init());
    for (int32_t id = 100101; id <= 100104; ++id) {
        auto *entry = page.Expect<CWidgetBouton>(id);
        const bool enabled = id == 100101 || id == 100104;
        EXPECT_EQ(entry->IsEnabled(), enabled) << id;
        EXPECT_EQ(entry->GetRolloverPointer(), 104) << id;
        if (!enabled) {
            EXPECT_EQ(entry->textColour.value & 0xFFFFFF, 0x675840u) << "red 103, green 88, blue 64";
        }
    }
    // Entry 3 is one of the two masked out; the point lies 4 pixels inside its corner, so the
    // refusal comes from the mask and not from a miss.
    const CWidgetRect r = page.FindWidget(100103)->GetRect();
    page.OnMouseMove(r.left + 4, r.top + 4, 0);
    page.OnLButtonDown(r.left + 4, r.top + 4, 0);
    page.OnLButtonUp(r.left + 4, r.top + 4, 0);
    EXPECT_EQ(page.ended, 0) << "a disabled entry cannot be chosen";
    EXPECT_EQ(page.choice, -1);
}

struct EntryCase {
    const char *name;
    int32_t entry;
    int32_t exitCode;
};

class MenuEntries : public MenuJeuTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(MenuEntries, AnEntryEndsTheMenuWithItsCode) {
    const EntryCase &c = GetParam();
    const CWidgetRect r = Entry(c.entry);
    Mark();
    Click(3, r);
    CMenuJeu menu(1, false);
    // Bit n of the mask enables entry n, and the exit code is that same bit. 0x12 is binary 10010,
    // bits 1 and 4, hence "menu 1001"; entry 1 returns 1 << 1 = 2 and entry 4 returns 1 << 4 = 16.
    EXPECT_EQ(menu.Run(1, 0x12), c.exitCode);
    EXPECT_EQ(menu.GetChosenSlot(), -1) << "no save screen ran";
    EXPECT_EQ(spy_.screens, std::vector<std::string>({"menu 1001"}));
}

INSTANTIATE_TEST_SUITE_P(Table, MenuEntries,
                         ::testing::Values(EntryCase{"Resume", 1, 2}, EntryCase{"Leave", 4, 16}),
                         [](const ::testing::TestParamInfo<EntryCase> &info) {
                             return std::string(info.param.name);
                         });

// One motion of the mouse onto an entry, then a click with no motion after it: the pointer is
// shown where the mouse went and the click chooses the entry there.
TEST_F(MenuJeuTest, AClickAfterASingleMotionOntoAnEntryChoosesIt) {
    const CWidgetRect resume = Entry(1), leave = Entry(4);
    ASSERT_GT(MouseSpeedX, 0.0f);
    ASSERT_GT(MouseSpeedY, 0.0f);
    const auto inside = [&](int32_t x, int32_t y) {
        return x >= resume.left && x < resume.right && y >= resume.top && y < resume.bottom;
    };
    // If the pointer already lay on the entry, the click would choose it even with the motion
    // lost, and the test would prove nothing.
    ASSERT_FALSE(inside(MouseX, MouseY)) << "the pointer starts off the entry";
    // Turns a distance on screen into the raw motion that covers it at the given speed, to the
    // nearest unit: 100 pixels at speed 1.5 is 66.7, so 67.
    const auto motion = [](int32_t from, int32_t to, float speed) {
        return static_cast<int32_t>(std::lround(static_cast<float>(to - from) / speed));
    };
    const int32_t dx = motion(MouseX, (resume.left + resume.right) / 2, MouseSpeedX);
    const int32_t dy = motion(MouseY, (resume.top + resume.bottom) / 2, MouseSpeedY);
    // The landing point is worked out again from the rounded motion, cut towards zero: 67 at speed
    // 1.5 is 100.5, so 100 pixels. It can differ slightly from the middle of the entry, and it is
    // this point the pointer is compared with after the run.
    const int32_t x = MouseX + static_cast<int32_t>(MouseSpeedX * static_cast<float>(dx));
    const int32_t y = MouseY + static_cast<int32_t>(MouseSpeedY * static_cast<float>(dy));
    ASSERT_TRUE(inside(x, y));
    Mark();
    host::GetInput().QueueMotion(base_ + 3, dx, dy, 0);
    host::GetInput().QueueButton(base_ + 4, 0, true);
    host::GetInput().QueueButton(base_ + 5, 0, false);
    // Only reached when that click missed: the menu is left instead.
    Click(20, leave);
    CMenuJeu menu(1, false);
    EXPECT_EQ(menu.Run(1, 0x12), 2) << "resumed by the entry the mouse went to";
    const auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse"));
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->x, x);
    EXPECT_EQ(mouse->y, y);
    // When the first click works, the fallback click at frame 20 is still queued in the shared
    // input; it must not reach a later run.
    host::GetInput().Clear();
}

TEST_F(MenuJeuTest, TheSaveScreenOpensOnTheFirstEmptySlotAndItsButtonSaves) {
    for (uint32_t slot = 1; slot <= 3; ++slot)
        Save(slot);
    const CWidgetRect entry = Entry(3), save = SaveButton();
    Mark();
    Click(3, entry);
    Click(12, save);
    CMenuJeu menu(1, false);
    // Mask 0x1e sets bits 1 to 4, so all entries are offered, and 8 is 1 << 3, the code of the
    // save entry. It comes back only once the save screen has been confirmed.
    EXPECT_EQ(menu.Run(1, 0x1e), 8);
    EXPECT_EQ(menu.GetChosenSlot(), 4);
    EXPECT_EQ(spy_.screens, std::vector<std::string>({"menu 1111", "save"}));
    ASSERT_FALSE(spy_.slots.empty());
    EXPECT_EQ(spy_.slots.front(), 4);
    EXPECT_FALSE(spy_.thumbnails.front()) << "an empty slot has a blank thumbnail";
}

TEST_F(MenuJeuTest, SavingOverAFilledSlotAsksAndTheKeysStayWithTheSaveButton) {
    for (uint32_t slot = 1; slot <= 3; ++slot)
        Save(slot);
    const CWidgetRect entry = Entry(3);
    Mark();
    // The steps lie six frames or more apart, so each screen or question is up before the key
    // meant for it arrives.
    Click(3, entry);
    Key(12, 0xC7); // Home on the list: slot 1
    Key(18, 0x1C); // Enter: the question
    Key(24, 0x01); // Escape: no
    Key(30, 0x1C); // Enter: the question again
    Key(36, 0x1C); // Enter: yes
    CMenuJeu menu(1, false);
    EXPECT_EQ(menu.Run(1, 0x1e), 8);
    EXPECT_EQ(menu.GetChosenSlot(), 1);
    // Even the last Enter, queued at frames 36 and 37, was consumed, so the menu did not end at
    // the first question.
    EXPECT_FALSE(host::GetInput().HasPending());
    const std::string question = "box Overwrite this saved game?";
    // The second "save" is the same screen uncovered by Escape, and the second question comes from
    // Enter alone: the button had kept the focus.
    EXPECT_EQ(spy_.screens, std::vector<std::string>({"menu 1111", "save", question, "save", question}));
    EXPECT_EQ(spy_.slots.back(), 1) << "declining kept the screen on slot 1";
    EXPECT_TRUE(spy_.thumbnails.back()) << "a filled slot shows its thumbnail";
}

TEST_F(MenuJeuTest, CancellingBuildsAFreshMenuPageWithTheSameEntries) {
    const CWidgetRect entry = Entry(3), cancel = CancelButton(), leave = Entry(4);
    Mark();
    Click(3, entry);
    Click(12, cancel);
    Click(21, leave);
    CMenuJeu menu(1, true);
    // 0x1a is binary 11010, bits 1, 3 and 4, so entry 2 is off on both pages. The second "menu
    // 1011" shows that the mask outlives the cancelled screen.
    EXPECT_EQ(menu.Run(1, 0x1a), 16);
    EXPECT_EQ(spy_.screens, std::vector<std::string>({"menu 1011", "save", "menu 1011"}));
    EXPECT_EQ(menu.GetChosenSlot(), 1) << "the cancelled screen's slot is kept";
}

TEST_F(MenuJeuTest, AllTenSlotsFilledOpensOnSlotOneWithItsThumbnail) {
    for (uint32_t slot = 1; slot <= 10; ++slot)
        Save(slot, slot, 1);
    CIntSave screen("Save8", 1, false);
    ASSERT_TRUE(screen.Init());
    EXPECT_EQ(screen.chosenSlot, 1);
    // Slots count from 1 and list rows from 0, so slot 1 is row 0.
    EXPECT_EQ(screen.slotList->GetSelection(), 0);
    EXPECT_TRUE(screen.thumbnail->HasPicture());
    EXPECT_TRUE(screen.Expect<CWidgetObjet>(CIntSave::kSaveId)->HasFocus());
    EXPECT_TRUE(WidgetSystem.focusLocked);
    // Slot 10's position: quest 10 + 1, chapter 1.
    CWidgetObjet *row = screen.slotList->GetRow(9);
    ASSERT_NE(row, nullptr);
    CWidgetObjet *position = CWidgetObjet::NextSibling(row->FirstChild());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(std::u16string(position->GetCaption().Text()), u"Quest 11 - Chapter 1");
}

struct CellCase {
    int32_t width;
    const char *templateName;
    // In pixels, one per column; dateWidth serves the last two columns, so the 640 row adds up to
    // 40 + 200 + 60 + 60 = 360.
    int32_t labelWidth, positionWidth, dateWidth, height, fontSize;
};

class SaveCells : public MenuJeuTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(SaveCells, CellsAndFontFollowTheInterfaceWidth) {
    const CellCase &c = GetParam();
    // With only slot 2 filled, one screen gives both kinds of row: row 1 has a save's four cells
    // and row 0 an empty slot's two, and slot 1 is the one chosen.
    Save(2);
    SetResolution(c.width);
    CIntSave screen(c.templateName, 1, false);
    ASSERT_TRUE(screen.Init());
    const int32_t widths[] = {c.labelWidth, c.positionWidth, c.dateWidth, c.dateWidth};
    int32_t column = 0;
    for (CWidgetObjet *cell = screen.slotList->GetRow(1)->FirstChild(); cell;
         cell = CWidgetObjet::NextSibling(cell)) {
        // Stops before a fifth cell would read past the end of widths.
        ASSERT_LT(column, 4);
        EXPECT_EQ(cell->GetWidth(), widths[column]) << c.width << " column " << column;
        EXPECT_EQ(cell->GetHeight(), c.height) << c.width;
        EXPECT_EQ(cell->fontSize, c.fontSize) << c.width;
        EXPECT_EQ(cell->GetId(), 102);
        EXPECT_EQ(cell->textColour.value & 0xFFFFFF, 0xC9D8E3u) << "red 201, green 216, blue 227";
        ++column;
    }
    EXPECT_EQ(column, 4) << "a filled slot has four cells";
    CWidgetObjet *empty = CWidgetObjet::NextSibling(screen.slotList->GetRow(0)->FirstChild());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::u16string(empty->GetCaption().Text()), u"Empty slot");
    EXPECT_EQ(empty->fontFlags[2], 1) << "in italics";
    EXPECT_EQ(CWidgetObjet::NextSibling(empty), nullptr);
    EXPECT_EQ(screen.chosenSlot, 1);
    SetResolution(-1);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveCells,
                         ::testing::Values(CellCase{640, "Save6", 40, 200, 60, 20, 16},
                                           CellCase{800, "Save8", 30, 240, 90, 30, 20}),
                         [](const ::testing::TestParamInfo<CellCase> &info) {
                             return std::to_string(info.param.width);
                         });

TEST_F(MenuJeuTest, AnotherInterfaceWidthIsTheResolutionError) {
    SetResolution(1024);
    // Both starting screens are tried, each with a new controller, so neither path gets past the
    // width check.
    for (int32_t first : {1, 2}) {
        CMenuJeu menu(1, false);
        try {
            menu.Run(first, 0x1e);
            FAIL() << "ran at 1024";
        } catch (const std::domain_error &error) {
            // The message is Windows-1252, where E9 is the accented e. The escape ends there
            // because the s after it is not a hexadecimal digit.
            EXPECT_STREQ(error.what(), "R\xE9solution inconnue !");
        }
    }
    SetResolution(-1);
}

TEST_F(MenuJeuTest, AnUnknownScreenOrNoLevelAboveTheMenuWarnsThenIsFatal) {
    CMenuJeu menu(1, false);
    try {
        menu.Run(7, 0x1e);
        FAIL();
    } catch (const std::domain_error &error) {
        EXPECT_STREQ(error.what(), "CMenuJeu::Run - Ecran inconnu : 7");
    }
    EXPECT_NE(BoxLog().find("CMenuJeu::Run - Ecran inconnu : 7"), std::string::npos) << "warned first";

    // SetEcran is driven directly here, with the screen set by hand, so each step up is checked
    // without a modal run.
    CMenuJeu up(1, false);
    up.screen = CMenuJeu::kScreenSave;
    up.SetEcran(CMenuJeu::kScreenUp, 1);
    EXPECT_EQ(up.screen, CMenuJeu::kScreenMenu) << "from the save screen one level up is the menu";
    // The call above left it on the menu, which has no level above it, so the same request now
    // throws.
    EXPECT_THROW(up.SetEcran(CMenuJeu::kScreenUp, 1), std::domain_error);
    up.screen = CMenuJeu::kScreenDone;
    // Once done, going up changes no screen but still stores the code passed with it.
    up.SetEcran(CMenuJeu::kScreenUp, 4);
    EXPECT_EQ(up.screen, CMenuJeu::kScreenDone);
    EXPECT_EQ(up.exitCode, 4);
}

// The game task's menu with the real screens: the prologue's mask, leaving, and a save request.
class GameMenuScreens : public MenuJeuTest {
protected:
    // The fixture owns the game: it leaves the task registry before it is deleted, and both happen
    // before the base fixture shuts down what the game was started on.
    void TearDown() override {
        if (game_) {
            RemoveTask(game_);
            delete game_;
        }
        MenuJeuTest::TearDown();
    }
    CGame *Started() {
        game_ = new CGame(0, 1, false, 1, true, false, true, 0, 100, 100);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // function returns a pointer.
        EXPECT_TRUE(RunTask(game_, false, false, false));
        return game_;
    }
    CGame *game_ = nullptr;
};

TEST_F(GameMenuScreens, InThePrologueOnlyResumeAndLeaveAreOfferedAndLeavingEndsTheGame) {
    CGame *game = Started();
    ASSERT_EQ(game->state, kGamePrologue);
    const CWidgetRect save = Entry(3), leave = Entry(4);
    Mark();
    // The click on the masked save entry comes first and must do nothing; the one on leave, from
    // frame 9, then finds the same page still up.
    Click(3, save);
    Click(9, leave);
    game->RunGameMenu();
    EXPECT_EQ(spy_.screens, std::vector<std::string>({"menu 1001"})) << "the save entry took no click";
    EXPECT_EQ(game->state, kGameEnd);
    EXPECT_EQ(game->subState, 7);
    EXPECT_EQ(game->saveRequested, 0) << "no automatic save from the prologue";
}

TEST_F(GameMenuScreens, TheSaveScreensSlotBecomesTheGamesSaveRequest) {
    CGame *game = Started();
    game->state = kGamePlay;
    Save(1);
    const CWidgetRect save = Entry(3);
    Mark();
    Click(3, save);
    // Enter reaches the save button without any move in the list, and slot 2 is empty, so no
    // overwrite question appears among the screens.
    Key(12, 0x1C);
    game->RunGameMenu();
    EXPECT_EQ(spy_.screens, std::vector<std::string>({"menu 1111", "save"}));
    EXPECT_EQ(game->saveRequested, 1);
    EXPECT_EQ(game->saveSlot, 2) << "the first empty slot";
    EXPECT_EQ(game->state, kGamePlay);
    EXPECT_EQ(game->hidden, 0);
}

} // namespace
