// The stream channels' tracks over .vdq files, their fades, and the music task.
#include "host/clock.h"
#include "media/music_task.h"
#include "media/sound_driver.h"
#include "media/sound_stream.h"
#include "media/soundlib/sound_manager.h"
#include "sound_fixture.h"
#include "tools/vdq_writer.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

constexpr size_t kRingFrames = 32 * 690;

std::vector<int16_t> Tone(size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = int16_t(9000 * std::sin(double(i) * 0.031) + 4000 * std::sin(double(i) * 0.0021));
    return out;
}

std::vector<int16_t> Left(const std::vector<int16_t> &stereo) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

class SoundTracks : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        OpenDriver(false);
        ASSERT_TRUE(InitSoundStreams());
    }
    void TearDown() override {
        // A test that stopped early leaves no clock reading a variable that is gone.
        host::SetTestClock({});
        CloseSoundStreams();
        SoundFixture::TearDown();
    }
    // Writes a mono 22050 Hz file and gives what it decodes to.
    std::vector<int16_t> PutVdq(const std::string &name, size_t frames) {
        std::vector<int16_t> decoded;
        dir_.Put(name, tools::EncodeVdq(Tone(frames), false, 22050, &decoded));
        return decoded;
    }
};

TEST_F(SoundTracks, TrackPlaysItsFileExactlyThenIsReadyAgain) {
    const std::vector<int16_t> decoded = PutVdq("Voices/long.vdq", kRingFrames * 5 / 2);
    ASSERT_TRUE(OpenSoundStream(0, "Voices\\long.vdq", 1, 100, 0, Vec3()));
    CSndStream *track = SoundStreams[0];
    EXPECT_EQ(track->State(), kStreamReady);
    ASSERT_TRUE(track->Play(false));
    EXPECT_FALSE(track->Play(false)) << "already playing";
    const std::vector<int16_t> heard = Left(Mix(kRingFrames * 3));
    std::vector<int16_t> expected = decoded;
    expected.resize(heard.size(), 0);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(track->PlayCount(), 0);
    track->Update(0.0);
    EXPECT_EQ(track->State(), kStreamReady);
    EXPECT_EQ(track->LibraryStream(), nullptr);
    EXPECT_EQ(M()->GetStreamCount(), 0u);
}

TEST_F(SoundTracks, PlayCountZeroRepeatsTheDataBackToBack) {
    const std::vector<int16_t> decoded = PutVdq("Music/loop.vdq", kRingFrames + 777);
    ASSERT_TRUE(OpenSoundStream(1, "Music\\loop.vdq", 0, 100, 0, Vec3()));
    ASSERT_TRUE(SoundStreams[1]->Play(false));
    const std::vector<int16_t> heard = Left(Mix(decoded.size() * 3));
    std::vector<int16_t> expected;
    for (int pass = 0; pass < 3; ++pass)
        expected.insert(expected.end(), decoded.begin(), decoded.end());
    EXPECT_EQ(heard, expected);
    SoundStreams[1]->Update(0.0);
    EXPECT_EQ(SoundStreams[1]->State(), kStreamPlaying);
}

TEST_F(SoundTracks, FadeOutFrom80FallsBy25EveryHalfSecondAndStopsAtZero) {
    PutVdq("Music/fade.vdq", kRingFrames * 4);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\fade.vdq", 0, 80, 0, Vec3()));
    CSndStream *track = SoundStreams[0];
    ASSERT_TRUE(track->Play(false));
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 80.0f);
    ASSERT_TRUE(track->Stop(true));
    for (const float expected : {55.0f, 30.0f, 5.0f}) {
        track->Update(0.5);
        EXPECT_FLOAT_EQ(track->CurrentVolume(), expected);
        EXPECT_EQ(track->State(), kStreamPlaying) << "plays on during its fade";
    }
    track->Update(0.5);
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 0.0f);
    EXPECT_EQ(track->State(), kStreamReady);
    EXPECT_EQ(M()->GetStreamCount(), 0u);
}

TEST_F(SoundTracks, PlayWithFadeInOnAPausedTrackResumesFromZero) {
    PutVdq("Music/pause.vdq", kRingFrames * 2);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\pause.vdq", 0, 100, 0, Vec3()));
    CSndStream *track = SoundStreams[0];
    ASSERT_TRUE(track->Play(false));
    Mix(1000);
    ASSERT_TRUE(track->Pause(false));
    EXPECT_EQ(track->State(), kStreamPaused);
    EXPECT_FALSE(track->Stop(false)) << "a paused track is not stopped";
    MixTheFade();
    const std::vector<int16_t> silent = Mix(500);
    EXPECT_EQ(silent, std::vector<int16_t>(1000, 0));
    ASSERT_TRUE(track->Play(true));
    EXPECT_EQ(track->State(), kStreamPlaying);
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 0.0f);
    EXPECT_EQ(track->LibraryStream()->ring->buffer->Volume(), host::kSoundSilence);
    track->Update(1.0);
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 50.0f);
    track->Update(1.5);
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 100.0f);
    EXPECT_EQ(track->pending, kStreamPendingNone);
}

// A track the length of two and a half rings streams; one of half a ring plays as a whole sound.
constexpr struct {
    const char *name;
    size_t frames;
} kTrackLengths[] = {
    {"streamed through the ring", kRingFrames * 5 / 2},
    {"played whole", kRingFrames / 2},
};

// Paused, the track is silent however long it waits; played again, it goes on with the very next
// sample, to the end of its data.
TEST_F(SoundTracks, APausedTrackPlaysItsRestFromWhereItStopped) {
    for (const auto &length : kTrackLengths) {
        SCOPED_TRACE(length.name);
        const std::vector<int16_t> decoded = PutVdq("Voices/line.vdq", length.frames);
        ASSERT_TRUE(OpenSoundStream(0, "Voices\\line.vdq", 1, 100, 0, Vec3()));
        CSndStream *track = SoundStreams[0];
        ASSERT_TRUE(track->Play(false));
        const size_t before = decoded.size() / 3;
        std::vector<int16_t> heard = Left(Mix(before));
        ASSERT_TRUE(track->Pause(false));
        MixTheFade();
        EXPECT_EQ(Left(Mix(kRingFrames * 2)), std::vector<int16_t>(kRingFrames * 2, 0));
        track->Update(2.0);
        EXPECT_EQ(track->State(), kStreamPaused);
        ASSERT_TRUE(track->Play(false));
        const std::vector<int16_t> rest = Left(Mix(decoded.size() - before + 1000));
        heard.insert(heard.end(), rest.begin(), rest.end());
        std::vector<int16_t> expected = decoded;
        expected.resize(heard.size(), 0);
        EXPECT_EQ(heard, expected);
        track->Update(0.0);
        EXPECT_EQ(track->State(), kStreamReady);
    }
}

// A track whose sound has run out before its update saw it is over: a pause does not keep it, so
// that nothing plays its data again.
TEST_F(SoundTracks, ATrackWhoseSoundRanOutIsOverNotPaused) {
    for (const auto &length : kTrackLengths) {
        SCOPED_TRACE(length.name);
        const std::vector<int16_t> decoded = PutVdq("Voices/line.vdq", length.frames);
        ASSERT_TRUE(OpenSoundStream(0, "Voices\\line.vdq", 1, 100, 0, Vec3()));
        CSndStream *track = SoundStreams[0];
        ASSERT_TRUE(track->Play(false));
        Mix(decoded.size() + 1000);
        ASSERT_EQ(track->State(), kStreamPlaying) << "not updated yet";
        EXPECT_FALSE(track->Pause(false));
        EXPECT_EQ(track->State(), kStreamReady);
        EXPECT_EQ(track->LibraryStream(), nullptr);
        EXPECT_EQ(M()->GetStreamCount(), 0u);
        EXPECT_EQ(Left(Mix(kRingFrames)), std::vector<int16_t>(kRingFrames, 0));
    }
}

TEST_F(SoundTracks, StreamingOffOpensNoTrack) {
    CloseSoundStreams();
    EXPECT_FALSE(OpenSoundStream(0, "Music\\x.vdq", 1, 100, 0, Vec3()));
    EXPECT_EQ(SoundStreams[0], nullptr);
    EXPECT_FALSE(UpdateSoundStreams());
}

// A damaged file fails at Play and leaves the track ready: cut at every length, a wrong magic, a
// sample count the data cannot hold.
TEST_F(SoundTracks, DamagedFileFailsAtPlayAndTheTrackStaysReady) {
    const std::string good = tools::EncodeVdq(Tone(kRingFrames + 10), false, 22050);
    std::vector<std::string> files;
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 97 + 1)
        files.push_back(good.substr(0, cut));
    files.push_back(good.substr(0, good.size() - 1));
    files.push_back("ZARN_VDX" + good.substr(8));
    files.push_back(tools::VdqHeaderBytes(0x3FFFFFFF, 22050, true) + good.substr(32));
    files.push_back(tools::VdqHeaderBytes(-5, 22050, false) + good.substr(32));
    for (const std::string &bytes : files) {
        dir_.Put("Music/bad.vdq", bytes);
        ASSERT_TRUE(OpenSoundStream(0, "Music\\bad.vdq", 1, 100, 0, Vec3()));
        EXPECT_FALSE(SoundStreams[0]->Play(false)) << bytes.size();
        EXPECT_EQ(SoundStreams[0]->State(), kStreamReady);
    }
    EXPECT_EQ(M()->GetStreamCount(), 0u);
    EXPECT_EQ(Device()->BufferCount(), 0u);
}

TEST_F(SoundTracks, PositionedTrackOnA2DDriverPlaysAsAPlainTrack) {
    PutVdq("Sounds/wind.vdq", kRingFrames * 2);
    ASSERT_TRUE(OpenSoundStream(1, "Sounds\\wind.vdq", 0, 100, kStreamPositioned, Vec3(1.0f, 2.0f, 3.0f)));
    auto *track = dynamic_cast<CSndStream3D *>(SoundStreams[1]);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->Record(), nullptr);
    EXPECT_FALSE(track->SetPosition(Vec3(), true));
    EXPECT_TRUE(track->Play(false));
    EXPECT_NE(Left(Mix(2000)), std::vector<int16_t>(2000, 0));
}

TEST_F(SoundTracks, ClosingTheChannelsOrTheSoundMidPlayEndsCleanly) {
    PutVdq("Music/a.vdq", kRingFrames * 3);
    PutVdq("Music/b.vdq", kRingFrames * 3);
    for (const bool shutdown : {false, true}) {
        ASSERT_TRUE(OpenSoundStream(0, "Music\\a.vdq", 0, 100, 0, Vec3()));
        ASSERT_TRUE(OpenSoundStream(1, "Music\\b.vdq", 1, 100, 0, Vec3()));
        ASSERT_TRUE(SoundStreams[0]->Play(false));
        ASSERT_TRUE(SoundStreams[1]->Play(false));
        SoundStreams[1]->Pause(false);
        Mix(kRingFrames / 3);
        if (shutdown) {
            ShutdownSound();
            EXPECT_EQ(TheSoundManager, nullptr);
        } else {
            EXPECT_TRUE(CloseSoundStreams());
            EXPECT_EQ(M()->GetStreamCount(), 0u);
            EXPECT_EQ(Device()->BufferCount(), 0u);
            ASSERT_TRUE(InitSoundStreams());
        }
        EXPECT_EQ(SoundStreams[0], nullptr);
        EXPECT_EQ(SoundStreams[1], nullptr);
    }
}

// A positioned track on a 3D driver streams through a 3D ring (positioned by the device, or by
// the library in software 3D) and follows its position.
TEST_F(SoundTracks, PositionedTrackOnA3DDriverStreamsIn3D) {
    PutVdq("Sounds/wind.vdq", kRingFrames * 2);
    for (const bool hardware : {true, false}) {
        CloseSoundStreams();
        CloseDriver();
        ASSERT_TRUE(sound_support::OpenTestSound(true, hardware));
        ASSERT_TRUE(InitSoundStreams());
        ASSERT_TRUE(OpenSoundStream(1, "Sounds\\wind.vdq", 1, 100, kStreamPositioned, Vec3(-3.0f, 0.0f, 0.0f)));
        auto *track = dynamic_cast<CSndStream3D *>(SoundStreams[1]);
        ASSERT_NE(track, nullptr);
        ASSERT_NE(track->Record(), nullptr);
        ASSERT_TRUE(track->Play(false)) << M()->GetErrorText();
        ASSERT_NE(track->LibraryStream()->ring, nullptr);
        EXPECT_TRUE(track->SetPosition(Vec3(2.0f, 0.0f, 0.0f), true));
        EXPECT_TRUE(track->Apply3D());
        // Off to the right: heard on the right only.
        const std::vector<int16_t> heard = Mix(3000);
        int left = 0, right = 0;
        for (size_t i = 0; i + 1 < heard.size(); i += 2) {
            left = std::max(left, std::abs(int(heard[i])));
            right = std::max(right, std::abs(int(heard[i + 1])));
        }
        EXPECT_GT(right, 1000) << hardware;
        EXPECT_LT(left, right) << hardware;
    }
}

// A positioned track is heard from where it stands, from its first frame and across the ring's
// refills: its level falls as the minimum distance over the distance (whole inside the minimum,
// held at the maximum beyond it), the side it lies on keeps the sound while the other side loses
// it, and a move reaches the ring at its commit or at the next update. Device 3D applies the
// listener's rolloff; the library's own 3D leaves it out.
TEST_F(SoundTracks, PositionedTrackIsHeardAtItsDistanceAndSideOnTheRing) {
    const std::vector<int16_t> decoded = PutVdq("Sounds/fire.vdq", kRingFrames * 2);
    for (const bool hardware : {true, false}) {
        CloseSoundStreams();
        CloseDriver();
        ASSERT_TRUE(sound_support::OpenTestSound(true, hardware));
        ASSERT_TRUE(InitSoundStreams());
        ASSERT_TRUE(OpenSoundStream(1, "Sounds\\fire.vdq", 0, 100, kStreamPositioned, Vec3(0.0f, 0.0f, 6.0f)));
        auto *track = dynamic_cast<CSndStream3D *>(SoundStreams[1]);
        ASSERT_NE(track, nullptr);
        ASSERT_TRUE(track->Play(false)) << M()->GetErrorText();
        ASSERT_NE(track->LibraryStream()->ring, nullptr);
        size_t played = 0;
        // The next frames against the file's own samples scaled by each side's gain.
        auto expectHeard = [&](float left, float right, const char *what) {
            constexpr size_t kFrames = 4000;
            const std::vector<int16_t> heard = Mix(kFrames);
            int wrong = 0;
            for (size_t i = 0; i < kFrames; ++i) {
                const float sample = decoded[(played + i) % decoded.size()];
                const float tolerance = 0.012f * std::abs(sample) + 2.0f;
                if (std::abs(heard[2 * i] - left * sample) > tolerance ||
                    std::abs(heard[2 * i + 1] - right * sample) > tolerance) {
                    if (wrong++ == 0)
                        ADD_FAILURE() << what << (hardware ? " (device 3D)" : " (library 3D)") << ": frame "
                                      << played + i << " heard " << heard[2 * i] << "/" << heard[2 * i + 1]
                                      << " from " << sample << ", expected gains " << left << "/" << right;
                }
            }
            played += kFrames;
        };
        expectHeard(0.5f, 0.5f, "twice the minimum distance ahead");
        EXPECT_TRUE(track->SetPosition(Vec3(0.0f, 0.0f, 12.0f), true));
        expectHeard(0.25f, 0.25f, "four times the minimum distance");
        EXPECT_TRUE(track->SetPosition(Vec3(0.0f, 0.0f, 60.0f), true));
        expectHeard(0.1f, 0.1f, "beyond the maximum distance");
        EXPECT_TRUE(track->SetPosition(Vec3(0.0f, 0.0f, 1.5f), true));
        expectHeard(1.0f, 1.0f, "inside the minimum distance");
        // Ahead and to the left, at twice the minimum distance: the right side keeps 40 %.
        EXPECT_TRUE(track->SetPosition(Vec3(-3.6f, 0.0f, 4.8f), false));
        expectHeard(1.0f, 1.0f, "a move not yet applied");
        EXPECT_TRUE(track->Update(0.0));
        expectHeard(0.5f, 0.2f, "moved to the left by the update");
        EXPECT_TRUE(track->SetDistances(6.0f, 60.0f, true));
        expectHeard(1.0f, 0.4f, "a minimum distance that takes it in");
        EXPECT_TRUE(track->SetPosition(Vec3(0.0f, 0.0f, 12.0f), true));
        EXPECT_EQ(M()->SetRolloffFactor(2.0f), 1);
        EXPECT_EQ(M()->Commit3D(), 1);
        const float rolled = hardware ? 6.0f / (6.0f + 2.0f * 6.0f) : 0.5f;
        expectHeard(rolled, rolled, "a rolloff of 2");
        EXPECT_EQ(track->State(), kStreamPlaying);
    }
}

// The stream clock is the process's: a clock that restarts (a new session, or the clock replaced)
// reads earlier than the last update. That frame measures nothing, and the one after it measures
// from the new reading: a fade neither runs backwards nor loses a frame.
TEST_F(SoundTracks, AClockThatRestartsNeitherRunsAFadeBackwardsNorLosesTheNextFrame) {
    PutVdq("Music/restart.vdq", kRingFrames * 2);
    ASSERT_TRUE(OpenSoundStream(0, "Music\\restart.vdq", 0, 100, 0, Vec3()));
    CSndStream *track = SoundStreams[0];
    double now = 50.0;
    host::SetTestClock([&] { return now; });
    EXPECT_TRUE(UpdateSoundStreams()) << "a ready track is not updated: this only reads the clock";
    ASSERT_TRUE(track->Play(true));
    now = 50.5;
    UpdateSoundStreams();
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 25.0f);
    now = 0.0;
    UpdateSoundStreams();
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 25.0f) << "the restart frame";
    now = 0.5;
    UpdateSoundStreams();
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 50.0f) << "the frame after it";
    now = 1.5;
    UpdateSoundStreams();
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 100.0f);
    EXPECT_EQ(track->pending, kStreamPendingNone);
}

// ---- The music task ----------------------------------------------------------------------------------

TEST_F(SoundTracks, AMusicTaskDeletedUnfinishedLeavesAStreamThatIsNotItsOwn) {
    PutVdq("Sounds/ACCUEIL1.VDQ", kRingFrames * 2);
    auto music = std::make_unique<CMusicTask>("Sounds\\", "ACCUEIL1", 100);
    ASSERT_TRUE(music->Init());
    const int32_t channel = music->channel;
    CSndStream *own = SoundStreams[channel];
    ASSERT_NE(own, nullptr);
    // Someone else takes the channel over while the task still runs.
    ASSERT_TRUE(OpenSoundStream(channel, "Voices\\other.vdq", 1, 100, 0, Vec3()));
    CSndStream *other = SoundStreams[channel];
    ASSERT_NE(other, nullptr);
    if (other == own)
        GTEST_SKIP() << "the allocator gave the new stream the old one's address";
    music.reset();
    EXPECT_EQ(SoundStreams[channel], other);
    // The task's own stream, still on its channel, goes with it.
    music = std::make_unique<CMusicTask>("Sounds\\", "ACCUEIL1", 100);
    ASSERT_TRUE(music->Init());
    EXPECT_NE(music->channel, channel);
    ASSERT_NE(SoundStreams[music->channel], nullptr);
    const int32_t second = music->channel;
    music.reset();
    EXPECT_EQ(SoundStreams[second], nullptr);
}

TEST_F(SoundTracks, MusicWithBothChannelsBusyIsFatal) {
    ASSERT_TRUE(OpenSoundStream(0, "Voices\\a.vdq", 1, 100, 0, Vec3()));
    ASSERT_TRUE(OpenSoundStream(1, "Voices\\b.vdq", 1, 100, 0, Vec3()));
    CMusicTask music("Sounds\\", "ACCUEIL1", 100);
    try {
        music.Init();
        FAIL() << "no channel is free";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "Impossible d'allouer un canal de stream !");
    }
}

TEST_F(SoundTracks, MusicTakesAFreeChannelFadesInAndFinishesAfterItsFadeOut) {
    PutVdq("Sounds/ACCUEIL1.VDQ", kRingFrames * 2);
    ASSERT_TRUE(OpenSoundStream(0, "Voices\\busy.vdq", 1, 100, 0, Vec3()));
    CMusicTask music("Sounds\\", "ACCUEIL1", 100);
    double now = 0.0;
    host::SetTestClock([&] { return now; });
    ASSERT_TRUE(music.Init());
    EXPECT_EQ(music.channel, 1) << "0 is busy";
    CSndStream *track = SoundStreams[1];
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->State(), kStreamPlaying);
    EXPECT_EQ(music.Run(), 1);
    now = 0.5;
    EXPECT_EQ(music.Run(), 1);
    EXPECT_FLOAT_EQ(track->CurrentVolume(), 25.0f);
    // Stopped during the fade-in: it fades out from where it is.
    music.Stop();
    EXPECT_FALSE(music.IsFinished());
    int frames = 0;
    while (!music.IsFinished() && frames < 100) {
        now += 0.1;
        EXPECT_EQ(music.Run(), 1);
        ++frames;
    }
    EXPECT_TRUE(music.IsFinished());
    EXPECT_EQ(frames, 5) << "25 units at 50 a second: the frame whose update ends the fade stops the track";
    EXPECT_EQ(SoundStreams[1], nullptr);
    EXPECT_NE(SoundStreams[0], nullptr);
    host::SetTestClock({});
}

// A music file that cannot be opened leaves its track silent; a stop then finishes at once.
TEST_F(SoundTracks, MissingMusicFinishesOnTheFirstFrameAfterItsStop) {
    CMusicTask music("Sounds\\", "ABSENT", 100);
    ASSERT_TRUE(music.Init());
    EXPECT_EQ(music.channel, 0);
    music.Stop();
    EXPECT_EQ(music.Run(), 1);
    EXPECT_TRUE(music.IsFinished());
    EXPECT_EQ(SoundStreams[0], nullptr);
}

} // namespace
