// The choice of one of the twelve variants from the draw flags, made once per mesh.
#include "framework/clock.h"
#include "scene3d/geometry_pipeline.h"

void CGeometryPipeline::DrawSoftware(CCameraView &view, const CMeshGeometry &mesh, uint32_t flags) {
    drawStart = GetClockSeconds();
    switch (flags & 0x60EFF) {
    case 0x1:
        DrawSingleTexture(view, mesh);
        break;
    case 0x20001:
        DrawSingleTextureDiffuse(view, mesh);
        break;
    case 0x40001:
        DrawSingleTextureSpecular(view, mesh);
        break;
    case 0x60001:
        DrawSingleTextureDiffuseSpecular(view, mesh);
        break;
    case 0x3:
        DrawTwoStage(view, mesh);
        break;
    case 0x20003:
        DrawTwoStageDiffuse(view, mesh);
        break;
    case 0x40003:
        DrawTwoStageSpecular(view, mesh);
        break;
    case 0x60003:
        DrawTwoStageDiffuseSpecular(view, mesh);
        break;
    case 0x20000:
        DrawUntexturedDiffuse(view, mesh);
        break;
    case 0x40000:
        DrawUntexturedSpecular(view, mesh);
        break;
    case 0x60000:
        DrawUntexturedDiffuseSpecular(view, mesh);
        break;
    default:
        // Parallel and point views, stage 2 alone and every other value.
        DrawUntextured(view, mesh);
        break;
    }
    drawTime += GetClockSeconds() - drawStart;
    textureLevel = 0;
}
