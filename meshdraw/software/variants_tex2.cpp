// The four variants with two texture stages. The rasteriser has one texture unit: the first
// stage reaches the screen, both go into the translucent store, whose form both back-ends share.
#include "meshdraw/software/variant_scheme.h"

using namespace meshdraw;

// Instantiates the shared draw, clip and defer templates for faces with two texture stages, with
// or without diffuse and specular colours. The draw method chooses the layout and supplies a
// direct and a deferred callback to RunVariant. State passes between them through the pipeline
// object, where CurrentFace finds the face, so a callback makes sense only while a face of its own
// layout is current.
void CGeometryPipeline::DrawTwoStage(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<TwoStage>(*this, view, mesh, &CGeometryPipeline::ClipTwoStage,
                         &CGeometryPipeline::ClipDeferredTex2);
}

void CGeometryPipeline::DrawTwoStageDiffuse(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<TwoStageDiffuse>(*this, view, mesh, &CGeometryPipeline::ClipTwoStageDiffuse,
                                &CGeometryPipeline::ClipDeferredDiffuseTex2);
}

void CGeometryPipeline::DrawTwoStageSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<TwoStageSpecular>(*this, view, mesh, &CGeometryPipeline::ClipTwoStageSpecular,
                                 &CGeometryPipeline::ClipDeferredSpecularTex2);
}

void CGeometryPipeline::DrawTwoStageDiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    // This variant pairs its direct clip with DeferClippedFaceTex2DiffuseSpecular, so a change to
    // the deferred path of the other three does not reach it by itself.
    RunVariant<TwoStageDiffuseSpecular>(*this, view, mesh, &CGeometryPipeline::ClipTwoStageDiffuseSpecular,
                                        &CGeometryPipeline::DeferClippedFaceTex2DiffuseSpecular);
}

void CGeometryPipeline::ClipTwoStage(const CCameraView &view) {
    // The second stage is not drawn, yet the face is still fetched as TwoStage, because that is
    // the layout DrawTwoStage runs with.
    ClipFace<TwoStage>(*this, view, CurrentFace<TwoStage>(*this));
}

void CGeometryPipeline::ClipTwoStageDiffuse(const CCameraView &view) {
    ClipFace<TwoStageDiffuse>(*this, view, CurrentFace<TwoStageDiffuse>(*this));
}

void CGeometryPipeline::ClipTwoStageSpecular(const CCameraView &view) {
    ClipFace<TwoStageSpecular>(*this, view, CurrentFace<TwoStageSpecular>(*this));
}

void CGeometryPipeline::ClipTwoStageDiffuseSpecular(const CCameraView &view) {
    ClipFace<TwoStageDiffuseSpecular>(*this, view, CurrentFace<TwoStageDiffuseSpecular>(*this));
}

void CGeometryPipeline::ClipDeferredTex2(const CCameraView &view, CModelMaterial *material, const void *tag) {
    // Uses the same TwoStage face as the direct clip; only this path carries a material and a tag
    // along with it.
    ClipAndDefer<TwoStage>(*this, view, CurrentFace<TwoStage>(*this), material, tag);
}

void CGeometryPipeline::ClipDeferredDiffuseTex2(const CCameraView &view, CModelMaterial *material,
                                                const void *tag) {
    ClipAndDefer<TwoStageDiffuse>(*this, view, CurrentFace<TwoStageDiffuse>(*this), material, tag);
}

void CGeometryPipeline::ClipDeferredSpecularTex2(const CCameraView &view, CModelMaterial *material,
                                                 const void *tag) {
    ClipAndDefer<TwoStageSpecular>(*this, view, CurrentFace<TwoStageSpecular>(*this), material, tag);
}
