/*
 * Feeds hand-made packed streams to the LZ unpacker and checks the bytes and the count it returns,
 * or that it throws. A stream mixes 32-bit flag words, stored lowest byte first and used from the
 * top bit down, with the bytes their items need. Flag 1 is a literal, 0 0 and two length bits a
 * short match, 0 1 a long match; a long match whose extra length byte is 0 ends the stream.
 */
#include "gfx2d/lz.h"

#include "framework/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Taking ints lets the lists mix characters and expressions such as w >> 8 without narrowing
// errors.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// The size of out is the capacity given to the unpacker, so it must be set before the call.
size_t Unpack(const std::vector<uint8_t> &packed, std::vector<uint8_t> &out) {
    return UnpackLz(packed.data(), packed.size(), out.data(), out.size());
}

// 0xA8 starts with the flags 1, 0 1, 0 1. The word 0xFFF8 holds distance 8192 - 8191 = 1 and no
// inline length, so the next byte, 3, gives it: 5 copies after the one literal. The 0xEE behind
// them must survive.
TEST(UnpackLz, LiteralThenLongMatchThenEnd) {
    std::vector<uint8_t> out(16, 0xEE);
    auto packed = Bytes({0x00, 0x00, 0x00, 0xA8, 0x41, 0xF8, 0xFF, 0x03, 0xF8, 0xFF, 0x00});
    EXPECT_EQ(Unpack(packed, out), 6u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7),
              Bytes({0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0xEE}));
}

TEST(UnpackLz, ShortMatchOfDistanceOneRepeatsTheLiteral) {
    // Flags 1 (literal), 0 0 1 1 (short match, length 5), 0 1 (long match: end).
    std::vector<uint8_t> out(8);
    auto packed = Bytes({0x00, 0x00, 0x00, 0x9A, 0x7A, 0xFF, 0x00, 0x00, 0x00});
    ASSERT_EQ(Unpack(packed, out), 6u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), std::vector<uint8_t>(6, 0x7A));
}

TEST(UnpackLz, LongMatchWithInlineLength) {
    // "ab", then a long match of distance 2 and length c + 2 = 4: "ababab", then the end.
    std::vector<uint8_t> out(8);
    // The low three bits hold the length code and the rest 8192 minus the distance. The match is
    // longer than its distance, so it has to read bytes it has just written.
    uint16_t w = static_cast<uint16_t>((8192 - 2) << 3 | 2);
    auto packed = Bytes({0x00, 0x00, 0x00, 0xD4, 'a', 'b', w & 0xFF, w >> 8, 0xF8, 0xFF, 0x00});
    ASSERT_EQ(Unpack(packed, out), 6u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "ababab");
}

TEST(UnpackLz, NextFlagWordIsReadAfterThirtyTwoItems) {
    // 32 literals use the first word; the 33rd item's flag comes from the second word.
    std::vector<uint8_t> packed = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
    for (int i = 0; i < 32; ++i)
        packed.push_back(static_cast<uint8_t>(i));
    // This flag word lies behind the 32nd literal, so it can be read only once that literal has
    // been taken.
    auto second = Bytes({0x00, 0x00, 0x00, 0xA0, 0x20, 0xF8, 0xFF, 0x00});
    packed.insert(packed.end(), second.begin(), second.end());
    std::vector<uint8_t> out(40);
    ASSERT_EQ(Unpack(packed, out), 33u);
    EXPECT_EQ(out[31], 31);
    EXPECT_EQ(out[32], 0x20);
}

struct CorruptCase {
    const char *name;
    std::vector<uint8_t> packed;
    size_t capacity;
};

class CorruptLz : public testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptLz, IsRefusedWithoutReadingOrWritingOutsideTheBuffers) {
    const CorruptCase &c = GetParam();
    // Exact-size copies, so that the sanitizer sees any access past either end.
    std::vector<uint8_t> packed(c.packed);
    std::vector<uint8_t> out(c.capacity);
    EXPECT_THROW(UnpackLz(packed.data(), packed.size(), out.data(), out.size()), Zarnex::CException);
}

// "NoEndMark" runs into zero flags, which ask for a short match whose byte is not there.
// "BackReferenceBeforeTheStart" asks for distance 2 after a single output byte.
// "OutputTooSmallForAMatch" is the valid six-byte stream from the first test with room for 4.
INSTANTIATE_TEST_SUITE_P(
    Streams, CorruptLz,
    testing::Values(CorruptCase{"Empty", {}, 8},
                    CorruptCase{"TruncatedFlagWord", Bytes({0x00, 0x00, 0x80}), 8},
                    CorruptCase{"TruncatedLiteral", Bytes({0x00, 0x00, 0x00, 0x80}), 8},
                    CorruptCase{"NoEndMark", Bytes({0x00, 0x00, 0x00, 0xC0, 0x41, 0x42}), 8},
                    CorruptCase{"TruncatedLongMatch", Bytes({0x00, 0x00, 0x00, 0xA0, 0x41, 0xF8}), 8},
                    CorruptCase{"BackReferenceBeforeTheStart",
                                Bytes({0x00, 0x00, 0x00, 0xA0, 0x41, 0xF2, 0xFF, 0x00}), 8},
                    CorruptCase{"ShortMatchBeforeTheStart", Bytes({0x00, 0x00, 0x00, 0x00, 0xFF}), 8},
                    CorruptCase{"OutputTooSmallForAMatch",
                                Bytes({0x00, 0x00, 0x00, 0xA8, 0x41, 0xF8, 0xFF, 0x03, 0xF8, 0xFF, 0x00}), 4},
                    CorruptCase{"OutputTooSmallForALiteral", Bytes({0x00, 0x00, 0x00, 0xE0, 0x41, 0x42}), 1}),
    [](const testing::TestParamInfo<CorruptCase> &info) { return std::string(info.param.name); });

} // namespace
