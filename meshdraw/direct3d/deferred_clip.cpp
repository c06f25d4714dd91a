// The one-plane clipped deferrals of the attribute sets that carry diffuse and specular colours
// together, or diffuse colours alone; the software variants of those sets call them as well.
#include "meshdraw/software/variant_scheme.h"

using namespace meshdraw;

void CGeometryPipeline::DeferClippedFaceDiffuse(const CCameraView &view, CModelMaterial *material,
                                                const void *tag) {
    ClipAndDefer<UntexturedDiffuse>(*this, view, CurrentFace<UntexturedDiffuse>(*this), material, tag);
}

void CGeometryPipeline::DeferClippedFaceDiffuseSpecular(const CCameraView &view, CModelMaterial *material,
                                                        const void *tag) {
    ClipAndDefer<UntexturedDiffuseSpecular>(*this, view, CurrentFace<UntexturedDiffuseSpecular>(*this),
                                            material, tag);
}

void CGeometryPipeline::DeferClippedFaceTex1DiffuseSpecular(const CCameraView &view, CModelMaterial *material,
                                                            const void *tag) {
    ClipAndDefer<SingleTextureDiffuseSpecular>(*this, view, CurrentFace<SingleTextureDiffuseSpecular>(*this),
                                               material, tag);
}

void CGeometryPipeline::DeferClippedFaceTex2DiffuseSpecular(const CCameraView &view, CModelMaterial *material,
                                                            const void *tag) {
    ClipAndDefer<TwoStageDiffuseSpecular>(*this, view, CurrentFace<TwoStageDiffuseSpecular>(*this), material,
                                          tag);
}
