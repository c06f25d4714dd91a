// The message box: its flags, keys on the locked focus, self-sizing, centring and failures.
#include "ui/button.h"
#include "ui/statique.h"
#include "ui/widget_message_box.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Nine names spliced into the MAIN line of both templates below. SetUp writes a 16 x 16 sprite
// under each, and that 16 is the border the tests subtract to get from the box's outer edge to its
// interior.
const std::string kPatterns = "PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9";

// A test that opens several boxes destroys each one and then resets the widget system. The locked
// focus lives in the shared WidgetSystem and not in the box, so it could otherwise reach the next
// case.
class MessageBox : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The catalogue has to be on disk before InitInterfaces is given its path. Its ids come
        // back later as tooltips (501 to 504) and as a message (500).
        ASSERT_TRUE(tools::WriteCatalog(root_.Path() + "/Interface/tales.cat",
                                        {{500, "Quit?"}, {501, "OK"}, {502, "Cancel"}, {503, "Yes"}, {504, "No"}},
                                        tools::CatalogEncoding::Utf16));
        InitInterfaces("Interface\\", ".txt", "Interface\\", "Interface\\tales.cat", "arial", 16);
        SetResolution(800);
        // The same sprites go into three folders because the centring test changes the resolution;
        // the other tests stay at 800.
        for (const char *folder : {"640X480", "800X600", "1024X768"}) {
            for (int k = 1; k <= 9; ++k)
                Put(folder, "pat" + std::to_string(k), 16, 16);
            for (const char *name : {"informat", "question", "error", "warning"})
                Put(folder, name, 32, 32);
            // The template's own icon bitmap. Flags that choose no icon leave it in place, which
            // is how the 0x10 case ends up with "blank".
            Put(folder, "blank", 8, 8);
            Put(folder, "bn", 40, 20);
            Put(folder, "bp", 40, 20);
        }
        // The sizes here are mostly placeholders. The buttons are declared 0 x 0 and get 40 x 20
        // from their sprites, and the box, declared 100 x 100, is resized around its contents by
        // Init.
        PutTemplate("c8msb", {"MAIN c8msb 0 0 100 100 " + kPatterns, "STATIQUE icon 1 0 0 0 0 BITMAPS blank",
                              "STATIQUE text 2 0 0 600 20 TEXTE 0 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0 1 0",
                              "BOUTON yes 3 0 0 0 0 BITMAPS bn bp x TEXTE 503 0 0 0 arial 16 0 0 0 0 0 0 1 0 0",
                              "BOUTON no 4 0 0 0 0 BITMAPS bn bp x TEXTE 504 0 0 0 arial 16 0 0 0 0 0 0 1 0 0",
                              "END"});
    }
    void Put(const std::string &folder, const std::string &name, int w, int h) {
        root_.Put("Interface/" + folder + "/" + name + ".spr",
                  tools::RectSprBytes(w, h, tools::Rgb555(100, 100, 100), tools::Rgb555(200, 200, 200)));
    }
    // Init is checked with EXPECT because ASSERT macros work only in functions returning void. A
    // failed Init is therefore recorded, but the box still goes back to the test.
    std::unique_ptr<CWidgetMessageBox> Open(const char16_t *text, uint32_t flags) {
        auto box = std::make_unique<CWidgetMessageBox>("c8msb", text, flags);
        EXPECT_TRUE(box->Init());
        return box;
    }
};

TEST_F(MessageBox, TheFlagsChooseTheIconTheButtonsAndTheirTooltips) {
    // The last hex digit goes with the icon and the digits above it with the buttons: 0x82 and
    // 0x42 both show "question", but the first offers 501 and 502 and the second 503 and 504. A
    // failing case prints its flags in decimal, so 0x82 appears as 130.
    const struct {
        uint32_t flags;
        const char *icon;
        int32_t first, second; // second 0: hidden
    } cases[] = {{0x82, "question", 501, 502}, {0x42, "question", 503, 504}, {0x10, "blank", 501, 0},
                 {0x24, "error", 502, 0},      {0x109, "informat", 503, 502}};
    for (const auto &c : cases) {
        auto box = Open(u"Go on?", c.flags);
        EXPECT_STREQ(box->iconWidget->bitmapName.Text(), c.icon) << c.flags;
        EXPECT_EQ(box->firstButton->tooltipTextId, c.first) << c.flags;
        if (c.second) {
            EXPECT_TRUE(box->secondButton->IsVisible()) << c.flags;
            EXPECT_EQ(box->secondButton->tooltipTextId, c.second) << c.flags;
        } else {
            EXPECT_FALSE(box->secondButton->IsVisible()) << c.flags;
        }
        EXPECT_TRUE(box->firstButton->HasFocus());
        EXPECT_TRUE(WidgetSystem.focusLocked);
        EXPECT_EQ(box->firstButton->GetRolloverPointer(), 104);
        // Checked even when the second button is hidden. 104 is the shape that the pointer tests
        // find drawn from "pointon".
        EXPECT_EQ(box->secondButton->GetRolloverPointer(), 104);
        // The box goes first, so that its destructor does not run against a widget system that has
        // already been reset.
        box.reset();
        ResetWidgetSystemForTests();
    }
}

TEST_F(MessageBox, EnterAnswersTrueAndEscapeFalseWithoutThePointer) {
    // Codes 28 and 102 both confirm and 1 refuses. Only the first entry spells out std::pair,
    // because the element type cannot be deduced from the bare braces that follow.
    for (auto [key, answer] : {std::pair{28, true}, {102, true}, {1, false}}) {
        auto box = Open(u"Go on?", 0x82);
        // No mouse event comes before the key, so the answer depends on the focus that Init locked
        // on the first button.
        box->OnKeyDown(key, 0, 0);
        EXPECT_FALSE(box->ended) << "on the release only";
        box->OnKeyUp(key, 0, 0);
        EXPECT_TRUE(box->ended) << key;
        EXPECT_EQ(box->result != 0, answer) << key;
        box.reset();
        ResetWidgetSystemForTests();
    }
}

TEST_F(MessageBox, TheSecondButtonsClickAnswersFalse) {
    auto box = Open(u"Go on?", 0x82);
    // The rectangle is read after Init, since the template gives the button no useful place. Two
    // pixels in from its corner is well inside 40 x 20, and the events go through the box as real
    // ones would.
    const CWidgetRect r = box->secondButton->GetRect();
    box->OnMouseMove(r.left + 2, r.top + 2, 0);
    box->OnLButtonDown(r.left + 2, r.top + 2, 0);
    box->OnLButtonUp(r.left + 2, r.top + 2, 0);
    EXPECT_TRUE(box->ended);
    EXPECT_EQ(box->result, 0);
}

TEST_F(MessageBox, AShortTextTakesTheButtonsWidthAndButtonsSitAboutTheMiddle) {
    auto box = Open(u"Ok?", 0x82);
    // Two 40-pixel buttons and the 10-pixel gap make 90, which leaves 10 pixels at either side of
    // the 110.
    EXPECT_EQ(box->boxWidth, 2 * 40 + 30);
    const CWidgetRect a = box->firstButton->GetRect(), b = box->secondButton->GetRect();
    // Right and bottom edges are inclusive, hence the extra 1: a button covering 0 to 39 and the
    // next starting at 50 are 50 - 39 - 1 = 10 apart.
    EXPECT_EQ(b.left - a.right - 1, 10) << "ten pixels apart";
    EXPECT_EQ(a.bottom, b.bottom);
    const CWidgetRect root = box->GetRect();
    EXPECT_EQ((a.left + b.right) / 2, (root.left + root.right) / 2);
    EXPECT_EQ(root.bottom - 16 - 10, a.bottom) << "ten pixels above the interior's bottom";
}

TEST_F(MessageBox, AThreeLineTextIsThreeLinesHigh) {
    auto one = Open(u"Line", 0x82);
    // The line height is measured from a one-line box instead of being written as a number,
    // because it depends on the font. The check above zero matters: with a height of 0, the
    // comparison with three lines would pass without proving anything.
    const int32_t lineHeight = one->textWidget->GetHeight();
    ASSERT_GT(lineHeight, 0);
    one.reset();
    ResetWidgetSystemForTests();
    auto three = Open(u"Line one\nLine two is longer\nThree", 0x82);
    EXPECT_EQ(three->textWidget->GetHeight(), 3 * lineHeight);
    EXPECT_GT(three->textWidget->GetWidth(), 60) << "the widest line";
    // The 20 is the button height and the 30 is spacing. The sum holds only while three lines are
    // taller than the 32-pixel icon, that is, from a line height of 11.
    EXPECT_EQ(three->boxHeight, 3 * lineHeight + 20 + 30) << "taller than the icon";
}

TEST_F(MessageBox, TheBoxIsCentredOnTheInterfaceResolution) {
    for (int32_t width : {640, 800, 1024}) {
        // The resolution is set before the box is opened, because the box takes its place from it
        // while being built.
        SetResolution(width);
        auto box = Open(u"Centred", 0x82);
        const CWidgetRect r = box->GetRect();
        // With inclusive edges the middle is (left + right + 1) / 2: a box from 300 to 499 gives
        // 400. One pixel of slack covers odd sizes.
        EXPECT_LE(std::abs((r.left + r.right + 1) / 2 - width / 2), 1) << width;
        EXPECT_LE(std::abs((r.top + r.bottom + 1) / 2 - Interfaces.height / 2), 1) << width;
        box.reset();
        ResetWidgetSystemForTests();
    }
}

TEST_F(MessageBox, AnUnknownTextIdWarnsAndThenIsFatal) {
    // A try block is used because the exact text matters as well as the type. The throw comes from
    // the constructor, before any Init, and the same sentence must also reach the log.
    try {
        CWidgetMessageBox box("c8msb", 9999, 0x82);
        FAIL() << "built without its text";
    } catch (const std::domain_error &error) {
        EXPECT_STREQ(error.what(), "CWidgetMessageBox::CWidgetMessageBox - Id inconnu 9999 !");
    }
    EXPECT_NE(BoxLog().find("CWidgetMessageBox::CWidgetMessageBox - Id inconnu 9999 !"), std::string::npos)
        << BoxLog();
    // Init is not called here either: the constructor alone turns the id into its text.
    CWidgetMessageBox known("c8msb", 500, 0x82);
    EXPECT_EQ(std::u16string(known.message.Text()), u"Quit?");
}

TEST_F(MessageBox, ALongTextStillAnswersEnter) {
    std::u16string text;
    // The phrase has 20 characters, so the loop stops at exactly 3000.
    while (text.size() < 3000)
        text += u"A long message word ";
    auto box = Open(text.c_str(), 0x82);
    // A release with no press before it is enough to end the box.
    box->OnKeyUp(28, 0, 0);
    EXPECT_TRUE(box->ended);
    EXPECT_EQ(box->result, 1);
}

TEST_F(MessageBox, ATemplateWithoutItsFourWidgetsIsFatal) {
    // Id 3 exists but is a STATIQUE where a button is expected, and id 4 is absent. The error
    // names id 3, so a widget of the wrong kind counts as missing.
    PutTemplate("bad", {"MAIN bad 0 0 100 100 " + kPatterns, "STATIQUE icon 1 0 0 0 0 BITMAPS blank",
                        "STATIQUE text 2 0 0 600 20", "STATIQUE no 3 0 0 10 10", "END"});
    // Built outside the try block: the constructor accepts the template name, and only Init finds
    // the fault.
    CWidgetMessageBox box("bad", u"x", 0x82);
    try {
        box.Init();
        FAIL();
    } catch (const std::domain_error &error) {
        EXPECT_NE(std::string(error.what()).find("template:bad;id:3"), std::string::npos) << error.what();
    }
}

} // namespace
