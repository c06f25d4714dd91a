/*
 * Swaps the SSE control word in and out around transform code and expands each byte value into
 * eight bytes of 0 or 1.
 */
#include "scene3d/transform_state.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

uint8_t BitSpreadTable[256][8];

uint32_t GetSseControl() {
#if defined(__SSE__)
    return _mm_getcsr();
#else
    return 0;
#endif
}

CSseTransformScope::CSseTransformScope() {
#if defined(__SSE__)
    saved_ = _mm_getcsr();
    _mm_setcsr(kSseTransformControl);
#endif
}

CSseTransformScope::~CSseTransformScope() {
#if defined(__SSE__)
    _mm_setcsr(saved_);
#endif
}

void InitSseTransformState() {
    CSseTransformScope scope;
    // Entry 5, for example, becomes 1, 0, 1, 0, 0, 0, 0, 0.
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t k = 0; k < 8; ++k)
            BitSpreadTable[i][k] = static_cast<uint8_t>((i >> k) & 1);
}
