// One mesh in software from start to end: transform, material binding, texture coordinates,
// lighting and fog, the variant, and the end-of-mesh reset that runs whether or not it was drawn.
#include "framework/clock.h"
#include "meshdraw/software/soft_draw_options.h"
#include "scene3d/geometry_pipeline.h"

namespace {
constexpr uint32_t kMeshTwoFrames = 0x10;
constexpr uint32_t kMeshLit = 0x20;
} // namespace

void CGeometryPipeline::BindMaterials(const CModelMesh &mesh, uint32_t) {
    materials.clear();
    for (uint32_t g = 0; g < mesh.materialGroupCount; ++g) {
        CModelMaterial *m = g < mesh.materials.size() ? mesh.materials[g] : nullptr;
        if (m != nullptr && (m->flags & MAT_SNAPSHOT)) {
            // Deferred faces keep pointing at the material as it was bound, until the store is
            // emptied, whatever happens to the original meanwhile.
            materialSnapshots.push_back(*m);
            materials.push_back(&materialSnapshots.back());
        } else {
            materials.push_back(m);
        }
    }
    materials.push_back(nullptr);
}

void CGeometryPipeline::RenderMeshSoftware(CCameraView &view, CFrame3D &frame, const CModelMesh &mesh,
                                           uint32_t flags, int32_t level) {
    textureLevel = level;
    uint32_t f = ((mesh.flags & kMeshTwoFrames) ? uint32_t{PIPE_DEFORMED | PIPE_TWO_FRAMES} : 0u) |
                 (static_cast<uint32_t>(view.Kind() & 6) << 8) | (flags & 0xFFF00000);
    if (lights.empty())
        f &= ~uint32_t{PIPE_LIGHTING | PIPE_SPECULAR_LIGHTING};
    TransformMesh(view, frame, mesh, f);
    if ((clipAnd & CLIP_PLANES) == 0) {
        BindMaterials(mesh, f);
        f |= GenerateTexCoords(view, frame, mesh, f);
        if ((clipAnd & CLIP_PLANES) == 0) {
            if (mesh.flags & kMeshLit) {
                if (colourMode != kPipeModeUnset) {
                    f |= StoredColourFlag(view, frame, mesh, f);
                    diffusePointer = diffuseColours.Data();
                }
                if (f & PIPE_LIGHTING) {
                    lightingStart = GetClockSeconds();
                    PrepareLights(view, frame, mesh, f);
                    if (f & PIPE_SPECULAR_LIGHTING) {
                        specularPointer = ComputeSpecular(view, frame, mesh, f);
                        f |= PIPE_SPECULAR;
                    }
                    diffusePointer = ComputeDiffuse(view, frame, mesh, f);
                    f |= PIPE_DIFFUSE;
                    lightingTime += GetClockSeconds() - lightingStart;
                } else if (diffusePointer != nullptr) {
                    f |= PIPE_DIFFUSE;
                } else if (f & PIPE_STORED_COLOURS) {
                    diffusePointer = diffuseColours.Data();
                    f |= PIPE_DIFFUSE;
                }
                if (fogMode != kPipeModeUnset)
                    f |= ComputeFog(view, frame, mesh, f);
            }
            DrawSoftware(view, mesh, f);
        }
    }
    EndMesh();
}
