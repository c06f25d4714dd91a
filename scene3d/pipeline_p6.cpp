// The P6 form of the pipeline's heavy steps: the same work as the 3DNow! form, but every division
// exact (taken in double and rounded once) and the unit normals from the FastInvSqrt table. It
// keeps the portable edge decisions on the far plane (a vertex exactly on it is inside) and takes
// a face whose plane holds the eye, or whose view-space dot product is zero, as front-facing.
#include "geometry/fast_sqrt.h"
#include "scene3d/pipeline_record_path.h"

namespace {
using namespace pipeline_path;

struct P6Arith {
    static constexpr bool kFarInclusive = false;
    static constexpr bool kSidesInclusive = false;
    static float Reciprocal(float z) { return static_cast<float>(1.0 / static_cast<double>(z)); }
    static float ReciprocalScale(float s) { return Reciprocal(s); }
    static float ReciprocalSqrt(float x) { return x > 0.0f ? FastInvSqrt(x) : 0.0f; }
    static void Place(const WorkArea &w, const Vec3 &p, ViewSpaceVertex &out) {
        const double x = p.x, y = p.y, z = p.z;
        out.x = static_cast<float>(double(w.m[0][0]) * x + double(w.m[0][1]) * y + double(w.m[0][2]) * z +
                                   w.t[0]);
        out.y = static_cast<float>(double(w.m[1][0]) * x + double(w.m[1][1]) * y + double(w.m[1][2]) * z +
                                   w.t[1]);
        out.z = static_cast<float>(double(w.m[2][0]) * x + double(w.m[2][1]) * y + double(w.m[2][2]) * z +
                                   w.t[2]);
    }
    static bool EyeFront(float dot, float d) { return dot >= d; }
    static bool ViewSpaceFront(float dot) { return dot <= 0.0f; }
    static void SetNormalSpare(FaceNormal &, const Vec3 &) {}
    // A corner exactly on the near plane is projected.
    static bool CornerTooNear(float z, float nearDist) { return !(z >= nearDist); }
    static bool PyramidTest(const CZPyramid &z, float l, float t, float r, float b, float w) {
        return z.ZPyramidOcclusionTestP6(l, t, r, b, w);
    }
};

WorkArea gWorkP6;
} // namespace

void CpuPathSetupP6() {
    TransformCacheFlags = 0;
}

void TransformVerticesP6(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                         const CMeshGeometry &mesh, uint32_t &flags) {
    TransformVertices<P6Arith>(pipe, gWorkP6, view, frame, mesh, flags);
}

void TransformVerticesPerFrameP6(CGeometryPipeline &pipe, CCameraView &view, PipelineFrameList &frames,
                                 const CMeshGeometry &mesh, uint32_t &) {
    TransformPerFrame<P6Arith>(pipe, gWorkP6, view, frames, mesh);
}

void CullFacesP6(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    CullEye<P6Arith, false>(pipe, view, frame, mesh);
}

void CullFacesUnclippedP6(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                          const CMeshGeometry &mesh) {
    CullEye<P6Arith, true>(pipe, view, frame, mesh);
}

void CullFacesViewSpaceP6(CGeometryPipeline &pipe, CCameraView &, CFrame3D &, const CMeshGeometry &mesh) {
    CullViewSpace<P6Arith, false>(pipe, mesh);
}

void CullFacesViewSpaceUnclippedP6(CGeometryPipeline &pipe, CCameraView &, CFrame3D &,
                                   const CMeshGeometry &mesh) {
    CullViewSpace<P6Arith, true>(pipe, mesh);
}

void ProjectPerspectiveP6(CGeometryPipeline &pipe, const CCameraView &view, const CMeshGeometry &mesh) {
    Project<P6Arith>(pipe, view, mesh);
}

void ComputeVertexNormalsP6(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    VertexNormals<P6Arith>(pipe, mesh);
}
