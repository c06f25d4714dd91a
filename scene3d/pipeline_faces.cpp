// The face steps: the back-face test (against the eye in object space for rigid meshes, in view
// space for deformed ones), trivial rejection by the shared outside plane, the face codes and
// the marks on the vertices that drawn faces use.
#include "scene3d/pipeline_local.h"

// Decides for each triangle whether it is drawn, writing a code byte per face and setting
// CLIP_USED on the corners of every kept one. CullWith owns the loop and the index checks; the
// public steps hand it a visibility test and choose whether clip codes count. Steps for rigid
// meshes first call EyeInObjectSpace, which refreshes both frames and stores eye, then test the
// mesh's own planes. Steps for view space need viewVertices filled beforehand and leave a normal
// per face in faceNormals, which the vertex normals of the lighting are later built from.
template <bool Unclipped, class Visible>
void CGeometryPipeline::CullWith(const CMeshGeometry &mesh, Visible visible) {
    const uint32_t faces = PipelineFaceCount(mesh);
    const uint32_t vertices = mesh.vertexCount;
    const uint16_t *index = mesh.indices.Data();
    uint8_t *codes = vertexCodes.Data();
    uint8_t *out = faceCodes.Data();
    for (uint32_t f = 0; f < faces; ++f, index += 3) {
        const uint32_t i0 = index[0], i1 = index[1], i2 = index[2];
        // The range checks come first because the view-space tests read viewVertices at these
        // indices. The test runs before any clip rejection, so a face rejected by a plane still
        // gets its normal stored.
        if (i0 >= vertices || i1 >= vertices || i2 >= vertices || !visible(f, i0, i1, i2)) {
            out[f] = CLIP_CULLED;
            continue;
        }
        if constexpr (Unclipped) {
            out[f] = 0;
            // This form never reads the old codes: it replaces them, so plane bits on these
            // corners are lost.
            codes[i0] = codes[i1] = codes[i2] = CLIP_USED;
        } else {
            const uint8_t c0 = codes[i0], c1 = codes[i1], c2 = codes[i2];
            // A bit left in the AND means all corners lie outside that one plane: A, A|B, A leaves
            // A and is culled, while A, B, C leaves nothing and is kept. The mask stops CLIP_USED,
            // set by earlier faces, from counting as a shared plane.
            if (c0 & c1 & c2 & CLIP_PLANES) {
                out[f] = CLIP_CULLED;
                continue;
            }
            // The union may carry CLIP_USED from an earlier face, so a nonzero code alone does not
            // mean that a plane is crossed.
            out[f] = c0 | c1 | c2;
            codes[i0] = c0 | CLIP_USED;
            codes[i1] = c1 | CLIP_USED;
            codes[i2] = c2 | CLIP_USED;
        }
    }
}

Vec3 CGeometryPipeline::EyeInObjectSpace(CCameraView &view, CFrame3D &frame) {
    // The world fields are read right after this, and the helpers below that convert directions
    // and points rely on this refresh too.
    view.frame.UpdateWorld();
    frame.UpdateWorld();
    // Undoes move, turn and scale in that order: without rotation, an eye at x = 10 and a frame at
    // x = 4 with scale 2 give x = 3. The scale must not be zero.
    const Vec3 e =
        Quaternion::RotateInverse(frame.worldOrientation, view.frame.worldPosition - frame.worldPosition) *
        (1.0f / frame.worldScale);
    eye = e;
    return e;
}

namespace {
// Strict, and false for a NaN: a face whose test cannot be computed is not drawn.
inline bool FacesEye(const DbPlane &plane, const Vec3 &e) {
    // With normal (0, 0, 1) and distance 2, an eye at z = 5 gives -3 and the face is drawn; at z =
    // 2 it gives 0 and is culled.
    return plane.distance - Vec3::Dot(plane.normal, e) < 0.0f;
}

inline Vec3 ViewPosition(const ViewSpaceVertex &v) {
    return Vec3(v.x, v.y, v.z);
}

uint32_t PlaneCount(const CMeshGeometry &mesh) {
    return static_cast<uint32_t>(mesh.facePlanes.Size());
}
} // namespace

void CGeometryPipeline::CullFaces(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    const Vec3 e = EyeInObjectSpace(view, frame);
    const DbPlane *planes = mesh.facePlanes.Data();
    const uint32_t planeCount = PlaneCount(mesh);
    CullWith<false>(mesh, [&](uint32_t f, uint32_t, uint32_t, uint32_t) {
        // Faces beyond the end of the plane table are culled rather than read.
        return f < planeCount && FacesEye(planes[f], e);
    });
}

void CGeometryPipeline::CullFacesUnclipped(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    const Vec3 e = EyeInObjectSpace(view, frame);
    const DbPlane *planes = mesh.facePlanes.Data();
    const uint32_t planeCount = PlaneCount(mesh);
    CullWith<true>(mesh, [&](uint32_t f, uint32_t, uint32_t, uint32_t) {
        return f < planeCount && FacesEye(planes[f], e);
    });
}

namespace {
Vec3 ViewDirectionInObjectSpace(CCameraView &view, CFrame3D &frame) {
    // Only rotations are applied, so position and scale have no influence on the direction.
    return Quaternion::RotateInverse(frame.worldOrientation,
                                     Quaternion::Rotate(view.frame.worldOrientation, Vec3(0.0f, 0.0f, 1.0f)));
}
} // namespace

void CGeometryPipeline::CullFacesParallel(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    // The returned point is not needed here, but the call refreshes the frames and stores eye.
    EyeInObjectSpace(view, frame);
    const Vec3 w = viewDirection = ViewDirectionInObjectSpace(view, frame);
    const DbPlane *planes = mesh.facePlanes.Data();
    const uint32_t planeCount = PlaneCount(mesh);
    CullWith<false>(mesh, [&](uint32_t f, uint32_t, uint32_t, uint32_t) {
        // All view rays share one direction, so the plane's distance plays no part.
        return f < planeCount && Vec3::Dot(planes[f].normal, w) < 0.0f;
    });
}

void CGeometryPipeline::CullFacesParallelUnclipped(CCameraView &view, CFrame3D &frame,
                                                   const CMeshGeometry &mesh) {
    EyeInObjectSpace(view, frame);
    const Vec3 w = viewDirection = ViewDirectionInObjectSpace(view, frame);
    const DbPlane *planes = mesh.facePlanes.Data();
    const uint32_t planeCount = PlaneCount(mesh);
    CullWith<true>(mesh, [&](uint32_t f, uint32_t, uint32_t, uint32_t) {
        return f < planeCount && Vec3::Dot(planes[f].normal, w) < 0.0f;
    });
}

namespace {
// The point-projected view's centre point, in the object's space.
Vec3 CentrePointInObjectSpace(CCameraView &view, CFrame3D &frame) {
    const Vec3 centre(view.eyeX, view.eyeY, view.eyeZ);
    const Vec3 world = view.frame.worldPosition +
                       Quaternion::Rotate(view.frame.worldOrientation, centre * view.frame.worldScale);
    return Quaternion::RotateInverse(frame.worldOrientation, world - frame.worldPosition) *
           (1.0f / frame.worldScale);
}
} // namespace

void CGeometryPipeline::CullFacesPointView(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    EyeInObjectSpace(view, frame);
    // Only the face test uses this point; the member eye keeps the view frame's position.
    const Vec3 e = CentrePointInObjectSpace(view, frame);
    const DbPlane *planes = mesh.facePlanes.Data();
    const uint32_t planeCount = PlaneCount(mesh);
    CullWith<false>(mesh, [&](uint32_t f, uint32_t, uint32_t, uint32_t) {
        return f < planeCount && FacesEye(planes[f], e);
    });
}

void CGeometryPipeline::CullFacesPointViewUnclipped(CCameraView &view, CFrame3D &frame,
                                                    const CMeshGeometry &mesh) {
    EyeInObjectSpace(view, frame);
    const Vec3 e = CentrePointInObjectSpace(view, frame);
    const DbPlane *planes = mesh.facePlanes.Data();
    const uint32_t planeCount = PlaneCount(mesh);
    CullWith<true>(mesh, [&](uint32_t f, uint32_t, uint32_t, uint32_t) {
        return f < planeCount && FacesEye(planes[f], e);
    });
}

namespace {
Vec3 ViewSpaceNormal(const ViewSpaceVertex *v, uint32_t i0, uint32_t i1, uint32_t i2, FaceNormal &out) {
    const Vec3 p0 = ViewPosition(v[i0]);
    // The length is twice the triangle's area and is not normalised. A degenerate face gives a
    // zero vector, which fails the strict tests below.
    const Vec3 n = Cross(ViewPosition(v[i1]) - p0, ViewPosition(v[i2]) - p0);
    out = FaceNormal{n.x, n.y, n.z, 0.0f};
    return n;
}
} // namespace

void CGeometryPipeline::CullFacesViewSpace(CCameraView &, CFrame3D &, const CMeshGeometry &mesh) {
    const ViewSpaceVertex *v = viewVertices.Data();
    FaceNormal *normals = faceNormals.Data();
    CullWith<false>(mesh, [&](uint32_t f, uint32_t i0, uint32_t i1, uint32_t i2) {
        const Vec3 n = ViewSpaceNormal(v, i0, i1, i2, normals[f]);
        // The eye is the origin here, so the corner itself is the ray from the eye: corner (0, 0,
        // 5) with normal (0, 0, -2) gives -10 and is drawn.
        return Vec3::Dot(n, ViewPosition(v[i0])) < 0.0f;
    });
}

void CGeometryPipeline::CullFacesViewSpaceUnclipped(CCameraView &, CFrame3D &, const CMeshGeometry &mesh) {
    const ViewSpaceVertex *v = viewVertices.Data();
    FaceNormal *normals = faceNormals.Data();
    CullWith<true>(mesh, [&](uint32_t f, uint32_t i0, uint32_t i1, uint32_t i2) {
        const Vec3 n = ViewSpaceNormal(v, i0, i1, i2, normals[f]);
        return Vec3::Dot(n, ViewPosition(v[i0])) < 0.0f;
    });
}

void CGeometryPipeline::CullFacesViewSpaceParallel(CCameraView &, CFrame3D &, const CMeshGeometry &mesh) {
    const ViewSpaceVertex *v = viewVertices.Data();
    FaceNormal *normals = faceNormals.Data();
    CullWith<false>(mesh, [&](uint32_t f, uint32_t i0, uint32_t i1, uint32_t i2) {
        // Against the fixed direction (0, 0, 1) the dot product reduces to z.
        return ViewSpaceNormal(v, i0, i1, i2, normals[f]).z < 0.0f;
    });
}

void CGeometryPipeline::CullFacesViewSpaceParallelUnclipped(CCameraView &, CFrame3D &,
                                                            const CMeshGeometry &mesh) {
    const ViewSpaceVertex *v = viewVertices.Data();
    FaceNormal *normals = faceNormals.Data();
    CullWith<true>(mesh, [&](uint32_t f, uint32_t i0, uint32_t i1, uint32_t i2) {
        return ViewSpaceNormal(v, i0, i1, i2, normals[f]).z < 0.0f;
    });
}
