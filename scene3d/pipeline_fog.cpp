// Fog: a factor in the alpha byte of the specular-and-fog word of every colour vertex.
#include "scene3d/pipeline_local.h"

#include <cmath>

namespace {
// trunc((A - w) x K) without undefined behaviour for values no 32-bit integer holds; only the
// low byte of 255 minus it is kept.
uint32_t FogByte(float a, float k, float w) {
    const double ramp = std::trunc((static_cast<double>(a) - w) * k);
    int64_t t = 0;
    if (ramp >= 2147483647.0)
        t = 2147483647;
    else if (ramp <= -2147483648.0)
        t = -2147483648LL;
    else if (ramp == ramp)
        t = static_cast<int64_t>(ramp);
    return static_cast<uint32_t>(255 - t) & 0xFFu;
}
} // namespace

uint32_t CGeometryPipeline::ComputeFog(CCameraView &, CFrame3D &, const CMeshGeometry &mesh, uint32_t) {
    if (fogMode != 1 && fogMode != 2)
        return 0;
    StartTiming(kTimeFog);
    const uint32_t colours = std::min(PipelineColourCount(mesh), colourCapacity);
    uint32_t *out = specularColours.Data();
    if (fogMode == 2) {
        for (uint32_t i = 0; i < colours; ++i)
            out[i] = 0xFFFFFFFFu;
    } else {
        for (uint32_t i = 0; i < colours; ++i) {
            const uint32_t position = mesh.renderVertexPosition[i];
            if (position >= vertexCapacity) {
                out[i] = 0;
                continue;
            }
            const uint8_t code = vertexCodes[position];
            const float w = projectedVertices[position].w;
            if (code & CLIP_NEAR)
                out[i] = 0xFF000000u;
            else if (code & CLIP_FAR)
                out[i] = 0;
            else if (w < fogB)
                out[i] = 0;
            else if (w < fogA)
                out[i] = FogByte(fogA, fogK, w) << 24;
            else
                out[i] = 0xFF000000u;
        }
    }
    specularPointer = out;
    StopTiming(kTimeFog);
    return PIPE_SPECULAR;
}
