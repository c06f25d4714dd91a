/*
 * Feeds cut and randomly altered copies of a small movie with sound to the chunk reader and frame
 * decoder. SetUp builds the good movie and prepares display, surface pool and codec once for its
 * size; Play then walks any byte string through them and returns the closing code with the number
 * of frames decoded. The tests compare that pair for the whole movie, for each shorter length and
 * for random changes.
 */
#include "media/video/vkm_codec.h"
#include "media/video/vkm_display.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace videotest;

namespace {

// Damaged copies of one movie, each walked and decoded as the player does: every answer is a code
// or a normal end, and the sanitizers watch every read.
class DamagedMovie : public ::testing::Test {
protected:
    void SetUp() override {
        tools::VkmMovie movie = SquareMovie(512, 24, 4);
        tools::VkmSound sound;
        sound.stereo = true;
        // Sound is added so that the walk, and the damage, meets sound chunks as well as pictures.
        sound.samples.assign(4000, 1234);
        tools::AddVkmSound(movie, sound, 600.0);
        movie_ = tools::BuildVkmMovie(movie);
        display_.Init();
        ASSERT_EQ(display_.SetDirectDraw(nullptr), 0);
        ASSERT_EQ(display_.SetDirectDraw2(nullptr), 0);
        host::DDPIXELFORMAT format;
        format.flags = host::DDPF_RGB;
        format.bitCount = 16;
        format.redMask = 0xF800;
        format.greenMask = 0x7E0;
        format.blueMask = 0x1F;
        display_.SetPixelFormat(&format);
        ASSERT_EQ(pool_.Create(display_, 2, 512, 24), 0);
        // The codec is loaded from the good movie's header, so a damaged header in a later copy
        // does not affect it.
        ASSERT_EQ(LoadVkmCodec(HeaderOf(movie_), 16, true), 0);
    }
    void TearDown() override {
        UnloadVkmCodec();
        pool_.Release();
        display_.Close();
    }
    // The walk's last answer and the frames decoded.
    std::pair<int32_t, int> Play(const std::string &bytes) {
        CVkmMemorySource source(bytes.data(), bytes.size());
        CVkmChunkReader reader(source);
        int32_t code = reader.Open();
        if (code)
            return {code, 0};
        // A damaged header may state another size than the 512 by 24 the pool was made for. Its
        // frames are then left undecoded, but the chunks are still walked to the end.
        const bool sameSize = reader.Header().Width() == 512 && reader.Header().Height() == 24;
        VkmChunk chunk;
        int decoded = 0;
        // A frame the decoder refuses is just not counted; the walk ends when Next gives a
        // non-zero code.
        while ((code = reader.Next(chunk)) == 0)
            if (chunk.kind == VkmChunkKind::Video && sameSize &&
                pool_.DecodeFrame(chunk.data.data(), chunk.data.size(), 512, 24, 16))
                ++decoded;
        return {code, decoded};
    }
    std::string movie_;
    CVkmDisplay display_;
    CVkmSurfacePool pool_;
};

// The codes accepted as an orderly end of a walk; any other number fails the test.
bool IsMovieCode(int32_t code) {
    return code == kVkmEndOfData || code == kVkmBadChunkTag || code == kVkmNotPlayable ||
           code == kVkmZeroCodecField || code == kVkmBadWidth || code == kVkmBadDepth;
}

TEST_F(DamagedMovie, TheWholeMovieDecodesEveryFrame) {
    EXPECT_EQ(Play(movie_), std::make_pair(int32_t(kVkmEndOfData), 4));
}

TEST_F(DamagedMovie, CutAtEveryLengthEndsWithACode) {
    int lastDecoded = 0;
    // Starts with no bytes at all and stops one byte short of the whole movie, which has its own
    // test.
    for (size_t length = 0; length < movie_.size(); ++length) {
        const auto [code, decoded] = Play(movie_.substr(0, length));
        ASSERT_TRUE(IsMovieCode(code)) << length << ": " << code;
        ASSERT_GE(decoded, lastDecoded) << length; // a longer cut never shows fewer frames
        lastDecoded = decoded;
    }
}

TEST_F(DamagedMovie, BytesChangedAtRandomEndWithACode) {
    // The fixed seed repeats the same 400 damaged copies on each run, so a failing round can be
    // reproduced by its number.
    std::mt19937 random(76);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = movie_;
        // Between 1 and 8 bytes. The decoded count is ignored, since a change may spoil any number
        // of frames or none.
        const int changes = 1 + int(random() % 8);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = char(random());
        ASSERT_TRUE(IsMovieCode(Play(bytes).first)) << round;
    }
}

} // namespace
