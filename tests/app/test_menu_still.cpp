// The still picture the in-game menu, its save screen and the encyclopaedia run over: taken with
// the HUD at rest, whatever the pointer did to its buttons to open them.
#include "framework/task_registry.h"
#include "gfx2d/surface.h"
#include "support/surface_pixels.h"
#include "test_game_hud_fixture.h"
#include "ui/button.h"
#include "ui/info_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using app_test::GameInProgress;

class MenuStill : public GameInProgress {
protected:
    // The bar and the info pages (the menu button's) slid in.
    void ShowPages() {
        CIntJeu &hud = *game_->hud;
        hud.ShowBar(CIntJeu::kModeItem);
        hud.ShowInfoPage();
        now_ += 0.3;
        for (int step = 0; step < 2; ++step) {
            hud.Run();
            hud.GetInfoPage()->Run();
        }
    }
    // The picture the game's own tasks draw, without the screens and the pointer.
    std::vector<uint16_t> GamePicture() {
        DrawRegisteredTasks(kFirstModalDrawOrder);
        return test_support::SurfacePixels16(BackBufferSurface);
    }
};

struct HeldCase {
    const char *name;
    bool hovered;
    bool pressed;
};

class MenuStillLooks : public MenuStill, public testing::WithParamInterface<HeldCase> {};

TEST_P(MenuStillLooks, TheMenuButtonShowsItsNormalLookInTheStill) {
    const HeldCase &c = GetParam();
    ShowPages();
    CWidgetBouton *button = game_->hud->GetInfoPage()->menuButton;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsVisible());
    const std::vector<uint16_t> normal = GamePicture();

    // The pointer on the button lights it; a press shows its pressed picture.
    if (c.hovered) {
        button->pointerInside = 1;
        button->HoverEnter();
    }
    if (c.pressed)
        button->Press();
    const std::vector<uint16_t> lit = GamePicture();
    long changed = 0;
    for (size_t k = 0; k < normal.size(); ++k)
        changed += lit[k] != normal[k];
    ASSERT_GT(changed, 50) << "the button looks otherwise under the pointer";

    game_->FreezePicture();
    ASSERT_TRUE(game_->still);
    const std::vector<uint16_t> still = test_support::SurfacePixels16(*game_->still);
    ASSERT_EQ(still.size(), normal.size());
    long differing = 0;
    for (size_t k = 0; k < normal.size(); ++k)
        differing += lit[k] != normal[k] && still[k] != normal[k];
    EXPECT_EQ(differing, 0) << "pixels of the button that are not its normal look";
    EXPECT_FALSE(button->IsPressed());
    game_->ThawPicture();
}

INSTANTIATE_TEST_SUITE_P(Looks, MenuStillLooks,
                         testing::Values(HeldCase{"hovered", true, false}, HeldCase{"pressed", false, true},
                                         HeldCase{"both", true, true}),
                         [](const testing::TestParamInfo<HeldCase> &info) { return info.param.name; });

} // namespace
