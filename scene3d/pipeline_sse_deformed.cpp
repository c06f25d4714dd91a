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

// Vertices first .. first + count - 1 placed by the work area's matrix and coded four bits at a
// time: (x, y, x, y) against z times (left, top, right, bottom), the right and bottom limits
// inclusive, then z against (near, far), the far limit inclusive.
void PlaceAndCode(CGeometryPipeline &pipe, const WorkArea &w, const CMeshGeometry &mesh, uint32_t first,
                  uint32_t count, uint32_t &intersection, uint32_t &onion) {
    const __m128 c0 = _mm_setr_ps(w.m[0][0], w.m[1][0], w.m[2][0], 0.0f);
    const __m128 c1 = _mm_setr_ps(w.m[0][1], w.m[1][1], w.m[2][1], 0.0f);
    const __m128 c2 = _mm_setr_ps(w.m[0][2], w.m[1][2], w.m[2][2], 0.0f);
    const __m128 t = _mm_setr_ps(w.t[0], w.t[1], w.t[2], 0.0f);
    const __m128 slopes = _mm_setr_ps(w.left, w.top, w.right, w.bottom);
    const __m128 nearFar = _mm_setr_ps(w.nearDist, w.farDist, 0.0f, 0.0f);
    const Vec3 *positions = mesh.positions.Data();
    float *out = &pipe.viewVertices.Data()->x;
    uint8_t *codes = pipe.vertexCodes.Data();
    uint32_t all = 0xFF, any = 0;
    for (uint32_t i = first; i < first + count; ++i) {
        const Vec3 &p = positions[i];
        const __m128 v =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y))),
                       _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(p.z)), t));
        _mm_store_ps(out + 4 * i, v);
        const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 xyxy = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 limits = _mm_mul_ps(z, slopes);
        const int lowSides = _mm_movemask_ps(_mm_cmpnle_ps(limits, xyxy)) & 0x3;
        const int highSides = _mm_movemask_ps(_mm_cmpnlt_ps(xyxy, limits)) & 0xC;
        const int nearBit = _mm_movemask_ps(_mm_cmpnge_ps(z, nearFar)) & 0x1;
        const int farBit = _mm_movemask_ps(_mm_cmpnlt_ps(z, nearFar)) & 0x2;
        const uint8_t code = uint8_t(lowSides | highSides | ((nearBit | farBit) << 4));
        codes[i] = code;
        all &= code;
        any |= code;
    }
    intersection = all;
    onion = any;
}

// The view-space face test on whole records: n = (P1 - P0) x (P2 - P0), stored as (n, n.y);
// front-facing on the sign bit of (z nz + x nx) + y ny.
template <bool Unclipped> void CullRecords(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    const uint32_t faces = PipelineFaceCount(mesh);
    const uint16_t *index = mesh.indices.Data();
    const uint32_t vertices = mesh.vertexCount;
    const float *v = &pipe.viewVertices.Data()->x;
    float *normals = &pipe.faceNormals.Data()->x;
    uint8_t *codes = pipe.vertexCodes.Data();
    uint8_t *out = pipe.faceCodes.Data();
    for (uint32_t f = 0; f < faces; ++f, index += 3) {
        const uint32_t i0 = index[0], i1 = index[1], i2 = index[2];
        if (i0 >= vertices || i1 >= vertices || i2 >= vertices) {
            out[f] = CLIP_CULLED;
            continue;
        }
        const __m128 p0 = _mm_load_ps(v + 4 * i0);
        const __m128 e1 = _mm_sub_ps(_mm_load_ps(v + 4 * i1), p0),
                     e2 = _mm_sub_ps(_mm_load_ps(v + 4 * i2), p0);
        const __m128 n = _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(e1, e1, _MM_SHUFFLE(3, 0, 2, 1)),
                                               _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(3, 1, 0, 2))),
                                    _mm_mul_ps(_mm_shuffle_ps(e1, e1, _MM_SHUFFLE(3, 1, 0, 2)),
                                               _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(3, 0, 2, 1))));
        _mm_store_ps(normals + 4 * f, _mm_shuffle_ps(n, n, _MM_SHUFFLE(1, 2, 1, 0)));
        const __m128 products = _mm_mul_ps(n, p0);
        const __m128 zx = _mm_add_ss(_mm_movehl_ps(products, products), products);
        const __m128 dot = _mm_add_ss(zx, _mm_shuffle_ps(products, products, _MM_SHUFFLE(1, 1, 1, 1)));
        // The sign bit of an ordered value.
        const int front = _mm_movemask_ps(_mm_and_ps(dot, _mm_cmpord_ss(dot, dot))) & 1;
        if constexpr (Unclipped) {
            // Every code is 0 or CLIP_USED here (the union was 0), so marking is an OR and the
            // face needs no branch.
            out[f] = uint8_t((front ^ 1) * CLIP_CULLED);
            const uint8_t mark = uint8_t(front * CLIP_USED);
            codes[i0] |= mark;
            codes[i1] |= mark;
            codes[i2] |= mark;
        } else {
            out[f] = CLIP_CULLED;
            if (front)
                MarkFace<false>(codes, out[f], i0, i1, i2);
        }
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
    CullRecords<true>(pipe, mesh);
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
