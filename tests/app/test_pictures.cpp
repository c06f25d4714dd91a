/*
 * Checks the packed picture reader and the functions that show and fade pictures on the display.
 * The reader tests build files in memory with the writer, then compare pixels or spoil chosen
 * bytes and expect an exception that names the picture. The display tests start the demo, show a
 * picture and compare the back buffer with the same picture generated again by the tools. They
 * also count presented frames, and change the picture files on disk to see which one is chosen and
 * what a damaged one does.
 */
#include "app/pictures.h"
#include "app_start_fixture.h"
#include "framework/exceptions.h"
#include "gfx2d/tgp.h"
#include "host/display.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "support/archive_root.h"
#include "tools/demo_title.h"
#include "tools/tgp_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using app_test::DebugLines;
using app_test::DemoStart;

std::vector<uint8_t> Bytes(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(TgpReader, ReadsBackWhatTheWriterPacked) {
    const std::vector<uint16_t> pixels = tools::TestPicture565(37, 23, 4);
    const std::vector<uint8_t> file = Bytes(tools::BuildTgpFile(37, 23, pixels));
    CMipSurface surface;
    ReadTgp(file.data(), file.size(), surface, "p");
    ASSERT_EQ(surface.width, 37);
    ASSERT_EQ(surface.height, 23);
    EXPECT_EQ(surface.format.GetCode(), 138u);
    // Rows are fetched one by one through Row, since the surface may pad them, while the source
    // pixels are packed at 37 to a row.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(reinterpret_cast<const uint16_t *>(surface.Row(y))[x], pixels[size_t(y) * 37 + x]);
}

TEST(TgpReader, ThePackedSizeIsAtOffsetFortyAndThePixelsFollowAtFortyFour) {
    // The 32 unused bytes are filled up to offset 40: were the size read at 44, the file would fail.
    std::vector<uint8_t> unused(32, 0xA5);
    const std::vector<uint16_t> pixels = tools::TestPicture565(8, 4, 1);
    std::vector<uint8_t> file = Bytes(tools::BuildTgpFile(8, 4, pixels, unused));
    ASSERT_EQ(kTgpPackedSizeOffset, 40u);
    // The size is stored low byte first. The top byte is widened to unsigned before its shift, as
    // shifting it as an int could run into the sign bit.
    uint32_t packed = file[40] | file[41] << 8 | file[42] << 16 | uint32_t(file[43]) << 24;
    EXPECT_EQ(packed, file.size() - 44);
    CMipSurface surface;
    ReadTgp(file.data(), file.size(), surface, "p");
    // The last pixel of the picture: row 3, column 7 is 3 * 8 + 7 = 31. It comes out right if the
    // whole stream was read from the correct start.
    EXPECT_EQ(reinterpret_cast<const uint16_t *>(surface.Row(3))[7], pixels[31]);
}

// One way to spoil a good file. The lambdas in the list below capture nothing, which is what lets
// them convert to a plain function pointer.
struct Damage {
    const char *what;
    void (*spoil)(std::vector<uint8_t> &file);
};

// Writes low byte first, as the file stores its numbers: 100000 becomes A0 86 01 00. The four
// bytes must already exist, because the vector is not grown here.
void PutU32(std::vector<uint8_t> &file, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        file[at + i] = uint8_t(v >> (8 * i));
}

class TgpDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(TgpDamage, IsRefusedWithTheNameOfThePicture) {
    std::vector<uint8_t> file = Bytes(tools::BuildTgpFile(16, 8, tools::TestPicture565(16, 8, 2)));
    GetParam().spoil(file);
    CMipSurface surface;
    try {
        ReadTgp(file.data(), file.size(), surface, "Screens\\Couv.tgp");
        // Reached when ReadTgp returns without throwing. An exception of another type would not be
        // caught below and would fail the test as well.
        FAIL() << "read a damaged picture";
    } catch (const Zarnex::CException &error) {
        EXPECT_NE(std::string(error.what()).find("picture Screens\\Couv.tgp"), std::string::npos)
            << error.what();
    }
}

// The cases write to offset 0 for the width, 4 for the height and 40 for the packed size. A height
// of 9 asks for 16 * 9 = 144 pixels where the stream holds 128.
INSTANTIATE_TEST_SUITE_P(
    Files, TgpDamage,
    ::testing::Values(Damage{"header cut", [](std::vector<uint8_t> &f) { f.resize(30); }},
                      Damage{"packed size past the end",
                             [](std::vector<uint8_t> &f) { PutU32(f, 40, 100000); }},
                      Damage{"no width", [](std::vector<uint8_t> &f) { PutU32(f, 0, 0); }},
                      Damage{"huge size", [](std::vector<uint8_t> &f) { PutU32(f, 4, 0x40000000); }},
                      Damage{"more pixels than packed", [](std::vector<uint8_t> &f) { PutU32(f, 4, 9); }},
                      Damage{"stream cut",
                             [](std::vector<uint8_t> &f) {
                                 f.resize(f.size() - 3);
                                 // The stored size is made to agree with the shortened file, so
                                 // the check of size against length passes and the damage has to
                                 // be found while unpacking.
                                 PutU32(f, 40, uint32_t(f.size() - 44));
                             }}),
    [](const ::testing::TestParamInfo<Damage> &info) {
        // Test names may hold letters, digits and underscores, so the blanks are replaced: "header
        // cut" becomes header_cut.
        std::string name = info.param.what;
        for (char &c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

class Pictures : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        // A test may have set a clock that refers to one of its own locals, so it is dropped
        // before the base class shuts the program down.
        host::SetTestClock({});
        DemoStart::TearDown();
    }
    // The back buffer is indexed by the window's width, with no separate row step. The coordinates
    // are not checked.
    uint16_t At(int x, int y) { return DisplayWindow.GetBackBuffer()[y * DisplayWindow.GetWidth() + x]; }
    void Fill(uint16_t value) {
        std::fill_n(DisplayWindow.GetBackBuffer(), DisplayWindow.GetWidth() * DisplayWindow.GetHeight(),
                    value);
    }
    std::string Screens() const { return Install() + "/Screens/"; }
    // A running total, so tests note it first and compare the difference.
    uint64_t Flips() const { return host::GetDisplay().FramesFlipped(); }
};

// The demo's pictures: Couv.tgp (the title) and a 200 x 150 Couv.tga (test picture of seed 9) for
// 800 x 600, a 640 x 480 Couv.tga (the title) for 640 x 480. The .tga keeps 5 bits of green.
TEST_F(Pictures, ThePackedPictureWinsOverTheTga) {
    // The fill is a value to be painted over, so that a call that drew nothing is noticed.
    Fill(0x1234);
    ASSERT_TRUE(ShowSplash(false));
    const std::vector<uint16_t> tgp = tools::DemoTitlePicture(800, 600);
    EXPECT_EQ(At(10, 10), tgp[10 * 800 + 10]);
    EXPECT_EQ(At(700, 500), tgp[500 * 800 + 700]);
}

// A packed installation: the .tgp lies in the data root's archive alone (the .tga of the
// installation's folder is another picture).
TEST_F(Pictures, ThePackedPictureIsReadFromTheArchive) {
    test_support::DataRootOfKind root(test_support::DataKind::Archive);
    std::filesystem::create_directories(root.Loose().Path() + "/Screens/800x600");
    std::filesystem::copy_file(Screens() + "800x600/Couv.tgp",
                               root.Loose().Path() + "/Screens/800x600/Couv.tgp");
    std::string error;
    ASSERT_TRUE(root.Use(error)) << error;
    Fill(0x1234);
    ASSERT_TRUE(ShowSplash(false));
    // The title is what the .tgp holds. Had the .tga in the installation's folder been taken
    // instead, these pixels would not match.
    const std::vector<uint16_t> tgp = tools::DemoTitlePicture(800, 600);
    EXPECT_EQ(At(10, 10), tgp[10 * 800 + 10]);
    EXPECT_EQ(At(700, 500), tgp[500 * 800 + 700]);
}

TEST_F(Pictures, ADisplay640WideTakesThe640x480Folder) {
    ASSERT_TRUE(OpenDisplayMode("display", 640, 480, false, kAppTitle, 1, kDisplayTypePlain));
    ASSERT_TRUE(ShowSplash(false));
    const std::vector<uint16_t> tga = tools::DemoTitlePicture(640, 480);
    // The mask clears bit 5, the lowest of the six green bits, which the .tga cannot hold: full
    // green 0x07E0 becomes 0x07C0.
    EXPECT_EQ(At(10, 10), tga[10 * 640 + 10] & 0xFFDF);
    EXPECT_EQ(At(600, 400), tga[400 * 640 + 600] & 0xFFDF);
}

TEST_F(Pictures, ASmallerPictureCoversTheTopLeftCornerOnly) {
    // With the .tgp gone the 200 x 150 .tga is used, which is smaller than the screen.
    std::filesystem::remove(Screens() + "800x600/Couv.tgp");
    Fill(0x1234);
    ASSERT_TRUE(ShowSplash(false));
    const std::vector<uint16_t> tga = tools::TestPicture565(200, 150, 9);
    EXPECT_EQ(At(10, 10), tga[10 * 200 + 10] & 0xFFDF);
    // The picture's last pixel, at 149 * 200 + 199 = 29999. The next two checks lie just past its
    // right and bottom edges.
    EXPECT_EQ(At(199, 149), tga[149 * 200 + 199] & 0xFFDF);
    EXPECT_EQ(At(200, 10), 0x1234);
    EXPECT_EQ(At(10, 150), 0x1234);
}

TEST_F(Pictures, ADamagedOrMissingPictureLeavesTheScreenAsItWas) {
    { std::ofstream(Screens() + "800x600/Couv.tgp", std::ios::binary | std::ios::trunc) << "TGP but cut"; }
    Fill(0x1234);
    uint64_t flips = Flips();
    EXPECT_FALSE(ShowSplash(false)) << "a damaged .tgp is a missing picture, the .tga is not tried";
    EXPECT_EQ(At(10, 10), 0x1234);
    // No frame was presented either, so a failed call leaves both the buffer and the display
    // alone.
    EXPECT_EQ(Flips(), flips);
    bool warned = false;
    for (const std::string &line : DebugLines())
        warned |= line.find("Couv.tgp") != std::string::npos;
    EXPECT_TRUE(warned);

    EXPECT_FALSE(ShowPicture("Nothing", false));
    EXPECT_EQ(At(10, 10), 0x1234);

    // The damaged .tgp has to go first, or it would go on hiding the .tga that is tested next.
    std::filesystem::remove(Screens() + "800x600/Couv.tgp");
    const std::string tga = Screens() + "800x600/Couv.tga";
    std::filesystem::resize_file(tga, std::filesystem::file_size(tga) / 2);
    EXPECT_FALSE(ShowSplash(false)) << "a .tga cut in half";
    EXPECT_EQ(At(10, 10), 0x1234);
    { std::ofstream(tga, std::ios::binary | std::ios::trunc) << "not a tga"; }
    EXPECT_FALSE(ShowSplash(false));
    EXPECT_EQ(At(10, 10), 0x1234);
}

TEST_F(Pictures, APictureWithoutFadePresentsExactlyThreeFrames) {
    uint64_t flips = Flips();
    ASSERT_TRUE(ShowSplash(false));
    EXPECT_EQ(Flips(), flips + 3);
}

TEST_F(Pictures, FadesEndWithThreeFramesOfTheirLastPicture) {
    // Every read of the clock is ten seconds on: each fade draws its first level, then its last.
    double now = 0.0;
    host::SetTestClock([&now] { return now += 10.0; });
    uint64_t flips = Flips();
    ASSERT_TRUE(ShowSplash(true));
    // Two frames for the two levels of the fade, then three of the finished picture.
    EXPECT_EQ(Flips(), flips + 2 + 3);
    EXPECT_EQ(At(10, 10), tools::DemoTitlePicture(800, 600)[10 * 800 + 10]);

    flips = Flips();
    FadeOutScreen();
    EXPECT_EQ(Flips(), flips + 2 + 3);
    for (int i = 0; i < 800 * 600; ++i)
        ASSERT_EQ(DisplayWindow.GetBackBuffer()[i], 0) << i;
}

} // namespace
