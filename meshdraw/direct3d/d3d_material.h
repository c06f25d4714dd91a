#pragma once
// The 3D device's states for a face group's material, and for a run of deferred translucent
// triangles of one material: blending, texture operation, depth states and the batch's colour
// rule. Main thread only.
#include <cstdint>

class CD3DRenderState;
class CD3DTriangleBatch;
struct CModelMaterial;

// What a face group's material set-up asks of the variant.
enum : int32_t {
    kD3DGroupSkip = 0,
    kD3DGroupDraw = 1,
    kD3DGroupDefer = 2,
};

// A group without material gets the next false colour and is skipped; a translucent material
// (tinted, neither additive nor darkening) is deferred without any device call; a material
// without texture is skipped; otherwise the group's states are set and it is drawn.
int32_t SetupD3DMaterial(CD3DRenderState &state, CD3DTriangleBatch &batch, CModelMaterial *material);
// The states of a run of deferred triangles of one material.
void SetupD3DTranslucent(CD3DRenderState &state, CD3DTriangleBatch &batch, CModelMaterial *material);
