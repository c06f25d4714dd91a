// The demo's interface folder: three resolution folders with the nine frame tiles, and the
// interfaces' sounds folder.
#include "support/test_support.h"
#include "tools/demo_interface.h"
#include "tools/ui_template_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(DemoInterface, EveryResolutionHasTheNineSixteenPixelTiles) {
    test_support::TempDir dir("tbo_demo_ui");
    std::string error;
    ASSERT_TRUE(tools::WriteDemoInterface(dir.Path() + "/Interface", error)) << error;
    EXPECT_TRUE(fs::is_directory(dir.Path() + "/Interface/Sounds"));
    for (const char *resolution : tools::kDemoInterfaceResolutions)
        for (int k = 1; k <= 9; ++k) {
            // Tiles are numbered from 1, pat1.spr to pat9.spr. The existence check has to stop the
            // test first, because fs::file_size throws on a missing file.
            const fs::path file = fs::path(dir.Path()) / "Interface" / resolution / ("pat" + std::to_string(k) + ".spr");
            ASSERT_TRUE(fs::exists(file)) << file;
            // Magic, header of 16 bytes, one frame entry of 12, 16 x 16 pixels of 2 bytes.
            EXPECT_EQ(fs::file_size(file), 8u + 16u + 12u + 16u * 16u * 2u) << file;
        }
}

TEST(DemoInterface, EveryResolutionHasTheSliderPicturesAndStepArrows) {
    test_support::TempDir dir("tbo_demo_ui_sliders");
    std::string error;
    ASSERT_TRUE(tools::WriteDemoInterface(dir.Path() + "/Interface", error)) << error;
    // The vertical track and cursor swap the width and height of the horizontal ones, 160 x 12
    // against 12 x 160; the four arrows share one size.
    const struct {
        const char *name;
        int width, height;
    } sets[] = {{"sldpisteh", 160, 12},   {"sldpistev", 12, 160},   {"sldcurseurh", 10, 16},
                {"sldcurseurv", 16, 10},  {"flechehaut", 16, 12},   {"flechehautp", 16, 12},
                {"flechebas", 16, 12},    {"flechebasp", 16, 12}};
    for (const char *resolution : tools::kDemoInterfaceResolutions)
        for (const auto &set : sets) {
            const fs::path file = fs::path(dir.Path()) / "Interface" / resolution / (std::string(set.name) + ".spr");
            ASSERT_TRUE(fs::exists(file)) << file;
            // The same 36 bytes precede the pixels as in a frame tile: sldpisteh is 36 + 160 * 12
            // * 2 = 3876 bytes.
            EXPECT_EQ(fs::file_size(file), 8u + 16u + 12u + size_t(set.width * set.height * 2)) << file;
        }
}

TEST(DemoInterface, CornerTilesLeaveTheirOuterCornerOut) {
    const std::string tile = tools::DemoPatternSprBytes(1);
    // The pixels are the last 512 bytes, so counting back from the end finds them without reading
    // the header.
    const size_t pixels = tile.size() - 16 * 16 * 2;
    auto at = [&](int x, int y) {
        const size_t i = pixels + size_t(y * 16 + x) * 2;
        // Pixels are stored low byte first; the uint8_t casts keep a char above 127 from being
        // sign-extended into the high byte.
        return uint16_t(uint8_t(tile[i]) | uint8_t(tile[i + 1]) << 8);
    };
    // Down the diagonal from (0, 0), the first two pixels hold the key and the third is already
    // the ring.
    EXPECT_EQ(at(0, 0), tools::kRectSprKey);
    EXPECT_NE(at(15, 15), tools::kRectSprKey);
    EXPECT_EQ(at(1, 1), tools::kRectSprKey);
    EXPECT_EQ(at(2, 2), tools::Rgb555(200, 168, 96)) << "the gold ring";
}

} // namespace
