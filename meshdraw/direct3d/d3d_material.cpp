// The 3D device's material set-up for drawn face groups and for deferred translucent runs.
#include "meshdraw/direct3d/d3d_material.h"

#include "geometry/colour.h"
#include "geometry/mesh_object.h"
#include "gfx2d/pixel_format.h"
#include "platform/device_states.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/d3d_triangle_batch.h"

namespace {

// Adds 0x10, 0x20 and 0x30 to the three low bytes of the counter, and a byte that overflows
// carries into the next: six steps from 0 give 0x60C120.
constexpr uint32_t kColourCounterStep = 0x102030;
constexpr uint32_t kMaterialAlphaTest = 0x1;
constexpr uint32_t kMaterialAdditive = 0x2;
constexpr uint32_t kMaterialDarkening = 0x4;
constexpr uint32_t kMaterialTinted = 0x2000000;

// Flags 0x2000001 count as translucent. 0x2000002 do not, as the additive bit sends the material
// down the blended path, where the tint is applied at once.
bool IsTranslucent(const CModelMaterial &material) {
    return (material.flags & kMaterialTinted) && !(material.flags & (kMaterialAdditive | kMaterialDarkening));
}

uint32_t MaterialColour(const CModelMaterial &material) {
    return ColourARGB::FromRGBA(material.colourA).value;
}

host::D3DTextureObject *DeviceTexture(const CModelMaterial &material) {
    return material.texture ? material.texture->hardware.texture : nullptr;
}

// The device is tested on each call, so a set-up without one still updates the batch fields and
// returns its usual mode.
void SetState(uint32_t state, uint32_t value) {
    if (D3DDevice)
        D3DDevice->SetRenderState(state, value);
}

void SetStage(uint32_t state, uint32_t value) {
    if (D3DDevice)
        D3DDevice->SetTextureStageState(0, state, value);
}

void SetTexture(host::D3DTextureObject *texture) {
    if (D3DDevice)
        D3DDevice->SetTexture(0, texture);
}

uint32_t DepthEnable(const CD3DRenderState &state) {
    return state.depthTestWanted ? static_cast<uint32_t>(state.zEnableValue) : 0u;
}

// A group without material: the next colour of the counter, untextured, no alpha test.
void SetupMissingMaterial(CD3DRenderState &state, CD3DTriangleBatch &batch) {
    // The step comes before the use, and the counter lives in the shared state, so consecutive
    // groups without material differ in colour across both set-up functions.
    state.colourCounter += kColourCounterStep;
    batch.SetColour(state.colourCounter);
    batch.useCurrentColour = 1;
    SetStage(kStageColourOp, kOpSelectArg2);
    SetState(kStateAlphaTestEnable, 0);
}

} // namespace

int32_t SetupD3DMaterial(CD3DRenderState &state, CD3DTriangleBatch &batch, CModelMaterial *material) {
    if (!material) {
        SetupMissingMaterial(state, batch);
        return kD3DGroupSkip;
    }
    // This test precedes the texture test, so a tinted material without texture is deferred too;
    // SetupD3DTranslucent has its own branch for it.
    if (IsTranslucent(*material))
        return kD3DGroupDefer;
    // A translucent run leaves this at 1, and it would otherwise carry over into the groups drawn
    // next.
    batch.replaceAlpha = 0;
    if (!material->texture) {
        SetStage(kStageColourOp, kOpSelectArg2);
        SetState(kStateAlphaBlendEnable, 0);
        return kD3DGroupSkip;
    }
    SetTexture(DeviceTexture(*material));
    const bool additive = material->flags & kMaterialAdditive;
    const bool darkening = material->flags & kMaterialDarkening;
    if (additive || darkening) {
        // Additive adds source to target, darkening scales the target by one minus the source.
        // With target 100 and source 51 of 255, the results are 151 and 80. Additive wins if both
        // flags are set.
        SetState(kStateSrcBlend, additive ? kBlendOne : kBlendZero);
        SetState(kStateDestBlend, additive ? kBlendOne : kBlendInvSrcColour);
        SetState(kStateAlphaBlendEnable, 1);
        if (material->flags & kMaterialTinted) {
            batch.SetColour(MaterialColour(*material));
            batch.useCurrentColour = 1;
            // With texture and tint both at 0.5, plain modulation gives 0.25 and the doubled one
            // 0.5.
            SetStage(kStageColourOp, (state.caps & D3DSTATE_MODULATE2X) ? kOpModulate2x : kOpModulate);
        } else {
            batch.useCurrentColour = 0;
            SetStage(kStageColourOp, kOpSelectArg1);
        }
        SetState(kStateAlphaTestEnable, 0);
        // These faces are still depth tested, but writing depth would let them hide whatever is
        // drawn behind them later.
        SetState(kStateZWriteEnable, 0);
        SetState(kStateZEnable, DepthEnable(state));
        return kD3DGroupDraw;
    }
    SetState(kStateZWriteEnable, state.depthTestWanted ? 1 : 0);
    SetState(kStateZEnable, DepthEnable(state));
    batch.useCurrentColour = 0;
    batch.replaceAlpha = 0;
    SetStage(kStageColourOp, state.modulateByVertexColour ? kOpModulate : kOpSelectArg1);
    if (material->flags & kMaterialAlphaTest) {
        // One and zero copy the source unchanged, so the look stays opaque and only the alpha test
        // removes pixels.
        SetState(kStateSrcBlend, kBlendOne);
        SetState(kStateDestBlend, kBlendZero);
        SetState(kStateAlphaBlendEnable, 1);
        SetStage(kStageAlphaOp, kOpSelectArg1);
        SetState(kStateAlphaTestEnable, 1);
        // With greater-or-equal, alpha 0 is rejected and 1 to 255 pass.
        SetState(kStateAlphaRef, 1);
        SetState(kStateAlphaFunc, kCompareGreaterEqual);
    } else {
        // Device states persist between groups, so what an earlier blended or alpha-tested group
        // switched on must be switched off here.
        SetState(kStateAlphaBlendEnable, 0);
        SetState(kStateAlphaTestEnable, 0);
    }
    return kD3DGroupDraw;
}

// Returns no mode: FlushTranslucentD3D emits the run's triangles whichever branch is taken,
// including those for a missing material or texture.
void SetupD3DTranslucent(CD3DRenderState &state, CD3DTriangleBatch &batch, CModelMaterial *material) {
    if (!material) {
        SetupMissingMaterial(state, batch);
        return;
    }
    if (!material->texture) {
        SetStage(kStageColourOp, kOpSelectArg2);
        SetState(kStateAlphaTestEnable, 0);
        return;
    }
    SetTexture(DeviceTexture(*material));
    // A mask of 0xF000 gives 4 bits, 0x8000 gives 1. From two bits up the texture has graded alpha
    // that can be blended; below that the alpha comes from the second stage argument alone.
    const uint32_t alphaBits = CountMaskBits(material->texture->hardware.format.alphaMask);
    batch.replaceAlpha = 1;
    batch.useCurrentColour = 0;
    batch.SetColour(MaterialColour(*material));
    if (alphaBits >= 2) {
        SetState(kStateAlphaTestEnable, 0);
        SetStage(kStageColourOp, kOpSelectArg1);
        SetStage(kStageAlphaOp, kOpModulate);
        SetState(kStateAlphaBlendEnable, 1);
        // This one value sets the source factor to alpha and the target factor to one minus alpha,
        // so no target blend is set on this path.
        SetState(kStateSrcBlend, kBlendBothSrcAlpha);
        // The record's own z mode: a plain 1 would make a w-buffer compare stored w as z.
        SetState(kStateZEnable, DepthEnable(state));
        SetState(kStateZWriteEnable, 0);
        return;
    }
    SetStage(kStageColourOp, kOpModulate);
    SetStage(kStageAlphaOp, kOpSelectArg2);
    SetState(kStateAlphaBlendEnable, 1);
    // At alpha 0.25, source 200 over target 100 gives 125.
    SetState(kStateSrcBlend, kBlendSrcAlpha);
    SetState(kStateDestBlend, kBlendInvSrcAlpha);
    if (material->flags & kMaterialAlphaTest) {
        SetState(kStateAlphaTestEnable, 1);
        SetState(kStateAlphaRef, 1);
        SetState(kStateAlphaFunc, kCompareGreaterEqual);
    } else {
        SetState(kStateAlphaTestEnable, 0);
    }
}
