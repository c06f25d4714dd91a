// tbotool raw pack and the .raw writer: the header, the rows from the top, 5-6-5 or 5-5-5, and the
// demo's title picture in the data root.
#include "support/test_support.h"
#include "tools/commands.h"
#include "tools/demo_interface.h"
#include "tools/raw_writer.h"
#include "tools/tgp_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing output fails the callers'
// size assertions before Word indexes into it.
std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins two bytes, low byte first. The uint8_t casts keep a negative char from spreading its sign
// into the other byte: 00 F8 gives 0xF800. The caller must know that at + 1 lies inside the
// string.
uint16_t Word(const std::string &bytes, size_t at) {
    return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

TEST(RawCommand, PackWritesTheHeaderThenTheRowsFromTheTop) {
    test_support::TempDir dir("tbo_raw");
    // 5-5-5 values whose 5-6-5 form is exact: red, green, blue, white, in a 2 x 2 picture.
    const std::vector<uint16_t> in = {tools::Rgb565(248, 0, 0), tools::Rgb565(0, 248, 0), tools::Rgb565(0, 0, 248),
                                      tools::Rgb565(248, 248, 248)};
    std::string error;
    ASSERT_TRUE(tools::WriteTga565(dir.Path() + "/in.tga", 2, 2, in, error)) << error;
    // Both rounds write the same out.raw, so the second must also replace what the first left.
    for (bool rgb555 : {false, true}) {
        std::vector<std::string> args = {"pack", dir.Path() + "/in.tga", dir.Path() + "/out.raw"};
        if (rgb555)
            args.push_back("--555");
        auto run = test_support::CaptureCommand(tools::RunRaw, args);
        ASSERT_EQ(run.code, 0) << run.err;
        const std::string raw = Read(dir.Path() + "/out.raw");
        ASSERT_EQ(raw.size(), 4u + 2 * 2 * 2);
        EXPECT_EQ(Word(raw, 0), 2);
        EXPECT_EQ(Word(raw, 2), 2);
        // Level 248 keeps 62 of 63 in a six-bit green, hence 0x07C0 and not 0x07E0; in five bits
        // it is the full 31, 0x03E0. Blue sits in the low five bits either way.
        const uint16_t red = rgb555 ? 0x7C00 : 0xF800, green = rgb555 ? 0x03E0 : 0x07C0, blue = 0x001F;
        // Pixels follow the two header words. Bytes 4 and 6 are the top row, red and green, and
        // byte 8 starts the second row; a file stored from the bottom would begin with blue.
        EXPECT_EQ(Word(raw, 4), red) << rgb555;
        EXPECT_EQ(Word(raw, 6), green) << rgb555;
        EXPECT_EQ(Word(raw, 8), blue) << rgb555;
    }
    // An unreadable input is a failure of the run, code 1; a missing output name or an unknown
    // option is a usage error, code 64.
    EXPECT_EQ(test_support::CaptureCommand(tools::RunRaw, {"pack", dir.Path() + "/absent.tga", dir.Path() + "/x.raw"})
                  .code,
              1);
    EXPECT_EQ(test_support::CaptureCommand(tools::RunRaw, {"pack", "a"}).code, 64);
    EXPECT_EQ(test_support::CaptureCommand(tools::RunRaw, {"pack", "a", "b", "--565"}).code, 64);
}

TEST(RawCommand, TheDemoTitleIsARawPictureInTheDataRoot) {
    test_support::TempDir dir("tbo_raw_demo");
    std::string error;
    // The path handed over is the Interface folder, yet the title picture is expected one level
    // above it.
    ASSERT_TRUE(tools::WriteDemoInterface(dir.Path() + "/Interface/", error)) << error;
    const std::string raw = Read(dir.Path() + "/titre.raw");
    ASSERT_EQ(raw.size(), 4u + size_t{tools::kDemoRawWidth} * tools::kDemoRawHeight * 2);
    EXPECT_EQ(Word(raw, 0), tools::kDemoRawWidth);
    EXPECT_EQ(Word(raw, 2), tools::kDemoRawHeight);
    for (const char *resolution : tools::kDemoInterfaceResolutions)
        for (const char *name : {"lbfond", "lbligne", "comn1", "comd2", "tabn1", "tabp2", "tabfond"})
            EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "Interface" / resolution / (std::string(name) + ".spr")))
                << resolution << " " << name;
    EXPECT_TRUE(fs::exists(dir.Path() + "/Interface/Intctl8p2.txt"));
}

} // namespace
