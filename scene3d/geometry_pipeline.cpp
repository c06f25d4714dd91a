/*
 * Takes a mesh through vertex transform, face culling and projection, and returns one clip code
 * per face. TransformMesh and TransformMeshPerFrame first let ReserveForMesh fit the shared work
 * arrays, then pick a processor path and run its setup; Forms gives the step functions of that
 * path, and a null entry falls back to the member function. The vertex step leaves clipAnd and
 * clipOr, which decide whether the mesh is dropped early and whether the unclipped face tests may
 * be used. FinishFaceCodes ends every route, applies the optional face mask and returns a pointer
 * into the pipeline's own arrays.
 */
#include "scene3d/geometry_pipeline.h"

#include "framework/clock.h"
#include "scene3d/pipeline_local.h"
#include "scene3d/pipeline_paths.h"
#include "scene3d/transform_state.h"

#include <algorithm>

uint32_t TransformCacheFlags = 0;
// Filled at compile time, so the table holds the same entries from the first instruction on.
PipelinePathForms gPipelinePathForms[4] = {
    {},
    {[](CGeometryPipeline &) { CpuPathSetupP6(); }, &TransformVerticesP6, &TransformVerticesP6,
     &TransformVerticesPerFrameP6, &CullFacesP6, &CullFacesUnclippedP6, &CullFacesViewSpaceP6,
     &CullFacesViewSpaceUnclippedP6, &ProjectPerspectiveP6, &ProjectPerspectiveP6, &ComputeVertexNormalsP6},
    {[](CGeometryPipeline &) { CpuPathSetup3DNow(); }, &TransformVertices3DNow, &TransformVertices3DNow,
     &TransformVerticesPerFrame3DNow, &CullFaces3DNow, &CullFacesUnclipped3DNow, &CullFacesViewSpace3DNow,
     &CullFacesViewSpaceUnclipped3DNow, &ProjectPerspective3DNow, &ProjectPerspective3DNow,
     &ComputeVertexNormals3DNow},
    {[](CGeometryPipeline &) { CpuPathSetupSSE(); }, &TransformVerticesSSE, &TransformVerticesDeformedSSE,
     &TransformVerticesPerFrameSSE, &CullFacesSSE, &CullFacesUnclippedSSE, &CullFacesViewSpaceSSE,
     &CullFacesViewSpaceUnclippedSSE, &ProjectPerspectiveSSE, &ProjectPerspectiveDeformedSSE,
     &ComputeVertexNormalsSSE},
};

// The tests run from the most to the least preferred path, and the first match wins: a processor
// with both kCpuSse and kCpuCmov gets Sse. The enum value is also the row in gPipelinePathForms.
PipelinePath ChoosePipelinePath(uint32_t features) {
    if (features & kCpuSse)
        return PipelinePath::Sse;
    if (features & kCpu3DNow)
        return PipelinePath::K6;
    if (features & kCpuCmov)
        return PipelinePath::P6;
    return PipelinePath::Portable;
}

CGeometryPipeline::CGeometryPipeline(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t lightCapacity) {
    Resize(vertexCapacity, faceCapacity, vertexCapacity, lightCapacity);
    texMode[0] = TEXGEN_SOURCE;
    texMode[1] = TEXGEN_NONE;
    if (gProcessorFeatures & kCpuSse)
        InitSseTransformState();
}

void CGeometryPipeline::Resize(uint32_t newVertex, uint32_t newFace, uint32_t newColour, uint32_t newLight) {
    // A smaller size renews the arrays as well as a larger one, because the test is for a
    // difference; an unchanged size leaves filled arrays and their contents alone.
    if (newVertex != vertexCapacity || viewVertices.Empty()) {
        viewVertices.AssignZero(newVertex);
        projectedVertices.AssignZero(newVertex);
        vertexCodes.AssignZero(newVertex);
    }
    if (newFace != faceCapacity || faceCodes.Empty()) {
        faceCodes.AssignZero(newFace);
        maskedFaceCodes.AssignZero(newFace);
        faceNormals.Clear();
        faceNormals.Reserve(newFace);
        for (uint32_t i = 0; i < newFace; ++i)
            faceNormals.PushBack(FaceNormal{});
        texCoords[0].AssignZero(3u * newFace);
        texCoords[1].AssignZero(3u * newFace);
        // The pointer may aim at either code array, so after a change of size it is set to the new
        // faceCodes; a null stays null.
        if (finalFaceCodes != nullptr)
            finalFaceCodes = faceCodes.Data();
    }
    if (newColour != colourCapacity || diffuseColours.Empty()) {
        diffuseColours.AssignZero(newColour);
        specularColours.AssignZero(newColour);
        lightingNormals.AssignZero(newColour);
        if (diffusePointer)
            diffusePointer = diffuseColours.Data();
        if (specularPointer)
            specularPointer = specularColours.Data();
    }
    // A light count of 0 means that the records stay as they are; a different count discards them,
    // hence the reset of lightRecordCount.
    if (newLight != 0 && newLight != lightCapacity) {
        lightRecords.AssignZero(newLight);
        lightRecordCount = 0;
    }
    vertexCapacity = newVertex;
    faceCapacity = newFace;
    colourCapacity = newColour;
    if (newLight != 0)
        lightCapacity = newLight;
}

namespace {
uint32_t GrowTo(uint32_t count, uint32_t capacity) {
    // Rounds up to blocks of 2048 with at least one spare slot: 5000 against a capacity of 4096
    // gives (2 + 1) * 2048 = 6144, and 6144 itself would give 8192. A count that fits returns the
    // capacity unchanged.
    return count > capacity ? ((count >> 11) + 1) << 11 : capacity;
}
} // namespace

void CGeometryPipeline::ReserveForMesh(const CMeshGeometry &mesh) {
    const uint32_t v = GrowTo(mesh.vertexCount, vertexCapacity);
    const uint32_t f = GrowTo(mesh.faceCount, faceCapacity);
    // The colour capacity follows the vertex capacity, not its own: it is never below it, and a
    // mesh whose colour vertices fit the vertex capacity brings it back down to it.
    const uint32_t c = GrowTo(std::max(mesh.renderVertexCount, mesh.renderNormalCount), vertexCapacity);
    // Passing the current lightCapacity makes Resize keep the light records while the mesh arrays
    // change.
    if (v != vertexCapacity || f != faceCapacity || c != colourCapacity)
        Resize(v, f, c, lightCapacity);
}

void CGeometryPipeline::StartTiming(TimingSlot slot) {
    timings[slot].start = GetClockSeconds();
}

void CGeometryPipeline::StopTiming(TimingSlot slot) {
    timings[slot].total += GetClockSeconds() - timings[slot].start;
}

// Row 0 holds only null entries, so a caller must test an entry before it calls it.
const PipelinePathForms &CGeometryPipeline::Forms() const {
    return gPipelinePathForms[static_cast<int>(path_)];
}

namespace {
// A view of kind 8 comes with the bit 0x800, which no form serves: it projects like kind 4.
uint32_t NormaliseViewBits(uint32_t flags) {
    if (flags & PIPE_VIEW_POINT_FAR)
        flags = (flags & ~PIPE_VIEW_POINT_FAR) | PIPE_VIEW_POINT;
    return flags;
}
} // namespace

const uint8_t *CGeometryPipeline::TransformMesh(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh,
                                                uint32_t flags) {
    ReserveForMesh(mesh);
    // Chosen before the first use of Forms, and again for each mesh, so a change of
    // gProcessorFeatures takes effect with the next one.
    path_ = ChoosePipelinePath(gProcessorFeatures);
    if (Forms().setup)
        Forms().setup(*this);
    // Counted even for a mesh that is not transformed or is dropped by its clip codes;
    // meshesPassed below counts those that get beyond both tests.
    ++meshesSubmitted;
    flags = NormaliseViewBits(flags);
    if (!(flags & PIPE_TRANSFORM))
        return FinishFaceCodes(mesh);

    // Two frames take precedence over the kind of view; a parallel or point view goes to the
    // member function, and only the plain perspective case uses a path's own form.
    const uint32_t vertexSelector = flags & (PIPE_TWO_FRAMES | PIPE_VIEW_PARALLEL | PIPE_VIEW_POINT);
    if (vertexSelector & PIPE_TWO_FRAMES) {
        TransformVerticesTwoFrames(view, frame, mesh, flags);
    } else if (vertexSelector != 0) {
        TransformVertices(view, frame, mesh, flags);
    } else {
        auto step = (flags & PIPE_DEFORMED) ? Forms().transformRigidDeformed : Forms().transformRigid;
        if (step)
            step(*this, view, frame, mesh, flags);
        else
            TransformVertices(view, frame, mesh, flags);
    }
    // One plane bit in clipAnd is enough to drop the whole mesh, so the face and projection steps
    // are not spent on it.
    if (clipAnd & CLIP_PLANES)
        return FinishFaceCodes(mesh);

    ++meshesPassed;
    // This has to follow the vertex step, which sets clipOr, and precede RunFaceStep, which picks
    // its clipping or unclipped variant by this bit.
    if (clipOr == 0)
        flags |= PIPE_UNCLIPPED;
    if (!(flags & PIPE_FACES_DONE))
        RunFaceStep(view, frame, mesh, flags);
    if (!(flags & PIPE_PROJECTION_DONE))
        RunProjection(view, mesh, flags, false);
    return FinishFaceCodes(mesh);
}

const uint8_t *CGeometryPipeline::TransformMeshPerFrame(CCameraView &view, std::list<CNamedFrame> &frames,
                                                        const CMeshGeometry &mesh, uint32_t flags) {
    ReserveForMesh(mesh);
    path_ = ChoosePipelinePath(gProcessorFeatures);
    if (Forms().setup)
        Forms().setup(*this);
    flags = NormaliseViewBits(flags);
    if (!(flags & PIPE_TRANSFORM))
        return FinishFaceCodes(mesh);

    const uint32_t vertexSelector = flags & (PIPE_TWO_FRAMES | PIPE_VIEW_PARALLEL | PIPE_VIEW_POINT);
    if (vertexSelector == 0) {
        if (Forms().transformPerFrame)
            Forms().transformPerFrame(*this, view, frames, mesh, flags);
        else
            TransformVerticesPerFrame(view, frames, mesh, flags);
    } else if (!(vertexSelector & PIPE_TWO_FRAMES)) {
        TransformVerticesPerFrame(view, frames, mesh, flags);
    } else {
        // A two-frame mesh has no per-frame step: nothing was transformed, nothing may be drawn.
        clipAnd = 63;
        clipOr = 0;
    }
    if (clipAnd & CLIP_PLANES)
        return FinishFaceCodes(mesh);

    if (clipOr == 0)
        flags |= PIPE_UNCLIPPED;
    // Vertices placed by several frames have no single object space: the faces are always
    // tested in view space, whether or not the caller said the mesh is deformed.
    RunFaceStep(view, frames.empty() ? *CFrame3D::WorldFrame() : frames.front().frame, mesh,
                flags | PIPE_DEFORMED);
    RunProjection(view, mesh, flags | PIPE_DEFORMED, true);
    return FinishFaceCodes(mesh);
}

void CGeometryPipeline::RunFaceStep(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh,
                                    uint32_t flags) {
    // Every form reads the first face before it meets the end marker: a mesh without faces has
    // nothing to cull.
    if (PipelineFaceCount(mesh) == 0)
        return;
    StartTiming(kTimeFaces);
    const bool unclipped = (flags & PIPE_UNCLIPPED) != 0;
    const bool parallel = (flags & PIPE_VIEW_PARALLEL) != 0;
    const bool point = (flags & PIPE_VIEW_POINT) != 0;
    const PipelinePathForms &forms = Forms();
    if (flags & PIPE_DEFORMED) {
        // A deformed mesh in a point-projected view has no form of its own: the view-space test
        // against the eye at the origin.
        if (parallel) {
            if (unclipped)
                CullFacesViewSpaceParallelUnclipped(view, frame, mesh);
            else
                CullFacesViewSpaceParallel(view, frame, mesh);
        } else if (unclipped) {
            // The path's forms are for the perspective view only; a point view goes to the member
            // function even where a form exists.
            if (forms.cullFacesViewSpaceUnclipped && !point)
                forms.cullFacesViewSpaceUnclipped(*this, view, frame, mesh);
            else
                CullFacesViewSpaceUnclipped(view, frame, mesh);
        } else {
            if (forms.cullFacesViewSpace && !point)
                forms.cullFacesViewSpace(*this, view, frame, mesh);
            else
                CullFacesViewSpace(view, frame, mesh);
        }
    } else if (parallel) {
        if (unclipped)
            CullFacesParallelUnclipped(view, frame, mesh);
        else
            CullFacesParallel(view, frame, mesh);
    } else if (point) {
        if (unclipped)
            CullFacesPointViewUnclipped(view, frame, mesh);
        else
            CullFacesPointView(view, frame, mesh);
    } else if (unclipped) {
        if (forms.cullFacesUnclipped)
            forms.cullFacesUnclipped(*this, view, frame, mesh);
        else
            CullFacesUnclipped(view, frame, mesh);
    } else {
        if (forms.cullFaces)
            forms.cullFaces(*this, view, frame, mesh);
        else
            CullFaces(view, frame, mesh);
    }
    StopTiming(kTimeFaces);
}

void CGeometryPipeline::RunProjection(const CCameraView &view, const CMeshGeometry &mesh, uint32_t flags,
                                      bool perFrame) {
    StartTiming(kTimeProjection);
    if (flags & PIPE_VIEW_PARALLEL) {
        ProjectParallel(view, mesh);
    } else if (flags & PIPE_VIEW_POINT) {
        ProjectPointView(view, mesh);
    } else {
        const PipelinePathForms &forms = Forms();
        // Only the Sse row has distinct functions for rigid and deformed projection; the P6 and
        // 3DNow rows hold the same function twice, so the plain entry serves them.
        auto step = (perFrame || (flags & PIPE_DEFORMED)) && path_ == PipelinePath::Sse
                        ? forms.projectPerspectiveDeformed
                        : forms.projectPerspective;
        if (step)
            step(*this, view, mesh);
        else
            ProjectPerspective(view, mesh);
    }
    StopTiming(kTimeProjection);
}

const uint8_t *CGeometryPipeline::FinishFaceCodes(const CMeshGeometry &mesh) {
    if (faceEnableMask) {
        const uint32_t count = std::min(mesh.faceCount, faceCapacity);
        // A disabled face is marked culled in the copy, and faceCodes keeps the computed value:
        // codes 0, 4 with mask 1, 0 give 0, CLIP_CULLED.
        for (uint32_t i = 0; i < count; ++i)
            maskedFaceCodes[i] = faceEnableMask[i] ? faceCodes[i] : uint8_t{CLIP_CULLED};
        finalFaceCodes = maskedFaceCodes.Data();
    } else {
        finalFaceCodes = faceCodes.Data();
    }
    // The mask holds for one mesh; if it stayed set, the next mesh would be filtered by flags
    // meant for this one.
    faceEnableMask = nullptr;
    return finalFaceCodes;
}
