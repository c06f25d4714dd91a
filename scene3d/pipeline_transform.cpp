// The vertex steps: object space to view space, the clip code of every vertex, and the whole-mesh
// rejections by the bounding box and the z pyramid.
#include "scene3d/pipeline_local.h"
#include "scene3d/z_pyramid.h"

#include <cfloat>

// Returns one bit for each side of the view the vertex lies beyond, or 0 when it is inside.
// Opposite sides are tested with else, so a vertex carries at most one bit of each pair. Callers
// AND and OR the codes: a bit left in the AND means that every coded vertex lies beyond the same
// side, while an OR of 0 means that none needs clipping.
uint8_t CGeometryPipeline::CodeVertex(const CCameraView &view, const ViewSpaceVertex &v) {
    // A coordinate that is not a number (or overflowed) must never reach the projection: coding
    // it nearer than the near plane keeps it out, and its faces are culled or clipped.
    if (!IsFiniteVertex(v))
        return CLIP_NEAR;
    uint8_t code = 0;
    if (v.z < view.nearDist)
        code = CLIP_NEAR;
    else if (v.z > view.farDist)
        code = CLIP_FAR;
    const int32_t kind = view.Kind();
    // The edges are slopes per unit of depth, so multiplying by z avoids a division that would
    // fail at z = 0. At z = 10 with edgeLeft = -0.5 the limit is -5, and x = -6 gets CLIP_LEFT.
    if (kind == kProjectionPerspective) {
        if (v.x < v.z * view.edgeLeft)
            code |= CLIP_LEFT;
        else if (v.x > v.z * view.edgeRight)
            code |= CLIP_RIGHT;
        if (v.y < v.z * view.edgeTop)
            code |= CLIP_TOP;
        else if (v.y > v.z * view.edgeBottom)
            code |= CLIP_BOTTOM;
    } else {
        // The other kinds are compared after projection, in screen coordinates against the
        // viewport. A vertex exactly on an edge counts as inside, as in the perspective case.
        Vec3 s;
        view.Project(s, Vec3(v.x, v.y, v.z));
        if (s.x < static_cast<float>(view.viewLeft))
            code |= CLIP_LEFT;
        else if (s.x > static_cast<float>(view.viewRight))
            code |= CLIP_RIGHT;
        if (s.y < static_cast<float>(view.viewTop))
            code |= CLIP_TOP;
        else if (s.y > static_cast<float>(view.viewBottom))
            code |= CLIP_BOTTOM;
    }
    return code;
}

namespace {
bool KindIsCoded(int32_t kind) {
    return kind == kProjectionPerspective || kind == kProjectionParallel || kind == kProjectionEye ||
           kind == kProjectionEyeFar;
}

// Takes the matrix as rows, one dot product per output axis, and adds the translation last.
inline ViewSpaceVertex Place(const CFrameTransform &t, const Vec3 &p) {
    const Matrix3 &m = t.matrix;
    ViewSpaceVertex v;
    v.x = t.translation.x + m.m00 * p.x + m.m01 * p.y + m.m02 * p.z;
    v.y = t.translation.y + m.m10 * p.x + m.m11 * p.y + m.m12 * p.z;
    v.z = t.translation.z + m.m20 * p.x + m.m21 * p.y + m.m22 * p.z;
    return v;
}
} // namespace

// Transforms and codes vertices first .. first + count - 1 into the running AND and OR.
uint32_t CGeometryPipeline::TransformRun(const CCameraView &view, const CFrameTransform &t,
                                         const CMeshGeometry &mesh, uint32_t first, uint32_t count) {
    const Vec3 *positions = mesh.positions.Data();
    ViewSpaceVertex *out = viewVertices.Data();
    uint8_t *codes = vertexCodes.Data();
    // The kind belongs to the view and stays the same for the whole run, so it is tested once
    // outside the loop.
    const bool coded = KindIsCoded(view.Kind());
    for (uint32_t i = first; i < first + count; ++i) {
        const ViewSpaceVertex v = Place(t, positions[i]);
        out[i].x = v.x;
        out[i].y = v.y;
        out[i].z = v.z;
        if (!coded)
            continue;
        const uint8_t code = CodeVertex(view, out[i]);
        codes[i] = code;
        // The masks are only narrowed and widened here, never reset. The caller has to start them
        // at all ones and 0 before its first run, which lets several runs with different
        // transforms add up to one result.
        clipAnd &= code;
        clipOr |= code;
    }
    return count;
}

// Tries the cheap rejections first and touches the vertices only if the mesh survives. A rejected
// mesh returns with clipAnd nonzero and viewVertices and vertexCodes not written, so clipAnd must
// be checked before either is read.
void CGeometryPipeline::TransformVertices(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh,
                                          uint32_t &flags) {
    StartTiming(kTimeVertices);
    CFrameTransform t;
    t.Set(&view.frame, &frame, 7);
    // A deformed mesh skips the box test and keeps this nonzero value, which sends it down the
    // path that codes every vertex.
    clipOr = 63;
    if (!(flags & PIPE_DEFORMED)) {
        StartTiming(kTimeBoxTest);
        clipOr = view.ClipBox(t, mesh.box);
        StopTiming(kTimeBoxTest);
    }
    if (clipOr & CLIP_CULLED) {
        clipAnd = 63;
        StopTiming(kTimeVertices);
        return;
    }
    // The occlusion test relies on the same box, so it too is left out for a deformed mesh.
    if (zPyramid && (flags & PIPE_OCCLUSION_TEST) && !(flags & PIPE_DEFORMED)) {
        StartTiming(kTimeOcclusion);
        if (OcclusionCullMesh(view, t, mesh.box)) {
            clipAnd = 63;
            StopTiming(kTimeVertices);
            return;
        }
        StopTiming(kTimeOcclusion);
    }
    const uint32_t count = PipelineVertexCount(mesh);
    if (clipOr != 0) {
        clipAnd = 0xFFFFFFFFu;
        clipOr = 0;
        TransformRun(view, t, mesh, 0, count);
    } else {
        // The box lies inside the view, so no vertex needs coding; only a coordinate that is not
        // finite (a corrupt vertex outside its own box) is kept out of the projection.
        clipAnd = 0;
        const Vec3 *positions = mesh.positions.Data();
        ViewSpaceVertex *out = viewVertices.Data();
        uint8_t *codes = vertexCodes.Data();
        for (uint32_t i = 0; i < count; ++i) {
            const ViewSpaceVertex v = Place(t, positions[i]);
            out[i].x = v.x;
            out[i].y = v.y;
            out[i].z = v.z;
            codes[i] = IsFiniteVertex(out[i]) ? 0 : CLIP_NEAR;
            clipOr |= codes[i];
        }
    }
    StopTiming(kTimeVertices);
}

// Places each vertex by one of two frames: bit 0 of its vertexBones entry picks the parent, or the
// world frame when there is no parent. Vertices without an entry follow the mesh's own frame. No
// box test is made, so every vertex goes through TransformRun.
void CGeometryPipeline::TransformVerticesTwoFrames(CCameraView &view, CFrame3D &frame,
                                                   const CMeshGeometry &mesh, uint32_t &flags) {
    StartTiming(kTimeVertices);
    CFrameTransform t0;
    t0.Set(&view.frame, &frame, 7);
    CFrameTransform t1;
    t1.Set(&view.frame, frame.parent ? frame.parent : CFrame3D::WorldFrame(), 7);
    clipAnd = 0xFFFFFFFFu;
    clipOr = 0;
    const uint32_t count = PipelineVertexCount(mesh);
    const size_t selectors = mesh.vertexBones.Size();
    for (uint32_t i = 0; i < count; ++i) {
        const bool second = i < selectors && (mesh.vertexBones[i] & 1) != 0;
        // Neighbouring vertices may use different frames, hence runs of length one.
        TransformRun(view, second ? t1 : t0, mesh, i, 1);
    }
    StopTiming(kTimeVertices);
}

// The vertices are stored in consecutive runs, and the k-th frame in the list places the k-th run.
// With boneVertexCounts of 4, 0 and 3, the first frame takes vertices 0..3 and the third takes
// 4..6.
void CGeometryPipeline::TransformVerticesPerFrame(CCameraView &view, std::list<CNamedFrame> &frames,
                                                  const CMeshGeometry &mesh, uint32_t &flags) {
    StartTiming(kTimeVertices);
    clipAnd = 0xFFFFFFFFu;
    clipOr = 0;
    const uint32_t count = PipelineVertexCount(mesh);
    uint32_t index = 0;
    size_t k = 0;
    for (auto it = frames.begin(); it != frames.end() && k < mesh.boneVertexCounts.Size(); ++it, ++k) {
        // The cap keeps index from passing count, so the subtraction cannot wrap and a run cannot
        // reach past the last vertex. An empty run still uses up its frame.
        const uint32_t run = std::min<uint32_t>(mesh.boneVertexCounts[k], count - index);
        if (run == 0)
            continue;
        CFrameTransform t;
        t.Set(&view.frame, &it->frame, 7);
        TransformRun(view, t, mesh, index, run);
        index += run;
    }
    // Vertices no run reaches have no placement: they are kept out of every drawn face's
    // projection like a vertex before the near plane.
    for (; index < count; ++index) {
        vertexCodes[index] = CLIP_NEAR;
        clipAnd &= CLIP_NEAR;
        clipOr |= CLIP_NEAR;
    }
    StopTiming(kTimeVertices);
}

// Returns true when the mesh can be skipped, because its box is off the viewport or the z pyramid
// reports it hidden. It bounds the eight projected corners by a screen rectangle and takes the
// largest 1/z, that of the nearest corner: if even that depth is hidden over the whole rectangle,
// so is everything in the box.
bool CGeometryPipeline::OcclusionCullMesh(const CCameraView &view, const CFrameTransform &t,
                                          const CBoundingBox &box) {
    const Matrix3 &m = t.matrix;
    auto rotate = [&m](const Vec3 &v) {
        return Vec3(m.m00 * v.x + m.m01 * v.y + m.m02 * v.z, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z,
                    m.m20 * v.x + m.m21 * v.y + m.m22 * v.z);
    };
    const Vec3 c = rotate(box.centre) + t.translation;
    const Vec3 a[3] = {rotate(box.axes[0] * box.extents[0]), rotate(box.axes[1] * box.extents[1]),
                       rotate(box.axes[2] * box.extents[2])};
    float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX, maxW = -FLT_MAX;
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose the sign of each half axis; corner 5, binary 101, is
        // +a[0] - a[1] + a[2].
        const Vec3 p = c + a[0] * ((corner & 1) ? 1.0f : -1.0f) + a[1] * ((corner & 2) ? 1.0f : -1.0f) +
                       a[2] * ((corner & 4) ? 1.0f : -1.0f);
        // A corner at or before the near plane has no usable projection, so the mesh is kept.
        if (!(view.nearDist < p.z))
            return false;
        const float w = 1.0f / p.z;
        const float x = p.x / p.z, y = p.y / p.z;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        maxW = std::max(maxW, w);
    }
    const float left = view.centreX + view.focalX * minX;
    const float right = view.centreX + view.focalX * maxX;
    const float top = view.centreY + view.focalY * minY;
    const float bottom = view.centreY + view.focalY * maxY;
    if (right < static_cast<float>(view.viewLeft) || left > static_cast<float>(view.viewRight) ||
        bottom < static_cast<float>(view.viewTop) || top > static_cast<float>(view.viewBottom))
        return true;
    return !zPyramid->OcclusionTest(left, top, right, bottom, maxW);
}
