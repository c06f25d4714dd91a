// The four variants without texture coordinates: flat or per-vertex diffuse colours on screen,
// specular-and-fog colours only in the translucent store.
#include "meshdraw/software/variant_scheme.h"

using namespace meshdraw;

// Connects the layouts without texture coordinates to the shared templates, from a plain face up
// to one with diffuse and specular colours. Drawing starts in RunVariant, which gets a direct
// callback and a deferred one for the chosen layout. The callbacks read the face from the pipeline
// instead of taking it as an argument, so draw method and callbacks must agree on the layout.
void CGeometryPipeline::DrawUntextured(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<Untextured>(*this, view, mesh, &CGeometryPipeline::ClipUntextured,
                           &CGeometryPipeline::ClipDeferredPlain);
}

void CGeometryPipeline::DrawUntexturedDiffuse(CCameraView &view, const CMeshGeometry &mesh) {
    // Both diffuse variants name a DeferClippedFace method for the deferred path, while the plain
    // and specular ones use the ClipDeferred methods below.
    RunVariant<UntexturedDiffuse>(*this, view, mesh, &CGeometryPipeline::ClipUntexturedDiffuse,
                                  &CGeometryPipeline::DeferClippedFaceDiffuse);
}

void CGeometryPipeline::DrawUntexturedSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<UntexturedSpecular>(*this, view, mesh, &CGeometryPipeline::ClipUntexturedSpecular,
                                   &CGeometryPipeline::ClipDeferredSpecular);
}

void CGeometryPipeline::DrawUntexturedDiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    RunVariant<UntexturedDiffuseSpecular>(*this, view, mesh,
                                          &CGeometryPipeline::ClipUntexturedDiffuseSpecular,
                                          &CGeometryPipeline::DeferClippedFaceDiffuseSpecular);
}

void CGeometryPipeline::ClipUntextured(const CCameraView &view) {
    ClipFace<Untextured>(*this, view, CurrentFace<Untextured>(*this));
}

void CGeometryPipeline::ClipUntexturedDiffuse(const CCameraView &view) {
    ClipFace<UntexturedDiffuse>(*this, view, CurrentFace<UntexturedDiffuse>(*this));
}

void CGeometryPipeline::ClipUntexturedSpecular(const CCameraView &view) {
    // Specular colours do not reach the screen, but the face must still be read as
    // UntexturedSpecular, the layout its draw method runs with.
    ClipFace<UntexturedSpecular>(*this, view, CurrentFace<UntexturedSpecular>(*this));
}

void CGeometryPipeline::ClipUntexturedDiffuseSpecular(const CCameraView &view) {
    ClipFace<UntexturedDiffuseSpecular>(*this, view, CurrentFace<UntexturedDiffuseSpecular>(*this));
}

void CGeometryPipeline::ClipDeferredPlain(const CCameraView &view, CModelMaterial *material,
                                          const void *tag) {
    // The plain layout has no colours per vertex, so the material and tag are passed on beside the
    // face.
    ClipAndDefer<Untextured>(*this, view, CurrentFace<Untextured>(*this), material, tag);
}

void CGeometryPipeline::ClipDeferredSpecular(const CCameraView &view, CModelMaterial *material,
                                             const void *tag) {
    ClipAndDefer<UntexturedSpecular>(*this, view, CurrentFace<UntexturedSpecular>(*this), material, tag);
}
