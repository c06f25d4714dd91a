#include "host/clock.h"
#include "ui/int_jeu.h"

#include <gtest/gtest.h>

namespace {

class IntJeu : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetTestClock([this] { return now_; });
    }
    void TearDown() override { host::SetTestClock({}); }

    double now_ = 50.0;
    CIntJeu hud_{"c8jeu", nullptr, false};
};

TEST_F(IntJeu, ItemsAreKeptPerPageByIdWithTheirStates) {
    hud_.AddItem(0, "iic0012", 7, 1, CWStr(u"sword"));
    hud_.AddNewItem(1, "iic1003", 9, 1, CWStr(u"clue"));
    hud_.AddItem(0, "iic0013", 7, 2, CWStr(u"sword"));
    hud_.AddItem(3, "iic3000", 1, 1, CWStr());
    ASSERT_EQ(hud_.GetItems(0).size(), 1u) << "the same id is updated, not added twice";
    EXPECT_STREQ(hud_.GetItems(0)[0].icon.Text(), "iic0013");
    EXPECT_EQ(hud_.GetItems(0)[0].state, 2);
    EXPECT_EQ(hud_.announcedPage, 1);
    EXPECT_TRUE(hud_.GetItems(3).empty()) << "no fourth page";

    EXPECT_TRUE(hud_.SetItemState(1, 9, 5));
    EXPECT_EQ(hud_.FindItem(1, 9)->state, 5);
    EXPECT_FALSE(hud_.SetItemState(1, 10, 5));
    EXPECT_FALSE(hud_.RemoveItem(0, 9)) << "item 9 is on the clues page";
    EXPECT_TRUE(hud_.RemoveItem(1, 9));

    hud_.AddItem(2, "iic2001", 4, 1, CWStr());
    hud_.ClearItems(0);
    EXPECT_TRUE(hud_.GetItems(0).empty());
    EXPECT_EQ(hud_.GetItems(2).size(), 1u);
    hud_.ClearItems(-1);
    EXPECT_TRUE(hud_.GetItems(2).empty());
}

TEST_F(IntJeu, TheBarSlidesForAFifthOfASecond) {
    EXPECT_EQ(hud_.GetBarState(), CIntJeu::kBarHidden);
    hud_.SlideInfoPageIn();
    EXPECT_EQ(hud_.GetBarState(), CIntJeu::kBarSlidingIn);
    EXPECT_TRUE(hud_.IsInfoPageSliding());
    now_ += 0.19;
    EXPECT_FALSE(hud_.IsInfoPageShown());
    now_ += 0.02;
    EXPECT_TRUE(hud_.IsInfoPageShown());
    EXPECT_FALSE(hud_.IsInfoPageSliding());

    hud_.SlideInfoPageOut();
    EXPECT_EQ(hud_.GetBarState(), CIntJeu::kBarSlidingOut);
    now_ += 0.2;
    EXPECT_EQ(hud_.GetBarState(), CIntJeu::kBarHidden);
}

TEST_F(IntJeu, TheToggleActsInItemModeOnly) {
    hud_.ToggleInfoPage();
    EXPECT_EQ(hud_.GetBarState(), CIntJeu::kBarSlidingIn);
    hud_.ToggleInfoPage();
    EXPECT_EQ(hud_.GetBarState(), CIntJeu::kBarSlidingOut) << "a bar sliding in turns back";
    now_ += 1.0;
    hud_.SetDialogueMode();
    now_ += 1.0;
    ASSERT_TRUE(hud_.IsInfoPageShown());
    hud_.ToggleInfoPage();
    EXPECT_TRUE(hud_.IsInfoPageShown()) << "dialogue mode keeps its bar";
    hud_.HideAll(true);
    EXPECT_EQ(hud_.mode, CIntJeu::kModeItems);
    EXPECT_EQ(hud_.GetBarState(), CIntJeu::kBarSlidingOut);
}

TEST_F(IntJeu, ClicksAreTakenOnceAndDisabledButtonsTakeNone) {
    hud_.ClickMenu();
    EXPECT_TRUE(hud_.TakeMenuClick());
    EXPECT_FALSE(hud_.TakeMenuClick());

    hud_.EnableJournalButton(false);
    hud_.ClickJournal();
    EXPECT_FALSE(hud_.TakeJournalClick());
    hud_.EnableJournalButton(true);
    hud_.FlashJournalButton();
    hud_.ClickJournal();
    EXPECT_TRUE(hud_.TakeJournalClick());
    EXPECT_EQ(hud_.journalFlashing, 0);

    hud_.ClickAttack();
    EXPECT_FALSE(hud_.TakeAttackClick()) << "no attack button outside fight mode";
    hud_.SetFightMode(true);
    EXPECT_EQ(hud_.mode, CIntJeu::kModeFight);
    hud_.ClickAttack();
    EXPECT_TRUE(hud_.TakeAttackClick());
    hud_.SetFightMode(false);
    EXPECT_EQ(hud_.mode, CIntJeu::kModeItems);

    int32_t page = -1, id = -1;
    hud_.ClickItem(0, 5);
    EXPECT_FALSE(hud_.TakeClickedItem(page, id)) << "no such item";
    hud_.AddItem(0, "iic0001", 5, 1, CWStr());
    hud_.ClickItem(0, 5);
    ASSERT_TRUE(hud_.TakeClickedItem(page, id));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(id, 5);
    EXPECT_FALSE(hud_.TakeClickedItem(page, id));
}

TEST_F(IntJeu, SuspendStopsRunsDrawingAndInputUntilResumed) {
    hud_.Suspend();
    hud_.Suspend();
    EXPECT_EQ(hud_.paused, 1);
    EXPECT_EQ(hud_.hidden, 1);
    EXPECT_EQ(hud_.inputBlockCount, 1) << "a second suspension adds no block";
    hud_.Resume();
    EXPECT_EQ(hud_.paused, 0);
    EXPECT_EQ(hud_.hidden, 0);
    EXPECT_EQ(hud_.inputBlockCount, 0);
}

} // namespace
