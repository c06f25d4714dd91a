// Voiced lines and the script stream with the stream channels open on the null device: a voiced
// line lasts as long as its voice on channel 0, a new line cuts the old voice, and the script
// stream plays on channel 1.
#include "adventure/aengine.h"
#include "adventure/dial_infos.h"
#include "entities/objman.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "media/sound_driver.h"
#include "media/sound_stream.h"
#include "media/soundlib/sound_manager.h"
#include "tests/support/demo_world.h"
#include "tests/support/sound_support.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/din_writer.h"
#include "tools/mkdemo.h"
#include "tools/vdq_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class VoicedLines : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        ASSERT_TRUE(sound_support::OpenTestSound(false));
        ASSERT_TRUE(InitSoundStreams());
        engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "Voices\\",
                                             "Streams\\", true, 100);
        std::string error;
        ASSERT_TRUE(tools::WriteDin(root_.Path() + "/lines.din",
                                    {{1, 0, "hello", 0, ""}, {2, 0, "bye", 0, ""}, {3, 0, "", 1, ""}, {4, 0, "absent", 0, ""}}, error))
            << error;
        engine_->DialogTable = std::make_unique<CDialInfos>();
        ASSERT_TRUE(engine_->DialogTable->Load("lines.din"));
        hello_ = PutVdq("Voices/hello.vdq", 22050 * 11 / 2);
        PutVdq("Voices/bye.vdq", 22050);
        PutVdq("Streams/music.vdq", 22050 * 2);
        // The engine handles its requests only while the world shows a camera.
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, tools::kDemoAreaId, -1));
        ASSERT_TRUE(world_->SetTrackerTarget(tools::kDemoHeroId));
        world_->Update();
        ASSERT_TRUE(world_->HasCurrentCamera());
    }
    // The area's own sounds silenced, so that the voices are heard alone.
    void Alone() {
        for (int32_t sound = 0; sound < 32; ++sound)
            world_->decMan->SetDecorSoundEnabled(sound, false);
        world_->Update();
        Play(0.1);
    }
    void TearDown() override {
        engine_.reset();
        sound_support::CloseTestSound();
        DemoWorldTest::TearDown();
    }
    // Writes the voice and gives what it decodes to.
    std::vector<int16_t> PutVdq(const std::string &name, size_t frames) {
        std::vector<int16_t> samples(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[i] = int16_t(6000 * std::sin(double(i) * 0.05));
        std::vector<int16_t> decoded;
        root_.Put(name, tools::EncodeVdq(samples, false, 22050, &decoded));
        return decoded;
    }
    // One game frame: the clock, the streams, then the engine.
    void Step(double seconds = 0.1) {
        now_ += seconds;
        UpdateSoundStreams();
        engine_->Update();
    }
    void Line(int32_t number) {
        engine_->EventServer.Requests.Insert(new CAdvRequest(ReqVoiceLine, number, 0xFFFFFF, 1));
        Step();
    }
    void Play(double seconds) { sound_support::MixTestSound(size_t(seconds * 22050)); }
    // The left channel of the next frames of output.
    static std::vector<int16_t> Heard(size_t frames) {
        const std::vector<int16_t> stereo = sound_support::MixTestSound(frames);
        std::vector<int16_t> left;
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }
    // A sound paused mid-play fades out over a few milliseconds of output.
    static void MixTheFade() { sound_support::MixTestSound(22050 * 6 / 1000); }

    std::unique_ptr<CAEngine> engine_;
    std::vector<int16_t> hello_;
};

// The engine's clock held a second into a line: its voice is silent however long the hold lasts
// (longer than the line), and once the clock runs again the line goes on and speaks its rest.
TEST_F(VoicedLines, AHeldLineWaitsSilentThenSpeaksItsRestAndEndsWithIt) {
    Alone();
    Line(1);
    std::vector<int16_t> heard = Heard(22050);
    engine_->PauseClock();
    MixTheFade();
    EXPECT_EQ(Heard(22050 * 8), std::vector<int16_t>(22050 * 8, 0));
    UpdateSoundStreams();
    engine_->ResumeClock();
    Step();
    EXPECT_EQ(engine_->VoiceLine, 1) << "the line goes on after the hold";
    EXPECT_TRUE(CAEngine::VoicePlaying());
    const std::vector<int16_t> rest = Heard(hello_.size() - heard.size() + 2205);
    heard.insert(heard.end(), rest.begin(), rest.end());
    std::vector<int16_t> expected = hello_;
    expected.resize(heard.size(), 0);
    EXPECT_EQ(heard, expected);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(engine_->VoiceLine, kAdvNone) << "over with its voice";
}

// A held line ended by force (an area change, a chapter's close) or with its engine leaves no
// voice behind to be played again.
TEST_F(VoicedLines, AHeldVoiceGoesWithItsLineOrItsEngine) {
    Alone();
    for (const bool engineDeleted : {false, true}) {
        SCOPED_TRACE(engineDeleted ? "engine deleted" : "line ended by force");
        if (!engine_) {
            engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "Voices\\",
                                                 "Streams\\", true, 100);
            engine_->DialogTable = std::make_unique<CDialInfos>();
            ASSERT_TRUE(engine_->DialogTable->Load("lines.din"));
        }
        Line(1);
        Play(0.5);
        engine_->PauseClock();
        ASSERT_EQ(TheSoundManager->GetStreamCount(), 1u);
        if (engineDeleted)
            engine_.reset();
        else
            engine_->EndVoiceLine(true);
        EXPECT_EQ(SoundStreams[0], nullptr);
        EXPECT_EQ(TheSoundManager->GetStreamCount(), 0u);
        MixTheFade();
        EXPECT_EQ(Heard(22050), std::vector<int16_t>(22050, 0));
        if (engine_)
            engine_->ResumeClock();
    }
}

// Another engine speaks while this one is held (the journal replays a scene over the game): the
// held voice makes way in the voice channel, and comes back to speak its rest once the other is
// gone, whatever the other left in the channel.
TEST_F(VoicedLines, AHeldVoiceMakesWayForAnotherEngineAndComesBack) {
    Alone();
    Line(1);
    std::vector<int16_t> heard = Heard(22050);
    engine_->PauseClock();
    engine_->SetVoiceAside();
    EXPECT_EQ(SoundStreams[0], nullptr);
    MixTheFade();
    {
        CAEngine other(world_.get(), Folder("Scenario").c_str(), "", "Voices\\", "Streams\\", true, 100);
        other.DialogTable = std::make_unique<CDialInfos>();
        ASSERT_TRUE(other.DialogTable->Load("lines.din"));
        // Untimed: its voice outlives its engine.
        other.EventServer.Requests.Insert(new CAdvRequest(ReqVoiceLine, 2, 0xFFFFFF, 0));
        other.Update();
        ASSERT_NE(SoundStreams[0], nullptr);
        EXPECT_STREQ(SoundStreams[0]->path.Text(), "Voices\\bye.vdq");
        EXPECT_NE(Heard(11025), std::vector<int16_t>(11025, 0)) << "the other's voice";
    }
    engine_->TakeVoiceBack();
    MixTheFade();
    ASSERT_NE(SoundStreams[0], nullptr);
    EXPECT_STREQ(SoundStreams[0]->path.Text(), "Voices\\hello.vdq");
    EXPECT_EQ(TheSoundManager->GetStreamCount(), 1u) << "what the other left is gone";
    EXPECT_EQ(Heard(2205), std::vector<int16_t>(2205, 0)) << "still held";
    engine_->ResumeClock();
    const std::vector<int16_t> rest = Heard(hello_.size() - heard.size() + 2205);
    heard.insert(heard.end(), rest.begin(), rest.end());
    std::vector<int16_t> expected = hello_;
    expected.resize(heard.size(), 0);
    EXPECT_EQ(heard, expected);
}

TEST_F(VoicedLines, AVoicedLineEndsWithItsVoiceEvenAfterFiveSeconds) {
    Line(1);
    ASSERT_NE(SoundStreams[0], nullptr);
    EXPECT_FALSE(engine_->LineWithoutVoice);
    EXPECT_TRUE(CAEngine::VoicePlaying());
    Play(5.2);
    Step(5.2);
    Step();
    EXPECT_EQ(engine_->VoiceLine, 1) << "the voice still plays after five seconds";
    Play(0.5);
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_FALSE(CAEngine::VoicePlaying());
    EXPECT_EQ(engine_->VoiceLine, kAdvNone);
    EXPECT_EQ(engine_->TimedLine, kAdvNone);
}

// A voice file that is not there: the line is shown as long as a line without voice, timed by
// the engine or waited on by a forced scene.
TEST_F(VoicedLines, ALineWhoseVoiceCannotPlayLastsAsALineWithoutVoice) {
    Line(4);
    EXPECT_TRUE(engine_->LineWithoutVoice);
    EXPECT_EQ(SoundStreams[0], nullptr) << "no stream is left waiting to be played";
    EXPECT_TRUE(engine_->LineGoesOn());
    Step(4.8);
    EXPECT_EQ(engine_->VoiceLine, 4) << "gone before its five seconds";
    EXPECT_TRUE(engine_->LineGoesOn());
    Step(0.3);
    EXPECT_FALSE(engine_->LineGoesOn());
    Step();
    EXPECT_EQ(engine_->VoiceLine, kAdvNone);
    EXPECT_EQ(engine_->TimedLine, kAdvNone);
}

TEST_F(VoicedLines, ANewLineCutsTheOldVoice) {
    Line(1);
    Play(0.3);
    ASSERT_TRUE(CAEngine::VoicePlaying());
    Line(2);
    ASSERT_NE(SoundStreams[0], nullptr);
    EXPECT_STREQ(SoundStreams[0]->path.Text(), "Voices\\bye.vdq");
    EXPECT_TRUE(CAEngine::VoicePlaying());
    EXPECT_EQ(TheSoundManager->GetStreamCount(), 1u) << "the old voice's stream is released";
    Line(3);
    EXPECT_TRUE(engine_->LineWithoutVoice);
    EXPECT_FALSE(CAEngine::VoicePlaying());
    EXPECT_EQ(TheSoundManager->GetStreamCount(), 0u);
}

TEST_F(VoicedLines, TheScriptStreamPlaysOnChannelOneWhileStreamingSaysSo) {
    EXPECT_FALSE(engine_->ScriptStreamPlaying());
    int32_t volume = -1;
    EXPECT_FALSE(engine_->GetScriptStreamVolume(volume)) << "nothing plays";
    EXPECT_FALSE(engine_->StopScriptStream(false));
    ASSERT_TRUE(engine_->PlayScriptStream("music", 80));
    EXPECT_TRUE(engine_->ScriptStreamPlaying());
    ASSERT_TRUE(engine_->GetScriptStreamVolume(volume));
    EXPECT_EQ(volume, 80);
    EXPECT_TRUE(engine_->SetScriptStreamVolume(30, false));
    ASSERT_TRUE(engine_->GetScriptStreamVolume(volume));
    EXPECT_EQ(volume, 30);
    Play(2.1);
    UpdateSoundStreams();
    EXPECT_FALSE(engine_->ScriptStreamPlaying()) << "played once, then ready";
    EXPECT_FALSE(engine_->PlayScriptStream("absent", 80));
    EXPECT_TRUE(engine_->DeleteScriptStream());
    EXPECT_EQ(SoundStreams[1], nullptr);
}

} // namespace
