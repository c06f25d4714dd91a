/*
 * Checks the raster code's double-to-int32 conversions and the scope object that changes the
 * floating-point rounding mode. One table drives both conversions, which truncate alike in range
 * and part ways above INT32_MAX: 1e30 gives INT32_MIN in one and INT32_MAX in the other. The
 * second test reads the mode before, inside and after the scope.
 */
#include "raster/raster_context.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

namespace {

struct ConversionCase {
    double value;
    int32_t truncating;
    int32_t saturating;
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, FollowsTheProcessorsConversions) {
    EXPECT_EQ(TruncToInt32(GetParam().value), GetParam().truncating);
    EXPECT_EQ(TruncToInt32Saturating(GetParam().value), GetParam().saturating);
}

INSTANTIATE_TEST_SUITE_P(Values, Conversion,
                         ::testing::Values(ConversionCase{2.9, 2, 2}, ConversionCase{-2.9, -2, -2},
                                           ConversionCase{2147483647.5, 2147483647, 2147483647},
                                           ConversionCase{2147483648.0, INT32_MIN, INT32_MAX},
                                           ConversionCase{-2147483648.9, INT32_MIN, INT32_MIN},
                                           ConversionCase{-2147483649.0, INT32_MIN, INT32_MIN},
                                           ConversionCase{1e30, INT32_MIN, INT32_MAX},
                                           ConversionCase{std::numeric_limits<double>::quiet_NaN(), INT32_MIN,
                                                          INT32_MIN}));

TEST(RoundTowardZeroScope, RoundsInsideAndRestoresTheCallersMode) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    // volatile makes both products run-time work under the mode then in force; a folded constant
    // could come out the same twice. Two thirds becomes about 0.66666669 to nearest and 0.66666663
    // toward zero.
    volatile double third = 1.0 / 3.0;
    volatile double one = 1.0;
    float nearest = static_cast<float>(one * third * 2.0);
    {
        CRoundTowardZeroScope guard;
        EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
        const float toward = static_cast<float>(one * third * 2.0);
        EXPECT_LT(toward, nearest);
    }
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

} // namespace
