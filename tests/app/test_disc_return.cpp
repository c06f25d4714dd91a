// The demo installed on archives, a game in progress, and the disc changed while the program is
// away (the window switched out and back), or a damaged copy put in during play: whatever is in
// the drive, the game goes on, reading the disk's archive; at the next quest start the game's disc,
// there or given at the question, is read again, its voices with it.
#include "app/data_medium.h"
#include "app/game.h"
#include "app/installation.h"
#include "app/startup.h"
#include "app_start_fixture.h"
#include "disc_swapper.h"
#include "framework/data_roots.h"
#include "framework/datafile.h"
#include "framework/task_registry.h"
#include "host/display.h"
#include "host/drives.h"
#include "host/registry_file.h"
#include "media/sound_driver.h"
#include "media/sound_stream.h"
#include "media/soundlib/sound_manager.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace disc_return {
namespace {

namespace fs = std::filesystem;

// A voice of the first quest, which the packed demo keeps on its disc.
constexpr const char *kDiscVoice = "Locale\\english\\Voices\\Q00C01_01.vdq";

// What is in the drive when the program comes back, and for the last, what the player puts in
// while the game plays on: a copy of the game's disc whose archive is cut short.
enum class Back { NoDisc, MusicDisc, DiscWithoutTheArchive, DamagedDisc, NoDiscThenADamagedOne };

struct ReturnCase {
    const char *name;
    Back back;
    size_t questions;    // the data-disc questions at the next quest start
    bool saysUnreadable; // the question says the disc in the drive cannot be read
};

constexpr const char *kUnreadable = "\n\nThe disc in the drive cannot be read.";

void PrintTo(const ReturnCase &c, std::ostream *out) {
    *out << c.name;
}

class DiscReturn : public app_test::DemoStart, public ::testing::WithParamInterface<ReturnCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoStart::SetUp());
        std::error_code ec;
        fs::remove_all(Install(), ec);
        std::string error;
        tools::DemoOptions packed;
        packed.bigfile = true;
        ASSERT_TRUE(test_support::CopyDemoInstallation(Install(), packed, error)) << error;
        ASSERT_NO_FATAL_FAILURE(PutGameDisc());
        ASSERT_TRUE(Start()) << BoxLog();
        ASSERT_TRUE(DiscRead());
        game_ = new CGame(0, 1, false, 1, true, false, false, 0, 100, 100);
        ASSERT_TRUE(RunTask(game_, false, false, false)) << BoxLog();
        Frames(5);
    }
    void TearDown() override {
        host::GetDisplay().SetActive(true);
        if (game_) {
            RemoveTask(game_);
            delete game_;
            game_ = nullptr;
        }
        DemoStart::TearDown();
    }

    std::string Disc() const { return Install() + "/" + tools::kDemoDiscFolder; }
    // The registry file's pseudo CD, as the packed demo names it.
    void PutGameDisc() {
        host::RegistryValue value;
        value.type = host::kRegString;
        for (const auto &[name, text] :
             {std::pair<const char *, std::string>{"Folder", tools::kDemoDiscFolder},
              {"Label", tools::kDemoDiscLabel}}) {
            value.data.assign(text.begin(), text.end());
            value.data.push_back(0);
            ASSERT_TRUE(host::RegistrySetValue("software\\Zarn\\Tamber's Oath\\Pseudo CD", name, value));
        }
        host::ResetDriveTable();
    }
    // Another disc in the drive: a folder holding no game archive, under that label.
    void PutOtherDisc(const std::string &label) {
        const std::string folder = dir_.Path() + "/other";
        fs::create_directories(folder + "/Tracks");
        host::SetPseudoCdDrive(folder, label);
    }
    // A copy of the game's disc, its label right and its archive cut to 1,000 bytes: made while
    // the game's disc is in place, put in the drive when asked.
    void MakeDamagedDisc() {
        const std::string folder = dir_.Path() + "/damaged";
        fs::create_directories(folder);
        fs::copy_file(Disc() + "/TBO_CD.BF", folder + "/TBO_CD.BF");
        fs::resize_file(folder + "/TBO_CD.BF", 1000);
    }
    void PutDamagedDisc() { host::SetPseudoCdDrive(dir_.Path() + "/damaged", tools::kDemoDiscLabel); }
    void Frames(int count) {
        for (int frame = 0; frame < count; ++frame)
            OnFrame(FrameEvent);
    }
    // The window goes and comes back; `whileAway` runs in between.
    template <class Fn> void SwitchAway(Fn whileAway) {
        host::GetDisplay().SetActive(false);
        Frames(2);
        whileAway();
        host::GetDisplay().SetActive(true);
        Frames(2);
    }
    // The disc's archive is open and a voice on it reads.
    bool DiscRead() {
        if (GetDataRootCount() != 2 || !FindChannel(1))
            return false;
        CDataFile voice;
        char byte = 0;
        return voice.Open(kDiscVoice, DF_READ | DF_SHARE_EXCLUSIVE) && voice.Read(&byte, 1);
    }

    CGame *game_ = nullptr;
};

TEST_P(DiscReturn, TheGameGoesOnAndItsDiscIsReadAgainAtTheNextQuestStart) {
    const ReturnCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeDamagedDisc());
    const bool discAway = c.back == Back::NoDisc || c.back == Back::NoDiscThenADamagedOne;
    SwitchAway([&] {
        switch (c.back) {
        case Back::NoDisc:
        case Back::NoDiscThenADamagedOne:
            fs::rename(Disc(), Disc() + " away");
            break;
        case Back::DamagedDisc:
            PutDamagedDisc();
            break;
        case Back::MusicDisc:
            PutOtherDisc("AUDIO_CD");
            break;
        case Back::DiscWithoutTheArchive:
            PutOtherDisc(tools::kDemoDiscLabel);
            break;
        }
    });
    EXPECT_EQ(GetDataRootCount(), 1) << "the disc's archive is let go";
    EXPECT_EQ(FindChannel(1), nullptr);
    ASSERT_NE(FindChannel(0), nullptr);
    Frames(10);
    ASSERT_EQ(FindTask("Game"), game_) << "the game goes on";
    EXPECT_EQ(game_->state, kGamePlay);

    // Put back while the game plays, or given at the question.
    if (discAway)
        fs::rename(Disc() + " away", Disc());
    if (c.back == Back::NoDiscThenADamagedOne) {
        PutDamagedDisc();
        Frames(10);
    }
    CBigFile::CChannel *const disk = FindChannel(0);
    app_test::DiscSwapper swapper({{Disc(), tools::kDemoDiscLabel}});
    RunTask(&swapper, true, false, false);
    EXPECT_TRUE(game_->OnQuestStart(0, 0, 1));
    RemoveTask(&swapper);
    EXPECT_EQ(FindChannel(0), disk) << "the disk's archive is not kept";
    ASSERT_EQ(swapper.questions.size(), c.questions);
    for (const std::string &question : swapper.questions)
        EXPECT_EQ(question.find(kUnreadable) != std::string::npos, c.saysUnreadable) << question;
    EXPECT_TRUE(DiscRead()) << "the disc's archive is not open again";

    // A voice line on the disc plays: its stream reads on through the disc's archive.
    ASSERT_TRUE(OpenSoundStream(0, kDiscVoice, 1, 100, 0, Vec3()));
    ASSERT_TRUE(SoundStreams[0]->Play(false));
    ASSERT_TRUE(TheSoundManager && TheSoundManager->GetHostDevice());
    std::vector<int16_t> heard(4096 * 2, 0);
    for (int mix = 0; mix < 4; ++mix) {
        TheSoundManager->GetHostDevice()->MixInto(heard.data(), 4096);
        SoundStreams[0]->Update(0.0);
        EXPECT_EQ(SoundStreams[0]->State(), kStreamPlaying);
    }
    EXPECT_EQ(BoxLog(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Packed, DiscReturn,
    ::testing::Values(ReturnCase{"DiscOutWhileAwayBackBeforeTheQuest", Back::NoDisc, 0, false},
                      ReturnCase{"MusicDiscPutInWhileAway", Back::MusicDisc, 1, false},
                      ReturnCase{"DiscWithoutTheGamesArchive", Back::DiscWithoutTheArchive, 1, true},
                      ReturnCase{"DamagedDiscPutInWhileAway", Back::DamagedDisc, 1, true},
                      ReturnCase{"DamagedDiscPutInDuringPlay", Back::NoDiscThenADamagedOne, 1, true}),
    [](const ::testing::TestParamInfo<ReturnCase> &info) { return info.param.name; });

} // namespace
} // namespace disc_return
