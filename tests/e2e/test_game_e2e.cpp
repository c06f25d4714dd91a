#include "support/demo_cache.h"
#include "e2e_util.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::ReadPng;

namespace fs = std::filesystem;

// The text of a subtitle: the voice-over's white and the conversation's light green (the player)
// and light cyan (the guide) all have a full green channel, which nothing else in the lower half
// of the plain's views reaches (its brightest floor stays near 210).
bool Glyph(const uint8_t *p) {
    return p[1] >= 240;
}

struct GlyphMatch {
    int inReference = 0; // glyph pixels of the reference
    int missing = 0;     // of those, not glyph pixels in the shot
    int extra = 0;       // glyph pixels of the shot that the reference lacks
};

// The glyphs of the lower half, where the subtitle box stands; they are drawn last, over the box
// and whatever the world shows, so they hold whatever the world becomes.
GlyphMatch CompareGlyphs(const Picture &shot, const Picture &reference) {
    GlyphMatch match;
    for (int y = shot.height / 2; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const bool expected = Glyph(reference.At(x, y));
            const bool drawn = Glyph(shot.At(x, y));
            match.inReference += expected ? 1 : 0;
            match.missing += expected && !drawn ? 1 : 0;
            match.extra += drawn && !expected ? 1 : 0;
        }
    return match;
}

int GlyphPixels(const Picture &shot) {
    int count = 0;
    for (int y = shot.height / 2; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            count += Glyph(shot.At(x, y)) ? 1 : 0;
    return count;
}

// The characters' strong colours (the blue and red shirts), far from the pale green floor, the grass
// and the pale sky.
int FigurePixels(const Picture &shot, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint8_t *p = shot.At(x, y);
            count += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 90 ? 1 : 0;
        }
    return count;
}

struct SubtitleCase {
    int frame;
    const char *reference; // tests/e2e/reference/, looked at when stored
    const char *what;
};

const SubtitleCase kSubtitles[] = {
    {100, "prologue_frame100.png", "line 22, the voice-over's first line"},
    {300, "prologue_frame300.png", "line 1, the first of the guide's first entry"},
    {400, "prologue_frame400.png", "line 11 of that entry, one Enter a line"},
    {800, "prologue_frame800.png", "line 15, the first of the entry of a return, after the pick"},
};

// The HUD's rows of a shot against a reference: pixels whose channels differ by more than 24.
int DifferingPixels(const Picture &shot, const Picture &reference, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint8_t *a = shot.At(x, y);
            const uint8_t *b = reference.At(x, y);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[c]) - int(b[c])) > 24) {
                    ++count;
                    break;
                }
        }
    return count;
}

// A new game on the demo, played as scripts/play plays it (scripts/demo_new_game.input): the
// launch flow builds the game task on the first frame, the prologue's opening speaks its
// voice-over, a click skips the walk, the guide's conversation plays its first entry, the hero
// picks object 145 from the watcher and comes back to the guide, who talks again up to the choice
// of side. The side is chosen on the HUD: a right click brings the info pages up, a second takes
// them down, and a click on the talisman in the objects page gives it to the guide, which chooses
// the paladins; the prologue then plays to its end and the paladins' game begins. The
// screenshots, every 100 frames, show each step. One run for all the checks: the game takes
// seconds to play.
TEST(GameE2E, TheDemosNewGamePlaysItsPrologueToTheEndWithTheSideChosenOnTheHud) {
    const std::string dir = e2e::MakeTempDir("game_prologue");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    fs::create_directories(dir + "/shots");
    const std::string input = std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input";
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config",
                                     "--headless", "--frames", std::to_string(e2e::kLogoFlips + 2000), "--fixed-step",
                                     "33", "--input", input, "--box-log", dir + "/box.log", "--screenshot",
                                     dir + "/shots", "--sound-out", dir + "/heard.wav"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/box.log"), "");
    // Frames of the game: after the logo movies.
    const auto shot = [&](int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/shots/frame_%06d.png", e2e::kLogoFlips + frame);
        Picture picture;
        EXPECT_TRUE(ReadPng(dir + name, picture)) << name;
        return picture;
    };

    for (const SubtitleCase &c : kSubtitles) {
        SCOPED_TRACE(c.what);
        const Picture drawn = shot(c.frame);
        Picture reference;
        ASSERT_TRUE(ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/reference/" + c.reference, reference));
        ASSERT_EQ(drawn.width, reference.width);
        ASSERT_EQ(drawn.height, reference.height);
        const GlyphMatch match = CompareGlyphs(drawn, reference);
        ASSERT_GT(match.inReference, 100) << c.reference;
        // Tolerance: a few glyph edges may fall on the other side of the threshold. Another line
        // misses most of these glyphs and draws others.
        EXPECT_LE(match.missing, match.inReference / 50)
            << "frame " << c.frame << " no longer shows its line";
        EXPECT_LE(match.extra, match.inReference / 50) << "frame " << c.frame << " shows more than its line";
    }

    // Every line of the prologue is voiced: under each subtitle above its voice is heard, louder than
    // the plain's wind, which is all there is while no line is said (frame 900); after the
    // prologue the courtyard has its own ambient sound. The null device plays on the game's clock:
    // the logo movies' 100 frames at 15 a second, then 33 ms a frame.
    const std::string heard = e2e::ReadFile(dir + "/heard.wav");
    ASSERT_GT(heard.size(), 44u);
    const std::vector<int16_t> samples = e2e::WavSamples(heard);
    const auto loudest = [&samples](int frame) {
        const size_t first = size_t((e2e::kLogoFlips / 15.0 + frame * 0.033) * 22050) * 2;
        int level = 0;
        for (size_t at = first; at < std::min(samples.size(), first + 22050); ++at)
            level = std::max(level, std::abs(int(samples[at])));
        return level;
    };
    for (const SubtitleCase &c : kSubtitles)
        EXPECT_GT(loudest(c.frame), 5000) << "frame " << c.frame << ": no voice under " << c.what;
    EXPECT_LT(loudest(900), 3000) << "a voice while no line is said";
    EXPECT_GT(loudest(1900), 500) << "the courtyard is silent";

    // The pick takes the watcher (427, whom the event names as its object) out of the world with
    // object 145: at frame 600 he stands before the hero; at frame 700, under nearly the same
    // view, the place is empty.
    const Picture beforePick = shot(600);
    const Picture afterPick = shot(700);
    ASSERT_EQ(beforePick.width, 800);
    ASSERT_EQ(afterPick.width, 800);
    EXPECT_GE(FigurePixels(beforePick, 428, 262, 468, 345), 300)
        << "the watcher is not where the hero meets him";
    EXPECT_LE(FigurePixels(afterPick, 428, 262, 468, 345), 30) << "the watcher is still there after the pick";
    // The talisman is announced at the top-left corner: its icon on the support, the arrow and the
    // objects' picture, as in the reference (the sky behind them is the same in every run); four
    // seconds later the row is gone.
    Picture announced;
    ASSERT_TRUE(
        ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/reference/hud_announced_frame700.png", announced));
    ASSERT_EQ(announced.width, 800);
    EXPECT_LE(DifferingPixels(afterPick, announced, 0, 0, 260, 90), 260 * 90 / 100) << "no announcement";
    EXPECT_GE(DifferingPixels(shot(900), announced, 0, 0, 260, 90), 1500) << "the announcement outlived its 4 s";

    // The entry of a return is over: the conversation offers the objects and waits for the choice
    // of side, with no line said.
    const Picture offered = shot(900);
    ASSERT_GT(offered.height, 0);
    EXPECT_LT(GlyphPixels(offered), 20) << "a line is still said when the choice should be offered";

    // Ten frames (0.33 s) after the right click the info pages stand up under the guide's portrait:
    // the bottom 130 rows, the HUD's, are the reference's. Tolerance: none of the HUD's pixels
    // depends on the world; a few of the world's may show through the rounded corners.
    Picture pagesUp;
    ASSERT_TRUE(ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/reference/hud_pages_frame1000.png", pagesUp));
    const Picture up = shot(1000);
    ASSERT_EQ(up.width, pagesUp.width);
    ASSERT_EQ(up.height, pagesUp.height);
    const int hudPixels = 800 * 130;
    EXPECT_LE(DifferingPixels(up, pagesUp, 0, 470, 800, 600), hudPixels / 100) << "the info pages are not up";
    // The second right click took them down; the bar with the guide's portrait stays, at the
    // bottom-left corner.
    const Picture down = shot(1100);
    EXPECT_GE(DifferingPixels(down, pagesUp, 210, 480, 790, 590), 580 * 110 / 2) << "the info pages are still up";
    EXPECT_LE(DifferingPixels(down, pagesUp, 0, 470, 200, 600), 200 * 130 / 100) << "the bar went down too";

    // The talisman chose the paladins: the prologue ended and the paladins' game shows their HUD,
    // blue where the celts' is green.
    const uint8_t *before = down.At(10, 590);
    EXPECT_GT(before[1], before[2] + 20) << "the prologue's HUD is the celts'";
    const Picture played = shot(2000);
    ASSERT_EQ(played.width, 800);
    const uint8_t *after = played.At(10, 590);
    EXPECT_GT(after[2], after[1] + 20) << "the paladins' HUD is not up: the prologue did not end on their side";
}

// Sky: its pale blue is bluer than green and red; the ground, the rocks, the people and the door
// are not, and neither is the subtitle box's darkening of any of them.
bool Sky(const uint8_t *p) {
    return p[2] > p[1] && p[2] > p[0] + 20;
}

// The key colour's black, where a person's texture would have a hole.
bool KeyBlack(const uint8_t *p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// The door leaf's wood: orange, its green some 0.55 to 0.8 of its red and its blue under half of it
// (the skins are bluer, the guide's robe is redder, the frame is grey).
bool Wood(const uint8_t *p) {
    const int r = p[0], g = p[1], b = p[2];
    return r >= 90 && g * 100 >= r * 55 && g * 100 <= r * 80 && b * 100 <= r * 45;
}

int WoodPixels(const Picture &shot) {
    int count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            count += Wood(shot.At(x, y)) ? 1 : 0;
    return count;
}

// A new game left to play on its own: the opening walk to the door, the door's opening and the walk
// through it. Every picture looks onto ground down to its last row, no person shows a hole, and the
// door's leaf moves between the pictures before and after the opening.
TEST(GameE2E, TheOpeningLooksOntoGroundShowsWholePeopleAndOpensTheDoor) {
    const std::string dir = e2e::MakeTempDir("game_opening");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config", "--headless",
                                     "--frames", std::to_string(e2e::kLogoFlips + 700), "--fixed-step", "33",
                                     "--box-log", dir + "/box.log", "--screenshot", dir + "/shots"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/box.log"), "");
    // The game's first frame follows the logo movies and is no hundredth: a run that ends there
    // leaves it as its last.
    auto first = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config_first",
                                         "--headless", "--frames", std::to_string(e2e::kLogoFlips + 1), "--fixed-step",
                                         "33", "--screenshot", dir + "/shots_first"});
    EXPECT_EQ(first.exitCode, 0) << first.output;
    // Frames of the game: after the logo movies.
    const auto shot = [&](int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", e2e::kLogoFlips + frame);
        const std::string file = (frame == 1 ? "/shots_first/" : "/shots/") + std::string(name);
        Picture picture;
        EXPECT_TRUE(ReadPng(dir + file, picture)) << name;
        return picture;
    };
    for (const int frame : {1, 100, 200, 300}) {
        SCOPED_TRACE(frame);
        const Picture picture = shot(frame);
        ASSERT_EQ(picture.width, 800);
        ASSERT_EQ(picture.height, 600);
        // The bottom rows: ground (under the subtitle box, when a line is said).
        int sky = 0;
        for (int y = picture.height - 13; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                sky += Sky(picture.At(x, y)) ? 1 : 0;
        EXPECT_EQ(sky, 0) << "sky at the bottom of the picture";
        // Above the subtitles nothing is the key's black: no hole in a person. (The first frame is
        // still the black the title faded out to.)
        if (frame == 1)
            continue;
        int black = 0;
        for (int y = 0; y < picture.height * 2 / 3; ++y)
            for (int x = 0; x < picture.width; ++x)
                black += KeyBlack(picture.At(x, y)) ? 1 : 0;
        EXPECT_EQ(black, 0) << "key-colour pixels in the scene";
    }
    // The door's leaf, planks of orange wood, faces the opening camera while it is shut (frame 500:
    // some 7700 pixels, the camera standing back to frame the whole cast) and shows its edge once
    // open (frame 700); no one else wears that colour.
    const Picture shut = shot(500), open = shot(700);
    ASSERT_EQ(shut.width, 800);
    ASSERT_EQ(open.width, 800);
    const int before = WoodPixels(shut), after = WoodPixels(open);
    EXPECT_GT(before, 6000) << "the shut door is not in the picture";
    EXPECT_LT(after * 3, before) << "the door's leaf did not turn";
}

} // namespace
