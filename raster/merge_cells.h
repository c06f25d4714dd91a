#pragma once
// The eight-pixel group stores the block spans of every family share: depth cells and pixels are
// written only where a group's drop mask is clear. Depths travel with their top bit flipped, so
// that the signed compare of SSE2 orders them as unsigned cells.
#include <emmintrin.h>

#include <cstdint>

// c0, c1: the group's old cells and za, zb: its new depths, all four with the top bit flipped
// (bias); drop0, drop1: the lanes to keep. The flipped bits cancel in c ^ z, so
// cell ^ ((c ^ z) & ~drop) is the new cell.
__attribute__((always_inline)) inline void StoreMergedCells(uint32_t *cells, __m128i c0, __m128i c1, __m128i za,
                                                            __m128i zb, __m128i drop0, __m128i drop1,
                                                            __m128i bias) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cells),
                     _mm_xor_si128(_mm_xor_si128(c0, bias), _mm_andnot_si128(drop0, _mm_xor_si128(c0, za))));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cells + 4),
                     _mm_xor_si128(_mm_xor_si128(c1, bias), _mm_andnot_si128(drop1, _mm_xor_si128(c1, zb))));
}

// The group's new pixels where drop is clear, the old ones where it is set.
__attribute__((always_inline)) inline __m128i MergePixels(__m128i pixels, __m128i drop, const uint16_t *old) {
    const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i *>(old));
    return _mm_xor_si128(pixels, _mm_and_si128(drop, _mm_xor_si128(pixels, kept)));
}
