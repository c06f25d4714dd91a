// Flat drawing for the projected shadows: every drawn face of a transformed mesh as screen
// positions and 1/z only, in whatever mode, colour and target the caller selected. Faces that
// cross the near or far plane are cut there and the cut points projected by the view's own kind.
#include "raster/depth_mesh.h"
#include "raster/raster_context.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/geometry_pipeline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct FlatPoint {
    float x, y, w;
};

bool Finite(const FlatPoint &p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.w);
}

// Where a point of the plane z = Z lands on the screen, one form per projection kind.
struct PerspectivePlace {
    float cx, cy, fx, fy;
    FlatPoint operator()(float x, float y, float z) const {
        const float w = 1.0f / z;
        return {cx + (fx * x) * w, cy + (fy * y) * w, w};
    }
};

struct ParallelPlace {
    float cx, cy, fx, fy;
    FlatPoint operator()(float x, float y, float z) const { return {cx + fx * x, cy + fy * y, 1.0f / z}; }
};

// Toward the view's centre point (px, py, pz): the farther from the screen plane, the nearer the
// point's image comes to the centre point's.
struct PointPlace {
    float cx, cy, fx, fy, px, py, pz;
    FlatPoint operator()(float x, float y, float z) const {
        const float h = z / (z - pz);
        return {cx + fx * ((1.0f - h) * x + h * px), cy + fy * ((1.0f - h) * y + h * py), 1.0f / z};
    }
};

bool FiniteCorner(float x, float y, float w) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(w);
}

// The mesh's vertices as the depth-only converters prepare them, kept between meshes so that
// their storage is reused. Main thread only, as the shared screen vertices are.
std::vector<DepthMeshVertex> gPrepared;
std::vector<uint8_t> gDrawable; // the projected x, y and 1/z all finite

template <class Place>
void DrawFlatFaces(CGeometryPipeline &p, const CCameraView &view, const CMeshGeometry &mesh, Place place) {
    if (p.rasterizer == nullptr)
        return;
    CSoftRasterizer &rasterizer = *p.rasterizer;
    const uint8_t *codes = p.finalFaceCodes ? p.finalFaceCodes : p.faceCodes.Data();
    uint32_t faces = std::min<uint32_t>(mesh.faceCount, static_cast<uint32_t>(mesh.indices.Size() / 3));
    faces = std::min(faces, p.faceCapacity);
    const uint16_t *index = mesh.indices.Data();
    const float nearZ = view.nearDist;
    const float farZ = view.farDist;
    // Where the bound mode is a depth-only one the mesh form reproduces, each vertex is prepared
    // once and the faces inside both planes are drawn straight from the prepared vertices.
    const CDepthMeshDraw depthMesh;
    uint32_t prepared = 0;
    if (depthMesh.Active()) {
        prepared = std::min(mesh.vertexCount, p.vertexCapacity);
        if (gPrepared.size() < prepared) {
            gPrepared.resize(prepared);
            gDrawable.resize(prepared);
        }
        for (uint32_t i = 0; i < prepared; ++i) {
            const ProjectedVertex &v = p.projectedVertices[i];
            depthMesh.Prepare(v.sx, v.sy, v.w, gPrepared[i]);
            gDrawable[i] = FiniteCorner(v.sx, v.sy, v.w);
        }
    }
    for (uint32_t f = 0; f < faces; ++f, index += 3) {
        ++p.facesConsidered;
        const uint8_t code = codes[f];
        if (code & CLIP_CULLED)
            continue;
        ++p.facesDrawn;
        if (index[0] >= p.vertexCapacity || index[1] >= p.vertexCapacity || index[2] >= p.vertexCapacity)
            continue;
        if ((code & (CLIP_NEAR | CLIP_FAR)) == 0 && index[0] < prepared && index[1] < prepared &&
            index[2] < prepared) {
            if (gDrawable[index[0]] && gDrawable[index[1]] && gDrawable[index[2]])
                depthMesh.DrawTriangle(gPrepared[index[0]], gPrepared[index[1]], gPrepared[index[2]]);
            continue;
        }
        FlatPoint out[6];
        int n = 0;
        if ((code & (CLIP_NEAR | CLIP_FAR)) == 0) {
            for (int k = 0; k < 3; ++k) {
                const ProjectedVertex &v = p.projectedVertices[index[k]];
                out[n++] = {v.sx, v.sy, v.w};
            }
        } else {
            // Edges (2, 0), (0, 1), (1, 2); each crossing measured from the edge's start P.
            for (int k = 0; k < 3; ++k) {
                const uint16_t pi = index[(k + 2) % 3], xi = index[k];
                const ViewSpaceVertex &P = p.viewVertices[pi];
                const ViewSpaceVertex &X = p.viewVertices[xi];
                const uint8_t pc = p.vertexCodes[pi], xc = p.vertexCodes[xi];
                const auto cut = [&](float z) {
                    const float t = (z - P.z) / (X.z - P.z);
                    return place(P.x + (X.x - P.x) * t, P.y + (X.y - P.y) * t, z);
                };
                const bool xNear = xc & CLIP_NEAR, xFar = !xNear && (xc & CLIP_FAR);
                const bool pNear = pc & CLIP_NEAR, pFar = !pNear && (pc & CLIP_FAR);
                if (xNear) {
                    if (pFar) {
                        out[n++] = cut(farZ);
                        out[n++] = cut(nearZ);
                    } else if (!pNear) {
                        out[n++] = cut(nearZ);
                    }
                } else if (xFar) {
                    if (pNear) {
                        out[n++] = cut(nearZ);
                        out[n++] = cut(farZ);
                    } else if (!pFar) {
                        out[n++] = cut(farZ);
                    }
                } else {
                    if (pNear)
                        out[n++] = cut(nearZ);
                    else if (pFar)
                        out[n++] = cut(farZ);
                    const ProjectedVertex &v = p.projectedVertices[xi];
                    out[n++] = {v.sx, v.sy, v.w};
                }
            }
        }
        if (n < 3 || !std::all_of(out, out + n, Finite))
            continue;
        // Written straight into the shared vertices (at most six, far below their capacity): a
        // call per corner costs as much as the silhouettes' small faces take to draw.
        for (int k = 0; k < n; ++k) {
            screenVertices[k].x = out[k].x;
            screenVertices[k].y = out[k].y;
            screenVertices[k].w = out[k].w;
        }
        vertexCursor = screenVertices + n;
        rasterizer.DrawPolygon();
    }
}

} // namespace

void CGeometryPipeline::DrawFlatPerspective(CCameraView &view, const CMeshGeometry &mesh) {
    DrawFlatFaces(*this, view, mesh, PerspectivePlace{view.centreX, view.centreY, view.focalX, view.focalY});
}

void CGeometryPipeline::DrawFlatParallel(CCameraView &view, const CMeshGeometry &mesh) {
    DrawFlatFaces(*this, view, mesh, ParallelPlace{view.centreX, view.centreY, view.focalX, view.focalY});
}

void CGeometryPipeline::DrawFlatPointProjected(CCameraView &view, const CMeshGeometry &mesh) {
    DrawFlatFaces(*this, view, mesh,
                  PointPlace{view.centreX, view.centreY, view.focalX, view.focalY, view.eyeX, view.eyeY, view.eyeZ});
}

void CGeometryPipeline::DrawFlat(CCameraView &view, const CMeshGeometry &mesh, uint32_t flags) {
    switch (flags & 0x60EFF) {
    case 0:
        DrawFlatPerspective(view, mesh);
        break;
    case PIPE_VIEW_PARALLEL:
        DrawFlatParallel(view, mesh);
        break;
    case PIPE_VIEW_POINT:
        DrawFlatPointProjected(view, mesh);
        break;
    default:
        break;
    }
}
