#pragma once
// The steps that the P6, 3DNow! and SSE record forms share, written once over an arithmetic policy
// that says how the form divides, takes square roots and decides its edge cases. Private to the
// processor path files.
#include "framework/clock.h"
#include "raster/3dnow_emulation.h"
#include "scene3d/pipeline_local.h"
#include "scene3d/pipeline_paths.h"
#include "scene3d/z_pyramid.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <emmintrin.h>
#include <xmmintrin.h>

namespace pipeline_path {

// What a path keeps for the current mesh; valid only where TransformCacheFlags says so.
struct WorkArea {
    float m[3][3] = {};  // object to view, rotation times the scale ratio
    float t[3] = {};     // translation
    float sm[2][3] = {}; // x and y rows times the focal scales
    float st[2] = {};    // their translations likewise
    float left = 0, top = 0, right = 0, bottom = 0, nearDist = 0, farDist = 0;
    Vec3 boxCentre;  // view space, translated
    Vec3 boxAxis[3]; // view space, half extents included
};

inline void StartTime(CGeometryPipeline &pipe, CGeometryPipeline::TimingSlot slot) {
    pipe.timings[slot].start = GetClockSeconds();
}
inline void StopTime(CGeometryPipeline &pipe, CGeometryPipeline::TimingSlot slot) {
    pipe.timings[slot].total += GetClockSeconds() - pipe.timings[slot].start;
}

inline Vec3 Rotate(const float m[3][3], const Vec3 &v) {
    return Vec3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// Builds the object-to-view matrix of the frame in the view's camera frame.
template <class A> void BuildMatrix(WorkArea &w, CCameraView &view, CFrame3D &frame) {
    view.frame.UpdateWorld();
    frame.UpdateWorld();
    const float inverseCameraScale = A::ReciprocalScale(view.frame.worldScale);
    Quaternion relative;
    view.frame.worldOrientation.ConjugateMul(relative, frame.worldOrientation);
    const Matrix3 r = Matrix3::FromQuaternion(relative);
    const float ratio = frame.worldScale * inverseCameraScale;
    const float rows[3][3] = {{r.m00, r.m01, r.m02}, {r.m10, r.m11, r.m12}, {r.m20, r.m21, r.m22}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            w.m[i][k] = rows[i][k] * ratio;
    const Vec3 t = Quaternion::RotateInverse(view.frame.worldOrientation,
                                             frame.worldPosition - view.frame.worldPosition) *
                   inverseCameraScale;
    w.t[0] = t.x;
    w.t[1] = t.y;
    w.t[2] = t.z;
    TransformCacheFlags |= XFORM_MATRIX_READY;
}

template <class A> void EnsureMatrix(WorkArea &w, CCameraView &view, CFrame3D &frame) {
    if (!(TransformCacheFlags & XFORM_MATRIX_READY))
        BuildMatrix<A>(w, view, frame);
}

inline void EnsureFrustum(WorkArea &w, const CCameraView &view) {
    if (TransformCacheFlags & XFORM_FRUSTUM_READY)
        return;
    w.left = view.edgeLeft;
    w.top = view.edgeTop;
    w.right = view.edgeRight;
    w.bottom = view.edgeBottom;
    w.nearDist = view.nearDist;
    w.farDist = view.farDist;
    TransformCacheFlags |= XFORM_FRUSTUM_READY;
}

// The box in view space against near, far and the four side planes: CLIP_CULLED on the first
// plane it lies wholly outside, else the bits of the planes it straddles.
template <class A>
uint32_t BoxTest(WorkArea &w, CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    if (!(TransformCacheFlags & XFORM_BOX_READY)) {
        BuildMatrix<A>(w, view, frame);
        const CBoundingBox &box = mesh.box;
        w.boxCentre = Rotate(w.m, box.centre) + Vec3(w.t[0], w.t[1], w.t[2]);
        for (int k = 0; k < 3; ++k)
            w.boxAxis[k] = Rotate(w.m, box.axes[k] * box.extents[k]);
        TransformCacheFlags |= XFORM_MATRIX_READY | XFORM_BOX_READY;
    }
    const Vec3 &c = w.boxCentre;
    const Vec3 *a = w.boxAxis;
    const float ez = std::fabs(a[0].z) + std::fabs(a[1].z) + std::fabs(a[2].z);
    const float nearGap = view.nearDist - c.z, farGap = c.z - view.farDist;
    if (nearGap > ez || farGap > ez)
        return CLIP_CULLED;
    uint32_t result = 0;
    if (nearGap > -ez)
        result |= CLIP_NEAR;
    if (farGap > -ez)
        result |= CLIP_FAR;
    const struct {
        const Vec3 &plane;
        uint32_t bit;
    } sides[4] = {{view.leftPlane, CLIP_LEFT},
                  {view.rightPlane, CLIP_RIGHT},
                  {view.topPlane, CLIP_TOP},
                  {view.bottomPlane, CLIP_BOTTOM}};
    for (const auto &side : sides) {
        const float dc = Vec3::Dot(side.plane, c);
        const float r = std::fabs(Vec3::Dot(side.plane, a[0])) + std::fabs(Vec3::Dot(side.plane, a[1])) +
                        std::fabs(Vec3::Dot(side.plane, a[2]));
        if (dc > r)
            return CLIP_CULLED;
        if (r > std::fabs(dc))
            result |= side.bit;
    }
    return result;
}

// Each bit its own half-space test. The near, left and top tests are written so that a value
// that is not a number fails them: such a vertex is coded nearer than the near plane and never
// projected.
template <class A> inline uint8_t CodeOf(const WorkArea &w, float x, float y, float z) {
    uint8_t code = 0;
    if (!(z >= w.nearDist))
        code |= CLIP_NEAR;
    if (A::kFarInclusive ? !(z < w.farDist) : z > w.farDist)
        code |= CLIP_FAR;
    if (!(x >= z * w.left))
        code |= CLIP_LEFT;
    if (A::kSidesInclusive ? !(x < z * w.right) : x > z * w.right)
        code |= CLIP_RIGHT;
    if (!(y >= z * w.top))
        code |= CLIP_TOP;
    if (A::kSidesInclusive ? !(y < z * w.bottom) : y > z * w.bottom)
        code |= CLIP_BOTTOM;
    return code;
}

// Transforms and codes vertices first .. first + count - 1 into the view-space records;
// returns (intersection, union) of their codes, starting at 0xFF and 0.
template <class A>
void CodeRun(CGeometryPipeline &pipe, const WorkArea &w, const CMeshGeometry &mesh, uint32_t first,
             uint32_t count, uint32_t &intersection, uint32_t &onion) {
    const Vec3 *positions = mesh.positions.Data();
    ViewSpaceVertex *out = pipe.viewVertices.Data();
    uint8_t *codes = pipe.vertexCodes.Data();
    uint32_t all = 0xFF, any = 0;
    for (uint32_t i = first; i < first + count; ++i) {
        A::Place(w, positions[i], out[i]);
        const uint8_t code = CodeOf<A>(w, out[i].x, out[i].y, out[i].z);
        codes[i] = code;
        all &= code;
        any |= code;
    }
    intersection = all;
    onion = any;
}

template <class A> bool OcclusionCull(CGeometryPipeline &pipe, const WorkArea &w, const CCameraView &view) {
    const Vec3 &c = w.boxCentre;
    const Vec3 *a = w.boxAxis;
    float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX, maxW = -FLT_MAX;
    for (int corner = 0; corner < 8; ++corner) {
        const float s0 = (corner & 1) ? 1.0f : -1.0f, s1 = (corner & 2) ? 1.0f : -1.0f,
                    s2 = (corner & 4) ? 1.0f : -1.0f;
        const Vec3 p = c + a[0] * s0 + a[1] * s1 + a[2] * s2;
        if (A::CornerTooNear(p.z, view.nearDist))
            return false;
        const float rw = A::Reciprocal(p.z);
        minX = std::min(minX, p.x * rw);
        maxX = std::max(maxX, p.x * rw);
        minY = std::min(minY, p.y * rw);
        maxY = std::max(maxY, p.y * rw);
        maxW = std::max(maxW, rw);
    }
    const float left = minX * view.focalX + view.centreX, right = maxX * view.focalX + view.centreX;
    const float top = minY * view.focalY + view.centreY, bottom = maxY * view.focalY + view.centreY;
    // Unlike the portable step, a rectangle off the viewport is answered visible.
    if (!(left <= float(view.viewRight) && float(view.viewLeft) < right && top <= float(view.viewBottom) &&
          float(view.viewTop) < bottom))
        return false;
    return !A::PyramidTest(*pipe.zPyramid, left, top, right, bottom, maxW);
}

inline bool SharesOutsidePlane(uint8_t c0, uint8_t c1, uint8_t c2) {
    return (c0 & c1 & c2 & CLIP_PLANES) != 0;
}

// Marks a front-facing face: the clipped form rejects it on a shared outside plane, else marks
// its vertices and gives it the union of their codes after marking.
template <bool Unclipped>
inline void MarkFace(uint8_t *codes, uint8_t &faceCode, uint32_t i0, uint32_t i1, uint32_t i2) {
    if constexpr (Unclipped) {
        faceCode = 0;
        codes[i0] = codes[i1] = codes[i2] = CLIP_USED;
    } else {
        if (SharesOutsidePlane(codes[i0], codes[i1], codes[i2]))
            return;
        codes[i0] |= CLIP_USED;
        codes[i1] |= CLIP_USED;
        codes[i2] |= CLIP_USED;
        faceCode = codes[i0] | codes[i1] | codes[i2];
    }
}

inline Vec3 EyeInObjectSpace(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame) {
    view.frame.UpdateWorld();
    frame.UpdateWorld();
    pipe.eye =
        Quaternion::RotateInverse(frame.worldOrientation, view.frame.worldPosition - frame.worldPosition) *
        (1.0f / frame.worldScale);
    return pipe.eye;
}

// Eye-form face step (rigid meshes).
template <class A, bool Unclipped>
void CullEye(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    const uint32_t faces = std::min<uint32_t>(PipelineFaceCount(mesh), uint32_t(mesh.facePlanes.Size()));
    if (faces == 0)
        return; // the loop reads its first face before the end marker
    const Vec3 e = EyeInObjectSpace(pipe, view, frame);
    const DbPlane *planes = mesh.facePlanes.Data();
    const uint16_t *index = mesh.indices.Data();
    const uint32_t vertices = mesh.vertexCount;
    uint8_t *codes = pipe.vertexCodes.Data();
    uint8_t *out = pipe.faceCodes.Data();
    for (uint32_t f = 0; f < faces; ++f, index += 3) {
        out[f] = CLIP_CULLED;
        const float dot = Vec3::Dot(planes[f].normal, e);
        if (!A::EyeFront(dot, planes[f].distance))
            continue;
        if (index[0] >= vertices || index[1] >= vertices || index[2] >= vertices)
            continue;
        MarkFace<Unclipped>(codes, out[f], index[0], index[1], index[2]);
    }
    // Faces past the planes (a mesh short of planes) are not drawn.
    for (uint32_t f = faces; f < PipelineFaceCount(mesh); ++f)
        out[f] = CLIP_CULLED;
}

// View-space face step (deformed and per-frame meshes).
template <class A, bool Unclipped> void CullViewSpace(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    const uint32_t faces = PipelineFaceCount(mesh);
    const uint16_t *index = mesh.indices.Data();
    const uint32_t vertices = mesh.vertexCount;
    const ViewSpaceVertex *v = pipe.viewVertices.Data();
    FaceNormal *normals = pipe.faceNormals.Data();
    uint8_t *codes = pipe.vertexCodes.Data();
    uint8_t *out = pipe.faceCodes.Data();
    for (uint32_t f = 0; f < faces; ++f, index += 3) {
        out[f] = CLIP_CULLED;
        const uint32_t i0 = index[0], i1 = index[1], i2 = index[2];
        if (i0 >= vertices || i1 >= vertices || i2 >= vertices)
            continue;
        const Vec3 p0(v[i0].x, v[i0].y, v[i0].z);
        const Vec3 n = Cross(Vec3(v[i1].x, v[i1].y, v[i1].z) - p0, Vec3(v[i2].x, v[i2].y, v[i2].z) - p0);
        normals[f].x = n.x;
        normals[f].y = n.y;
        normals[f].z = n.z;
        A::SetNormalSpare(normals[f], n);
        if (A::ViewSpaceFront((p0.z * n.z + p0.x * n.x) + p0.y * n.y))
            MarkFace<Unclipped>(codes, out[f], i0, i1, i2);
    }
}

// Screen x and y, depth and 1/z of the used vertices not nearer than the near plane.
template <class A> void Project(CGeometryPipeline &pipe, const CCameraView &view, const CMeshGeometry &mesh) {
    const uint32_t count = PipelineVertexCount(mesh);
    const ViewSpaceVertex *in = pipe.viewVertices.Data();
    const uint8_t *codes = pipe.vertexCodes.Data();
    ProjectedVertex *out = pipe.projectedVertices.Data();
    for (uint32_t i = 0; i < count; ++i) {
        if ((codes[i] & (CLIP_USED | CLIP_NEAR)) != CLIP_USED)
            continue;
        const float w = A::Reciprocal(in[i].z);
        out[i] = ProjectedVertex{in[i].x * view.focalX * w + view.centreX,
                                 in[i].y * view.focalY * w + view.centreY, view.depthA - view.depthB * w, w};
    }
}

// A mesh wholly inside the view: transform and projection in one pass over the used vertices,
// the view-space records left as they were.
template <class A>
void FusedTransformProject(CGeometryPipeline &pipe, WorkArea &w, CCameraView &view, CFrame3D &frame,
                           const CMeshGeometry &mesh) {
    EnsureMatrix<A>(w, view, frame);
    if (!(TransformCacheFlags & XFORM_SCREEN_SCALED)) {
        for (int k = 0; k < 3; ++k) {
            w.sm[0][k] = w.m[0][k] * view.focalX;
            w.sm[1][k] = w.m[1][k] * view.focalY;
        }
        w.st[0] = w.t[0] * view.focalX;
        w.st[1] = w.t[1] * view.focalY;
        TransformCacheFlags |= XFORM_SCREEN_SCALED;
    }
    const uint32_t count = PipelineVertexCount(mesh);
    const Vec3 *positions = mesh.positions.Data();
    const uint8_t *codes = pipe.vertexCodes.Data();
    ProjectedVertex *out = pipe.projectedVertices.Data();
    for (uint32_t i = 0; i < count; ++i) {
        if (!(codes[i] & CLIP_USED))
            continue;
        const Vec3 &p = positions[i];
        const float z = w.m[2][0] * p.x + w.m[2][1] * p.y + w.m[2][2] * p.z + w.t[2];
        const float rw = A::Reciprocal(z);
        const float x = w.sm[0][0] * p.x + w.sm[0][1] * p.y + w.sm[0][2] * p.z + w.st[0];
        const float y = w.sm[1][0] * p.x + w.sm[1][1] * p.y + w.sm[1][2] * p.z + w.st[1];
        out[i] =
            ProjectedVertex{x * rw + view.centreX, y * rw + view.centreY, view.depthA - view.depthB * rw, rw};
    }
}

// The rigid vertex step: box and pyramid tests, then either every vertex coded or, for a mesh
// wholly inside the view, the unclipped face step and the fused transform and projection.
template <class A>
void TransformVertices(CGeometryPipeline &pipe, WorkArea &w, CCameraView &view, CFrame3D &frame,
                       const CMeshGeometry &mesh, uint32_t &flags) {
    pipe.clipOr = CLIP_PLANES;
    const bool deformed = (flags & PIPE_DEFORMED) != 0;
    if ((flags & 0x300000u) && !deformed) {
        StartTime(pipe, CGeometryPipeline::kTimeBoxTest);
        pipe.clipOr = BoxTest<A>(w, view, frame, mesh);
        StopTime(pipe, CGeometryPipeline::kTimeBoxTest);
    }
    if (pipe.clipOr & CLIP_CULLED) {
        pipe.clipAnd = CLIP_PLANES;
        return;
    }
    if (pipe.zPyramid && (flags & PIPE_OCCLUSION_TEST) && !deformed) {
        StartTime(pipe, CGeometryPipeline::kTimeOcclusion);
        const bool hidden = OcclusionCull<A>(pipe, w, view);
        StopTime(pipe, CGeometryPipeline::kTimeOcclusion);
        if (hidden) {
            pipe.clipAnd = CLIP_PLANES;
            return;
        }
    }
    StartTime(pipe, CGeometryPipeline::kTimeVertices);
    const uint32_t count = PipelineVertexCount(mesh);
    if (pipe.clipOr != 0) {
        EnsureMatrix<A>(w, view, frame);
        EnsureFrustum(w, view);
        CodeRun<A>(pipe, w, mesh, 0, count, pipe.clipAnd, pipe.clipOr);
    } else {
        pipe.clipAnd = 0;
        std::memset(pipe.vertexCodes.Data(), 0, count);
        CullEye<A, true>(pipe, view, frame, mesh);
        flags |= PIPE_FACES_DONE | PIPE_PROJECTION_DONE;
        FusedTransformProject<A>(pipe, w, view, frame, mesh);
    }
    StopTime(pipe, CGeometryPipeline::kTimeVertices);
}

// Consecutive vertex runs, one per frame of the list, each with its own matrix.
using CodeRunKernel = void (*)(CGeometryPipeline &, const WorkArea &, const CMeshGeometry &, uint32_t,
                               uint32_t, uint32_t &, uint32_t &);

template <class A>
void TransformPerFrame(CGeometryPipeline &pipe, WorkArea &w, CCameraView &view,
                       std::list<CNamedFrame> &frames, const CMeshGeometry &mesh,
                       CodeRunKernel kernel = &CodeRun<A>) {
    StartTime(pipe, CGeometryPipeline::kTimeVertices);
    pipe.clipAnd = 0xFFFFFFFFu;
    pipe.clipOr = 0;
    const uint32_t count = PipelineVertexCount(mesh);
    uint32_t index = 0;
    size_t k = 0;
    for (auto it = frames.begin(); it != frames.end() && k < mesh.boneVertexCounts.Size(); ++it, ++k) {
        const uint32_t run = std::min<uint32_t>(mesh.boneVertexCounts[k], count - index);
        if (run == 0)
            continue;
        TransformCacheFlags = 0;
        BuildMatrix<A>(w, view, it->frame);
        EnsureFrustum(w, view);
        uint32_t all = 0, any = 0;
        kernel(pipe, w, mesh, index, run, all, any);
        pipe.clipAnd &= all;
        pipe.clipOr |= any;
        index += run;
    }
    // Vertices no run reaches have no placement: kept out of the projection like a vertex before
    // the near plane.
    for (; index < count; ++index) {
        pipe.vertexCodes[index] = CLIP_NEAR;
        pipe.clipAnd &= CLIP_NEAR;
        pipe.clipOr |= CLIP_NEAR;
    }
    StopTime(pipe, CGeometryPipeline::kTimeVertices);
}

// Per-slot normals: every drawn face, and every culled face with a used vertex, adds its unit
// normal to all three of its slots; touched slots are then normalised.
template <class A> void VertexNormals(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    const uint32_t slots = std::min<uint32_t>(mesh.renderNormalCount, uint32_t(pipe.lightingNormals.Size()));
    LightingNormal *acc = pipe.lightingNormals.Data();
    static_assert(std::is_trivially_copyable_v<LightingNormal> && sizeof(LightingNormal) == 16);
    if (slots != 0)
        std::memset(static_cast<void *>(acc), 0, size_t{slots} * sizeof(LightingNormal));
    const uint32_t faces =
        std::min<uint32_t>(PipelineFaceCount(mesh), uint32_t(mesh.cornerNormalIndex.Size() / 3));
    const uint16_t *index = mesh.indices.Data();
    const uint16_t *slotOf = mesh.cornerNormalIndex.Data();
    const uint8_t *codes = pipe.vertexCodes.Data();
    const uint32_t vertices = std::min<uint32_t>(mesh.vertexCount, pipe.vertexCapacity);
    uint32_t f = 0;
    if constexpr (requires { A::kPackedReciprocalSqrt; })
        f = A::AddFacesWide(pipe, mesh, acc, slots, faces, vertices);
    for (; f < faces; ++f) {
        const uint32_t c = 3 * f;
        if (pipe.faceCodes[f] & CLIP_CULLED) {
            // Whether any corner is used, without a branch per corner: a corner past the vertices
            // reads vertex 0's code and drops it.
            if (vertices == 0)
                continue;
            auto usedAt = [&](uint32_t i) {
                const uint32_t inside = 0u - uint32_t(i < vertices);
                return uint32_t(codes[i & inside]) & inside;
            };
            if (!((usedAt(index[c]) | usedAt(index[c + 1]) | usedAt(index[c + 2])) & CLIP_USED))
                continue;
        }
        const FaceNormal &fn = pipe.faceNormals[f];
        const float r = A::ReciprocalSqrt(fn.x * fn.x + fn.y * fn.y + fn.z * fn.z);
        if constexpr (requires { A::kPackedReciprocalSqrt; }) {
            // The unit normal in the first three lanes, added to a slot's three sums at once; the
            // fourth lane of the slot becomes its used mark whatever the addition left there.
            const __m128 unit = _mm_and_ps(_mm_mul_ps(_mm_loadu_ps(&fn.x), _mm_set1_ps(r)),
                                           _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
            const __m128 mark = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t slot = slotOf[c + k];
                if (slot >= slots)
                    continue;
                float *sum = &acc[slot].x;
                _mm_storeu_ps(sum, _mm_or_ps(_mm_add_ps(_mm_loadu_ps(sum), unit), mark));
            }
            continue;
        }
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t slot = slotOf[c + k];
            if (slot >= slots)
                continue;
            acc[slot].x += fn.x * r;
            acc[slot].y += fn.y * r;
            acc[slot].z += fn.z * r;
            acc[slot].used = 0xFFFFFFFFu;
        }
    }
    uint32_t s = 0;
    if constexpr (requires { A::kPackedReciprocalSqrt; }) {
        s = A::NormaliseWide(acc, slots);
        // Four slots a step, each lane as the slot on its own: an untouched slot is all zero, so
        // scaling it by the zero its length gives leaves it as it is.
        for (; s + 4 <= slots; s += 4) {
            // Four untouched slots (the insides of turned-away regions) stay as they are.
            if ((acc[s].used | acc[s + 1].used | acc[s + 2].used | acc[s + 3].used) == 0)
                continue;
            float *p = &acc[s].x;
            __m128 x = _mm_loadu_ps(p), y = _mm_loadu_ps(p + 4), z = _mm_loadu_ps(p + 8), u = _mm_loadu_ps(p + 12);
            _MM_TRANSPOSE4_PS(x, y, z, u);
            const __m128 length = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
            const __m128 r = _mm_and_ps(_mm_rsqrt_ps(length), _mm_cmpgt_ps(length, _mm_setzero_ps()));
            x = _mm_mul_ps(x, r);
            y = _mm_mul_ps(y, r);
            z = _mm_mul_ps(z, r);
            _MM_TRANSPOSE4_PS(x, y, z, u);
            _mm_storeu_ps(p, x);
            _mm_storeu_ps(p + 4, y);
            _mm_storeu_ps(p + 8, z);
            _mm_storeu_ps(p + 12, u);
        }
    }
    for (; s < slots; ++s) {
        if (!acc[s].used)
            continue;
        const float r = A::ReciprocalSqrt(acc[s].x * acc[s].x + acc[s].y * acc[s].y + acc[s].z * acc[s].z);
        acc[s].x *= r;
        acc[s].y *= r;
        acc[s].z *= r;
    }
}

// The SSE arithmetic, shared by the rigid fallback and the record forms: the processor's
// estimates without refinement, the far, right and bottom limits inclusive.
struct SseArith {
    static constexpr bool kFarInclusive = true;
    // ReciprocalSqrt is the processor's estimate, which the packed form gives lane by lane.
    static constexpr bool kPackedReciprocalSqrt = true;
    static constexpr bool kSidesInclusive = true;
    // VertexNormals' normalisation eight slots a step where the processor has 256-bit lanes;
    // returns where the four-slot steps go on.
    static uint32_t NormaliseWide(LightingNormal *acc, uint32_t slots);
    // VertexNormals' face sums from the first face, sixteen faces judged a step where the processor
    // has 512-bit lanes with their masks; returns where the face-by-face step goes on.
    static uint32_t AddFacesWide(CGeometryPipeline &pipe, const CMeshGeometry &mesh, LightingNormal *acc,
                                 uint32_t slots, uint32_t faces, uint32_t vertices);
    static float Reciprocal(float z) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(z))); }
    static float ReciprocalScale(float s) { return Reciprocal(s); }
    // A zero length gives a zero vector, not an infinite scale.
    static float ReciprocalSqrt(float x) {
        return x > 0.0f ? _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))) : 0.0f;
    }
    static void Place(const WorkArea &w, const Vec3 &p, ViewSpaceVertex &out) {
        const __m128 c0 = _mm_setr_ps(w.m[0][0], w.m[1][0], w.m[2][0], 0.0f);
        const __m128 c1 = _mm_setr_ps(w.m[0][1], w.m[1][1], w.m[2][1], 0.0f);
        const __m128 c2 = _mm_setr_ps(w.m[0][2], w.m[1][2], w.m[2][2], 0.0f);
        const __m128 t = _mm_setr_ps(w.t[0], w.t[1], w.t[2], 0.0f);
        const __m128 r =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y))),
                       _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(p.z)), t));
        _mm_storeu_ps(&out.x, r);
    }
    static bool EyeFront(float dot, float d) { return d < dot; }
    // The sign bit of the dot product: -0.0 is front-facing; a value that is not a number is not.
    static bool ViewSpaceFront(float dot) { return std::signbit(dot) && !std::isnan(dot); }
    static void SetNormalSpare(FaceNormal &record, const Vec3 &n) { record.w = n.y; }
    static bool CornerTooNear(float z, float nearDist) { return !(z > nearDist); }
    static bool PyramidTest(const CZPyramid &z, float l, float t, float r, float b, float w) {
        return z.ZPyramidOcclusionTestSSE(l, t, r, b, w);
    }
};

} // namespace pipeline_path
