// The four variants with one texture stage: its coordinates reach the screen as the face holds
// them; perspective, wrapping and texel lookup belong to the span routine of the material's key.
#include "meshdraw/software/variant_scheme.h"

using namespace meshdraw;

// Ties the single-texture face layouts to the shared variant templates. A draw method gives
// RunVariant the pipeline, the view and the mesh, along with two member callbacks: one that needs
// only the view, and one that also takes a material and a tag. Neither callback receives a face.
// Both fetch it from the pipeline through CurrentFace, so they rely on the pipeline's current face
// having the layout they name.
void CGeometryPipeline::DrawSingleTexture(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<SingleTexture>(*this, view, mesh, &CGeometryPipeline::ClipSingleTexture,
                              &CGeometryPipeline::ClipDeferredTex1);
}

void CGeometryPipeline::DrawSingleTextureDiffuse(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<SingleTextureDiffuse>(*this, view, mesh, &CGeometryPipeline::ClipSingleTextureDiffuse,
                                     &CGeometryPipeline::ClipDeferredDiffuseTex1);
}

void CGeometryPipeline::DrawSingleTextureSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<SingleTextureSpecular>(*this, view, mesh, &CGeometryPipeline::ClipSingleTextureSpecular,
                                      &CGeometryPipeline::ClipDeferredSpecularTex1);
}

void CGeometryPipeline::DrawSingleTextureDiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    // The deferred slot takes DeferClippedFaceTex1DiffuseSpecular here, while the other three
    // variants use a ClipDeferred method.
    RunVariant<SingleTextureDiffuseSpecular>(*this, view, mesh,
                                             &CGeometryPipeline::ClipSingleTextureDiffuseSpecular,
                                             &CGeometryPipeline::DeferClippedFaceTex1DiffuseSpecular);
}

void CGeometryPipeline::ClipSingleTexture(const CCameraView &view) {
    // The layout is named for the fetch and again for the clip, and both must match the one
    // DrawSingleTexture gave RunVariant.
    ClipFace<SingleTexture>(*this, view, CurrentFace<SingleTexture>(*this));
}

void CGeometryPipeline::ClipSingleTextureDiffuse(const CCameraView &view) {
    ClipFace<SingleTextureDiffuse>(*this, view, CurrentFace<SingleTextureDiffuse>(*this));
}

void CGeometryPipeline::ClipSingleTextureSpecular(const CCameraView &view) {
    ClipFace<SingleTextureSpecular>(*this, view, CurrentFace<SingleTextureSpecular>(*this));
}

void CGeometryPipeline::ClipSingleTextureDiffuseSpecular(const CCameraView &view) {
    ClipFace<SingleTextureDiffuseSpecular>(*this, view, CurrentFace<SingleTextureDiffuseSpecular>(*this));
}

void CGeometryPipeline::ClipDeferredTex1(const CCameraView &view, CModelMaterial *material, const void *tag) {
    // Fetches the face just as ClipSingleTexture does, but hands it on with the material and tag,
    // which pass through unchanged.
    ClipAndDefer<SingleTexture>(*this, view, CurrentFace<SingleTexture>(*this), material, tag);
}

void CGeometryPipeline::ClipDeferredDiffuseTex1(const CCameraView &view, CModelMaterial *material,
                                                const void *tag) {
    ClipAndDefer<SingleTextureDiffuse>(*this, view, CurrentFace<SingleTextureDiffuse>(*this), material, tag);
}

void CGeometryPipeline::ClipDeferredSpecularTex1(const CCameraView &view, CModelMaterial *material,
                                                 const void *tag) {
    ClipAndDefer<SingleTextureSpecular>(*this, view, CurrentFace<SingleTextureSpecular>(*this), material,
                                        tag);
}
