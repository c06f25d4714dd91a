/*
 * Checks drawing by reading back pixels and rectangles. Whole game frames are drawn into the back
 * buffer at 640 by 480, a fade's colour is compared with its packed value, and the iris is drawn
 * from one small surface to another without a game. The pixel format is the global
 * ScreenPixelFormat, so the fixtures that change it save it first and put it back. Time moves only
 * by hand where a duration matters, so a frame falls exactly before or after the end.
 */
#include "app/iris_transition.h"
#include "gfx2d/pixel_format.h"
#include "narrative/interp.h"
#include "platform/display_window.h"
#include "scene3d/scene3d.h"
#include "test_game_hud_fixture.h"
#include "world/level_world.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using app_test::GameInProgress;

class GameDraw640 : public GameInProgress {
protected:
    // The tests below use this size as plain numbers: the length of the fill, the bounds of the
    // scan and the centre at 320, 240.
    int Width() const override { return 640; }
    int Height() const override { return 480; }
    // Takes rows as packed 16-bit pixels with no padding: (10, 10) is index 10 * 640 + 10 = 6410.
    uint16_t At(int x, int y) { return DisplayWindow.GetBackBuffer()[y * DisplayWindow.GetWidth() + x]; }
    CNamedObject *SubtitlePlaque() { return game_->world->scene->plaques.FindById(0); }
};

TEST_F(GameDraw640, AOneLineSubtitleSitsInADarkenedBoxKeptWhileItLasts) {
    CAEngine &engine = *game_->engine;
    ASSERT_FALSE(game_->hud->IsInfoPageShown());
    engine.VoiceLine = 22;
    CWStr text;
    uint32_t colour = 0;
    ASSERT_TRUE(engine.GetSubtitle(text, colour)) << "a line is spoken";

    EXPECT_TRUE(game_->Draw());
    CIntRect overlay;
    ASSERT_TRUE(game_->world->GetShadeRect(0, overlay));
    // The text spans x 214 to 620 and ends at y 460; 8 pixels of margin make the box 206 to 628,
    // ending at 468.
    EXPECT_EQ(overlay.left, 214 - 8);
    EXPECT_EQ(overlay.right, 214 + 406 + 8);
    EXPECT_EQ(overlay.bottom, 460 + 8);
    EXPECT_LT(overlay.top, 460 - 8) << "the box grows upward from its bottom line";
    EXPECT_GT(overlay.top, 460 - 8 - 100) << "one line high";

    CNamedObject *plaque = SubtitlePlaque();
    game_->Draw();
    EXPECT_EQ(SubtitlePlaque(), plaque) << "the same box is not replaced";

    // Clearing the line changes nothing by itself; the box goes during the next Draw.
    engine.VoiceLine = kAdvNone;
    game_->Draw();
    EXPECT_FALSE(game_->world->GetShadeRect(0, overlay)) << "removed once the line is over";
}

TEST_F(GameDraw640, ThePauseTextIsCentredOnTheWholeScreen) {
    // The scan below takes any nonzero pixel for text, so leftovers from an earlier frame would
    // stretch the measured bounds.
    std::fill_n(DisplayWindow.GetBackBuffer(), 640 * 480, uint16_t{0});
    game_->pauseText.AssignText(u"PAUSE");
    game_->Hold(GameHolder::PauseKey);
    game_->Draw();
    // The bounds start inside out, so if no pixel is lit right stays at -1, below left, and the
    // assertion after the scan fails.
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (At(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "the text is drawn";
    EXPECT_NEAR((left + right) / 2.0, 320.0, 4.0);
    EXPECT_NEAR((top + bottom) / 2.0, 240.0, 12.0);
}

struct FadeColourCase {
    uint32_t format;
    int32_t red, green, blue;
    uint32_t pixel;
};

class FadeColours : public GameInProgress, public ::testing::WithParamInterface<FadeColourCase> {
protected:
    void TearDown() override {
        ScreenPixelFormat = saved_;
        GameInProgress::TearDown();
    }
    // Copied when the fixture is constructed, before the test body replaces the global.
    CPixelFormat saved_ = ScreenPixelFormat;
};

TEST_P(FadeColours, TheColourIsPackedForTheDisplaysFormat) {
    // Must come before the fade starts, because the colour is packed at that moment.
    ScreenPixelFormat = CPixelFormat::FromCode(GetParam().format);
    game_->StartFadeToColour(GetParam().red, GetParam().green, GetParam().blue);
    EXPECT_EQ(game_->screenFade.colour, GetParam().pixel);
    EXPECT_EQ(game_->screenFade.mode, CScreenFade::kToColour);
    EXPECT_EQ(game_->screenFade.duration, 1500);
    EXPECT_EQ(game_->fadeRunning, 1);
}

// Format 136 keeps five bits of green and 138 keeps six. Green 4 therefore becomes 4 >> 2 = 1,
// shifted by 5 to 0x20, in 138, but 4 >> 3 = 0 in 136.
INSTANTIATE_TEST_SUITE_P(Formats, FadeColours,
                         ::testing::Values(FadeColourCase{136, 255, 255, 255, 0x7FFF},
                                           FadeColourCase{138, 255, 255, 255, 0xFFFF},
                                           FadeColourCase{136, 0, 0, 0, 0}, FadeColourCase{138, 0, 0, 0, 0},
                                           FadeColourCase{138, 0, 4, 0, 0x20},
                                           FadeColourCase{136, 0, 4, 0, 0}));

TEST_F(GameDraw640, FlatScreensStillShowTheFadeOnTop) {
    game_->drawMode = 3;
    game_->Draw();
    EXPECT_EQ(At(10, 10), 0xFFFF) << "white";
    game_->StartFadeToColour(0, 0, 0);
    game_->Draw();
    EXPECT_EQ(game_->fadeRunning, 1);
    // Past the fade's 1500 ms, so the next Draw both ends it and leaves its final colour on
    // screen.
    now_ += 1.6;
    game_->Draw();
    EXPECT_EQ(game_->fadeRunning, 0);
    EXPECT_EQ(At(10, 10), 0) << "the fade to black ended on the white screen";
    game_->drawMode = 4;
    game_->Draw();
    EXPECT_EQ(At(320, 240), 0);
}

// A small picture with a different value in every pixel.
class Iris : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ScreenPixelFormat;
        ScreenPixelFormat = CPixelFormat::FromCode(138);
        image_.Create(kW, kH, ScreenPixelFormat);
        // Eight pixels larger each way, which leaves a margin to show what happens outside the
        // picture.
        target_.Create(kW + 8, kH + 8, ScreenPixelFormat);
        // Values run from 0x1000 to 0x1BFF, so a pixel holding a plain fill colour of 0 or 0x001F
        // never counts as shown.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                Image(x, y) = static_cast<uint16_t>(0x1000 + y * kW + x);
    }
    void TearDown() override {
        // The timed test's clock refers to a local variable that is gone by now, so it must not
        // stay installed.
        host::SetTestClock({});
        ScreenPixelFormat = saved_;
    }
    uint16_t &Image(int x, int y) { return reinterpret_cast<uint16_t *>(image_.Row(y))[x]; }
    uint16_t Target(int x, int y) { return reinterpret_cast<uint16_t *>(target_.Row(y))[x]; }
    // Pixels of the picture shown unchanged.
    int Shown() {
        int count = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                count += Target(x, y) == Image(x, y);
        return count;
    }

    static constexpr int kW = 64, kH = 48;
    CPixelFormat saved_;
    CMipSurface image_, target_;
};

TEST_F(Iris, ProgressZeroShowsASmallDiscAndOneTheWholePicture) {
    // Full blue, 0xFF, keeps its top five bits in this format and reads back as 0x001F.
    DrawIris(target_, image_, 0xFF0000FF, 0.0f);
    EXPECT_EQ(Target(kW / 2, kH / 2), Image(kW / 2, kH / 2));
    EXPECT_EQ(Target(0, 0), 0x001F) << "outside the disc: the colour";
    EXPECT_LE(Shown(), 9);
    EXPECT_GE(Shown(), 1);

    DrawIris(target_, image_, 0xFF0000FF, 1.0f);
    // Every row is copied whole; only its two rim pixels are blended with the colour.
    EXPECT_EQ(Shown(), (kW - 2) * kH);
    EXPECT_EQ(Target(kW + 4, 2), 0x001F) << "the target beyond the picture keeps the colour";
}

TEST_F(Iris, ClosingRunsTheDiscBackwards) {
    DrawIrisClosing(target_, image_, 0, 1.0f);
    EXPECT_LE(Shown(), 9);
}

TEST_F(Iris, ATimedIrisOpensFullyOnTheFirstFrameAfterItsDuration) {
    double now = 50.0;
    host::SetTestClock([&now] { return now; });
    CIrisTransition iris;
    iris.Start(1500, 0);
    // Negative progress marks an iris that is started but not yet drawn; the first Step sets it to
    // 0.
    EXPECT_EQ(iris.progress, -1.0f);
    EXPECT_TRUE(iris.Step(target_, image_));
    EXPECT_EQ(iris.progress, 0.0f) << "the clock starts on the first drawn frame";
    // 50.0 and 1.5 are exact in binary, so the elapsed time equals the duration with no rounding.
    now += 1.5;
    EXPECT_TRUE(iris.Step(target_, image_)) << "1.5 s is not more than the duration";
    now += 0.001;
    EXPECT_FALSE(iris.Step(target_, image_));
    EXPECT_EQ(Shown(), (kW - 2) * kH) << "the last frame is drawn fully open";
}

TEST_F(Iris, AnUntimedIrisAdvancesAHundredthPerFrame) {
    CIrisTransition iris;
    iris.Start(-1, 0);
    int frames = 0;
    // The limit of 1000 stops the loop if the iris never finishes. A hundredth is not exact in
    // binary, hence the range of 100 or 101 frames.
    while (iris.Step(target_, image_) && frames < 1000)
        ++frames;
    EXPECT_GE(frames, 100);
    EXPECT_LE(frames, 101);
}

TEST_F(Iris, ATargetSmallerThanThePictureIsLeftAlone) {
    CMipSurface small;
    small.Create(kW / 2, kH / 2, ScreenPixelFormat);
    // A marker in the first pixel, which a fully open iris would overwrite if it drew at all.
    reinterpret_cast<uint16_t *>(small.Row(0))[0] = 0x1234;
    DrawIris(small, image_, 0, 1.0f);
    EXPECT_EQ(reinterpret_cast<uint16_t *>(small.Row(0))[0], 0x1234);
}

} // namespace
