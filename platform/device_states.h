#pragma once
// The 3D device's render states, texture stage states and their values, numbered as the device
// numbers them: one list for every pass that sets device state (the warp cube, the scene's
// plaques and shadows, the mesh materials, the render-state record).
#include <cstdint>

// Render states.
enum : uint32_t {
    kStatePerspective = 4,
    kStateZEnable = 7,
    kStateZWriteEnable = 14,
    kStateAlphaTestEnable = 15,
    kStateSrcBlend = 19,
    kStateDestBlend = 20,
    kStateCullMode = 22,
    kStateZFunc = 23,
    kStateAlphaRef = 24,
    kStateAlphaFunc = 25,
    kStateAlphaBlendEnable = 27,
};
// Texture stage states.
enum : uint32_t {
    kStageColourOp = 1,
    kStageColourArg1 = 2,
    kStageColourArg2 = 3,
    kStageAlphaOp = 4,
    kStageAlphaArg1 = 5,
    kStageAlphaArg2 = 6,
    kStageAddressU = 13,
    kStageAddressV = 14,
    kStageMagFilter = 16,
    kStageMinFilter = 17,
    kStageMipFilter = 18,
};
// Stage operations and arguments.
enum : uint32_t {
    kOpDisable = 1,
    kOpSelectArg1 = 2,
    kOpSelectArg2 = 3,
    kOpModulate = 4,
    kOpModulate2x = 5,
    kArgDiffuse = 0,
    kArgTexture = 2,
};
// Blend factors.
enum : uint32_t {
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcColour = 3,
    kBlendInvSrcColour = 4,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
    kBlendBothSrcAlpha = 12,
};
// Comparisons, culling, addressing and filters.
enum : uint32_t {
    kCompareLessEqual = 4,
    kCompareGreater = 5,
    kCompareGreaterEqual = 7,
    kCullNone = 1,
    kAddressWrap = 1,
    kAddressClamp = 3,
    kFilterLinear = 2,
    kMipFilterLinear = 3,
};
