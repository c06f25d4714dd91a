// The projection steps: every vertex that a drawn face uses and that is not nearer than the near
// plane gets its screen position, depth value and 1/z.
#include "scene3d/pipeline_local.h"

// Needs the view-space records and the vertex codes with the face step's CLIP_USED marks already
// in place. The caller's place writes only sx and sy; depth and w are filled here alike for every
// projection. A skipped vertex keeps its old output record.
template <class Place>
void CGeometryPipeline::ProjectWith(const CCameraView &view, const CMeshGeometry &mesh, Place place) {
    const uint32_t count = PipelineVertexCount(mesh);
    const ViewSpaceVertex *in = viewVertices.Data();
    const uint8_t *codes = vertexCodes.Data();
    ProjectedVertex *out = projectedVertices.Data();
    const float a = view.depthA, b = view.depthB;
    uint32_t projected = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // One compare asks for the used bit set and the near bit clear, so 1/z is not taken for a
        // vertex coded before the near plane.
        if ((codes[i] & (CLIP_USED | CLIP_NEAR)) != CLIP_USED)
            continue;
        const ViewSpaceVertex &v = in[i];
        const float w = 1.0f / v.z;
        place(v, w, out[i]);
        // Linear in 1/z: with a = b = 1, z = 2 gives 0.5 and z = 4 gives 0.75.
        out[i].depth = a - b * w;
        out[i].w = w;
        ++projected;
    }
    // Added rather than assigned, so the count runs on across calls.
    projectedCount += projected;
}

void CGeometryPipeline::ProjectPerspective(const CCameraView &view, const CMeshGeometry &mesh) {
    const float fx = view.focalX, fy = view.focalY, cx = view.centreX, cy = view.centreY;
    ProjectWith(view, mesh, [=](const ViewSpaceVertex &v, float w, ProjectedVertex &out) {
        // With fx = 100, cx = 160, x = 1 and z = 2, sx is 210.
        out.sx = cx + (fx * v.x) * w;
        out.sy = cy + (fy * v.y) * w;
    });
}

void CGeometryPipeline::ProjectParallel(const CCameraView &view, const CMeshGeometry &mesh) {
    const float fx = view.focalX, fy = view.focalY, cx = view.centreX, cy = view.centreY;
    ProjectWith(view, mesh, [=](const ViewSpaceVertex &v, float, ProjectedVertex &out) {
        out.sx = cx + fx * v.x;
        out.sy = cy + fy * v.y;
    });
}

void CGeometryPipeline::ProjectPointView(const CCameraView &view, const CMeshGeometry &mesh) {
    const float fx = view.focalX, fy = view.focalY, cx = view.centreX, cy = view.centreY;
    const float px = view.eyeX, py = view.eyeY, pz = view.eyeZ;
    ProjectWith(view, mesh, [=](const ViewSpaceVertex &v, float, ProjectedVertex &out) {
        // The line from the eye point through the vertex is cut at z = 0, and h is the eye's
        // share: pz = -2 and z = 2 give the midpoint.
        const float h = v.z / (v.z - pz);
        out.sx = cx + fx * (h * px + (1.0f - h) * v.x);
        out.sy = cy + fy * (h * py + (1.0f - h) * v.y);
    });
}
