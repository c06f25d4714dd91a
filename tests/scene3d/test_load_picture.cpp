// Loading 2D pictures: packed ".tgp" before ".tga", the first data root that has the file, the
// archives or the disk by source, the flags, and damaged files reported by name.
#include "framework/data_roots.h"
#include "gfx2d/surface.h"
#include "gfx2d/tga.h"
#include "platform/display_format.h"
#include "scene3d/texture_lib.h"
#include "tools/bf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Code 136 is the "r5g5b5" layout and 138 the "r5g6b5" one. The result is returned by value, so
// nothing refers to the local after the call.
CPixelFormat Format(uint32_t code) {
    CPixelFormat format;
    return format.SetFromCode(code);
}

// Shifting and truncating gives the low byte first on any host: 8192 (0x2000) is appended as 00 20
// 00 00.
void PutLe32(std::string &bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// The LZ stream that spells every byte as a literal, then the end mark (a long back reference
// with a zero length byte).
std::string PackLiterals(const std::string &data) {
    // Flag words and data bytes share one stream. For the data "AB" the flags are 1, 1, then 0, 1
    // for the end mark, so the word is 0xD0000000 and the stream is 00 00 00 D0 'A' 'B' 00 00 00,
    // nine bytes.
    std::string out;
    size_t flagAt = 0;
    int flagsLeft = 0;
    uint32_t flags = 0;
    auto putFlag = [&](uint32_t bit) {
        // A word is reserved only when a bit needs it, so it lands just before the data its first
        // bit describes. The 33rd flag opens a second word, even if that splits the two flags of
        // the end mark.
        if (flagsLeft == 0) {
            flagAt = out.size();
            out.append(4, '\0');
            flags = 0;
            flagsLeft = 32;
        }
        // Bits fill the word from the top down: the first flag goes to bit 31.
        flags |= bit << (flagsLeft - 1);
        --flagsLeft;
        // The word is written back after every bit, so a last word that is only partly used is
        // already complete when the stream ends.
        for (int i = 0; i < 4; ++i)
            out[flagAt + static_cast<size_t>(i)] = static_cast<char>(flags >> (8 * i));
    };
    for (char c : data) {
        putFlag(1);
        out.push_back(c);
    }
    // These two flags must come before the reference bytes, because the second one may still have
    // to reserve a new word.
    putFlag(0);
    putFlag(1);
    out.append(2, '\0'); // a 13-bit reference whose length bits are 0: a length byte follows
    out.push_back('\0'); // length byte 0 ends the stream
    return out;
}

// A packed picture of "r5g6b5" pixels, rows top-down.
std::string PackedPicture(uint32_t width, uint32_t height, const std::vector<uint16_t> &pixels) {
    // The pixel count is not checked against width times height, and the damaged cases depend on
    // that: a 4 x 4 picture given three pixels holds 6 raw bytes where 32 are needed.
    std::string raw;
    for (uint16_t p : pixels) {
        raw.push_back(static_cast<char>(p));
        raw.push_back(static_cast<char>(p >> 8));
    }
    std::string packed = PackLiterals(raw);
    std::string file;
    PutLe32(file, width);
    PutLe32(file, height);
    // These 32 bytes put the packed size at offset 40 (4 + 4 + 32), the offset WithPackedSize
    // patches, and the stream at offset 44.
    file.append(32, '\0');
    PutLe32(file, static_cast<uint32_t>(packed.size()));
    return file + packed;
}

// A TGA as the engine's writer makes it: 16-bit "r5g5b5" for a 16-bit surface.
std::string TgaOf(CSurfaceDesc &surface) {
    std::ostringstream out(std::ios::binary);
    WriteTga(out, surface);
    return out.str();
}

// The row is read as 16-bit units, so the surface must have a 16-bit format and x and y must lie
// inside it.
uint16_t Pixel16(CSurfaceDesc &surface, int32_t x, int32_t y) {
    return reinterpret_cast<const uint16_t *>(surface.Row(y))[x];
}

// Gives each test two empty data roots, "hd" and "cd", on the disk. The roots, the big-file mode
// and the screen format are global, so SetUp puts them in a known state and TearDown undoes it for
// the next test.
class LoadPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Random parts in the name keep test processes that run at the same time out of each
        // other's files.
        std::random_device rd;
        base_ = fs::temp_directory_path() / ("tbo_pic_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(base_ / "hd");
        fs::create_directories(base_ / "cd");
        SetBigFileMode(false);
        ClearDataRoots();
        // The order of these two calls is the search order: FirstRootThatHoldsTheTgaIsUsed needs
        // "hd" to come before "cd".
        ASSERT_TRUE(AddDataRoot((base_ / "hd").string().append("/").c_str()));
        ASSERT_TRUE(AddDataRoot((base_ / "cd").string().append("/").c_str()));
        savedScreen_ = ScreenFormat;
        ScreenFormat = Format(138);
    }
    void TearDown() override {
        ScreenFormat = savedScreen_;
        SetBigFileMode(false);
        ClearDataRoots();
        // With an error code the removal reports failure without throwing, so a file that cannot
        // be deleted does not break the teardown.
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    // The stream is a temporary that closes at the end of its statement, so the bytes are on the
    // disk before the test calls the loader.
    void Put(const std::string &root, const std::string &name, const std::string &bytes) {
        fs::path p = base_ / root / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A 3 x 2 picture in "r5g5b5" whose pixels carry the given tag in their blue channel.
    std::string Tga555(uint16_t tag) {
        // The pixel index x + 3y goes into the red field at bit 10, so each pixel is different.
        // The tag must fit in 5 bits; with tag 0x1F the pixel at (2, 1) is 5 << 10 | 0x1F, or
        // 0x141F. Green stays 0.
        CMipSurface picture;
        picture.Create(3, 2, Format(136));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                reinterpret_cast<uint16_t *>(picture.Row(y))[x] =
                    static_cast<uint16_t>(tag | (x + 3 * y) << 10);
        return TgaOf(picture);
    }

    fs::path base_;
    CPixelFormat savedScreen_;
};

TEST_F(LoadPictureTest, PackedPictureIsPreferredOverTgaOfTheSameName) {
    // The two files differ in size, 3 x 2 against 2 x 2, so the width alone shows which one was
    // read.
    Put("hd", "Saves/G01C.tga", Tga555(1));
    Put("hd", "Saves/G01C.tgp", PackedPicture(2, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF}));
    CMipSurface surface;
    // The name has a backslash and no extension; the loader has to find the file that Put wrote
    // with a forward slash.
    ASSERT_TRUE(LoadImageFile("Saves\\G01C", surface, kImageCreate | kImageConvert, 1));
    EXPECT_EQ(surface.width, 2);
    EXPECT_EQ(surface.height, 2);
    EXPECT_EQ(surface.format, ScreenFormat);
    EXPECT_EQ(Pixel16(surface, 0, 0), 0xF800);
    EXPECT_EQ(Pixel16(surface, 1, 0), 0x07E0);
    EXPECT_EQ(Pixel16(surface, 0, 1), 0x001F);
    EXPECT_EQ(Pixel16(surface, 1, 1), 0xFFFF);
}

TEST_F(LoadPictureTest, TgaIsConvertedIntoTheScreenFormat) {
    Put("hd", "Saves/G01C.tga", Tga555(0x1F));
    CMipSurface surface;
    ASSERT_TRUE(LoadImageFile("Saves\\G01C", surface, kImageCreate | kImageConvert, 1));
    EXPECT_EQ(surface.width, 3);
    EXPECT_EQ(surface.height, 2);
    EXPECT_EQ(surface.format, Format(138));
    // 555 pixel (red 5, blue 31) at (2, 1) becomes 565 with the green channel widened by a zero bit.
    EXPECT_EQ(Pixel16(surface, 2, 1), static_cast<uint16_t>(5 << 11 | 0x1F));
}

TEST_F(LoadPictureTest, FirstRootThatHoldsTheTgaIsUsed) {
    // At first only the second root holds the file, so the search has to go past "hd" without
    // failing.
    Put("cd", "Pic.tga", Tga555(2));
    CMipSurface surface;
    ASSERT_TRUE(LoadImageFile("Pic", surface, kImageCreate | kImageConvert, 1));
    EXPECT_EQ(Pixel16(surface, 0, 0) & 0x1F, 2);

    Put("hd", "Pic.tga", Tga555(1));
    // The same surface is loaded again while it still holds the "cd" picture, so the create flag
    // must replace the old pixels, and the new file in "hd" must be noticed.
    ASSERT_TRUE(LoadImageFile("Pic", surface, kImageCreate | kImageConvert, 1));
    EXPECT_EQ(Pixel16(surface, 0, 0) & 0x1F, 1);
}

TEST_F(LoadPictureTest, NoFileUnderEitherNameGivesFalseAndLeavesTheSurfaceEmpty) {
    CMipSurface surface;
    // A missing picture is an ordinary result here, reported by the return value; only files that
    // exist but cannot be read throw.
    EXPECT_FALSE(LoadImageFile("Saves\\G09C", surface, kImageCreate | kImageConvert, 1));
    EXPECT_EQ(surface.data, nullptr);
    EXPECT_EQ(surface.width, 0);
}

TEST_F(LoadPictureTest, WithoutConversionThePictureKeepsItsOwnFormat) {
    Put("hd", "A.tga", Tga555(3));
    Put("hd", "B.tgp", PackedPicture(1, 1, {0x1234}));
    CMipSurface tga, packed;
    ASSERT_TRUE(LoadImageFile("A", tga, kImageCreate, 1));
    ASSERT_TRUE(LoadImageFile("B", packed, kImageCreate, 1));
    EXPECT_EQ(tga.format, Format(136));
    // Pixel (1, 0) has index 1, so the stored value 0x0403 comes back with its red bit still at
    // bit 10, where "r5g6b5" would have it at bit 11.
    EXPECT_EQ(Pixel16(tga, 1, 0), static_cast<uint16_t>(3 | 1 << 10));
    EXPECT_EQ(packed.format, Format(138));
    EXPECT_EQ(Pixel16(packed, 0, 0), 0x1234);
}

TEST_F(LoadPictureTest, WithoutCreateTheCallersSurfaceIsFilledInPlace) {
    Put("hd", "B.tgp", PackedPicture(2, 1, {0x1111, 0x2222}));
    CMipSurface surface;
    surface.Create(2, 1, Format(138));
    // The address is kept to show that the pixels were written into the caller's memory and not
    // into a new allocation.
    uint8_t *pixels = surface.data;
    ASSERT_TRUE(LoadImageFile("B", surface, 0, 1));
    EXPECT_EQ(surface.data, pixels);
    EXPECT_EQ(Pixel16(surface, 1, 0), 0x2222);

    // Without the create flag the surface cannot be resized, so a 2 x 1 picture does not go into a
    // 1 x 1 surface and the load throws.
    CMipSurface wrongSize;
    wrongSize.Create(1, 1, Format(138));
    EXPECT_THROW(LoadImageFile("B", wrongSize, 0, 1), std::domain_error);
}

TEST_F(LoadPictureTest, SourceZeroReadsTheArchivesAndSourceOneOnlyTheDisk) {
    // The picture exists only inside the archive of the first root and the second archive is
    // empty, so a successful load proves the bytes came from "TBO_DD.BF".
    Put("hd", "TBO_DD.BF", tools::BuildBfArchive(tools::BfTreeFromFiles({{"Menu\\Pic.tga", Tga555(4)}})));
    Put("cd", "TBO_CD.BF", tools::BuildBfArchive(tools::BfTreeFromFiles({})));
    SetBigFileMode(true);
    CMipSurface surface;
    EXPECT_FALSE(LoadImageFile("Menu\\Pic", surface, kImageCreate | kImageConvert, 1));
    ASSERT_TRUE(LoadImageFile("Menu\\Pic", surface, kImageCreate | kImageConvert, 0));
    EXPECT_EQ(Pixel16(surface, 0, 0) & 0x1F, 4);
}

TEST_F(LoadPictureTest, TgaThatExistsButDoesNotOpenIsAFatalFileNotFound) {
    // A directory with the picture's name passes an existence check but cannot be read as a file.
    fs::create_directories(base_ / "hd" / "Odd.tga");
    CMipSurface surface;
    try {
        LoadImageFile("Odd", surface, kImageCreate | kImageConvert, 1);
        // Reached only if the load returns without throwing.
        FAIL() << "no error";
    } catch (const std::domain_error &error) {
        EXPECT_STREQ(error.what(), "Odd.tga:\nfile not found...");
    }
}

TEST_F(LoadPictureTest, PackedPictureLargerThanItsDataCanUnpackIsRefusedBeforeItsPixels) {
    std::string bytes = PackedPicture(1, 1, {1});
    // Bytes 0 to 3 are the width and 4 to 7 the height, low byte first. Clearing the low byte and
    // setting the next to 0x20 turns 1 into 0x2000.
    bytes[0] = '\0';
    bytes[1] = '\x20'; // 8192
    bytes[4] = '\0';
    bytes[5] = '\x20'; // 8192
    Put("hd", "Big.tgp", bytes);
    CMipSurface surface;
    try {
        LoadImageFile("Big", surface, kImageCreate, 1);
        FAIL() << "no error";
    } catch (const std::domain_error &error) {
        EXPECT_NE(std::string(error.what()).find("too short for 8192 x 8192 pixels"), std::string::npos)
            << error.what();
    }
    // Null data shows that the 128 MiB for the pixels were not allocated before the refusal.
    EXPECT_EQ(surface.data, nullptr);
}

// The file is both the name written to the disk and the prefix expected in the error. Its stem
// must be "Bad", the name the test loads; the extension picks the reader.
struct DamagedCase {
    const char *name;
    const char *file;
    std::string bytes;
};

class DamagedPictureTest : public LoadPictureTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedPictureTest, IsAFatalErrorNamingTheFile) {
    Put("hd", GetParam().file, GetParam().bytes);
    CMipSurface surface;
    try {
        LoadImageFile("Bad", surface, kImageCreate | kImageConvert, 1);
        FAIL() << "no error";
    } catch (const std::domain_error &error) {
        // A reverse search limited to position 0 is a "starts with" test: it gives 0 only if the
        // message begins with, say, "Bad.tga:" and a line break.
        EXPECT_EQ(std::string(error.what()).rfind(std::string(GetParam().file) + ":\n", 0), 0u)
            << error.what();
    }
}

// Works on its own copy. The input needs at least 44 bytes, which PackedPicture's header
// guarantees.
std::string WithPackedSize(std::string bytes, uint32_t size) {
    for (int i = 0; i < 4; ++i)
        bytes[40 + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
    return bytes;
}

// Each case stops at a different check. The TGA pixels need 128 bytes and get 2; its explicit
// length of 18 keeps the zero bytes inside the literal. The packed header has 20 of its 44 bytes.
// The size of 5000 is claimed over a stream of 15 bytes: one flag word, 8 literals and the 3 bytes
// of the end mark.
INSTANTIATE_TEST_SUITE_P(
    TruncatedOrInconsistent, DamagedPictureTest,
    ::testing::Values(DamagedCase{"TgaHeader", "Bad.tga", std::string(10, '\0')},
                      // An 8 x 8 16-bit header followed by two bytes of pixels.
                      DamagedCase{"TgaPixels", "Bad.tga",
                                  std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x08\0\x08\0\x10\x20", 18) + "ab"},
                      DamagedCase{"PackedHeader", "Bad.tgp", std::string(20, '\0')},
                      DamagedCase{"PackedSizeBeyondTheFile", "Bad.tgp",
                                  WithPackedSize(PackedPicture(2, 2, {1, 2, 3, 4}), 5000)},
                      DamagedCase{"PackedDataShortOfThePicture", "Bad.tgp", PackedPicture(4, 4, {1, 2, 3})},
                      // 8192 x 8192 pixels (128 MiB) claimed by a few packed bytes: refused before
                      // the pixels are allocated, as no LZ stream that short unpacks that far.
                      DamagedCase{"PackedSizeBeyondWhatItsDataCanUnpack", "Bad.tgp",
                                  [] {
                                      std::string bytes = PackedPicture(1, 1, {1});
                                      bytes[0] = '\0';
                                      bytes[1] = '\x20';
                                      bytes[4] = '\0';
                                      bytes[5] = '\x20';
                                      return bytes;
                                  }()},
                      DamagedCase{"PackedWidthHuge", "Bad.tgp",
                                  [] {
                                      std::string bytes = PackedPicture(1, 1, {1});
                                      // This is the top byte of the width, which becomes
                                      // 0x7F000001, over two thousand million pixels in a row.
                                      bytes[3] = '\x7F';
                                      return bytes;
                                  }()}),
    [](const ::testing::TestParamInfo<DamagedCase> &info) { return std::string(info.param.name); });

} // namespace
