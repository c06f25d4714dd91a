/*
 * Checks how a warp's depth maps are reduced to a 16-bit buffer in which one value stands for the
 * smallest depth of a whole block of source pixels. The parameterized tests force a CPU feature
 * word first, so that ConvertWarpZBuffer picks its routine under it, while the later ones call the
 * portable, MMX and SSE routines directly. What the routines disagree on, values from the upper
 * half of the integer range, is stated as an expectation of its own. The last test covers
 * ConvertSurface, which scales float samples into the integer depth formats pixel by pixel.
 */
#include "warp/warp_zconvert.h"

#include "framework/clock.h"
#include "gfx2d/surface.h"
#include "gfx2d/surface_convert.h"
#include "support/forced_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <vector>

namespace {

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// These tests write kD32 samples as floats and kZ32 samples as 32-bit unsigned integers, both four
// bytes wide. kZ16 is the two-byte format of the reduced buffer.
constexpr uint32_t kD32 = 165, kZ16 = 166, kZ32 = 168;

// A source of side 4 x n filled with one value, the block at (0, 0) given its own four samples.
struct Fixture {
    // The destination is a quarter of the side, so the default of 8 gives 2 x 2 blocks. It is
    // filled with kUntouched beforehand, so that a block the conversion skips does not pass for a
    // result.
    Fixture(uint32_t sourceCode, uint32_t fill, int32_t side = 8) {
        source.Create(side, side, Format(sourceCode));
        destination.Create(side / 4, side / 4, Format(kZ16));
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                std::memcpy(source.Row(y) + x * 4, &fill, 4);
        for (int32_t y = 0; y < side / 4; ++y)
            for (int32_t x = 0; x < side / 4; ++x)
                std::memcpy(destination.Row(y) + x * 2, &kUntouched, 2);
    }
    void Put(int32_t x, int32_t y, uint32_t bits) { std::memcpy(source.Row(y) + x * 4, &bits, 4); }
    void PutFloat(int32_t x, int32_t y, float f) { std::memcpy(source.Row(y) + x * 4, &f, 4); }
    // Takes block coordinates, not source pixels: the source pixel (5, 1) belongs to At(1, 0).
    uint16_t At(int32_t x, int32_t y) const {
        uint16_t v;
        std::memcpy(&v, destination.Row(y) + x * 2, 2);
        return v;
    }
    static constexpr uint16_t kUntouched = 0xBEEF;
    CMipSurface source, destination;
};

// Copies the bits instead of converting the number, so that Fixture can fill float and integer
// sources through the same parameter.
uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// word is the feature word to force, and vector tells whether a vector routine, which clamps at
// 0x7FFF, is expected to run under it.
struct Family {
    const char *name;
    uint32_t word;
    bool vector;
};
const Family kFamilies[] = {
    {"portable", 0, false}, {"mmx", kCpuMmx, true}, {"sse", kCpuMmx | kCpuMmxExt, true}};

class WarpDepthConversion : public ::testing::TestWithParam<Family> {};

TEST_P(WarpDepthConversion, FloatBlockGivesItsSmallestValueTimes32768) {
    ForcedFeatures forced(GetParam().word);
    Fixture f(kD32, FloatBits(0.9f));
    const float block[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The four samples land on (1, 2), (2, 2), (1, 3) and (2, 3), inside block (0, 0) but away
    // from its first row and column, so the whole block has to be searched. The smallest is 0.25,
    // and 0.25 x 32768 = 8192.
    for (int i = 0; i < 4; ++i)
        f.PutFloat(i % 2 + 1, i / 2 + 2, block[i]);
    ConvertWarpZBuffer(f.destination, f.source);
    EXPECT_EQ(f.At(0, 0), 8192);
    // 0.9 x 32768 is about 29491.2, and the fraction is dropped.
    EXPECT_EQ(f.At(1, 0), static_cast<uint16_t>(static_cast<int32_t>(0.9f * 32768.0f)));
}

// The product is not clamped to 16 bits: 2 x 32768 = 0x10000 leaves 0, and 3 x 32768 = 0x18000
// leaves 0x8000. A vector routine that saturated while packing would fail here.
TEST_P(WarpDepthConversion, FloatsOfTwoAndMoreKeepTheLowBitsOfTheirProduct) {
    ForcedFeatures forced(GetParam().word);
    Fixture two(kD32, FloatBits(2.0f));
    ConvertWarpZBuffer(two.destination, two.source);
    EXPECT_EQ(two.At(1, 1), 0);
    Fixture three(kD32, FloatBits(3.0f));
    ConvertWarpZBuffer(three.destination, three.source);
    EXPECT_EQ(three.At(0, 1), 0x8000);
}

TEST_P(WarpDepthConversion, IntegerBlockGivesTheUpperHalfOfItsSmallestValue) {
    ForcedFeatures forced(GetParam().word);
    Fixture f(kZ32, 0x7FFF0000u);
    // Both samples lie in block (1, 0). 0x0012FFFF is the smaller by one, and its upper half is
    // 0x12 = 18; rounding instead of cutting off would give 19.
    f.Put(5, 1, 0x0012FFFFu);
    f.Put(6, 2, 0x00130000u);
    ConvertWarpZBuffer(f.destination, f.source);
    EXPECT_EQ(f.At(1, 0), 18);
    EXPECT_EQ(f.At(0, 0), 0x7FFF);
}

TEST_P(WarpDepthConversion, IntegerValuesFromHalfTheRangeClampOnlyInTheVectorRoutines) {
    ForcedFeatures forced(GetParam().word);
    // A side of 16 gives rows of four blocks, one full group for the vector routines. 0x80001234
    // has the upper half 0x8000, which the portable routine returns and the vector routines lower
    // to 0x7FFF.
    Fixture f(kZ32, 0x80001234u, 16);
    ConvertWarpZBuffer(f.destination, f.source);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(f.At(x, y), GetParam().vector ? 0x7FFF : 0x8000) << x << "," << y;
}

TEST_P(WarpDepthConversion, OtherPairsOfFormatsLeaveTheDestinationUntouched) {
    ForcedFeatures forced(GetParam().word);
    const uint32_t pairs[][2] = {{kZ16, 138}, {kZ32, kD32}, {kZ32, kZ32}}; // destination, source
    for (const auto &pair : pairs) {
        CMipSurface source, destination;
        source.Create(8, 8, Format(pair[1]));
        destination.Create(2, 2, Format(pair[0]));
        // Four pixels are filled, the whole 2 x 2 destination: 8 bytes for kZ16 and 16 for kZ32.
        // The loop below compares the same number.
        std::memset(destination.data, 0xA5, static_cast<size_t>(destination.format.bitCount) / 8 * 4);
        ConvertWarpZBuffer(destination, source);
        for (size_t i = 0; i < destination.format.bitCount / 8 * 4; ++i)
            ASSERT_EQ(destination.data[i], 0xA5) << pair[0] << " from " << pair[1];
    }
}

// The source is locked by the caller and must still be locked afterwards; the destination was not,
// so a lock taken for the conversion has to be released again. The value 5 shows that the work was
// done in between.
TEST_P(WarpDepthConversion, LocksOnlyWhatIsUnlockedAndLeavesLockedSurfacesLocked) {
    ForcedFeatures forced(GetParam().word);
    Fixture f(kZ32, 0x00050000u);
    f.source.Lock(kSurfaceLockRead, 0);
    ConvertWarpZBuffer(f.destination, f.source);
    EXPECT_TRUE(f.source.IsLocked());
    EXPECT_FALSE(f.destination.IsLocked());
    EXPECT_EQ(f.At(1, 1), 5);
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, WarpDepthConversion, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WarpDepthConversionFamilies, VectorRoutinesAgreeWithThePortableOneBelowHalfTheRange) {
    const int32_t side = 64;
    CMipSurface source, reference, vectored;
    source.Create(side, side, Format(kZ32));
    reference.Create(side / 4, side / 4, Format(kZ16));
    vectored.Create(side / 4, side / 4, Format(kZ16));
    uint32_t state = 12345;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // A linear congruential step that wraps at 32 bits. With a fixed seed the same samples
            // come back in each run, so a failure can be repeated.
            state = state * 1664525u + 1013904223u;
            // Clearing the top bit keeps each upper half at 0x7FFF or below, where the vector
            // routines' clamp changes nothing and equal bytes can be demanded.
            const uint32_t v = state & 0x7FFFFFFFu;
            std::memcpy(source.Row(y) + x * 4, &v, 4);
        }
    ConvertWarpZBufferC(reference, source);
    for (auto routine : {&ConvertWarpZBufferMMX, &ConvertWarpZBufferSSE}) {
        // Cleared before each routine, so that the result of the one before cannot stand in for a
        // routine that writes nothing.
        std::memset(vectored.data, 0, side / 4 * side / 4 * 2);
        routine(vectored, source);
        EXPECT_EQ(std::memcmp(vectored.data, reference.data, side / 4 * side / 4 * 2), 0);
    }
}

// Every routine against the block minimum written out value by value, over the whole 32-bit
// range and on a side that leaves columns over after the routines' groups of four blocks.
TEST(WarpDepthConversionFamilies, EveryRoutineGivesEachBlocksMinimumOverTheWholeRange) {
    // 84 gives 21 blocks to a row, five groups of four and one left over; 128 gives 32, with
    // nothing left over.
    for (const int32_t side : {84, 128}) {
        CMipSurface source;
        source.Create(side, side, Format(kZ32));
        uint32_t state = 987654321u;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                state = state * 1664525u + 1013904223u;
                // Now and then a block's values all from the upper half of the range.
                const uint32_t v = (x / 4 + y / 4) % 5 == 0 ? (state | 0x80000000u) : state;
                std::memcpy(source.Row(y) + x * 4, &v, 4);
            }
        const int32_t blocks = side / 4;
        struct Routine {
            void (*convert)(CSurfaceDesc &, const CSurfaceDesc &);
            // The largest result the routine can give. 0xFFFF is no limit for the upper half of a
            // 32-bit value, while 0x7FFF is the vector routines' clamp.
            uint32_t ceiling;
        };
        for (const Routine routine : {Routine{&ConvertWarpZBufferC, 0xFFFFu}, Routine{&ConvertWarpZBufferMMX, 0x7FFFu},
                                      Routine{&ConvertWarpZBufferSSE, 0x7FFFu}}) {
            CMipSurface destination;
            destination.Create(blocks, blocks, Format(kZ16));
            routine.convert(destination, source);
            for (int32_t j = 0; j < blocks; ++j)
                for (int32_t i = 0; i < blocks; ++i) {
                    uint32_t m = 0xFFFFFFFFu;
                    for (int32_t y = j * 4; y < j * 4 + 4; ++y)
                        for (int32_t x = i * 4; x < i * 4 + 4; ++x) {
                            uint32_t v;
                            std::memcpy(&v, source.Row(y) + x * 4, 4);
                            m = std::min(m, v);
                        }
                    uint16_t got;
                    std::memcpy(&got, destination.Row(j) + i * 2, 2);
                    ASSERT_EQ(got, std::min(m >> 16, routine.ceiling))
                        << "side " << side << " block " << i << "," << j << " ceiling " << routine.ceiling;
                }
        }
    }
}

// The block size follows from the two surfaces, here 6 / 2 = 3 by 4 / 2 = 2. Values grow along the
// rows and down them, so each block's minimum is its top left pixel: the block from (0, 2) gives
// 100 + 2 x 6 = 112.
TEST(WarpDepthConversionFamilies, PortableRoutineTakesAnyWholeBlockSize) {
    CMipSurface source, destination;
    source.Create(6, 4, Format(kZ32));
    destination.Create(2, 2, Format(kZ16));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const uint32_t v = static_cast<uint32_t>(100 + y * 6 + x) << 16;
            std::memcpy(source.Row(y) + x * 4, &v, 4);
        }
    ConvertWarpZBufferC(destination, source);
    uint16_t out[4];
    // The two rows are copied one by one, since a surface's rows need not follow each other
    // without a gap.
    std::memcpy(out, destination.Row(0), 4);
    std::memcpy(out + 2, destination.Row(1), 4);
    EXPECT_EQ(out[0], 100);      // block of 3 x 2 from (0, 0)
    EXPECT_EQ(out[1], 103);      // from (3, 0)
    EXPECT_EQ(out[2], 100 + 12); // from (0, 2)
    EXPECT_EQ(out[3], 100 + 15);
}

// Depth map samples into the working depth formats, as a warp's depth maps are read: every pixel
// of every row width (whole groups of four and the pixels after them) is the truncation of the
// sample scaled in double precision, wrapped like a 64-bit integer store, whatever the sample.
uint32_t ScaledDepth(float sample, double scale) {
    const double scaled = static_cast<double>(sample) * scale;
    // NaN has no order, so the clamp below could not bring it into range, and converting it to an
    // integer is undefined. The expected result is fixed at 0.
    if (std::isnan(scaled))
        return 0;
    // The limits lie just inside the 64-bit range, which keeps the cast defined. Infinities and
    // samples such as 1e30 are therefore expected to give the low bits of 9.2e18 with their sign.
    // Ordinary negatives wrap: -1 x 65535 leaves 1 in 16 bits.
    const double t = std::clamp(scaled, -9.2e18, 9.2e18);
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t)));
}

TEST(WarpDepthMapConversion, EveryRowWidthGivesTheScaledTruncationOfEachSample) {
    // Several samples sit on either side of a limit. Scaled by 2^31, 0.999999940 gives 2^31 - 128,
    // while 1.0 gives 2^31 itself, already one past the largest signed 32-bit integer.
    const float kSamples[] = {0.0f, -0.0f, 0.5f, 0.25f, 1.0f, 0.999999940f, 1.00000012f, 0.1f, 0.7f, 1e-40f,
                              -0.5f, -1.0f, -1.00000012f, 2.0f, 32767.9f, 32768.0f, 32768.01f, -32768.0f,
                              -32768.01f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                              3.0e9f, 0.123456789f, 0.000031f};
    constexpr int32_t kCount = static_cast<int32_t>(sizeof kSamples / sizeof kSamples[0]);
    struct Target {
        uint32_t code;
        double scale;
        uint32_t mask;
    };
    for (const Target target : {Target{kZ32, 2147483648.0, 0xFFFFFFFFu}, Target{kZ16, 65535.0, 0xFFFFu}}) {
        // Widths of 1 to 13 cover rows of zero to three whole groups of four, with each possible
        // remainder after them.
        for (int32_t width = 1; width <= 13; ++width) {
            // Each row starts at another sample, so that every sample meets every lane.
            constexpr int32_t kRows = kCount;
            CMipSurface source, destination;
            source.Create(width, kRows, Format(kD32));
            destination.Create(width, kRows, Format(target.code));
            for (int32_t y = 0; y < kRows; ++y)
                for (int32_t x = 0; x < width; ++x)
                    std::memcpy(source.Row(y) + x * 4, &kSamples[(x + y) % kCount], 4);
            ConvertSurface(destination, source);
            const int32_t bytes = target.code == kZ32 ? 4 : 2;
            for (int32_t y = 0; y < kRows; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    // Cleared first, because only two of its four bytes are filled for kZ16.
                    uint32_t got = 0;
                    std::memcpy(&got, destination.Row(y) + x * bytes, bytes);
                    const float sample = kSamples[(x + y) % kCount];
                    ASSERT_EQ(got, ScaledDepth(sample, target.scale) & target.mask)
                        << "format " << target.code << " width " << width << " sample " << sample;
                }
        }
    }
}

} // namespace
