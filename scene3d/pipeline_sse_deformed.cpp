// The SSE form for meshes judged from their transformed positions (deformed meshes and the runs
// of a per-frame mesh): one record per vertex and per face, written in place, so nothing needs
// unpacking. The far, right and bottom limits are inclusive here; reciprocals and reciprocal
// square roots are the processor's estimates, unrefined. Every step holds the transform control
// word only while it runs.
#include "scene3d/pipeline_record_path.h"
#include "scene3d/transform_state.h"

#include <emmintrin.h>

namespace {
using namespace pipeline_path;

WorkArea gWorkSseRecords;

void Probe() {
    if (gSseStepProbe)
        gSseStepProbe();
}
} // namespace

void TransformVerticesDeformedSSE(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                                  const CMeshGeometry &mesh, uint32_t &flags) {
    CSseTransformScope scope;
    Probe();
    // No box or pyramid test: a deformed mesh has no rigid box, so every vertex is coded.
    uint32_t deformed = flags | PIPE_DEFORMED;
    TransformVertices<SseArith>(pipe, gWorkSseRecords, view, frame, mesh, deformed);
}

void TransformVerticesPerFrameSSE(CGeometryPipeline &pipe, CCameraView &view, PipelineFrameList &frames,
                                  const CMeshGeometry &mesh, uint32_t &) {
    CSseTransformScope scope;
    Probe();
    TransformPerFrame<SseArith>(pipe, gWorkSseRecords, view, frames, mesh);
}

void CullFacesViewSpaceSSE(CGeometryPipeline &pipe, CCameraView &, CFrame3D &, const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    CullViewSpace<SseArith, false>(pipe, mesh);
}

void CullFacesViewSpaceUnclippedSSE(CGeometryPipeline &pipe, CCameraView &, CFrame3D &,
                                    const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    CullViewSpace<SseArith, true>(pipe, mesh);
}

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
    for (uint32_t i = 0; i < count; i += 2) {
        const bool pair = i + 1 < count;
        if (!wanted(i) && !(pair && wanted(i + 1)))
            continue;
        projectOne(i);
        if (pair)
            projectOne(i + 1);
    }
}

void ComputeVertexNormalsSSE(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    VertexNormals<SseArith>(pipe, mesh);
}
