/*
 * Checks parts of the interface that need neither a data root nor a widget tree: the layout
 * settings held in the global Interfaces, the starting values of two standard tasks, the pixels of
 * the voice copy bar, and the function set for building the front end. The bar is checked from a
 * table: each BarCase draws once into a fresh buffer, and the test works out the colour expected
 * at every position, outside the bar as well as inside.
 */
#include "framework/data_roots.h"
#include "framework/task_registry.h"
#include "host/message_box.h"
#include "support/test_support.h"
#include "tools/catalog_writer.h"
#include "ui/accueil.h"
#include "ui/bulle.h"
#include "ui/copy_voices.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Interfaces, TheLayoutTakesTheSupportedWidthsAndKeepsItsValueForOthers) {
    // The order matters: 700 and 1280 come after 1024, so the 1024 expected for them is the value
    // left by the rows before, not a rounding of the width.
    const std::pair<int32_t, int32_t> cases[] = {
        {640, 640}, {800, 800}, {1024, 1024}, {700, 1024}, {1280, 1024}};
    for (auto [width, layout] : cases) {
        SetResolution(width);
        EXPECT_EQ(Interfaces.resolution, layout) << width;
    }
    SetRightToLeft(true);
    EXPECT_TRUE(Interfaces.rightToLeft);
    ShutdownInterfaces();
    EXPECT_FALSE(Interfaces.rightToLeft);
    EXPECT_EQ(std::u16string(GetInterfaceText(501).Text()), u"") << "no texts after shut-down";
}

TEST(StandardUiTasks, ThePointerAndTheTooltipHaveTheirNamesPrioritiesAndDrawOrders) {
    CMouse mouse;
    CBulle bulle;
    EXPECT_STREQ(mouse.GetName(), "Mouse");
    EXPECT_EQ(mouse.key, 100);
    EXPECT_EQ(mouse.drawOrder, 30200);
    EXPECT_TRUE(mouse.shown) << "shown when made";
    EXPECT_STREQ(bulle.GetName(), "Bulle");
    EXPECT_EQ(bulle.key, 100);
    EXPECT_EQ(bulle.drawOrder, 30190);
}

// The bar over a screen of 0x7777: which pixels it paints, and with what.
struct BarCase {
    const char *name;
    int32_t width, height;
    bool is565;
    int32_t copied, total;
    int32_t top, lastX; // lastX 1: no bar
};

class VoiceCopyBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(VoiceCopyBar, FillsNineShadedRowsFromXTwoForTheCopiedShare) {
    const BarCase &c = GetParam();
    std::vector<uint16_t> screen(static_cast<size_t>(c.width) * c.height, 0x7777);
    DrawVoicesProgressBar(screen.data(), c.width, c.width, c.height, c.is565, c.copied, c.total);
    // Both formats start at red 5 and gain 2 red per row towards the middle. In 5-6-5 row 4 is
    // 0x2800 + 4 * 0x1041 = 0x6904, and the rows mirror around it: 3 and 5 get the same colour.
    const uint16_t base = c.is565 ? 0x2800 : 0x1400, step = c.is565 ? 0x1041 : 0x0821;
    for (int32_t y = 0; y < c.height; ++y) {
        const int32_t row = y - c.top;
        for (int32_t x = 0; x < c.width; ++x) {
            const bool inBar = row >= 0 && row < 9 && x >= 2 && x <= c.lastX;
            const uint16_t expected =
                inBar ? static_cast<uint16_t>(base + (row <= 4 ? row : 8 - row) * step) : uint16_t{0x7777};
            // An ASSERT ends the case at the first wrong pixel; an EXPECT here could report up to
            // 480000 of them.
            ASSERT_EQ(screen[static_cast<size_t>(y) * c.width + x], expected) << c.name << " " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoiceCopyBar,
    ::testing::Values(BarCase{"HalfAt800", 800, 600, true, 1442, 2885, 580, 398},
                      BarCase{"HalfAt800In555", 800, 600, false, 1442, 2885, 580, 398},
                      BarCase{"FullAt640", 640, 480, true, 2885, 2885, 460, 637},
                      BarCase{"MoreThanExpectedStopsTwoPixelsFromTheEdge", 640, 480, true, 4000, 2885, 460, 637},
                      BarCase{"NothingCopied", 800, 600, true, 0, 2885, 580, 1},
                      BarCase{"NoTotalDrawsNoBar", 800, 600, true, 10, 0, 580, 1},
                      BarCase{"ANegativeTotalDrawsNoBar", 800, 600, true, 10, -5, 580, 1}),
    [](const ::testing::TestParamInfo<BarCase> &info) { return std::string(info.param.name); });

TEST(FrontEnd, TheLaunchFlowBuildsTheEnginesOwnFrontEnd) {
    // Only addresses are compared; no front end is made.
    EXPECT_EQ(CreateAccueil, &NewAccueil);
}

} // namespace
