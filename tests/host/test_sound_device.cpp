/*
 * Drives a software sound device by hand and compares the samples it mixes with values worked out
 * in the tests. Sounds are written as bytes into buffers the device creates, then played, stopped,
 * moved or released, and mixed into interleaved 16-bit stereo. Play positions advance as frames
 * are mixed, so the number of frames asked for decides exactly where a sound stands at the next
 * step. The expected numbers assume an output rate of 22050 Hz. Listener settings take a further
 * step: they are heard once they have been committed.
 */
#include "host/sound.h"
#include "host/threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using host::SoundBuffer;
using host::SoundDevice;
using host::SoundFormat;

// Output frames of the fade a stopped sound gets at 22050 Hz (a few milliseconds), and a few more.
constexpr size_t kTailFrames = 22050 * 6 / 1000;

SoundFormat Mono16(uint32_t rate = 22050) {
    return SoundFormat{rate, 16, 1};
}

// Samples are stored low byte first: 1000 is 0x03E8 and becomes E8 03. The cast to uint16_t keeps
// the bit pattern of negative values while the bytes are taken apart.
std::vector<uint8_t> Constant16(size_t frames, int16_t value, uint16_t channels = 1) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < frames * channels; ++i) {
        bytes.push_back(uint8_t(uint16_t(value) & 0xFF));
        bytes.push_back(uint8_t(uint16_t(value) >> 8));
    }
    return bytes;
}

// Opens a fresh device for each test, so no buffer or fade carries over. The device hands out
// plain pointers that tests give back through ReleaseBuffer or leave to it, and must not delete.
class NullSoundDevice : public ::testing::Test {
protected:
    NullSoundDevice() : device_(host::OpenSoundDevice(host::ListSoundDevices().front())) {}

    SoundBuffer *Buffer(const std::vector<uint8_t> &bytes, SoundFormat format, bool with3D = false) {
        // The buffer is exactly as long as the data, so a sound ends or wraps right after its last
        // sample.
        SoundBuffer *b = device_->CreateBuffer(format, uint32_t(bytes.size()), with3D);
        EXPECT_NE(b, nullptr);
        EXPECT_TRUE(b->Write(0, bytes.data(), uint32_t(bytes.size())));
        return b;
    }
    // Stereo frames of output.
    std::vector<int16_t> Mix(size_t frames) {
        // The filler is neither silence nor an expected sample, so a frame that MixInto leaves
        // unwritten shows up, even where silence is expected.
        std::vector<int16_t> out(frames * 2, 12345);
        device_->MixInto(out.data(), frames);
        return out;
    }

    std::unique_ptr<SoundDevice> device_;
};

TEST_F(NullSoundDevice, AMonoBufferPlaysOnBothChannelsThenStopsAtItsEnd) {
    SoundBuffer *b = Buffer(Constant16(4, 1000), Mono16());
    b->Play(false);
    std::vector<int16_t> out = Mix(6);
    // Four frames of 1000 on both channels, then two frames of silence. Reaching the end also
    // takes the position back to 0, so another Play would start from the beginning.
    EXPECT_EQ(out, (std::vector<int16_t>{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 0, 0, 0, 0}));
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(b->Position(), 0u);
}

TEST_F(NullSoundDevice, ALoopingBufferWrapsAndKeepsPlaying) {
    std::vector<uint8_t> bytes = Constant16(1, 100);
    std::vector<uint8_t> second = Constant16(1, 200);
    bytes.insert(bytes.end(), second.begin(), second.end());
    SoundBuffer *b = Buffer(bytes, Mono16());
    b->Play(true);
    // Five frames out of a two-frame buffer cross the wrap twice: 100, 200, 100, 200, 100.
    std::vector<int16_t> out = Mix(5);
    EXPECT_EQ(out, (std::vector<int16_t>{100, 100, 200, 200, 100, 100, 200, 200, 100, 100}));
    EXPECT_TRUE(b->IsLooping());
}

TEST_F(NullSoundDevice, AStoppedBufferContinuesWhereItStopped) {
    std::vector<uint8_t> bytes;
    for (int16_t v : {10, 20, 30, 40}) {
        std::vector<uint8_t> one = Constant16(1, v);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    SoundBuffer *b = Buffer(bytes, Mono16());
    b->Play(false);
    Mix(2);
    b->Stop();
    EXPECT_FALSE(b->IsPlaying());
    // Positions count bytes, not frames: two mono 16-bit frames are 4 bytes.
    EXPECT_EQ(b->Position(), 4u);
    // The last sample heard fades out; then nothing.
    Mix(kTailFrames);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(b->Position(), 4u);
    b->Play(false);
    // The third sample comes back at its full value, without a fade in.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{30, 30}));
}

// A full-scale tone cut mid-wave, by a stop (as a pause) or by its release: the buffer reports
// stopped at once and keeps its position, while the mix fades the tone out with no step larger
// than the tone's own from one sample to the next, and is silent once the fade is over.
struct CutCase {
    const char *name;
    // True cuts the tone with ReleaseBuffer, false with Stop.
    bool release;
    uint16_t channels;
};

class CutTone : public NullSoundDevice, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutTone, FadesOutWithoutAClick) {
    const CutCase &c = GetParam();
    // One second of sound, far more than the frames mixed here, so the cut does not fall near the
    // wrap.
    constexpr size_t kToneFrames = 22050;
    std::vector<int16_t> tone(kToneFrames);
    for (size_t i = 0; i < kToneFrames; ++i)
        tone[i] = int16_t(std::lround(32767.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / 22050.0)));
    // The tone's own steepest step is the measure for a click. For 440 Hz at full scale it is
    // about 4100, while a sudden drop from the crest would be 32000 or more.
    int32_t toneStep = 0;
    for (size_t i = 1; i < kToneFrames; ++i)
        toneStep = std::max(toneStep, std::abs(int32_t(tone[i]) - int32_t(tone[i - 1])));
    std::vector<uint8_t> bytes;
    for (int16_t v : tone)
        for (uint16_t ch = 0; ch < c.channels; ++ch) {
            bytes.push_back(uint8_t(uint16_t(v) & 0xFF));
            bytes.push_back(uint8_t(uint16_t(v) >> 8));
        }
    SoundBuffer *b = Buffer(bytes, SoundFormat{22050, 16, c.channels});
    b->Play(true);
    // Cut at the first crest after a thousand frames, where a sudden stop jumps the furthest.
    size_t cut = 1000;
    while (std::abs(tone[cut]) < 32000)
        ++cut;
    // Plays samples 0 to cut - 1, so tone[cut] is the next one due and the position is cut frames
    // in bytes.
    std::vector<int16_t> out = Mix(cut);
    const uint32_t position = b->Position();
    ASSERT_EQ(position, cut * 2u * c.channels);
    if (c.release) {
        device_->ReleaseBuffer(b);
        // The buffer leaves the count at once although its fade is still to be mixed, so the fade
        // has to outlive the buffer. From here b must not be used, which is why the later checks
        // on it are skipped for a release.
        EXPECT_EQ(device_->BufferCount(), 0u);
    } else {
        b->Stop();
        EXPECT_FALSE(b->IsPlaying()) << "stopped at once";
        EXPECT_EQ(b->Position(), position);
    }
    const std::vector<int16_t> after = Mix(kTailFrames + 64);
    EXPECT_NE(after[0], 0) << "the tone goes on fading after the cut";
    // Joining both parts lets the loop below compare the last sample before the cut with the first
    // one after it.
    out.insert(out.end(), after.begin(), after.end());
    // Samples are interleaved, so the one two places back belongs to the same channel. The
    // allowance of 2 leaves room for rounding.
    for (size_t i = 2; i < out.size(); ++i)
        ASSERT_LE(std::abs(int32_t(out[i]) - int32_t(out[i - 2])), toneStep + 2) << "a click at sample " << i;
    // The mix ran 64 frames past the fade's 132, and those 64 stereo frames are the last 128
    // samples.
    EXPECT_EQ(std::vector<int16_t>(after.end() - 128, after.end()), std::vector<int16_t>(128, 0))
        << "still heard after the fade";
    EXPECT_EQ(Mix(256), std::vector<int16_t>(512, 0));
    if (!c.release) {
        EXPECT_EQ(b->Position(), position) << "the fade moved the buffer";
        EXPECT_FALSE(b->IsPlaying());
        // Played again, it goes on from where it stopped.
        b->Play(true);
        // The first sample not yet played comes out unchanged, so nothing of the old fade is added
        // to it.
        EXPECT_EQ(Mix(1), (std::vector<int16_t>{tone[cut], tone[cut]}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CutTone,
                         ::testing::Values(CutCase{"StoppedMono", false, 1}, CutCase{"StoppedStereo", false, 2},
                                           CutCase{"ReleasedMono", true, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// A buffer stopped (or released) after playing something quiet, with loud data just ahead of its
// cursor, as a streamed buffer holds stale sound there: the fade starts from what was heard last,
// never from the data ahead, and is silent once over. Every kind of buffer: looping or not, mono
// or stereo, 8 or 16 bits, heard at the output's rate or not.
struct StaleCase {
    const char *name;
    bool looping;
    bool release;
    SoundFormat format;
    int16_t quiet; // the level heard before the stop (a multiple of 256, so 8-bit data holds it)
};

void PrintTo(const StaleCase &c, std::ostream *os) {
    *os << c.name;
}

class StaleDataAhead : public NullSoundDevice, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleDataAhead, TheFadeStartsFromTheLastSampleHeard) {
    const StaleCase &c = GetParam();
    const size_t frames = 2000;
    const int16_t loud = 30720;
    // The mix below stops the buffer where its loud part begins.
    constexpr size_t kHeard = 100;
    // The buffer's own frames used up by 100 output frames: 100 at 22050 Hz, but 100 * 11025 /
    // 22050 = 50 at half the rate. The cursor then stands on the first loud frame.
    const size_t quietFrames = kHeard * c.format.rate / 22050;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < frames; ++i)
        for (uint16_t ch = 0; ch < c.format.channels; ++ch) {
            const int16_t v = i < quietFrames ? c.quiet : loud;
            if (c.format.bits == 8) {
                // 8-bit data is unsigned around 128: the quiet level 512 becomes 130 and the loud
                // 30720 becomes 248. Both are multiples of 256, so nothing is lost.
                bytes.push_back(uint8_t(v / 256 + 128));
            } else {
                bytes.push_back(uint8_t(uint16_t(v) & 0xFF));
                bytes.push_back(uint8_t(uint16_t(v) >> 8));
            }
        }
    SoundBuffer *b = Buffer(bytes, c.format);
    b->Play(c.looping);
    const std::vector<int16_t> before = Mix(kHeard);
    ASSERT_EQ(before.back(), c.quiet);
    // In bytes this is 100 * 4 = 400 for 16-bit stereo and 50 * 1 = 50 for the 8-bit case.
    ASSERT_EQ(b->Position(), quietFrames * c.format.BlockAlign());
    if (c.release)
        device_->ReleaseBuffer(b);
    else
        b->Stop();
    const std::vector<int16_t> after = Mix(kTailFrames + 64);
    // A single loud sample of 30720 would break this bound. In the silent case the bound is 0, so
    // the whole tail has to be silence.
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_LE(std::abs(int32_t(after[i])), std::abs(int32_t(c.quiet)))
            << "louder than the last sample at " << i;
    EXPECT_EQ(std::vector<int16_t>(after.end() - 128, after.end()), std::vector<int16_t>(128, 0))
        << "still heard after the fade";
}

INSTANTIATE_TEST_SUITE_P(Table, StaleDataAhead,
                         ::testing::Values(StaleCase{"LoopingSilent", true, false, {22050, 16, 2}, 0},
                                           StaleCase{"LoopingQuiet", true, false, {22050, 16, 1}, 1024},
                                           StaleCase{
                                               "OnceQuietNegative", false, false, {22050, 16, 2}, -2048},
                                           StaleCase{"EightBitAtHalfRate", true, false, {11025, 8, 1}, 512},
                                           StaleCase{"ReleasedLooping", true, true, {22050, 16, 2}, 768}),
                         [](const auto &info) { return std::string(info.param.name); });

// A streamed buffer whose notification is not served in time is heard as silence while it waits;
// stopped then, it fades from that silence, not from the sound it played before.
TEST_F(NullSoundDevice, ABufferStoppedWhileItsNotificationIsLateFadesFromSilence) {
    device_->SetNotificationWait(0);
    SoundBuffer *b = Buffer(Constant16(1000, 20000), Mono16());
    auto event = std::make_shared<host::Event>(true);
    // The notification sits at byte 200, which is frame 100 of this mono buffer. Nothing in the
    // test serves the event once it is set.
    ASSERT_TRUE(b->SetNotifications({{100 * 2, event}}));
    b->Play(true);
    const std::vector<int16_t> before = Mix(200);
    EXPECT_TRUE(event->IsSet());
    // Index 200 is the left sample of frame 100, still heard at full level. By the last of the 200
    // frames the waiting buffer has to be silent, though 800 frames of its data are left.
    ASSERT_EQ(before[2 * 100], 20000);
    ASSERT_EQ(before.back(), 0) << "the late buffer is not waiting";
    b->Stop();
    // A fade starting from the 20000 played earlier would show here as samples other than 0.
    EXPECT_EQ(Mix(kTailFrames), std::vector<int16_t>(2 * kTailFrames, 0));
}

// Played again at once from another place (a restart within one mixing interval), a buffer does not
// jump from what it was playing to its new start: the old sound's fade goes on beneath it. Played
// again from where it stopped, it goes on as if never stopped.
TEST_F(NullSoundDevice, ARestartFromElsewhereFadesTheOldSoundUnderTheNewStart) {
    // The sound starts silent; further in it holds a level.
    std::vector<uint8_t> bytes = Constant16(300, 0);
    // Frames 0 to 299 are silent and frames 300 to 699 hold 20000. Playing from frame 450 for 50
    // frames stops well inside the held part.
    const std::vector<uint8_t> held = Constant16(400, 20000);
    bytes.insert(bytes.end(), held.begin(), held.end());
    SoundBuffer *b = Buffer(bytes, Mono16());
    ASSERT_TRUE(b->SetPosition(450 * 2));
    b->Play(true);
    std::vector<int16_t> out = Mix(50);
    b->Stop();
    ASSERT_TRUE(b->SetPosition(0));
    b->Play(true);
    // These 148 frames stay within the silent 300 at the start, so whatever is heard in them comes
    // from the old sound's fade.
    const std::vector<int16_t> restarted = Mix(kTailFrames + 16);
    out.insert(out.end(), restarted.begin(), restarted.end());
    // The bound is 200 per frame. An even fade from 20000 over 132 frames drops about 152 per
    // frame and passes, while a jump straight to the silent start does not.
    for (size_t i = 2; i < out.size(); ++i)
        ASSERT_LE(std::abs(int32_t(out[i]) - int32_t(out[i - 2])), 20000 / 100) << "a jump at sample " << i;
    EXPECT_EQ(restarted.back(), 0) << "the new start is silent once the old sound has faded";

    // Stopped and played with no move between, the buffer goes on in its silent part, and the
    // output has to stay at 0.
    b->Stop();
    b->Play(true);
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{0, 0, 0, 0}));
    ASSERT_TRUE(b->SetPosition(500 * 2));
    Mix(3);
    b->Stop();
    b->Play(true);
    // Exactly 20000 shows both that the sound did not dip and that no fade was laid over it, since
    // a leftover fade would add to the level.
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{20000, 20000, 20000, 20000})) << "a pause that ends at once";
}

TEST_F(NullSoundDevice, VolumeIsInHundredthsOfADecibel) {
    SoundBuffer *b = Buffer(Constant16(8, 10000), Mono16());
    // -602 is -6.02 dB, a gain of 10^(-6.02 / 20), or about 0.5, so 10000 comes out near 5000.
    ASSERT_TRUE(b->SetVolume(-602));
    b->Play(false);
    std::vector<int16_t> out = Mix(1);
    EXPECT_NEAR(out[0], 5000, 2);
    EXPECT_TRUE(b->SetVolume(host::kSoundSilence));
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 0}));
    // Values above 0 would amplify and are refused, and the volume set before stays in force.
    EXPECT_FALSE(b->SetVolume(1));
    EXPECT_EQ(b->Volume(), host::kSoundSilence);
}

TEST_F(NullSoundDevice, PanAttenuatesTheOtherSide) {
    SoundBuffer *b = Buffer(Constant16(8, 10000), Mono16());
    b->Play(true);
    ASSERT_TRUE(b->SetPan(host::kSoundPanRight));
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 10000}));
    // A negative pan turns down the right side and leaves the left untouched. -602 halves it, on
    // the same scale as the volume.
    ASSERT_TRUE(b->SetPan(-602));
    std::vector<int16_t> out = Mix(1);
    EXPECT_EQ(out[0], 10000);
    EXPECT_NEAR(out[1], 5000, 2);
    EXPECT_FALSE(b->SetPan(10001));
}

TEST_F(NullSoundDevice, StereoBuffersKeepTheirChannelsApart) {
    std::vector<uint8_t> bytes = {0x64, 0x00, 0xC8, 0x00}; // left 100, right 200
    SoundBuffer *b = Buffer(bytes, SoundFormat{22050, 16, 2});
    b->Play(false);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{100, 200}));
}

// A long mix takes the output-rate path four frames at a time; one frame per mix never does.
// Both must give the same samples, for mono and stereo sources, with a gain and a pan, across the
// loop's wrap.
TEST_F(NullSoundDevice, ALongMixGivesTheSamplesOfAFrameByFrameMix) {
    struct Case {
        uint16_t channels;
        int32_t volume, pan;
    };
    for (const Case c : {Case{1, 0, 0}, Case{2, 0, 0}, Case{1, -602, -300}, Case{2, -1234, 777}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, volume " << c.volume << ", pan " << c.pan);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 11 * c.channels; ++i) {
            // The multiplier spreads the samples over the 16-bit range with no two alike, so a
            // frame taken from the wrong place changes the output. For the 22 samples used at
            // most, the sum stays within int16_t.
            const int16_t v = int16_t((i * 7919) % 65536 - 32768 + i);
            bytes.push_back(uint8_t(uint16_t(v) & 0xFF));
            bytes.push_back(uint8_t(uint16_t(v) >> 8));
        }
        std::vector<std::vector<int16_t>> runs;
        for (bool frameByFrame : {false, true}) {
            // Replacing the device drops the buffer of the run before, so both runs start from
            // frame 0 with nothing else sounding.
            device_ = host::OpenSoundDevice(host::ListSoundDevices().front());
            SoundBuffer *b = Buffer(bytes, SoundFormat{22050, 16, c.channels});
            ASSERT_TRUE(b->SetVolume(c.volume));
            ASSERT_TRUE(b->SetPan(c.pan));
            b->Play(true);
            std::vector<int16_t> out;
            for (size_t done = 0; done < 37;) {
                // 37 frames make nine groups of four and one left over, and they wrap the 11-frame
                // buffer three times.
                const size_t frames = frameByFrame ? 1 : 37;
                std::vector<int16_t> part = Mix(frames);
                out.insert(out.end(), part.begin(), part.end());
                done += frames;
            }
            runs.push_back(out);
        }
        EXPECT_EQ(runs[0], runs[1]);
        // Two runs could agree and both be wrong, so without gain or pan the output is also
        // compared with the source data.
        if (c.volume == 0 && c.pan == 0)
            for (size_t f = 0; f < 37; ++f)
                for (uint16_t ch = 0; ch < 2; ++ch) {
                    // Frame 12 on the right of a stereo source is (12 % 11) * 2 + 1 = sample 3,
                    // held in bytes 6 and 7. A mono source gives the same sample to both sides.
                    const size_t i = (f % 11) * c.channels + (c.channels == 2 ? ch : 0);
                    EXPECT_EQ(runs[0][2 * f + ch], int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
                }
    }
}

TEST_F(NullSoundDevice, EightBitSamplesAreUnsignedAroundTheMiddle) {
    SoundBuffer *b = Buffer({0x80, 0xFF, 0x00}, SoundFormat{22050, 8, 1});
    b->Play(false);
    // 0x80 is silence, 0xFF gives (255 - 128) * 256 = 32512, and 0x00 gives -32768.
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -128 * 256, -128 * 256}));
}

TEST_F(NullSoundDevice, ABufferAtHalfTheOutputRateHoldsEachSampleForTwoFrames) {
    std::vector<uint8_t> bytes = {0x01, 0x00, 0x02, 0x00};
    SoundBuffer *b = Buffer(bytes, Mono16(11025));
    b->Play(false);
    std::vector<int16_t> out = Mix(5);
    EXPECT_EQ(out, (std::vector<int16_t>{1, 1, 1, 1, 2, 2, 2, 2, 0, 0}));
    b->SetPosition(0);
    // At 44100 Hz each output frame moves two samples on: the first is heard, the second is
    // skipped and the buffer ends.
    ASSERT_TRUE(b->SetFrequency(44100));
    b->Play(false);
    EXPECT_EQ(Mix(2), (std::vector<int16_t>{1, 1, 0, 0}));
}

TEST_F(NullSoundDevice, TheMixSaturatesInsteadOfWrapping) {
    Buffer(Constant16(2, 30000), Mono16())->Play(false);
    Buffer(Constant16(2, 30000), Mono16())->Play(false);
    // The sum of 60000 is held at 32767; wrapped to 16 bits it would be -5536.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{32767, 32767}));
}

TEST_F(NullSoundDevice, ADuplicateSharesTheDataButPlaysOnItsOwn) {
    SoundBuffer *a = Buffer(Constant16(4, 7), Mono16());
    SoundBuffer *b = device_->DuplicateBuffer(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(device_->BufferCount(), 2u);
    const uint8_t nine[2] = {9, 0};
    // Written through the first buffer after the duplicate was made, and heard from the duplicate:
    // there is one set of samples, and only the play state is separate.
    ASSERT_TRUE(a->Write(0, nine, 2));
    b->Play(false);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{9, 9}));
    device_->ReleaseBuffer(a);
    EXPECT_EQ(device_->BufferCount(), 1u);
    // The shared samples have to outlast the buffer they were created with. The second frame was
    // not overwritten and still holds 7.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{7, 7}));
}

TEST_F(NullSoundDevice, WritesOutsideTheBufferAreRefused) {
    SoundBuffer *b = device_->CreateBuffer(Mono16(), 4, false);
    ASSERT_NE(b, nullptr);
    const uint8_t bytes[4] = {};
    EXPECT_FALSE(b->Write(2, bytes, 4));
    // In 32 bits this offset plus 2 wraps round to 1, which would pass a plain check of the end
    // against the size.
    EXPECT_FALSE(b->Write(0xFFFFFFFFu, bytes, 2));
    EXPECT_TRUE(b->Write(0, bytes, 4));
    // The position has to lie below the size, so the end itself, byte 4, is refused.
    EXPECT_FALSE(b->SetPosition(4));
}

struct FormatCase {
    SoundFormat format;
    bool playable;
};

class BufferFormats : public ::testing::TestWithParam<FormatCase> {};

// CreateBuffer returns null for a format it cannot play, and IsPlayable has to give the same
// answer.
TEST_P(BufferFormats, OnlyEightOrSixteenBitMonoOrStereoAtARealRateIsPlayable) {
    auto device = host::OpenSoundDevice(host::ListSoundDevices().front());
    SoundBuffer *b = device->CreateBuffer(GetParam().format, 64, false);
    EXPECT_EQ(b != nullptr, GetParam().playable);
    EXPECT_EQ(GetParam().format.IsPlayable(), GetParam().playable);
}

INSTANTIATE_TEST_SUITE_P(Table, BufferFormats,
                         ::testing::Values(FormatCase{{22050, 16, 1}, true}, FormatCase{{44100, 16, 2}, true},
                                           FormatCase{{8000, 8, 1}, true}, FormatCase{{22050, 24, 1}, false},
                                           FormatCase{{22050, 4, 1}, false},
                                           FormatCase{{22050, 16, 0}, false},
                                           FormatCase{{22050, 16, 3}, false}, FormatCase{{0, 16, 1}, false},
                                           FormatCase{{200000, 16, 1}, false}));

TEST_F(NullSoundDevice, ListenerSettingsWaitForTheCommit) {
    host::SoundListenerParams listener;
    listener.rolloffFactor = 3.0f;
    listener.position = {1.0f, 2.0f, 3.0f};
    device_->SetListener(listener);
    // SetListener changes the pending settings alone; the mix goes on with the old ones until the
    // commit copies them over.
    EXPECT_EQ(device_->Listener().rolloffFactor, 1.0f);
    EXPECT_EQ(device_->PendingListener().rolloffFactor, 3.0f);
    device_->CommitDeferredSettings();
    EXPECT_EQ(device_->Listener().rolloffFactor, 3.0f);
    EXPECT_EQ(device_->Listener().position.z, 3.0f);
    EXPECT_EQ(device_->CommitCount(), 1u);
}

class NullSound3D : public NullSoundDevice {
protected:
    // Starts a looping 3D sound of level 10000 at a place relative to the default listener. Unlike
    // listener settings, Set3D is heard in the next mix without a commit.
    SoundBuffer *At(float x, float y, float z, float minDistance = 1.0f) {
        SoundBuffer *b = Buffer(Constant16(64, 10000), Mono16(), true);
        host::Sound3DBufferParams p;
        p.position = {x, y, z};
        p.minDistance = minDistance;
        EXPECT_TRUE(b->Set3D(p));
        b->Play(true);
        return b;
    }
};

TEST_F(NullSound3D, ASoundInsideItsMinimumDistanceIsHeardFullOnBothSides) {
    At(0.0f, 0.0f, 0.5f);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{10000, 10000}));
}

TEST_F(NullSound3D, DistanceBeyondTheMinimumAttenuatesByTheRolloff) {
    At(0.0f, 0.0f, 2.0f);
    // The gain is minimum / (minimum + rolloff * (distance - minimum)): here 1 / (1 + 1 * 1), or
    // half. With a rolloff of 3 it becomes 1 / (1 + 3 * 1), which gives the 2500 heard after the
    // commit.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{5000, 5000}));
    host::SoundListenerParams listener;
    listener.rolloffFactor = 3.0f;
    device_->SetListener(listener);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{5000, 5000}));
    device_->CommitDeferredSettings();
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{2500, 2500}));
}

TEST_F(NullSound3D, ASoundToTheListenersRightIsHeardOnTheRight) {
    // At 0.5 the sound lies inside its minimum distance, so distance takes nothing away and the
    // level shows the direction alone.
    At(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 10000}));
    // Turned round, the same sound is on the left.
    host::SoundListenerParams listener;
    listener.front = {0.0f, 0.0f, -1.0f};
    device_->SetListener(listener);
    device_->CommitDeferredSettings();
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{10000, 0}));
}

TEST_F(NullSound3D, TwoDimensionalBuffersTakeNoThreeDimensionalParameters) {
    SoundBuffer *b = Buffer(Constant16(4, 1), Mono16(), false);
    // The parameters are refused because the buffer was created without 3D, a choice made in
    // CreateBuffer.
    EXPECT_FALSE(b->Set3D(host::Sound3DBufferParams{}));
    EXPECT_FALSE(b->Is3D());
}

} // namespace
