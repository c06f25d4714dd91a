#include "media/video/vkm_player.h"
#include "media/video/vkm_reader.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace videotest;

namespace {

void PutU32(std::string &bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Opens the movie in stream with blocks of blockKB and reads up to its first chunk's payload.
void OpenAtFirstChunk(CVkmReader &reader, FILE *stream, int32_t blocks, int32_t blockKB) {
    CVkmSettings settings;
    settings.readBlocks = blocks;
    settings.readBlockKB = blockKB;
    ASSERT_EQ(reader.OpenMovieStream(stream, settings), 0);
    ASSERT_EQ(reader.ReadPacketSize(), 0);
    ASSERT_EQ(reader.ReadChunkHeader(), 0);
}

// A chunk that claims nearly 4 GiB in a stream whose header claims as much must cost the buffer
// only what the stream really holds, not the size it claims.
TEST(VkmReader, ADamagedChunkSizeGrowsTheBufferOnlyByTheBytesThatCame) {
    std::string bytes = tools::BuildVkmMovie(SquareMovie(512, 32, 3));
    ASSERT_GT(bytes.size(), kVkmHeaderSize + 12);
    PutU32(bytes, 12, 0xFFFFFFF0u);                 // the header's total length
    PutU32(bytes, kVkmHeaderSize + 4, 0xFFFFFFF8u); // the first chunk's size, after the packet size
    FILE *stream = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(stream, nullptr);
    {
        CVkmReader reader;
        ASSERT_NO_FATAL_FAILURE(OpenAtFirstChunk(reader, stream, 2, 4));
        ASSERT_GT(reader.PaddedLength(), uint64_t(1) << 30);
        CVkmBuffer buffer;
        const int32_t code = buffer.FillFromReader(reader);
        EXPECT_TRUE(code == kVkmOk || code == kVkmEndOfData) << code;
        EXPECT_LT(buffer.Capacity(), 8u << 20);
        EXPECT_LE(buffer.length.load(), bytes.size());
        reader.Close();
    }
    std::fclose(stream);
}

// An ordinary payload larger than the first step arrives whole.
TEST(VkmReader, APayloadLargerThanOneStepArrivesWhole) {
    std::string bytes = tools::BuildVkmMovie(SquareMovie(512, 32, 2));
    const uint32_t payload = 3u << 20;
    // One packet: its size, then a chunk of the first kind the movie uses, then the payload.
    std::string movie = bytes.substr(0, kVkmHeaderSize);
    std::string chunk(4 + kVkmChunkHeaderSize + payload, '\0');
    PutU32(chunk, 0, uint32_t(chunk.size()));
    PutU32(chunk, 4, uint32_t(kVkmChunkHeaderSize + payload));
    std::memcpy(chunk.data() + 8, bytes.data() + kVkmHeaderSize + 8, 4); // the tag, reserved, padding
    chunk[8 + 3] = 0;
    for (uint32_t i = 0; i < payload; ++i)
        chunk[4 + kVkmChunkHeaderSize + i] = char(i * 7 + (i >> 12));
    movie += chunk;
    PutU32(movie, 12, uint32_t(movie.size()));
    FILE *stream = fmemopen(movie.data(), movie.size(), "rb");
    ASSERT_NE(stream, nullptr);
    {
        CVkmReader reader;
        ASSERT_NO_FATAL_FAILURE(OpenAtFirstChunk(reader, stream, 3, 64));
        ASSERT_EQ(reader.PaddedLength(), payload);
        CVkmBuffer buffer;
        EXPECT_EQ(buffer.FillFromReader(reader), kVkmEndOfData);
        ASSERT_EQ(buffer.length.load(), payload);
        EXPECT_EQ(
            std::memcmp(buffer.Data(), movie.data() + kVkmHeaderSize + 4 + kVkmChunkHeaderSize, payload), 0);
        reader.Close();
    }
    std::fclose(stream);
}

} // namespace
