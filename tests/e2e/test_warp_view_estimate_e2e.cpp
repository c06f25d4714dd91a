// The demo's hall warp seen through each face's capture camera with `tbotool warp view --look`:
// the 3DNow! words draw what the exact families draw except where their reciprocal estimate, used
// without refinement and never above the exact value, lands a sample coordinate just below a texel
// edge. There the pixel is the texel one short (left along the row or above along the column), and
// that happens to a small share of the face only.
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using test_support::Picture;
using test_support::ReadPng;

bool Same(const Picture &a, int ax, int ay, const Picture &b, int bx, int by) {
    return std::memcmp(a.At(ax, ay), b.At(bx, by), 4) == 0;
}

TEST(WarpViewEstimate, The3DNowWordsDifferFromTheExactFamiliesOnlyByATexelShortAndRarely) {
    const std::string dir = e2e::MakeTempDir("warp_view_estimate");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    for (const char *face : {"ft", "bk", "up", "dn", "lf", "rt"}) {
        Picture pictures[2];
        const char *words[2] = {"808001", "80800001"}; // MMX with CMOV (exact); 3DNow!
        for (int i = 0; i < 2; ++i) {
            const std::string out = dir + "/" + face + "_" + words[i] + ".png";
            auto run = e2e::Run(TBOTOOL_BIN, {"warp", "view", dir + "/demo/Warps", "hall01", out, "--look", face,
                                              "--cpu-features", words[i]});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            ASSERT_TRUE(ReadPng(out, pictures[i])) << out;
        }
        const Picture &exact = pictures[0], &estimated = pictures[1];
        ASSERT_EQ(exact.width, estimated.width);
        ASSERT_EQ(exact.height, estimated.height);
        int differing = 0, unexplained = 0;
        // The outer rows and columns meet the neighbouring faces: only the inside is compared.
        for (int y = 1; y < exact.height - 1; ++y)
            for (int x = 1; x < exact.width - 1; ++x) {
                if (Same(estimated, x, y, exact, x, y))
                    continue;
                ++differing;
                if (!Same(estimated, x, y, exact, x - 1, y) && !Same(estimated, x, y, exact, x, y - 1) &&
                    unexplained++ < 3)
                    ADD_FAILURE() << face << ": pixel " << x << "," << y << " is not the texel one short";
            }
        EXPECT_EQ(unexplained, 0) << face;
        // Measured on the demo's hall: 1,100 to 3,900 of the 262,144 pixels of a face (its lit walls
        // change from texel to texel, so a texel one short shows wherever it falls).
        EXPECT_LE(differing, exact.width * exact.height * 2 / 100) << face;
    }
}

} // namespace
