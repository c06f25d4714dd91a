// tbotool warp select: the class and the routines of every pass under a forced feature word.
#include "tools/commands.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Runs the command in-process and returns what it printed; the exit code is passed back only if
// asked for.
std::string Select(const std::string &word, int *code = nullptr) {
    testing::internal::CaptureStdout();
    const int rc = tools::RunWarpSelect({"select", word});
    // Text still held in the stdio buffer has to be written out before the capture is read.
    std::fflush(stdout);
    if (code != nullptr)
        *code = rc;
    return testing::internal::GetCapturedStdout();
}

TEST(WarpRasterTool, PrintsTheClassAndEveryPassInOrder) {
    // The whole output is compared, which fixes the order of the passes too. The mask passes
    // differ from their plain ones in the set-up routine alone.
    EXPECT_EQ(Select("808001"), "class 8\n"
                                "colour warpPII WarpDrawPII WarpSetupPII WarpSpanMMX\n"
                                "colour-filtered warpBFPII WarpDrawPII WarpSetupPII WarpSpanBilinearMMX\n"
                                "depth32 warpZPII WarpDrawPII WarpSetupPII WarpSpanZ32MMX\n"
                                "depth32-mask warpZPII WarpDrawPII WarpSetupMaskPII WarpSpanZ32MMX\n"
                                "depth32-final warpZPII WarpDrawPII WarpSetupPII WarpSpanZCopyMMX\n"
                                "depth16 warpZPII WarpDrawPII WarpSetupPII WarpSpanZ16MMX\n"
                                "depth16-mask warpZPII WarpDrawPII WarpSetupMaskPII WarpSpanZ16MMX\n");
    // With the top bit added, filtered colour keeps the MMX span while the 16-bit mask pass moves
    // to the K63D routines.
    const std::string k7 = Select("80808001");
    EXPECT_EQ(k7.substr(0, 9), "class 64\n");
    EXPECT_NE(k7.find("colour-filtered warpBFPII(OnK7) WarpDrawPII WarpSetupPII WarpSpanBilinearMMX\n"),
              std::string::npos);
    EXPECT_NE(k7.find("depth16-mask warpZK63D WarpDrawK63D WarpSetupMaskK63D WarpSpanZ16K63D\n"),
              std::string::npos);
    // Here colour has its own P5 routines, but the 32-bit mask pass falls to the C ones with the
    // ordinary set-up.
    const std::string p5 = Select("1");
    EXPECT_NE(p5.find("colour warpP5 WarpDrawP5 WarpSetupP5 WarpSpanP5\n"), std::string::npos);
    EXPECT_NE(p5.find("depth32-mask warpZC WarpDrawC WarpSetupC WarpSpanZ32C\n"), std::string::npos);
}

TEST(WarpRasterTool, RefusesAWordThatIsNotHexadecimal) {
    // Starts at a value other than the expected one, so 64 can only come from the call.
    int code = 0;
    EXPECT_EQ(Select("xyz", &code), "");
    EXPECT_EQ(code, 64);
}

} // namespace
