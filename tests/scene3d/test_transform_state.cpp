// The SSE transform state: the bit-spread table, and the control word that holds only inside its
// scope, so the rest of the program keeps rounding to nearest.
#include "scene3d/transform_state.h"

#include <gtest/gtest.h>

#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// Byte k of an entry is bit k of its index, lowest bit first, so entry 6 is 0, 1, 1, 0, 0, 0, 0,
// 0.
TEST(TransformState, EveryEntrySpreadsItsBitsOnePerByte) {
    InitSseTransformState();
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t k = 0; k < 8; ++k)
            ASSERT_EQ(BitSpreadTable[i][k], (i >> k) & 1) << "entry " << i << " byte " << k;
    const uint8_t a5[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(BitSpreadTable[0xA5][k], a5[k]);
}

#if defined(__SSE__)

// This conversion follows the rounding mode in the control word, unlike the always truncating
// variant, so its result shows which mode is in force.
int32_t ConvertNow(float f) {
    return _mm_cvt_ss2si(_mm_set_ss(f));
}

TEST(TransformState, InitLeavesTheControlWordAsItFoundIt) {
    const uint32_t before = GetSseControl();
    InitSseTransformState();
    EXPECT_EQ(GetSseControl(), before);
    EXPECT_EQ(ConvertNow(2.7f), 3);
}

TEST(TransformState, InsideTheScopeConversionsTruncateAndEveryExceptionIsMasked) {
    const uint32_t before = GetSseControl();
    {
        CSseTransformScope scope;
        // The low six bits are sticky exception flags that earlier arithmetic may have set, so
        // they are masked off before comparing. Converting -2.7 to -2 then tells truncation from
        // rounding down.
        EXPECT_EQ(GetSseControl() & ~0x3Fu, kSseTransformControl);
        EXPECT_EQ(ConvertNow(2.7f), 2);
        EXPECT_EQ(ConvertNow(-2.7f), -2);
    }
    EXPECT_EQ(GetSseControl(), before);
    EXPECT_EQ(ConvertNow(2.7f), 3);
}

TEST(TransformState, NestedScopesRestoreInTurn) {
    const uint32_t before = GetSseControl();
    {
        CSseTransformScope outer;
        {
            CSseTransformScope inner;
            EXPECT_EQ(ConvertNow(1.9f), 1);
        }
        // The inner scope must give back the outer one's truncating control word, not the word
        // from before both.
        EXPECT_EQ(GetSseControl() & ~0x3Fu, kSseTransformControl);
    }
    EXPECT_EQ(GetSseControl(), before);
}

#endif

} // namespace
