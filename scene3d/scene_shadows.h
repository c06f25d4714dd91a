#pragma once
// The scene's shadow records and the small rules of its shadows: blob records, the tint that
// follows light and shade, the grey of a projected shadow, and the blob quad put into a
// pipeline's translucent store.
#include "framework/named_object.h"
#include "geometry/camera_view.h"
#include "geometry/colour.h"
#include "geometry/frame.h"
#include "geometry/vec3.h"

#include <cstdint>

class CGeometryPipeline;
class Entite;
struct CModelMaterial;

// Where an entity stands, for its blob and for the test of light or shade: under its reference
// frame, at the height of its main frame. A walk moves the body through the reference frame while
// the main frame stays behind until the cycle ends, so the main frame alone would leave the shadow
// up to a stride behind the feet.
Vec3 ShadowGroundPosition(Entite *entity);

// The blob shadow of one visible shadow-casting entity for one frame: a translucent textured quad
// on the ground just under where the entity stands, darker as the entity's shadow is stronger.
class CBlobShadow : public CNamedObject {
public:
    // The corners are the entity's footprint (Entite::footprint), around the origin of a frame
    // placed at the position. The grey level is trunc(strength x 104) in software and
    // trunc(strength x 255) for the 3D device, in every channel; 0xFFFFFFFF from 256 up.
    CBlobShadow(const Vec3 corners[4], const Vec3 &position, float strength, bool software);

    Vec3 corners[4];
    Vec3 position;
    uint32_t colour = 0;
};

// One frame's step of a tint: red, green and blue 25 toward 255 when lit, toward 0 otherwise;
// alpha 255.
ColourARGB StepShadowTint(ColourARGB tint, bool lit);
// The grey of a projected shadow of that strength: trunc((1 - strength) x 255), at least 151.
int32_t ProjectedShadowGrey(float strength);

// One corner of the open shadow polygon (the store's last record), transformed by t into the
// view's space and projected, unless the polygon was already rejected or the corner lies before
// the near plane (which rejects it).
void AddShadowCorner(CGeometryPipeline &pipeline, const CCameraView &view, const CFrameTransform &t,
                     const Vec3 &corner, float u, float v, uint32_t colour);
// Closes the shadow polygon: a rejected one is taken back out of the store, else its depth key
// becomes the mean 1/z of its corners.
void EndShadowPolygon(CGeometryPipeline &pipeline);
// The blob's quad, 0.1 under the record's position, into the pipeline's translucent store as seen
// by the view, with the material's transparency colour set from the record's grey. False when a
// corner came before the near plane: nothing is stored.
bool StoreBlobPolygon(CGeometryPipeline &pipeline, CCameraView &view, const CBlobShadow &blob,
                      CModelMaterial &material, uint32_t vertexColour);
