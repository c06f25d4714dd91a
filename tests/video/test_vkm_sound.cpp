/*
 * Builds movies whose soundtrack is a sine wave, reads them back from memory chunk by chunk and
 * decodes the sound. The writer hands back the samples that decoding should yield, and the result
 * must equal them. One decoder stream serves a whole movie: the first sound chunk opens it and
 * later ones only move its data pointer, so chunks must be decoded in the order they are read.
 */
#include "media/codec/vdq_adpcm.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace videotest;

namespace {

struct SoundCase {
    const char *name;
    bool stereo;
    int32_t rate;
    double fps;
    uint32_t frames;
    size_t samples; // frames of sound given
};

class MovieSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(MovieSound, ChunksCarryTheFirst32FramesThenEachFramesOwnSound) {
    const SoundCase &c = GetParam();
    tools::VkmMovie movie = SquareMovie(512, 32, c.frames);
    tools::VkmSound sound;
    sound.stereo = c.stereo;
    sound.rate = c.rate;
    // One entry of c.samples covers both channels, so stereo pushes twice as many values.
    for (size_t i = 0; i < c.samples * (c.stereo ? 2 : 1); ++i)
        sound.samples.push_back(int16_t(9000 * std::sin(double(i) * 0.031)));
    std::vector<int16_t> expected;
    tools::AddVkmSound(movie, sound, c.fps, &expected);
    const std::string bytes = tools::BuildVkmMovie(movie);

    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    ASSERT_EQ(reader.Open(), 0);
    EXPECT_EQ(reader.Channels(), c.stereo ? 2 : 1);
    EXPECT_EQ(reader.SampleRate(), c.rate);
    ASSERT_EQ(Adpcm_Init(kAdpcmLibraryVersion), 0);
    AdpcmStreamData stream;
    std::vector<int16_t> decoded;
    VkmChunk chunk;
    uint32_t videoSeen = 0;
    bool first = true;
    while (reader.Next(chunk) == 0) {
        if (chunk.kind == VkmChunkKind::Video) {
            ++videoSeen;
            continue;
        }
        const uint8_t *data = chunk.data.data();
        size_t length = chunk.data.size();
        // The stream header stands only at the front of the first sound chunk; past it, length
        // counts packed sound alone.
        if (first) {
            ASSERT_EQ(videoSeen, 0u);
            ASSERT_EQ(Adpcm_OpenStream(data, &stream), 0);
            data += kVdqHeaderSize;
            length -= kVdqHeaderSize;
            // The player's clue to the frame rate: the first chunk is 32 frames of sound.
            const size_t frames32 = c.stereo ? length : length * 2;
            // For MonoLong, 22050 / 15 = 1470 samples a frame, so about 47040 samples in 23520
            // bytes. MonoShortSound has just 1001 samples and must still fill such a chunk.
            EXPECT_NEAR(double(frames32) / 32.0, c.rate / c.fps, 2.0);
            first = false;
        } else {
            EXPECT_GE(videoSeen, 32u); // later sound goes beside its own frame
        }
        const int frames = int(c.stereo ? length : length * 2);
        const size_t at = decoded.size();
        decoded.resize(at + size_t(frames) * (c.stereo ? 2 : 1));
        int16_t *out = decoded.data() + at;
        stream.pData = data;
        // The call moves out past the samples it wrote, and the resize after it trims the buffer
        // to them.
        ASSERT_EQ(Adpcm_DecodeStream(&out, &stream, frames, nullptr), 0);
        decoded.resize(size_t(out - decoded.data()));
    }
    EXPECT_EQ(videoSeen, c.frames);
    // A filled-up chunk can decode to more than was expected, so only the leading part is
    // compared.
    ASSERT_GE(decoded.size(), expected.size());
    decoded.resize(expected.size());
    EXPECT_EQ(decoded, expected);
}

INSTANTIATE_TEST_SUITE_P(Vkm, MovieSound,
                         ::testing::Values(SoundCase{"MonoLong", false, 22050, 15.0, 40, 22050 * 3},
                                           SoundCase{"StereoLong", true, 44100, 12.5, 36, 44100 * 3 + 1},
                                           SoundCase{"MonoShortSound", false, 22050, 15.0, 34, 1001},
                                           SoundCase{"ShortMovie", true, 22050, 15.0, 5, 22050}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
