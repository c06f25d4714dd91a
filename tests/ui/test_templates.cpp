// Interface templates read into widget trees (8-bit and UTF-16), the static control, the token
// reader, the widget-system settings and the interface's own drawing.
#include "ui/button.h"
#include "ui/statique.h"
#include "ui/statique_multi.h"
#include "ui/token_file.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes in use, declared here because the compiler ships no header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using tools::TemplateEncoding;
using ui_test::Canvas;

class Templates : public ui_test::UiFixture, public ::testing::WithParamInterface<TemplateEncoding> {
protected:
    // Builds the interface's tree from the template without running it as a task.
    std::unique_ptr<CWidgetInterface> Build(const std::string &name, const std::vector<std::string> &lines) {
        PutTemplate(name, lines, GetParam());
        auto screen = std::make_unique<CWidgetInterface>(name.c_str());
        EXPECT_TRUE(screen->Init());
        return screen;
    }
};

const std::string kPatterns = "PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9";

TEST_P(Templates, ACommentBuildsNothing) {
    auto screen = Build("c1", {"MAIN m 0 0 100 100", "REM STATIQUE s 1 0 0 10 10", "more words REM", "END"});
    EXPECT_EQ(screen->GetRoot()->GetChildren().GetCount(), 0);
    EXPECT_STREQ(screen->GetRoot()->GetName(), "m");
}

TEST_P(Templates, PatternsTileTheRootAndControlsSitRelativeToItsTemplatePlace) {
    auto screen = Build("p1", {"MAIN frame 100 50 100 60 " + kPatterns,
                               "STATIQUE label 5 10 10 80 20 BORDER 255 0 0 1", "END"});
    EXPECT_EQ(screen->GetRect(), (CWidgetRect{78, 32, 221, 127}));
    EXPECT_EQ(screen->GetPatternTile(), 16);
    CWidgetObjet *label = screen->FindWidget(5);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetRect(), (CWidgetRect{110, 60, 189, 79}));
    EXPECT_EQ(TemplateElementOf(label), kElementStatique);
    EXPECT_NE(screen->Expect<CWidgetStatique>(5), nullptr);
}

TEST_P(Templates, WordsAreCutAtTheirFirstOtherCharacterAndUnderscoresAreBlanks) {
    auto screen = Build("w1", {"MAIN m 0 0 100 100", "STATIQUE a_b -5 3.7 4 10 10 junk PARAMS 1", "END"});
    CWidgetObjet *w = screen->FindWidgetByName("a b");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetId(), 0) << "-5 arrives as an empty word";
    EXPECT_EQ(w->GetRect().left, 3);
    EXPECT_TRUE(static_cast<CWidgetStatique *>(w)->params) << "a stray word does not stop the keywords";
}

TEST_P(Templates, PlacesAndSizesPastAnyScreenAreHeldWithinReach) {
    // Numbers past 32 bits arrive as the largest ones; a side is held within reach, so that the
    // sums of a child's place with its parent's and of a side with a size stay inside 32 bits, and
    // the screen still lays out and draws.
    constexpr int32_t kReach = 1 << 20;
    auto screen = Build("f1", {"MAIN m 99999999999 2147483647 640 480",
                               "STATIQUE far 1 2147483647 99999999999 2147483647 2147483647", "END"});
    EXPECT_EQ(screen->GetRoot()->GetRect(), (CWidgetRect{kReach, kReach, kReach, kReach}));
    ASSERT_NE(screen->FindWidget(1), nullptr);
    EXPECT_EQ(screen->FindWidget(1)->GetRect(), (CWidgetRect{kReach, kReach, kReach, kReach}));
    screen->Run();
    Canvas target(800, 600);
    EXPECT_TRUE(screen->DrawTo(&target.surface));

    // Beside a far control, one in reach keeps its place and size; a caption's margin is held as a
    // place is, and its font is no taller than the widest screen.
    screen = Build("f2", {"MAIN m 0 0 640 480", "STATIQUE far 1 99999999999 10 2147483647 20",
                          "STATIQUE near 2 10 20 30 40",
                          "STATIQUE caption 3 10 10 100 20 TEXTE 42 255 255 255 arial 99999999999 0 0 0 0 0 0 "
                          "0 0 0 0 0 99999999999",
                          "END"});
    ASSERT_NE(screen->FindWidget(1), nullptr);
    ASSERT_NE(screen->FindWidget(2), nullptr);
    ASSERT_NE(screen->FindWidget(3), nullptr);
    EXPECT_EQ(screen->FindWidget(1)->GetRect(), (CWidgetRect{kReach, 10, kReach, 29}));
    EXPECT_EQ(screen->FindWidget(2)->GetRect(), (CWidgetRect{10, 20, 39, 59}));
    ASSERT_NE(screen->FindWidget(3)->GetCaptionObject(), nullptr);
    EXPECT_EQ(screen->FindWidget(3)->GetCaptionObject()->x, 10 + kReach);
    EXPECT_LE(screen->FindWidget(3)->captionHeight, 1024);
    screen->Run();
    EXPECT_TRUE(screen->DrawTo(&target.surface));
}

TEST_P(Templates, AnElementNotFollowedByAKeywordIsNeverBuilt) {
    auto screen = Build("e1", {"MAIN m 0 0 100 100", "STATIQUE one 1 0 0 10 10", "STATIQUE two 2 0 0 10 10"});
    EXPECT_NE(screen->FindWidget(1), nullptr);
    EXPECT_EQ(screen->FindWidget(2), nullptr);
}

TEST_P(Templates, TheArgumentArrayKeepsEarlierElementsValues) {
    // The second TEXTE line gives fewer than 18 values: the rest come from the first element.
    auto screen = Build("k1", {"MAIN m 0 0 100 100", "STATIQUE one 1 0 0 50 20 TEXTE 42 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0 0 2",
                               "STATIQUE two 2 0 0 50 20 BORDER", "END"});
    CWidgetObjet *two = screen->FindWidget(2);
    ASSERT_NE(two, nullptr);
    // BORDER's four values are read from positions 7-10 of the array, which the first line filled
    // with "42 255 255 255": colour (42, 255, 255), width 255.
    EXPECT_EQ(two->borderWidth, 255);
    EXPECT_EQ(two->borderColour.value, ColourARGB(42, 255, 255, 255).value);
}

TEST_P(Templates, OverlongLinesWordsAndArgumentListsAreCutWithWarnings) {
    std::string line = "STATIQUE big 7 1 2 3 4";
    line += " " + std::string(300, 'w');
    for (int i = 0; i < 243; ++i)
        line += " xx";
    auto screen = Build("l1", {"MAIN m 0 0 100 100", line, "END"});
    CWidgetObjet *w = screen->FindWidget(7);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetRect(), (CWidgetRect{1, 2, 3, 5}));
    const std::string log = BoxLog();
    EXPECT_NE(log.find("Mot coup"), std::string::npos) << log;
    EXPECT_NE(log.find("Ligne coup"), std::string::npos) << log;
    EXPECT_NE(log.find("Intl1.txt;ligne:2"), std::string::npos) << log;
    EXPECT_NE(log.find("200 arguments"), std::string::npos) << log;
}

TEST_P(Templates, AMissingTemplateWarnsWithItsFullNameAndBuildsNothing) {
    auto screen = std::make_unique<CWidgetInterface>("Nope");
    EXPECT_TRUE(screen->Init());
    EXPECT_EQ(screen->GetRoot()->GetChildren().GetCount(), 0);
    EXPECT_NE(BoxLog().find("CWidgetInterface::Parse - Template non trouv"), std::string::npos) << BoxLog();
    EXPECT_NE(BoxLog().find("(nom:Interface\\IntNope.txt) !"), std::string::npos) << BoxLog();
}

// What a screen of a template that builds no root would show is nothing at all: each is named.
TEST_P(Templates, ATemplateThatBuildsNoRootWarnsNamingIt) {
    struct Case {
        const char *name;
        std::vector<std::string> lines; // none: no file
        bool file, root;
        const char *warning;
    };
    const Case cases[] = {
        {"r1", {"MAINS m 0 0 100 100", "STATIQUE s 1 0 0 10 10", "END"}, true, false, "Template sans racine"},
        {"r2", {}, true, false, "Template sans racine"},
        {"r3", {"MAIN m 0 0 0 0", "END"}, true, false, "Template sans racine"},
        {"r4", {}, false, false, "Template non trouv"},
        {"r5", {"MAIN m 0 0 0 0 BITMAPS pic", "END"}, true, true, nullptr},
        {"r6", {"MAIN m 0 0 100 100", "END"}, true, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host::SetBoxLog(root_.Path() + "/" + c.name + ".log");
        if (c.file)
            PutTemplate(c.name, c.lines, GetParam());
        CWidgetInterface screen(c.name);
        EXPECT_TRUE(screen.Init());
        EXPECT_EQ(screen.HasRoot(), c.root);
        std::ifstream in(root_.Path() + "/" + c.name + ".log");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (c.warning) {
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
            EXPECT_NE(log.find(" (nom:Interface\\Int" + std::string(c.name) + ".txt) !"), std::string::npos) << log;
            EXPECT_EQ(log.find("[Warning]", log.find("[Warning]") + 1), std::string::npos) << "one warning: " << log;
        } else {
            EXPECT_TRUE(log.empty()) << log;
        }
    }
}

TEST_P(Templates, NotATemplateAtAllWarnsThatItBuildsNoRoot) {
    root_.Put("Interface/Intbin.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18));
    CWidgetInterface screen("bin");
    EXPECT_TRUE(screen.Init());
    EXPECT_FALSE(screen.HasRoot());
    EXPECT_NE(BoxLog().find("Template sans racine (nom:Interface\\Intbin.txt) !"), std::string::npos) << BoxLog();
}

// A reference names a widget declared earlier; one of a class the keyword cannot take stays where
// it is, with one warning naming the template, the keyword, the widget and its class.
TEST_P(Templates, AReferenceToAWidgetOfAnotherClassWarnsOnceAndIsNotAdopted) {
    struct Case {
        std::vector<std::string> lines;
        const char *named; // the widget wrongly named, a child of the root before and after
        const char *warning;
        const char *taken = nullptr; // a widget of the right class named beside it, adopted
    };
    const Case cases[] = {
        {{"BOUTON b 1 0 0 10 10", "LISTBOX l 2 0 0 50 50 FORMATLIGNE 0 0 50 10 1 ASCENSEUR b"}, "b",
         "mot:ASCENSEUR;widget:b;classe:BOUTON"},
        {{"STATIQUE b 1 0 0 10 10", "STATIQUEMULTI t 2 0 0 50 50 ASCENSEUR b"}, "b",
         "mot:ASCENSEUR;widget:b;classe:STATIQUE"},
        {{"BOUTON b 1 0 0 10 10", "EDIT e 2 0 0 50 10 SPIN b"}, "b", "mot:SPIN;widget:b;classe:BOUTON"},
        {{"COMMUTATEUR c 1 0 0 10 10", "TAB t 2 0 0 50 50 COMMUTATEURS c"}, "c",
         "mot:COMMUTATEURS;widget:c;classe:COMMUTATEUR"},
        {{"COMMUTATEUR c 1 0 0 10 10", "BOUTON b 3 0 0 10 10", "GROUPECOMMUTATEURS g 2 0 0 50 50 COMMUTATEURS 2 1 c b"},
         "b", "mot:COMMUTATEURS;widget:b;classe:BOUTON", "c"},
        {{"STATIQUE b 1 0 0 10 10", "SLIDER s 2 0 0 50 10 PARAMS 0 10 0 1 1 1 BOUTONHAUT b 1"}, "b",
         "mot:BOUTONHAUT;widget:b;classe:STATIQUE"},
        {{"COMMUTATEUR b 1 0 0 10 10", "SLIDER s 2 0 0 50 10 PARAMS 0 10 0 1 1 1 BOUTONBAS b 1"}, "b",
         "mot:BOUTONBAS;widget:b;classe:COMMUTATEUR"},
    };
    int k = 0;
    for (const Case &c : cases) {
        const std::string name = "ref" + std::to_string(++k);
        SCOPED_TRACE(name);
        host::SetBoxLog(root_.Path() + "/" + name + ".log");
        std::vector<std::string> lines = {"MAIN m 0 0 100 100"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        lines.push_back("END");
        auto screen = Build(name, lines);
        CWidgetObjet *named = screen->FindWidgetByName(c.named);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->GetParent(), screen->GetRoot()) << "adopted";
        if (c.taken) {
            EXPECT_NE(screen->FindWidgetByName(c.taken)->GetParent(), screen->GetRoot()) << c.taken;
        }
        std::ifstream in(root_.Path() + "/" + name + ".log");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string expected = "(nom:Interface\\Int" + name + ".txt;" + c.warning + ") !";
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        EXPECT_EQ(log.find("[Warning]", log.find("[Warning]") + 1), std::string::npos) << "one warning: " << log;
    }
}

TEST_P(Templates, AMissingSpriteIsFatalWithNameWidgetAndSpriteIds) {
    PutTemplate("s1", {"MAIN m 0 0 100 100", "STATIQUE s 9 0 0 10 10 BITMAPS zz", "END"}, GetParam());
    CWidgetInterface screen("s1");
    try {
        screen.Init();
        FAIL() << "built without the sprite";
    } catch (const std::domain_error &error) {
        EXPECT_STREQ(error.what(), "CWidgetObjet::AddSprite : Sprite non trouv\xE9 (nom:zz;id_widget:9;id:1) !");
    }
}

TEST_P(Templates, AScreensMissingOrWrongWidgetIsFatalNamingTemplateAndId) {
    auto screen = Build("x1", {"MAIN m 0 0 100 100", "STATIQUE s 9 0 0 10 10", "END"});
    EXPECT_THROW(screen->Expect<CWidgetStatique>(10), std::domain_error);
    try {
        screen->Expect<CWidgetStatique>(0);
        FAIL();
    } catch (const std::domain_error &error) {
        EXPECT_NE(std::string(error.what()).find("template:x1;id:0"), std::string::npos) << error.what();
    }
}

TEST_P(Templates, EveryElementKeywordBuildsItsOwnControl) {
    // Each keyword makes the control that writes it back, beside a sibling read after it.
    for (int32_t element = kElementBouton; element <= kElementBitmap; ++element) {
        const std::string keyword = TemplateElementKeyword(element);
        SCOPED_TRACE(keyword);
        auto screen = Build("b1", {"MAIN m 0 0 100 100", keyword + " b 1 0 0 10 10", "STATIQUE s 2 0 0 5 5", "END"});
        const CWidgetObjet *built = screen->FindWidget(1);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(TemplateElementOf(built), element);
        EXPECT_NE(screen->FindWidget(2), nullptr);
    }
}

TEST_P(Templates, TheStaticControlTakesItsPictureSizeAndShowsItsIcon) {
    auto screen = Build("t1", {"MAIN m 0 0 200 100", "STATIQUE s 3 10 10 0 0 BITMAPS pic ICONES icon", "END"});
    auto *s = screen->Expect<CWidgetStatique>(3);
    EXPECT_EQ(s->GetRect(), (CWidgetRect{10, 10, 39, 29})) << "size 0 takes the picture's";
    ASSERT_NE(s->bitmapSprite, nullptr);
    ASSERT_NE(s->iconSprite, nullptr);
    EXPECT_EQ(s->iconSprite->id, 4);
    EXPECT_EQ(s->iconSprite->x, 24 - 4);
    EXPECT_EQ(s->iconSprite->y, 19 - 3);
    EXPECT_EQ(s->bitmapSprite->flags, 1);
}

TEST_P(Templates, SetBitmapReloadsOnlyForAnotherNameAndKeepsTheEnabledState) {
    auto screen = Build("t2", {"MAIN m 0 0 200 100", "STATIQUE s 3 10 10 30 20 BITMAPS pic", "END"});
    auto *s = screen->Expect<CWidgetStatique>(3);
    screen->DrawTo(nullptr);
    CSprite *before = s->bitmapSprite;
    s->SetBitmap("pic");
    EXPECT_EQ(s->bitmapSprite, before);
    EXPECT_FALSE(s->IsDirty(kPixelPass)) << "same name: not invalidated";
    s->SetEnabled(false);
    s->SetBitmap("Pic") ; // another name, by case: reloaded (the set is found ignoring case)
    EXPECT_FALSE(s->IsEnabled());
    EXPECT_STREQ(s->bitmapName.Text(), "Pic");
    EXPECT_EQ(s->Sprites().sprites.GetCount(), 1) << "the old one went first";
    s->SetIcon("icon");
    ASSERT_NE(s->iconSprite, nullptr);
    EXPECT_EQ(s->iconSprite->id, 1);
}

INSTANTIATE_TEST_SUITE_P(Encodings, Templates,
                         ::testing::Values(TemplateEncoding::Ansi, TemplateEncoding::Utf16),
                         [](const auto &info) {
                             return info.param == TemplateEncoding::Ansi ? std::string("Ansi")
                                                                         : std::string("Utf16");
                         });

using Interface = ui_test::UiFixture;

TEST_F(Interface, DrawToCopiesThroughTheMagentaKeyAndAVirtualInterfaceDrawsNothing) {
    PutSprite("back", 40, 30, tools::Rgb555(255, 0, 255), tools::Rgb555(0, 0, 255));
    PutTemplate("d1", {"MAIN m 10 20 40 30 BITMAPS back", "END"});
    CWidgetInterface screen("d1");
    ASSERT_TRUE(screen.Init());
    Canvas target(800, 600);
    std::fill_n(reinterpret_cast<uint16_t *>(target.surface.data), 800 * 600, 0x1234);
    ASSERT_TRUE(screen.DrawTo(&target.surface));
    EXPECT_EQ(target.At(10, 20), ui_test::Pixel565(0, 0, 255)) << "the blue edge";
    EXPECT_EQ(target.At(20, 30), 0x1234) << "magenta is transparent";
    EXPECT_EQ(target.At(9, 20), 0x1234) << "only the root's rectangle is copied";
    screen.SetScreenOffset(0, 5);
    screen.DrawTo(&target.surface);
    EXPECT_EQ(target.At(10, 25), ui_test::Pixel565(0, 0, 255));

    PutTemplate("v1", {"VIRTUAL MAIN m 0 0 10 10", "END"});
    CWidgetInterface virtualScreen("v1");
    ASSERT_TRUE(virtualScreen.Init());
    EXPECT_TRUE(virtualScreen.IsVirtual());
    EXPECT_EQ(virtualScreen.GetSurface(), nullptr);
    EXPECT_TRUE(virtualScreen.DrawTo(&target.surface));
}

TEST_F(Interface, CaptionsArePlacedByAlignmentAndMirroredForRightToLeft) {
    CWidgetObjet w;
    w.Setup("w", 1, 100, 50, 200, 40);
    CCaptionValues v;
    v.textId = 42;
    v.fontSize = 16;
    v.margin = 4;
    const int32_t codes[] = {0, 1, 2};
    for (int32_t code : codes) {
        v.alignment = code;
        w.SetCaption(v);
        ASSERT_NE(w.GetCaptionObject(), nullptr);
        const int32_t tw = w.captionWidth, th = w.captionHeight;
        EXPECT_GT(tw, 0);
        const int32_t x = code == 0 ? 104 : code == 1 ? 100 + (200 - tw) / 2 : 100 + 200 - 4 - tw;
        EXPECT_EQ(w.GetCaptionObject()->x, x) << code;
        EXPECT_EQ(w.GetCaptionObject()->y, 50 + (40 - th) / 2) << code;
        EXPECT_EQ(std::u16string(w.GetCaption().Text()), u"A caption");
    }
    const std::pair<int32_t, uint32_t> boxes[] = {{10, kTextCentre | kTextVCentre}, {11, kTextVCentre},
                                                  {12, kTextRight | kTextVCentre},  {20, kTextCentre | kTextBottom},
                                                  {21, kTextBottom},                {22, kTextRight | kTextBottom}};
    v.multiLine = 1;
    for (auto [code, format] : boxes) {
        v.alignment = code;
        w.SetCaption(v);
        auto *box = dynamic_cast<CTextBox *>(w.GetCaptionObject());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->format & 0xF, format) << code;
        EXPECT_TRUE(box->format & kTextWordBreak);
        EXPECT_EQ(box->box.left, 104);
    }
    const std::pair<int32_t, int32_t> mirrors[] = {{0, 2}, {2, 0}, {1, 1}, {10, 10}, {11, 12},
                                                   {12, 11}, {20, 20}, {21, 22}, {22, 21}};
    for (auto [code, mirrored] : mirrors) {
        v.alignment = code;
        w.SetCaption(v);
        w.SetRightToLeft(true);
        EXPECT_EQ(w.GetAlignment(), mirrored) << code;
        w.SetRightToLeft(false);
        EXPECT_EQ(w.GetAlignment(), code) << code;
    }
    v.textId = 999;
    w.SetCaption(v);
    EXPECT_EQ(w.captionTextId, -1) << "a text the catalog lacks";
    EXPECT_TRUE(w.GetCaption().IsEmpty());
}

TEST_F(Interface, ACaptionSetWhileReadingRightToLeftIsMirroredAndPlacedByItsRightEnd) {
    SetRightToLeft(true);
    CWidgetObjet w;
    w.Setup("w", 1, 100, 50, 200, 40);
    EXPECT_TRUE(w.rightToLeft);
    CCaptionValues v;
    v.textId = 42;
    v.fontSize = 16;
    v.alignment = 0;
    v.margin = 4;
    w.SetCaption(v);
    EXPECT_EQ(w.GetAlignment(), 2);
    EXPECT_EQ(w.GetCaptionObject()->x, 100 + 200 - 4) << "the text's right end";
    EXPECT_TRUE(w.GetCaptionObject()->rightToLeft);
    w.SetRightToLeft(false);
    EXPECT_EQ(w.GetAlignment(), 0);
}

TEST_F(Interface, TheResolutionKeepsItsValueForAnUnsupportedWidth) {
    SetResolution(800);
    SetResolution(1280);
    EXPECT_EQ(Interfaces.resolution, 800);
    EXPECT_EQ(Interfaces.height, 600);
    EXPECT_STREQ(Interfaces.resolutionFolder.Text(), "Interface\\800X600\\");
    SetResolution(1024);
    EXPECT_EQ(Interfaces.height, 768);
    EXPECT_STREQ(Interfaces.resolutionFolder.Text(), "Interface\\1024X768\\");
    SetResolution(640);
    EXPECT_STREQ(Interfaces.resolutionFolder.Text(), "Interface\\640X480\\");
    EXPECT_STREQ(GetInterfaceFontName().Text(), "arial");
    EXPECT_EQ(std::u16string(GetInterfaceText(7).Text()), u"Menu");
}

TEST_F(Interface, ADirectionChangeReachesRunningInterfacesOnce) {
    PutTemplate("r1", {"MAIN m 0 0 100 100", "STATIQUE s 1 0 0 50 20 TEXTE 42 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0 0 2",
                       "END"});
    auto *screen = new CWidgetInterface("r1");
    ASSERT_EQ(GetInterfaceRegistry().GetCount(), 1);
    screen->RunModeless();
    CWidgetObjet *s = screen->FindWidget(1);
    ASSERT_NE(s, nullptr);
    SetRightToLeft(true);
    EXPECT_TRUE(s->rightToLeft);
    EXPECT_EQ(s->GetAlignment(), 2);
    // Put the screen back by hand: a second call with the same direction must not visit it.
    screen->SetRightToLeft(false);
    SetRightToLeft(true);
    EXPECT_FALSE(s->rightToLeft);
    EXPECT_TRUE(IsRightToLeft());
    screen->Close();
    delete screen;
    EXPECT_EQ(GetInterfaceRegistry().GetCount(), 0);
    auto later = std::make_unique<CWidgetInterface>("r1");
    ASSERT_TRUE(later->Init());
    EXPECT_TRUE(later->FindWidget(1)->rightToLeft) << "built after the change: right to left";
}

TEST_F(Interface, EnableTwiceBlocksInputOnce) {
    PutTemplate("n1", {"MAIN m 0 0 100 100", "END"});
    auto *screen = new CWidgetInterface("n1");
    screen->RunModeless();
    screen->Enable(false);
    screen->Enable(false);
    EXPECT_EQ(screen->inputBlockCount, 1);
    EXPECT_TRUE(screen->hidden);
    screen->Enable(true);
    EXPECT_EQ(screen->inputBlockCount, 0);
    screen->Close();
    delete screen;
}

TEST_F(Interface, TheTooltipComesUpHalfASecondAfterThePointerStops) {
    double now = 10.0;
    host::SetTestClock([&] { return now; });
    CWidgetObjet root;
    root.Setup("root", 0, 0, 0, 800, 600);
    auto *w = new CWidgetObjet;
    root.AddChild(w);
    w->Setup("w", 1, 700, 550, 50, 40);
    CTooltipValues values;
    values.textId = 42;
    w->SetTooltip(values, CWStr());
    root.OnMouseMove(740, 580, 0);
    now = 10.49;
    root.Update();
    EXPECT_FALSE(Tooltip.shown);
    now = 10.5;
    root.Update();
    ASSERT_TRUE(Tooltip.shown);
    EXPECT_EQ(Tooltip.owner, w);
    // Near the bottom-right corner: above the pointer, pushed left inside the screen.
    EXPECT_LT(Tooltip.bottom, 580);
    EXPECT_EQ(Tooltip.text->x, 800 - (Tooltip.right - Tooltip.left));
    root.OnMouseMove(10, 10, 0);
    EXPECT_FALSE(Tooltip.shown) << "the pointer left";
    delete w;
    EXPECT_EQ(Tooltip.owner, nullptr);
}

TEST(TokenFile, ReadsWordsNumbersAndCaseSensitiveBooleans) {
    test_support::DataRootFolder root("tbo_tokens");
    root.Put("t.txt", "true Vrai TRUE 1 True\n// a comment\n\n-5 42abc word_1 x.y\n");
    CTokenFile file("t.txt");
    EXPECT_FALSE(file.ReadBool());
    EXPECT_TRUE(file.ReadBool());
    EXPECT_FALSE(file.ReadBool());
    EXPECT_TRUE(file.ReadBool());
    EXPECT_TRUE(file.ReadBool());
    EXPECT_EQ(file.ReadInt(), 0);
    EXPECT_EQ(file.ReadInt(), 42);
    EXPECT_STREQ(file.ReadWord().Text(), "word_1");
    EXPECT_STREQ(file.ReadWord().Text(), "x");
    EXPECT_FALSE(file.AtEnd());
    EXPECT_STREQ(file.ReadWord().Text(), "");
    EXPECT_TRUE(file.AtEnd());
}

} // namespace

namespace {

// Tiles and captions that reach past the surface on every side are cut to it (checked by ASan).
TEST_F(Interface, TilesAndCaptionsPastTheSurfaceAreCut) {
    PutTemplate("o1", {"MAIN m -30 -20 900 700 " + kPatterns,
                       "STATIQUE a 1 -40 -10 300 30 TEXTE 42 255 255 255 arial 40 0 0 0 0 0 0 1 1 0 0 0 2",
                       "STATIQUE b 2 820 680 300 60 TEXTE 42 255 255 255 arial 40 0 0 0 0 0 0 1 0 1 22 1 2",
                       "STATIQUE c 3 400 300 0 0 BITMAPS pic BORDER 1 2 3 400", "END"});
    CWidgetInterface screen("o1");
    ASSERT_TRUE(screen.Init());
    ui_test::Canvas target(800, 600);
    EXPECT_TRUE(screen.DrawTo(&target.surface));
    screen.RedrawAll();
    EXPECT_TRUE(screen.DrawTo(&target.surface));
}

} // namespace

namespace {

// A control made at run time whose picture cannot be found fails as a template's would, and the
// half-made control is freed on the way out: making it again and again holds no more memory.
TEST_F(Interface, RunTimeControlsWithAMissingPictureThrowAndHoldNothing) {
    CWidgetInterface screen("none");
    struct Maker {
        const char *what;
        std::function<void()> make;
        const char *message;
    };
    const Maker makers[] = {
        {"button, pressed picture missing",
         [&] {
             screen.CreateBouton("b", 71, 10, 10, 0, 0, false, CWStr(), CCaptionValues(), "pic", "absent",
                                 nullptr, "icon", nullptr, false);
         },
         "CWidgetObjet::AddSprite : Sprite non trouv\xE9 (nom:absent;id_widget:71;id:2) !"},
        {"static text",
         [&] {
             screen.CreateStatique("s", 72, 10, 10, 0, 0, false, CWStr(), CCaptionValues(), "absent", nullptr,
                                   false);
         },
         "CWidgetObjet::AddSprite : Sprite non trouv\xE9 (nom:absent;id_widget:72;id:1) !"},
        {"hypertext",
         [&] {
             screen.CreateStatiqueMultiHyper("h", 73, 10, 10, 100, 50, false, CWStr(), CCaptionValues(),
                                             "absent", false, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             false);
         },
         "CWidgetObjet::AddSprite : Sprite non trouv\xE9 (nom:absent;id_widget:73;id:1) !"},
    };
    for (const Maker &maker : makers) {
        SCOPED_TRACE(maker.what);
        const auto makeAndCatch = [&] {
            try {
                maker.make();
                ADD_FAILURE() << "made without its picture";
            } catch (const std::domain_error &error) {
                EXPECT_STREQ(error.what(), maker.message);
            }
        };
        makeAndCatch(); // the first one may load what every later one shares
#if defined(__SANITIZE_ADDRESS__)
        // The host's cache of folder listings may grow by an entry meanwhile: a control left behind
        // by every attempt is what must not be there.
        constexpr std::size_t kAttempts = 64;
        const std::size_t before = __sanitizer_get_current_allocated_bytes();
        for (std::size_t k = 0; k < kAttempts; ++k)
            makeAndCatch();
        const std::size_t after = __sanitizer_get_current_allocated_bytes();
        EXPECT_LT(after, before + kAttempts * sizeof(CWidgetObjet) / 2)
            << "bytes still held: " << static_cast<long long>(after) - static_cast<long long>(before);
#endif
    }
}

} // namespace
