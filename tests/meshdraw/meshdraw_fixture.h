#pragma once
// Shared set-up for the software mesh back-end tests: a small perspective view, a 565 target with
// a 32-bit z-buffer on the portable class, textures of one colour, a pipeline with hand-placed
// vertices, and a draw routine that records the polygons handed to the rasteriser.
#include "framework/clock.h"
#include "geometry/camera_view.h"
#include "geometry/mesh_object.h"
#include "gfx2d/surface.h"
#include "meshdraw/software/soft_draw_options.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/geometry_pipeline.h"
#include "support/forced_features.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace meshdraw_test {

inline CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

constexpr uint32_t kP8 = 132;
constexpr uint32_t kR5G6B5 = 138;
constexpr uint32_t kZ32 = 168;
constexpr int32_t kSize = 64;

// Perspective, centre (32, 32), focal scales 32, near 1, far 100, looking along +z.
inline void SetUpView(CCameraView &view, float nearDist = 1.0f, float farDist = 100.0f) {
    view.projectionKind = kProjectionPerspective;
    view.SetViewportRect(0, kSize - 1, kSize - 1, 0);
    view.SetCentre(32.0f, 32.0f);
    view.SetFocalScales(32.0f, 32.0f);
    view.SetNear(nearDist);
    view.SetFar(farDist);
    view.UpdateFrustum();
    view.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 0));
    view.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion());
}

// A placement at the world's origin, shared by the tests of one program.
inline CFrame3D &ObjectFrame() {
    static CFrame3D frame;
    frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 0));
    return frame;
}

// A single-level texture of one 16-bit colour, or a paletted one whose index 1 is that colour in
// every palette row.
inline std::unique_ptr<CModelTexture> MakeTexture(uint16_t colour, bool paletted = false, int32_t side = 8,
                                                  uint32_t levels = 1) {
    auto t = std::make_unique<CModelTexture>();
    if (paletted) {
        t->surface.CreatePaletted(side, side, Format(kP8), 256, 35, Format(kR5G6B5));
        auto *palette = reinterpret_cast<uint16_t *>(t->surface.palette.data);
        for (int i = 0; i < 256 * 35; ++i)
            palette[i] = colour;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                t->surface.Row(y)[x] = 1;
    } else {
        t->surface.Create(side, side, Format(kR5G6B5), 0, levels);
        uint8_t *p = t->surface.data;
        // Level n of a chain is filled with colour + n so that a draw tells which level it read.
        int32_t s = side;
        for (uint32_t level = 0; level < levels; ++level) {
            auto *texels = reinterpret_cast<uint16_t *>(p);
            for (int32_t i = 0; i < s * s; ++i)
                texels[i] = static_cast<uint16_t>(colour + level);
            p += static_cast<size_t>(s) * s * 2;
            s /= 2;
        }
    }
    return t;
}

// A 565 target and a z32 buffer, the portable class, drawing begun.
struct RasterSetup {
    RasterSetup() {
        SpanGlobals = SpanGlobalsRecord{};
        vertexCursor = screenVertices;
        target.Create(kSize, kSize, Format(kR5G6B5));
        target.Lock(0);
        z.Create(kSize, kSize, Format(kZ32));
        z.Lock(0);
        rasterizer.SetCpuClass(0);
        rasterizer.SetTarget(&target);
        rasterizer.SetZBuffer(&z);
        rasterizer.SetClipRect(CIntRect(0, 0, kSize - 1, kSize - 1));
        rasterizer.BeginDraw();
    }
    ~RasterSetup() { rasterizer.EndDraw(); }
    // Portable transform and spans, whatever the machine.
    ForcedFeatures portable{0};
    uint16_t Pixel(int32_t x, int32_t y) { return reinterpret_cast<uint16_t *>(target.Row(y))[x]; }

    CMipSurface target;
    CMipSurface z;
    CSoftRasterizer rasterizer;
};

// The polygons the rasteriser was asked to draw, recorded by a draw routine put in place of the
// selected one.
inline std::vector<std::vector<ScreenVertex>> &Recorded() {
    static std::vector<std::vector<ScreenVertex>> polygons;
    return polygons;
}
inline void RecordPolygon() {
    Recorded().emplace_back(screenVertices, vertexCursor);
}
inline void RecordDraws() {
    Recorded().clear();
    SpanGlobals.drawRoutine = &RecordPolygon;
    SpanGlobals.modeKey &= ~ModeAutoAffine;
}

inline CModelMaterial Material(uint32_t flags, CModelTexture *texture = nullptr) {
    CModelMaterial m;
    m.name = "m";
    m.colourA = ColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m.colourB = ColourRGBA(1.0f, 1.0f, 1.0f, 0.5f);
    m.flags = flags;
    m.texture = texture;
    return m;
}

// A pipeline holding one face (corners 0, 1, 2) placed by hand: view-space positions, their
// projection where not nearer than the near plane, vertex codes and the face code, stage
// coordinates per corner; its cursors stand on the face.
struct OneFace {
    OneFace(const CCameraView &view, const Vec3 (&corners)[3], const Vec2 (&uv)[3]) : pipeline(8, 8, 0) {
        uint8_t faceCode = 0;
        for (int k = 0; k < 3; ++k) {
            ViewSpaceVertex &v = pipeline.viewVertices[k];
            v.x = corners[k].x;
            v.y = corners[k].y;
            v.z = corners[k].z;
            uint8_t code = 0;
            if (v.z < view.nearDist)
                code = CLIP_NEAR;
            else if (v.z > view.farDist)
                code = CLIP_FAR;
            pipeline.vertexCodes[k] = code;
            faceCode |= code;
            if (code != CLIP_NEAR) {
                float p[4];
                view.ProjectVertex(p, corners[k]);
                pipeline.projectedVertices[k] = ProjectedVertex{p[0], p[1], p[2], p[3]};
            }
            coords[k] = uv[k];
            coords2[k] = Vec2(uv[k].u + 10.0f, uv[k].v + 10.0f);
            pipeline.diffuseColours[k] = 0xFF000000u | (k == 0 ? 0xFFFFFFu : 0u);
            pipeline.specularColours[k] = 0x80000000u | (k == 0 ? 0x00FF00u : 0u);
        }
        index[0] = 0;
        index[1] = 1;
        index[2] = 2;
        code = faceCode;
        pipeline.positionCursor = index;
        pipeline.colourCursor = index;
        pipeline.faceCodeCursor = &code;
        pipeline.stageCoords[0] = coords;
        pipeline.stageCoords[1] = coords2;
        pipeline.diffusePointer = pipeline.diffuseColours.Data();
        pipeline.specularPointer = pipeline.specularColours.Data();
    }

    CGeometryPipeline pipeline;
    uint16_t index[3];
    uint8_t code = 0;
    Vec2 coords[3];
    Vec2 coords2[3];
};

} // namespace meshdraw_test

namespace meshdraw_test {

// OneFace with a one-face, one-group mesh around it, for the variants' own face loop.
struct OneFaceMesh : OneFace {
    OneFaceMesh(const CCameraView &view, const Vec3 (&corners)[3], const Vec2 (&uv)[3],
                CModelMaterial *material)
        : OneFace(view, corners, uv) {
        mesh.faceCount = 1;
        mesh.vertexCount = 3;
        for (uint16_t i : index) {
            mesh.indices.PushBack(i);
            mesh.cornerRenderVertex.PushBack(i);
        }
        mesh.materialGroupCount = 1;
        mesh.materialFaceCounts.PushBack(1);
        pipeline.faceCodes[0] = code;
        pipeline.finalFaceCodes = pipeline.faceCodes.Data();
        pipeline.materials = {material, nullptr};
        pipeline.rasterizer = &raster.rasterizer;
        pipeline.drawOptions = &options;
    }
    // Puts the stage cursors back on the face's coordinates.
    void Rewind() {
        pipeline.stageCoords[0] = coords;
        pipeline.stageCoords[1] = coords2;
    }

    CMeshGeometry mesh;
    RasterSetup raster;
    CSoftDrawOptions options;
};

} // namespace meshdraw_test
