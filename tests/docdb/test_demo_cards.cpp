// The demo's encyclopaedia and journal as the databases read them: every card of both sides and
// both resolutions loads whole, every link leads to a card of the side's index, the hiding rules
// have cases to show; and a page of the encyclopaedia laid out and drawn, against a stored picture.
#include "app/app_settings.h"
#include "docdb/bd_fiche.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"

#include "framework/folders.h"
#include "gfx2d/surface.h"
#include "host/display.h"
#include "support/png_picture.h"
#include "tools/demo_databases.h"
#include "ui/statique_multi.h"
#include "ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where the engine looks for the current language's catalogs, as a host path below the root.
std::string CatalogsFolder(const std::string &root) {
    CStr catalogs;
    GetCatalogsPath(catalogs);
    std::string path(catalogs.Text());
    std::replace(path.begin(), path.end(), '\\', '/');
    return root + "/" + path;
}

class DemoCards : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        savedWidth_ = DisplayWidth;
        std::string error;
        ASSERT_TRUE(tools::WriteDemoDatabases(root_.Path() + "/BaseDoc", root_.Path() + "/BaseJeu",
                                              CatalogsFolder(root_.Path()), error))
            << error;
    }
    void TearDown() override {
        DisplayWidth = savedWidth_;
        UiFixture::TearDown();
    }
    int32_t savedWidth_ = 0;
};

TEST_F(DemoCards, EveryCardOfBothSidesAndResolutionsLoadsWholeWithLinksToItsSide) {
    for (int32_t width : {640, 800}) {
        DisplayWidth = width;
        for (bool paladin : {false, true}) {
            CIntBaseDoc doc("BaseDoc\\", paladin, "arial", 16, false, false);
            CIntBaseJeu jeu("BaseJeu\\", paladin, "arial", 16, false, false);
            for (CIntBD *database : {static_cast<CIntBD *>(&doc), static_cast<CIntBD *>(&jeu)}) {
                ASSERT_GT(database->GetCatalog().GetEntryCount(), 0);
                for (CNamedObject *node = database->Fiches().GetHead(); node; node = node->next) {
                    CBDFiche *card = database->LoadFiche(node->id);
                    EXPECT_GT(card->pages.GetCount(), 0) << width << " " << node->id;
                    for (CNamedObject *p = card->pages.GetHead(); p; p = p->next)
                        for (CNamedObject *b = static_cast<CBDPageBase *>(p)->blocks.GetHead(); b;
                             b = b->next) {
                            CWStr text, output;
                            database->GetCatalog().GetString(b->id, text);
                            std::vector<CBDLien> links;
                            ParseLinkMarkup(text, nullptr, output, links);
                            for (const CBDLien &link : links)
                                // The journal's summary names the quest card of both sides.
                                if (database == &doc || (link.card != 0 && link.card != 10)) {
                                    EXPECT_NE(database->FindFiche(link.card), nullptr)
                                        << b->id << " -> " << link.card;
                                }
                        }
                }
            }
            EXPECT_EQ(BoxLog(), "") << "no card file is missing or cut";
            // The locked article on the celte side closes the summary's block about it.
            EXPECT_EQ(doc.IsFicheActive(12), paladin);
            // The journal's quest card is open by its first entry; its other entries wait.
            const int32_t quest = paladin ? 0 : 10;
            EXPECT_TRUE(jeu.IsFicheActive(quest));
            EXPECT_EQ(jeu.FindBlocTexte(quest * 100 + 2)->active, 0);
            CWStr none;
            EXPECT_FALSE(jeu.GetCatalog().GetString(quest * 100 + 4, none)) << "a block without text";
        }
    }
}

// The theme's main card at 800 x 600, drawn on a plain background, against
// tests/docdb/data/demo_card_page.png: every channel within 8 for all but 1 % of the pixels (font
// rasterising may differ by a shade from one FreeType to another).
TEST_F(DemoCards, TheLandsFirstPageMatchesTheStoredPicture) {
    DisplayWidth = 800;
    root_.Put("Interface/800X600/fondbd.spr",
              tools::RectSprBytes(800, 600, tools::Rgb555(232, 218, 184), tools::Rgb555(120, 90, 60)));
    PutTemplate("bd", {"MAIN bd 0 0 800 600 BITMAPS fondbd", "END"});
    CWidgetInterface screen("bd");
    ASSERT_TRUE(screen.Init());
    CIntBaseDoc doc("BaseDoc\\", false, "arial", 18, false, false);
    doc.LoadFiche(10);
    doc.LoadFiche(11);
    doc.LoadFiche(12);
    doc.FindFiche(11)->FindPage(1)->seen = 1; // the river's link shows as seen
    doc.FindFiche(10)->ShowPage(1, screen, screen.GetRoot(), &doc.Fiches(), false);

    ui_test::Canvas canvas(800, 600);
    ASSERT_TRUE(screen.DrawTo(&canvas.surface));
    const std::string drawn = root_.Path() + "/demo_card_page.png";
    ASSERT_TRUE(host::WritePng565(drawn, reinterpret_cast<const uint16_t *>(canvas.surface.data), 800, 600,
                                  canvas.surface.pitch * 2));
    if (std::getenv("TBO_WRITE_REFERENCE"))
        std::filesystem::copy_file(drawn,
                                   std::string(TBO_SOURCE_DIR) + "/tests/docdb/data/demo_card_page.png",
                                   std::filesystem::copy_options::overwrite_existing);
    const test_support::Picture got = test_support::ReadPng(drawn);
    const test_support::Picture want =
        test_support::ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/docdb/data/demo_card_page.png");
    ASSERT_EQ(want.width, 800);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int32_t off = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(got.At(x, y)[c] - want.At(x, y)[c]) > 8) {
                    ++off;
                    break;
                }
    EXPECT_LE(off, got.width * got.height / 100) << "pixels off: " << off;
}

} // namespace
