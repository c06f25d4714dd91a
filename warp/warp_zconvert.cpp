#include "warp/warp_zconvert.h"

#include "framework/clock.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <mmintrin.h>
#include <vector>
#include <xmmintrin.h>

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

template <class Step> void ForEachQuadRow(CSurfaceDesc &destination, const CSurfaceDesc &source, Step step) {
    const int32_t quads = destination.width / 4;
    for (int32_t j = 0; j < destination.height; ++j) {
        const uint8_t *rows[4];
        for (int r = 0; r < 4; ++r)
            rows[r] = source.Row(j * 4 + r);
        uint8_t *out = destination.Row(j);
        for (int32_t q = 0; q < quads; ++q)
            step(rows, q * 16, out + q * 8, j);
        // Columns left over when the width is not a multiple of four blocks.
        for (int32_t i = quads * 4; i < destination.width; ++i) {
            uint32_t m = 0x7FFF;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    uint32_t v = ReadU32(rows[r] + (static_cast<size_t>(i) * 4 + c) * 4) >> 16;
                    m = v < m ? v : m;
                }
            WriteU16(out + static_cast<size_t>(i) * 2, static_cast<uint16_t>(m));
        }
    }
}

// Four source values shifted down by 16 and clamped to 0x7FFF, as four 16-bit lanes.
inline __m64 LoadFour(const uint8_t *p) {
    __m64 a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    a = _mm_srli_pi32(a, 16);
    b = _mm_srli_pi32(b, 16);
    return _mm_packs_pi32(a, b); // values up to 0xFFFF saturate to 0x7FFF
}

// The lanes' smallest values by compare and select: plain MMX has no minimum instruction.
inline __m64 MinMmx(__m64 a, __m64 b) {
    __m64 greater = _mm_cmpgt_pi16(a, b);
    return _mm_or_si64(_mm_and_si64(greater, b), _mm_andnot_si64(greater, a));
}

// Horizontal minimum of each group of four lanes of sixteen values, four results into one word.
inline uint64_t ReduceFour(const __m64 columns[4]) {
    uint64_t result = 0;
    for (int b = 0; b < 4; ++b) {
        uint16_t lanes[4];
        std::memcpy(lanes, &columns[b], 8);
        uint16_t m = lanes[0];
        for (int k = 1; k < 4; ++k)
            m = lanes[k] < m ? lanes[k] : m;
        result |= static_cast<uint64_t>(m) << (16 * b);
    }
    return result;
}

template <class Min>
void VectorRoutine(CSurfaceDesc &destination, const CSurfaceDesc &source, Min min, bool prefetch) {
    ForEachQuadRow(
        destination, source, [&](const uint8_t *const rows[4], int32_t column, uint8_t *out, int32_t j) {
            // Block b of the four covers source columns column + 4b .. column + 4b + 3.
            __m64 blocks[4];
            for (int b = 0; b < 4; ++b) {
                const size_t offset = (static_cast<size_t>(column) + b * 4) * 4;
                __m64 m = LoadFour(rows[0] + offset);
                for (int r = 1; r < 4; ++r)
                    m = min(m, LoadFour(rows[r] + offset));
                blocks[b] = m;
            }
            if (prefetch && j + 1 < destination.height) {
                for (int r = 0; r < 4; ++r)
                    _mm_prefetch(reinterpret_cast<const char *>(source.Row(j * 4 + 4 + r)) + column * 4,
                                 _MM_HINT_NTA);
            }
            const uint64_t packed = ReduceFour(blocks);
            std::memcpy(out, &packed, 8);
        });
    _mm_empty();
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
    VectorRoutine(destination, source, MinMmx, false);
}

void ConvertWarpZBufferSSE(CSurfaceDesc &destination, const CSurfaceDesc &source) {
    if (destination.format.GetCode() == kFormatZ16 && source.format.GetCode() == kFormatD32) {
        ConvertWarpZBufferC(destination, source);
        return;
    }
    if (!IsZ32ToZ16(destination, source) || !FitsVectorFrame(destination, source))
        return;
    VectorRoutine(
        destination, source, [](__m64 a, __m64 b) { return _mm_min_pi16(a, b); }, true);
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
