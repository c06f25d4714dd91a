// The library's segment streaming on the null device: the ring's layout, refills on the buffer's
// notification thread, the end of the data, looping, late refills and releases.
#include "host/clock.h"
#include "host/threads.h"
#include "media/soundlib/sound_manager.h"
#include "sound_fixture.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// A source of 16-bit mono PCM in memory; a gate, when closed, holds every read after the first
// ring until it opens.
struct MemorySource {
    std::vector<int16_t> pcm;
    uint32_t position = 0; // bytes
    uint32_t rate = 22050;
    uint32_t channels = 1; // the samples are interleaved when 2
    std::atomic<int> reads{0};
    std::atomic<int> closes{0};
    std::atomic<bool> holdReads{false};
    host::Event gate{true, true};

    static int32_t Info(const char *, uint32_t *size, uint32_t *rate, uint32_t *bits, uint32_t *channels, void *user) {
        auto *s = static_cast<MemorySource *>(user);
        *size = uint32_t(s->pcm.size() * 2);
        *rate = s->rate;
        *bits = 16;
        *channels = s->channels;
        s->position = 0;
        return 1;
    }
    static int32_t Read(void *to, uint32_t count, void *user) {
        auto *s = static_cast<MemorySource *>(user);
        if (s->holdReads.load())
            s->gate.Wait();
        ++s->reads;
        if (uint64_t(s->position) + count > s->pcm.size() * 2)
            return 0;
        std::memcpy(to, reinterpret_cast<const uint8_t *>(s->pcm.data()) + s->position, count);
        s->position += count;
        return 1;
    }
    static int32_t Seek(int32_t position, int32_t origin, void *user) {
        auto *s = static_cast<MemorySource *>(user);
        if (origin == kSndSeekStart)
            s->position = uint32_t(position);
        else if (origin == kSndSeekCurrent)
            s->position = uint32_t(int32_t(s->position) + position);
        else
            s->position = uint32_t(int32_t(s->pcm.size() * 2) + position);
        return int32_t(s->position);
    }
    static int32_t Close(void *user) {
        ++static_cast<MemorySource *>(user)->closes;
        return 1;
    }
};

// A ramp that never repeats within a few rings, so that any misplaced segment shows.
std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = int16_t(int32_t(i % 30011) - 15000);
    return out;
}

std::vector<int16_t> Left(const std::vector<int16_t> &stereo) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

class SoundStreaming : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        OpenDriver(false);
    }
    SoundStreamRecord *Open(MemorySource &source, uint32_t flags = 0) {
        SoundStreamRecord *stream = nullptr;
        EXPECT_EQ(M()->StreamSoundUser("mem", flags, &stream, &MemorySource::Info, &MemorySource::Read,
                                       &MemorySource::Seek, &MemorySource::Close, &source),
                  1)
            << M()->GetErrorText();
        return stream;
    }
    // The ring of 22050 Hz mono: 32 segments of 1380 bytes (690 frames).
    static constexpr size_t kSegmentFrames = 690;
    static constexpr size_t kRingFrames = 32 * kSegmentFrames;
    // Loaded sounds outlive the test's body: the device closed at tear-down still writes to them.
    std::deque<SoundRecord> sounds_;
};

TEST_F(SoundStreaming, MonoAt22050HzTakes32SegmentsOf1380BytesLasting1001Milliseconds) {
    MemorySource source;
    source.pcm = Ramp(kRingFrames * 2);
    SoundStreamRecord *stream = Open(source);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->segmentCount, 32);
    EXPECT_EQ(stream->segmentSize, 1380);
    ASSERT_NE(stream->ring, nullptr);
    EXPECT_EQ(stream->ring->buffer->Size(), 44160u);
    EXPECT_EQ(stream->ringDuration, 1001);
    EXPECT_EQ(stream->remainingWraps, 2);
    EXPECT_EQ(M()->ReleaseStream(stream), 1);
    EXPECT_EQ(source.closes.load(), 1);
    EXPECT_EQ(M()->GetStreamCount(), 0u);
}

// Two and a half rings: every sample comes out once, in order, then zeros; the end position is
// passed three times and the ring stops by itself.
TEST_F(SoundStreaming, TwoAndAHalfRingsPlayExactlyTheirDataThenStop) {
    MemorySource source;
    source.pcm = Ramp(kRingFrames * 5 / 2);
    SoundStreamRecord *stream = Open(source);
    ASSERT_NE(stream, nullptr);
    const std::vector<int16_t> heard = Left(Mix(kRingFrames * 3 + 1000));
    std::vector<int16_t> expected = source.pcm;
    expected.resize(heard.size(), 0);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(stream->remainingWraps, -1);
    EXPECT_EQ(M()->IsStreamPlaying(stream), 0);
    EXPECT_EQ(M()->ReleaseStream(stream), 1);
}

// A stream paused where its data has just ended (its end served, its thread gone) has nothing left
// to play: its resume is refused, and the ring is not heard again.
TEST_F(SoundStreaming, AStreamPausedAtItsEndIsNotResumed) {
    MemorySource source;
    source.pcm = Ramp(kRingFrames * 3 / 2);
    SoundStreamRecord *stream = Open(source);
    ASSERT_NE(stream, nullptr);
    Mix(source.pcm.size() + 100);
    EXPECT_EQ(M()->PauseStream(stream), 1);
    MixTheFade();
    EXPECT_EQ(M()->ResumeStream(stream), 0);
    EXPECT_EQ(Left(Mix(kRingFrames)), std::vector<int16_t>(kRingFrames, 0));
    EXPECT_EQ(M()->IsStreamPlaying(stream), 0);
    EXPECT_EQ(M()->ReleaseStream(stream), 1);
}

// A looping source goes back to its start inside the segment that reaches its end, with no gap.
TEST_F(SoundStreaming, LoopingSourceRestartsWithoutAGap) {
    MemorySource source;
    source.pcm = Ramp(kRingFrames + 1234);
    SoundStreamRecord *stream = Open(source, kSndPlayLoop);
    ASSERT_NE(stream, nullptr);
    const std::vector<int16_t> heard = Left(Mix(source.pcm.size() * 3));
    std::vector<int16_t> expected;
    for (int pass = 0; pass < 3; ++pass)
        expected.insert(expected.end(), source.pcm.begin(), source.pcm.end());
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(M()->IsStreamPlaying(stream), 1);
    EXPECT_EQ(M()->ReleaseStream(stream), 1);
}

// A refill held back: the device waits a bounded time, then leaves the stream silent where it is
// until the refill comes. Nothing is lost and nothing stale is played, whether the hold lasts
// half a ring or more than a whole one (which also resynchronises the cursor).
TEST_F(SoundStreaming, HeldRefillLeavesAGapButNeverLosesOrRepeatsData) {
    for (const size_t heldFrames : {kRingFrames / 2, kRingFrames + kRingFrames / 4}) {
        MemorySource source;
        source.pcm = Ramp(kRingFrames * 2 + 100);
        std::atomic<uint32_t> now{0};
        static std::atomic<uint32_t> *clock;
        clock = &now;
        M()->SetTimer([] { return clock->load(); });
        Device()->SetNotificationWait(50);
        SoundStreamRecord *stream = Open(source);
        ASSERT_NE(stream, nullptr);
        std::vector<int16_t> heard = Left(Mix(kSegmentFrames * 3));
        source.gate.Reset();
        source.holdReads = true;
        // The hold: the stream is silent from the end of its fourth segment on.
        const std::vector<int16_t> held = Left(Mix(heldFrames));
        now = uint32_t(heldFrames * 1000 / 22050 + 10);
        source.holdReads = false;
        source.gate.Set();
        const std::vector<int16_t> after = Left(Mix(kRingFrames * 3));
        std::vector<int16_t> expectedHeld(heldFrames, 0);
        std::copy(source.pcm.begin() + kSegmentFrames * 3, source.pcm.begin() + kSegmentFrames * 4,
                  expectedHeld.begin());
        EXPECT_EQ(held, expectedHeld) << heldFrames;
        heard.insert(heard.end(), held.begin(), held.begin() + kSegmentFrames);
        heard.insert(heard.end(), after.begin(), after.end());
        std::vector<int16_t> expected = source.pcm;
        expected.resize(heard.size(), 0);
        EXPECT_EQ(heard, expected) << heldFrames;
        EXPECT_EQ(M()->IsStreamPlaying(stream), 0) << "it still ends";
        EXPECT_EQ(M()->ReleaseStream(stream), 1);
        M()->SetTimer(nullptr);
    }
}

// Released while its thread waits inside a read: the release returns only after the thread has
// ended, and the source is closed once.
TEST_F(SoundStreaming, ReleaseWhileTheThreadWaitsReturnsAfterItEnded) {
    MemorySource source;
    source.pcm = Ramp(kRingFrames * 3);
    Device()->SetNotificationWait(20);
    SoundStreamRecord *stream = Open(source);
    ASSERT_NE(stream, nullptr);
    source.gate.Reset();
    source.holdReads = true;
    Mix(kSegmentFrames + 10);
    SoundBufferRecord *ring = stream->ring;
    ASSERT_TRUE(ring->notifyRunning.load());
    host::Thread opener;
    ASSERT_TRUE(opener.Start([&] {
        host::SleepMilliseconds(50);
        source.holdReads = false;
        source.gate.Set();
    }));
    EXPECT_EQ(M()->ReleaseStream(stream), 1);
    EXPECT_EQ(source.closes.load(), 1);
    EXPECT_EQ(M()->GetStreamCount(), 0u);
}

TEST_F(SoundStreaming, SourceShorterThanTheRingPlaysWholeAndItsReleaseFreesTheRecord) {
    MemorySource source;
    source.pcm = Ramp(1000);
    SoundStreamRecord *stream = Open(source);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ring, nullptr);
    ASSERT_NE(stream->whole, nullptr);
    std::vector<int16_t> heard = Left(Mix(1200));
    std::vector<int16_t> expected = source.pcm;
    expected.resize(1200, 0);
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(M()->StopStream(stream), 1);
    EXPECT_EQ(M()->ReleaseStream(stream), 1);
    EXPECT_EQ(M()->GetStreamCount(), 0u);
    EXPECT_EQ(M()->ReleaseStream(stream), 0) << "a released record is no longer known";
}

// Closing the device mid-play ends every thread; the owner's later release only frees the record.
TEST_F(SoundStreaming, ClosingTheDeviceMidPlayEndsCleanly) {
    MemorySource source;
    source.pcm = Ramp(kRingFrames * 3);
    SoundStreamRecord *stream = Open(source, kSndPlayLoop);
    ASSERT_NE(stream, nullptr);
    Mix(kRingFrames / 2);
    EXPECT_EQ(M()->CloseDevice(), 1);
    EXPECT_EQ(source.closes.load(), 1);
    EXPECT_EQ(M()->ReleaseStream(stream), 1);
    EXPECT_EQ(source.closes.load(), 1);
}

TEST_F(SoundStreaming, OpenFailuresLeaveNothingBehind) {
    MemorySource source;
    source.pcm = Ramp(kRingFrames * 2);
    SoundStreamRecord *stream = reinterpret_cast<SoundStreamRecord *>(1);
    EXPECT_EQ(M()->StreamSoundUser(nullptr, 0, &stream, &MemorySource::Info, &MemorySource::Read,
                                   &MemorySource::Seek, &MemorySource::Close, &source),
              0);
    EXPECT_EQ(M()->GetLastError(), kSndErrArgument);
    EXPECT_EQ(M()->StreamSoundUser("mem", 0, &stream, &MemorySource::Info, nullptr, &MemorySource::Seek,
                                   &MemorySource::Close, &source),
              0);
    EXPECT_EQ(M()->GetLastErrorDetail(), 4);
    source.rate = 0;
    EXPECT_EQ(M()->StreamSoundUser("mem", 0, &stream, &MemorySource::Info, &MemorySource::Read,
                                   &MemorySource::Seek, &MemorySource::Close, &source),
              0);
    EXPECT_EQ(M()->GetLastError(), kSndErrUserInfo);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(source.closes.load(), 1);
    EXPECT_EQ(M()->GetStreamCount(), 0u);
    EXPECT_EQ(Device()->BufferCount(), 0u);
}

// ---- Notifications placed by percentage -------------------------------------------------------------

// What each served notification was handed and where the play cursor stood, in bytes.
std::mutex gPassedLock;
std::vector<std::pair<int32_t, uint32_t>> gPassed;

void RecordPassed(CSoundManager *, SoundBufferRecord *buffer, int32_t position) {
    std::lock_guard lock(gPassedLock);
    gPassed.push_back({position, buffer->buffer->Position()});
}

// A percentage of the sound's data is passed once that share of the sound has played: the frame
// the notification lies in is the one just before it, in mono and in stereo. A byte offset wins
// over a percentage.
TEST_F(SoundStreaming, PercentNotificationsArePassedWhenThatShareOfTheSoundHasPlayed) {
    struct Case {
        uint32_t channels;
        std::vector<SoundNotifyEntry> entries;
        std::vector<std::pair<int32_t, uint32_t>> passed;
    };
    const std::vector<Case> cases = {
        // 1000 frames of 2 bytes.
        {1,
         {{kSndNotifyPercent, 50, &RecordPassed, nullptr},
          {kSndNotifyPercent, 25, &RecordPassed, nullptr},
          {kSndNotifyPercent, 90, &RecordPassed, nullptr}},
         {{25, 500}, {50, 1000}, {90, 1800}}},
        // 1000 frames of 4 bytes.
        {2,
         {{kSndNotifyPercent, 10, &RecordPassed, nullptr}, {kSndNotifyPercent, 75, &RecordPassed, nullptr}},
         {{10, 400}, {75, 3000}}},
        // Byte 900 lies in frame 450.
        {1,
         {{kSndNotifyPercent, 40, &RecordPassed, nullptr},
          {kSndNotifyPercent | kSndNotifyOffset, 900, &RecordPassed, nullptr}},
         {{40, 800}, {900, 902}}},
    };
    for (const Case &c : cases) {
        MemorySource source;
        source.channels = c.channels;
        source.pcm = Ramp(1000 * c.channels);
        SoundRecord &sound = sounds_.emplace_back();
        ASSERT_EQ(M()->LoadSoundUser("pct", &sound, &MemorySource::Info, &MemorySource::Read, &MemorySource::Close,
                                     &source, 0),
                  1);
        int32_t instance = -1;
        ASSERT_EQ(M()->PlaySound2D(&sound, 0, &instance), 1) << M()->GetErrorText();
        SoundBufferRecord *buffer = M()->GetInstanceBuffer(instance);
        ASSERT_NE(buffer, nullptr);
        gPassed.clear();
        ASSERT_EQ(M()->SetNotifications(buffer, int32_t(c.entries.size()), c.entries.data()), 1)
            << M()->GetErrorText();
        Mix(1100);
        {
            std::lock_guard lock(gPassedLock);
            EXPECT_EQ(gPassed, c.passed) << c.channels;
        }
        M()->StopBuffer(buffer);
        EXPECT_EQ(M()->FreeSound(&sound), 1);
    }
}

// A ring has no sound of its own to take a percentage of.
TEST_F(SoundStreaming, APercentOnARingIsRefused) {
    MemorySource source;
    source.pcm = Ramp(kRingFrames * 2);
    SoundStreamRecord *stream = Open(source);
    ASSERT_NE(stream, nullptr);
    const SoundNotifyEntry entry{kSndNotifyPercent, 50, &RecordPassed, nullptr};
    EXPECT_EQ(M()->SetNotifications(stream->ring, 1, &entry), 0);
    EXPECT_EQ(M()->GetLastError(), kSndErrNoOwnerSound);
    EXPECT_EQ(M()->ReleaseStream(stream), 1);
}

} // namespace
