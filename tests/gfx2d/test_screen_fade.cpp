/*
 * Checks screen fades, both as runs of Step calls and as single draws. Constructing a CScreenFade
 * fills the shared FadeLevelTables for 5-6-5 or 5-5-5 pixels, and the static draw functions depend
 * on them, so tests build a fade object even when they call only those functions. Level n adds
 * n/32 of one picture or colour to (31 - n)/32 of the other, with channels rounded down. Dithered
 * fades have 64 levels, whose lowest bit picks a checkerboard phase. Tests that switch the tables
 * to 5-5-5 finish by building a 5-6-5 object again.
 */
#include "gfx2d/screen_fade.h"

#include "host/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

CPixelFormat FromCode(uint32_t code) {
    return CPixelFormat().SetFromCode(code);
}

uint16_t &At16(CSurfaceDesc &s, int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t *>(s.Row(y))[x];
}

void Fill(CSurfaceDesc &s, uint16_t value) {
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            At16(s, x, y) = value;
}

// Expects red and blue up to 31 and green up to 63; a larger value would spill into the channel
// above it.
uint16_t Pixel565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

// Each test states the format it needs; the tables are shared by every fade.
struct Images {
    // The code has to fit the tables in force: 138 after CScreenFade(true), 136 after
    // CScreenFade(false). Colour fades leave b unused.
    explicit Images(uint32_t code, int32_t width = 4, int32_t height = 3) {
        destination.Create(width, height, FromCode(code));
        a.Create(width, height, FromCode(code));
        b.Create(width, height, FromCode(code));
    }
    CMipSurface destination, a, b;
};

TEST(ScreenFade, CrossFadeOneLevelPerStepTakesThirtyTwoStepsThenEnds) {
    CScreenFade fade(true);
    Images img(138);
    Fill(img.a, Pixel565(31, 63, 31));
    Fill(img.b, 0);
    // A duration of -1 ties the fade to the calls and not to the clock, one level for each Step.
    fade.StartCrossFade(-1, false);
    for (int step = 0; step < 32; ++step) {
        ASSERT_TRUE(fade.Step(img.destination, img.a, &img.b, nullptr)) << step;
        EXPECT_EQ(fade.level, step);
        // B is black and adds nothing, so only A's share is left: red is 31 * 31 / 32 = 30 at step
        // 0 and 0 at step 31.
        uint16_t expected = Pixel565(31 * (31 - step) / 32, 63 * (31 - step) / 32, 31 * (31 - step) / 32);
        EXPECT_EQ(At16(img.destination, 2, 1), expected) << step;
    }
    // A marker value, so that the black pixel found below shows that the Step returning false has
    // drawn as well.
    Fill(img.destination, 0x1234);
    EXPECT_FALSE(fade.Step(img.destination, img.a, &img.b, nullptr));
    EXPECT_EQ(At16(img.destination, 0, 0), 0); // level 31 drawn again: B (black) at 31/32
}

TEST(ScreenFade, CrossFadeShowsAAtLevelZeroAndBAtLevelThirtyOneAtReducedBrightness) {
    CScreenFade fade(true);
    Images img(138);
    Fill(img.a, Pixel565(31, 0, 0));
    Fill(img.b, Pixel565(0, 0, 31));
    CScreenFade::DrawCrossFade(img.destination, img.a, img.b, 0, false, nullptr);
    // 31 * 31 / 32 rounds down to 30. The two shares add up to 31/32, so even at either end of the
    // fade the picture is a little darker than its source.
    EXPECT_EQ(At16(img.destination, 0, 0), Pixel565(30, 0, 0));
    CScreenFade::DrawCrossFade(img.destination, img.a, img.b, 31, false, nullptr);
    EXPECT_EQ(At16(img.destination, 0, 0), Pixel565(0, 0, 30));
}

class FadeToBlack : public ::testing::TestWithParam<int> {};

TEST_P(FadeToBlack, EveryChannelIsScaledDownByTheRemainingLevels) {
    CScreenFade fade(true);
    Images img(138, 3, 1);
    // White, a mixed colour, and 1 in every channel; the last gives 0 at every level, since 1 * 31
    // / 32 already rounds down to 0.
    const uint16_t source[3] = {Pixel565(31, 63, 31), Pixel565(17, 40, 3), Pixel565(1, 1, 1)};
    for (int x = 0; x < 3; ++x)
        At16(img.a, x, 0) = source[x];
    const int level = GetParam();
    CScreenFade::DrawColourFade(img.destination, img.a, 0, level, false, nullptr);
    for (int x = 0; x < 3; ++x) {
        uint32_t r = source[x] >> 11, g = (source[x] >> 5) & 0x3F, b = source[x] & 0x1F;
        EXPECT_EQ(At16(img.destination, x, 0),
                  Pixel565(r * (31 - level) / 32, g * (31 - level) / 32, b * (31 - level) / 32))
            << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FadeToBlack, ::testing::Values(0, 1, 7, 16, 30, 31));

TEST(ScreenFade, DitheredStepRewritesOnlyOneCheckerboardPhase) {
    CScreenFade fade(true);
    Images img(138, 5, 3);
    Fill(img.a, Pixel565(31, 63, 31));
    Fill(img.b, 0);
    Fill(img.destination, 0x1111);
    CScreenFade::DrawCrossFade(img.destination, img.a, img.b, 5, true, nullptr);
    // Dithered level 5 means fade level 5 / 2 = 2 in phase 1, so A keeps 29 parts of 32 and only
    // pixels with an odd x + y are written.
    const uint16_t atLevel2 = Pixel565(31 * 29 / 32, 63 * 29 / 32, 31 * 29 / 32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(At16(img.destination, x, y), ((x + y) & 1) ? atLevel2 : 0x1111) << x << "," << y;
}

TEST(ScreenFade, DitheredFadeTakesSixtyFourSteps) {
    CScreenFade fade(true);
    Images img(138);
    fade.StartFadeToColour(-1, true, 0);
    int running = 0;
    while (fade.Step(img.destination, img.a, nullptr, nullptr))
        ++running;
    // 32 fade levels in two checkerboard phases make 64; the call that returns false is not
    // counted.
    EXPECT_EQ(running, 64);
}

TEST(ScreenFade, FadeFromColourStartsAtTheColourAndEndsAtTheImage) {
    CScreenFade fade(true);
    Images img(138);
    Fill(img.a, Pixel565(0, 63, 0));
    const uint16_t red = Pixel565(31, 0, 0);
    fade.StartFadeFromColour(-1, false, red);
    ASSERT_TRUE(fade.Step(img.destination, img.a, nullptr, nullptr));
    // The colour starts with 31 parts of 32, so red 31 shows as 30 and the green image adds
    // nothing yet.
    EXPECT_EQ(At16(img.destination, 0, 0), Pixel565(30, 0, 0));
    while (fade.Step(img.destination, img.a, nullptr, nullptr)) {
    }
    // The shares have changed places by now: the image has 31 parts, 63 * 31 / 32 = 61, and no red
    // is left.
    EXPECT_EQ(At16(img.destination, 0, 0), Pixel565(0, 61, 0));
}

TEST(ScreenFade, TimedFadeTakesItsLevelFromTheClock) {
    double now = 100.0;
    // The clock gives seconds, while the fade's duration is in milliseconds. The lambda refers to
    // a local variable, so the clock has to be put back before this function returns; the checks
    // are EXPECT ones, which do not leave early.
    host::SetTestClock([&now] { return now; });
    CScreenFade fade(true);
    Images img(138);
    fade.StartFadeToColour(1000, false, 0);
    EXPECT_TRUE(fade.Step(img.destination, img.a, nullptr, nullptr));
    EXPECT_EQ(fade.level, 0);
    now = 100.5;
    EXPECT_TRUE(fade.Step(img.destination, img.a, nullptr, nullptr));
    // Half of the 31 level steps is 15.5, cut to 15.
    EXPECT_EQ(fade.level, 15);
    now = 101.1;
    EXPECT_FALSE(fade.Step(img.destination, img.a, nullptr, nullptr));
    host::SetTestClock({});
}

TEST(FadeLevelTables, FiveFiveFiveAfterFiveSixFiveRebuildsAndTheSameFormatDoesNot) {
    CScreenFade first(true);
    EXPECT_TRUE(FadeLevelTables.is565);
    FadeLevelTables.red[1][0xFF] = 0xDEADBEEF; // stays when nothing is rebuilt
    CScreenFade again(true);
    EXPECT_EQ(FadeLevelTables.red[1][0xFF], 0xDEADBEEFu);

    // The tables hold one layout at a time, so from here on the static draw functions work in
    // 5-5-5.
    CScreenFade other(false);
    EXPECT_FALSE(FadeLevelTables.is565);
    Images img(136, 2, 1);
    At16(img.a, 0, 0) = 0x7FFF; // 555 white
    At16(img.a, 1, 0) = (20 << 10) | (9 << 5) | 4;
    CScreenFade::DrawColourFade(img.destination, img.a, 0, 16, false, nullptr);
    // At level 16 the image keeps 15 parts of 32: 31 gives 14, 20 gives 9, 9 gives 4 and 4 gives
    // 1.
    EXPECT_EQ(At16(img.destination, 0, 0), (14 << 10) | (14 << 5) | 14);
    EXPECT_EQ(At16(img.destination, 1, 0), (9 << 10) | (4 << 5) | 1);

    CScreenFade back(true); // leave the 565 tables for the other tests
    EXPECT_TRUE(FadeLevelTables.is565);
    EXPECT_NE(FadeLevelTables.red[1][0xFF], 0xDEADBEEFu);
}

TEST(ScreenFade, OddWidthRectangleWritesItsThirdPixelAlone) {
    CScreenFade fade(true);
    Images img(138, 6, 2);
    Fill(img.a, Pixel565(31, 63, 31));
    Fill(img.destination, 0x1111);
    // Columns 1 to 3 of row 1, with pixels on both sides that have to keep 0x1111.
    CIntRect rect(1, 1, 3, 1);
    CScreenFade::DrawColourFade(img.destination, img.a, 0, 0, false, &rect);
    const uint16_t faded = Pixel565(30, 61, 30);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At16(img.destination, x, y), (y == 1 && x >= 1 && x <= 3) ? faded : 0x1111) << x;
}

TEST(ScreenFade, RectangleBeyondTheImagesIsCutAndKeepsItsCheckerboardPhase) {
    CScreenFade fade(true);
    Images img(138, 4, 4);
    Fill(img.a, Pixel565(31, 63, 31));
    Fill(img.destination, 0x1111);
    CIntRect rect(-1, 0, 10, 10);
    // Even phase counted from (-1, 0): pixel (0, 0) is odd there and keeps its value.
    CScreenFade::DrawColourFade(img.destination, img.a, 0, 0, true, &rect);
    // The drawn area is cut to the 4 x 4 image, but the phase still counts from the uncut corner.
    // Pixel (3, 3) lies 4 right and 3 down of it, an odd sum, so it is kept too.
    EXPECT_EQ(At16(img.destination, 0, 0), 0x1111);
    EXPECT_EQ(At16(img.destination, 1, 0), Pixel565(30, 61, 30));
    EXPECT_EQ(At16(img.destination, 0, 1), Pixel565(30, 61, 30));
    EXPECT_EQ(At16(img.destination, 3, 3), 0x1111);
}

TEST(ScreenFade, SurfacesOfDifferentPitchesAreEachReadWithTheirOwn) {
    CScreenFade fade(true);
    // Source rows lie eight pixels apart, though only three are shown. Everything is white except
    // pixel (1, 1), so stepping through the rows with another pitch would find white and give red
    // 30 where 0 is expected.
    std::vector<uint16_t> wide(8 * 2, Pixel565(31, 63, 31));
    CMemSurface a;
    a.Attach(3, 2, FromCode(138), wide.data());
    a.pitch = 8;
    wide[8 + 1] = Pixel565(0, 63, 0);
    CMipSurface destination;
    destination.Create(3, 2, FromCode(138));
    CIntRect rect(1, 1, 1, 1);
    CScreenFade::DrawColourFade(destination, a, 0, 0, false, &rect);
    EXPECT_EQ(At16(destination, 1, 1), Pixel565(0, 61, 0));
}

} // namespace

namespace {

// Each channel's share of a fade, written out: the channel times the level over 32, rounded down.
uint16_t ScaledByHand(uint16_t p, int32_t level, bool is565) {
    // Takes levels 0 to 31. In 5-5-5 the top bit is masked off and does not reach the result. Two
    // results whose levels add up to 31 can be summed as plain numbers: a five-bit channel reaches
    // at most 31 * 31 / 32 = 30 and green at most 61, so nothing carries into the next channel.
    uint32_t b = p & 0x1F, g = is565 ? (p >> 5) & 0x3F : (p >> 5) & 0x1F, r = is565 ? p >> 11 : (p >> 10) & 0x1F;
    b = b * level / 32;
    g = g * level / 32;
    r = r * level / 32;
    return static_cast<uint16_t>(is565 ? (r << 11) | (g << 5) | b : (r << 10) | (g << 5) | b);
}

// Here is565 chooses the tables and code chooses the surfaces, so the two have to name the same
// layout.
struct Layout {
    bool is565;
    uint32_t code;
};

class WholeFades : public ::testing::TestWithParam<Layout> {};

} // namespace

// Every 16-bit value, in rows whose width leaves a few pixels after the groups of eight, at every
// level: the colour fade and the cross fade each give the sum of the two scaled pictures.
TEST_P(WholeFades, EveryValueAtEveryLevelIsEachChannelScaledDown) {
    const Layout layout = GetParam();
    CScreenFade tables(layout.is565);
    // A width of 259 is 32 groups of eight and three pixels more.
    const int32_t width = 259, height = 254; // 65,786 pixels: every value once, and a few again
    Images img(layout.code, width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t n = static_cast<uint32_t>(y * width + x);
            At16(img.a, x, y) = static_cast<uint16_t>(n);
            // The factor is odd, so the low 16 bits also pass through every value, in another
            // order, and each value of A meets a different value of B.
            At16(img.b, x, y) = static_cast<uint16_t>(n * 40503u + 7u);
        }
    const uint16_t colour = layout.is565 ? 0xB5A6 : 0x5AD6;
    for (int32_t level = 0; level < 32; ++level) {
        CScreenFade::DrawColourFade(img.destination, img.a, colour, level, false, nullptr);
        // Mismatches are counted and checked once per picture, so a failure gives one message and
        // not thousands.
        int32_t wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint16_t a = At16(img.a, x, y);
                // The colour gets the level as its share and the picture gets the rest, so level 0
                // is the picture and level 31 the colour.
                uint16_t want = static_cast<uint16_t>(ScaledByHand(colour, level, layout.is565) +
                                                      ScaledByHand(a, 31 - level, layout.is565));
                wrong += At16(img.destination, x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "colour fade, level " << level;

        CScreenFade::DrawCrossFade(img.destination, img.a, img.b, level, false, nullptr);
        wrong = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                uint16_t want = static_cast<uint16_t>(ScaledByHand(At16(img.b, x, y), level, layout.is565) +
                                                      ScaledByHand(At16(img.a, x, y), 31 - level, layout.is565));
                wrong += At16(img.destination, x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "cross fade, level " << level;
    }
    // The tables outlive this test, and the constructor is what rebuilds them.
    CScreenFade back(true); // leave the 565 tables for the other tests
}

// The dithered fades at every one of their 64 levels: the pixels of the level's checkerboard phase
// get the fade of half the level, every other pixel keeps what it held.
TEST_P(WholeFades, DitheredLevelsWriteOnlyTheirPhaseWithTheHalfLevelFade) {
    const Layout layout = GetParam();
    CScreenFade tables(layout.is565);
    const int32_t width = 37, height = 6;
    Images img(layout.code, width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            At16(img.a, x, y) = static_cast<uint16_t>((y * width + x) * 2477u + 13u);
            At16(img.b, x, y) = static_cast<uint16_t>((y * width + x) * 40503u + 7u);
        }
    const uint16_t colour = layout.is565 ? 0x4D2F : 0x2A5B;
    // Neighbouring pixels start with different values, so a pixel that should be left alone cannot
    // pass by merely matching a plain fill.
    auto held = [](int32_t x, int32_t y) { return static_cast<uint16_t>(0xA000u + x * 7u + y * 131u); };
    for (int32_t level = 0; level < 64; ++level) {
        for (int cross = 0; cross < 2; ++cross) {
            // A dithered draw leaves half of the pixels alone, so without this refill they would
            // still hold the result of the draw before.
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    At16(img.destination, x, y) = held(x, y);
            if (cross)
                CScreenFade::DrawCrossFade(img.destination, img.a, img.b, level, true, nullptr);
            else
                CScreenFade::DrawColourFade(img.destination, img.a, colour, level, true, nullptr);
            // Level 41, for example, is phase 1 at fade level 20.
            const int32_t phase = level & 1, half = level / 2;
            int32_t wrong = 0;
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    uint16_t want = held(x, y);
                    // Phase 0 takes the pixels with an even x + y, phase 1 those with an odd one;
                    // two levels in a row thus cover the whole picture at the same fade level.
                    if (((x + y + phase) & 1) == 0) {
                        uint16_t first = cross ? At16(img.b, x, y) : colour;
                        want = static_cast<uint16_t>(ScaledByHand(first, half, layout.is565) +
                                                     ScaledByHand(At16(img.a, x, y), 31 - half, layout.is565));
                    }
                    wrong += At16(img.destination, x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << (cross ? "cross" : "colour") << " fade, level " << level;
        }
    }
    CScreenFade back(true);
}

// An instantiation also covers tests of the suite that are defined after it, so the width test
// below runs for both layouts.
INSTANTIATE_TEST_SUITE_P(Layouts, WholeFades, ::testing::Values(Layout{true, 138}, Layout{false, 136}));

// Rows of every width up to forty: the wide steps, the eight-pixel steps after them and the last
// few pixels meet without a seam, undithered and in both checkerboard phases.
TEST_P(WholeFades, RowsOfEveryWidthFadeEveryPixelOfTheirPhase) {
    const Layout layout = GetParam();
    CScreenFade tables(layout.is565);
    const uint16_t colour = layout.is565 ? 0x7BEF : 0x3DEF;
    for (int32_t width = 1; width <= 40; ++width) {
        // With three rows the checkerboard begins on the first pixel in some rows and on the
        // second in others.
        const int32_t height = 3;
        Images img(layout.code, width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                At16(img.a, x, y) = static_cast<uint16_t>((y * width + x) * 52379u + 911u);
                At16(img.b, x, y) = static_cast<uint16_t>((y * width + x) * 40503u + 7u);
            }
        for (int dithered = 0; dithered < 2; ++dithered)
            for (int32_t level : {5, 22, 41}) {
                // Undithered levels end at 31, so 41 is drawn only dithered. There 5 and 41 fall
                // in phase 1 and 22 in phase 0.
                if (!dithered && level > 31)
                    continue;
                for (int cross = 0; cross < 2; ++cross) {
                    Fill(img.destination, 0x1234);
                    if (cross)
                        CScreenFade::DrawCrossFade(img.destination, img.a, img.b, level, dithered, nullptr);
                    else
                        CScreenFade::DrawColourFade(img.destination, img.a, colour, level, dithered, nullptr);
                    // The dithered levels 5, 22 and 41 draw with fade levels 2, 11 and 20.
                    const int32_t used = dithered ? level / 2 : level;
                    int32_t wrong = 0;
                    for (int32_t y = 0; y < height; ++y)
                        for (int32_t x = 0; x < width; ++x) {
                            uint16_t want = 0x1234;
                            if (!dithered || ((x + y + (level & 1)) & 1) == 0) {
                                const uint16_t first = cross ? At16(img.b, x, y) : colour;
                                want = static_cast<uint16_t>(ScaledByHand(first, used, layout.is565) +
                                                             ScaledByHand(At16(img.a, x, y), 31 - used,
                                                                          layout.is565));
                            }
                            wrong += At16(img.destination, x, y) != want;
                        }
                    EXPECT_EQ(wrong, 0) << "width " << width << (dithered ? " dithered" : "")
                                        << (cross ? " cross" : " colour") << " fade, level " << level;
                }
            }
    }
    CScreenFade back(true);
}
