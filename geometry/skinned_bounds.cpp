// The bounds of a skinned mesh, gathered bone by bone.
#include "geometry/bounding_volume.h"

#include "geometry/frame.h"
#include "geometry/geo_vector_ops.h"
#include "geometry/mesh_geometry.h"
#include "geometry/mesh_object.h"

#include <algorithm>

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
        for (std::size_t i = start; i < end; ++i)
            box.Widen(t.matrix * mesh.positions[i] + t.translation);
        any = any || end > start;
        start = end;
    }
    // No vertex at all: a zero box at the reference origin rather than infinite extents.
    if (!any)
        box = AxisBox{Vec3(), Vec3()};
    return geo_detail::AxisAlignedBoundingBox(box);
}
