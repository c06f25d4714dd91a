// The in-game menu over the paused game, with the demo's real screens driven by queued input: what
// the menu and its save screen leave behind (the pointer's shapes, the save screen's picture) never
// stays on screen, because the game keeps drawing its picture as it was when the menu opened.
#include "app/game.h"
#include "app_start_fixture.h"
#include "framework/task_registry.h"
#include "gfx2d/surface.h"
#include "support/surface_pixels.h"
#include "host/input.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/int_menu_jeu.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using app_test::DemoStart;

std::vector<uint16_t> CopyScreen() {
    return test_support::SurfacePixels16(BackBufferSurface);
}

// Keeps the whole screen of the frame before the given one: run before anything draws, it finds
// the back buffer as the last frame left it, pointer and all.
class ScreenGrab : public CTask {
public:
    ScreenGrab() : CTask("Grab", -1, 40, 10) {}
    bool Init() override { return true; }
    int Run() override {
        if (host::GetInput().CurrentFrame() == frame)
            picture = CopyScreen();
        return 1;
    }
    bool Draw() override { return true; }
    int64_t frame = -1;
    std::vector<uint16_t> picture;
};

class MenuOverGame : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        ASSERT_EQ(Interfaces.resolution, 800);
        host::GetInput().Clear();
        game_ = new CGame(0, 1, false, 1, true, false, true, 0, 100, 100);
        ASSERT_TRUE(RunTask(game_, false, false, false));
        game_->state = kGamePlay;
        RunTask(&grab_, true, false, false);
        // The pointer shows over the menu, as it does in play.
        auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse"));
        ASSERT_NE(mouse, nullptr);
        mouse->shown = true;
    }
    void TearDown() override {
        RemoveTask(&grab_);
        if (game_) {
            RemoveTask(game_);
            delete game_;
        }
        DemoStart::TearDown();
    }
    // The menu page's panel and one of its entries, from a copy built and thrown away.
    static CWidgetRect PageRect(int32_t id) {
        auto page = std::make_unique<CIntMenuJeu>("MJeu8", true, true, true, true);
        page->Init();
        const CWidgetRect r = id ? page->FindWidget(id)->GetRect() : page->GetRoot()->GetRect();
        page.reset();
        ResetWidgetSystemForTests();
        return r;
    }
    void Pointer(int64_t at, int32_t x, int32_t y) { host::GetInput().QueuePointer(base_ + at, x, y); }
    void Click(int64_t at, const CWidgetRect &r) {
        Pointer(at, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        host::GetInput().QueueButton(base_ + at + 1, 0, true);
        host::GetInput().QueueButton(base_ + at + 2, 0, false);
    }
    void Key(int64_t at, uint8_t code) {
        host::GetInput().QueueKey(base_ + at, code, true);
        host::GetInput().QueueKey(base_ + at + 1, code, false);
    }

    CGame *game_ = nullptr;
    ScreenGrab grab_;
    int64_t base_ = 0;
};

TEST_F(MenuOverGame, AfterPointerMovesAndACancelledSaveScreenTheGameIsAllThatShowsAroundTheMenu) {
    // The game's picture, as a frame draws it under the pointer.
    DrawRegisteredTasks(kFirstModalDrawOrder);
    const std::vector<uint16_t> game = CopyScreen();
    DrawRegisteredTasks();
    DisplayWindow.Flip();

    const CWidgetRect panel = PageRect(0);
    const CWidgetRect save = PageRect(100103), resume = PageRect(100101);
    base_ = host::GetInput().CurrentFrame();
    // The pointer goes round the screen outside the menu, then the save screen opens and is left
    // with Escape, and the pointer goes round again.
    const int32_t corners[][2] = {{40, 40}, {760, 40}, {760, 560}, {40, 560}, {400, 30}, {20, 300}};
    int64_t at = 2;
    for (const auto &corner : corners)
        Pointer(at++, corner[0], corner[1]);
    Click(at += 2, save);
    Key(at += 10, 0x01);
    at += 6;
    for (const auto &corner : corners)
        Pointer(at++, corner[1] * 4 / 3, corner[0] * 3 / 4);
    // Resting in the middle of the menu: the frame kept has nothing of the pointer outside it.
    Pointer(at += 2, (panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2);
    grab_.frame = base_ + at + 2;
    Click(at += 4, resume);
    game_->RunGameMenu();

    ASSERT_EQ(grab_.picture.size(), game.size()) << "no frame kept with the menu up";
    const int32_t width = BackBufferSurface.width;
    long differing = 0;
    for (size_t i = 0; i < game.size(); ++i) {
        const int32_t x = static_cast<int32_t>(i % width), y = static_cast<int32_t>(i / width);
        // The panel's border takes its last column and row too.
        const bool inPanel = x >= panel.left && x <= panel.right && y >= panel.top && y <= panel.bottom;
        if (!inPanel && grab_.picture[i] != game[i])
            ++differing;
    }
    EXPECT_EQ(differing, 0) << "pixels around the menu that are not the game's";
    EXPECT_FALSE(game_->still) << "the game draws itself again once the menu has closed";
}

} // namespace
