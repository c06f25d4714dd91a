// tbotool db png: a model drawn at rest by the software mesh back-end into a PNG picture.
#include "framework/clock.h"
#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "geometry/camera_view.h"
#include "geometry/light.h"
#include "geometry/mesh_object.h"
#include "gfx2d/surface.h"
#include "host/display.h"
#include "meshdraw/software/soft_draw_options.h"
#include "platform/display_format.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/geometry_pipeline.h"
#include "tools/commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool db png MODEL.db OUT.png [--textures DIR] [--size WxH] [--cpu-features HEX]\n",
               stderr);
    return 64;
}

CPixelFormat FormatOf(uint32_t code) {
    CPixelFormat f;
    f.SetFromCode(code);
    return f;
}

constexpr uint32_t kR5G6B5 = 138;
constexpr uint32_t kZ32 = 168;
constexpr uint32_t kMeshTwoFrames = 0x10;
constexpr uint32_t kMeshLit = 0x20;
// What the scene renderer asks of every mesh: transform, lighting, the occlusion test.
constexpr uint32_t kSceneFlags = 0x6700000;

// A skinned mesh: the per-frame transform, then the same steps as a rigid mesh's.
void DrawSkinned(CGeometryPipeline &pipeline, CCameraView &view, CNamedFrame &named, CBoneFrameList &bones) {
    const CModelMesh &mesh = *named.mesh;
    uint32_t f = PIPE_DEFORMED | (kSceneFlags & ~uint32_t{PIPE_OCCLUSION_TEST});
    pipeline.TransformMeshPerFrame(view, bones, mesh, f);
    if ((pipeline.clipAnd & CLIP_PLANES) == 0) {
        pipeline.BindMaterials(mesh, f);
        f |= pipeline.GenerateTexCoords(view, named.frame, mesh, f);
        if ((pipeline.clipAnd & CLIP_PLANES) == 0) {
            if (mesh.flags & kMeshLit) {
                pipeline.PrepareLights(view, named.frame, mesh, f);
                pipeline.diffusePointer = pipeline.ComputeDiffuse(view, named.frame, mesh, f);
                f |= PIPE_DIFFUSE;
            }
            pipeline.DrawSoftware(view, mesh, f);
        }
    }
    pipeline.EndMesh();
}

int Render(const std::string &modelPath, const std::string &outPath, const std::string &textureDir, int width,
           int height, uint32_t features) {
    namespace fs = std::filesystem;
    const fs::path model(modelPath);
    std::string folder = model.parent_path().string();
    if (!folder.empty())
        folder += "/";
    std::string textures = textureDir.empty() ? folder : textureDir;
    if (!textures.empty() && textures.back() != '/')
        textures += "/";
    const std::string name = model.stem().string();

    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot("");
    ForceProcessorFeatures(features);
    Software3D = 1;
    ScreenFormat = FormatOf(kR5G6B5);

    CStaticMeshObject object(name.c_str(), 0, 100, nullptr, 0, 0, 0, 0, 1, 0);
    try {
        if (!object.BuildFromDb(folder.c_str(), textures.c_str())) {
            std::fprintf(stderr, "tbotool db png: cannot open %s\n", modelPath.c_str());
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool db png: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }

    CMipSurface target;
    target.Create(width, height, FormatOf(kR5G6B5));
    target.Lock(0);
    CMipSurface z;
    z.Create(width, height, FormatOf(kZ32));
    z.Lock(0);

    // Aimed at the middle of the meshes' boxes, far enough for the sphere around them to fit.
    Vec3 centre;
    int boxes = 0;
    for (CNamedFrame &named : object.meshFrames.frames) {
        if (named.mesh == nullptr)
            continue;
        CFrameTransform t;
        t.Set(CFrame3D::WorldFrame(), &named.frame, 7);
        centre = centre + t.TransformPoint(named.mesh->box.centre);
        ++boxes;
    }
    if (boxes > 0)
        centre = centre * (1.0f / static_cast<float>(boxes));
    float radius = 0.0f;
    for (CNamedFrame &named : object.meshFrames.frames) {
        if (named.mesh == nullptr)
            continue;
        CFrameTransform t;
        t.Set(CFrame3D::WorldFrame(), &named.frame, 7);
        const Vec3 d = t.TransformPoint(named.mesh->box.centre) - centre;
        radius = std::max(radius, std::sqrt(d.LengthSquared()) + named.mesh->box.radius * std::fabs(t.scale));
    }
    if (!(radius > 0.0f) || !std::isfinite(radius))
        radius = object.size > 0.0f ? object.size : 1.0f;
    const float distance = 2.5f * radius;
    CCameraView view;
    view.projectionKind = kProjectionPerspective;
    view.SetViewportRect(0, height - 1, width - 1, 0);
    view.SetCentre(0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height));
    const float focal = 0.5f * static_cast<float>(std::min(width, height));
    view.SetFocalScales(focal, focal);
    view.SetNear(std::max(distance - 2.0f * radius, 0.01f * distance));
    view.SetFar(distance + 2.0f * radius);
    view.UpdateFrustum();
    view.frame.SetPosition(CFrame3D::WorldFrame(), centre + Vec3(0, 0, -distance));
    view.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion());

    GLightDesc light;
    light.flags = LIGHT_DIRECTIONAL;
    light.colour2 = ColourRGBA(1, 1, 1, 1);
    light.frame.SetPosition(CFrame3D::WorldFrame(), centre + Vec3(0, 0, -distance));

    CSoftRasterizer rasterizer;
    rasterizer.SetCpuClass(features);
    rasterizer.SetTarget(&target);
    rasterizer.SetZBuffer(&z);
    rasterizer.SetClipRect(CIntRect(0, 0, width - 1, height - 1));
    CSoftDrawOptions options;
    options.gouraud = 1;
    options.depthTest = 1;
    CGeometryPipeline pipeline(2048, 2048, 8);
    pipeline.rasterizer = &rasterizer;
    pipeline.drawOptions = &options;
    pipeline.AddLight(&light);

    rasterizer.BeginDraw();
    const bool skinned = !object.boneFrames.frames.empty();
    for (CNamedFrame &named : object.meshFrames.frames) {
        if (named.mesh == nullptr)
            continue;
        if (skinned)
            DrawSkinned(pipeline, view, named, object.boneFrames);
        else
            pipeline.RenderMeshSoftware(view, named.frame, *named.mesh,
                                        kSceneFlags & ~uint32_t{PIPE_OCCLUSION_TEST}, 0);
    }
    pipeline.FlushTranslucentSoftware();
    rasterizer.EndDraw();

    std::printf("faces considered %u drawn %u\n", pipeline.facesConsidered, pipeline.facesDrawn);
    if (!host::WritePng565(outPath, reinterpret_cast<const uint16_t *>(target.Row(0)), width, height,
                           target.pitch * 2)) {
        std::fprintf(stderr, "tbotool db png: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int RunDbPng(const std::vector<std::string> &args) {
    if (args.size() < 2)
        return Usage();
    std::string textures;
    int width = 256, height = 256;
    uint32_t features = gProcessorFeatures;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (i + 1 >= args.size())
            return Usage();
        const std::string &value = args[++i];
        if (a == "--textures") {
            textures = value;
        } else if (a == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
                width > 4096 || height > 4096)
                return Usage();
        } else if (a == "--cpu-features") {
            try {
                features = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
            } catch (const std::exception &) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    return Render(args[0], args[1], textures, width, height, features);
}

} // namespace tools
