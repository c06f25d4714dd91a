// The bounds of a skinned mesh, gathered bone by bone.
#include "geometry/bounding_volume.h"

#include "geometry/frame.h"
#include "geometry/geo_vector_ops.h"
#include "geometry/mesh_geometry.h"
#include "geometry/mesh_object.h"

#include <algorithm>

#include <xmmintrin.h>

namespace {

// The three coordinates of a point in one register, each formed as Matrix3's product forms it
// (the row's three products summed left to right, then the translation), so every bound is
// the very float the scalar product gives. minps/maxps keep the box's side when the point's
// coordinate is not smaller (larger), NaN included, as AxisBox::Widen does.
void WidenByBone(AxisBox &box, const CFrameTransform &t, const CMeshGeometry &mesh, std::size_t start,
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
