// The SSE form for meshes judged from their transformed positions (deformed meshes and the runs
// of a per-frame mesh): one record per vertex and per face, written in place, so nothing needs
// unpacking. The far, right and bottom limits are inclusive here; reciprocals and reciprocal
// square roots are the processor's estimates, unrefined. Every step holds the transform control
// word only while it runs.
#include "geometry/point_lanes.h"
#include "host/cpu.h"
#include "scene3d/pipeline_record_path.h"
#include "scene3d/transform_state.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {
using namespace pipeline_path;

WorkArea gWorkSseRecords;

// What the matrix's fourth row (0, 0, 0, 0) gives a vertex: (0 x + 0 y) + (0 z + 0) is +0 for a
// finite vertex, else its first product that is not a number: the coordinate's own NaN quieted, or
// the default NaN of an infinity. Each x - x is +0 or that very NaN; the first NaN is chosen by masks
// rather than by which operand an addition keeps, which the compiler may swap.
inline __m128 SpareFloat(__m128 x, __m128 y, __m128 z) {
    const __m128 dx = _mm_sub_ps(x, x), dy = _mm_sub_ps(y, y), dz = _mm_sub_ps(z, z);
    const __m128 ny = _mm_cmpunord_ps(dy, dy), nx = _mm_cmpunord_ps(dx, dx);
    const __m128 yz = _mm_or_ps(_mm_and_ps(ny, dy), _mm_andnot_ps(ny, dz));
    return _mm_or_ps(_mm_and_ps(nx, dx), _mm_andnot_ps(nx, yz));
}

bool WideLanes() {
    return host::HasAvx2() && gPipelineWideLanes;
}

__attribute__((target("avx2"), always_inline)) inline __m256i CodeBit(__m256 mask, int value) {
    return _mm256_and_si256(_mm256_castps_si256(mask), _mm256_set1_epi32(value));
}

// PlaceAndCode's four-lane step on eight vertices at once, from first while eight are left: every
// lane does the same operations in the same order (no fused multiply-add), so the records and codes
// are the four-lane step's. The records come out of a transpose within each 128-bit half (vertices
// i..i+3 low, i+4..i+7 high). Returns where the four-lane steps go on; all and any take the codes in.
__attribute__((target("avx2"))) uint32_t PlaceEights(const WorkArea &w, const Vec3 *positions, float *out,
                                                    uint8_t *codes, uint32_t i, uint32_t end, __m128i &all4,
                                                    __m128i &any4) {
    const __m256 m00 = _mm256_set1_ps(w.m[0][0]), m01 = _mm256_set1_ps(w.m[0][1]), m02 = _mm256_set1_ps(w.m[0][2]);
    const __m256 m10 = _mm256_set1_ps(w.m[1][0]), m11 = _mm256_set1_ps(w.m[1][1]), m12 = _mm256_set1_ps(w.m[1][2]);
    const __m256 m20 = _mm256_set1_ps(w.m[2][0]), m21 = _mm256_set1_ps(w.m[2][1]), m22 = _mm256_set1_ps(w.m[2][2]);
    const __m256 t0 = _mm256_set1_ps(w.t[0]), t1 = _mm256_set1_ps(w.t[1]), t2 = _mm256_set1_ps(w.t[2]);
    const __m256 left = _mm256_set1_ps(w.left), top = _mm256_set1_ps(w.top);
    const __m256 right = _mm256_set1_ps(w.right), bottom = _mm256_set1_ps(w.bottom);
    const __m256 nearDist = _mm256_set1_ps(w.nearDist), farDist = _mm256_set1_ps(w.farDist);
    __m256i all = _mm256_set1_epi32(0xFF), any = _mm256_setzero_si256();
    for (; i + 8 <= end; i += 8) {
        const PointLanes a = LoadFourPoints(&positions[i].x), b = LoadFourPoints(&positions[i + 4].x);
        const __m256 x = _mm256_set_m128(b.x, a.x), y = _mm256_set_m128(b.y, a.y), z = _mm256_set_m128(b.z, a.z);
        const __m256 vx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m00, x), _mm256_mul_ps(m01, y)),
                                        _mm256_add_ps(_mm256_mul_ps(m02, z), t0));
        const __m256 vy = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m10, x), _mm256_mul_ps(m11, y)),
                                        _mm256_add_ps(_mm256_mul_ps(m12, z), t1));
        const __m256 vz = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m20, x), _mm256_mul_ps(m21, y)),
                                        _mm256_add_ps(_mm256_mul_ps(m22, z), t2));
        // SpareFloat's choice by blends.
        const __m256 dx = _mm256_sub_ps(x, x), dy = _mm256_sub_ps(y, y), dz = _mm256_sub_ps(z, z);
        const __m256 vw = _mm256_blendv_ps(_mm256_blendv_ps(dz, dy, _mm256_cmp_ps(dy, dy, _CMP_UNORD_Q)), dx,
                                           _mm256_cmp_ps(dx, dx, _CMP_UNORD_Q));
        __m256i code = CodeBit(_mm256_cmp_ps(_mm256_mul_ps(vz, left), vx, _CMP_NLE_US), 1);
        code = _mm256_or_si256(code, CodeBit(_mm256_cmp_ps(_mm256_mul_ps(vz, top), vy, _CMP_NLE_US), 2));
        code = _mm256_or_si256(code, CodeBit(_mm256_cmp_ps(vx, _mm256_mul_ps(vz, right), _CMP_NLT_US), 4));
        code = _mm256_or_si256(code, CodeBit(_mm256_cmp_ps(vy, _mm256_mul_ps(vz, bottom), _CMP_NLT_US), 8));
        code = _mm256_or_si256(code, CodeBit(_mm256_cmp_ps(vz, nearDist, _CMP_NGE_US), 16));
        code = _mm256_or_si256(code, CodeBit(_mm256_cmp_ps(vz, farDist, _CMP_NLT_US), 32));
        const __m256 xy0 = _mm256_unpacklo_ps(vx, vy), xy1 = _mm256_unpackhi_ps(vx, vy);
        const __m256 zw0 = _mm256_unpacklo_ps(vz, vw), zw1 = _mm256_unpackhi_ps(vz, vw);
        const __m256 r0 = _mm256_shuffle_ps(xy0, zw0, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 r1 = _mm256_shuffle_ps(xy0, zw0, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 r2 = _mm256_shuffle_ps(xy1, zw1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 r3 = _mm256_shuffle_ps(xy1, zw1, _MM_SHUFFLE(3, 2, 3, 2));
        float *o = out + 4 * size_t{i};
        _mm256_storeu_ps(o, _mm256_permute2f128_ps(r0, r1, 0x20));
        _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(r2, r3, 0x20));
        _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(r0, r1, 0x31));
        _mm256_storeu_ps(o + 24, _mm256_permute2f128_ps(r2, r3, 0x31));
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(code), _mm256_extracti128_si256(code, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(codes + i), _mm_packus_epi16(words, words));
        all = _mm256_and_si256(all, code);
        any = _mm256_or_si256(any, code);
    }
    all4 = _mm_and_si128(all4, _mm_and_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1)));
    any4 = _mm_or_si128(any4, _mm_or_si128(_mm256_castsi256_si128(any), _mm256_extracti128_si256(any, 1)));
    return i;
}

// The compiler's 512-bit broadcasts start from an undefined register, which it then warns of.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline)) inline __m128i CodeBits(__mmask16 lanes,
                                                                                           char value) {
    return _mm_maskz_set1_epi8(lanes, value);
}

// PlaceEights on sixteen vertices at once where the processor has 512-bit lanes with their masks:
// the same operations lane for lane in the same order (no fused multiply-add), the codes built from
// the comparison masks a byte per vertex. The sixteen points come out of their three registers by
// two-source permutes, the records out of a transpose within each 128-bit quarter and one across
// quarters. Returns where the eight- and four-lane steps go on.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) uint32_t
PlaceSixteens(const WorkArea &w, const Vec3 *positions, float *out, uint8_t *codes, uint32_t i, uint32_t end,
              __m128i &all4, __m128i &any4) {
    const __m512 m00 = _mm512_set1_ps(w.m[0][0]), m01 = _mm512_set1_ps(w.m[0][1]), m02 = _mm512_set1_ps(w.m[0][2]);
    const __m512 m10 = _mm512_set1_ps(w.m[1][0]), m11 = _mm512_set1_ps(w.m[1][1]), m12 = _mm512_set1_ps(w.m[1][2]);
    const __m512 m20 = _mm512_set1_ps(w.m[2][0]), m21 = _mm512_set1_ps(w.m[2][1]), m22 = _mm512_set1_ps(w.m[2][2]);
    const __m512 t0 = _mm512_set1_ps(w.t[0]), t1 = _mm512_set1_ps(w.t[1]), t2 = _mm512_set1_ps(w.t[2]);
    const __m512 left = _mm512_set1_ps(w.left), top = _mm512_set1_ps(w.top);
    const __m512 right = _mm512_set1_ps(w.right), bottom = _mm512_set1_ps(w.bottom);
    const __m512 nearDist = _mm512_set1_ps(w.nearDist), farDist = _mm512_set1_ps(w.farDist);
    // Point k's x is float 3k of the 48: the first 32 from the first two registers, the rest from
    // the third (indices 16 and up of the second permute name its second source).
    const __m512i xFirst = _mm512_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0);
    const __m512i yFirst = _mm512_setr_epi32(1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0);
    const __m512i zFirst = _mm512_setr_epi32(2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0);
    const __m512i xRest = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
    const __m512i yRest = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30);
    const __m512i zRest = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31);
    __m128i all = _mm_set1_epi8(-1), any = _mm_setzero_si128();
    for (; i + 16 <= end; i += 16) {
        const float *p = &positions[i].x;
        const __m512 a = _mm512_loadu_ps(p), b = _mm512_loadu_ps(p + 16), c = _mm512_loadu_ps(p + 32);
        const __m512 x = _mm512_permutex2var_ps(_mm512_permutex2var_ps(a, xFirst, b), xRest, c);
        const __m512 y = _mm512_permutex2var_ps(_mm512_permutex2var_ps(a, yFirst, b), yRest, c);
        const __m512 z = _mm512_permutex2var_ps(_mm512_permutex2var_ps(a, zFirst, b), zRest, c);
        const __m512 vx = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(m00, x), _mm512_mul_ps(m01, y)),
                                        _mm512_add_ps(_mm512_mul_ps(m02, z), t0));
        const __m512 vy = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(m10, x), _mm512_mul_ps(m11, y)),
                                        _mm512_add_ps(_mm512_mul_ps(m12, z), t1));
        const __m512 vz = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(m20, x), _mm512_mul_ps(m21, y)),
                                        _mm512_add_ps(_mm512_mul_ps(m22, z), t2));
        // SpareFloat's choice by masks.
        const __m512 dx = _mm512_sub_ps(x, x), dy = _mm512_sub_ps(y, y), dz = _mm512_sub_ps(z, z);
        const __m512 vw = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(dx, dx, _CMP_UNORD_Q),
                                               _mm512_mask_blend_ps(_mm512_cmp_ps_mask(dy, dy, _CMP_UNORD_Q), dz, dy),
                                               dx);
        __m128i code = CodeBits(_mm512_cmp_ps_mask(_mm512_mul_ps(vz, left), vx, _CMP_NLE_US), 1);
        code = _mm_or_si128(code, CodeBits(_mm512_cmp_ps_mask(_mm512_mul_ps(vz, top), vy, _CMP_NLE_US), 2));
        code = _mm_or_si128(code, CodeBits(_mm512_cmp_ps_mask(vx, _mm512_mul_ps(vz, right), _CMP_NLT_US), 4));
        code = _mm_or_si128(code, CodeBits(_mm512_cmp_ps_mask(vy, _mm512_mul_ps(vz, bottom), _CMP_NLT_US), 8));
        code = _mm_or_si128(code, CodeBits(_mm512_cmp_ps_mask(vz, nearDist, _CMP_NGE_US), 16));
        code = _mm_or_si128(code, CodeBits(_mm512_cmp_ps_mask(vz, farDist, _CMP_NLT_US), 32));
        const __m512 xy0 = _mm512_unpacklo_ps(vx, vy), xy1 = _mm512_unpackhi_ps(vx, vy);
        const __m512 zw0 = _mm512_unpacklo_ps(vz, vw), zw1 = _mm512_unpackhi_ps(vz, vw);
        // Quarter q of rk holds vertex 4q + k.
        const __m512 r0 = _mm512_shuffle_ps(xy0, zw0, _MM_SHUFFLE(1, 0, 1, 0));
        const __m512 r1 = _mm512_shuffle_ps(xy0, zw0, _MM_SHUFFLE(3, 2, 3, 2));
        const __m512 r2 = _mm512_shuffle_ps(xy1, zw1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m512 r3 = _mm512_shuffle_ps(xy1, zw1, _MM_SHUFFLE(3, 2, 3, 2));
        const __m512 low01 = _mm512_shuffle_f32x4(r0, r1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m512 low23 = _mm512_shuffle_f32x4(r2, r3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m512 high01 = _mm512_shuffle_f32x4(r0, r1, _MM_SHUFFLE(3, 2, 3, 2));
        const __m512 high23 = _mm512_shuffle_f32x4(r2, r3, _MM_SHUFFLE(3, 2, 3, 2));
        float *o = out + 4 * size_t{i};
        _mm512_storeu_ps(o, _mm512_shuffle_f32x4(low01, low23, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm512_storeu_ps(o + 16, _mm512_shuffle_f32x4(low01, low23, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm512_storeu_ps(o + 32, _mm512_shuffle_f32x4(high01, high23, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm512_storeu_ps(o + 48, _mm512_shuffle_f32x4(high01, high23, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(codes + i), code);
        all = _mm_and_si128(all, code);
        any = _mm_or_si128(any, code);
    }
    // The sixteen byte lanes folded into one and taken in by every 32-bit lane.
    alignas(16) uint8_t bytesAll[16], bytesAny[16];
    _mm_store_si128(reinterpret_cast<__m128i *>(bytesAll), all);
    _mm_store_si128(reinterpret_cast<__m128i *>(bytesAny), any);
    uint32_t foldAll = 0xFF, foldAny = 0;
    for (int k = 0; k < 16; ++k) {
        foldAll &= bytesAll[k];
        foldAny |= bytesAny[k];
    }
    all4 = _mm_and_si128(all4, _mm_set1_epi32(static_cast<int32_t>(foldAll)));
    any4 = _mm_or_si128(any4, _mm_set1_epi32(static_cast<int32_t>(foldAny)));
    return i;
}
#pragma GCC diagnostic pop

void Probe() {
    if (gSseStepProbe)
        gSseStepProbe();
}

// Vertices first .. first + count - 1 placed by the work area's matrix and coded: x and y against
// z times (left, top, right, bottom), the right and bottom limits inclusive, then z against (near,
// far), the far limit inclusive. Four vertices a step with one lane per vertex; every lane does
// the same operations in the same order as a vertex on its own, so the records and codes do not
// depend on where a run starts.
void PlaceAndCode(CGeometryPipeline &pipe, const WorkArea &w, const CMeshGeometry &mesh, uint32_t first,
                  uint32_t count, uint32_t &intersection, uint32_t &onion) {
    const __m128 m00 = _mm_set1_ps(w.m[0][0]), m01 = _mm_set1_ps(w.m[0][1]), m02 = _mm_set1_ps(w.m[0][2]);
    const __m128 m10 = _mm_set1_ps(w.m[1][0]), m11 = _mm_set1_ps(w.m[1][1]), m12 = _mm_set1_ps(w.m[1][2]);
    const __m128 m20 = _mm_set1_ps(w.m[2][0]), m21 = _mm_set1_ps(w.m[2][1]), m22 = _mm_set1_ps(w.m[2][2]);
    const __m128 t0 = _mm_set1_ps(w.t[0]), t1 = _mm_set1_ps(w.t[1]), t2 = _mm_set1_ps(w.t[2]);
    const __m128 left = _mm_set1_ps(w.left), top = _mm_set1_ps(w.top);
    const __m128 right = _mm_set1_ps(w.right), bottom = _mm_set1_ps(w.bottom);
    const __m128 nearDist = _mm_set1_ps(w.nearDist), farDist = _mm_set1_ps(w.farDist);
    auto bit = [](__m128 mask, int value) { return _mm_and_si128(_mm_castps_si128(mask), _mm_set1_epi32(value)); };
    // The placement and code of four vertices given as lanes of x, y and z.
    auto place = [&](__m128 x, __m128 y, __m128 z, __m128 &vx, __m128 &vy, __m128 &vz, __m128 &vw) {
        vx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m00, x), _mm_mul_ps(m01, y)), _mm_add_ps(_mm_mul_ps(m02, z), t0));
        vy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m10, x), _mm_mul_ps(m11, y)), _mm_add_ps(_mm_mul_ps(m12, z), t1));
        vz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m20, x), _mm_mul_ps(m21, y)), _mm_add_ps(_mm_mul_ps(m22, z), t2));
        // The spare float is what the fourth row of the matrix gives: 0, or NaN for a vertex
        // that is not finite.
        vw = SpareFloat(x, y, z);
        __m128i code = bit(_mm_cmpnle_ps(_mm_mul_ps(vz, left), vx), 1);
        code = _mm_or_si128(code, bit(_mm_cmpnle_ps(_mm_mul_ps(vz, top), vy), 2));
        code = _mm_or_si128(code, bit(_mm_cmpnlt_ps(vx, _mm_mul_ps(vz, right)), 4));
        code = _mm_or_si128(code, bit(_mm_cmpnlt_ps(vy, _mm_mul_ps(vz, bottom)), 8));
        code = _mm_or_si128(code, bit(_mm_cmpnge_ps(vz, nearDist), 16));
        return _mm_or_si128(code, bit(_mm_cmpnlt_ps(vz, farDist), 32));
    };
    const Vec3 *positions = mesh.positions.Data();
    float *out = &pipe.viewVertices.Data()->x;
    uint8_t *codes = pipe.vertexCodes.Data();
    __m128i all = _mm_set1_epi32(0xFF), any = _mm_setzero_si128();
    const uint32_t end = first + count;
    uint32_t i = first;
    if (count >= 16 && WideLanes() && host::HasAvx512Words())
        i = PlaceSixteens(w, positions, out, codes, i, end, all, any);
    if (end - i >= 8 && WideLanes())
        i = PlaceEights(w, positions, out, codes, i, end, all, any);
    for (; i + 4 <= end; i += 4) {
        const PointLanes point = LoadFourPoints(&positions[i].x);
        const __m128 x = point.x, y = point.y, z = point.z;
        __m128 vx, vy, vz, vw;
        const __m128i code = place(x, y, z, vx, vy, vz, vw);
        _MM_TRANSPOSE4_PS(vx, vy, vz, vw);
        _mm_store_ps(out + 4 * i, vx);
        _mm_store_ps(out + 4 * i + 4, vy);
        _mm_store_ps(out + 4 * i + 8, vz);
        _mm_store_ps(out + 4 * i + 12, vw);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(code, code), code);
        const uint32_t four = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
        std::memcpy(codes + i, &four, 4);
        all = _mm_and_si128(all, code);
        any = _mm_or_si128(any, code);
    }
    for (; i < end; ++i) {
        const Vec3 &p = positions[i];
        __m128 vx, vy, vz, vw;
        const __m128i code = place(_mm_set1_ps(p.x), _mm_set1_ps(p.y), _mm_set1_ps(p.z), vx, vy, vz, vw);
        _mm_store_ps(out + 4 * i, _mm_unpacklo_ps(_mm_unpacklo_ps(vx, vz), _mm_unpacklo_ps(vy, vw)));
        codes[i] = static_cast<uint8_t>(_mm_cvtsi128_si32(code));
        all = _mm_and_si128(all, code);
        any = _mm_or_si128(any, code);
    }
    alignas(16) uint32_t lanesAll[4], lanesAny[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanesAll), all);
    _mm_store_si128(reinterpret_cast<__m128i *>(lanesAny), any);
    intersection = lanesAll[0] & lanesAll[1] & lanesAll[2] & lanesAll[3];
    onion = lanesAny[0] | lanesAny[1] | lanesAny[2] | lanesAny[3];
}

// The view-space face test on whole records: n = (P1 - P0) x (P2 - P0), stored as (n, n.y);
// front-facing on the sign bit of (z nz + x nx) + y ny. The sides of four faces are summed at once,
// one lane per face, in the same order as for a face on its own.
// Clean: every vertex code is 0 (the transform's union was 0), so marking a vertex is a store.
template <bool Unclipped, bool Clean = false> void CullRecords(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    const uint32_t faces = PipelineFaceCount(mesh);
    const uint16_t *index = mesh.indices.Data();
    const uint32_t vertices = mesh.vertexCount;
    const float *v = &pipe.viewVertices.Data()->x;
    float *normals = &pipe.faceNormals.Data()->x;
    uint8_t *codes = pipe.vertexCodes.Data();
    uint8_t *out = pipe.faceCodes.Data();
    // One face: its normal stored as (n, n.y), and the products (nz z0, nx x0, ny y0) whose sum
    // decides its side. The cross product comes out in the lane order (z, x, y).
    const auto yzx = [](__m128 e) { return _mm_shuffle_ps(e, e, _MM_SHUFFLE(3, 0, 2, 1)); };
    const auto record = [v](uint16_t i) { return _mm_load_ps(v + 4 * size_t{i}); };
    auto face = [&](const uint16_t *i, float *normalOut) {
        const __m128 p0 = record(i[0]);
        const __m128 e1 = _mm_sub_ps(record(i[1]), p0), e2 = _mm_sub_ps(record(i[2]), p0);
        const __m128 n = _mm_sub_ps(_mm_mul_ps(e1, yzx(e2)), _mm_mul_ps(yzx(e1), e2));
        _mm_store_ps(normalOut, _mm_shuffle_ps(n, n, _MM_SHUFFLE(2, 0, 2, 1)));
        return _mm_mul_ps(n, _mm_shuffle_ps(p0, p0, _MM_SHUFFLE(3, 1, 0, 2)));
    };
    // The front bits of four faces from their products, summed (z + x) + y in lanes.
    auto front = [](__m128 a, __m128 b, __m128 c, __m128 d) {
        const __m128 ab = _mm_unpacklo_ps(a, b), cd = _mm_unpacklo_ps(c, d);
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_movelh_ps(ab, cd), _mm_movehl_ps(cd, ab)),
                                      _mm_movelh_ps(_mm_unpackhi_ps(a, b), _mm_unpackhi_ps(c, d)));
        // The sign bit of an ordered value.
        return _mm_movemask_ps(_mm_and_ps(dot, _mm_cmpord_ps(dot, dot)));
    };
    auto mark = [&](uint32_t f, const uint16_t *i, bool isFront) {
        if constexpr (Unclipped) {
            // Every code is 0 or CLIP_USED here (the union was 0), so marking is an OR.
            out[f] = isFront ? uint8_t{0} : uint8_t{CLIP_CULLED};
            if (isFront && Clean) {
                codes[i[0]] = CLIP_USED;
                codes[i[1]] = CLIP_USED;
                codes[i[2]] = CLIP_USED;
            } else if (isFront) {
                codes[i[0]] |= CLIP_USED;
                codes[i[1]] |= CLIP_USED;
                codes[i[2]] |= CLIP_USED;
            }
        } else {
            out[f] = CLIP_CULLED;
            if (isFront)
                MarkFace<false>(codes, out[f], i[0], i[1], i[2]);
        }
    };
    uint32_t f = 0;
    // Groups of four faces whose twelve corners all lie in the mesh: an index above the last
    // vertex leaves a non-zero difference after the saturating subtraction.
    const __m128i last = _mm_set1_epi16(static_cast<int16_t>(std::min<uint32_t>(vertices, 0x10000u) - 1));
    for (; vertices != 0 && f + 4 <= faces; f += 4, index += 12) {
        const __m128i beyond = _mm_or_si128(
            _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(index)), last),
            _mm_subs_epu16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(index + 8)), last));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF)
            break; // a face with a corner beyond the mesh: the rest face by face
        float *n = normals + 4 * f;
        const int sides = front(face(index, n), face(index + 3, n + 4), face(index + 6, n + 8),
                                face(index + 9, n + 12));
        for (uint32_t j = 0; j < 4; ++j)
            mark(f + j, index + 3 * j, ((sides >> j) & 1) != 0);
    }
    for (; f < faces; ++f, index += 3) {
        if (index[0] >= vertices || index[1] >= vertices || index[2] >= vertices) {
            out[f] = CLIP_CULLED;
            continue;
        }
        const __m128 products = face(index, normals + 4 * f);
        mark(f, index, (front(products, products, products, products) & 1) != 0);
    }
}
} // namespace

void TransformVerticesDeformedSSE(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                                  const CMeshGeometry &mesh, uint32_t &flags) {
    CSseTransformScope scope;
    Probe();
    // No box or pyramid test: a deformed mesh has no rigid box, so every vertex is coded.
    StartTime(pipe, CGeometryPipeline::kTimeVertices);
    pipe.clipOr = CLIP_PLANES;
    TransformCacheFlags &= ~uint32_t(XFORM_MATRIX_READY | XFORM_BOX_READY | XFORM_SCREEN_SCALED);
    BuildMatrix<SseArith>(gWorkSseRecords, view, frame);
    EnsureFrustum(gWorkSseRecords, view);
    PlaceAndCode(pipe, gWorkSseRecords, mesh, 0, PipelineVertexCount(mesh), pipe.clipAnd, pipe.clipOr);
    StopTime(pipe, CGeometryPipeline::kTimeVertices);
    (void)flags;
}

void TransformVerticesPerFrameSSE(CGeometryPipeline &pipe, CCameraView &view, PipelineFrameList &frames,
                                  const CMeshGeometry &mesh, uint32_t &) {
    CSseTransformScope scope;
    Probe();
    TransformPerFrame<SseArith>(pipe, gWorkSseRecords, view, frames, mesh, &PlaceAndCode);
}

void CullFacesViewSpaceSSE(CGeometryPipeline &pipe, CCameraView &, CFrame3D &, const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    CullRecords<false>(pipe, mesh);
}

void CullFacesViewSpaceUnclippedSSE(CGeometryPipeline &pipe, CCameraView &, CFrame3D &,
                                    const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    if (pipe.clipOr == 0)
        CullRecords<true, true>(pipe, mesh);
    else
        CullRecords<true>(pipe, mesh);
}

namespace {

// A pair's two records, each formed as one record on its own, in the two halves of a 256-bit
// register.
__attribute__((target("avx2"), always_inline)) inline __m256
ProjectPair(const float *records, __m128 scale, __m128 centre, __m128 depthB, __m128 keepXY) {
    __m128 r[2];
    for (int k = 0; k < 2; ++k) {
        const __m128 record = _mm_load_ps(records + 4 * k);
        const __m128 v = _mm_and_ps(record, keepXY);
        const __m128 w = _mm_rcp_ps(_mm_shuffle_ps(record, record, _MM_SHUFFLE(2, 2, 2, 2)));
        const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(v, scale), w), centre);
        r[k] = _mm_sub_ps(xy, _mm_mul_ps(depthB, w));
    }
    return _mm256_set_m128(r[1], r[0]);
}

// The projection's pairs where the processor has masked stores, every record formed by the same
// four-lane operations as one record on its own. Sixteen codes a step, the pairs with a wanted
// vertex visited by their bits (which pairs are wanted followed no pattern a branch per pair or per
// four vertices could learn); then four vertices a step, each pair's two records stored only when
// one of them is wanted. Returns where the pair loop goes on (a multiple of four, so the pairs stay
// (0, 1), (2, 3), ...).
__attribute__((target("avx2,avx512f,avx512vl"))) uint32_t ProjectFours(const ViewSpaceVertex *in, const uint8_t *codes,
                                                                      ProjectedVertex *out, uint32_t count,
                                                                      __m128 scale, __m128 centre, __m128 depthB,
                                                                      __m128 keepXY) {
    const __m128i mask = _mm_set1_epi8(static_cast<char>(CLIP_USED | CLIP_NEAR));
    const __m128i used = _mm_set1_epi8(static_cast<char>(CLIP_USED));
    uint32_t i = 0;
    // Sixteen codes a step: the pairs with a wanted vertex found by their bits, in order.
    for (; i + 16 <= count; i += 16) {
        const __m128i code = _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes + i));
        const uint32_t wanted =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(code, mask), used)));
        for (uint32_t pairs = (wanted | wanted >> 1) & 0x5555u; pairs != 0; pairs &= pairs - 1) {
            const uint32_t at = i + static_cast<uint32_t>(__builtin_ctz(pairs));
            _mm256_storeu_ps(&out[at].sx, ProjectPair(&in[at].x, scale, centre, depthB, keepXY));
        }
    }
    for (; i + 4 <= count; i += 4) {
        uint32_t four;
        std::memcpy(&four, codes + i, 4);
        const __m128i code = _mm_cvtsi32_si128(static_cast<int32_t>(four));
        const int wanted = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(code, mask), used)) & 0xF;
        if (wanted == 0)
            continue;
        for (uint32_t k = 0; k < 4; k += 2)
            _mm256_mask_storeu_ps(&out[i + k].sx, static_cast<__mmask8>((wanted >> k) & 3 ? 0xFF : 0),
                                  ProjectPair(&in[i + k].x, scale, centre, depthB, keepXY));
    }
    return i;
}

} // namespace

// Vertices in pairs: a pair with one used vertex not nearer than the near plane gets both records
// written. A last vertex without a partner is projected alone, never past the mesh.
void ProjectPerspectiveDeformedSSE(CGeometryPipeline &pipe, const CCameraView &view,
                                   const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    const uint32_t count = PipelineVertexCount(mesh);
    const ViewSpaceVertex *in = pipe.viewVertices.Data();
    const uint8_t *codes = pipe.vertexCodes.Data();
    ProjectedVertex *out = pipe.projectedVertices.Data();
    const __m128 scale = _mm_setr_ps(view.focalX, view.focalY, 0.0f, 0.0f);
    const __m128 centre = _mm_setr_ps(view.centreX, view.centreY, view.depthA, 0.0f);
    const __m128 depthB = _mm_setr_ps(0.0f, 0.0f, view.depthB, -1.0f);
    const __m128 keepXY = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    auto projectOne = [&](uint32_t i) {
        const __m128 record = _mm_load_ps(&in[i].x);
        const __m128 v = _mm_and_ps(record, keepXY); // the spare float may hold anything
        const __m128 w = _mm_rcp_ps(_mm_shuffle_ps(record, record, _MM_SHUFFLE(2, 2, 2, 2)));
        // (x sx w + cx, y sy w + cy, A - B w, w)
        const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(v, scale), w), centre);
        const __m128 r = _mm_sub_ps(xy, _mm_mul_ps(depthB, w));
        _mm_store_ps(&out[i].sx, r);
    };
    auto wanted = [&](uint32_t i) { return (codes[i] & (CLIP_USED | CLIP_NEAR)) == CLIP_USED; };
    uint32_t first = 0;
    if (WideLanes() && host::HasAvx512Words())
        first = ProjectFours(in, codes, out, count, scale, centre, depthB, keepXY);
    for (uint32_t i = first; i < count; i += 2) {
        const bool pair = i + 1 < count;
        if (!wanted(i) && !(pair && wanted(i + 1)))
            continue;
        projectOne(i);
        if (pair)
            projectOne(i + 1);
    }
}

namespace {

// VertexNormals' four-slot step on eight slots at once: the same transpose within each 128-bit half
// (slots s, s + 2, s + 4, s + 6 low, the odd ones high) and the same lane operations, the processor's
// 256-bit estimate being its 128-bit one lane for lane.
__attribute__((target("avx2"))) uint32_t NormaliseEights(LightingNormal *acc, uint32_t slots) {
    uint32_t s = 0;
    const __m256 zero = _mm256_setzero_ps();
    for (; s + 8 <= slots; s += 8) {
        float *p = &acc[s].x;
        const __m256 r0 = _mm256_loadu_ps(p), r1 = _mm256_loadu_ps(p + 8), r2 = _mm256_loadu_ps(p + 16),
                     r3 = _mm256_loadu_ps(p + 24);
        // Eight untouched slots (the insides of turned-away regions) stay as they are: the used
        // words are the fourth of each slot.
        const __m256i marks = _mm256_castps_si256(_mm256_or_ps(_mm256_or_ps(r0, r1), _mm256_or_ps(r2, r3)));
        if (_mm256_testz_si256(marks, _mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1)))
            continue;
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
        __m256 x = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        __m256 y = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        __m256 z = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 u = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 length =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z));
        const __m256 r = _mm256_and_ps(_mm256_rsqrt_ps(length), _mm256_cmp_ps(length, zero, _CMP_GT_OS));
        x = _mm256_mul_ps(x, r);
        y = _mm256_mul_ps(y, r);
        z = _mm256_mul_ps(z, r);
        const __m256 b0 = _mm256_unpacklo_ps(x, y), b1 = _mm256_unpacklo_ps(z, u);
        const __m256 b2 = _mm256_unpackhi_ps(x, y), b3 = _mm256_unpackhi_ps(z, u);
        _mm256_storeu_ps(p, _mm256_shuffle_ps(b0, b1, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm256_storeu_ps(p + 8, _mm256_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 2, 3, 2)));
        _mm256_storeu_ps(p + 16, _mm256_shuffle_ps(b2, b3, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm256_storeu_ps(p + 24, _mm256_shuffle_ps(b2, b3, _MM_SHUFFLE(3, 2, 3, 2)));
    }
    return s;
}

// The unit normals of the faces named by the bits of `adding` (faces f, f + 1, ...) added in order
// into their slots, each as on its own; the fourth lane of a slot becomes its used mark.
inline __attribute__((always_inline)) void AddFacesOf(uint32_t f, uint32_t adding, const FaceNormal *normals,
                                                      const uint16_t *slotOf, LightingNormal *acc,
                                                      uint32_t slots) {
    const __m128 keepXYZ = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 mark = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    for (; adding != 0; adding &= adding - 1) {
        const uint32_t face = f + static_cast<uint32_t>(__builtin_ctz(adding));
        const FaceNormal &fn = normals[face];
        const float r = SseArith::ReciprocalSqrt(fn.x * fn.x + fn.y * fn.y + fn.z * fn.z);
        const __m128 unit = _mm_and_ps(_mm_mul_ps(_mm_loadu_ps(&fn.x), _mm_set1_ps(r)), keepXYZ);
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t slot = slotOf[3 * face + k];
            if (slot >= slots)
                continue;
            float *sum = &acc[slot].x;
            _mm_storeu_ps(sum, _mm_or_ps(_mm_add_ps(_mm_loadu_ps(sum), unit), mark));
        }
    }
}

// The compiler's 512-bit widenings start from an undefined register, which it then warns of.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// VertexNormals' face step sixteen faces at a time: which faces add is judged for all sixteen at
// once (a drawn face, or a culled one with a used corner; a corner past the vertices counts as
// unused), then those add in order, each as on its own. Each corner's code comes from a four-byte
// gather at a place kept inside the codes and shifted down to the corner's byte. The per-face test
// followed no pattern a branch could learn.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) uint32_t
AddFaceSixteens(const uint16_t *index, const uint8_t *faceCodes, const FaceNormal *normals, const uint16_t *slotOf,
                const uint8_t *codes, uint32_t codeCount, uint32_t vertices, LightingNormal *acc, uint32_t slots,
                uint32_t faces) {
    // Corner k of face j is index 3j + k of the 48: the first 32 from the first two registers, the
    // rest from the third (as PlaceSixteens takes x, y and z apart).
    const __m512i firstOf[3] = {_mm512_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0),
                                _mm512_setr_epi32(1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0),
                                _mm512_setr_epi32(2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0)};
    const __m512i restOf[3] = {_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29),
                               _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30),
                               _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31)};
    const __m512i inside = _mm512_set1_epi32(static_cast<int32_t>(std::min(vertices, codeCount)));
    const __m512i lastWord = _mm512_set1_epi32(static_cast<int32_t>(codeCount - 4));
    const __m512i usedBit = _mm512_set1_epi32(CLIP_USED);
    uint32_t f = 0;
    for (; f + 16 <= faces; f += 16) {
        const __mmask16 culled =
            _mm_test_epi8_mask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(faceCodes + f)),
                               _mm_set1_epi8(static_cast<char>(CLIP_CULLED)));
        uint32_t adding = static_cast<uint16_t>(~culled);
        if (culled != 0) {
            const uint16_t *ix = index + 3 * size_t{f};
            const __m512i a = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(ix)));
            const __m512i b = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(ix + 16)));
            const __m512i c = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(ix + 32)));
            __mmask16 used = 0;
            for (int k = 0; k < 3; ++k) {
                const __m512i corner =
                    _mm512_permutex2var_epi32(_mm512_permutex2var_epi32(a, firstOf[k], b), restOf[k], c);
                const __mmask16 within = _mm512_cmplt_epu32_mask(corner, inside);
                const __m512i at = _mm512_min_epu32(corner, lastWord);
                const __m512i word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), within, at, codes, 1);
                const __m512i code = _mm512_srlv_epi32(word, _mm512_slli_epi32(_mm512_sub_epi32(corner, at), 3));
                used |= _mm512_test_epi32_mask(code, usedBit);
            }
            adding |= used;
        }
        AddFacesOf(f, adding, normals, slotOf, acc, slots);
    }
    return f;
}

// The used mark of vertices 0 .. kTableVertices - 1, bit v in byte v / 8, held in four registers.
constexpr uint32_t kTableVertices = 2048;

// AddFaceSixteens for codes and meshes of fewer than kTableVertices vertices where the processor
// also has byte permutes across registers: the corners' used marks are looked up in a bit table of
// the codes made once, four registers wide, in place of the gathers (which are slow on some
// processors). A corner at or past `inside` meets the table's last bit, which is 0.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) uint32_t
AddFaceSixteensByTable(const uint16_t *index, const uint8_t *faceCodes, const FaceNormal *normals,
                       const uint16_t *slotOf, const uint8_t *codes, uint32_t inside, LightingNormal *acc,
                       uint32_t slots, uint32_t faces) {
    alignas(64) uint8_t table[kTableVertices / 8] = {};
    for (uint32_t v = 0; v < inside; v += 64) {
        const __mmask64 lanes = inside - v >= 64 ? ~__mmask64{0} : (__mmask64{1} << (inside - v)) - 1;
        const __m512i code = _mm512_maskz_loadu_epi8(lanes, codes + v);
        const uint64_t used =
            _mm512_mask_test_epi8_mask(lanes, code, _mm512_set1_epi8(static_cast<char>(CLIP_USED)));
        std::memcpy(table + v / 8, &used, sizeof used);
    }
    const __m512i t0 = _mm512_load_si512(table), t1 = _mm512_load_si512(table + 64);
    const __m512i t2 = _mm512_load_si512(table + 128), t3 = _mm512_load_si512(table + 192);
    // Byte 16k + j takes the low byte of word 3j + k of the 48 (face j's corner k): the first 32
    // words from the first register, the rest from the second.
    alignas(64) uint8_t order[64] = {};
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t j = 0; j < 16; ++j)
            order[16 * k + j] = static_cast<uint8_t>(2 * (3 * j + k));
    const __m512i pick = _mm512_load_si512(order);
    const __m512i last = _mm512_set1_epi16(static_cast<int16_t>(kTableVertices - 1));
    const __m512i seven = _mm512_set1_epi8(7);
    // Bit b of a byte, for b = 0 .. 7 in every 128-bit quarter.
    const __m512i bitOf = _mm512_set1_epi64(static_cast<int64_t>(0x8040201008040201ull));
    uint32_t f = 0;
    for (; f + 16 <= faces; f += 16) {
        const __mmask16 culled =
            _mm_test_epi8_mask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(faceCodes + f)),
                               _mm_set1_epi8(static_cast<char>(CLIP_CULLED)));
        uint32_t adding = static_cast<uint16_t>(~culled);
        if (culled != 0) {
            const uint16_t *ix = index + 3 * size_t{f};
            const __m512i w0 = _mm512_min_epu16(_mm512_loadu_si512(ix), last);
            const __m512i w1 = _mm512_min_epu16(
                _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(ix + 32))), last);
            // Each corner's byte of the table (bit 7 of its place chooses the second pair of
            // registers) and its bit within that byte.
            const __m512i at =
                _mm512_permutex2var_epi8(_mm512_srli_epi16(w0, 3), pick, _mm512_srli_epi16(w1, 3));
            const __m512i low = _mm512_permutex2var_epi8(w0, pick, w1);
            const __m512i bytes =
                _mm512_mask_blend_epi8(_mm512_movepi8_mask(at), _mm512_permutex2var_epi8(t0, at, t1),
                                       _mm512_permutex2var_epi8(t2, at, t3));
            const uint64_t hit =
                _mm512_test_epi8_mask(bytes, _mm512_shuffle_epi8(bitOf, _mm512_and_si512(low, seven)));
            adding |= static_cast<uint32_t>(hit | hit >> 16 | hit >> 32) & 0xFFFFu;
        }
        AddFacesOf(f, adding, normals, slotOf, acc, slots);
    }
    return f;
}
#pragma GCC diagnostic pop

} // namespace

uint32_t pipeline_path::SseArith::AddFacesWide(CGeometryPipeline &pipe, const CMeshGeometry &mesh, LightingNormal *acc,
                                               uint32_t slots, uint32_t faces, uint32_t vertices) {
    const uint32_t codeCount = static_cast<uint32_t>(pipe.vertexCodes.Size());
    if (!WideLanes() || !host::HasAvx512Words() || codeCount < 4 || vertices == 0)
        return 0;
    const uint32_t inside = std::min(vertices, codeCount);
    if (host::HasAvx512BytePermutes() && gPipelineNormalTable && inside < kTableVertices)
        return AddFaceSixteensByTable(mesh.indices.Data(), pipe.faceCodes.Data(), pipe.faceNormals.Data(),
                                      mesh.cornerNormalIndex.Data(), pipe.vertexCodes.Data(), inside, acc,
                                      slots, faces);
    return AddFaceSixteens(mesh.indices.Data(), pipe.faceCodes.Data(), pipe.faceNormals.Data(),
                           mesh.cornerNormalIndex.Data(), pipe.vertexCodes.Data(), codeCount, vertices, acc, slots,
                           faces);
}

uint32_t pipeline_path::SseArith::NormaliseWide(LightingNormal *acc, uint32_t slots) {
    return WideLanes() ? NormaliseEights(acc, slots) : 0;
}

void ComputeVertexNormalsSSE(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    VertexNormals<SseArith>(pipe, mesh);
}
