/*
 * Pins the results of the emulated 3DNow! operations, first on single floats and then on pairs.
 * The two reciprocal estimates are held against hand-worked fractions and, over random inputs,
 * against double-precision values, with SignificantBits limiting how fine a result may be. Inputs
 * outside the normal range, the conversion to integers and the element order of the pair forms
 * have exact expectations.
 */
#include "raster/3dnow_emulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Significant bits of a float's value, counted from its leading one to its lowest set bit.
int SignificantBits(float x) {
    // The implicit leading one is put back, which is right for normal floats and also ends the
    // loop, as the mantissa cannot be zero. 1.5f gives 0xC00000: 22 shifts leave 2 bits.
    uint32_t mantissa = (std::bit_cast<uint32_t>(x) & 0x7FFFFFu) | 0x800000u;
    int bits = 24;
    while ((mantissa & 1u) == 0) {
        mantissa >>= 1;
        --bits;
    }
    return bits;
}

TEST(Emulated3DNow, ReciprocalIsTheTrueValueTruncatedTo14Bits) {
    // 1/3 = 0.0101010101... in binary: 14 significant bits from the first one.
    EXPECT_EQ(Pfrcp(3.0f), 21845.0f / 65536.0f);
    // Truncation works on the magnitude, so a negative result moves toward zero.
    EXPECT_EQ(Pfrcp(-3.0f), -21845.0f / 65536.0f);
    EXPECT_EQ(Pfrcp(64.0f), 1.0f / 64.0f);
    EXPECT_EQ(Pfrcp(0.125f), 8.0f);
    EXPECT_EQ(Pfrcp(1.0f), 1.0f);
}

TEST(Emulated3DNow, ReciprocalSquareRootIsTheTrueValueTruncatedTo15Bits) {
    EXPECT_EQ(Pfrsqrt(4.0f), 0.5f);
    EXPECT_EQ(Pfrsqrt(0.25f), 2.0f);
    EXPECT_EQ(Pfrsqrt(1.0f), 1.0f);
    // 1/sqrt(2) = 0.70710678..., 2^16 times that is 46340.95: truncated to 46340.
    EXPECT_EQ(Pfrsqrt(2.0f), 46340.0f / 65536.0f);
    // 1/sqrt(8) is half of 1/sqrt(2), so 46340 stays and only the divisor doubles.
    EXPECT_EQ(Pfrsqrt(8.0f), 46340.0f / 131072.0f);
}

TEST(Emulated3DNow, EstimatesNeverExceedTheTrueValueAndStayWithinOneUnitOfIt) {
    std::mt19937 random(47);
    // A uniform exponent weights each octave alike, and this range keeps x and both results far
    // from overflow and denormals.
    std::uniform_real_distribution<double> exponent(-40.0, 40.0);
    for (int i = 0; i < 20000; ++i) {
        const float x = static_cast<float>(std::exp2(exponent(random)));
        const double trueRcp = 1.0 / static_cast<double>(x);
        const double trueRsq = 1.0 / std::sqrt(static_cast<double>(x));
        const float rcp = Pfrcp(x);
        const float rsq = Pfrsqrt(x);
        ASSERT_LE(rcp, trueRcp) << x;
        // For x = 3 the estimate 0.3333282 has to lie above 0.3332926.
        ASSERT_GT(rcp, trueRcp * (1.0 - std::exp2(-13.0))) << x;
        ASSERT_LE(SignificantBits(rcp), 14 + 1) << x; // 15 only for the power-of-two case
        ASSERT_LE(rsq, trueRsq) << x;
        ASSERT_GT(rsq, trueRsq * (1.0 - std::exp2(-14.0))) << x;
        ASSERT_LE(SignificantBits(rsq), 15 + 1) << x;
    }
}

TEST(Emulated3DNow, EstimatesOfValuesOutsideTheNormalRange) {
    const float largest = std::numeric_limits<float>::max();
    EXPECT_EQ(Pfrcp(0.0f), largest);
    EXPECT_EQ(Pfrcp(-0.0f), -largest);
    EXPECT_EQ(Pfrcp(std::numeric_limits<float>::denorm_min()), largest);
    EXPECT_EQ(Pfrcp(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(Pfrcp(std::ldexp(1.0f, 127)), 0.0f); // below the smallest normal float
    EXPECT_EQ(Pfrcp(std::ldexp(1.0f, 126)), std::ldexp(1.0f, -126));
    EXPECT_TRUE(std::isnan(Pfrcp(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(Pfrsqrt(0.0f), largest);
    // The estimate uses the magnitude and puts the sign back, so a negative input gives no NaN.
    EXPECT_EQ(Pfrsqrt(-4.0f), -0.5f);
}

struct ConversionCase {
    float value;
    int32_t expected;
};

class Emulated3DNowConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Emulated3DNowConversion, TruncatesAndSaturates) {
    EXPECT_EQ(Pf2id(GetParam().value), GetParam().expected);
}

// Floats just below 2^31 lie 128 apart, so 2147483520 is the last one that converts exactly. NaN
// takes the negative limit.
INSTANTIATE_TEST_SUITE_P(
    Values, Emulated3DNowConversion,
    ::testing::Values(ConversionCase{2.9f, 2}, ConversionCase{-2.9f, -2},
                      ConversionCase{2147483520.0f, 2147483520}, ConversionCase{2147483648.0f, 0x7FFFFFFF},
                      ConversionCase{1e30f, 0x7FFFFFFF}, ConversionCase{-2147483648.0f, INT32_MIN},
                      ConversionCase{-1e30f, INT32_MIN},
                      ConversionCase{std::numeric_limits<float>::infinity(), 0x7FFFFFFF},
                      ConversionCase{std::numeric_limits<float>::quiet_NaN(), INT32_MIN}));

TEST(Emulated3DNow, PairsAreSteppedTogether) {
    const PackedFloat2 a{1.5f, -2.0f};
    const PackedFloat2 b{0.25f, 4.0f};
    EXPECT_EQ(Pfadd(a, b), (PackedFloat2{1.75f, 2.0f}));
    EXPECT_EQ(Pfsub(a, b), (PackedFloat2{1.25f, -6.0f}));
    EXPECT_EQ(Pfsubr(a, b), (PackedFloat2{-1.25f, 6.0f}));
    EXPECT_EQ(Pfmul(a, b), (PackedFloat2{0.375f, -8.0f}));
    // Pfacc adds within each operand: 1.5 - 2.0 goes low, 0.25 + 4.0 high.
    EXPECT_EQ(Pfacc(a, b), (PackedFloat2{-0.5f, 4.25f}));
    EXPECT_EQ(Pfmin(a, b), (PackedFloat2{0.25f, -2.0f}));
    EXPECT_EQ(Pfmax(a, b), (PackedFloat2{1.5f, 4.0f}));
    // A true comparison is a mask of all ones, read as -1.
    EXPECT_EQ(Pfcmpge(a, b), (PackedInt2{-1, 0}));
    EXPECT_EQ(Pfcmpgt(b, b), (PackedInt2{0, 0}));
    EXPECT_EQ(Pfcmpeq(b, b), (PackedInt2{-1, -1}));
    EXPECT_EQ(Pf2id(PackedFloat2{-1.9f, 3e9f}), (PackedInt2{-1, 0x7FFFFFFF}));
    EXPECT_EQ(Pi2fd(PackedInt2{-7, 12}), (PackedFloat2{-7.0f, 12.0f}));
    // Only the low element is read; its reciprocal fills both places and the 9 is ignored.
    EXPECT_EQ(Pfrcp(PackedFloat2{4.0f, 9.0f}), (PackedFloat2{0.25f, 0.25f}));
    EXPECT_EQ(Pswapd(a), (PackedFloat2{-2.0f, 1.5f}));
}

} // namespace
