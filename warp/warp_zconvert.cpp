#include "warp/warp_zconvert.h"

#include "framework/clock.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace {

constexpr uint32_t kFormatD32 = 165;
constexpr uint32_t kFormatZ16 = 166;
constexpr uint32_t kFormatZ32 = 168;

float ReadFloat(const uint8_t *p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

uint32_t ReadU32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void WriteU16(uint8_t *p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}

// The processor's truncating conversion: values outside the 32-bit range give the integer
// indefinite 0x80000000 rather than undefined behaviour.
int32_t TruncateToInt32(float value) {
    if (!(value > -2147483904.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool IsZ32ToZ16(const CSurfaceDesc &destination, const CSurfaceDesc &source) {
    return destination.format.GetCode() == kFormatZ16 && source.format.GetCode() == kFormatZ32;
}

// The vector routines' frame: 4:1 both ways into a square destination that the source covers.
bool FitsVectorFrame(const CSurfaceDesc &destination, const CSurfaceDesc &source) {
    return destination.data && source.data && destination.width == destination.height &&
           destination.width > 0 && source.width / destination.width == 4 &&
           source.height / destination.height == 4;
}

// One row of 4 x 4 blocks: each destination value is the smallest upper half of its block's
// sixteen source values. The vector families' routines narrow each value with a signed saturating
// pack before their minimum, so theirs clamp at 0x7FFF (Clamp); the portable routine keeps the
// whole upper half. Both are computed here sixteen source columns (four blocks) at a time in
// 128-bit registers, which every x86-64 processor has: the values are the same as the families'
// own arithmetic gives, lane by lane.
template <bool Clamp> inline __m128i PackUpperHalves(__m128i a, __m128i b) {
    a = _mm_srli_epi32(a, 16);
    b = _mm_srli_epi32(b, 16);
    if constexpr (!Clamp) {
        // 0..0xFFFF moved to -0x8000..0x7FFF so that the signed pack and minimum keep every value;
        // moved back once the minimum is found.
        const __m128i bias = _mm_set1_epi32(0x8000);
        a = _mm_sub_epi32(a, bias);
        b = _mm_sub_epi32(b, bias);
    }
    return _mm_packs_epi32(a, b);
}

inline __m128i LoadBlockRow(const uint8_t *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

template <bool Clamp> void ReduceBlockRow(const uint8_t *const rows[4], uint8_t *out, int32_t width) {
    const int32_t quads = width / 4;
    for (int32_t q = 0; q < quads; ++q) {
        const size_t offset = static_cast<size_t>(q) * 64;
        // Lanes 0-3 and 4-7 of low: blocks 0 and 1; of high: blocks 2 and 3.
        __m128i low = PackUpperHalves<Clamp>(LoadBlockRow(rows[0] + offset), LoadBlockRow(rows[0] + offset + 16));
        __m128i high =
            PackUpperHalves<Clamp>(LoadBlockRow(rows[0] + offset + 32), LoadBlockRow(rows[0] + offset + 48));
        for (int r = 1; r < 4; ++r) {
            low = _mm_min_epi16(low, PackUpperHalves<Clamp>(LoadBlockRow(rows[r] + offset),
                                                            LoadBlockRow(rows[r] + offset + 16)));
            high = _mm_min_epi16(high, PackUpperHalves<Clamp>(LoadBlockRow(rows[r] + offset + 32),
                                                              LoadBlockRow(rows[r] + offset + 48)));
        }
        // Each group of four lanes folded onto all its lanes.
        low = _mm_min_epi16(low, _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0xB1), 0xB1));
        high = _mm_min_epi16(high, _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0xB1), 0xB1));
        low = _mm_min_epi16(low, _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0x4E), 0x4E));
        high = _mm_min_epi16(high, _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0x4E), 0x4E));
        // (b0 b2 ..), (b1 b3 ..) -> b0 b1 b2 b3.
        __m128i blocks =
            _mm_unpacklo_epi16(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high));
        if constexpr (!Clamp)
            blocks = _mm_xor_si128(blocks, _mm_set1_epi16(static_cast<short>(0x8000)));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + static_cast<size_t>(q) * 8), blocks);
    }
    // Columns left over when the width is not a multiple of four blocks.
    for (int32_t i = quads * 4; i < width; ++i) {
        uint32_t m = Clamp ? 0x7FFFu : 0xFFFFu;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const uint32_t v = ReadU32(rows[r] + (static_cast<size_t>(i) * 4 + c) * 4) >> 16;
                m = v < m ? v : m;
            }
        WriteU16(out + static_cast<size_t>(i) * 2, static_cast<uint16_t>(m));
    }
}

template <bool Clamp> void ReduceBlocks4(CSurfaceDesc &destination, const CSurfaceDesc &source) {
    for (int32_t j = 0; j < destination.height; ++j) {
        const uint8_t *rows[4];
        for (int r = 0; r < 4; ++r)
            rows[r] = source.Row(j * 4 + r);
        ReduceBlockRow<Clamp>(rows, destination.Row(j), destination.width);
    }
}

} // namespace

void ConvertWarpZBufferC(CSurfaceDesc &destination, const CSurfaceDesc &source) {
    if (destination.format.GetCode() != kFormatZ16 || !destination.data || !source.data ||
        destination.width <= 0 || destination.height <= 0)
        return;
    const uint32_t sourceCode = source.format.GetCode();
    if (sourceCode != kFormatD32 && sourceCode != kFormatZ32)
        return;
    const int32_t bw = source.width / destination.width;
    const int32_t bh = source.height / destination.height;
    if (sourceCode == kFormatZ32 && bw == 4 && bh == 4) {
        // The warps' own size of block.
        ReduceBlocks4<false>(destination, source);
        return;
    }
    // The source is read row after row, each row's blocks folded into one running minimum per
    // destination column.
    std::vector<uint32_t> integers(static_cast<size_t>(destination.width));
    std::vector<float> floats(static_cast<size_t>(destination.width));
    for (int32_t j = 0; j < destination.height; ++j) {
        uint8_t *out = destination.Row(j);
        if (sourceCode == kFormatD32) {
            std::fill(floats.begin(), floats.end(), FLT_MAX);
            for (int32_t y = j * bh; y < j * bh + bh; ++y) {
                const uint8_t *row = source.Row(y);
                for (int32_t i = 0; i < destination.width; ++i) {
                    float m = floats[static_cast<size_t>(i)];
                    const uint8_t *p = row + static_cast<size_t>(i) * bw * 4;
                    for (int32_t c = 0; c < bw; ++c) {
                        const float v = ReadFloat(p + static_cast<size_t>(c) * 4);
                        if (v <= m)
                            m = v;
                    }
                    floats[static_cast<size_t>(i)] = m;
                }
            }
            for (int32_t i = 0; i < destination.width; ++i)
                WriteU16(out + static_cast<size_t>(i) * 2,
                         static_cast<uint16_t>(TruncateToInt32(floats[static_cast<size_t>(i)] * 32768.0f)));
        } else {
            std::fill(integers.begin(), integers.end(), 0xFFFFFFFFu);
            for (int32_t y = j * bh; y < j * bh + bh; ++y) {
                const uint8_t *row = source.Row(y);
                for (int32_t i = 0; i < destination.width; ++i) {
                    uint32_t m = integers[static_cast<size_t>(i)];
                    const uint8_t *p = row + static_cast<size_t>(i) * bw * 4;
                    for (int32_t c = 0; c < bw; ++c) {
                        const uint32_t v = ReadU32(p + static_cast<size_t>(c) * 4);
                        m = v < m ? v : m;
                    }
                    integers[static_cast<size_t>(i)] = m;
                }
            }
            for (int32_t i = 0; i < destination.width; ++i)
                WriteU16(out + static_cast<size_t>(i) * 2,
                         static_cast<uint16_t>(integers[static_cast<size_t>(i)] >> 16));
        }
    }
}

void ConvertWarpZBufferMMX(CSurfaceDesc &destination, const CSurfaceDesc &source) {
    if (destination.format.GetCode() == kFormatZ16 && source.format.GetCode() == kFormatD32) {
        ConvertWarpZBufferC(destination, source);
        return;
    }
    if (!IsZ32ToZ16(destination, source) || !FitsVectorFrame(destination, source))
        return;
    ReduceBlocks4<true>(destination, source);
}

void ConvertWarpZBufferSSE(CSurfaceDesc &destination, const CSurfaceDesc &source) {
    if (destination.format.GetCode() == kFormatZ16 && source.format.GetCode() == kFormatD32) {
        ConvertWarpZBufferC(destination, source);
        return;
    }
    if (!IsZ32ToZ16(destination, source) || !FitsVectorFrame(destination, source))
        return;
    ReduceBlocks4<true>(destination, source);
}

void ConvertWarpZBuffer(CSurfaceDesc &destination, CSurfaceDesc &source) {
    CSurfaceLockScope destinationLock(destination, kSurfaceLockWrite);
    CSurfaceLockScope sourceLock(source, kSurfaceLockRead);
    if (gProcessorFeatures & kCpuMmxExt)
        ConvertWarpZBufferSSE(destination, source);
    else if (gProcessorFeatures & kCpuMmx)
        ConvertWarpZBufferMMX(destination, source);
    else
        ConvertWarpZBufferC(destination, source);
}
