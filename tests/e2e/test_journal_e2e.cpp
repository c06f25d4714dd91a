// The game journal in the running game, reached as a player reaches it: past the demo's prologue
// (scripts/demo_new_game.input, the paladins' side, 33 ms a frame), a right click brings the HUD's
// info pages up and their journal button opens the book over the paused game; its next-page
// button turns from the summary to the quest's card, whose welcome entry's bullet replays the
// companion's welcome in the book's picture until the scene is over; its close button fades back
// to the game, which plays on.
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using test_support::Picture;
using test_support::PixelsBeyond;
using test_support::ReadPng;

// Centres of the demo's widgets at 800 x 600: the info pages' journal button, the book's next-page
// and close buttons.
constexpr int kHudJournalX = 697, kHudJournalY = 534;
constexpr int kNextPageX = 466, kCloseX = 722, kBookButtonsY = 558;
// The bullet of the quest card's welcome entry, below the first entry and the dotted ones.
constexpr int kWelcomeBulletX = 67, kWelcomeBulletY = 307;
// The book's picture, inside its frame.
constexpr int kPictureLeft = 356, kPictureTop = 100, kPictureRight = 604, kPictureBottom = 284;

// Frame numbers below count from the end of the logo movies (e2e::kLogoFlips flips).
using e2e::Click;

bool Near(const uint8_t *pixel, int red, int green, int blue, int tolerance) {
    return std::abs(pixel[0] - red) <= tolerance && std::abs(pixel[1] - green) <= tolerance &&
           std::abs(pixel[2] - blue) <= tolerance;
}

// Pixels of the book's picture that differ between two shots: the replayed courtyard against the
// book's own picture of hills under a dawn sky.
int PictureChanges(const Picture &a, const Picture &b) {
    int count = 0;
    for (int y = kPictureTop; y < kPictureBottom; ++y)
        for (int x = kPictureLeft; x < kPictureRight; ++x) {
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            const int most = std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
            count += most > 24 ? 1 : 0;
        }
    return count;
}

// Pixels of the region near the colour.
int Count(const Picture &picture, int x0, int y0, int x1, int y1, int red, int green, int blue, int tolerance) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += Near(picture.At(x, y), red, green, blue, tolerance) ? 1 : 0;
    return count;
}

TEST(JournalE2E, OpenedTurnedAndClosedByItsButtonTheGamePlaysOn) {
    const std::string dir = e2e::MakeTempDir("journal");
    const std::string demo = dir + "/demo";
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(demo, error)) << error;

    std::ifstream script(std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input");
    std::string input((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(input.empty());
    // The info pages, then the journal button, clicked again until the HUD takes it (the companion's
    // lines keep it disabled for a while); the clicks that follow fall on the book's bare parchment.
    input += Click(1800, 400, 300, 1);
    for (int frame : {1820, 1840, 1860, 1880})
        input += Click(frame, kHudJournalX, kHudJournalY);
    input += Click(1910, kNextPageX, kBookButtonsY) + Click(2020, kWelcomeBulletX, kWelcomeBulletY) +
             Click(2310, kCloseX, kBookButtonsY) + Click(2410, 400, 300, 1);
    std::ofstream(dir + "/journal.input") << input;
    // Screenshots are taken every 100 frames.
    auto run = e2e::Run(TAMBOATH_BIN, {"--install", demo, "--config-dir", dir + "/config", "--headless", "--frames",
                                       std::to_string(e2e::kLogoFlips + 2510), "--fixed-step", "33", "--input", dir + "/journal.input",
                                       "--screenshot", dir + "/shots", "--box-log", dir + "/box.log"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(e2e::ReadFile(dir + "/box.log"), "");
    const auto shot = [&dir](int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", e2e::kLogoFlips + frame);
        return ReadPng(dir + "/shots" + name);
    };

    // Frame 1900: the book's summary over the whole screen, its parchment on both pages.
    const Picture summary = shot(1900);
    ASSERT_EQ(summary.width, 800);
    EXPECT_GT(Count(summary, 40, 300, 300, 500, 236, 224, 192, 12), 200 * 180) << "the journal is not open";
    EXPECT_GT(Count(summary, 620, 300, 760, 500, 236, 224, 192, 12), 120 * 180);

    // Frame 2000: the quest's card, its title in red ink and its first entry in brown ink on the left
    // page.
    const Picture card = shot(2000);
    ASSERT_EQ(card.width, 800);
    EXPECT_GT(Count(card, 70, 40, 730, 84, 120, 30, 20, 40), 40) << "no title on the quest's card";
    EXPECT_GT(Count(card, 60, 100, 310, 140, 60, 40, 20, 40), 40) << "no entry on the quest's card";
    EXPECT_LT(Count(summary, 60, 100, 310, 140, 60, 40, 20, 40), 10) << "an entry on the summary";
    // Its welcome entry, opened by the story as quest 0 began, in brown ink beside its bullet.
    EXPECT_GT(Count(card, 80, 298, 310, 335, 60, 40, 20, 40), 40) << "no welcome entry on the quest's card";

    // Frame 2100: the bullet's scene, the companion's welcome, played in the book's picture; by
    // frame 2300 its two voiced lines are over and the book's own picture is back.
    const Picture replay = shot(2100);
    ASSERT_EQ(replay.width, 800);
    EXPECT_GT(PictureChanges(replay, card), (kPictureRight - kPictureLeft) * (kPictureBottom - kPictureTop) / 2)
        << "the bullet replayed no scene";
    EXPECT_GT(Count(replay, 40, 300, 300, 500, 236, 224, 192, 12), 200 * 180) << "the book is gone";
    const Picture over = shot(2300);
    ASSERT_EQ(over.width, 800);
    EXPECT_LT(PictureChanges(over, card), 100) << "the scene is still played";

    // Frame 2400: the game again, the info pages up as they were when the journal opened.
    const Picture game = shot(2400);
    ASSERT_EQ(game.width, 800);
    EXPECT_LT(Count(game, 40, 300, 300, 460, 236, 224, 192, 12), 100) << "the journal is still shown";
    const uint8_t *hud = game.At(10, 590);
    EXPECT_GT(hud[2], hud[1] + 20) << "not the paladins' HUD";
    // Frame 2500: a right click has put them away: play has come back.
    const Picture later = shot(2500);
    ASSERT_EQ(later.width, 800);
    int differing = 0;
    for (int y = 480; y < 600; ++y)
        for (int x = 660; x < 800; ++x)
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(game.At(x, y)[k]) - int(later.At(x, y)[k])) > 24) {
                    ++differing;
                    break;
                }
    EXPECT_GT(differing, 400) << "the info pages did not answer the right click after the journal was closed";
}

// tbotool docdb png --journal: the celte quest card of the demo at 800 x 600, its first entry open
// with its bullet, the others dotted, against tests/e2e/data/docdb_journal.png: every channel within
// 8 for all but 1 % of the pixels (font rendering may differ by a shade).
TEST(JournalE2E, TheJournalsQuestCardMatchesTheStoredPicture) {
    const std::string dir = e2e::MakeTempDir("journal_png");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    const std::string out = dir + "/journal.png";
    auto run = e2e::Run(TBOTOOL_BIN,
                        {"docdb", "png", dir + "/demo", out, "--journal", "--card", "10", "--width", "800"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture drawn = ReadPng(out);
    const Picture reference = ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/docdb_journal.png");
    ASSERT_EQ(drawn.width, 800);
    ASSERT_EQ(drawn.height, 600);
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(reference.height, 600);
    EXPECT_LE(PixelsBeyond(drawn, reference, 8), 800 * 600 / 100) << "pixels beyond the tolerance";
    // The summary, and a card the index does not name.
    EXPECT_EQ(e2e::Run(TBOTOOL_BIN, {"docdb", "png", dir + "/demo", out, "--journal"}).exitCode, 0);
    auto missing = e2e::Run(TBOTOOL_BIN, {"docdb", "png", dir + "/demo", out, "--journal", "--card", "3"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("CIntBD::LoadFiche - fiche inexistante : 3"), std::string::npos) << missing.output;
}

} // namespace
