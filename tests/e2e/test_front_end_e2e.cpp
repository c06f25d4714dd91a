// The front end in the running game: a demo installation made with --front-end, driven by scripted
// pointer and key lines at the centres of the demo's widgets (as `tbotool ui dump` gives them): the
// quit paths, a new game after the options, the saves on disk deciding the main menu and the load
// screen, and the screens' pictures against the stored ones.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::Picture;
using test_support::PixelsBeyond;
using test_support::ReadPng;

// Centres of the demo's widgets (800 x 600).
constexpr int kPlayer1Y = 180, kPlayer2Y = 246, kLoginQuitY = 530;
constexpr int kMenuNewGameY = 170, kMenuContinueY = 226, kMenuLoadY = 282, kMenuOptionsY = 338, kMenuQuitY = 506;
constexpr int kLargeSwitchX = 190, kLargeSwitchY = 400;
constexpr int kLoadBackX = 656, kLoadBackY = 490;
// The login is on screen from this frame on at a 20 ms step (the splash comes first).
constexpr int kLoginUp = 45;

// Frame numbers below count from the end of the logo movies (e2e::kLogoFlips flips).
using e2e::At;
using e2e::Click;
using e2e::Key;

class FrontEndE2E : public e2e::DemoCopySuite<FrontEndE2E> {
protected:
    static void SetUpTestSuite() {
        tools::DemoOptions frontEnd;
        frontEnd.frontEnd = true;
        CopyDemo("front_end", frontEnd);
    }
    void SetUp() override {
        dir_ = *folder_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
    }
    std::string Shots() const { return dir_ + "/shots"; }
    std::string Shot(int frame) const {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", e2e::kLogoFlips + frame);
        return Shots() + name;
    }
    e2e::RunResult Play(const std::string &input, int frames) {
        const std::string file = dir_ + "/play.input";
        std::ofstream(file) << input;
        return e2e::Run(TAMBOATH_BIN, {"--install", Demo(), "--config-dir", dir_ + "/config", "--headless", "--frames",
                                       std::to_string(e2e::kLogoFlips + frames), "--fixed-step", "20", "--input", file, "--screenshot",
                                       Shots(), "--box-log", dir_ + "/box.log"});
    }
    std::string Registry() const { return e2e::ReadFile(dir_ + "/config/registry.ini"); }
    // The registry text of one section, up to the next.
    std::string Section(const std::string &name) const {
        const std::string text = Registry();
        const size_t at = text.find("\\" + name + "]");
        if (at == std::string::npos)
            return "";
        const size_t end = text.find("\n[", at);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    static double Brightness(const Picture &picture) {
        double sum = 0;
        for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
            sum += picture.rgba[i] + picture.rgba[i + 1] + picture.rgba[i + 2];
        return sum / (picture.rgba.size() / 4) / 3;
    }
    std::string dir_;
};

TEST_F(FrontEndE2E, TheLoginsQuitFadesForTwoSecondsThenEndsWithCodeZero) {
    auto run = Play(Click(kLoginUp, 400, kLoginQuitY), 1000);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The fade started at the click and lasts 100 frames: half-way at frame 100, ended before 200.
    ASSERT_TRUE(fs::exists(Shot(100))) << "the program ended before the fade";
    EXPECT_FALSE(fs::exists(Shot(200))) << "the program still ran after the fade";
    EXPECT_FALSE(fs::exists(Shot(1000))) << "the frame limit ended it";
    const double login = Brightness(ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/front_end_Logi8.png"));
    const double halfWay = Brightness(ReadPng(Shot(100)));
    EXPECT_GT(halfWay, 2.0) << "black too early";
    EXPECT_LT(halfWay, 0.8 * login) << "not fading";
}

TEST_F(FrontEndE2E, TheMainMenusQuitAnsweredWithEnterEndsWithCodeZero) {
    auto run = Play(Click(kLoginUp, 400, kPlayer1Y) + Click(kLoginUp + 10, 400, kMenuQuitY) + Key(kLoginUp + 20, "0x1C"),
                    1000);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(Shot(300))) << "the quit was not taken";
}

TEST_F(FrontEndE2E, PlayerTwoWithTheLargeDisplayStartsANewGameAndTheChoicesAreStored) {
    const int t = kLoginUp;
    auto run = Play(Click(t, 400, kPlayer2Y) + Click(t + 10, 400, kMenuOptionsY) +
                        Click(t + 20, kLargeSwitchX, kLargeSwitchY) + Key(t + 30, "0x01") +
                        Click(t + 40, 400, kMenuNewGameY),
                    400);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(Section("Current profile").find("\"user\"=dword:00000002"), std::string::npos) << Registry();
    EXPECT_NE(Section("Options").find("\"display size\"=dword:00000001"), std::string::npos) << Registry();
    EXPECT_NE(Section("Profile02").find("\"Side\"=dword:00000001"), std::string::npos) << Registry();
    // The game runs: its last picture is the scene, not the front end's panel.
    ASSERT_TRUE(fs::exists(Shot(400))) << run.output;
    const Picture game = ReadPng(Shot(400));
    ASSERT_EQ(game.width, 800);
    const uint8_t *centre = game.At(400, 300);
    EXPECT_FALSE(std::abs(centre[0] - 40) < 12 && std::abs(centre[1] - 48) < 12 && std::abs(centre[2] - 76) < 12)
        << "still the front end's background";
}

TEST_F(FrontEndE2E, OnlyASlotSaveEnablesLoadNotContinueAndTheLoadScreenOpensOnItsSide) {
    fs::create_directories(Demo() + "/Archive/USER01");
    std::ofstream(Demo() + "/Archive/USER01/G03c.SAV", std::ios::binary)
        << "TOC_ARC_FILE\r\n\r\n[HEAD]\r\n\r\n    VERSION\t4\r\n    REVISION\t54\r\n    UTC\t\t1 5 6 2026 10 0 0"
           "\r\n    USER\t1\r\n    SLOT\t3\r\n\r\n[Int]\r\n\r\n    Side \t0\r\n    Quest\t0\r\n    Chapt\t1\r\n";
    const int t = kLoginUp;
    auto run = Play(Click(t, 400, kPlayer1Y) + At(t + 5) + "pointer 5 590\n" + Click(110, 400, kMenuLoadY) +
                        At(120) + "pointer 5 590\n" + Click(210, kLoadBackX, kLoadBackY) +
                        Click(220, 400, kMenuNewGameY),
                    400);
    fs::remove_all(Demo() + "/Archive/USER01");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Frame 100, the main menu: the button faces tell enabled (blue) from disabled (grey).
    const Picture menu = ReadPng(Shot(100));
    ASSERT_EQ(menu.width, 800);
    EXPECT_LT(menu.At(300, kMenuContinueY - 12)[2], 90) << "continue enabled";
    EXPECT_GT(menu.At(300, kMenuLoadY - 12)[2], 100) << "load disabled";
    // Frame 200, the load screen on the celte side: its side button lit, the paladin one dimmed.
    const Picture load = ReadPng(Shot(200));
    EXPECT_GT(load.At(90, 105)[1], 100) << "the celte button is not the lit one";
    EXPECT_LT(load.At(230, 105)[2], 120) << "the paladin button is lit";
    // Slot 3 (the third row, 30 pixels a row from y 150) is the selected one: its text takes the
    // selection colour.
    auto selected = [&load](int row) {
        for (int y = 150 + 30 * row + 5; y < 150 + 30 * row + 25; ++y)
            for (int x = 40; x < 240; ++x)
                if (load.At(x, y)[0] > 230 && load.At(x, y)[1] > 200 && load.At(x, y)[2] < 150)
                    return true;
        return false;
    };
    EXPECT_TRUE(selected(2)) << "slot 3 not selected";
    EXPECT_FALSE(selected(0)) << "slot 1 selected";
    // Back, then a new game: the side last shown (celte) is stored.
    EXPECT_NE(Section("Profile01").find("\"Side\"=dword:00000000"), std::string::npos) << Registry();
}

TEST_F(FrontEndE2E, TheScreensMatchTheirStoredPictures) {
    for (const char *name : {"Logi8", "Acce8", "Opti8", "Load8"}) {
        const std::string out = dir_ + "/" + name + ".png";
        auto run = e2e::Run(TBOTOOL_BIN, {"ui", "png", Demo(), name, out});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const Picture drawn = ReadPng(out);
        const Picture reference =
            ReadPng(std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/front_end_" + name + ".png");
        ASSERT_EQ(drawn.width, 800) << name;
        ASSERT_EQ(reference.width, 800) << name;
        ASSERT_EQ(drawn.height, reference.height) << name;
        const long beyond = PixelsBeyond(drawn, reference, 8);
        EXPECT_LE(beyond, 800 * 600 / 100) << name << ": pixels beyond the tolerance";
    }
}

TEST_F(FrontEndE2E, TheLanguageScreenAnswersItsTwoLanguages) {
    const std::string input = dir_ + "/lang.input";
    // A screen run by the tool alone: no logo movies come first.
    std::ofstream(input) << "frame 3\nkey down 0x1C\nframe 4\nkey up 0x1C\n";
    auto run = e2e::Run(TBOTOOL_BIN, {"ui", "run", Demo(), "lang", "3", "5", "--input", input, "--frames", "20",
                                      "--fixed-step", "20"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("result 3 5\n"), std::string::npos) << run.output;
}

} // namespace
