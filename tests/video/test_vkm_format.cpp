/*
 * Checks how a movie's header is judged and how its packets and chunks are walked, entirely from
 * byte strings in memory. The helpers build a 64-byte header, packet size words and chunks whose
 * stated sizes may disagree with the bytes present. CVkmChunkReader is opened on them and Next is
 * called until it delivers, refuses or ends. Counter and PacketRemainder show how far the reader
 * has moved. The last test walks a movie made by the real writer.
 */
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace videotest;

namespace {

// The two expected codes are kept apart because the header check and the reader's Open can
// disagree: a UBB2 header of a good width passes the check but does not open.
struct HeaderCase {
    const char *name;
    VkmHeader header;
    int32_t check;
    int32_t open;
};

std::vector<HeaderCase> HeaderCases() {
    // The second row shows the order in Open: a UBB2 header with a bad width gives the width code,
    // not the not-playable one. For depth, 24 bits is refused while 15 and 16 are taken.
    return {
        {"OlderKindPassesTheCheckButDoesNotOpen", MakeHeader("UBB2", 640, 8), 0, kVkmNotPlayable},
        {"OlderKindOfAnotherWidth", MakeHeader("UBB2", 800, 8), kVkmBadWidth, kVkmBadWidth},
        {"ZeroCodecFieldBeforeSizes", MakeHeader("VKM6", 640, 16, 0), kVkmZeroCodecField, kVkmZeroCodecField},
        {"TwentyFourBits", MakeHeader("VKM6", 640, 24), kVkmBadDepth, kVkmBadDepth},
        {"WidthWithoutLibrary", MakeHeader("VKM6", 700, 16), kVkmBadWidth, kVkmBadWidth},
        {"UnknownMagic", MakeHeader("VKM5", 640, 16), kVkmNotPlayable, kVkmNotPlayable},
        {"Playable", MakeHeader("VKM6", 1024, 15), 0, 0},
    };
}

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTable, CheckAndOpenAnswerInOrder) {
    const HeaderCase &c = GetParam();
    EXPECT_EQ(CheckVkmHeader(c.header), c.check);
    // The source holds the header and nothing after it, so the playable row also proves that Open
    // needs no packet to succeed.
    std::string bytes(reinterpret_cast<const char *>(c.header.bytes), kVkmHeaderSize);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    EXPECT_EQ(reader.Open(), c.open);
}

// The case names become test names, so they may hold only letters, digits and underscores and must
// differ from one another.
INSTANTIATE_TEST_SUITE_P(Vkm, HeaderTable, ::testing::ValuesIn(HeaderCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VkmHeaderTest, AudioFlagsGiveChannelsAndRate) {
    // The rate bits add up: 0x20 gives 22050 and 0x40 gives 44100, so 0xE0 with both gives 66150.
    // Bit 0x80 selects two channels. 0x1F has none of the three bits, which means one channel and
    // rate 0, and the low bits have no effect.
    struct {
        uint8_t flags;
        int32_t channels, rate;
    } cases[] = {{0xA0, 2, 22050}, {0x40, 1, 44100}, {0xE0, 2, 66150}, {0x1F, 1, 0}};
    for (auto c : cases) {
        EXPECT_EQ(VkmChannels(c.flags), c.channels) << int(c.flags);
        EXPECT_EQ(VkmSampleRate(c.flags), c.rate) << int(c.flags);
    }
    std::string bytes(reinterpret_cast<const char *>(MakeHeader("VKM6", 640, 16).bytes), 64);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    ASSERT_EQ(reader.Open(), 0);
    EXPECT_FALSE(reader.HasSound());
}

// A stream built by hand: header (total length patched in) then the given bytes.
std::string Stream(const std::string &body, uint32_t total = 0) {
    // A total of 0 stands for the real length; another value lets a test state a length that does
    // not match its bytes. The length field is at offset 12 of the header.
    VkmHeader h = MakeHeader("VKM6", 640, 16);
    std::string out(reinterpret_cast<const char *>(h.bytes), 64);
    out += body;
    const uint32_t length = total ? total : uint32_t(out.size());
    std::memcpy(&out[12], &length, 4);
    return out;
}

std::string U32(uint32_t v) {
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

std::string Chunk(uint32_t size, const char *tag, uint8_t pad, size_t bytesOnDisk) {
    // The header takes 8 bytes: the size word, two tag letters, a zero and the pad count. The size
    // is written as given and not checked against bytesOnDisk, so a test can make the two differ.
    std::string out = U32(size) + std::string(tag, 2) + '\0' + char(pad);
    out += std::string(bytesOnDisk, 'x');
    return out;
}

TEST(VkmChunks, PayloadIsReadPaddedAndDeliveredUseful) {
    // The payload is read rounded up to four bytes, 13 becoming 16. The pad comes off the bytes
    // read, not off n: 13 with pad 3 still delivers 16 - 3 = 13. A pad larger than the payload, 9
    // against 4, delivers nothing instead of wrapping round.
    struct {
        uint32_t n;
        uint8_t pad;
        size_t read, delivered;
    } cases[] = {{13, 0, 16, 13}, {16, 3, 16, 13}, {13, 3, 16, 13}, {4, 9, 4, 0}};
    for (auto c : cases) {
        const std::string chunk = Chunk(8 + c.n, "IV", c.pad, c.read);
        // A packet's size counts its own 4-byte word, hence the 4 added to the chunk. The packet
        // is sized with the padded bytes, which is why the remainder comes out at 0.
        const std::string body = U32(uint32_t(4 + chunk.size())) + chunk + U32(0);
        const std::string bytes = Stream(body, uint32_t(64 + body.size()));
        CVkmMemorySource source(bytes.data(), bytes.size());
        CVkmChunkReader reader(source);
        ASSERT_EQ(reader.Open(), 0);
        VkmChunk got;
        ASSERT_EQ(reader.Next(got), 0);
        EXPECT_EQ(got.data.size(), c.delivered) << c.n;
        EXPECT_EQ(reader.Counter(), 64u + 4 + 8 + c.read) << c.n;
        EXPECT_EQ(reader.PacketRemainder(), 0) << c.n;
    }
}

TEST(VkmChunks, UnknownTagIsRefusedAndCleared) {
    const std::string chunk = Chunk(8 + 4, "QQ", 0, 4);
    const std::string bytes = Stream(U32(uint32_t(4 + chunk.size())) + chunk);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    ASSERT_EQ(reader.Open(), 0);
    VkmChunk got;
    // The refusal also zeroes the tag, so the caller can't act on the unknown letters, and the
    // next call reports the end instead of the same error.
    EXPECT_EQ(reader.Next(got), kVkmBadChunkTag);
    EXPECT_EQ(got.header.tag[0], 0);
    EXPECT_EQ(got.header.tag[1], 0);
    EXPECT_EQ(reader.Next(got), kVkmEndOfData);
}

TEST(VkmChunks, SizeBelowItsHeaderIsRefused) {
    // A chunk's size includes its 8 header bytes, so 1 to 7 would leave a negative payload. Size 0
    // is left out because it ends the data.
    for (uint32_t size = 1; size < 8; ++size) {
        const std::string chunk = Chunk(size, "IV", 0, 8);
        const std::string bytes = Stream(U32(uint32_t(4 + chunk.size())) + chunk);
        CVkmMemorySource source(bytes.data(), bytes.size());
        CVkmChunkReader reader(source);
        ASSERT_EQ(reader.Open(), 0);
        VkmChunk got;
        EXPECT_EQ(reader.Next(got), kVkmBadChunkTag) << size;
    }
}

TEST(VkmChunks, OverrunClosesThePacketAndTheNextWordIsAPacketSize) {
    // The packet claims 4 + 8 bytes but its chunk takes 8 + 8: the next 4 bytes open a packet.
    const std::string first = Chunk(16, "IV", 0, 8), second = Chunk(12, "AA", 0, 4);
    const std::string body = U32(12) + first + U32(uint32_t(4 + second.size())) + second;
    const std::string bytes = Stream(body);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    ASSERT_EQ(reader.Open(), 0);
    VkmChunk got;
    ASSERT_EQ(reader.Next(got), 0);
    EXPECT_EQ(reader.PacketRemainder(), -8); // 12 - 4 - 8 - 8
    ASSERT_EQ(reader.Next(got), 0);
    EXPECT_EQ(got.kind, VkmChunkKind::Audio);
    EXPECT_EQ(reader.Next(got), kVkmEndOfData);
}

TEST(VkmChunks, ZeroSizesEndTheData) {
    // The first body has a zero packet size, the second a zero chunk size inside a packet of 20.
    // The stated total of 1000 lies far beyond both, so the zeros end the data and not the length.
    for (const std::string &body : {U32(0), U32(20) + U32(0) + std::string(12, 'x')}) {
        const std::string bytes = Stream(body, 1000);
        CVkmMemorySource source(bytes.data(), bytes.size());
        CVkmChunkReader reader(source);
        ASSERT_EQ(reader.Open(), 0);
        VkmChunk got;
        EXPECT_EQ(reader.Next(got), kVkmEndOfData);
    }
}

TEST(VkmChunks, ChunkReachingTheTotalLengthIsStillDelivered) {
    const std::string a = Chunk(12, "IV", 0, 4), b = Chunk(12, "IX", 0, 4);
    const std::string body = U32(uint32_t(4 + a.size() + b.size())) + a + b;
    // The total length ends inside the first chunk's payload.
    const std::string bytes = Stream(body, 64 + 4 + 8 + 2);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    ASSERT_EQ(reader.Open(), 0);
    VkmChunk got;
    ASSERT_EQ(reader.Next(got), 0);
    EXPECT_EQ(got.data.size(), 4u);
    EXPECT_TRUE(reader.AllConsumed());
    EXPECT_EQ(reader.Next(got), kVkmEndOfData);
}

TEST(VkmChunks, WrittenMovieWalksFrameAfterFrame) {
    const tools::VkmMovie movie = SquareMovie(640, 48, 5);
    const std::string bytes = tools::BuildVkmMovie(movie);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    ASSERT_EQ(reader.Open(), 0);
    EXPECT_EQ(reader.Header().FrameCount(), 5u);
    EXPECT_EQ(reader.Header().TotalLength(), bytes.size());
    VkmChunk got;
    int frames = 0;
    while (reader.Next(got) == 0) {
        ASSERT_EQ(got.kind, VkmChunkKind::Video);
        EXPECT_EQ(got.header.tag[1], frames == 0 ? 'V' : 'X');
        EXPECT_TRUE(VkmFrameFits(got.data.data(), got.data.size(), 640, 48));
        // The same frame data is tried with one row too few and then with one byte missing; both
        // must be refused, so the fit is exact on height and on length.
        EXPECT_FALSE(VkmFrameFits(got.data.data(), got.data.size(), 640, 47));
        EXPECT_FALSE(VkmFrameFits(got.data.data(), got.data.size() - 1, 640, 48));
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(reader.Counter(), bytes.size());
}

} // namespace
