/*
 * Pins down a bounds-checked reader over a byte buffer: values are little-endian, and going past
 * the end throws. Reads continue from one shared position, which a failed read leaves alone.
 */
#include "framework/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Bytes 4 to 7 are 0x3F800000, which is 1.0f; the last four are -1 as a signed integer.
const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF};

TEST(ByteReader, ValuesAreLittleEndian) {
    CByteReader in(kBytes, sizeof kBytes);
    EXPECT_EQ(in.ReadU16(), 0x0201);
    EXPECT_EQ(in.ReadU8(), 0x03);
    EXPECT_EQ(in.ReadU8(), 0x04);
    EXPECT_EQ(in.ReadF32(), 1.0f);
    EXPECT_EQ(in.ReadI32(), -1);
    EXPECT_TRUE(in.AtEnd());
    in.Seek(0);
    EXPECT_EQ(in.ReadU32(), 0x04030201u);
}

TEST(ByteReader, ReadPastTheEndThrowsWithWhatAndWhereAndMovesNothing) {
    CByteReader in(kBytes, sizeof kBytes);
    // Leaves two bytes: too few for the 32-bit read, enough for the 16-bit one after it.
    in.Skip(10, "head");
    try {
        in.ReadU32("vertex count");
        FAIL() << "read past the end";
    } catch (const CByteReaderError &e) {
        EXPECT_EQ(e.GetOffset(), 10u);
        const std::string text = e.what();
        EXPECT_NE(text.find("vertex count"), std::string::npos) << text;
        EXPECT_NE(text.find("at byte 10"), std::string::npos) << text;
    }
    EXPECT_EQ(in.Position(), 10u);
    EXPECT_EQ(in.ReadU16(), 0xFFFF);
}

TEST(ByteReader, CountsAreCheckedAgainstTheBytesLeftWithoutOverflow) {
    CByteReader in(kBytes, sizeof kBytes);
    EXPECT_EQ(in.CheckCount(3, 4, "words"), 3u);
    EXPECT_THROW(in.CheckCount(4, 4, "words"), CByteReaderError);
    // In 32-bit arithmetic this product would wrap to 0 and pass.
    EXPECT_THROW(in.CheckCount(0xFFFFFFFF, 0x100000000ull, "huge"), CByteReaderError);
    // An element size of 0 does not lift the limit: 13 elements are refused with 12 bytes left.
    EXPECT_THROW(in.CheckCount(13, 0, "bytes"), CByteReaderError);
    EXPECT_EQ(in.CheckCount(0, 92, "keys"), 0u);
}

TEST(ByteReader, SeekBeyondTheEndIsRefused) {
    CByteReader in(kBytes, sizeof kBytes);
    in.Seek(sizeof kBytes);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_THROW(in.Seek(sizeof kBytes + 1), CByteReaderError);
    // A null buffer counts as empty whatever length is given.
    CByteReader empty(nullptr, 5);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_THROW(empty.ReadU8(), CByteReaderError);
}

} // namespace
