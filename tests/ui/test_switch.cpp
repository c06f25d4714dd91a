// Switches and switch groups read from templates and driven through the interface's input as a
// screen receives it: flips on release, the group's layout and radio selection, the tab bar's
// numbering, and SetState's looks.
#include "framework/utf8.h"
#include "ui/switch.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ui_test::Note;

// Logs every notification that reaches the owner and answers true, so the tests can check both
// what was sent and that nothing was.
class Recording : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        notes.push_back({sender, type, a, b});
        return true;
    }
    std::vector<Note> notes;
};

// Gives each switch state its own three sprites, and lets the tests read back which one shows. The
// screen is rebuilt by Build, so widgets must be fetched after it.
class Switch : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The names combine the state, 1 or 2, with n, p or d for the normal, pressed and disabled
        // picture; all are 40 by 20, the size of the switches in most of these tests.
        PutSprite("s1n", 40, 20, tools::Rgb555(0, 0, 200), tools::Rgb555(0, 0, 200));
        PutSprite("s1p", 40, 20, tools::Rgb555(0, 0, 100), tools::Rgb555(0, 0, 100));
        PutSprite("s1d", 40, 20, tools::Rgb555(90, 90, 90), tools::Rgb555(90, 90, 90));
        PutSprite("s2n", 40, 20, tools::Rgb555(200, 0, 0), tools::Rgb555(200, 0, 0));
        PutSprite("s2p", 40, 20, tools::Rgb555(100, 0, 0), tools::Rgb555(100, 0, 0));
        PutSprite("s2d", 40, 20, tools::Rgb555(60, 60, 60), tools::Rgb555(60, 60, 60));
    }
    // Wraps the given lines in MAIN and END. Order matters: a switch is listed before the group
    // that names it.
    void Build(const std::vector<std::string> &lines) {
        std::vector<std::string> all = {"MAIN m 0 0 800 600"};
        all.insert(all.end(), lines.begin(), lines.end());
        all.push_back("END");
        PutTemplate("sw", all);
        screen_ = std::make_unique<Recording>("sw");
        ASSERT_TRUE(screen_->Init());
    }
    template <class T> T *Get(int32_t id) { return dynamic_cast<T *>(screen_->FindWidget(id)); }
    void Click(int32_t x, int32_t y) {
        screen_->OnMouseMove(x, y, 0);
        screen_->OnLButtonDown(x, y, 0);
        screen_->OnLButtonUp(x, y, 0);
    }
    // Which of a state's sprites show: normal, pressed, disabled.
    static std::string Shown(const CWidgetCommutateur &s, int which) {
        // One character per picture, in the order of the BITMAPS list: "100" is normal, "010"
        // pressed, "001" disabled and "000" a state whose pictures are all hidden. A missing
        // picture counts as hidden.
        std::string out;
        for (CSprite *p : s.looks[which].pictures)
            out += p && p->flags != 0 ? '1' : '0';
        return out;
    }
    std::unique_ptr<Recording> screen_;
};

// Covers x 100 to 139 and y 100 to 119, so the tests' point (110, 105) is inside and (300, 300)
// outside.
const char *const kSwitch = "COMMUTATEUR on 5 100 100 40 20 BITMAPS s1n s1p s1d BITMAPS2 s2n s2p s2d";

// The press only changes the picture; state and notification wait for the release. The parent here
// is MAIN at 0, 0, so the relative pointer equals the screen position.
TEST_F(Switch, AReleaseInsideFlipsAndNotifiesThePointerRelativeToTheParent) {
    Build({kSwitch});
    auto *s = Get<CWidgetCommutateur>(5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetState(), 1);
    EXPECT_EQ(Shown(*s, 0), "100");
    screen_->OnMouseMove(110, 105, 0);
    screen_->OnLButtonDown(110, 105, 0);
    EXPECT_EQ(Shown(*s, 0), "010") << "the pressed picture of state 1";
    EXPECT_TRUE(screen_->notes.empty()) << "nothing at the press";
    screen_->OnLButtonUp(110, 105, 0);
    EXPECT_EQ(s->GetState(), 2);
    EXPECT_EQ(Shown(*s, 0), "000");
    EXPECT_EQ(Shown(*s, 1), "100");
    ASSERT_EQ(screen_->notes.size(), 1u);
    EXPECT_EQ(screen_->notes[0], (Note{s, kNotifySwitch, 110, 105}));
    Click(110, 105);
    EXPECT_EQ(s->GetState(), 1);
    EXPECT_EQ(screen_->notes.size(), 2u);
}

// Leaving the switch drops the press at once, and coming back does not restore it: the last
// release is over the switch but has no press of its own, so it does nothing.
TEST_F(Switch, PressMoveOutAndReleaseIsNoFlip) {
    Build({kSwitch});
    auto *s = Get<CWidgetCommutateur>(5);
    screen_->OnMouseMove(110, 105, 0);
    screen_->OnLButtonDown(110, 105, 0);
    screen_->OnMouseMove(300, 300, 0);
    EXPECT_FALSE(s->IsPressed());
    EXPECT_EQ(Shown(*s, 0), "100");
    screen_->OnLButtonUp(300, 300, 0);
    screen_->OnMouseMove(110, 105, 0);
    screen_->OnLButtonUp(110, 105, 0);
    EXPECT_EQ(s->GetState(), 1);
    EXPECT_TRUE(screen_->notes.empty());
}

// Each state has its own caption, text 1 for the first and text 7 for the second. Setting the
// current state again returns without reloading it, so "mine" survives; a real change replaces it
// with "Menu".
TEST_F(Switch, SetStateWithTheCurrentStateChangesNothingNotEvenTheCaption) {
    Build({std::string(kSwitch) + " TEXTE 1 255 255 255 arial 12 0 0 0 0 0 0 1 0 0 TEXTE2 7"});
    auto *s = Get<CWidgetCommutateur>(5);
    EXPECT_EQ(WideToUtf8(s->GetCaption().Text()), "Objects");
    s->SetText(CWStr(u"mine"));
    s->SetState(1);
    EXPECT_EQ(WideToUtf8(s->GetCaption().Text()), "mine");
    s->SetState(2);
    EXPECT_EQ(WideToUtf8(s->GetCaption().Text()), "Menu");
    EXPECT_EQ(Shown(*s, 1), "100");
}

// Being disabled outlasts a change of state: SetState still works from code, and the new state
// then shows its own disabled picture.
TEST_F(Switch, ADisabledSwitchShowsTheDisabledPictureOfItsStateAndOfTheNewState) {
    Build({kSwitch});
    auto *s = Get<CWidgetCommutateur>(5);
    s->SetEnabled(false);
    EXPECT_EQ(Shown(*s, 0), "001");
    s->SetState(2);
    EXPECT_EQ(Shown(*s, 0), "000");
    EXPECT_EQ(Shown(*s, 1), "001");
    Click(110, 105);
    EXPECT_EQ(s->GetState(), 2) << "a disabled switch takes no click";
}

// The gap uses the declared count but the real heights: (100 - 2 * 20) / (3 + 1) = 15, giving tops
// 115 and 115 + 20 + 15 = 150. Across, (60 - 40) / 2 centres the switches at 110. The unknown name
// takes no index, so b is 1.
TEST_F(Switch, AColumnGroupSpacesWithTheDeclaredCountAndSelectsLikeRadioButtons) {
    Build({"COMMUTATEUR a 41 0 0 40 20", "COMMUTATEUR b 42 0 0 40 20",
           "GROUPECOMMUTATEURS g 40 100 100 60 100 COMMUTATEURS 3 1 a missing b"});
    auto *group = Get<CWidgetGroupeCommutateurs>(40);
    auto *a = Get<CWidgetCommutateur>(41);
    auto *b = Get<CWidgetCommutateur>(42);
    ASSERT_TRUE(group && a && b);
    EXPECT_EQ(a->GetParent(), group);
    EXPECT_EQ(a->GetRect(), (CWidgetRect{110, 115, 149, 134}));
    EXPECT_EQ(b->GetRect(), (CWidgetRect{110, 150, 149, 169}));
    EXPECT_EQ(a->GetGroupIndex(), 0);
    EXPECT_EQ(b->GetGroupIndex(), 1);
    EXPECT_EQ(a->GetState(), 2) << "the first switch is selected";
    EXPECT_EQ(b->GetState(), 1);

    Click(130, 160);
    EXPECT_EQ(b->GetState(), 2);
    EXPECT_EQ(a->GetState(), 1);
    ASSERT_EQ(screen_->notes.size(), 1u);
    // The pointer is relative to the group, now the switch's parent: 130 - 100 and 160 - 100.
    EXPECT_EQ(screen_->notes[0], (Note{b, kNotifySwitch, 30, 60}));
    Click(130, 160);
    EXPECT_EQ(b->GetState(), 2) << "the selected switch stays selected";
    EXPECT_EQ(screen_->notes.size(), 2u);
    EXPECT_EQ(screen_->notes[1].type, kNotifySwitch);

    // Layout also resets the selection, so calling it again later loses the user's choice.
    group->Layout();
    EXPECT_EQ(a->GetState(), 2) << "every layout selects the first switch again";
    EXPECT_EQ(b->GetState(), 1);
}

// The row puts a at 100 + 30 = 130 and b at 130 + 40 + 30 = 200, both centred in height at 100 +
// (40 - 20) / 2 = 110. In the free group c stays at 300, 300, well outside the group's own
// rectangle.
TEST_F(Switch, ARowGroupSpacesAlongXAndAFreeGroupKeepsThePositions) {
    Build({"COMMUTATEUR a 41 0 0 40 20", "COMMUTATEUR b 42 0 0 20 20",
           "GROUPECOMMUTATEURS g 40 100 100 150 40 COMMUTATEURS 2 2 a b",
           "COMMUTATEUR c 51 300 300 40 20", "GROUPECOMMUTATEURS h 50 0 0 10 10 COMMUTATEURS 1 9 c"});
    // gap (150 - 60) / 3 = 30
    EXPECT_EQ(Get<CWidgetCommutateur>(41)->GetRect(), (CWidgetRect{130, 110, 169, 129}));
    EXPECT_EQ(Get<CWidgetCommutateur>(42)->GetRect(), (CWidgetRect{200, 110, 219, 129}));
    EXPECT_EQ(Get<CWidgetCommutateur>(51)->GetRect(), (CWidgetRect{300, 300, 339, 319}));
    EXPECT_EQ(Get<CWidgetGroupeCommutateurs>(50)->GetArrangement(), 0) << "9 leaves the arrangement as it was";
}

// The count is beyond 32 bits. Dividing the free 80 pixels by so many gaps gives 0, so the switch
// sits at the group's top edge.
TEST_F(Switch, AHugeDeclaredCountSpacesWithoutOverflow) {
    Build({"COMMUTATEUR a 41 0 0 40 20", "GROUPECOMMUTATEURS g 40 100 100 60 100 COMMUTATEURS 99999999999 1 a"});
    EXPECT_EQ(Get<CWidgetCommutateur>(41)->GetRect().top, 100) << "no gap";
}

// Both names exist, but g is the group itself and m the screen's MAIN; neither is a switch, so
// both are skipped and the lookups give null.
TEST_F(Switch, AGroupNamingItselfOrNothingStaysEmpty) {
    Build({"GROUPECOMMUTATEURS g 40 100 100 60 100 COMMUTATEURS 2 1 g m"});
    auto *group = Get<CWidgetGroupeCommutateurs>(40);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetSwitchCount(), 0);
    EXPECT_EQ(group->GetSelected(), nullptr);
    EXPECT_EQ(group->GetSwitch(0), nullptr);
}

} // namespace
