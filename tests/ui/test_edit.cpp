// The edit field: key presses with the focus (length limit, digits only, keypad digits, the
// character byte, caret keys, Escape and Enter), the spin slider kept in step both ways, and the
// blinking caret drawn at the measured text width and cut to the surface.
#include "ui/edit.h"
#include "ui/slider.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ui_test::Note;

constexpr const char *kCaption = " TEXTE 0 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0";

class Recording : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        notes.push_back({sender, type, a, b});
        return true;
    }
    std::vector<int32_t> Types() const {
        std::vector<int32_t> out;
        for (const Note &note : notes)
            out.push_back(note.type);
        return out;
    }
    std::vector<Note> notes;
};

class Edit : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        host::SetTestClock([this] { return now_; });
        PutSprite("field", 200, 24, tools::Rgb555(40, 40, 80), tools::Rgb555(40, 40, 80));
    }
    CWidgetEdit *Build(const std::vector<std::string> &lines) {
        std::vector<std::string> all = {"MAIN m 0 0 800 600"};
        all.insert(all.end(), lines.begin(), lines.end());
        all.push_back("END");
        PutTemplate("ed", all);
        screen_ = std::make_unique<Recording>("ed");
        EXPECT_TRUE(screen_->Init());
        auto *edit = dynamic_cast<CWidgetEdit *>(screen_->FindWidget(5));
        EXPECT_NE(edit, nullptr);
        if (edit)
            edit->SetFocus();
        screen_->notes.clear();
        return edit;
    }
    void Key(int32_t key, int32_t character = 0) { screen_->OnKeyDown(key, character, 0); }
    void Type(const std::string &text) {
        for (char c : text)
            Key(30, static_cast<unsigned char>(c));
    }
    static std::u16string Text(const CWidgetEdit *e) { return std::u16string(e->GetCaption().Text()); }
    int Count(int32_t type) const {
        int n = 0;
        for (const Note &note : screen_->notes)
            n += note.type == type;
        return n;
    }
    double now_ = 100.0;
    std::unique_ptr<Recording> screen_;
};

TEST_F(Edit, TheEleventhCharacterIsRefusedWithTheDefaultLength) {
    CWidgetEdit *e = Build({std::string("EDIT e 5 100 100 200 24") + kCaption});
    EXPECT_EQ(e->GetMaxLength(), 10);
    Type("abcdefghijk");
    EXPECT_EQ(Text(e), u"abcdefghij");
    EXPECT_EQ(Count(kNotifyEditChanged), 10);
    Key(14); // Backspace
    EXPECT_EQ(Text(e), u"abcdefghi");
    Key(108); // Home
    Key(117); // Delete
    EXPECT_EQ(Text(e), u"bcdefghi");
    EXPECT_EQ(Count(kNotifyEditChanged), 12);
}

TEST_F(Edit, DigitsOnlyRefusesLettersAndALeadingZero) {
    CWidgetEdit *e = Build({std::string("EDIT e 5 100 100 200 24") + kCaption + " PARAMS 0 6"});
    Type("a0");
    EXPECT_EQ(Text(e), u"");
    EXPECT_EQ(Count(kNotifyEditChanged), 0);
    Type("50");
    EXPECT_EQ(Text(e), u"50");
    Key(108); // Home: a zero in front of the digits is still refused
    Type("0");
    EXPECT_EQ(Text(e), u"50");
    Type("9");
    EXPECT_EQ(Text(e), u"950");
    EXPECT_EQ(e->GetCaret(), 1);
}

TEST_F(Edit, KeypadDigitsAndTheCharacterByte) {
    CWidgetEdit *e = Build({std::string("EDIT e 5 100 100 200 24") + kCaption});
    // Num Lock off: the keys give no character, the digits come from the key codes.
    for (int32_t key : {71, 72, 73, 75, 76, 77, 79, 80, 81, 82})
        Key(key, 0);
    EXPECT_EQ(Text(e), u"7894561230");
    Key(108);
    for (int k = 0; k < 10; ++k)
        Key(117);
    EXPECT_EQ(Text(e), u"");
    Key(18, static_cast<int8_t>(233)); // a byte above 127 arrives as a negative char
    Key(18, 233);
    EXPECT_EQ(Text(e), u"\u00E9\u00E9");
    Key(15, 0); // a key without a character inserts nothing
    EXPECT_EQ(Text(e), u"\u00E9\u00E9");
}

TEST_F(Edit, CaretKeysMoveWithoutChangeNotifications) {
    CWidgetEdit *e = Build({std::string("EDIT e 5 100 100 200 24") + kCaption});
    Type("abc");
    screen_->notes.clear();
    Key(108);
    EXPECT_EQ(e->GetCaret(), 0);
    Key(111); // Left at 0
    EXPECT_EQ(e->GetCaret(), 0);
    Key(112);
    Key(112);
    EXPECT_EQ(e->GetCaret(), 2);
    Key(113); // End
    EXPECT_EQ(e->GetCaret(), 3);
    Key(112); // Right at the end
    EXPECT_EQ(e->GetCaret(), 3);
    Key(14);
    Key(111);
    Type("X");
    EXPECT_EQ(Text(e), u"aXb");
    EXPECT_EQ(screen_->Types(), (std::vector<int32_t>{kNotifyEditChanged, kNotifyEditChanged}));
}

TEST_F(Edit, EscapeAndEnterNotifyAndGiveUpTheFocusWithoutAChange) {
    struct Case {
        int32_t key, type;
    } cases[] = {{1, kNotifyEditEscape}, {28, kNotifyEditEnter}, {102, kNotifyEditEnter}};
    for (const Case &c : cases) {
        CWidgetEdit *e = Build({std::string("EDIT e 5 100 100 200 24") + kCaption});
        Type("ab");
        screen_->notes.clear();
        Key(c.key, 13);
        EXPECT_EQ(screen_->Types(), std::vector<int32_t>{c.type}) << c.key;
        EXPECT_FALSE(e->HasFocus()) << c.key;
        EXPECT_EQ(Text(e), u"ab");
        Type("c");
        EXPECT_EQ(Text(e), u"ab") << "without the focus keys change nothing";
        e->SetFocus();
        EXPECT_EQ(e->GetCaret(), 2) << "the focus puts the caret at the end";
    }
}

TEST_F(Edit, TheSpinSliderLimitsTheLengthAndClampsTheNumber) {
    CWidgetEdit *e = Build({"SLIDER sp 8 0 0 16 40 PARAMS 0 250 0 10 0 1",
                            std::string("EDIT e 5 100 100 60 24") + kCaption + " SPIN sp"});
    auto *spin = dynamic_cast<CWidgetSlider *>(screen_->FindWidget(8));
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(e->GetSpin(), spin);
    EXPECT_EQ(spin->GetParent(), e);
    EXPECT_EQ(e->GetMaxLength(), 3);
    EXPECT_FALSE(e->anyCharacter);
    // Against the field's right edge, centred on it.
    EXPECT_EQ(spin->GetRect(), (CWidgetRect{160, 92, 175, 131}));
    Type("99");
    EXPECT_EQ(spin->GetValue(), 99);
    Type("9");
    EXPECT_EQ(Text(e), u"250");
    EXPECT_EQ(spin->GetValue(), 250);
    // Each change: the slider's 4 passes through first, then the field's 5.
    const std::vector<Note> &n = screen_->notes;
    ASSERT_GE(n.size(), 2u);
    EXPECT_EQ(n[n.size() - 2], (Note{spin, kNotifySlider, 250, 0}));
    EXPECT_EQ(n.back(), (Note{e, kNotifyEditChanged, 0, 0}));
    // The other way: the slider's value shows in the field.
    spin->SetValue(42);
    EXPECT_EQ(Text(e), u"42");
}

TEST_F(Edit, TheNumberReadForTheSpinStopsAtThe32BitLimits) {
    struct Case {
        const char16_t *text;
        int32_t value;
    } cases[] = {{u"", 0},           {u"250", 250},          {u"99999999999", 2147483647},
                 {u"-99999999999", -2147483647 - 1}, {u" 12x", 12}, {u"x", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(EditTextNumber(CWStr(c.text)), c.value);
}

// The caret: 0.5 s on and 0.5 s off, at the caption's x plus the text's width.
class EditCaret : public Edit {
protected:
    uint16_t Red() const { return ui_test::Pixel565(255, 0, 0); }
    // Draws the interface at the current clock into a fresh canvas.
    void Draw(ui_test::Canvas &canvas) {
        screen_->Run();
        screen_->GetRoot()->RedrawAll();
        screen_->DrawTo(&canvas.surface);
    }
};

TEST_F(EditCaret, BlinksAtTheMeasuredWidth) {
    // The field's picture repaints the caret away when it is off.
    CWidgetEdit *e =
        Build({std::string("EDIT e 5 100 100 200 24") + kCaption + " BITMAPS field CURSOR 255 0 0 16"});
    Type("ab");
    int32_t x = 0, y1 = 0, y2 = 0;
    e->CaretLine(x, y1, y2);
    std::unique_ptr<CTextDraw> measure(e->CreateTextObject(CWStr(u"ab")));
    GdiSize size{};
    ASSERT_TRUE(measure->GetTextExtent(size, nullptr));
    EXPECT_EQ(x, e->GetCaptionObject()->x + size.cx);
    EXPECT_EQ(y1, 112 - 8);
    EXPECT_EQ(y2, 112 + 8);
    ui_test::Canvas first(800, 600);
    Draw(first); // the first draw starts the period
    EXPECT_NE(first.At(x, 112), Red());
    now_ += 0.25;
    ui_test::Canvas on(800, 600);
    Draw(on);
    EXPECT_EQ(on.At(x, y1), Red());
    EXPECT_EQ(on.At(x, y2), Red());
    EXPECT_NE(on.At(x, y2 + 1), Red());
    now_ += 0.5;
    ui_test::Canvas off(800, 600);
    Draw(off);
    EXPECT_NE(off.At(x, 112), Red());
    e->KillFocus();
    now_ += 0.5;
    ui_test::Canvas unfocused(800, 600);
    Draw(unfocused);
    EXPECT_NE(unfocused.At(x, 112), Red());
}

TEST_F(EditCaret, WithoutCursorNoCaretButTheFieldStillEdits) {
    CWidgetEdit *e = Build({std::string("EDIT e 5 100 100 200 24") + kCaption});
    Type("ab");
    EXPECT_EQ(Text(e), u"ab");
    int32_t x = 0, y1 = 0, y2 = 0;
    e->CaretLine(x, y1, y2);
    ui_test::Canvas first(800, 600), second(800, 600);
    Draw(first);
    now_ += 0.25;
    Draw(second);
    for (int32_t y = 100; y < 124; ++y)
        EXPECT_NE(second.At(x, y), Red()) << y;
}

TEST_F(EditCaret, ACaretTallerThanTheFieldIsCutToTheSurface) {
    CWidgetEdit *e = Build({std::string("EDIT e 5 100 0 200 24") + kCaption + " CURSOR 255 0 0 400"});
    int32_t x = 0, y1 = 0, y2 = 0;
    e->CaretLine(x, y1, y2);
    EXPECT_EQ(y1, 12 - 200);
    EXPECT_EQ(y2, 12 + 200);
    ui_test::Canvas first(800, 600), on(800, 600);
    Draw(first);
    now_ += 0.25;
    Draw(on); // under ASan: nothing written above the surface
    EXPECT_EQ(on.At(x, 0), Red());
    EXPECT_EQ(on.At(x, 212), Red());
    EXPECT_NE(on.At(x, 213), Red());
}

} // namespace
