// tbotool db png: a model drawn at rest by the software mesh back-end into a PNG picture.
#include "framework/clock.h"
#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "geometry/camera_view.h"
#include "geometry/light.h"
#include "geometry/mesh_object.h"
#include "gfx2d/surface.h"
#include "host/display.h"
#include "host/png.h"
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
#include <vector>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool db png MODEL.db OUT.png [--textures DIR] [--size WxH] [--cpu-features HEX]"
               " [--silhouette]\n",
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
constexpr uint32_t kZ16 = 166;
// Depth only, into 16-bit cells: what the shadow pass draws a caster with.
constexpr uint32_t kDepthOnly16 = 0x806;
constexpr uint32_t kMeshTwoFrames = 0x10;
constexpr uint32_t kMeshLit = 0x20;
// What the scene renderer asks of every mesh: transform, lighting, the occlusion test.
constexpr uint32_t kSceneFlags = 0x6700000;

// A skinned mesh: the per-frame transform, then the same steps as a rigid mesh's.
void DrawSkinned(CGeometryPipeline &pipeline, CCameraView &view, CNamedFrame &named, CBoneFrameList &bones) {
    const CModelMesh &mesh = *named.mesh;
    // The occlusion test is taken out because the tool has no z pyramid to test against.
    uint32_t f = PIPE_DEFORMED | (kSceneFlags & ~uint32_t{PIPE_OCCLUSION_TEST});
    pipeline.TransformMeshPerFrame(view, bones, mesh, f);
    // A CLIP_PLANES bit in clipAnd after the transform means the mesh is not drawn. It is tested
    // again further down, after more pipeline calls and before the costly lighting.
    if ((pipeline.clipAnd & CLIP_PLANES) == 0) {
        pipeline.BindMaterials(mesh, f);
        // The returned bits are added to f so that lighting and drawing see them too.
        f |= pipeline.GenerateTexCoords(view, named.frame, mesh, f);
        if ((pipeline.clipAnd & CLIP_PLANES) == 0) {
            // The pointer and PIPE_DIFFUSE are set together; an unlit mesh gets neither and is
            // drawn without computed light.
            if (mesh.flags & kMeshLit) {
                pipeline.PrepareLights(view, named.frame, mesh, f);
                pipeline.diffusePointer = pipeline.ComputeDiffuse(view, named.frame, mesh, f);
                f |= PIPE_DIFFUSE;
            }
            pipeline.DrawSoftware(view, mesh, f);
        }
    }
    // Reached on every path, also when the mesh was rejected, so that the next mesh starts from an
    // ended one.
    pipeline.EndMesh();
}

// The model as the shadow pass draws a caster seen from its light: faces flat into a 16-bit depth
// map of the picture's size, written as grey levels (cell >> 8), nearer brighter.
int DrawSilhouette(CStaticMeshObject &object, CCameraView &view, const std::string &outPath, int width, int height,
                   uint32_t features) {
    CMipSurface map;
    map.Create(width, height, FormatOf(kZ16));
    map.Lock(0);
    // Nearer faces hold larger cells, so 0 is the farthest value and the background stays black.
    // Filling goes through Row because rows may be wider than the picture.
    for (int y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<uint16_t *>(map.Row(y)), width, uint16_t{0});

    CSoftRasterizer rasterizer;
    rasterizer.SetCpuClass(features);
    // The mode writes depth alone, so there is no colour surface; the map serves as the z-buffer.
    rasterizer.SetTarget(nullptr);
    rasterizer.SetZBuffer(&map);
    // The clip rectangle includes its last column and row, hence the - 1.
    rasterizer.SetClipRect(CIntRect(0, 0, width - 1, height - 1));
    rasterizer.SetMode(kDepthOnly16);
    CGeometryPipeline pipeline(2048, 2048, 0);
    pipeline.rasterizer = &rasterizer;

    // The shadow pass's draw flags for the view's kind, without the z pyramid the tool has not.
    const uint32_t kind = static_cast<uint32_t>(view.Kind() & 6);
    const bool skinned = !object.boneFrames.frames.empty();
    rasterizer.BeginDraw();
    for (CNamedFrame &named : object.meshFrames.frames) {
        if (named.mesh == nullptr)
            continue;
        const CModelMesh &mesh = *named.mesh;
        uint32_t flags = 0;
        if (skinned) {
            // 0x73000 << 8 is 0x7300000, and the rigid case's 0x63000 << 8 is 0x6300000: they
            // differ in 0x1000000. A rigid mesh with kMeshTwoFrames gets that bit as well,
            // together with 0x80000.
            flags = ((kind | 0x73000) << 8) & ~uint32_t{PIPE_OCCLUSION_TEST};
            pipeline.TransformMeshPerFrame(view, object.boneFrames, mesh, flags);
        } else {
            flags = ((kind | 0x63000) << 8) & ~uint32_t{PIPE_OCCLUSION_TEST};
            if (mesh.flags & kMeshTwoFrames)
                flags |= 0x1080000;
            pipeline.TransformMesh(view, named.frame, mesh, flags);
        }
        if ((pipeline.clipAnd & CLIP_PLANES) == 0)
            pipeline.DrawFlat(view, mesh, flags);
        // Called for rejected meshes too, as in DrawSkinned.
        pipeline.EndMesh();
    }
    rasterizer.EndDraw();

    std::printf("faces considered %u drawn %u\n", pipeline.facesConsidered, pipeline.facesDrawn);
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto *cells = reinterpret_cast<const uint16_t *>(map.Row(y));
        uint8_t *out = grey.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            // Keeps the high byte of the cell: depth 1.5 gives 32768 / 1.5 = 21845 and grey 85,
            // depth 3.5 gives 9362 and grey 36.
            out[0] = out[1] = out[2] = static_cast<uint8_t>(cells[x] >> 8);
            out[3] = 0xFF;
        }
    }
    if (!host::WritePngRgba(outPath, grey.data(), width, height, width * 4)) {
        std::fprintf(stderr, "tbotool db png: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

// Loads the model, fits a sphere around it, places the camera from that sphere and draws either
// the lit picture or, through DrawSilhouette, the depth map. Returns 0, or 1 after a message.
int Render(const std::string &modelPath, const std::string &outPath, const std::string &textureDir, int width,
           int height, uint32_t features, bool silhouette) {
    namespace fs = std::filesystem;
    const fs::path model(modelPath);
    // For models/ship.db the folder becomes "models/" and the name "ship"; both prefixes need
    // their closing slash because they are passed on as plain text. Without --textures the
    // pictures are looked for beside the model.
    std::string folder = model.parent_path().string();
    if (!folder.empty())
        folder += "/";
    std::string textures = textureDir.empty() ? folder : textureDir;
    if (!textures.empty() && textures.back() != '/')
        textures += "/";
    const std::string name = model.stem().string();

    // Process-wide settings, made before the object is built and not put back afterwards.
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot("");
    ForceProcessorFeatures(features);
    Software3D = 1;
    ScreenFormat = FormatOf(kR5G6B5);

    CStaticMeshObject object(name.c_str(), 0, 100, nullptr, 0, 0, 0, 0, 1, 0);
    try {
        // False means the file could not be opened; faults found while reading arrive as
        // exceptions.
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
    float radius = 0.0f;
    // Works in two passes, because the radius needs the finished centre: first the mean of the box
    // centres in world space, then the farthest reach of a box from it. Two boxes of radius 1 at x
    // = -2 and x = 2 give centre 0 and radius 2 + 1 = 3.
    const auto fit = [&] {
        centre = Vec3();
        int boxes = 0;
        for (CNamedFrame &named : object.meshFrames.frames) {
            if (named.mesh == nullptr)
                continue;
            CFrameTransform t;
            t.Set(CFrame3D::WorldFrame(), &named.frame, 7);
            centre = centre + t.TransformPoint(named.mesh->box.centre);
            ++boxes;
        }
        // With no mesh the centre stays at its initial value instead of being multiplied by 1 / 0.
        if (boxes > 0)
            centre = centre * (1.0f / static_cast<float>(boxes));
        radius = 0.0f;
        for (CNamedFrame &named : object.meshFrames.frames) {
            if (named.mesh == nullptr)
                continue;
            CFrameTransform t;
            t.Set(CFrame3D::WorldFrame(), &named.frame, 7);
            const Vec3 d = t.TransformPoint(named.mesh->box.centre) - centre;
            // A mirrored frame has a negative scale; its absolute value keeps the box radius from
            // shrinking the sphere.
            radius = std::max(radius, std::sqrt(d.LengthSquared()) + named.mesh->box.radius * std::fabs(t.scale));
        }
        // Written as a negated comparison so that NaN is caught too. The radius is positive from
        // here on, which the division by it below relies on.
        if (!(radius > 0.0f) || !std::isfinite(radius))
            radius = object.size > 0.0f ? object.size : 1.0f;
    };
    fit();
    if (silhouette) {
        // Depth cells hold 32768/z: a model of unit radius seen from 2.5 lies at depths 1.5 to 3.5,
        // whose cells show as grey levels; at its own size it would be black.
        const float s = 1.0f / radius;
        // Mesh and bone roots are scaled alike, since a skinned mesh takes its positions from the
        // bones. The factor multiplies the scale already there: radius 4 and scale 2 give 0.5.
        for (CFrame3D *root : {&object.meshFrames.root, &object.boneFrames.root}) {
            float scale = 1.0f;
            root->GetScale(scale, CFrame3D::WorldFrame());
            root->SetScale(CFrame3D::WorldFrame(), scale * s);
        }
        // Scaling moves the boxes as well as shrinking them, so centre and radius are measured
        // again.
        fit();
    }
    // From 2.5 radii away the sphere reaches from 1.5 to 3.5 radii, inside the near plane at 0.5
    // and the far plane at 4.5.
    const float distance = 2.5f * radius;
    CCameraView view;
    view.projectionKind = kProjectionPerspective;
    view.SetViewportRect(0, height - 1, width - 1, 0);
    view.SetCentre(0.5f * static_cast<float>(width), 0.5f * static_cast<float>(height));
    // Half the shorter side gives a 90 degree view along it. At 256 x 256 the focal scale is 128
    // and the sphere covers about 56 pixels to each side of the middle.
    const float focal = 0.5f * static_cast<float>(std::min(width, height));
    view.SetFocalScales(focal, focal);
    view.SetNear(std::max(distance - 2.0f * radius, 0.01f * distance));
    view.SetFar(distance + 2.0f * radius);
    view.UpdateFrustum();
    // The camera stands on the -z side and, with no rotation, looks along +z at the centre.
    view.frame.SetPosition(CFrame3D::WorldFrame(), centre + Vec3(0, 0, -distance));
    view.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion());

    if (silhouette)
        return DrawSilhouette(object, view, outPath, width, height, features);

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
    // The pipeline is given the light's address, so light is declared before it and outlives it.
    pipeline.AddLight(&light);

    rasterizer.BeginDraw();
    const bool skinned = !object.boneFrames.frames.empty();
    for (CNamedFrame &named : object.meshFrames.frames) {
        if (named.mesh == nullptr)
            continue;
        // RenderMeshSoftware carries a rigid mesh through all its steps in one call; only skinned
        // meshes need DrawSkinned.
        if (skinned)
            DrawSkinned(pipeline, view, named, object.boneFrames);
        else
            pipeline.RenderMeshSoftware(view, named.frame, *named.mesh,
                                        kSceneFlags & ~uint32_t{PIPE_OCCLUSION_TEST}, 0);
    }
    // Faces held back as translucent are drawn after every mesh has been through, and still before
    // EndDraw closes the rasterizer's work.
    pipeline.FlushTranslucentSoftware();
    rasterizer.EndDraw();

    std::printf("faces considered %u drawn %u\n", pipeline.facesConsidered, pipeline.facesDrawn);
    // The pitch counts 16-bit pixels and the writer wants bytes, hence the factor 2.
    if (!host::WritePng565(outPath, reinterpret_cast<const uint16_t *>(target.Row(0)), width, height,
                           target.pitch * 2)) {
        std::fprintf(stderr, "tbotool db png: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// The two paths come first and the options follow in any order; a repeated option overrides the
// earlier one.
int RunDbPng(const std::vector<std::string> &args) {
    if (args.size() < 2)
        return Usage();
    std::string textures;
    int width = 256, height = 256;
    uint32_t features = gProcessorFeatures;
    bool silhouette = false;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--silhouette") {
            silhouette = true;
            continue;
        }
        // Every option other than --silhouette takes a value, so one standing last is an error.
        if (i + 1 >= args.size())
            return Usage();
        const std::string &value = args[++i];
        if (a == "--textures") {
            textures = value;
        } else if (a == "--size") {
            // Both numbers must be read and lie in 1 to 4096, which also bounds the size of the
            // surfaces.
            if (std::sscanf(value.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1 ||
                width > 4096 || height > 4096)
                return Usage();
        } else if (a == "--cpu-features") {
            try {
                // Read in base 16 with or without 0x, so 1F and 0x1F both give 31; text that is no
                // number, or too large a one, throws and ends in the usage message.
                features = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
            } catch (const std::exception &) {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    return Render(args[0], args[1], textures, width, height, features, silhouette);
}

} // namespace tools
