// The display's one 3D viewport pointed at a screen rectangle before a 3D pass.
#include "gfx2d/surface.h"
#include "platform/directx_state.h"
#include "platform/dx_errors.h"

int32_t CDirect3DViewport::Viewport(const CIntRect &rect) {
    host::D3DVIEWPORT2 &parameters = ViewportParameters;
    parameters.size = 44;
    parameters.x = static_cast<uint32_t>(rect.left);
    parameters.y = static_cast<uint32_t>(rect.top);
    parameters.width = static_cast<uint32_t>(rect.right - rect.left + 1);
    parameters.height = static_cast<uint32_t>(rect.bottom - rect.top + 1);
    parameters.clipX = -1.0f;
    parameters.clipY = 1.0f;
    parameters.clipWidth = 2.0f;
    parameters.clipHeight = 2.0f;
    parameters.minZ = 0.0f;
    parameters.maxZ = 1.0f;
    // Without a viewport (no 3D device) the call fails as the driver would, not by a null call.
    const int32_t result = ::Viewport ? ::Viewport->SetViewport2(&parameters) : host::DDERR_NOTINITIALIZED;
    if (result != host::DD_OK)
        ThrowDirectDrawError("CDirect3DViewport::Viewport", result);
    return result;
}
