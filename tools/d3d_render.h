#pragma once
// The mesh back-end of the 3D device on its own: a small mesh of known corners drawn through
// DrawDirect3D and FlushTranslucentD3D onto the host's reference device, as the scene's device
// pass draws a mesh, for `tbotool d3d render` and the tests of the device variants.
#include "host/device3d.h"

#include <cstdint>
#include <string>
#include <vector>

class CCameraView;
class CGeometryPipeline;
class CMeshGeometry;

namespace tools {

// The material of the mesh's one group: a set-up row each. Colour (1, 0, 0, 1); tinted for
// additive, darkening and translucent; a 4 x 4 white texture with an 8-bit alpha of 1.0, except
// for None (no material at all) and Untextured (a material without texture).
enum class D3DTestMaterial { Opaque, AlphaTested, Additive, Darkening, Translucent, None, Untextured };

struct D3DRenderOptions {
    uint32_t key = 0; // the draw flags handed to DrawDirect3D
    D3DTestMaterial material = D3DTestMaterial::Opaque;
    bool specular = false;  // SPECULARENABLE before drawing
    bool fog = false;       // FOGENABLE and FOGCOLOR before drawing
    uint32_t fogColour = 0; // 0xRRGGBB
};

struct D3DRenderResult {
    static constexpr int32_t kWidth = 800;
    static constexpr int32_t kHeight = 600;
    std::vector<uint16_t> pixels;          // r5g6b5, row after row
    std::string variant;                   // the member DrawDirect3D ran
    std::vector<host::Device3DCall> calls; // the device calls of the draw and the flush
};

// The mesh: one group, near plane 1, far 100, centre (400, 300), focal scales 400. A quad at view
// depth 4 covering the screen rectangle (200, 150)-(600, 450) as face 0, corners (200, 150),
// (600, 150), (200, 450), and face 1, corners (600, 150), (600, 450), (200, 450); corner colours
// red, green, blue and green, white, blue; both coordinate sets 0 to 1 across the quad; highlight
// colours 0xFF000000, 0x00000000 at (200, 450). Face 2, left of x = 200: corners at depth 4 on
// (50, 200) and (150, 400) (red and green) and one at depth 0.5 (blue), so it crosses the near
// plane. Returns false with a message when the device cannot be made.
// Fills an empty pipeline (of at least 8 vertices and faces), mesh and view with that mesh, as
// the transform and lighting steps leave them: no batch, render state or material is set.
void FillD3DTestMesh(CGeometryPipeline &pipeline, CMeshGeometry &mesh, CCameraView &view);

bool RenderD3DTestMesh(const D3DRenderOptions &options, D3DRenderResult &result, std::string &error);

// "variant NAME", then a line per call: its kind and numbers in decimal; a DrawPrimitive is
// followed by a line "v X Y Z RHW DIFFUSE SPECULAR TU0 TV0 TU1 TV1" per vertex, colours in hexadecimal.
std::string FormatD3DCallLog(const D3DRenderResult &result);

bool ParseD3DTestMaterial(const std::string &text, D3DTestMaterial &material);

} // namespace tools
