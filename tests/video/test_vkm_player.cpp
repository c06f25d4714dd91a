/*
 * Plays generated movies through CVkmPlayer from start to close and checks which frames were
 * shown, what they held, how the end was reported and what sound came out. The callbacks are plain
 * functions that record into a process-wide Seen, while the test thread waits on its atomic
 * counters. The fixtures add to one another: the base one provides a display, a folder and
 * settings, one adds a clock the test controls, and one adds the null sound device. A test closes
 * its player before reading the recorded vectors.
 */
#include "host/clock.h"
#include "host/display.h"
#include "host/display_device.h"
#include "host/process.h"
#include "host/window_events.h"
#include "media/video/vkm_codec.h"
#include "media/video/vkm_player.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace videotest;

namespace {

// Pictures that change everywhere from one frame to the next, any size.
tools::VkmMovie BandMovie(uint32_t width, uint32_t height, uint32_t frames) {
    tools::VkmMovie movie;
    movie.width = width;
    movie.height = height;
    // Each channel moves with k, so a frame shown twice or out of turn can't match its source. For
    // k = 2, x = 16, y = 1: red is 2 + 6 = 8, green 16 + 14 = 30, blue 80 + 0 = 80. The masks keep
    // each channel within a byte for larger sizes.
    for (uint32_t k = 0; k < frames; ++k) {
        std::vector<uint32_t> pixels(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = ((x / 8 + k * 3) & 0xFF) << 16 | ((y * 16 + k * 7) & 0xFF) << 8 |
                                                ((k * 40 + x / 64) & 0xFF);
        movie.frames.push_back(std::move(pixels));
    }
    return movie;
}

// What the callbacks saw; the callbacks are plain functions, so this is process-wide.
struct Seen {
    // Guards counters and matches while a callback appends to them. Both get one entry per frame,
    // so the same index in each means the same frame.
    std::mutex lock;
    std::vector<int32_t> counters;   // the player's frame counter at each frame shown
    std::vector<bool> matches;       // the frame equals its source
    // Indexed by the frame counter. A test that checks matches fills it before playing; with no
    // source for a counter the frame is recorded as not matching.
    std::vector<std::vector<uint32_t>> sources;
    // Atomic because the test thread polls it while the player is still running and calling back.
    std::atomic<int> finished{0};
    std::atomic<bool> doneBeforeFinished{false};
    std::atomic<int> frames{0};
    // Called for each frame shown, after it is recorded.
    std::function<void(int32_t counter)> onFrame;
};
// Points at the current fixture's record and is null between tests, so a player must be closed
// before TearDown or its callbacks would go through null.
Seen *gSeen = nullptr;

// Reduces each source pixel to 16 bits and compares it with the surface. The source is indexed
// with the surface's width, so both must have the same dimensions. A mismatch ends the loops
// without returning, so the surface is unlocked either way.
bool FrameEquals(host::DDSurfaceObject *surface, const std::vector<uint32_t> &source) {
    if (!surface)
        return false;
    host::DDSURFACEDESC2 desc;
    if (surface->Lock(&desc, host::DDLOCK_WAIT) != host::DD_OK)
        return false;
    bool same = true;
    const auto *pixels = static_cast<const uint8_t *>(desc.surface);
    for (uint32_t y = 0; y < desc.height && same; ++y)
        for (uint32_t x = 0; x < desc.width; ++x) {
            const uint32_t rgb = source[size_t(y) * desc.width + x];
            const uint16_t want = uint16_t(kx6::ReducePixel(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 16));
            uint16_t got;
            // The pitch is in bytes and may be wider than a row of pixels, so the offset is built
            // in bytes: row times pitch plus two for each pixel.
            std::memcpy(&got, pixels + size_t(y) * size_t(desc.pitch) + x * 2, 2);
            if (got != want) {
                same = false;
                break;
            }
        }
    surface->Unlock();
    return same;
}

int OnFinished(CWindowRecord *, int32_t, int32_t code, void *record) {
    auto *r = static_cast<CVkmNotifyRecord *>(record);
    EXPECT_EQ(code, kVkmNotifyFinished);
    // Stored before the counter goes up: a test that sees finished become 1 can already read
    // whether the player was done at the time of the call.
    gSeen->doneBeforeFinished = r->player->Done();
    ++gSeen->finished;
    return 0;
}
int OnShow(CWindowRecord *, int32_t, int32_t, void *) {
    return 0;
}
int OnFrame(CWindowRecord *, int32_t, int32_t code, void *record) {
    auto *r = static_cast<CVkmNotifyRecord *>(record);
    EXPECT_EQ(code, kVkmNotifyFrame);
    const int32_t counter = r->player->FrameCounter();
    {
        // The guard covers only the recording. The block ends before onFrame runs, so a test's
        // hook does not hold the lock.
        std::lock_guard guard(gSeen->lock);
        gSeen->counters.push_back(counter);
        // The sign is tested first, because a negative counter cast to size_t would become a huge
        // index.
        const bool known = counter >= 0 && size_t(counter) < gSeen->sources.size();
        gSeen->matches.push_back(known && FrameEquals(r->frame, gSeen->sources[size_t(counter)]));
    }
    // Counted after the entry is stored, so a test waiting for three frames knows that three
    // entries exist.
    ++gSeen->frames;
    if (gSeen->onFrame)
        gSeen->onFrame(counter);
    return 0;
}
int OnClear(CWindowRecord *, int32_t, int32_t, void *) {
    return 0;
}

class VkmPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::ResetDisplayDevice();
        host::ResetAppWindowForTests();
        host::GetDisplay().Open(800, 600);
        seen_ = std::make_unique<Seen>();
        gSeen = seen_.get();
        // The process id and the test name keep runs in parallel from writing into, or deleting,
        // each other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("vkm_player_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // The default drops late frames, which on a slow machine would make the frame counts vary;
        // the tests that study dropping turn it back on.
        settings_.dropLateFrames = 0;
        params_.instance = this;
        // Any id other than -1 has the player report through the callbacks; -1 makes the play call
        // block instead.
        params_.messageId = 0x8000;
    }
    void TearDown() override {
        // The test clock and the fixed step are process-wide and would otherwise carry over into
        // the next test.
        host::SetTestClock({});
        host::SetFixedStep(0.0);
        // Cleared before seen_ itself goes, so no stale pointer is left behind for the next test.
        gSeen = nullptr;
        host::GetDisplay().Close();
        host::ResetDisplayDevice();
        host::ResetAppWindowForTests();
        int code = 0;
        while (host::TakeQuitMessage(code)) {
        }
        std::filesystem::remove_all(folder_);
    }
    std::string Write(const tools::VkmMovie &movie, const char *name = "movie.vkm") {
        const std::string path = (folder_ / name).string();
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(tools::WriteVkmMovie(path, movie, error)) << error;
        return path;
    }
    std::string WriteBytes(const std::string &bytes, const char *name) {
        const std::string path = (folder_ / name).string();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before its path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Plays the movie with the callbacks and waits for it; the result of PlayFile.
    int32_t Play(CVkmPlayer &player, const std::string &path) {
        // Settings and callbacks go in before the play call, which starts the movie. With
        // notifications on, PlayFile returns while the movie is still running, which is why
        // callers poll finished before they close.
        player.ApplySettings(&settings_);
        EXPECT_TRUE(player.SetCallbacks(OnFinished, OnShow, OnFrame, OnClear));
        return player.PlayFile(path.c_str(), &params_);
    }

    std::unique_ptr<Seen> seen_;
    std::filesystem::path folder_;
    CVkmSettings settings_;
    CVkmPlayParams params_;
};

// ---------------------------------------------------------------------------------------------

TEST_F(VkmPlayerTest, WithoutSoundEveryFrameArrivesInOrderAndTheEndIsReportedOnce) {
    const tools::VkmMovie movie = BandMovie(512, 16, 10);
    seen_->sources = movie.frames;
    CVkmPlayer player;
    ASSERT_EQ(Play(player, Write(movie)), 0);
    // Waiting for the callback first shows that the end is reported by itself and not only because
    // WaitAndClose was called.
    while (seen_->finished.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(player.WaitAndClose(), 0);
    EXPECT_EQ(seen_->finished.load(), 1);
    EXPECT_TRUE(seen_->doneBeforeFinished.load());
    EXPECT_EQ(seen_->counters, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(seen_->matches, std::vector<bool>(10, true));
    EXPECT_TRUE(player.StateFinished());
    EXPECT_TRUE(player.AudioFinished());
    EXPECT_TRUE(player.PresentationFinished());
    // The setting starts at 1, so the 0 here was written by the player when it found no sound in
    // the header.
    EXPECT_EQ(player.Settings().playSound, 0); // the movie has none
    EXPECT_FALSE(player.HasAudioQueue());
    // The codec is loaded only for the time of a play; after the close it must be gone again.
    EXPECT_FALSE(VkmCodecLoaded());
}

TEST_F(VkmPlayerTest, EveryPlayGivesTheDebugLogBackOnceWhenItEnds) {
    ASSERT_FALSE(VkmLogEnabled());
    {
        CVkmPlayer refused;
        // The absent file makes the play fail before anything runs. The block around it also ends
        // the player's life, and the check after the block covers its destructor.
        EXPECT_NE(Play(refused, (folder_ / "absent.vkm").string()), 0);
        EXPECT_FALSE(VkmLogEnabled()) << "a play that fails at once";
        EXPECT_EQ(refused.WaitAndClose(), 0);
        EXPECT_FALSE(VkmLogEnabled());
    }
    EXPECT_FALSE(VkmLogEnabled());
    const tools::VkmMovie movie = BandMovie(512, 16, 4);
    seen_->sources = movie.frames;
    CVkmPlayer player;
    ASSERT_EQ(Play(player, Write(movie)), 0);
    // Four frames at the default 15 a second last about a quarter of a second, so the movie is
    // still going when this is read.
    EXPECT_TRUE(VkmLogEnabled()) << "while it plays in the background";
    while (seen_->finished.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(player.WaitAndClose(), 0);
    EXPECT_FALSE(VkmLogEnabled());
    EXPECT_EQ(player.WaitAndClose(), 0);
    EXPECT_FALSE(VkmLogEnabled()) << "a second close gives nothing back";
}

TEST_F(VkmPlayerTest, OnTheFixedStepClockEachFrameShownIsOneMovieFrameLater) {
    // Each frame flip would normally move this clock by 0.033. The hook below flips at every frame
    // shown, and if those steps counted, the final time would exceed 12.
    host::SetFixedStep(0.033);
    const tools::VkmMovie movie = BandMovie(512, 16, 12);
    seen_->sources = movie.frames;
    // Flips during the movie leave the clock to it.
    seen_->onFrame = [](int32_t) { host::AdvanceFrameClock(); };
    settings_.frameRate = 1.0f; // a second a frame: a run that waited for real time would not end
    const auto start = std::chrono::steady_clock::now();
    CVkmPlayer player;
    ASSERT_EQ(Play(player, Write(movie)), 0);
    while (seen_->finished.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    player.WaitAndClose();
    // Twelve frames at one a second would take 12 seconds of real time, so ending in under 10
    // shows that the player did not sleep through them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(seen_->frames.load(), 12);
    // Twelve frames of one second each make 12.0; the flip after the movie adds a single step,
    // 12.033.
    EXPECT_NEAR(host::PeekClockSeconds(), 12.0, 1e-6);
    host::AdvanceFrameClock(); // released after the movie
    EXPECT_NEAR(host::PeekClockSeconds(), 12.033, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Errors and control.

TEST_F(VkmPlayerTest, FilesThatCannotBePlayedGiveTheirCodesAndSetNothingUp) {
    // A complete 64-byte header with 64 zero bytes behind it, so the refusal comes from the kind
    // and not from a file that is too short.
    const std::string ubb2 = [&] {
        VkmHeader h = MakeHeader("UBB2", 640, 8);
        return std::string(reinterpret_cast<const char *>(h.bytes), kVkmHeaderSize) + std::string(64, '\0');
    }();
    struct Case {
        const char *name;
        std::string path;
        bool nullParams;
        int32_t code;
    } cases[] = {
        {"empty", WriteBytes("", "empty.vkm"), false, kVkmBadOffset},
        {"missing", (folder_ / "absent.vkm").string(), false, kVkmNotFound},
        {"null params", Write(BandMovie(512, 16, 2)), true, kVkmNullParams},
        {"older kind", WriteBytes(ubb2, "old.vkm"), false, kVkmNotPlayable},
        {"other magic", WriteBytes(std::string("RIFF") + std::string(100, 'x'), "riff.vkm"), false, kVkmNotPlayable},
    };
    for (const Case &c : cases) {
        CVkmPlayer player;
        player.ApplySettings(&settings_);
        EXPECT_EQ(player.PlayFile(c.path.c_str(), c.nullParams ? nullptr : &params_), c.code) << c.name;
        EXPECT_FALSE(host::AppWindowExists()) << c.name;
        EXPECT_FALSE(VkmCodecLoaded()) << c.name;
        // A refused play does not count as a finished one: Done stays false, and closing has
        // nothing to undo and still returns 0.
        EXPECT_FALSE(player.Done()) << c.name;
        EXPECT_EQ(player.WaitAndClose(), 0) << c.name; // nothing to close
    }
}

TEST_F(VkmPlayerTest, CallbacksAreAllOrNone) {
    CVkmPlayer player;
    // One null among the four is enough for a refusal, while four nulls are accepted as playing
    // without callbacks.
    EXPECT_FALSE(player.SetCallbacks(OnFinished, OnShow, OnFrame, nullptr));
    EXPECT_TRUE(player.SetCallbacks(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(player.SetCallbacks(OnFinished, OnShow, OnFrame, OnClear));
}

TEST_F(VkmPlayerTest, SettingsDefaults) {
    CVkmSettings s;
    EXPECT_EQ(s.readBlocks, 64);
    EXPECT_EQ(s.readBlockKB, 8);
    EXPECT_EQ(s.frameRate, 15.0f);
    EXPECT_EQ(s.dropLateFrames, 1);
    EXPECT_EQ(s.playSound, 1);
    EXPECT_EQ(s.soundSegments, 8);
    EXPECT_EQ(s.soundBufferChunks, 2);
    EXPECT_EQ(s.audioQueueSlots, 64);
    EXPECT_EQ(s.frameQueueSlots, 64);
    EXPECT_EQ(s.frameSurfaces, 2);
    s.fullScreen = 1;
    s.mmx = 1;
    s.readBlocks = 3;
    // Reset puts the tuning values back, here readBlocks from 3 to 64, but leaves fullScreen and
    // mmx as the caller set them.
    s.Reset();
    EXPECT_EQ(s.readBlocks, 64);
    EXPECT_EQ(s.fullScreen, 1);
    EXPECT_EQ(s.mmx, 1);
}

TEST_F(VkmPlayerTest, StopMidMovieThenAnotherMoviePlays) {
    const tools::VkmMovie movie = BandMovie(512, 16, 60);
    seen_->sources = movie.frames;
    const std::string path = Write(movie);
    {
        CVkmPlayer player;
        ASSERT_EQ(Play(player, path), 0);
        // Waiting for three frames puts the stop inside the movie; at 15 frames a second the 60
        // frames would run for four seconds.
        while (seen_->frames.load() < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(player.Stop(), 0);
        EXPECT_EQ(player.Stop(), 0); // again: every thread has finished
        EXPECT_TRUE(player.PresentationFinished());
        EXPECT_TRUE(player.StateFinished());
        EXPECT_EQ(player.WaitAndClose(), 0);
        EXPECT_LT(seen_->frames.load(), 60);
        // A stopped movie reports its end exactly once, like one that ran out, and the second Stop
        // adds no further report.
        EXPECT_EQ(seen_->finished.load(), 1);
        EXPECT_EQ(player.Stop(), 0); // after the end
    }
    // Both players record into the same Seen, so counts and vectors from the stopped run have to
    // go before the second starts.
    seen_->frames = 0;
    seen_->finished = 0;
    seen_->counters.clear();
    seen_->matches.clear();
    // At 200 frames a second the full 60 take about 0.3 seconds, which keeps the complete second
    // run short.
    settings_.frameRate = 200.0f;
    CVkmPlayer next;
    ASSERT_EQ(Play(next, path), 0);
    while (seen_->finished.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(next.WaitAndClose(), 0);
    EXPECT_EQ(seen_->frames.load(), 60);
    EXPECT_EQ(seen_->matches, std::vector<bool>(60, true));
}

TEST_F(VkmPlayerTest, APausedMovieWaitsUntilStopWakesIt) {
    // The request is set before the play, so the player pauses ahead of its first frame and the
    // count below stays at 0.
    settings_.pauseRequest = 1;
    CVkmPlayer player;
    ASSERT_EQ(Play(player, Write(BandMovie(512, 16, 5))), 0);
    // The wait is limited to 2000 tries, so a player that never pauses fails the next check
    // instead of hanging the test.
    for (int i = 0; i < 2000 && !player.Paused(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(player.Paused());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(seen_->frames.load(), 0);
    player.Stop();
    EXPECT_EQ(player.WaitAndClose(), 0);
    // The player's copy of the request is cleared once Stop has woken it, so a stopped movie does
    // not remain marked for a pause.
    EXPECT_EQ(player.Settings().pauseRequest, 0);
    EXPECT_EQ(seen_->finished.load(), 1);
}

TEST_F(VkmPlayerTest, AMovieCutShortOrLongerThanItsDataEnds) {
    const tools::VkmMovie movie = BandMovie(512, 16, 8);
    seen_->sources = movie.frames;
    std::string bytes = tools::BuildVkmMovie(movie);
    // The header promises twice the bytes there are: the reader runs dry and the movie ends.
    std::string longer = bytes;
    // Written over the length field at offset 12 while the data stays the same size.
    const uint32_t total = uint32_t(bytes.size() * 2);
    std::memcpy(longer.data() + 12, &total, 4);
    // The first input loses its last third but keeps its header, so both inputs promise more than
    // they hold, one by missing bytes and one by a false length.
    for (const std::string &data : {bytes.substr(0, bytes.size() * 2 / 3), longer}) {
        seen_->finished = 0;
        seen_->frames = 0;
        CVkmPlayer player;
        // Two blocks of 1 KB replace the default 64 of 8 KB, so the reader works with very little
        // data ahead of the player.
        settings_.readBlockKB = 1;
        settings_.readBlocks = 2;
        ASSERT_EQ(Play(player, WriteBytes(data, "cut.vkm")), 0);
        for (int i = 0; i < 10000 && seen_->finished.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(seen_->finished.load(), 1);
        EXPECT_EQ(player.WaitAndClose(), 0);
        EXPECT_GT(seen_->frames.load(), 0);
    }
}

TEST_F(VkmPlayerTest, AStreamPlaysFromItsPositionAndStaysOpen) {
    const tools::VkmMovie movie = BandMovie(512, 16, 7);
    seen_->sources = movie.frames;
    // The movie inside a larger file, as in an archive: bytes before and after it.
    const std::string path =
        WriteBytes(std::string(100, 'j') + tools::BuildVkmMovie(movie) + std::string(5000, 'k'), "archive.bin");
    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The movie starts wherever the stream stands, here after 100 foreign bytes, so positions
    // inside the movie must be counted from there. The 5000 bytes behind it must not be read as
    // packets.
    ASSERT_EQ(std::fseek(file, 100, SEEK_SET), 0);
    CVkmPlayer player;
    player.ApplySettings(&settings_);
    ASSERT_TRUE(player.SetCallbacks(OnFinished, OnShow, OnFrame, OnClear));
    ASSERT_EQ(player.PlayStream(file, &params_), 0);
    while (seen_->finished.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(player.WaitAndClose(), 0);
    EXPECT_EQ(seen_->matches, std::vector<bool>(7, true));
    EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0); // still the caller's, open
    EXPECT_EQ(std::fgetc(file), 'j');
    std::fclose(file);
    CVkmPlayer none;
    none.ApplySettings(&settings_);
    EXPECT_EQ(none.PlayStream(nullptr, &params_), kVkmNotFound);
}

TEST_F(VkmPlayerTest, EscapeOrCloseInThePlayersWindowStopsTheMovie) {
    // The value 27 sent below is the Escape key's code. It goes with both messages, though
    // WM_CLOSE makes no use of it.
    for (uint32_t message : {0x0100u, uint32_t(WM_CLOSE)}) {
        seen_->finished = 0;
        seen_->frames = 0;
        CVkmPlayer player;
        ASSERT_EQ(Play(player, Write(BandMovie(512, 16, 60))), 0);
        while (seen_->frames.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // By the second frame the player's own window must exist; asking for it right after the
        // play call could be too early.
        CWindowRecord *window = player.Display().Window();
        ASSERT_NE(window, nullptr);
        // SendMessage returns only after the window procedure has run, so the checks that follow
        // need no wait: the stop is complete inside the message.
        SendMessage(window, message, 27, 0);
        EXPECT_TRUE(player.PresentationFinished());
        EXPECT_TRUE(player.StateFinished());
        EXPECT_EQ(player.WaitAndClose(), 0);
        EXPECT_LT(seen_->frames.load(), 60);
        int code = 0;
        // A quit message left by the first pass would otherwise still be queued during the second.
        while (host::TakeQuitMessage(code)) {
        }
    }
}

TEST_F(VkmPlayerTest, WithoutNotificationsPlayReturnsAfterTheMovie) {
    // Without notifications the play call comes back only when the movie is over, so Done is
    // already true. The callbacks are set but none is called.
    params_.messageId = -1;
    settings_.frameRate = 200.0f;
    CVkmPlayer player;
    ASSERT_EQ(Play(player, Write(BandMovie(512, 16, 9))), 0);
    EXPECT_TRUE(player.Done());
    EXPECT_EQ(seen_->frames.load(), 0); // shown by the player itself
    EXPECT_EQ(seen_->finished.load(), 0);
    EXPECT_EQ(player.WaitAndClose(), 0);
}

// ---------------------------------------------------------------------------------------------
// Timing on a test's clock: it moves on by a hundredth of a millisecond at each reading, and a
// frame's callback can move it.

std::atomic<double> gTestMs{0.0};
// Counts the clock's readings, so that a test can make time jump at one particular reading.
std::atomic<int> gClockReads{0};

class VkmPlayerTiming : public VkmPlayerTest {
protected:
    void SetUp() override {
        // The base SetUp comes first, and its TearDown removes the clock installed here, so this
        // fixture needs no TearDown of its own.
        VkmPlayerTest::SetUp();
        gTestMs = 0.0;
        gClockReads = 0;
        host::SetTestClock([] {
            ++gClockReads;
            // fetch_add returns the old value, so adding the step again gives this reading its own
            // time, in seconds. Since every reading moves time on, a loop that waits for a moment
            // ends: one frame at 15 a second, 66.7 ms, takes about 6670 readings.
            return (gTestMs.fetch_add(0.01) + 0.01) / 1000.0;
        });
    }
    void PlayToEnd(const tools::VkmMovie &movie) {
        CVkmPlayer player;
        ASSERT_EQ(Play(player, Write(movie)), 0);
        while (seen_->finished.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        player.WaitAndClose();
    }
};

TEST_F(VkmPlayerTiming, AFrameOneMillisecondLateIsDroppedOnlyWhenAsked) {
    for (int drop : {1, 0}) {
        seen_->counters.clear();
        seen_->matches.clear();
        seen_->finished = 0;
        const tools::VkmMovie movie = BandMovie(512, 16, 6);
        seen_->sources = movie.frames;
        // Frame 0 shown: the clock jumps 1 ms past frame 1's time (t0 is at most a reading before).
        seen_->onFrame = [](int32_t counter) {
            // At 15 frames a second frame 1 is due 66.67 ms after frame 0, and the clock now
            // stands about 1 ms beyond that. Frame 2 is due at 133.33 ms, so only frame 1 can be
            // late.
            if (counter == 0)
                gTestMs = gTestMs.load() + 1000.0 / 15.0 + 1.0;
        };
        settings_.dropLateFrames = drop;
        PlayToEnd(movie);
        if (drop) {
            // Frame 1 is decoded but not shown; the counter and the surfaces still move on.
            EXPECT_EQ(seen_->counters, (std::vector<int32_t>{0, 2, 3, 4, 5}));
        } else {
            EXPECT_EQ(seen_->counters, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
        }
        // Comparing with the vector's own size serves both passes, five frames or six. It also
        // shows that frame 2 carries its own picture although frame 1 was skipped.
        EXPECT_EQ(std::count(seen_->matches.begin(), seen_->matches.end(), true), long(seen_->matches.size()))
            << drop;
    }
}

TEST_F(VkmPlayerTiming, TheFirstFrameRestartsTheTimeBase) {
    const tools::VkmMovie movie = BandMovie(512, 16, 6);
    seen_->sources = movie.frames;
    // A slow start: the time runs 5 s on between the presentation's start and its first frame.
    host::SetTestClock([] {
        // Only one reading can be the second, as the increment is atomic. The jump of 5000 ms is
        // far more than the 400 ms the six frames last, so all of them would be late if time were
        // still counted from the start.
        if (++gClockReads == 2)
            gTestMs = gTestMs.load() + 5000.0;
        return (gTestMs.fetch_add(0.01) + 0.01) / 1000.0;
    });
    settings_.dropLateFrames = 1;
    PlayToEnd(movie);
    EXPECT_EQ(seen_->counters, (std::vector<int32_t>{0, 1, 2, 3, 4, 5})); // none late, the last shown
}

// ---------------------------------------------------------------------------------------------
// Sound on the null device.

struct SoundMovie {
    tools::VkmMovie movie;
    std::vector<int16_t> decoded; // the whole track as the decoder gives it
};

SoundMovie MakeSoundMovie(uint32_t frames, size_t soundFrames) {
    SoundMovie m;
    // The sound is written for 15 pictures a second, the rate also passed to AddVkmSound below.
    // Callers choose the picture count so that the pictures last at least as long as the track.
    m.movie = BandMovie(512, 16, frames);
    tools::VkmSound sound;
    sound.stereo = true;
    sound.rate = 22050;
    // The samples are interleaved, so i / 2 is the sound frame and i % 2 the channel. The channels
    // have different phases, so swapping them would show up in the comparison.
    for (size_t i = 0; i < soundFrames * 2; ++i)
        sound.samples.push_back(int16_t(8000 * std::sin(double(i / 2) * 0.05 + (i % 2 ? 1.0 : 2.0))));
    tools::AddVkmSound(m.movie, sound, 15.0, &m.decoded);
    return m;
}

class VkmPlayerSound : public VkmPlayerTest {
protected:
    void SetUp() override {
        VkmPlayerTest::SetUp();
        for (const host::SoundDeviceInfo &info : host::ListSoundDevices())
            if (info.module == "null") {
                device_ = host::OpenSoundDevice(info);
                break;
            }
        // The loop leaves the device empty if no null device is listed, and this stops the test
        // before it is used.
        ASSERT_TRUE(device_);
        // The same format as the generated tracks, so the mix needs no conversion and can be
        // compared sample by sample.
        device_->SetPrimaryFormat(host::SoundFormat{22050, 16, 2});
        // Generous under the sanitizers: a mix waits this long for the feeder.
        device_->SetNotificationWait(20000);
        params_.directSound = device_.get();
    }
    void TearDown() override {
        // The device goes before the base cleanup. The tests' players are local objects and are
        // already gone by then.
        device_.reset();
        VkmPlayerTest::TearDown();
    }
    // Plays the movie while this thread mixes the device; the mix from its first sound on, and
    // what follows the track.
    std::vector<int16_t> PlayAndMix(CVkmPlayer &player, const std::string &path) {
        // The sound advances only as this thread mixes, so the calls to MixInto drive playback for
        // as long as the player is not done.
        EXPECT_EQ(Play(player, path), 0);
        std::vector<int16_t> mix;
        // Holds 1024 stereo frames, hence twice that many samples.
        std::vector<int16_t> block(2 * 1024);
        while (!player.Done()) {
            device_->MixInto(block.data(), 1024);
            mix.insert(mix.end(), block.begin(), block.end());
            // Silence (before the first frame, after the drain) is not worth spinning for.
            if (std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; }))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Eight blocks of 1024 frames are about 0.37 seconds at 22050, enough to catch sound left
        // playing after the end.
        for (int i = 0; i < 8; ++i) { // after the end: silence
            device_->MixInto(block.data(), 1024);
            mix.insert(mix.end(), block.begin(), block.end());
        }
        EXPECT_EQ(player.WaitAndClose(), 0);
        return mix;
    }
    // The mix holds the track from its first sound on, then only silence.
    void ExpectTrackThenSilence(const std::vector<int16_t> &mix, const std::vector<int16_t> &track) {
        const auto firstSound = [](const std::vector<int16_t> &v) {
            return size_t(std::find_if(v.begin(), v.end(), [](int16_t s) { return s != 0; }) - v.begin());
        };
        // The track may itself begin with zeros, so the two first sounds are lined up rather than
        // the two beginnings. If the track's first sound is at 3 and the mix's at 2051, the track
        // starts at 2048 in the mix.
        const size_t inTrack = firstSound(track), inMix = firstSound(mix);
        ASSERT_LT(inMix, mix.size());
        // Needed before the subtraction, since the indexes are unsigned and would wrap round.
        ASSERT_GE(inMix, inTrack);
        const size_t start = inMix - inTrack;
        ASSERT_GE(mix.size(), start + track.size());
        // Differences are added up and checked once; one assertion for each sample would bury the
        // log when a single block is shifted.
        size_t differ = 0;
        for (size_t i = 0; i < track.size(); ++i)
            differ += mix[start + i] != track[i];
        EXPECT_EQ(differ, 0u) << "of " << track.size();
        size_t loud = 0;
        for (size_t i = start + track.size(); i < mix.size(); ++i)
            loud += mix[i] != 0;
        EXPECT_EQ(loud, 0u);
    }
    std::unique_ptr<host::SoundDevice> device_;
};

TEST_F(VkmPlayerSound, TheFirstChunkSetsTheRateAndTheBufferAndTheMixIsTheWholeTrack) {
    // 60000 sound frames: five segments and a part of a sixth.
    SoundMovie m = MakeSoundMovie(41, 60000);
    // The sizes below all follow from these 47040 bytes behind the 32 leading ones. They decode to
    // four times as much, 188160 bytes, or 47040 stereo frames of 4 bytes.
    ASSERT_EQ(m.movie.audioChunks.front().second.size(), 32u + 47040u);
    seen_->sources = m.movie.frames;
    CVkmPlayer player;
    const std::vector<int16_t> mix = PlayAndMix(player, Write(m.movie));
    EXPECT_EQ(player.Settings().audioFrameRate, 15.0f);
    EXPECT_EQ(player.FirstDecodedSize(), 4u * 47040u);
    // Two decoded chunks, the default of soundBufferChunks, make 2 * 188160 = 376320 bytes. Split
    // into the default 8 segments, that is 47040 bytes each.
    EXPECT_EQ(player.SoundBufferSize(), 8u * 47040u);
    EXPECT_EQ(player.SoundSegmentSize(), 47040u);
    EXPECT_EQ(player.FirstDecodeFrames(), 47040u);
    EXPECT_EQ(seen_->frames.load(), 41);
    EXPECT_EQ(seen_->matches, std::vector<bool>(41, true));
    ExpectTrackThenSilence(mix, m.decoded);
    // The device outlives the player, so a count of 0 shows that closing gave back the sound
    // buffer.
    EXPECT_EQ(device_->BufferCount(), 0u);
}

TEST_F(VkmPlayerSound, ChunksAfterTheLastSampleAreSilence) {
    SoundMovie m = MakeSoundMovie(40, 50000);
    // Loud bytes that the decoder must not play: its stream has no samples left.
    m.movie.audioChunks.emplace_back(38, std::string(3000, '\x77'));
    // The last two pictures, 38 and 39, carry these chunks. The track's 50000 frames last 2.27
    // seconds and picture 38 is due at 2.53, so they come after the real sound.
    m.movie.audioChunks.emplace_back(39, std::string(3000, '\x77'));
    CVkmPlayer player;
    ExpectTrackThenSilence(PlayAndMix(player, Write(m.movie)), m.decoded);
}

TEST_F(VkmPlayerSound, AStarvedFeederLosesNoSound) {
    SoundMovie m = MakeSoundMovie(48, 70000);
    // Two frame slots: the sound is decoded at the pictures' pace while the mix asks for it at
    // once, so the feeder keeps running dry.
    settings_.frameQueueSlots = 2;
    settings_.audioQueueSlots = 2;
    // One decoded chunk in the buffer instead of two halves the reserve the mix can draw on while
    // the queues are short.
    settings_.soundBufferChunks = 1;
    settings_.frameRate = 15.0f;
    CVkmPlayer player;
    ExpectTrackThenSilence(PlayAndMix(player, Write(m.movie)), m.decoded);
}

TEST_F(VkmPlayerSound, WithoutPlaySoundNothingIsSetUp) {
    SoundMovie m = MakeSoundMovie(36, 40000);
    seen_->sources = m.movie.frames;
    // The movie does have a track, so the missing buffer, queue and decoded size come from the
    // setting alone.
    settings_.playSound = 0;
    // Without sound the pace comes from this setting, and 36 pictures at 100 a second take about
    // 0.36 seconds.
    settings_.frameRate = 100.0f;
    CVkmPlayer player;
    ASSERT_EQ(Play(player, Write(m.movie)), 0);
    while (seen_->finished.load() == 0) {
        // Checked during the whole play, not just at the end, so a buffer that is made and
        // released again would also be noticed.
        EXPECT_EQ(device_->BufferCount(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(player.HasAudioQueue());
    EXPECT_EQ(player.FirstDecodedSize(), 0u);
    EXPECT_EQ(player.WaitAndClose(), 0);
    EXPECT_EQ(seen_->frames.load(), 36);
    EXPECT_EQ(seen_->matches, std::vector<bool>(36, true));
}

TEST_F(VkmPlayerSound, ASoundTrackWithoutPicturesEnds) {
    // One packet holding only the first audio chunk: nothing ever starts the buffer.
    SoundMovie m = MakeSoundMovie(1, 3000);
    std::string bytes = tools::BuildVkmMovie(m.movie);
    uint32_t audioSize = 0;
    // The first packet's size word is at 64 and its first chunk starts at 68 with its own size,
    // which already includes the chunk header. The packet is therefore that size plus its own
    // 4-byte word.
    std::memcpy(&audioSize, bytes.data() + 64 + 4, 4);
    const uint32_t packet = 4 + audioSize, total = 64 + packet;
    std::memcpy(bytes.data() + 64, &packet, 4);
    // Cuts off the picture that followed the sound. The total length in the header is then set to
    // the new size, so the movie is short but consistent.
    bytes.resize(total);
    std::memcpy(bytes.data() + 12, &total, 4);
    CVkmPlayer player;
    ASSERT_EQ(Play(player, WriteBytes(bytes, "sound_only.vkm")), 0);
    // Limited to 20000 tries, as a player that waited for a first picture to start the sound would
    // never finish.
    for (int i = 0; i < 20000 && seen_->finished.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(seen_->finished.load(), 1);
    EXPECT_EQ(player.WaitAndClose(), 0);
    EXPECT_EQ(seen_->frames.load(), 0);
}

TEST_F(VkmPlayerSound, AFirstChunkTooShortForARateEndsTheMovie) {
    SoundMovie m = MakeSoundMovie(4, 3000);
    // Leaves only 20 bytes behind the 32 leading ones in the first chunk, from which the player
    // takes its frame rate.
    m.movie.audioChunks.front().second.resize(32 + 20);
    CVkmPlayer player;
    // The play call still succeeds, because the chunk is only examined once the movie is running.
    // The failure then shows in Status, and the end is still reported through the callback.
    ASSERT_EQ(Play(player, Write(m.movie)), 0);
    while (seen_->finished.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(player.Status(), 5);
    EXPECT_EQ(player.WaitAndClose(), 0);
}

} // namespace
