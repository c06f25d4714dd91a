// The screen plaques through the 3D device: one textured fan each, darkened by its own level.
#include "geometry/colour.h"
#include "geometry/vec3.h"
#include "platform/device_states.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/scene3d.h"

#include <bit>

namespace {

// The grey every plaque vertex starts from; its alpha is replaced by the plaque's level.
constexpr uint32_t kPlaqueDiffuse = 0x80808080u;
// Just in front of the far plane: stored z 0.00001, reciprocal w 0.99999.
constexpr float kPlaqueDepth = 0.99999f;

} // namespace

// Chooses between two blend set-ups by how many alpha bits the plaque texture really has. The
// colour handed to the batch here only starts it off, because DrawPlaquesDirect3D sets a new one
// for each plaque.
void CScene3D::BindPlaqueMaterial(host::D3DDeviceObject &device) {
    CDirectDrawSurface &texture = plaqueTexture.hardware;
    device.SetTexture(0, texture.texture);
    batch.SetColour(ColourARGB::FromRGBA(plaqueMaterial.colourA).value);
    batch.useCurrentColour = 0;
    batch.replaceAlpha = 1;
    // Two or more mask bits mean graded alpha: a four-bit mask such as 0xF000 goes in here, while
    // a one-bit mask such as 0x8000, or no alpha at all, falls through to the set-up below.
    if (std::popcount(texture.format.alphaMask) >= 2) {
        device.SetRenderState(kStateAlphaTestEnable, 0);
        device.SetTextureStageState(0, kStageColourOp, kOpSelectArg1);
        device.SetTextureStageState(0, kStageAlphaOp, kOpModulate);
        device.SetRenderState(kStateAlphaBlendEnable, 1);
        // This blend mode fixes the destination factor as well, to inverse source alpha, so no
        // destination blend is set on this path.
        device.SetRenderState(kStateSrcBlend, kBlendBothSrcAlpha);
        device.SetRenderState(kStateZEnable, renderState && renderState->depthTestWanted ? 1 : 0);
        device.SetRenderState(kStateZWriteEnable, 0);
        return;
    }
    device.SetTextureStageState(0, kStageColourOp, kOpModulate);
    device.SetTextureStageState(0, kStageAlphaOp, kOpSelectArg2);
    device.SetRenderState(kStateAlphaBlendEnable, 1);
    device.SetRenderState(kStateSrcBlend, kBlendSrcAlpha);
    device.SetRenderState(kStateDestBlend, kBlendInvSrcAlpha);
    // With the flag set, the test keeps alpha of 1 and up, so just the pixels with zero alpha are
    // rejected.
    if (plaqueMaterial.flags & 1u) {
        device.SetRenderState(kStateAlphaTestEnable, 1);
        device.SetRenderState(kStateAlphaRef, 1);
        device.SetRenderState(kStateAlphaFunc, kCompareGreaterEqual);
    } else {
        device.SetRenderState(kStateAlphaTestEnable, 0);
    }
}

void CScene3D::DrawPlaquesDirect3D() {
    rasterizer.SetClipRect(viewport);
    if (renderState) {
        renderState->modulateByVertexColour = 0;
        renderState->depthTestWanted = 0;
    }
    host::D3DDeviceObject *device = D3DDevice;
    if (device) {
        BindPlaqueMaterial(*device);
        device->BeginScene();
        batch.Clear();
        for (CNamedObject *n = plaques.GetHead(); n; n = n->next) {
            const auto *plaque = static_cast<const CScenePlaque *>(n);
            // The key is capped before the division so the level cannot pass 1.0: 128 gives about
            // 0.502, and 300 gives 1.0 just as 255 does.
            const float level = static_cast<float>(plaque->key > 255 ? 255 : plaque->key) / 255.0f;
            plaqueMaterial.colourA = ColourRGBA(level, level, level, level);
            // Each plaque is drawn in its own level, not in the one bound before the loop.
            batch.SetColour(ColourARGB::FromRGBA(plaqueMaterial.colourA).value);
            batch.BeginFan();
            const float x1 = static_cast<float>(plaque->x1), y1 = static_cast<float>(plaque->y1);
            const float x2 = static_cast<float>(plaque->x2), y2 = static_cast<float>(plaque->y2);
            // The corners run round the rectangle's edge, not row by row, so that the fan's two
            // triangles cover it without crossing.
            const float corners[4][4] = {{x1, y1, 0.0f, 0.0f}, {x1, y2, 0.0f, 1.0f}, {x2, y2, 1.0f, 1.0f},
                                         {x2, y1, 1.0f, 0.0f}};
            for (const auto &c : corners) {
                batch.writePosition->diffuse = kPlaqueDiffuse;
                batch.SetTexCoords(Vec2(c[2], c[3]));
                batch.AddScreenVertex(Vec3(c[0], c[1], kPlaqueDepth));
            }
        }
        // What the batch still holds must reach the device before EndScene closes the scene.
        batch.Flush(device);
        device->EndScene();
    }
    if (renderState)
        renderState->modulateByVertexColour = 1;
}
