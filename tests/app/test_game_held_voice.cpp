// The line being said is the game's time: under every holder its voice waits silent, and once the
// last holder lets go it speaks its rest, with its subtitle shown until it ends, as it would have
// without the hold. The journal's replay speaks in its own world's time the same way: a long window
// switch during it changes nothing of the replay after the return.
#include "adventure/aengine.h"
#include "adventure/dialogs/sub_dial.h"
#include "app/game.h"
#include "docdb/int_base_jeu.h"
#include "framework/errors.h"
#include "held_game_fixture.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/message_box.h"
#include "host/options.h"
#include "media/sound_driver.h"
#include "tools/vdq_writer.h"
#include "tools/wav_writer.h"
#include "ui/menu_jeu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace held_voice {
namespace {

namespace fs = std::filesystem;
using app_test::kFrameSeconds;

constexpr size_t kRate = 22050;
// Every voice the tests write lasts two seconds.
constexpr size_t kVoiceFrames = kRate * 2;
// A sound paused mid-play fades out over a few milliseconds of output.
constexpr size_t kFadeFrames = kRate * 6 / 1000;

// The courtyard's line the game says, and the companion's welcome the journal replays.
constexpr int32_t kLine = 5;
constexpr const char *kLineVoice = "Q00C01_05.vdq";
constexpr const char *kWelcomeVoices[] = {"Q00C01_02.vdq", "Q00C01_03.vdq"};
constexpr int32_t kWelcomeEntry = 3;

// How a voice that starts at a place of the mix is heard: the frames said from its start on, and
// where the rest is heard again after a gap (the mix's end when it never is).
struct Heard {
    size_t said = 0;
    size_t resumed = 0;
};

// The game on the demo with voices of its own, whose mix the device keeps on the test's clock.
class VoicedGame : public app_test::HeldGame {
public:
    void Step() { Frame(); }
    void Steps(int count) { Frames(count); }
    void ReadFor(double seconds) { now_ += seconds; }
    CGame &Game() { return *game_; }
    void CloseJournal() { ASSERT_NO_FATAL_FAILURE(LetGo(app_test::Hold::Journal)); }

protected:
    void ChangeInstallation() override {
        // The device mixes on the test's clock from the first reading of it on.
        now_ = host::PeekClockSeconds();
        host::GetOptions().soundOut = dir_.Path() + "/mix.wav";
        // The worlds' own sounds (the decor's loops, the people's steps and breath) silent, so that
        // the voices are heard alone.
        for (const char *folder : {"Modules", "Objets"})
            for (const auto &file : fs::recursive_directory_iterator(fs::path(Install()) / folder))
                if (file.path().extension() == ".wav")
                    std::ofstream(file.path(), std::ios::binary | std::ios::trunc)
                        << tools::EncodeWav16(tools::WavFormat{}, std::vector<int16_t>(kRate / 2, 0));
        std::vector<std::string> names = {kLineVoice};
        names.insert(names.end(), std::begin(kWelcomeVoices), std::end(kWelcomeVoices));
        double pitch = 0.043;
        for (const std::string &name : names) {
            std::vector<int16_t> tone(kVoiceFrames);
            for (size_t i = 0; i < tone.size(); ++i)
                tone[i] = int16_t(5000 + 7000.0 * std::sin(double(i) * pitch) +
                                  3000.0 * std::sin(double(i) * 0.0017));
            pitch += 0.011;
            int found = 0;
            for (const auto &file : fs::recursive_directory_iterator(Install())) {
                if (file.path().filename() != name)
                    continue;
                ++found;
                std::vector<int16_t> &decoded = voices_[name];
                decoded.clear();
                std::ofstream(file.path(), std::ios::binary)
                    << tools::EncodeVdq(tone, false, kRate, &decoded);
            }
            ASSERT_EQ(found, 1) << name;
        }
    }
    // The smaller display: the pictures are not what is measured.
    int Width() const override { return 640; }
    int Height() const override { return 480; }
    void TearDown() override {
        host::SetBoxShownHook({});
        host::GetDisplay().SetActive(true);
        HeldGame::TearDown();
    }

    // Past the area's fade and the scene's opening lines.
    void Quiet() {
        for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
            Frame();
        ASSERT_EQ(game_->areaFadeRunning, 0);
        int quiet = 0;
        for (int frame = 0; frame < 1000 && quiet < 10; ++frame) {
            Frame();
            quiet = game_->engine->VoiceLine == kAdvNone ? quiet + 1 : 0;
        }
        ASSERT_EQ(quiet, 10);
    }
    // The mix the device kept, left channel; the game ends.
    std::vector<int16_t> Mix() {
        EndGame();
        ShutdownSound();
        std::ifstream in(dir_.Path() + "/mix.wav", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> left;
        for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
            left.push_back(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
        return left;
    }
    // Where the voice's frames from `voiceAt` on are heard in the mix, from `from` on.
    static size_t Find(const std::vector<int16_t> &mix, size_t from, const std::vector<int16_t> &voice,
                       size_t voiceAt) {
        constexpr size_t kPattern = 256;
        const auto start = voice.begin() + long(voiceAt);
        const auto found = std::search(mix.begin() + long(std::min(from, mix.size())), mix.end(), start,
                                       start + long(std::min(kPattern, voice.size() - voiceAt)));
        return size_t(found - mix.begin());
    }
    // Where the voice starts to be heard each time, in order.
    static std::vector<size_t> Starts(const std::vector<int16_t> &mix, const std::vector<int16_t> &voice) {
        std::vector<size_t> starts;
        for (size_t at = Find(mix, 0, voice, 0); at < mix.size(); at = Find(mix, at + 1, voice, 0))
            starts.push_back(at);
        return starts;
    }
    static Heard Follow(const std::vector<int16_t> &mix, size_t start, const std::vector<int16_t> &voice) {
        Heard heard;
        while (heard.said < voice.size() && start + heard.said < mix.size() &&
               mix[start + heard.said] == voice[heard.said])
            ++heard.said;
        heard.resumed =
            heard.said < voice.size() ? Find(mix, start + heard.said, voice, heard.said) : mix.size();
        return heard;
    }
    // True when the rest of the voice is heard whole from where it resumed.
    static bool RestHeard(const std::vector<int16_t> &mix, const Heard &heard,
                          const std::vector<int16_t> &voice) {
        return heard.resumed + voice.size() - heard.said <= mix.size() &&
               std::equal(voice.begin() + long(heard.said), voice.end(), mix.begin() + long(heard.resumed));
    }

    std::map<std::string, std::vector<int16_t>> voices_;
};

// The journal's entry of the companion's welcome (dialog 2's RETOUR entry 1: the hero's line, then
// the companion's), written as the game writes it, and its scene asked for in the open journal.
void RequestWelcome(CGame &game) {
    game.engine->AddJournalInfo(kWelcomeEntry, 2, (kDialRetour << 16) | 1, false, false);
    game.FeedJournal();
    ASSERT_TRUE(game.journal->RequestSceneReplay(kWelcomeEntry + (game.engine->Quest + 10) * 100));
}

// ---- the game's line under each holder ----

// How far into the line the hold comes, and how long the game is held at least.
constexpr int kFramesBeforeTheHold = 10;
constexpr double kHeldSeconds = 2.0;

// A menu the player reads for a while, then leaves to go on playing.
class MenuRead : public CMenuJeu {
public:
    explicit MenuRead(std::function<void()> reading) : CMenuJeu(1, false), reading_(std::move(reading)) {}
    int32_t Run(int32_t, int32_t) override {
        reading_();
        return kEntryResume;
    }

private:
    std::function<void()> reading_;
};

struct HolderCase {
    const char *name;
    // Holds the game for at least kHeldSeconds of the clock and lets it go again.
    std::function<void(class HeldLine &)> hold;
    // A scene the journal replays speaks its own lines while the game's line waits.
    bool replaySpeaks = false;
};

void PrintTo(const HolderCase &c, std::ostream *out) {
    *out << c.name;
}

class HeldLine : public VoicedGame, public ::testing::WithParamInterface<HolderCase> {
public:
    void HeldFrames() { Steps(int(kHeldSeconds / kFrameSeconds)); }

protected:
    bool SubtitleShown() const {
        CWStr text;
        uint32_t colour = 0;
        return game_->engine->VoiceLine == kLine && game_->engine->GetSubtitle(text, colour);
    }
    // Says the line, holding the game while it is said when asked: the frames its subtitle shows
    // while the game runs (the hold's excluded), and those of them after the hold.
    void Say(bool held, int &shown, int &shownAfter) {
        shown = shownAfter = 0;
        game_->engine->QueueDialogLine(kLine);
        Frame();
        ASSERT_TRUE(SubtitleShown());
        ASSERT_FALSE(game_->engine->LineWithoutVoice);
        for (int frame = 0; frame < kFramesBeforeTheHold; ++frame) {
            shown += SubtitleShown();
            Frame();
        }
        if (held) {
            GetParam().hold(*this);
            ASSERT_EQ(game_->holders, 0u);
        }
        for (int frame = 0; frame < 200 && SubtitleShown(); ++frame) {
            ++shown;
            shownAfter += held;
            Frame();
        }
        EXPECT_FALSE(SubtitleShown());
    }
};

TEST_P(HeldLine, WaitsSilentUnderTheHoldThenSaysItsRestWithItsSubtitle) {
    ASSERT_NO_FATAL_FAILURE(Quiet());
    int free = 0, freeAfter = 0;
    ASSERT_NO_FATAL_FAILURE(Say(false, free, freeAfter));
    int shown = 0, shownAfter = 0;
    ASSERT_NO_FATAL_FAILURE(Say(true, shown, shownAfter));
    // The line is shown as long as it takes to be said, the hold aside, whatever the hold took.
    EXPECT_NEAR(shown, free, 1) << "frames shown while the game ran";
    EXPECT_GE(shownAfter, free - kFramesBeforeTheHold - 3) << "frames shown after the hold";
    EXPECT_EQ(BoxLog().find("Error"), std::string::npos) << BoxLog();

    const std::vector<int16_t> mix = Mix();
    const std::vector<int16_t> &voice = voices_[kLineVoice];
    // The scene's own opening line may have said it before.
    const std::vector<size_t> starts = Starts(mix, voice);
    ASSERT_GE(starts.size(), 2u);
    // Said without a hold: the whole voice.
    const size_t first = starts[starts.size() - 2];
    EXPECT_EQ(Follow(mix, first, voice).said, kVoiceFrames);
    // Said again, held part of the way: what was said before the hold, then silence (a few
    // milliseconds of fade aside), then the rest of the voice to its end.
    const size_t second = starts.back();
    const Heard heard = Follow(mix, second, voice);
    ASSERT_LT(heard.said, kVoiceFrames) << "the voice went on under the hold";
    EXPECT_GE(heard.said, size_t(kFramesBeforeTheHold * kFrameSeconds * kRate));
    ASSERT_LT(heard.resumed, mix.size()) << "the rest of the voice is never heard";
    const size_t paused = second + heard.said;
    EXPECT_GE(heard.resumed - paused, size_t(kHeldSeconds * kRate) - 2) << "the hold's length";
    EXPECT_TRUE(RestHeard(mix, heard, voice)) << "the rest of the voice";
    const bool silent =
        std::all_of(mix.begin() + long(paused + kFadeFrames), mix.begin() + long(heard.resumed),
                    [](int16_t sample) { return sample == 0; });
    EXPECT_EQ(silent, !GetParam().replaySpeaks) << "under the hold (the replay's lines aside)";
}

const HolderCase kHolders[] = {
    {"ThePauseKey",
     [](HeldLine &test) {
         app_test::PlayerKey(kGameKeyErase);
         test.HeldFrames();
         app_test::PlayerKey(kGameKeyErase);
     }},
    {"TheMenu",
     [](HeldLine &test) {
         MenuRead menu([&test] { test.ReadFor(kHeldSeconds); });
         test.Game().RunGameMenu(&menu);
     }},
    {"AWindowSwitch",
     [](HeldLine &test) {
         host::GetDisplay().SetActive(false);
         test.HeldFrames();
         host::GetDisplay().SetActive(true);
         // The return is taken at the next frame's start.
         test.Step();
     }},
    {"ADesktopBox",
     [](HeldLine &test) {
         host::SetBoxShownHook([&test](const std::string &) { test.ReadFor(kHeldSeconds); });
         WarningBox("A warning over the line.");
         host::SetBoxShownHook({});
     }},
    {"TheJournal",
     [](HeldLine &test) {
         test.Game().OpenJournal();
         test.HeldFrames();
         test.CloseJournal();
     }},
    // The companion's welcome replayed: its two lines speak in the voice channel meanwhile.
    {"AReplayInTheJournal",
     [](HeldLine &test) {
         CGame &game = test.Game();
         game.OpenJournal();
         ASSERT_NO_FATAL_FAILURE(RequestWelcome(game));
         test.HeldFrames();
         ASSERT_EQ(game.state, kGameReplay);
         for (int frame = 0; frame < 400 && game.state == kGameReplay; ++frame)
             test.Step();
         test.CloseJournal();
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Holders, HeldLine, ::testing::ValuesIn(kHolders),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the journal's replay and a long window switch ----

// The welcome replayed once as it is and once with the window away part of the way through its
// first line: for as long as the window is away (longer than a line, or than the whole scene), the
// replay's world, its clocks and its voice wait; after the return the replay plays on to its end as
// the one without the switch did.
class ReplayUnderALongSwitch : public VoicedGame, public ::testing::WithParamInterface<int> {
protected:
    // The frames the replay runs, the window's time away aside.
    int Replay(int awayFrames) {
        game_->OpenJournal();
        EXPECT_NO_FATAL_FAILURE(RequestWelcome(*game_));
        Frame();
        EXPECT_EQ(game_->state, kGameReplay) << BoxLog();
        int running = 1;
        for (int frame = 0; frame < 10; ++frame, ++running)
            Frame();
        if (awayFrames > 0) {
            host::GetDisplay().SetActive(false);
            Frames(awayFrames);
            EXPECT_EQ(game_->state, kGameReplay) << "over while the window was away";
            host::GetDisplay().SetActive(true);
        }
        for (int frame = 0; frame < 400 && game_->state == kGameReplay; ++frame, ++running)
            Frame();
        EXPECT_EQ(game_->state, kGameJournal);
        EXPECT_NO_FATAL_FAILURE(CloseJournal());
        return running;
    }
};

TEST_P(ReplayUnderALongSwitch, TheReplayAfterTheReturnEqualsTheReplayWithoutTheSwitchToItsEnd) {
    const int awayFrames = GetParam();
    ASSERT_NO_FATAL_FAILURE(Quiet());
    const int without = Replay(0);
    const int switched = Replay(awayFrames);
    EXPECT_EQ(switched, without) << "frames the replay ran";
    EXPECT_EQ(BoxLog(), "");

    const std::vector<int16_t> mix = Mix();
    const std::vector<int16_t> &hero = voices_[kWelcomeVoices[0]];
    const std::vector<int16_t> &companion = voices_[kWelcomeVoices[1]];
    const std::vector<size_t> heroStarts = Starts(mix, hero);
    const std::vector<size_t> companionStarts = Starts(mix, companion);
    ASSERT_EQ(heroStarts.size(), 2u);
    ASSERT_EQ(companionStarts.size(), 2u);
    // Without the switch: both lines whole, one after the other.
    EXPECT_EQ(Follow(mix, heroStarts[0], hero).said, kVoiceFrames);
    EXPECT_EQ(Follow(mix, companionStarts[0], companion).said, kVoiceFrames);
    // With it: the hero's line stops while the window is away and says its rest after the return;
    // the companion's follows it as it did.
    const Heard heard = Follow(mix, heroStarts[1], hero);
    ASSERT_LT(heard.said, kVoiceFrames) << "the voice went on while the window was away";
    ASSERT_LT(heard.resumed, mix.size()) << "the rest of the line is never heard";
    const size_t paused = heroStarts[1] + heard.said;
    EXPECT_GE(heard.resumed - paused, size_t(awayFrames * kFrameSeconds * kRate) - 2);
    EXPECT_TRUE(std::all_of(mix.begin() + long(paused + kFadeFrames), mix.begin() + long(heard.resumed),
                            [](int16_t sample) { return sample == 0; }))
        << "silent while the window is away";
    EXPECT_TRUE(RestHeard(mix, heard, hero));
    EXPECT_EQ(companionStarts[1] - (heard.resumed + kVoiceFrames - heard.said),
              companionStarts[0] - (heroStarts[0] + kVoiceFrames))
        << "the companion answers as soon after the hero as without the switch";
    EXPECT_EQ(Follow(mix, companionStarts[1], companion).said, kVoiceFrames);
}

// Two seconds away, as a player who looks at another window; and longer than the whole scene.
INSTANTIATE_TEST_SUITE_P(Away, ReplayUnderALongSwitch, ::testing::Values(40, 200),
                         [](const auto &info) { return std::to_string(info.param) + "Frames"; });

} // namespace
} // namespace held_voice
