#pragma once
// Four packed points (twelve floats x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3) as lanes of x, y and
// z: what the four-at-a-time transforms of positions read.
#include <xmmintrin.h>

struct PointLanes {
    __m128 x, y, z;
};

inline PointLanes LoadFourPoints(const float *p) {
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
    const __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 3, 2));
    return {_mm_shuffle_ps(a, bc, _MM_SHUFFLE(3, 0, 3, 0)),
            _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                           _MM_SHUFFLE(2, 0, 2, 0)),
            _mm_shuffle_ps(ab, c, _MM_SHUFFLE(3, 0, 3, 0))};
}
