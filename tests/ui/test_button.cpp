// The push button: clicks, keys with the focus, repeat on the test clock, looks and its template
// keywords, driven through the interface's input as a screen receives it.
#include "media/sound_bank.h"
#include "ui/button.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ui_test::Note;

// Logs each notification in order and answers true without passing it to the base class, so a test
// sees just what the controls sent.
class Recording : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        notes.push_back({sender, type, a, b});
        return true;
    }
    std::vector<Note> notes;
    int Count(int32_t type) const {
        int n = 0;
        for (const Note &note : notes)
            n += note.type == type;
        return n;
    }
};

class Button : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The clock reads now_ through this, so a test moves time by changing the member; nothing
        // waits for real time. It is set after the base SetUp has run.
        host::SetTestClock([this] { return now_; });
        PutSprite("bn", 40, 20, tools::Rgb555(0, 0, 200), tools::Rgb555(0, 0, 200));
        PutSprite("bp", 40, 20, tools::Rgb555(200, 0, 0), tools::Rgb555(200, 0, 0));
        PutSprite("bd", 40, 20, tools::Rgb555(90, 90, 90), tools::Rgb555(90, 90, 90));
    }
    // A root at (0, 0) holding a panel at (100, 50) with the button at (10, 10) in it.
    CWidgetBouton *Build(const std::string &buttonLine) {
        // The line must give the button id 3, the one looked up below. Its position is in
        // interface pixels: 110 60 is where GetRect later finds it.
        PutTemplate("b1", {"MAIN m 0 0 800 600", buttonLine, "END"});
        screen_ = std::make_unique<Recording>("b1");
        EXPECT_TRUE(screen_->Init());
        auto *button = dynamic_cast<CWidgetBouton *>(screen_->FindWidget(3));
        EXPECT_NE(button, nullptr);
        return button;
    }
    // The time moves before Run, so that the interface acts on the new time.
    void Step(double seconds) {
        now_ += seconds;
        screen_->Run();
    }
    double now_ = 100.0;
    std::unique_ptr<Recording> screen_;
};

TEST_F(Button, AClickNotifiesThePointerRelativeToTheParentOnTheRelease) {
    CWidgetBouton *b = Build("BOUTON ok 3 110 60 40 20 BITMAPS bn bp bd");
    // The button covers x 110 to 149 and y 60 to 79, so (120, 65) is inside it.
    screen_->OnMouseMove(120, 65, 0);
    screen_->OnLButtonDown(120, 65, 0);
    EXPECT_TRUE(b->IsPressed());
    EXPECT_TRUE(screen_->notes.empty()) << "nothing at the press without repeat";
    screen_->OnLButtonUp(120, 65, 0);
    ASSERT_EQ(screen_->notes.size(), 1u);
    // The parent starts at (0, 0), so the relative position has the same numbers as the pointer's.
    EXPECT_EQ(screen_->notes[0], (Note{b, kNotifyClick, 120, 65}));
    EXPECT_FALSE(b->IsPressed());
}

// A voice that counts its plays instead of sounding.
class CountingVoice : public CSndVoice {
public:
    explicit CountingVoice(CSndBuffer &buffer) : CSndVoice(&buffer, "click", 0) {}
    bool Play(int32_t) override {
        ++plays;
        return true;
    }
    int plays = 0;
};

TEST_F(Button, AClickPlaysTheVoiceOnceAndAnAbandonedPressNone) {
    CWidgetBouton *b = Build("BOUTON ok 3 110 60 40 20 BITMAPS bn bp bd");
    // Both objects live on the stack and are destroyed before the fixture's screen_, so the button
    // must no longer point to the voice when the test ends.
    CSndBuffer buffer{"click", 0};
    CountingVoice voice(buffer);
    b->clickSound = &voice;
    screen_->OnMouseMove(120, 65, 0);
    screen_->OnLButtonDown(120, 65, 0);
    EXPECT_EQ(voice.plays, 0) << "nothing at the press";
    screen_->OnLButtonUp(120, 65, 0);
    EXPECT_EQ(voice.plays, 1);
    // The second press starts inside and ends at (300, 300), well outside; the count must stay at
    // the first click's 1.
    screen_->OnLButtonDown(120, 65, 0);
    screen_->OnMouseMove(300, 300, 0);
    screen_->OnLButtonUp(300, 300, 0);
    EXPECT_EQ(voice.plays, 1) << "a press released outside is no click";
    b->clickSound = nullptr; // the button does not own the test's voice
}

TEST_F(Button, PressMoveOutBackInAndReleaseIsNoClick) {
    CWidgetBouton *b = Build("BOUTON ok 3 110 60 40 20 BITMAPS bn bp bd");
    screen_->OnMouseMove(120, 65, 0);
    screen_->OnLButtonDown(120, 65, 0);
    // Leaving cancels the press for good. Coming back does not renew it, so the release below,
    // although over the button, finds nothing to complete.
    screen_->OnMouseMove(300, 300, 0);
    EXPECT_FALSE(b->IsPressed()) << "released by the move out";
    screen_->OnMouseMove(120, 65, 0);
    EXPECT_FALSE(b->IsPressed()) << "not pressed again by coming back";
    screen_->OnLButtonUp(120, 65, 0);
    EXPECT_EQ(screen_->Count(kNotifyClick), 0);
}

TEST_F(Button, EscapeAndEnterActOnReleaseOnlyWithTheFocus) {
    CWidgetBouton *b = Build("BOUTON ok 3 110 60 40 20 BITMAPS bn bp bd");
    // Key 1 is reported as Escape, while 28 and 102 both arrive as Enter.
    const struct {
        int32_t key;
        int32_t type;
    } cases[] = {{1, kNotifyEscape}, {28, kNotifyEnter}, {102, kNotifyEnter}};
    for (auto c : cases) {
        screen_->notes.clear();
        // The focus is kept in a global shared by the widgets; clearing it gives each round a
        // start without focus.
        WidgetSystem.focused = nullptr;
        EXPECT_FALSE(screen_->OnKeyUp(c.key, 0, 0));
        EXPECT_TRUE(screen_->notes.empty()) << "no focus, key " << c.key;
        b->ForceFocus();
        screen_->OnKeyDown(c.key, 0, 0);
        EXPECT_TRUE(screen_->notes.empty()) << "nothing on the press, key " << c.key;
        // The button sends its notification and still answers false, so acting on the key does not
        // consume it.
        EXPECT_FALSE(screen_->OnKeyUp(c.key, 0, 0)) << "the key goes on to the tree";
        ASSERT_EQ(screen_->notes.size(), 1u) << c.key;
        EXPECT_EQ(screen_->notes[0], (Note{b, c.type, 0, 0}));
        b->ReleaseFocus();
    }
}

TEST_F(Button, RepeatClicksAtThePressAndEveryFifthOfASecondWhileHeld) {
    CWidgetBouton *b = Build("BOUTON ok 3 110 60 40 20 BITMAPS bn bp bd PARAMS 1");
    now_ = 0.0; // times of whole fifths are exact from 0
    screen_->OnMouseMove(120, 65, 0);
    screen_->OnLButtonDown(120, 65, 0);
    // The click at the press is followed by those due at k = 4 and k = 8; the next, at 0.6 s,
    // falls after the loop's end at 0.5 s.
    for (int k = 1; k <= 10; ++k) { // held 0.5 s, a step every 0.05 s
        now_ = k * 0.05;
        screen_->Run();
    }
    EXPECT_EQ(screen_->Count(kNotifyClick), 3) << "at the press, at 0.2 and at 0.4";
    screen_->OnLButtonUp(120, 65, 0);
    EXPECT_EQ(screen_->Count(kNotifyClick), 3) << "none at the release";

    screen_->notes.clear();
    screen_->OnLButtonDown(120, 65, 0);
    // Hidden while held, without a button-up. The step of 0.3 s is longer than the repeat period
    // of 0.2 s, so a button still held would click again.
    b->Hide();
    Step(0.3);
    EXPECT_FALSE(b->IsPressed()) << "a hidden button is released";
    EXPECT_EQ(screen_->Count(kNotifyClick), 1) << "only the press";
}

TEST_F(Button, ASizeZeroButtonTakesItsFirstPicturesSize) {
    CWidgetBouton *b = Build("BOUTON ok 3 110 60 0 0 BITMAPS bn bp bd");
    // The right and bottom edges are inclusive: a 40 x 20 picture at (110, 60) ends at 149 and 79.
    EXPECT_EQ(b->GetRect(), (CWidgetRect{110, 60, 149, 79}));
}

TEST_F(Button, MissingPressedOrDisabledPicturesKeepTheNormalOne) {
    // The fixture makes no sprite called x, so the pressed slot stays null and slot 0 has to serve
    // for the held and disabled states too.
    CWidgetBouton *b = Build("BOUTON ok 3 110 60 40 20 BITMAPS bn x x");
    ASSERT_NE(b->pictures[0], nullptr);
    EXPECT_EQ(b->pictures[1], nullptr);
    b->Press();
    EXPECT_TRUE(b->pictures[0]->flags) << "held";
    b->Release();
    b->SetEnabled(false);
    EXPECT_TRUE(b->pictures[0]->flags) << "disabled";
    b->SetEnabled(true);

    // This is the same button under a second name. Filling slots 1 and 2 late must be enough for
    // the next Press or disable to use them, and the normal picture's flag must then be off.
    CWidgetBouton *full = b;
    full->SetBitmap(1, "bp");
    full->SetBitmap(2, "bd");
    full->Press();
    EXPECT_TRUE(full->pictures[1]->flags);
    EXPECT_FALSE(full->pictures[0]->flags);
    full->Release();
    full->SetEnabled(false);
    EXPECT_TRUE(full->pictures[2]->flags);
    EXPECT_FALSE(full->pictures[0]->flags);
}

TEST_F(Button, ThePressedColourIsAppliedOncePerPressAndRestored) {
    CWidgetBouton *b =
        Build("BOUTON ok 3 110 60 40 20 TEXTE 42 10 20 30 arial 12 0 0 0 0 0 0 1 0 0 COLORAPP 255 300 0");
    const uint32_t before = b->textColour.value;
    EXPECT_EQ(before, ColourARGB(10, 20, 30, 255).value);
    b->Press();
    EXPECT_EQ(b->textColour.value, ColourARGB(255, 255, 0, 255).value) << "300 counts as 255";
    // If this repeated Press saved the colour again, it would store the pressed yellow over the
    // original, and Release would leave the text yellow.
    b->Press();
    b->Release();
    EXPECT_EQ(b->textColour.value, before) << "the second Press did not save the pressed colour";
    // The thirteenth TEXTE value, the only 1 in the line, is the alignment.
    EXPECT_EQ(b->GetAlignment(), 1);
    EXPECT_EQ(b->multiLine, 0);
    EXPECT_EQ(b->margin, 2);
}

TEST_F(Button, TexteTakesFifteenWordsWhateverTheyAre) {
    // Twelve values, then BITMAPS and its three names are read as caption values 13-15 and 16:
    // the button gets no pictures.
    CWidgetBouton *b = Build("BOUTON ok 3 110 60 40 20 TEXTE 42 10 20 30 arial 12 0 0 0 0 0 0 BITMAPS bn bp bd");
    // The caption is accepted even with words in the places of numbers. BITMAPS is used up as one
    // of those values and never acts as a keyword, so no picture name is stored.
    EXPECT_TRUE(b->hasCaption);
    EXPECT_EQ(b->pictures[0], nullptr);
    EXPECT_STREQ(b->pictureNames[0].Text(), "");
}

TEST_F(Button, CreateBoutonBuildsAButtonAtInterfacePixels) {
    Build("BOUTON ok 3 110 60 40 20 BITMAPS bn bp bd");
    CCaptionValues caption;
    // With textId 0, the caption is the string passed to CreateBouton.
    caption.textId = 0;
    CWidgetBouton *made = screen_->CreateBouton("made", 9, 300, 200, 0, 0, true, CWStr(u"Go"), caption, "bn", "bp",
                                                nullptr, nullptr, nullptr, false);
    screen_->AddWidget(made);
    // A size of 0 x 0 takes the 40 x 20 of bn here as well: 300 + 39 = 339 and 200 + 19 = 219.
    EXPECT_EQ(made->GetRect(), (CWidgetRect{300, 200, 339, 219}));
    EXPECT_EQ(std::u16string(made->GetCaption().Text()), u"Go");
    EXPECT_EQ(TemplateElementOf(made), kElementBouton);
}

} // namespace
