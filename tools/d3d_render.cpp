// The device back-end's test mesh drawn on the reference device, and the log of the calls.
#include "tools/d3d_render.h"

#include "geometry/camera_view.h"
#include "geometry/mesh_object.h"
#include "host/display_device.h"
#include "platform/device_states.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/geometry_pipeline.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace tools {

namespace {

// Direct3D render-state numbers, handed to SetRenderState as they stand.
constexpr uint32_t kFogEnable = 28;
constexpr uint32_t kSpecularEnable = 29;
constexpr uint32_t kFogColour = 34;
// Set in material.flags for the additive, darkening and translucent rows; opaque and alpha-tested
// leave it out.
constexpr uint32_t kTinted = 0x2000000;
// Shared by the view's focal scales and by the corner arithmetic in FillD3DTestMesh; if the two
// differed, the corners would no longer project onto the pixels listed in kCorners.
constexpr float kFocal = 400.0f;

// View-space corners: the quad's four at depth 4, then face 2's three.
struct Corner {
    // sx and sy are screen pixels and z is the view depth; FillD3DTestMesh works the view-space x
    // and y out from them.
    float sx, sy, z;
    uint32_t diffuse, specular;
};
// Two entries carry the special cases: corner 2 is the only one with a highlight colour of 0, and
// corner 6 is the only one in front of the near plane at depth 1.
constexpr Corner kCorners[7] = {
    {200, 150, 4, 0xFFFF0000u, 0xFF000000u},    {600, 150, 4, 0xFF00FF00u, 0xFF000000u},
    {200, 450, 4, 0xFF0000FFu, 0x00000000u},    {600, 450, 4, 0xFFFFFFFFu, 0xFF000000u},
    {50, 200, 4, 0xFFFF0000u, 0xFF000000u},     {150, 400, 4, 0xFF00FF00u, 0xFF000000u},
    {160, 300, 0.5f, 0xFF0000FFu, 0xFF000000u},
};
// Indices into kCorners. The two quad faces share corners 1 and 2, the ends of the diagonal.
constexpr uint16_t kFaces[3][3] = {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}};
// One pair for each face corner in the order of kFaces, not one for each vertex, hence 9 entries
// for 7 vertices. Vertex 1 is used by faces 0 and 1, so its (1, 0) stands at entries 1 and 3.
const Vec2 kCoords[9] = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 0), Vec2(1, 1),
                         Vec2(0, 1), Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};

// Holds a reference until the end of the render.
template <class T> struct Held {
    // The creating calls fill this in through its address. It stays null when a render stops
    // before that call, which is why the destructor tests it.
    T *object = nullptr;
    ~Held() {
        if (object)
            object->Release();
    }
};

// The program's device globals, given back as they were.
struct DeviceScope {
    // The initialisers read the globals at construction, so a scope has to exist before they are
    // changed. CurrentDevice is later pointed at a local of RenderD3DTestMesh and would dangle
    // after the return without the destructor.
    host::D3DDeviceObject *device = D3DDevice;
    CDirect3DDeviceInfo *info = CurrentDevice;
    ~DeviceScope() {
        D3DDevice = device;
        CurrentDevice = info;
    }
};

// Makes the 4 x 4 texture in system memory, 32 bits a pixel with alpha in the top byte. The caller
// owns the returned reference; null means the surface could not be created.
host::DDSurfaceObject *MakeTexture(host::DDrawObject &ddraw) {
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT | host::DDSD_PIXELFORMAT;
    desc.width = desc.height = 4;
    desc.caps = host::DDSCAPS_TEXTURE | host::DDSCAPS_SYSTEMMEMORY;
    desc.pixelFormat.flags = host::DDPF_RGB | host::DDPF_ALPHAPIXELS;
    desc.pixelFormat.bitCount = 32;
    desc.pixelFormat.redMask = 0xFF0000;
    desc.pixelFormat.greenMask = 0xFF00;
    desc.pixelFormat.blueMask = 0xFF;
    desc.pixelFormat.alphaMask = 0xFF000000u;
    host::DDSurfaceObject *surface = nullptr;
    if (ddraw.CreateSurface(desc, &surface) != host::DD_OK)
        return nullptr;
    host::DDSURFACEDESC2 locked;
    if (surface->Lock(&locked, 0) == host::DD_OK) {
        // A row is 4 pixels of 4 bytes, so 16 bytes are set, but the step between rows is the
        // pitch, which may be larger. Bytes of 0xFF give white with full alpha.
        for (uint32_t y = 0; y < 4; ++y)
            std::memset(static_cast<uint8_t *>(locked.surface) + y * locked.pitch, 0xFF, 16);
        surface->Unlock();
    }
    return surface;
}

} // namespace

// The match is exact and case-sensitive. An unknown name returns false and leaves material as the
// caller had it.
bool ParseD3DTestMaterial(const std::string &text, D3DTestMaterial &material) {
    static const struct {
        const char *name;
        D3DTestMaterial value;
    } kNames[] = {{"opaque", D3DTestMaterial::Opaque},           {"alpha", D3DTestMaterial::AlphaTested},
                  {"additive", D3DTestMaterial::Additive},       {"darkening", D3DTestMaterial::Darkening},
                  {"translucent", D3DTestMaterial::Translucent}, {"none", D3DTestMaterial::None},
                  {"untextured", D3DTestMaterial::Untextured}};
    for (const auto &n : kNames)
        if (text == n.name) {
            material = n.value;
            return true;
        }
    return false;
}

// The mesh's lists are appended to, so a second call on the same mesh would leave stale entries in
// front. The pipeline afterwards points into its own colour arrays and into the constant kCoords,
// so nothing here needs to be kept alive by the caller.
void FillD3DTestMesh(CGeometryPipeline &pipeline, CMeshGeometry &mesh, CCameraView &view) {
    view.projectionKind = kProjectionPerspective;
    // The edges are the last pixels, 799 and 599, not the sizes.
    view.SetViewportRect(0, D3DRenderResult::kHeight - 1, D3DRenderResult::kWidth - 1, 0);
    view.SetCentre(400.0f, 300.0f);
    view.SetFocalScales(kFocal, kFocal);
    view.SetNear(1.0f);
    view.SetFar(100.0f);
    view.UpdateFrustum();

    for (uint16_t i = 0; i < 7; ++i) {
        const Corner &c = kCorners[i];
        ViewSpaceVertex &v = pipeline.viewVertices[i];
        // The projection run backwards: corner 0 at pixel (200, 150) and depth 4 gives x = (200 -
        // 400) * 4 / 400 = -2 and y = (150 - 300) * 4 / 400 = -1.5. ProjectVertex then has to
        // bring it back to the same pixel.
        v.x = (c.sx - 400.0f) * c.z / kFocal;
        v.y = (c.sy - 300.0f) * c.z / kFocal;
        v.z = c.z;
        // Only the near plane is tested, because the corners lie inside the other limits by
        // construction. Corner 6, at depth 0.5 against 1, gets CLIP_NEAR and no projected vertex;
        // its slot in projectedVertices is not written here.
        const bool nearer = v.z < view.nearDist;
        pipeline.vertexCodes[i] = nearer ? CLIP_NEAR : 0;
        if (!nearer) {
            float p[4];
            view.ProjectVertex(p, Vec3(v.x, v.y, v.z));
            pipeline.projectedVertices[i] = ProjectedVertex{p[0], p[1], p[2], p[3]};
        }
        pipeline.diffuseColours[i] = c.diffuse;
        pipeline.specularColours[i] = c.specular;
    }
    pipeline.diffusePointer = pipeline.diffuseColours.Data();
    pipeline.specularPointer = pipeline.specularColours.Data();
    mesh.faceCount = 3;
    mesh.vertexCount = 7;
    for (int f = 0; f < 3; ++f) {
        uint8_t code = 0;
        for (uint16_t i : kFaces[f]) {
            mesh.indices.PushBack(i);
            // The render vertex equals the mesh vertex, so no corner is split off with attributes
            // of its own.
            mesh.cornerRenderVertex.PushBack(i);
            // The codes are combined with OR, so one corner outside marks the whole face: face 2
            // takes CLIP_NEAR from corner 6, while faces 0 and 1 stay 0.
            code |= pipeline.vertexCodes[i];
        }
        pipeline.faceCodes[f] = code;
    }
    pipeline.finalFaceCodes = pipeline.faceCodes.Data();
    mesh.materialGroupCount = 1;
    // The single group covers the three faces, so this has to change together with faceCount.
    mesh.materialFaceCounts.PushBack(3);
    pipeline.stageCoords[0] = kCoords;
    pipeline.stageCoords[1] = kCoords;
}

// Builds a device with its surfaces, clears them, prepares render state and material, draws the
// mesh and copies out pixels and calls. Result is filled only at the end, so a failed set-up
// leaves it untouched and sets error.
bool RenderD3DTestMesh(const D3DRenderOptions &options, D3DRenderResult &result, std::string &error) {
    // Declared first and so destroyed last: the globals are put back after the device objects
    // below have been released.
    DeviceScope scope;
    host::ResetDisplayDevice();
    Held<host::DDrawObject> ddraw;
    Held<host::DDSurfaceObject> target, depth, textureSurface;
    Held<host::D3DObject> d3d;
    Held<host::D3DDeviceObject> device;
    Held<host::D3DViewportObject> viewport;
    Held<host::D3DTextureObject> texture;
    if (host::DirectDrawCreate(nullptr, &ddraw.object) != host::DD_OK) {
        error = "no display driver";
        return false;
    }
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT;
    desc.width = D3DRenderResult::kWidth;
    desc.height = D3DRenderResult::kHeight;
    desc.caps = host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_3DDEVICE;
    host::DDSURFACEDESC2 z;
    z.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT | host::DDSD_PIXELFORMAT;
    z.width = D3DRenderResult::kWidth;
    z.height = D3DRenderResult::kHeight;
    z.pixelFormat.flags = host::DDPF_ZBUFFER;
    z.pixelFormat.bitCount = 16;
    // A DirectDraw pixel format keeps the depth mask in the same field as the green mask, so this
    // names all 16 bits as depth.
    z.pixelFormat.greenMask = 0xFFFF;
    z.caps = host::DDSCAPS_ZBUFFER;
    // The chain stops at the first failure, and the Held objects release whatever exists by then.
    // The depth surface is attached before CreateDevice because a Direct3D device takes its depth
    // buffer from the target it is created on.
    if (ddraw.object->CreateSurface(desc, &target.object) != host::DD_OK ||
        ddraw.object->CreateSurface(z, &depth.object) != host::DD_OK ||
        target.object->AddAttachedSurface(depth.object) != host::DD_OK ||
        ddraw.object->QueryDirect3D(&d3d.object) != host::DD_OK ||
        d3d.object->CreateDevice(host::kHalDeviceGuid, target.object, &device.object) != host::DD_OK ||
        d3d.object->CreateViewport(&viewport.object) != host::DD_OK ||
        device.object->AddViewport(viewport.object) != host::DD_OK) {
        error = "the reference 3D device could not be made";
        return false;
    }
    textureSurface.object = MakeTexture(*ddraw.object);
    if (!textureSurface.object || textureSurface.object->QueryTexture(&texture.object) != host::DD_OK) {
        error = "the test texture could not be made";
        return false;
    }
    const host::D3DRECT all{0, 0, D3DRenderResult::kWidth, D3DRenderResult::kHeight};
    // Depth 1.0 is the far end of the Direct3D range, so the first face drawn at a pixel is not
    // hidden by the cleared buffer.
    viewport.object->Clear2(1, &all, host::D3DCLEAR_TARGET | host::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

    // The render state as the scene makes it, from the capabilities the host's device reports.
    CDirect3DDeviceInfo info;
    const host::DisplayDeviceConfig config = host::DefaultDisplayDeviceConfig();
    // Uses the first device of the first driver; when either list is empty or there is no hardware
    // description, info keeps its default capabilities.
    if (!config.drivers.empty() && !config.drivers[0].devices.empty() &&
        config.drivers[0].devices[0].hardware)
        info.hardware = *config.drivers[0].devices[0].hardware;
    // Both globals are set before the render state is made and initialised, as it is to be built
    // for this device.
    CurrentDevice = &info;
    D3DDevice = device.object;
    CD3DRenderState state;
    state.Init(0);
    state.modulateByVertexColour = 1;
    state.depthTestWanted = 1;
    CD3DTriangleBatch batch;

    CCameraView view;
    // Room for 8 vertices and 8 faces, enough for the mesh's 7 and 3.
    CGeometryPipeline pipeline(8, 8, 0);
    CMeshGeometry mesh;
    FillD3DTestMesh(pipeline, mesh, view);
    pipeline.batch = &batch;
    pipeline.renderState = &state;

    CModelTexture modelTexture;
    // The pointer is lent; the reference stays with the Held texture.
    modelTexture.hardware.texture = texture.object;
    modelTexture.hardware.format.alphaMask = 0xFF000000u;
    modelTexture.hardware.format.bitCount = 32;
    CModelMaterial material;
    material.colourA = ColourRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    material.texture = &modelTexture;
    // Opaque keeps the material's default flags. Untextured and None both drop the texture here
    // and part only below, where None hands the pipeline no material at all.
    switch (options.material) {
    case D3DTestMaterial::Opaque:
        break;
    case D3DTestMaterial::AlphaTested:
        material.flags = 0x1;
        break;
    case D3DTestMaterial::Additive:
        material.flags = 0x2 | kTinted;
        break;
    case D3DTestMaterial::Darkening:
        material.flags = 0x4 | kTinted;
        break;
    case D3DTestMaterial::Translucent:
        material.flags = kTinted;
        break;
    case D3DTestMaterial::Untextured:
    case D3DTestMaterial::None:
        material.texture = nullptr;
        break;
    }
    pipeline.materials = {options.material == D3DTestMaterial::None ? nullptr : &material, nullptr};

    // These states are set before firstCall is taken, so they affect the picture but do not appear
    // in result.calls.
    if (options.specular)
        device.object->SetRenderState(kSpecularEnable, 1);
    if (options.fog) {
        // The mask drops the top byte: 0xFF123456 is set as 0x123456.
        device.object->SetRenderState(kFogColour, options.fogColour & 0xFFFFFF);
        device.object->SetRenderState(kFogEnable, 1);
    }
    // A count rather than an iterator, since the list grows during the draw and an iterator into
    // it could become invalid.
    const size_t firstCall = device.object->Calls().size();
    device.object->BeginScene();
    pipeline.DrawDirect3D(view, mesh, options.key, 0);
    // The flush draws what the mesh call held back, and it must come before EndScene because
    // Direct3D takes primitives only inside a scene.
    pipeline.FlushTranslucentD3D();
    device.object->EndScene();

    // A null name would be undefined behaviour for std::string, so it becomes empty text.
    result.variant = pipeline.d3dVariant ? pipeline.d3dVariant : "";
    result.calls.assign(device.object->Calls().begin() + static_cast<std::ptrdiff_t>(firstCall),
                        device.object->Calls().end());
    result.pixels.assign(static_cast<size_t>(D3DRenderResult::kWidth) * D3DRenderResult::kHeight, 0);
    // Copied row by row because the surface's pitch may exceed the 800 * 2 = 1600 bytes of a row,
    // while result.pixels has no gaps.
    for (int32_t y = 0; y < D3DRenderResult::kHeight; ++y)
        std::memcpy(&result.pixels[static_cast<size_t>(y) * D3DRenderResult::kWidth],
                    target.object->Pixels() + static_cast<size_t>(y) * target.object->PitchBytes(),
                    D3DRenderResult::kWidth * 2);
    // The lent pointer is taken back before modelTexture is destroyed, leaving the release to the
    // Held texture.
    modelTexture.hardware.texture = nullptr;
    return true;
}

// Each kind prints only the fields that carry meaning for it, so that logs of two runs can be
// compared as text. Nine significant digits tell any two different floats apart, and the longest
// vertex line stays well within the 256 characters.
std::string FormatD3DCallLog(const D3DRenderResult &result) {
    std::string log = "variant " + result.variant + "\n";
    char line[256];
    for (const host::Device3DCall &call : result.calls) {
        log += call.kind;
        if (call.kind == "SetRenderState") {
            std::snprintf(line, sizeof line, " %" PRIu64 " %" PRIu64, call.a, call.b);
        } else if (call.kind == "SetTextureStageState") {
            std::snprintf(line, sizeof line, " %" PRIu64 " %" PRIu64 " %" PRIu64, call.a, call.b, call.c);
        } else if (call.kind == "SetTexture") {
            // The texture's address means nothing outside the run: 1 for a texture, 0 for none.
            std::snprintf(line, sizeof line, " %" PRIu64 " %d", call.a, call.b ? 1 : 0);
        } else if (call.kind == "DrawPrimitive") {
            std::snprintf(line, sizeof line, " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64, call.a, call.b,
                          call.c, call.flags);
        } else {
            // The buffer is reused, so without this a call with no numbers would repeat those of
            // the call before it.
            line[0] = 0;
        }
        log += line;
        log += '\n';
        for (const host::TLVertex &v : call.vertices) {
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g %.9g %08X %08X %.9g %.9g %.9g %.9g\n", v.x,
                          v.y, v.z, v.rhw, v.diffuse, v.specular, v.tu0, v.tv0, v.tu1, v.tv1);
            log += line;
        }
    }
    return log;
}

} // namespace tools
