// Texture coordinates of the two stages: stored coordinates passed through or scaled, a sphere
// map from normals, a disc of light under the first light, and a planar projection per face.
#include "scene3d/pipeline_local.h"

#include "geometry/fast_sqrt.h"

#include <vector>

namespace {
// Colour-vertex normals rotated into view space for the sphere map; grows only, kept until exit.
std::vector<Vec3> &SphereNormals() {
    // One buffer serves every call, so each sphere map overwrites it, and entries past the current
    // mesh's colour count may be leftovers from a larger one.
    static std::vector<Vec3> normals;
    return normals;
}

// Along a tangent of unit length, 250 units of position advance the coordinate by 1.
constexpr float kPlanarScale = 0.004f;
} // namespace

// Points stageCoords at the coordinates of each stage and returns the bits of the stages that have
// some. A coordinate belongs to a corner, 3 * face + 0..2, not to a shared vertex, so one vertex
// can map differently in each face. Face codes must be settled before the call because culled
// faces are skipped; the light disc also culls faces itself and can reject the whole mesh through
// clipAnd.
uint32_t CGeometryPipeline::GenerateTexCoords(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh,
                                              uint32_t flags) {
    StartTiming(kTimeTexCoords);
    const uint32_t faces = std::min(PipelineFaceCount(mesh), faceCapacity);
    const uint16_t *index = mesh.indices.Data();
    // The light disc writes CLIP_CULLED back, so this must be the array later steps read. The
    // lambda below looks at it live: a face culled in stage 0 is skipped in stage 1 too.
    uint8_t *codes = finalFaceCodes == maskedFaceCodes.Data() ? maskedFaceCodes.Data() : faceCodes.Data();
    auto drawn = [&](uint32_t f) { return !(codes[f] & CLIP_CULLED); };
    // Stored coordinates count as a source only when there is a pair for every corner.
    const Vec2 *stored = (mesh.flags & kMeshHasUvs) && mesh.uvs.Size() >= 3u * static_cast<size_t>(faces)
                             ? mesh.uvs.Data()
                             : nullptr;
    uint32_t result = 0;
    for (int s = 0; s < 2; ++s) {
        Vec2 *p = texCoords[s].Data();
        // A source set for the stage wins over the mesh's stored pairs and must itself hold three
        // pairs per face.
        const Vec2 *source = texSource[s] ? texSource[s] : stored;
        switch (texMode[s]) {
        case TEXGEN_SOURCE:
            // Nothing is copied, so the source has to stay alive for as long as stageCoords is
            // read.
            stageCoords[s] = source;
            break;
        case TEXGEN_SPHERE: {
            const uint32_t cornerLimit = static_cast<uint32_t>(
                std::min(mesh.cornerRenderVertex.Size(), mesh.cornerNormalIndex.Size()));
            // A deformed mesh reads lightingNormals, which RunVertexNormals has to refresh first,
            // and applies no rotation here; the other branch rotates the mesh's stored normals.
            if (flags & PIPE_DEFORMED) {
                RunVertexNormals(mesh);
                const uint32_t slots =
                    std::min<uint32_t>(mesh.renderNormalCount, static_cast<uint32_t>(lightingNormals.Size()));
                for (uint32_t f = 0; f < faces; ++f) {
                    if (!drawn(f))
                        continue;
                    for (uint32_t c = 3 * f; c < 3 * f + 3; ++c) {
                        // A corner without a table entry gets the one-past-the-end slot, fails the
                        // next test and falls back to a zero normal, which lands in the middle of
                        // the map at (0.5, 0.5).
                        const uint32_t slot = c < cornerLimit ? mesh.cornerNormalIndex[c] : slots;
                        const LightingNormal a = slot < slots ? lightingNormals[slot] : LightingNormal{};
                        p[c] = Vec2((a.x + 1.0f) * 0.5f, (a.y + 1.0f) * 0.5f);
                    }
                }
            } else {
                CFrameTransform r;
                r.Set(&view.frame, &frame, 2);
                const uint32_t colours = PipelineColourCount(mesh);
                std::vector<Vec3> &rotated = SphereNormals();
                if (rotated.size() < colours)
                    rotated.resize(colours);
                // Each normal is rotated once here, and the corners that share it only look it up
                // below.
                for (uint32_t j = 0; j < colours; ++j) {
                    const RenderNormal &n = mesh.renderNormals[j];
                    rotated[j] = r.TransformPoint(Vec3(n.x, n.y, n.z));
                }
                for (uint32_t f = 0; f < faces; ++f) {
                    if (!drawn(f))
                        continue;
                    for (uint32_t c = 3 * f; c < 3 * f + 3; ++c) {
                        const uint32_t j = c < cornerLimit ? mesh.cornerRenderVertex[c] : colours;
                        const Vec3 n = j < colours ? rotated[j] : Vec3();
                        p[c] = Vec2((n.x + 1.0f) * 0.5f, (n.y + 1.0f) * 0.5f);
                    }
                }
            }
            stageCoords[s] = p;
            break;
        }
        case TEXGEN_SCALED:
            // Without a source there is nothing to scale: the stage has no coordinates.
            if (!source) {
                stageCoords[s] = nullptr;
                break;
            }
            // With scale 2 and offset 0.5, a stored u of 0.25 becomes 1.0.
            for (uint32_t f = 0; f < faces; ++f) {
                if (!drawn(f))
                    continue;
                for (uint32_t c = 3 * f; c < 3 * f + 3; ++c)
                    p[c] = Vec2(texScale[s].u * source[c].u + texOffset[s].u,
                                texScale[s].v * source[c].v + texOffset[s].v);
            }
            stageCoords[s] = p;
            break;
        case TEXGEN_LIGHT_DISC: {
            // Set before the early exits, so the stage still counts as present when clipAnd
            // rejects the mesh.
            stageCoords[s] = p;
            if (lights.empty() || !lights.front()) {
                clipAnd = 63;
                break;
            }
            const float radius = texScale[s].u;
            GLightDesc &light = *lights.front();
            frame.UpdateWorld();
            light.frame.UpdateWorld();
            // Bringing the light into the mesh's own space lets positions and face planes be used
            // untransformed.
            const Vec3 l = Quaternion::RotateInverse(frame.worldOrientation,
                                                     light.frame.worldPosition - frame.worldPosition) *
                           (1.0f / frame.worldScale);
            const float reach = 2.0f * radius + mesh.box.radius;
            const Vec3 toCentre = mesh.box.centre - l;
            // With radius 5 and a box radius of 10 the reach is 20, and a box centre 20 or more
            // away rejects the mesh. The negated test also rejects a distance that is not a
            // number.
            if (!(reach * reach - Vec3::Dot(toCentre, toCentre) > 0.0f)) {
                clipAnd = 63;
                break;
            }
            const Vec3 *positions = mesh.positions.Data();
            const uint32_t vertices = PipelineVertexCount(mesh);
            const uint32_t planes = static_cast<uint32_t>(mesh.facePlanes.Size());
            for (uint32_t f = 0; f < faces; ++f) {
                if (!drawn(f))
                    continue;
                const uint16_t *corner = index + 3 * f;
                if (f >= planes || corner[0] >= vertices || corner[1] >= vertices || corner[2] >= vertices) {
                    codes[f] = CLIP_CULLED;
                    continue;
                }
                const DbPlane &plane = mesh.facePlanes[f];
                const float distance = Vec3::Dot(plane.normal, l) - plane.distance;
                // The sign of the distance is dropped, so a light behind the face counts as well
                // as one in front.
                if (!(std::fabs(distance) < radius)) {
                    codes[f] = CLIP_CULLED;
                    continue;
                }
                const Vec3 foot = l - plane.normal * distance;
                // The sphere of light cuts the face's plane in a circle around foot. Radius 5 at
                // distance 3 gives rho 4 and k 0.125, so a point on the circle's rim lies 0.5 from
                // texOffset in texture space.
                const float rho = FastSqrt(radius * radius - distance * distance);
                const float k = 0.5f / rho;
                // The first edge and its perpendicular in the plane span the texture, so the
                // disc's rotation follows the order of the face's corners.
                const Vec3 e = NormalizeFast(positions[corner[1]] - positions[corner[0]]);
                const Vec3 b = Cross(e, plane.normal);
                for (uint32_t c = 0; c < 3; ++c) {
                    const Vec3 w = positions[corner[c]] - foot;
                    p[3 * f + c] =
                        Vec2(k * Vec3::Dot(e, w) + texOffset[s].u, k * Vec3::Dot(b, w) + texOffset[s].v);
                }
            }
            break;
        }
        case TEXGEN_PLANAR: {
            const Vec3 *positions = mesh.positions.Data();
            const uint32_t vertices = PipelineVertexCount(mesh);
            const uint32_t planes = static_cast<uint32_t>(mesh.facePlanes.Size());
            for (uint32_t f = 0; f < faces && f < planes; ++f) {
                if (!drawn(f))
                    continue;
                const Vec3 n = mesh.facePlanes[f].normal;
                // Each candidate is perpendicular to n by construction. For n = (0, 0, 1) the
                // first is zero, and the second gives t = (-1, 0, 0) and b = (0, -1, 0).
                Vec3 t(n.y, -n.x, 0.0f);
                if (Vec3::Dot(t, t) < 0.001f)
                    t = Vec3(-n.z, 0.0f, n.x);
                if (Vec3::Dot(t, t) < 0.001f)
                    t = Vec3(0.0f, n.z, -n.y);
                const Vec3 b = Cross(n, t);
                for (uint32_t c = 3 * f; c < 3 * f + 3; ++c) {
                    const Vec3 q = index[c] < vertices ? positions[index[c]] : Vec3();
                    p[c] = Vec2(kPlanarScale * Vec3::Dot(q, t), kPlanarScale * Vec3::Dot(q, b));
                }
            }
            stageCoords[s] = p;
            break;
        }
        default:
            stageCoords[s] = nullptr;
            break;
        }
        if (stageCoords[s])
            result |= s == 0 ? PIPE_STAGE1 : PIPE_STAGE2;
    }
    StopTiming(kTimeTexCoords);
    return result;
}
