// The bounds of a skinned mesh, gathered bone by bone.
#include "geometry/bounding_volume.h"

#include "geometry/frame.h"
#include "geometry/geo_vector_ops.h"
#include "geometry/mesh_geometry.h"
#include "geometry/mesh_object.h"
#include "geometry/point_lanes.h"
#include "host/cpu.h"

#include <algorithm>

#include <immintrin.h>
#include <xmmintrin.h>

namespace {

// The three coordinates of a point in one register, each formed as Matrix3's product forms it
// (the row's three products summed left to right, then the translation), so every bound is
// the very float the scalar product gives. minps/maxps keep the box's side when the point's
// coordinate is not smaller (larger), NaN included, as AxisBox::Widen does.
void WidenOneByOne(AxisBox &box, const CFrameTransform &t, const CMeshGeometry &mesh, std::size_t start,
                   std::size_t end) {
    const Matrix3 &m = t.matrix;
    const __m128 column0 = _mm_setr_ps(m.m00, m.m10, m.m20, 0.0f);
    const __m128 column1 = _mm_setr_ps(m.m01, m.m11, m.m21, 0.0f);
    const __m128 column2 = _mm_setr_ps(m.m02, m.m12, m.m22, 0.0f);
    const __m128 translation = _mm_setr_ps(t.translation.x, t.translation.y, t.translation.z, 0.0f);
    __m128 low = _mm_setr_ps(box.minimum.x, box.minimum.y, box.minimum.z, 0.0f);
    __m128 high = _mm_setr_ps(box.maximum.x, box.maximum.y, box.maximum.z, 0.0f);
    for (std::size_t i = start; i < end; ++i) {
        const Vec3 &p = mesh.positions[i];
        __m128 q = _mm_add_ps(_mm_mul_ps(column0, _mm_set1_ps(p.x)), _mm_mul_ps(column1, _mm_set1_ps(p.y)));
        q = _mm_add_ps(_mm_add_ps(q, _mm_mul_ps(column2, _mm_set1_ps(p.z))), translation);
        low = _mm_min_ps(q, low);
        high = _mm_max_ps(q, high);
    }
    alignas(16) float lows[4], highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    box.minimum = Vec3(lows[0], lows[1], lows[2]);
    box.maximum = Vec3(highs[0], highs[1], highs[2]);
}

// The lanes' bounds of points start .. start + 8 * eights - 1, eight points a step, each lane as
// WidenByBone's four lanes form theirs (the same products in the same order, no fused
// multiply-add), folded into the four-lane bounds low and high (x, y, z each).
__attribute__((target("avx2"))) void WidenEights(const CFrameTransform &t, const CMeshGeometry &mesh,
                                                std::size_t start, std::size_t eights, __m128 low[3],
                                                __m128 high[3]) {
    const Matrix3 &m = t.matrix;
    const __m256 m00 = _mm256_set1_ps(m.m00), m01 = _mm256_set1_ps(m.m01), m02 = _mm256_set1_ps(m.m02);
    const __m256 m10 = _mm256_set1_ps(m.m10), m11 = _mm256_set1_ps(m.m11), m12 = _mm256_set1_ps(m.m12);
    const __m256 m20 = _mm256_set1_ps(m.m20), m21 = _mm256_set1_ps(m.m21), m22 = _mm256_set1_ps(m.m22);
    const __m256 tx = _mm256_set1_ps(t.translation.x), ty = _mm256_set1_ps(t.translation.y),
                 tz = _mm256_set1_ps(t.translation.z);
    __m256 lowX = _mm256_set_m128(low[0], low[0]), lowY = _mm256_set_m128(low[1], low[1]),
           lowZ = _mm256_set_m128(low[2], low[2]);
    __m256 highX = _mm256_set_m128(high[0], high[0]), highY = _mm256_set_m128(high[1], high[1]),
           highZ = _mm256_set_m128(high[2], high[2]);
    for (std::size_t k = 0, i = start; k < eights; ++k, i += 8) {
        const PointLanes a = LoadFourPoints(&mesh.positions[i].x), b = LoadFourPoints(&mesh.positions[i + 4].x);
        const __m256 x = _mm256_set_m128(b.x, a.x), y = _mm256_set_m128(b.y, a.y), z = _mm256_set_m128(b.z, a.z);
        const __m256 qx = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m00, x), _mm256_mul_ps(m01, y)), _mm256_mul_ps(m02, z)), tx);
        const __m256 qy = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m10, x), _mm256_mul_ps(m11, y)), _mm256_mul_ps(m12, z)), ty);
        const __m256 qz = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m20, x), _mm256_mul_ps(m21, y)), _mm256_mul_ps(m22, z)), tz);
        lowX = _mm256_min_ps(qx, lowX);
        lowY = _mm256_min_ps(qy, lowY);
        lowZ = _mm256_min_ps(qz, lowZ);
        highX = _mm256_max_ps(qx, highX);
        highY = _mm256_max_ps(qy, highY);
        highZ = _mm256_max_ps(qz, highZ);
    }
    // Both halves met lane by lane: the bound of a set of values that are numbers is the same
    // whichever order they meet in, but for the sign of a zero, which sends the bone one by one.
    low[0] = _mm_min_ps(_mm256_extractf128_ps(lowX, 1), _mm256_castps256_ps128(lowX));
    low[1] = _mm_min_ps(_mm256_extractf128_ps(lowY, 1), _mm256_castps256_ps128(lowY));
    low[2] = _mm_min_ps(_mm256_extractf128_ps(lowZ, 1), _mm256_castps256_ps128(lowZ));
    high[0] = _mm_max_ps(_mm256_extractf128_ps(highX, 1), _mm256_castps256_ps128(highX));
    high[1] = _mm_max_ps(_mm256_extractf128_ps(highY, 1), _mm256_castps256_ps128(highY));
    high[2] = _mm_max_ps(_mm256_extractf128_ps(highZ, 1), _mm256_castps256_ps128(highZ));
}

// The same bounds four points a step, one lane per point, with the same products in the same
// order. A coordinate that is not a number never enters a lane's bound, as above, and the lanes'
// bounds meet in the smallest (largest) value. Only a zero bound can tell the orders apart (+0 and
// -0 compare equal, and the one met first is kept): the bone is then gathered one point at a time.
void WidenByBone(AxisBox &box, const CFrameTransform &t, const CMeshGeometry &mesh, std::size_t start,
                 std::size_t end) {
    const std::size_t fours = (end - start) / 4;
    if (fours == 0) {
        WidenOneByOne(box, t, mesh, start, end);
        return;
    }
    const Matrix3 &m = t.matrix;
    const __m128 m00 = _mm_set1_ps(m.m00), m01 = _mm_set1_ps(m.m01), m02 = _mm_set1_ps(m.m02);
    const __m128 m10 = _mm_set1_ps(m.m10), m11 = _mm_set1_ps(m.m11), m12 = _mm_set1_ps(m.m12);
    const __m128 m20 = _mm_set1_ps(m.m20), m21 = _mm_set1_ps(m.m21), m22 = _mm_set1_ps(m.m22);
    const __m128 tx = _mm_set1_ps(t.translation.x), ty = _mm_set1_ps(t.translation.y),
                 tz = _mm_set1_ps(t.translation.z);
    __m128 lowX = _mm_set1_ps(box.minimum.x), lowY = _mm_set1_ps(box.minimum.y), lowZ = _mm_set1_ps(box.minimum.z);
    __m128 highX = _mm_set1_ps(box.maximum.x), highY = _mm_set1_ps(box.maximum.y),
           highZ = _mm_set1_ps(box.maximum.z);
    const std::size_t split = start + 4 * fours;
    std::size_t i = start;
    if (fours >= 2 && host::HasAvx2()) {
        __m128 low[3] = {lowX, lowY, lowZ}, high[3] = {highX, highY, highZ};
        WidenEights(t, mesh, start, fours / 2, low, high);
        lowX = low[0];
        lowY = low[1];
        lowZ = low[2];
        highX = high[0];
        highY = high[1];
        highZ = high[2];
        i += 8 * (fours / 2);
    }
    for (; i < split; i += 4) {
        const PointLanes point = LoadFourPoints(&mesh.positions[i].x);
        const __m128 x = point.x, y = point.y, z = point.z;
        const __m128 qx =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m00, x), _mm_mul_ps(m01, y)), _mm_mul_ps(m02, z)), tx);
        const __m128 qy =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m10, x), _mm_mul_ps(m11, y)), _mm_mul_ps(m12, z)), ty);
        const __m128 qz =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(m20, x), _mm_mul_ps(m21, y)), _mm_mul_ps(m22, z)), tz);
        lowX = _mm_min_ps(qx, lowX);
        lowY = _mm_min_ps(qy, lowY);
        lowZ = _mm_min_ps(qz, lowZ);
        highX = _mm_max_ps(qx, highX);
        highY = _mm_max_ps(qy, highY);
        highZ = _mm_max_ps(qz, highZ);
    }
    alignas(16) float lanes[6][4];
    _mm_store_ps(lanes[0], lowX);
    _mm_store_ps(lanes[1], lowY);
    _mm_store_ps(lanes[2], lowZ);
    _mm_store_ps(lanes[3], highX);
    _mm_store_ps(lanes[4], highY);
    _mm_store_ps(lanes[5], highZ);
    float bound[6];
    for (int k = 0; k < 6; ++k) {
        float v = lanes[k][0];
        for (int lane = 1; lane < 4; ++lane)
            v = k < 3 ? std::min(v, lanes[k][lane]) : std::max(v, lanes[k][lane]);
        if (v == 0.0f) {
            WidenOneByOne(box, t, mesh, start, end);
            return;
        }
        bound[k] = v;
    }
    box.minimum = Vec3(bound[0], bound[1], bound[2]);
    box.maximum = Vec3(bound[3], bound[4], bound[5]);
    WidenOneByOne(box, t, mesh, split, end);
}

} // namespace

CBoundingBox ComputeBoundingBox(CFrame3D *reference, CBoneFrameList &bones, const CMeshGeometry &mesh) {
    AxisBox box = AxisBox::Empty();
    bool any = false;
    const std::size_t total = std::min<std::size_t>(mesh.positions.Size(), mesh.vertexCount);
    std::size_t start = 0;
    std::size_t bone = 0;
    for (CNamedFrame &named : bones.frames) {
        if (bone >= mesh.boneVertexCounts.Size() || start >= total)
            break;
        const std::size_t count = mesh.boneVertexCounts[bone++];
        if (count == 0)
            continue;
        const std::size_t end = std::min(start + count, total);
        CFrameTransform t;
        t.Set(reference, &named.frame, 7);
        WidenByBone(box, t, mesh, start, end);
        any = any || end > start;
        start = end;
    }
    // No vertex at all: a zero box at the reference origin rather than infinite extents.
    if (!any)
        box = AxisBox{Vec3(), Vec3()};
    return geo_detail::AxisAlignedBoundingBox(box);
}
