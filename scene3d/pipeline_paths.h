#pragma once
// The processor forms of the geometry pipeline's heavy steps: the P6 form (exact divisions), the
// 3DNow! form (paired floats and the reciprocal estimates, computed by the portable stand-ins of
// raster/3dnow_emulation.h) and the SSE forms (packed blocks for rigid meshes, records for deformed
// and per-frame meshes). Each fills the pipeline's arrays with the meaning the portable steps give
// them, up to the estimates and the few edge decisions its file tells. They are reached through
// gPipelinePathForms, which names them all at compile time. Main thread only: the work areas and
// TransformCacheFlags are process-wide.
#include "scene3d/geometry_pipeline.h"

#include <cstdint>
#include <list>

// Bits of TransformCacheFlags: which per-mesh set-up the current path already made.
enum : uint32_t {
    XFORM_MATRIX_READY = 1,  // object-to-view matrix and translation in the work area
    XFORM_BOX_READY = 2,     // the box in view space in the work area
    XFORM_FRUSTUM_READY = 4, // slopes, near and far copied
    XFORM_SCREEN_SCALED = 8, // x and y rows already multiplied by the focal scales
};

// The per-mesh set-up of each path: each clears TransformCacheFlags. The SSE control word is not
// left in force: every SSE step holds its own CSseTransformScope.
void CpuPathSetupP6();
void CpuPathSetup3DNow();
void CpuPathSetupSSE();

// Called, when set, from inside every SSE step while its control word is in force (tests read the
// control word there). Null in the program.
extern void (*gSseStepProbe)();
// Whether the SSE record form may place eight vertices a step in 256-bit lanes on a processor that
// has them. The wide steps give the very records and codes of the four-lane steps; tests clear
// this to compare the two.
extern bool gPipelineWideLanes;
// Whether the vertex normals' sixteen-face step may look the corners' used marks up in a bit table
// (where the processor has byte permutes) rather than gather them. Both give the very slots; tests
// clear this to compare the two.
extern bool gPipelineNormalTable;

using PipelineFrameList = std::list<CNamedFrame>;

// P6 forms.
void TransformVerticesP6(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &, uint32_t &);
void TransformVerticesPerFrameP6(CGeometryPipeline &, CCameraView &, PipelineFrameList &,
                                 const CMeshGeometry &, uint32_t &);
void CullFacesP6(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void CullFacesUnclippedP6(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void CullFacesViewSpaceP6(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void CullFacesViewSpaceUnclippedP6(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void ProjectPerspectiveP6(CGeometryPipeline &, const CCameraView &, const CMeshGeometry &);
void ComputeVertexNormalsP6(CGeometryPipeline &, const CMeshGeometry &);

// 3DNow! forms.
void TransformVertices3DNow(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &,
                            uint32_t &);
void TransformVerticesPerFrame3DNow(CGeometryPipeline &, CCameraView &, PipelineFrameList &,
                                    const CMeshGeometry &, uint32_t &);
void CullFaces3DNow(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void CullFacesUnclipped3DNow(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void CullFacesViewSpace3DNow(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void CullFacesViewSpaceUnclipped3DNow(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void ProjectPerspective3DNow(CGeometryPipeline &, const CCameraView &, const CMeshGeometry &);
void ComputeVertexNormals3DNow(CGeometryPipeline &, const CMeshGeometry &);

// SSE forms: rigid meshes on the packed blocks...
void TransformVerticesSSE(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &, uint32_t &);
void CullFacesSSE(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void CullFacesUnclippedSSE(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void ProjectPerspectiveSSE(CGeometryPipeline &, const CCameraView &, const CMeshGeometry &);
// ...and deformed and per-frame meshes in record form.
void TransformVerticesDeformedSSE(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &,
                                  uint32_t &);
void TransformVerticesPerFrameSSE(CGeometryPipeline &, CCameraView &, PipelineFrameList &,
                                  const CMeshGeometry &, uint32_t &);
void CullFacesViewSpaceSSE(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void CullFacesViewSpaceUnclippedSSE(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &);
void ProjectPerspectiveDeformedSSE(CGeometryPipeline &, const CCameraView &, const CMeshGeometry &);
void ComputeVertexNormalsSSE(CGeometryPipeline &, const CMeshGeometry &);

// True when the rigid SSE form may read the mesh's packed blocks: they cover every vertex and face
// and still hold the positions (a mesh bound to its skeleton was regrouped after they were made).
bool SseBlocksUsable(const CMeshGeometry &mesh);
