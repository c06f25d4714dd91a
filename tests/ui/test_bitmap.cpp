// The bitmap control: ".raw" pictures read at their size or scaled by nearest neighbour, the
// magenta-keyed copy, run-time pictures, the picture keyword on the element's own line, and the
// missing and damaged files that only warn.
#include "tools/raw_writer.h"
#include "ui/bitmap.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Red 31, green 0 and blue 31 in 5-6-5: 0xF800 | 0x001F.
constexpr uint16_t kMagenta = 0xF81F;

// Each pixel's value tells its position: (1, 1) holds 256 + 1 + 1 = 258. The added 1 keeps the
// first pixel apart from the 0 of an untouched canvas. Values stay distinct up to a width of 256,
// and the largest picture here, 192 x 144, ends at 36800, below kMagenta.
std::vector<uint16_t> Numbered(int w, int h) {
    std::vector<uint16_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(static_cast<uint16_t>(y * 256 + x + 1));
    return pixels;
}

// Reads the row as 16-bit pixels without any bounds check, so the surface must be of that depth
// and x and y inside it.
uint16_t At(const CSurfaceDesc &s, int x, int y) {
    return reinterpret_cast<const uint16_t *>(s.Row(y))[x];
}

class Bitmap : public ui_test::UiFixture {
protected:
    // Puts the lines between a root panel and END, loads them as a template and looks up id 9; the
    // result is null if that widget is missing or no bitmap. The pointer comes from screen_, so
    // use it before screen_ is reset or built again.
    CWidgetBitmap *Build(const std::vector<std::string> &lines) {
        std::vector<std::string> all = {"MAIN m 0 0 800 600"};
        all.insert(all.end(), lines.begin(), lines.end());
        all.push_back("END");
        PutTemplate("bm", all);
        screen_ = std::make_unique<CWidgetInterface>("bm");
        EXPECT_TRUE(screen_->Init());
        return dynamic_cast<CWidgetBitmap *>(screen_->FindWidget(9));
    }
    void PutRaw(const std::string &name, int w, int h, const std::vector<uint16_t> &pixels) {
        root_.Put(name + ".raw", tools::RawBytes(static_cast<uint16_t>(w), static_cast<uint16_t>(h), pixels));
    }
    std::unique_ptr<CWidgetInterface> screen_;
};

TEST_F(Bitmap, APictureOfTheWidgetsSizeIsCopiedPixelForPixelAndMagentaShowsTheBackground) {
    std::vector<uint16_t> pixels = Numbered(4, 3);
    pixels[5] = kMagenta; // (1, 1)
    PutRaw("pic4", 4, 3, pixels);
    CWidgetBitmap *b = Build({"BITMAP b 9 10 20 4 3 BITMAP pic4"});
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->HasPicture());
    ui_test::Canvas canvas(40, 40);
    // A background other than 0 tells a skipped pixel from one painted black. The pitch is applied
    // to a uint16_t pointer, so it counts pixels, not bytes.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<uint16_t *>(canvas.surface.data)[y * canvas.surface.pitch + x] = 0x1234;
    b->DrawContent(&canvas.surface, nullptr, kPixelPass);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.At(10 + x, 20 + y), x == 1 && y == 1 ? 0x1234 : pixels[y * 4 + x]) << x << "," << y;
    // The first pixels past the right and bottom edges: the widget covers x 10 to 13 and y 20 to
    // 22.
    EXPECT_EQ(canvas.At(14, 20), 0x1234);
    EXPECT_EQ(canvas.At(10, 23), 0x1234);
    b->DrawContent(&canvas.surface, nullptr, kTextPass);
}

TEST_F(Bitmap, ScalingTakesTheNearestSourcePixel) {
    struct Case {
        int sw, sh, w, h;
    };
    // Twice the size, half the size, and twice again from a larger source.
    for (const Case c : {Case{20, 15, 40, 30}, Case{192, 144, 96, 72}, Case{192, 144, 384, 288}}) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " in " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        PutRaw("src", c.sw, c.sh, Numbered(c.sw, c.sh));
        CWidgetBitmap *b = Build({"BITMAP b 9 0 0 " + std::to_string(c.w) + " " + std::to_string(c.h) + " BITMAP src"});
        ASSERT_NE(b, nullptr);
        const CMipSurface &p = *b->GetPictureSurface();
        ASSERT_EQ(p.width, c.w);
        ASSERT_EQ(p.height, c.h);
        // Mismatches are counted, so a broken scaler gives one number and not up to 110592 failure
        // messages.
        int wrong = 0;
        for (int i = 0; i < c.h; ++i)
            for (int j = 0; j < c.w; ++j) {
                // The division rounds down. From 20 to 40 wide, column 5 reads 5 * 20 / 40 = 2;
                // from 192 to 96 it reads column 10.
                const int sx = j * c.sw / c.w, sy = i * c.sh / c.h;
                wrong += At(p, j, i) != static_cast<uint16_t>(sy * 256 + sx + 1);
            }
        EXPECT_EQ(wrong, 0);
        // Without this, the next Build would construct its interface while the old one was still
        // alive, as the assignment releases the old one only afterwards.
        screen_.reset();
    }
}

TEST_F(Bitmap, SetPictureScalesARunTimeSurfaceAndClearPictureHidesIt) {
    PutRaw("pic4", 4, 3, Numbered(4, 3));
    CWidgetBitmap *b = Build({"BITMAP b 9 0 0 4 3 BITMAP pic4"});
    b->ClearPicture();
    EXPECT_FALSE(b->HasPicture());
    ui_test::Canvas canvas(8, 8);
    b->DrawContent(&canvas.surface, nullptr, kPixelPass);
    EXPECT_EQ(canvas.At(0, 0), 0) << "nothing drawn without a picture";

    CMipSurface shot;
    // Twice the widget's 4 x 3 in both directions, so each shown pixel comes from doubled
    // coordinates.
    shot.Create(8, 6, CPixelFormat::FromCode(138));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint16_t *>(shot.Row(y))[x] = static_cast<uint16_t>(0x100 + y * 8 + x);
    b->SetPicture(&shot);
    EXPECT_TRUE(b->HasPicture());
    EXPECT_EQ(At(*b->GetPictureSurface(), 0, 0), 0x100);
    // Target (3, 2) reads source (6, 4), which holds 0x100 + 38 = 0x126.
    EXPECT_EQ(At(*b->GetPictureSurface(), 3, 2), 0x100 + 4 * 8 + 6) << "the old content is overwritten";
    b->DrawContent(&canvas.surface, nullptr, kPixelPass);
    EXPECT_EQ(canvas.At(1, 1), 0x100 + 2 * 8 + 2);

    // A surface that was never created counts as no picture, just like a null pointer. The shot is
    // set again in between, so that null too is tried while a picture is showing.
    CMipSurface empty;
    b->SetPicture(&empty);
    EXPECT_FALSE(b->HasPicture());
    b->SetPicture(&shot);
    b->SetPicture(nullptr);
    EXPECT_FALSE(b->HasPicture());
}

TEST_F(Bitmap, MissingTruncatedAndEmptyFilesWarnNamingTheFileAndShowNothing) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *warning;
    };
    std::string truncated = tools::RawBytes(10, 10, Numbered(10, 10));
    // The header and 100 pixels need 204 bytes; this leaves 203.
    truncated.resize(4 + 10 * 10 * 2 - 1);
    // The header case has one byte where four are needed, and the huge one claims 65535 x 65535
    // pixels with none behind the header. The explicit lengths take the bytes as counted, not up
    // to a terminator. Warnings are matched as substrings, so their texts may stop early.
    const Case cases[] = {
        {"absent", "", "Fichier non trouv"},
        {"short", truncated, "Fichier tronqu"},
        {"header", std::string("\x05", 1), "Fichier tronqu"},
        {"huge", tools::RawBytes(0, 0, {}).replace(0, 4, "\xff\xff\xff\xff", 4), "Fichier tronqu"},
        {"empty", tools::RawBytes(0, 7, {}), "Image vide"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) != "absent")
            root_.Put(std::string(c.name) + ".raw", c.bytes);
        // The log must be set before Build, because the warnings come while the interface loads.
        host::SetBoxLog(root_.Path() + "/box.log");
        CWidgetBitmap *b = Build({std::string("BITMAP b 9 0 0 10 10 BITMAP ") + c.name});
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->HasPicture());
        const std::string log = BoxLog();
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(c.name) + ".raw"), std::string::npos) << log;
        ui_test::Canvas canvas(10, 10);
        b->DrawContent(&canvas.surface, nullptr, kPixelPass);
        EXPECT_EQ(canvas.At(5, 5), 0);
        screen_.reset();
        // Each case needs an empty log, or its search could match a warning left by the one
        // before.
        std::remove((root_.Path() + "/box.log").c_str());
    }
}

TEST_F(Bitmap, BitmapOnTheElementsLineNamesThePictureAndOnTheNextLineStartsAnElement) {
    PutRaw("pic4", 4, 3, Numbered(4, 3));
    // The same word has two roles: after the rectangle it takes a picture name, while at the start
    // of a line it opens an element, here the one with id 10.
    CWidgetBitmap *b = Build({"BITMAP b 9 0 0 4 3 BITMAP pic4", "BITMAP c 10 20 0 4 3"});
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->HasPicture());
    EXPECT_STREQ(b->pictureName.Text(), "pic4");
    auto *c = dynamic_cast<CWidgetBitmap *>(screen_->FindWidget(10));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->HasPicture()) << "a BITMAP without a picture shows nothing until SetPicture";
    EXPECT_EQ(TemplateElementOf(c), kElementBitmap);
}

} // namespace
