// The device mesh back-end alone: a mesh of 2,048 small faces covering the 800 x 600 screen drawn
// through DrawDirect3D with each of the twelve variant keys, on a device that keeps no record and
// has no target, so that only the variant, the batch and the set-up are timed. Unclipped faces
// (every corner at depth 5) and clipped faces (one corner of each nearer than the near plane,
// with colour and coordinate interpolation) are reported apart. Counters: million faces per
// second; x_batch_copy, the ratio to a memcpy of the batch vertices the run writes (40 bytes
// each), measured in the same run (target at most 25 for unclipped faces); and the ratio to the
// warm frame copy (bench/bench_clock.h). Beside them, for reference and with no target: the
// software back-end on the same mesh (variant and spans, key 1, textured, depth tested) and the
// reference device drawing the mesh's 480,000 pixels (million pixels per second).
#include "bench/bench_clock.h"
#include "geometry/camera_view.h"
#include "geometry/mesh_object.h"
#include "gfx2d/surface.h"
#include "host/device3d.h"
#include "host/display_device.h"
#include "meshdraw/software/soft_draw_options.h"
#include "platform/directx_state.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/geometry_pipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kColumns = 32;
constexpr int kRows = 32;
constexpr uint32_t kFaces = 2 * kColumns * kRows;
constexpr float kFocal = 400.0f;
constexpr uint32_t kKeys[12] = {0x0,     0x1,     0x3,     0x20000, 0x20001, 0x20003,
                                0x40000, 0x40001, 0x40003, 0x60000, 0x60001, 0x60003};

// The mesh's faces in the pipeline's arrays: three vertices of their own per face, colours and
// both coordinate sets per corner; with `clipped`, the first corner of each face at depth 0.5.
struct Mesh {
    explicit Mesh(bool clipped) : pipeline(3 * kFaces, kFaces, 0), coords(3 * kFaces) {
        view.projectionKind = kProjectionPerspective;
        view.SetViewportRect(0, kHeight - 1, kWidth - 1, 0);
        view.SetCentre(400.0f, 300.0f);
        view.SetFocalScales(kFocal, kFocal);
        view.SetNear(1.0f);
        view.SetFar(100.0f);
        view.UpdateFrustum();
        const float cw = float(kWidth) / kColumns, ch = float(kHeight) / kRows;
        uint16_t v = 0;
        uint32_t f = 0;
        auto corner = [&](float sx, float sy, float z, Vec2 uv) {
            pipeline.viewVertices[v] =
                ViewSpaceVertex{(sx - 400.0f) * 5.0f / kFocal, (sy - 300.0f) * 5.0f / kFocal, z, 0.0f};
            const uint8_t code = z < view.nearDist ? CLIP_NEAR : 0;
            pipeline.vertexCodes[v] = code;
            if (!code) {
                float p[4];
                const ViewSpaceVertex &w = pipeline.viewVertices[v];
                view.ProjectVertex(p, Vec3(w.x, w.y, w.z));
                pipeline.projectedVertices[v] = ProjectedVertex{p[0], p[1], p[2], p[3]};
            }
            pipeline.diffuseColours[v] = 0xFF000000u | (v * 2654435761u >> 8);
            pipeline.specularColours[v] = 0x80000000u | (v * 40503u & 0xFFFFFF);
            coords[v] = uv;
            mesh.indices.PushBack(v);
            mesh.cornerRenderVertex.PushBack(v);
            ++v;
            return code;
        };
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const float x0 = c * cw, y0 = r * ch, x1 = x0 + cw, y1 = y0 + ch;
                const float zNear = clipped ? 0.5f : 5.0f;
                uint8_t code = corner(x0, y0, zNear, Vec2(0, 0));
                code |= corner(x1, y0, 5.0f, Vec2(1, 0));
                code |= corner(x0, y1, 5.0f, Vec2(0, 1));
                pipeline.faceCodes[f++] = code;
                code = corner(x1, y0, zNear, Vec2(1, 0));
                code |= corner(x1, y1, 5.0f, Vec2(1, 1));
                code |= corner(x0, y1, 5.0f, Vec2(0, 1));
                pipeline.faceCodes[f++] = code;
            }
        pipeline.finalFaceCodes = pipeline.faceCodes.Data();
        pipeline.diffusePointer = pipeline.diffuseColours.Data();
        pipeline.specularPointer = pipeline.specularColours.Data();
        mesh.faceCount = kFaces;
        mesh.vertexCount = 3 * kFaces;
        mesh.materialGroupCount = 1;
        mesh.materialFaceCounts.PushBack(static_cast<uint16_t>(kFaces));
        texture.surface.Create(64, 64, CPixelFormat::FromCode(138));
        auto *texels = reinterpret_cast<uint16_t *>(texture.surface.data);
        for (int i = 0; i < 64 * 64; ++i)
            texels[i] = static_cast<uint16_t>((i * 2654435761u) >> 16) | 0x0821;
        material.colourA = ColourRGBA(1, 1, 1, 1);
        material.texture = &texture;
        pipeline.materials = {&material, nullptr};
        state.caps = D3DSTATE_READY;
        state.modulateByVertexColour = 1;
        state.depthTestWanted = 1;
        pipeline.batch = &batch;
        pipeline.renderState = &state;
    }
    void Draw(uint32_t key) {
        pipeline.stageCoords[0] = coords.data();
        pipeline.stageCoords[1] = coords.data();
        pipeline.DrawDirect3D(view, mesh, key, 0);
    }

    CGeometryPipeline pipeline;
    std::vector<Vec2> coords;
    CCameraView view;
    CMeshGeometry mesh;
    CModelTexture texture;
    CModelMaterial material;
    CD3DRenderState state;
    CD3DTriangleBatch batch;
};

// The program's device for the benchmark's life, given back at the end.
struct DeviceScope {
    explicit DeviceScope(host::D3DDeviceObject *device) { D3DDevice = device; }
    ~DeviceScope() { D3DDevice = saved; }
    host::D3DDeviceObject *saved = D3DDevice;
};

// Thread seconds of one memcpy of n bytes between two warm buffers: the median of nine batches.
double CopySeconds(size_t n) {
    std::vector<uint8_t> from(n, 1), to(n);
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) {
        const double begin = ThreadSeconds();
        for (int i = 0; i < 100; ++i) {
            std::memcpy(to.data(), from.data(), n);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        batches.push_back((ThreadSeconds() - begin) / 100);
    }
    std::nth_element(batches.begin(), batches.begin() + 4, batches.end());
    return batches[4];
}

void RunVariant(benchmark::State &state, bool clipped) {
    const uint32_t key = kKeys[state.range(0)];
    // The vertices a draw writes, counted once on a recording device.
    size_t vertices = 0;
    {
        host::D3DDeviceObject counting;
        DeviceScope scope(&counting);
        Mesh mesh(clipped);
        mesh.Draw(key);
        for (const host::Device3DCall &call : counting.Calls())
            vertices += call.vertices.size();
    }
    host::SetDeviceCallRecording(false);
    host::D3DDeviceObject device;
    host::SetDeviceCallRecording(true);
    DeviceScope scope(&device);
    Mesh mesh(clipped);
    mesh.Draw(key);
    const double unit = WarmFrameCopySeconds();
    const double copy = CopySeconds(vertices * sizeof(host::TLVertex));
    double seconds = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        mesh.Draw(key);
        seconds += ThreadSeconds() - begin;
        ++runs;
    }
    const double perRun = seconds / static_cast<double>(runs);
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["x_batch_copy"] = perRun / copy;
    state.counters["Mfaces_per_s"] = kFaces / perRun * 1e-6;
    state.counters["vertices"] = static_cast<double>(vertices);
    state.SetLabel(mesh.pipeline.d3dVariant ? mesh.pipeline.d3dVariant : "");
}

void BM_D3DVariantUnclipped(benchmark::State &state) {
    RunVariant(state, false);
}
void BM_D3DVariantClipped(benchmark::State &state) {
    RunVariant(state, true);
}
BENCHMARK(BM_D3DVariantUnclipped)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_D3DVariantClipped)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);

// The software back-end's variant of key 1 on the same unclipped mesh, spans included.
void BM_SoftwareSameMesh(benchmark::State &state) {
    Mesh mesh(false);
    CMipSurface target, z;
    target.Create(kWidth, kHeight, CPixelFormat::FromCode(138));
    target.Lock(0);
    z.Create(kWidth, kHeight, CPixelFormat::FromCode(168));
    z.Lock(0);
    CSoftRasterizer rasterizer;
    rasterizer.SetCpuClass(gProcessorFeatures);
    rasterizer.SetTarget(&target);
    rasterizer.SetZBuffer(&z);
    rasterizer.SetClipRect(CIntRect(0, 0, kWidth - 1, kHeight - 1));
    CSoftDrawOptions options;
    options.depthTest = 1;
    mesh.pipeline.rasterizer = &rasterizer;
    mesh.pipeline.drawOptions = &options;
    auto draw = [&] {
        mesh.pipeline.stageCoords[0] = mesh.coords.data();
        rasterizer.BeginDraw();
        mesh.pipeline.DrawSoftware(mesh.view, mesh.mesh, 1);
        rasterizer.EndDraw();
    };
    draw();
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        draw();
        seconds += ThreadSeconds() - begin;
        ++runs;
    }
    const double perRun = seconds / static_cast<double>(runs);
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["Mfaces_per_s"] = kFaces / perRun * 1e-6;
}
BENCHMARK(BM_SoftwareSameMesh)->Unit(benchmark::kMicrosecond);

// The reference device drawing the mesh (key 1, modulated texture, depth tested) into an 800 x 600
// target: a reference, not a renderer to tune.
void BM_ReferenceDeviceDrawsTheMesh(benchmark::State &state) {
    host::ResetDisplayDevice();
    host::DDrawObject *ddraw = nullptr;
    host::DDSurfaceObject *target = nullptr, *depth = nullptr;
    host::D3DObject *d3d = nullptr;
    host::D3DDeviceObject *device = nullptr;
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.caps = host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_3DDEVICE;
    host::DDSURFACEDESC2 zdesc;
    zdesc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT | host::DDSD_PIXELFORMAT;
    zdesc.width = kWidth;
    zdesc.height = kHeight;
    zdesc.pixelFormat.flags = host::DDPF_ZBUFFER;
    zdesc.pixelFormat.bitCount = 16;
    zdesc.pixelFormat.greenMask = 0xFFFF;
    zdesc.caps = host::DDSCAPS_ZBUFFER;
    host::SetDeviceCallRecording(false);
    const bool made = host::DirectDrawCreate(nullptr, &ddraw) == host::DD_OK &&
                      ddraw->CreateSurface(desc, &target) == host::DD_OK &&
                      ddraw->CreateSurface(zdesc, &depth) == host::DD_OK &&
                      target->AddAttachedSurface(depth) == host::DD_OK &&
                      ddraw->QueryDirect3D(&d3d) == host::DD_OK &&
                      d3d->CreateDevice(host::kHalDeviceGuid, target, &device) == host::DD_OK;
    host::SetDeviceCallRecording(true);
    if (!made) {
        state.SkipWithError("the reference device could not be made");
        return;
    }
    {
        DeviceScope scope(device);
        Mesh mesh(false);
        mesh.state.Init(0);
        mesh.state.modulateByVertexColour = 1;
        mesh.state.depthTestWanted = 1;
        // Depth LESSEQUAL against a cleared buffer at each run: every pixel is written.
        auto draw = [&] {
            std::memset(depth->MutablePixels(), 0xFF, size_t(depth->PitchBytes()) * kHeight);
            mesh.Draw(1);
        };
        draw();
        const double unit = WarmFrameCopySeconds();
        double seconds = 0.0;
        int64_t runs = 0;
        for (auto _ : state) {
            const double begin = ThreadSeconds();
            draw();
            seconds += ThreadSeconds() - begin;
            ++runs;
        }
        const double perRun = seconds / static_cast<double>(runs);
        ReportWarmCopyRatio(state, perRun, unit);
        state.counters["Mpixels_per_s"] = double(kWidth) * kHeight / perRun * 1e-6;
    }
    device->Release();
    d3d->Release();
    depth->Release();
    target->Release();
    ddraw->Release();
}
BENCHMARK(BM_ReferenceDeviceDrawsTheMesh)->Unit(benchmark::kMillisecond);

} // namespace
