// The 3DNow! form of the pipeline's heavy steps, computed with the portable stand-ins of the paired
// instructions: x and y of a vertex are placed as one pair, the reciprocals are the 14-bit
// estimate and the unit normals take the 15-bit reciprocal square root, neither refined. A vertex
// exactly on the far plane is flagged beyond it; a face whose plane holds the eye is front-facing.
#include "scene3d/pipeline_record_path.h"

namespace {
using namespace pipeline_path;

struct K6Arith {
    static constexpr bool kFarInclusive = true;
    static constexpr bool kSidesInclusive = false;
    static float Reciprocal(float z) { return Pfrcp(z); }
    static float ReciprocalScale(float s) { return Pfrcp(s); }
    static float ReciprocalSqrt(float x) { return x > 0.0f ? Pfrsqrt(x) : 0.0f; }
    static void Place(const WorkArea &w, const Vec3 &p, ViewSpaceVertex &out) {
        const PackedFloat2 xx{p.x, p.x}, yy{p.y, p.y}, zz{p.z, p.z};
        const PackedFloat2 xy =
            Pfadd(Pfadd(Pfmul(PackedFloat2{w.m[0][0], w.m[1][0]}, xx),
                        Pfmul(PackedFloat2{w.m[0][1], w.m[1][1]}, yy)),
                  Pfadd(Pfmul(PackedFloat2{w.m[0][2], w.m[1][2]}, zz), PackedFloat2{w.t[0], w.t[1]}));
        const PackedFloat2 z = Pfacc(Pfadd(Pfmul(PackedFloat2{w.m[2][0], w.m[2][1]}, PackedFloat2{p.x, p.y}),
                                           PackedFloat2{0.0f, 0.0f}),
                                     Pfmul(PackedFloat2{w.m[2][2], w.t[2]}, PackedFloat2{p.z, 1.0f}));
        out.x = xy.lo;
        out.y = xy.hi;
        out.z = z.lo + z.hi;
    }
    static bool EyeFront(float dot, float d) { return dot >= d; }
    // The sign bit: -0.0 counts as front-facing; a value that is not a number does not.
    static bool ViewSpaceFront(float dot) { return std::signbit(dot) && !std::isnan(dot); }
    static void SetNormalSpare(FaceNormal &record, const Vec3 &n) { record.w = n.z; }
    static bool CornerTooNear(float z, float nearDist) { return !(z > nearDist); }
    static bool PyramidTest(const CZPyramid &z, float l, float t, float r, float b, float w) {
        return z.ZPyramidOcclusionTest3DNow(l, t, r, b, w);
    }
};

WorkArea gWork3DNow;
} // namespace

void CpuPathSetup3DNow() {
    TransformCacheFlags = 0;
}

void TransformVertices3DNow(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                            const CMeshGeometry &mesh, uint32_t &flags) {
    TransformVertices<K6Arith>(pipe, gWork3DNow, view, frame, mesh, flags);
}

void TransformVerticesPerFrame3DNow(CGeometryPipeline &pipe, CCameraView &view, PipelineFrameList &frames,
                                    const CMeshGeometry &mesh, uint32_t &) {
    TransformPerFrame<K6Arith>(pipe, gWork3DNow, view, frames, mesh);
}

void CullFaces3DNow(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    CullEye<K6Arith, false>(pipe, view, frame, mesh);
}

void CullFacesUnclipped3DNow(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                             const CMeshGeometry &mesh) {
    CullEye<K6Arith, true>(pipe, view, frame, mesh);
}

void CullFacesViewSpace3DNow(CGeometryPipeline &pipe, CCameraView &, CFrame3D &, const CMeshGeometry &mesh) {
    CullViewSpace<K6Arith, false>(pipe, mesh);
}

void CullFacesViewSpaceUnclipped3DNow(CGeometryPipeline &pipe, CCameraView &, CFrame3D &,
                                      const CMeshGeometry &mesh) {
    CullViewSpace<K6Arith, true>(pipe, mesh);
}

void ProjectPerspective3DNow(CGeometryPipeline &pipe, const CCameraView &view, const CMeshGeometry &mesh) {
    Project<K6Arith>(pipe, view, mesh);
}

void ComputeVertexNormals3DNow(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    VertexNormals<K6Arith>(pipe, mesh);
}
