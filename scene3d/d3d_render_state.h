#pragma once
// What the 3D device can do as far as the scene's drawing cares, and the switches the passes set
// for the mesh drawing through the device. Init fills it once, when the scene is built, and puts
// the device into the states every device pass starts from. Unused when the software rasteriser
// draws. Main thread only.
#include <cstdint>

// Bits of CD3DRenderState::caps.
enum : uint32_t {
    D3DSTATE_ALPHA_TEST = 0x1, // alpha test set up: comparison greater, reference 63
    D3DSTATE_READY = 0x2,      // always set by Init
    D3DSTATE_MODULATE2X = 0x4, // the modulate-2x texture operation may be used
};

class CD3DRenderState {
public:
    // Fills the record and sets the default states of the program's 3D device; the w-buffer is
    // used only when wanted and the device has one. Without a device caps stays 0 and nothing is
    // set. Capabilities that concern translucency alone are reported on the debug stream.
    void Init(uint8_t wBufferWanted);
    // The states a pass starts from: wrapped coordinates, no blending, the vertex colour and
    // alpha alone, blend factors one and one.
    static void SetPassDefaults();

    // False colour for polygons drawn without a material.
    uint32_t colourCounter = 0;
    uint32_t caps = 0;
    // Textured polygons multiply the texture by the vertex colour (else the texture alone).
    uint8_t modulateByVertexColour = 0;
    uint8_t depthTestWanted = 0;
    // What the depth-enable state gets when depth is wanted: 2 (w-buffer) or 1 (z-buffer).
    int32_t zEnableValue = 1;
};
