// The demo installed on archives (tbotool mkdemo --bigfile: a CD installation, its data in
// TBO_DD.BF, its disc a folder holding TBO_CD.BF with the movies and the voices) plays as the
// loose demo does. Both are played with the same input at the same fixed step, side by side: past
// the prologue (scripts/demo_new_game.input, the paladins' side), the journal from the HUD with
// its quest card and its bullet's replay, a save into slot 1 from the in-game menu, then the
// encyclopaedia from that menu; then a second run loads the save from the front end. Every
// screenshot of the packed run is the loose run's picture at the same frame, and both mix the same
// sound.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/png_picture.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>

namespace packed_demo_e2e {

namespace fs = std::filesystem;
using e2e::Click;
using e2e::Key;
using test_support::Picture;
using test_support::PixelsBeyond;
using test_support::PixelsNear;
using test_support::ReadPng;

// Centres of the demo's widgets at 800 x 600: the HUD's journal and menu buttons, the book's
// next-page and close buttons, the welcome entry's bullet, the menu page's entries.
constexpr int kHudJournalX = 697, kHudMenuX = 762, kHudButtonsY = 534;
constexpr int kNextPageX = 466, kCloseX = 722, kBookButtonsY = 558;
constexpr int kWelcomeBulletX = 67, kWelcomeBulletY = 307;
constexpr int kEncyclopaediaEntryY = 271, kSaveEntryY = 315;

// Frames of the play run, counted from the end of the logo movies: the journal's summary, its
// quest card, the bullet's replay, the game again, the save screen, the game after the save, the
// encyclopaedia's summary, the card of its first link.
constexpr int kJournalOpen = 1900, kQuestCard = 2000, kReplay = 2100, kBackInGame = 2400, kSaveScreen = 2500,
              kSaved = 2600, kEncyclopaedia = 2800, kLinkedCard = 2900;
constexpr int kLoadFrames = 600;
// The encyclopaedia summary's first link, and the picture of the card it opens.
constexpr int kLinkX = 185, kLinkY = 137;
constexpr int kCardPictureLeft = 590, kCardPictureTop = 130, kCardPictureRight = 730,
              kCardPictureBottom = 230;

std::set<std::string> Screenshots(const std::string &folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

class PackedDemoE2E : public e2e::DemoCopySuite<PackedDemoE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("packed_demo");
        std::string error;
        tools::DemoOptions packed;
        packed.bigfile = true;
        ASSERT_TRUE(test_support::CopyDemoInstallation(Packed(), packed, error)) << error;
        // The registry file the writer made names the disc of the installation it wrote; this copy's
        // own disc is the pseudo CD here.
        fs::create_directories(Config(true));
        std::ofstream(Config(true) + "/registry.ini", std::ios::binary | std::ios::trunc)
            << tools::DemoPseudoCdRegistryText(Packed() + "/" + tools::kDemoDiscFolder);
        fs::create_directories(Config(false));
    }
    static std::string Packed() { return *folder_ + "/packed"; }
    static std::string Install(bool packed) { return packed ? Packed() : Demo(); }
    static std::string Config(bool packed) {
        return *folder_ + (packed ? "/packed_config" : "/loose_config");
    }
    static std::string Out(bool packed, const std::string &run) {
        return *folder_ + "/" + run + (packed ? "_packed" : "_loose");
    }

    // Runs the loose and the packed installation with the same input at once, for that many flips
    // (the logo movies' included).
    static void PlayBoth(const std::string &run, const std::string &input, int flips, int step) {
        const std::string file = *folder_ + "/" + run + ".input";
        std::ofstream(file) << input;
        auto play = [&](bool packed) {
            return e2e::Run(TAMBOATH_BIN,
                            {"--install", Install(packed), "--config-dir", Config(packed), "--headless",
                             "--frames", std::to_string(flips), "--fixed-step", std::to_string(step),
                             "--input", file, "--screenshot", Out(packed, run) + "/shots", "--box-log",
                             Out(packed, run) + "/box.log", "--sound-out", Out(packed, run) + "/sound.wav"});
        };
        auto loose = std::async(std::launch::async, play, false);
        const e2e::RunResult packedRun = play(true);
        const e2e::RunResult looseRun = loose.get();
        for (bool packed : {false, true}) {
            const e2e::RunResult &result = packed ? packedRun : looseRun;
            EXPECT_EQ(result.exitCode, 0) << (packed ? "packed: " : "loose: ") << result.output;
            EXPECT_EQ(e2e::ReadFile(Out(packed, run) + "/box.log"), "") << (packed ? "packed" : "loose");
        }
    }

    // Every screenshot of the two runs, frame for frame: the same frames, the same pictures
    // (every channel within 8 for all but 1 % of the pixels), and, when asked, the same sound.
    static void ExpectTheSameRun(const std::string &run, bool sound = true) {
        const std::set<std::string> loose = Screenshots(Out(false, run) + "/shots");
        const std::set<std::string> packed = Screenshots(Out(true, run) + "/shots");
        EXPECT_EQ(packed, loose);
        EXPECT_FALSE(loose.empty());
        for (const std::string &name : loose) {
            if (!packed.count(name))
                continue;
            const Picture a = ReadPng(Out(false, run) + "/shots/" + name);
            const Picture b = ReadPng(Out(true, run) + "/shots/" + name);
            ASSERT_EQ(a.width, 800) << name;
            ASSERT_EQ(b.width, a.width) << name;
            ASSERT_EQ(b.height, a.height) << name;
            EXPECT_LE(PixelsBeyond(b, a, 8), a.width * a.height / 100) << run << ": " << name;
        }
        if (!sound)
            return;
        const std::string looseSound = e2e::ReadFile(Out(false, run) + "/sound.wav");
        EXPECT_GT(looseSound.size(), 44u);
        EXPECT_TRUE(looseSound == e2e::ReadFile(Out(true, run) + "/sound.wav"))
            << run << ": the sound differs";
    }

    static Picture Shot(bool packed, const std::string &run, int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", e2e::kLogoFlips + frame);
        return ReadPng(Out(packed, run) + "/shots" + name);
    }
};

// The logo movies lie on the disc (TBO_CD.BF), their subtitles in the hard disk's archive: the
// first movie's subtitle is on screen at its 30th flip.
TEST_F(PackedDemoE2E, TheLogoMoviesPlayFromTheDiscWithTheirSubtitles) {
    PlayBoth("logo", "", 30, 33);
    // A run that ends inside a movie stops its sound wherever the movie's threads stand: the mix
    // differs from run to run, loose or packed.
    ExpectTheSameRun("logo", false);
    const Picture logo = ReadPng(Out(true, "logo") + "/shots/frame_000030.png");
    ASSERT_EQ(logo.width, 800);
    EXPECT_GT(PixelsNear(logo, 250, 545, 550, 580, 255, 255, 255, 40), 200) << "no subtitle";
}

// Pixels of a region whose channels differ by more than 24 between two shots.
long Changes(const Picture &a, const Picture &b, int x0, int y0, int x1, int y1) {
    return test_support::PixelsBeyondIn(a, b, 24, x0, y0, x1, y1);
}

// The play run and then the load run, which needs the first one's save.
TEST_F(PackedDemoE2E, PlaysSavesReadsAndLoadsAsTheLooseDemoDoes) {
    std::ifstream script(std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input");
    std::string input((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(input.empty());
    // The info pages, the journal button (clicked until the HUD takes it: the companion's lines keep
    // it disabled for a while), the quest card, its welcome bullet, the book closed again.
    input += Click(1800, 400, 300, 1);
    for (int frame : {1820, 1840, 1860, 1880})
        input += Click(frame, kHudJournalX, kHudButtonsY);
    input += Click(1910, kNextPageX, kBookButtonsY) + Click(2020, kWelcomeBulletX, kWelcomeBulletY) +
             Click(2310, kCloseX, kBookButtonsY);
    // The info pages are still up: the menu, its save entry, Enter on the first slot.
    for (int frame : {2420, 2440, 2460})
        input += Click(frame, kHudMenuX, kHudButtonsY);
    input += Click(2480, 400, kSaveEntryY) + Key(2570, "0x1C");
    // They are still up after the save: the menu again, its encyclopaedia entry, the summary's first
    // link. The run ends on that card.
    for (int frame : {2670, 2690, 2710})
        input += Click(frame, kHudMenuX, kHudButtonsY);
    input += Click(2730, 400, kEncyclopaediaEntryY) + Click(2810, kLinkX, kLinkY);
    PlayBoth("play", input, e2e::kLogoFlips + kLinkedCard, 33);
    ExpectTheSameRun("play");

    // What the packed run went through.
    const Picture journal = Shot(true, "play", kJournalOpen);
    ASSERT_EQ(journal.width, 800);
    EXPECT_GT(PixelsNear(journal, 40, 300, 300, 500, 236, 224, 192, 12), 200 * 180)
        << "the journal is not open";
    const Picture card = Shot(true, "play", kQuestCard);
    ASSERT_EQ(card.width, 800);
    EXPECT_GT(PixelsNear(card, 80, 298, 310, 335, 60, 40, 20, 40), 40)
        << "no welcome entry on the quest's card";
    const Picture replay = Shot(true, "play", kReplay);
    ASSERT_EQ(replay.width, 800);
    EXPECT_GT(Changes(replay, card, 356, 100, 604, 284), 248 * 184 / 2) << "the bullet replayed no scene";
    const Picture game = Shot(true, "play", kBackInGame);
    ASSERT_EQ(game.width, 800);
    EXPECT_LT(PixelsNear(game, 40, 300, 300, 460, 236, 224, 192, 12), 100) << "the journal is still shown";
    const Picture saveScreen = Shot(true, "play", kSaveScreen);
    const Picture saved = Shot(true, "play", kSaved);
    ASSERT_EQ(saveScreen.width, 800);
    ASSERT_EQ(saved.width, 800);
    EXPECT_GT(Changes(saveScreen, game, 0, 0, 800, 460), 800 * 460 / 2) << "no save screen";
    EXPECT_LT(Changes(saved, game, 0, 0, 800, 460), 800 * 460 / 20) << "not the game after the save";
    for (bool packed : {false, true}) {
        const std::string save = e2e::ReadFile(Install(packed) + "/Archive/USER01/G01P.SAV");
        ASSERT_FALSE(save.empty()) << (packed ? "packed" : "loose") << ": no save in slot 1";
        EXPECT_NE(save.find("[Int]"), std::string::npos);
    }
    const Picture encyclopaedia = Shot(true, "play", kEncyclopaedia);
    const Picture linked = Shot(true, "play", kLinkedCard);
    ASSERT_EQ(encyclopaedia.width, 800);
    ASSERT_EQ(linked.width, 800);
    EXPECT_GT(Changes(encyclopaedia, saved, 0, 0, 800, 600), 800 * 600 / 2)
        << "the encyclopaedia is not open";
    const long pictureArea = (kCardPictureRight - kCardPictureLeft) * (kCardPictureBottom - kCardPictureTop);
    EXPECT_GT(Changes(linked, encyclopaedia, kCardPictureLeft, kCardPictureTop, kCardPictureRight,
                      kCardPictureBottom),
              pictureArea / 2)
        << "the linked card's picture is not shown";

    // The front end, player 1, the large display, "Load a game", "Load".
    for (bool packed : {false, true})
        ASSERT_TRUE(e2e::TurnFrontEndOn(Install(packed)));
    const std::string load = e2e::LoadFirstSaveFromTheFrontEnd();
    PlayBoth("load", load, e2e::kLogoFlips + kLoadFrames, 20);
    // The load screen lists the save with the time it was written: a few digits may differ.
    ExpectTheSameRun("load");
    // The paladins' game again (their blue HUD), in the hall where it was saved.
    const Picture loaded = Shot(true, "load", kLoadFrames);
    ASSERT_EQ(loaded.width, 800);
    const uint8_t *hud = loaded.At(10, 590);
    EXPECT_GT(hud[2], hud[1] + 20) << "not the paladins' HUD";
    EXPECT_LT(Changes(loaded, saved, 270, 150, 370, 300), 100 * 150 / 20) << "not the scene that was saved";
}

} // namespace packed_demo_e2e
