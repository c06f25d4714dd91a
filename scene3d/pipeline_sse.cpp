// The SSE form for rigid meshes: four lanes at a time on the mesh's packed blocks (eight vertices
// and four face planes a step), codes spread from the comparison masks through BitSpreadTable.
// The view-space array stays packed (rows x, y, z of four vertices) from the vertex step to the
// projection, which turns only the groups holding a used vertex back into records. Also the
// per-mesh set-up of the three processor paths. A mesh whose blocks cannot be trusted takes the
// record form with the same arithmetic.
#include "scene3d/pipeline_record_path.h"
#include "scene3d/transform_state.h"

#include <emmintrin.h>

void (*gSseStepProbe)() = nullptr;
bool gPipelineWideLanes = true;
bool gPipelineNormalTable = true;

namespace {
using namespace pipeline_path;

WorkArea gWorkSse;
// Whether the view-space array of the current mesh holds packed groups (set by the rigid vertex
// step, cleared by the set-up), so that the projection reads it the way it was written.
bool gSseViewPacked = false;

void Probe() {
    if (gSseStepProbe)
        gSseStepProbe();
}

uint32_t BlockCount(const CMeshGeometry &mesh) {
    return (PipelineVertexCount(mesh) + 7) / 8;
}

uint32_t GroupCount(const CMeshGeometry &mesh) {
    return (PipelineVertexCount(mesh) + 3) / 4;
}

uint64_t Spread(int mask) {
    uint64_t bits;
    std::memcpy(&bits, BitSpreadTable[mask & 0xFF], 8);
    return bits;
}

bool AnyUsed(const uint8_t *codes) {
    return ((codes[0] | codes[1] | codes[2] | codes[3]) & CLIP_USED) != 0;
}

float *ViewFloats(CGeometryPipeline &pipe) {
    return &pipe.viewVertices.Data()->x;
}

float *ProjectedFloats(CGeometryPipeline &pipe) {
    return &pipe.projectedVertices.Data()->sx;
}

// Every 8 vertices: transform, store the packed rows, code the 8 lanes at once.
void PackedTransformCodes(CGeometryPipeline &pipe, const CCameraView &view, const CMeshGeometry &mesh) {
    const WorkArea &w = gWorkSse;
    const __m128 m00 = _mm_set1_ps(w.m[0][0]), m01 = _mm_set1_ps(w.m[0][1]), m02 = _mm_set1_ps(w.m[0][2]);
    const __m128 m10 = _mm_set1_ps(w.m[1][0]), m11 = _mm_set1_ps(w.m[1][1]), m12 = _mm_set1_ps(w.m[1][2]);
    const __m128 m20 = _mm_set1_ps(w.m[2][0]), m21 = _mm_set1_ps(w.m[2][1]), m22 = _mm_set1_ps(w.m[2][2]);
    const __m128 tx = _mm_set1_ps(w.t[0]), ty = _mm_set1_ps(w.t[1]), tz = _mm_set1_ps(w.t[2]);
    const __m128 nearV = _mm_set1_ps(view.nearDist), farV = _mm_set1_ps(view.farDist);
    const __m128 leftV = _mm_set1_ps(view.edgeLeft), rightV = _mm_set1_ps(view.edgeRight);
    const __m128 topV = _mm_set1_ps(view.edgeTop), bottomV = _mm_set1_ps(view.edgeBottom);
    const PositionBlock *blocks = mesh.positionBlocks.Data();
    float *out = ViewFloats(pipe);
    uint8_t *codes = pipe.vertexCodes.Data();
    uint64_t all = ~uint64_t{0}, any = 0;
    const uint32_t count = BlockCount(mesh);
    for (uint32_t b = 0; b < count; ++b) {
        int masks[6] = {};
        for (uint32_t half = 0; half < 2; ++half) {
            const uint32_t g = 2 * b + half;
            _mm_prefetch(reinterpret_cast<const char *>(blocks + g + 2), _MM_HINT_NTA);
            const __m128 x = _mm_load_ps(blocks[g].x), y = _mm_load_ps(blocks[g].y),
                         z = _mm_load_ps(blocks[g].z);
            const __m128 vx = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(m00, x), _mm_mul_ps(m01, y)), _mm_mul_ps(m02, z)), tx);
            const __m128 vy = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(m10, x), _mm_mul_ps(m11, y)), _mm_mul_ps(m12, z)), ty);
            const __m128 vz = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(m20, x), _mm_mul_ps(m21, y)), _mm_mul_ps(m22, z)), tz);
            _mm_store_ps(out + 12 * g, vx);
            _mm_store_ps(out + 12 * g + 4, vy);
            _mm_store_ps(out + 12 * g + 8, vz);
            const int shift = 4 * int(half);
            // Bit order: left, top, right, bottom, near, far. The "does not hold" forms give a
            // value that is not a number the near, left and top bits.
            masks[0] |= _mm_movemask_ps(_mm_cmpnle_ps(_mm_mul_ps(vz, leftV), vx)) << shift;
            masks[1] |= _mm_movemask_ps(_mm_cmpnle_ps(_mm_mul_ps(vz, topV), vy)) << shift;
            masks[2] |= _mm_movemask_ps(_mm_cmpgt_ps(vx, _mm_mul_ps(vz, rightV))) << shift;
            masks[3] |= _mm_movemask_ps(_mm_cmpgt_ps(vy, _mm_mul_ps(vz, bottomV))) << shift;
            masks[4] |= _mm_movemask_ps(_mm_cmpnle_ps(nearV, vz)) << shift;
            masks[5] |= _mm_movemask_ps(_mm_cmpgt_ps(vz, farV)) << shift;
        }
        uint64_t eight = 0;
        for (int bit = 0; bit < 6; ++bit)
            eight |= Spread(masks[bit]) << bit;
        std::memcpy(codes + 8 * b, &eight, 8);
        all &= eight;
        any |= eight;
    }
    uint32_t intersection = 0xFF, onion = 0;
    for (int k = 0; k < 8; ++k) {
        intersection &= uint32_t(all >> (8 * k)) & 0xFF;
        onion |= uint32_t(any >> (8 * k)) & 0xFF;
    }
    pipe.clipAnd = count ? intersection : 0xFF;
    pipe.clipOr = count ? onion : 0;
}

// Rows x, y, z of a packed group into four records, from the last group to the first so that
// groups not yet read stay intact.
void UnpackViewSpace(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    float *data = ViewFloats(pipe);
    const uint8_t *codes = pipe.vertexCodes.Data();
    for (uint32_t g = GroupCount(mesh); g-- > 0;) {
        if (!AnyUsed(codes + 4 * g))
            continue;
        __m128 x = _mm_load_ps(data + 12 * g), y = _mm_load_ps(data + 12 * g + 4),
               z = _mm_load_ps(data + 12 * g + 8);
        __m128 spare = z;
        _MM_TRANSPOSE4_PS(x, y, z, spare);
        _mm_store_ps(data + 16 * g, x);
        _mm_store_ps(data + 16 * g + 4, y);
        _mm_store_ps(data + 16 * g + 8, z);
        _mm_store_ps(data + 16 * g + 12, spare);
    }
}

// Rows sx, sy, depth, 1/z of a group into four records, in place.
void UnpackProjected(CGeometryPipeline &pipe, const CMeshGeometry &mesh) {
    float *data = ProjectedFloats(pipe);
    const uint8_t *codes = pipe.vertexCodes.Data();
    for (uint32_t g = GroupCount(mesh); g-- > 0;) {
        if (!AnyUsed(codes + 4 * g))
            continue;
        float *p = data + 16 * g;
        __m128 a = _mm_load_ps(p), b = _mm_load_ps(p + 4), c = _mm_load_ps(p + 8), d = _mm_load_ps(p + 12);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_store_ps(p, a);
        _mm_store_ps(p + 4, b);
        _mm_store_ps(p + 8, c);
        _mm_store_ps(p + 12, d);
    }
}

void StorePackedProjection(float *out, __m128 x, __m128 y, __m128 rw, const CCameraView &view) {
    _mm_store_ps(out, _mm_add_ps(_mm_mul_ps(x, rw), _mm_set1_ps(view.centreX)));
    _mm_store_ps(out + 4, _mm_add_ps(_mm_mul_ps(y, rw), _mm_set1_ps(view.centreY)));
    _mm_store_ps(out + 8, _mm_sub_ps(_mm_set1_ps(view.depthA), _mm_mul_ps(_mm_set1_ps(view.depthB), rw)));
    _mm_store_ps(out + 12, rw);
}

// A mesh wholly inside the view: the groups of four holding a used vertex transformed and
// projected in packed form, the view-space array left as it was.
void FusedPackedProjection(CGeometryPipeline &pipe, const CCameraView &view, const CMeshGeometry &mesh) {
    const WorkArea &w = gWorkSse;
    const float fx = view.focalX, fy = view.focalY;
    const __m128 m00 = _mm_set1_ps(w.m[0][0] * fx), m01 = _mm_set1_ps(w.m[0][1] * fx),
                 m02 = _mm_set1_ps(w.m[0][2] * fx), tx = _mm_set1_ps(w.t[0] * fx);
    const __m128 m10 = _mm_set1_ps(w.m[1][0] * fy), m11 = _mm_set1_ps(w.m[1][1] * fy),
                 m12 = _mm_set1_ps(w.m[1][2] * fy), ty = _mm_set1_ps(w.t[1] * fy);
    const __m128 m20 = _mm_set1_ps(w.m[2][0]), m21 = _mm_set1_ps(w.m[2][1]), m22 = _mm_set1_ps(w.m[2][2]);
    const __m128 tz = _mm_set1_ps(w.t[2]);
    const PositionBlock *blocks = mesh.positionBlocks.Data();
    float *out = ProjectedFloats(pipe);
    const uint8_t *codes = pipe.vertexCodes.Data();
    const uint32_t groups = GroupCount(mesh);
    for (uint32_t g = 0; g < groups; ++g) {
        // Groups without a used vertex keep their records as they were.
        if (!AnyUsed(codes + 4 * g))
            continue;
        const __m128 x = _mm_load_ps(blocks[g].x), y = _mm_load_ps(blocks[g].y), z = _mm_load_ps(blocks[g].z);
        const __m128 vz = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(m20, x), _mm_mul_ps(m21, y)), _mm_mul_ps(m22, z)), tz);
        const __m128 vx = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(m00, x), _mm_mul_ps(m01, y)), _mm_mul_ps(m02, z)), tx);
        const __m128 vy = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(m10, x), _mm_mul_ps(m11, y)), _mm_mul_ps(m12, z)), ty);
        StorePackedProjection(out + 16 * g, vx, vy, _mm_rcp_ps(vz), view);
    }
}

uint32_t PlaneGroupCount(const CMeshGeometry &mesh) {
    return (PipelineFaceCount(mesh) + 3) / 4;
}

bool PlaneBlocksUsable(const CMeshGeometry &mesh) {
    return mesh.planeBlocks.Size() >= PlaneGroupCount(mesh) && mesh.boneVertexCounts.Size() == 0;
}

// The front-facing lanes of one group of four planes: d < n.e.
int FrontLanes(const PlaneBlock &block, const Vec3 &e) {
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(block.nz), _mm_set1_ps(e.z)),
                                             _mm_mul_ps(_mm_load_ps(block.ny), _mm_set1_ps(e.y))),
                                  _mm_mul_ps(_mm_load_ps(block.nx), _mm_set1_ps(e.x)));
    return _mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(block.d), dot));
}

template <bool Unclipped>
void CullPacked(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    const uint32_t faces = PipelineFaceCount(mesh);
    if (faces == 0)
        return; // the loop reads its first group before the end marker
    if (!PlaneBlocksUsable(mesh)) {
        CullEye<SseArith, Unclipped>(pipe, view, frame, mesh);
        return;
    }
    const Vec3 e = EyeInObjectSpace(pipe, view, frame);
    const PlaneBlock *blocks = mesh.planeBlocks.Data();
    const uint16_t *index = mesh.indices.Data();
    const uint32_t vertices = mesh.vertexCount;
    uint8_t *codes = pipe.vertexCodes.Data();
    uint8_t *out = pipe.faceCodes.Data();
    const uint32_t groups = PlaneGroupCount(mesh);
    for (uint32_t g = 0; g < groups; ++g) {
        const int front = FrontLanes(blocks[g], e);
        uint32_t four;
        if constexpr (Unclipped) {
            // Front-facing lanes 0, the others CLIP_CULLED.
            four = uint32_t(~Spread(front) & 0x01010101u) * CLIP_CULLED;
        } else {
            four = 0x01010101u * CLIP_CULLED;
        }
        std::memcpy(out + 4 * g, &four, 4);
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const uint32_t f = 4 * g + lane;
            if (!(front & (1 << lane)))
                continue;
            const uint16_t *t = index + 3 * f;
            if (f >= faces || t[0] >= vertices || t[1] >= vertices || t[2] >= vertices) {
                out[f] = CLIP_CULLED;
                continue;
            }
            MarkFace<Unclipped>(codes, out[f], t[0], t[1], t[2]);
        }
    }
}
} // namespace

bool SseBlocksUsable(const CMeshGeometry &mesh) {
    // Binding a mesh to its skeleton regroups its positions by bone but keeps the blocks made
    // before, so a bound mesh never reads them.
    return mesh.boneVertexCounts.Size() == 0 && mesh.positionBlocks.Size() >= 2 * size_t(BlockCount(mesh));
}

void CpuPathSetupSSE() {
    TransformCacheFlags = 0;
    gSseViewPacked = false;
    if (BitSpreadTable[255][7] != 1)
        InitSseTransformState();
}

void TransformVerticesSSE(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                          const CMeshGeometry &mesh, uint32_t &flags) {
    CSseTransformScope scope;
    Probe();
    gSseViewPacked = false;
    if (!SseBlocksUsable(mesh)) {
        TransformVertices<SseArith>(pipe, gWorkSse, view, frame, mesh, flags);
        return;
    }
    pipe.clipOr = CLIP_PLANES;
    if (flags & 0x300000u) {
        StartTime(pipe, CGeometryPipeline::kTimeBoxTest);
        pipe.clipOr = BoxTest<SseArith>(gWorkSse, view, frame, mesh);
        StopTime(pipe, CGeometryPipeline::kTimeBoxTest);
    }
    if (pipe.clipOr & CLIP_CULLED) {
        pipe.clipAnd = CLIP_PLANES;
        return;
    }
    if (pipe.zPyramid && (flags & PIPE_OCCLUSION_TEST)) {
        StartTime(pipe, CGeometryPipeline::kTimeOcclusion);
        const bool hidden = OcclusionCull<SseArith>(pipe, gWorkSse, view);
        StopTime(pipe, CGeometryPipeline::kTimeOcclusion);
        if (hidden) {
            pipe.clipAnd = CLIP_PLANES;
            return;
        }
    }
    StartTime(pipe, CGeometryPipeline::kTimeVertices);
    EnsureMatrix<SseArith>(gWorkSse, view, frame);
    if (pipe.clipOr != 0) {
        PackedTransformCodes(pipe, view, mesh);
        gSseViewPacked = true;
    } else {
        flags |= PIPE_PROJECTION_DONE;
        std::memset(pipe.vertexCodes.Data(), 0, 8 * size_t(BlockCount(mesh)));
        pipe.clipAnd = 0;
        CullPacked<true>(pipe, view, frame, mesh);
        flags |= PIPE_FACES_DONE;
        FusedPackedProjection(pipe, view, mesh);
        UnpackProjected(pipe, mesh);
    }
    StopTime(pipe, CGeometryPipeline::kTimeVertices);
}

void CullFacesSSE(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    CullPacked<false>(pipe, view, frame, mesh);
}

void CullFacesUnclippedSSE(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                           const CMeshGeometry &mesh) {
    CSseTransformScope scope;
    Probe();
    CullPacked<true>(pipe, view, frame, mesh);
}

void ProjectPerspectiveSSE(CGeometryPipeline &pipe, const CCameraView &view, const CMeshGeometry &mesh) {
    if (!gSseViewPacked) {
        ProjectPerspectiveDeformedSSE(pipe, view, mesh);
        return;
    }
    CSseTransformScope scope;
    Probe();
    const float *in = ViewFloats(pipe);
    float *out = ProjectedFloats(pipe);
    const uint8_t *codes = pipe.vertexCodes.Data();
    const __m128 fx = _mm_set1_ps(view.focalX), fy = _mm_set1_ps(view.focalY);
    for (uint32_t g = 0, groups = GroupCount(mesh); g < groups; ++g) {
        if (!AnyUsed(codes + 4 * g))
            continue;
        const __m128 x = _mm_load_ps(in + 12 * g), y = _mm_load_ps(in + 12 * g + 4),
                     z = _mm_load_ps(in + 12 * g + 8);
        StorePackedProjection(out + 16 * g, _mm_mul_ps(x, fx), _mm_mul_ps(y, fy), _mm_rcp_ps(z), view);
    }
    UnpackViewSpace(pipe, mesh);
    UnpackProjected(pipe, mesh);
    gSseViewPacked = false;
}
