/*
 * Puts the 3D device into its starting states and records in caps which optional features the
 * scene may use. Init reads the device description, sets the alpha comparison, culling, depth and
 * filter states, and ends with SetPassDefaults, which uses no member data and can restore the
 * blending, addressing and stage 0 states before a pass. Both fetch the global D3DDevice and
 * return early when it is null.
 */
#include "scene3d/d3d_render_state.h"

#include "framework/debug_stream.h"
#include "platform/device_states.h"
#include "platform/directx_state.h"

namespace {

// Capability bits read here.
enum : uint32_t {
    kBlendCapBothSrcAlpha = 0x800,
    kBlendCapBothInvSrcAlpha = 0x1000,
    kBlendCapSrcAlpha = 0x10,
    kBlendCapInvSrcAlpha = 0x20,
    kRasterTranslucentSortIndependent = 0x80000,
    kRasterWBuffer = 0x40000,
    kTexOpModulate2x = 0x10,
    kCompareCapsNever = 0x1,
    kCompareCapsLess = 0x2,
};
constexpr uint32_t kAlphaReference = 63;

void Report(uint32_t caps, uint32_t bit, const char *line) {
    if (caps & bit)
        DebugStream << line << '\n';
}

// Stage 0 shows the vertex colour and alpha alone.
void SelectVertexColour(host::D3DDeviceObject &device) {
    device.SetTextureStageState(0, kStageColourArg1, kArgTexture);
    device.SetTextureStageState(0, kStageColourArg2, kArgDiffuse);
    // The operation passes argument 2 through, so the texture named as argument 1 has no effect
    // until a pass selects another operation.
    device.SetTextureStageState(0, kStageColourOp, kOpSelectArg2);
    device.SetTextureStageState(0, kStageAlphaArg1, kArgTexture);
    device.SetTextureStageState(0, kStageAlphaArg2, kArgDiffuse);
    device.SetTextureStageState(0, kStageAlphaOp, kOpSelectArg2);
}

void SetAddress(host::D3DDeviceObject &device, uint32_t mode) {
    device.SetTextureStageState(0, kStageAddressU, mode);
    device.SetTextureStageState(0, kStageAddressV, mode);
}

} // namespace

void CD3DRenderState::Init(uint8_t wBufferWanted) {
    // Cleared before the device test, so a repeated Init without a device does not keep an earlier
    // ready bit.
    caps = 0;
    host::D3DDeviceObject *device = D3DDevice;
    if (device == nullptr)
        return;
    static const host::D3DDEVICEDESC kNoDescription{};
    // Without a current device the zeroed description fails every capability test: no modulate-2x,
    // no alpha test and the z-buffer, though the ready bit is still set.
    const host::D3DDEVICEDESC &desc = CurrentDevice ? WorkingDeviceDesc(*CurrentDevice) : kNoDescription;

    Report(desc.triSrcBlendCaps, kBlendCapBothSrcAlpha, "src D3DBLENDCAPS_BOTHSRCALPHA");
    Report(desc.triSrcBlendCaps, kBlendCapBothInvSrcAlpha, "src D3DPBLENDCAPS_BOTHINVSRCALPHA");
    Report(desc.triSrcBlendCaps, kBlendCapSrcAlpha, "src D3DPBLENDCAPS_SRCALPHA");
    Report(desc.triSrcBlendCaps, kBlendCapInvSrcAlpha, "src D3DPBLENDCAPS_INVSRCALPHA");
    Report(desc.triDestBlendCaps, kBlendCapSrcAlpha, "dest D3DPBLENDCAPS_SRCALPHA");
    Report(desc.triDestBlendCaps, kBlendCapInvSrcAlpha, "dest D3DPBLENDCAPS_INVSRCALPHA");
    Report(desc.triRasterCaps, kRasterTranslucentSortIndependent, "D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT");

    if ((desc.textureOpCaps & kTexOpModulate2x) && desc.maxTextureWidth > 256) {
        caps |= D3DSTATE_MODULATE2X;
        DebugStream << "D3DTEXOPCAPS_MODULATE2X\n";
    }
    if (desc.triAlphaCmpCaps & (kCompareCapsNever | kCompareCapsLess)) {
        // With greater and 63, alpha 64 is the lowest value that passes and 63 is rejected.
        device->SetRenderState(kStateAlphaFunc, kCompareGreater);
        device->SetRenderState(kStateAlphaRef, kAlphaReference);
        caps |= D3DSTATE_ALPHA_TEST;
    }
    caps |= D3DSTATE_READY;
    device->SetRenderState(kStateCullMode, kCullNone);
    // Both conditions must hold and the wish must be exactly 1; a value of 2 gets the z-buffer.
    if ((desc.triRasterCaps & kRasterWBuffer) && wBufferWanted == 1) {
        DebugStream << "D3DPRASTERCAPS_WBUFFER\n";
        zEnableValue = 2;
    } else {
        zEnableValue = 1;
    }
    device->SetRenderState(kStateZEnable, static_cast<uint32_t>(zEnableValue));
    device->SetRenderState(kStatePerspective, 1);

    SelectVertexColour(*device);
    device->SetTextureStageState(0, kStageMagFilter, kFilterLinear);
    device->SetTextureStageState(0, kStageMinFilter, kFilterLinear);
    device->SetTextureStageState(0, kStageMipFilter, kMipFilterLinear);
    SetAddress(*device, kAddressClamp);
    device->SetRenderState(kStateZFunc, kCompareLessEqual);
    device->SetTextureStageState(1, kStageColourOp, kOpDisable);
    SetAddress(*device, kAddressWrap);
    SetPassDefaults();
    colourCounter = 0;
}

void CD3DRenderState::SetPassDefaults() {
    host::D3DDeviceObject *device = D3DDevice;
    if (device == nullptr)
        return;
    SetAddress(*device, kAddressWrap);
    device->SetRenderState(kStateAlphaBlendEnable, 0);
    SelectVertexColour(*device);
    // Blending is off here, but a pass that only switches it on gets source plus destination.
    device->SetRenderState(kStateSrcBlend, kBlendOne);
    device->SetRenderState(kStateDestBlend, kBlendOne);
}
