/*
 * Checks how driver error codes become exceptions and how pixel formats are translated to and from
 * the driver's structure. Rows of codes go through ThrowDirectDrawError, and the exception caught
 * must carry both the expected text and the original code; the table behind the names is checked
 * for its size and fixed positions. Formats built from a code are then compared word by word with
 * a DDPIXELFORMAT, sent there and back, or read from a structure filled by hand.
 */
#include "framework/exceptions.h"
#include "platform/dx_errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct NamedCode {
    uint32_t code;
    const char *method;
    const char *text;
};

class DirectDrawErrorText : public ::testing::TestWithParam<NamedCode> {};

// The code is passed as signed and compared as unsigned, because driver codes such as 0x887601C2
// have the top bit set.
TEST_P(DirectDrawErrorText, NamesTheCodeAndKeepsIt) {
    const NamedCode &c = GetParam();
    try {
        ThrowDirectDrawError(c.method, static_cast<int32_t>(c.code));
        FAIL() << "no throw";
    } catch (const Zarnex::CDirectDrawException &e) {
        EXPECT_STREQ(e.what(), c.text);
        EXPECT_EQ(static_cast<uint32_t>(e.GetResult()), c.code);
    }
}

// The last two rows are the edge cases. Code 0 throws like the others, so callers must test for
// success themselves, and code 1, which has no name, gives an empty text while the exception still
// keeps the code.
INSTANTIATE_TEST_SUITE_P(
    Codes, DirectDrawErrorText,
    ::testing::Values(NamedCode{0x887601C2u, "Clear", "Direct Draw (DDERR_SURFACELOST) : Clear\n"},
                      NamedCode{0x8876024Bu, "CDirectDraw::Driver",
                                "Direct Draw (DDERR_WRONGMODE) : CDirectDraw::Driver\n"},
                      NamedCode{0x80004001u, "CDirectDrawSurface::Lock",
                                "Direct Draw (DDERR_UNSUPPORTED) : CDirectDrawSurface::Lock\n"},
                      NamedCode{0x88760816u, "Z", "Direct Draw (D3DERR_ZBUFFER_NOTPRESENT) : Z\n"},
                      NamedCode{0x88760836u, "S", "Direct Draw (D3DERR_NOTINBEGINSTATEBLOCK) : S\n"},
                      NamedCode{0u, "Flip", "Direct Draw (DD_OK) : Flip\n"}, NamedCode{1u, "Clear", ""}));

TEST(DirectDrawErrorTable, HoldsEachCodeOnceFromDD_OK) {
    std::set<uint32_t> codes;
    for (const DirectDrawErrorRow &row : DirectDrawErrorTable)
        codes.insert(row.code);
    // A repeated code adds nothing to the set, so a row that duplicated another would bring the
    // count below 190.
    EXPECT_EQ(codes.size(), 190u);
    EXPECT_STREQ(DirectDrawErrorTable[0].name, "DD_OK");
    EXPECT_EQ(DirectDrawErrorTable[0].code, 0u);
    // Pins a row in the middle: adding or removing a row before it would shift this index.
    EXPECT_STREQ(DirectDrawErrorTable[110].name, "DDERR_XALIGN");
    EXPECT_EQ(DirectDrawErrorTable[110].code, 0x88760230u);
}

TEST(DirectDrawErrorText, LongMethodNameIsCutToTheBuffer) {
    std::string method(3000, 'm');
    try {
        ThrowDirectDrawError(method.c_str(), static_cast<int32_t>(0x80004005u));
        FAIL() << "no throw";
    } catch (const Zarnex::CDirectDrawException &e) {
        std::string text = e.what();
        // 1023 characters and the terminator fill 1024 bytes. The cut falls in the method name, so
        // the error name at the front survives.
        EXPECT_EQ(text.size(), 1023u);
        EXPECT_EQ(text.rfind("Direct Draw (DDERR_GENERIC) : mmm", 0), 0u);
    }
}

// The four words change meaning with the kind of format. Colour uses them as red, green, blue and
// alpha masks; depth puts its mask in the second; stencil adds its bit count in the first and its
// mask in the third, as the row for 175 shows.
struct ToDDCase {
    uint32_t code;
    uint32_t flags;
    uint32_t bitCount;
    uint32_t words[4]; // fifth to eighth word
};

class PixelFormatToDriver : public ::testing::TestWithParam<ToDDCase> {};

TEST_P(PixelFormatToDriver, FillsTheWordsOfEachKind) {
    const ToDDCase &c = GetParam();
    host::DDPIXELFORMAT dd = PixelFormatToDD(CPixelFormat().SetFromCode(c.code));
    EXPECT_EQ(dd.size, 32u);
    EXPECT_EQ(dd.flags, c.flags);
    EXPECT_EQ(dd.bitCount, c.bitCount);
    EXPECT_EQ(dd.redMask, c.words[0]);
    EXPECT_EQ(dd.greenMask, c.words[1]);
    EXPECT_EQ(dd.blueMask, c.words[2]);
    EXPECT_EQ(dd.alphaMask, c.words[3]);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PixelFormatToDriver,
    ::testing::Values(
        ToDDCase{138, host::DDPF_RGB, 16, {0xF800, 0x7E0, 0x1F, 0}},
        ToDDCase{161, host::DDPF_ZBUFFER, 16, {0, 0xFFFF, 0, 0}},
        ToDDCase{175, host::DDPF_ZBUFFER | host::DDPF_STENCILBUFFER, 24, {8, 0xFFFFFF00u, 0xFF, 0}},
        ToDDCase{132, host::DDPF_RGB | host::DDPF_PALETTEINDEXED8, 8, {0, 0, 0, 0}},
        ToDDCase{142, host::DDPF_RGB | host::DDPF_ALPHAPIXELS, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}}));

class PixelFormatRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PixelFormatRoundTrip, ComesBackUnchanged) {
    CPixelFormat format = CPixelFormat().SetFromCode(GetParam());
    EXPECT_EQ(PixelFormatFromDD(PixelFormatToDD(format)), format);
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelFormatRoundTrip, ::testing::Values(142u, 138u, 161u));

TEST(PixelFormatFromDriver, PalettedFormatKeepsNoMasks) {
    host::DDPIXELFORMAT dd;
    dd.flags = host::DDPF_RGB | host::DDPF_PALETTEINDEXED8 | host::DDPF_ALPHAPIXELS;
    dd.bitCount = 8;
    dd.redMask = 0xE0;
    dd.greenMask = 0x1C;
    dd.blueMask = 0x3;
    dd.alphaMask = 0x80;
    // The palette flag wins: the colour masks and the alpha flag set above are all dropped.
    EXPECT_EQ(PixelFormatFromDD(dd), CPixelFormat(8, kPixelPaletted, 0, 0, 0, 0, 0));
}

TEST(PixelFormatFromDriver, DepthInColourBitsFillsTheLowBits) {
    host::DDPIXELFORMAT dd;
    dd.flags = host::DDPF_RGB | host::DDPF_ZPIXELS;
    dd.bitCount = 16;
    dd.redMask = 0xF800;
    dd.greenMask = 0x7E0;
    dd.blueMask = 0x1F;
    // The colour masks are kept, and the depth mask covers the low 16 bits, 0xFFFF, to match the
    // bit count.
    EXPECT_EQ(PixelFormatFromDD(dd),
              CPixelFormat(16, kPixelRgb | kPixelDepth, 0, 0xF800, 0x7E0, 0x1F, 0xFFFF));
}

} // namespace
