#pragma once
// The cube projection of the warp background: the six faces of the current warp turned into
// screen polygons for one camera and handed to a back-end, the warp rasteriser (software colour
// and depth passes) or a 3D-device triangle batch. The cube is centred on the camera: only its
// orientation counts, so the panorama behaves as if infinitely far. Each face is one quad clipped
// against the single near plane z = 2; the screen's sides are the back-end's business. Main
// thread only; nothing is allocated while drawing.
#include "geometry/vec3.h"

#include <cstdint>

class CCameraView;
class CCubeCamera;
class CD3DTriangleBatch;
class CDirectDrawSurface;
class CSurfaceDesc;
class CWarpRasterizer;

// Corner code bits: nearer than the near plane, and screen point computed in this pass.
constexpr uint32_t kWarpCornerNear = 0x10;
constexpr uint32_t kWarpCornerProjected = 0x80;
// The near plane of the cube in camera space.
constexpr float kWarpCubeNear = 2.0f;

class CWarpCube {
public:
    struct ScreenPoint {
        float x = 0.0f;
        float y = 0.0f;
        float w = 0.0f; // 1/z
    };

    CWarpCube() = default;
    CWarpCube(const CWarpCube &) = delete;
    CWarpCube &operator=(const CWarpCube &) = delete;

    // Writes the corners, the face corner lists and the texture coordinates for faces of a x a
    // texels; the coordinates stay one texel inside each edge (1/a to 1 - 1/a).
    void Init(uint32_t faceSize);

    // The caller has set the rasteriser's target, clip and BeginDraw. Faces may be null (drawn
    // unlocked, the rasteriser then selecting nothing for them).
    void DrawColour(CCameraView &camera, CSurfaceDesc *const faces[6]);
    // The caller has set the rasteriser's z-buffer, clip and BeginDraw. Each drawn face gets its
    // depth planes from its capture camera in faceCameras.
    void DrawDepth(CCameraView &camera, CSurfaceDesc *const depths[6], CCubeCamera &faceCameras);
    // The caller has opened the scene on the display's 3D device (nothing is done without one).
    // The z enable and z write states are saved into savedZStates, cleared for the pass, and
    // restored after each face.
    void DrawDirect3D(CCameraView &camera, CDirectDrawSurface *const textures[6]);

    // Back-ends: the software cube has the rasteriser and the view's filter option; the 3D-device
    // cube has the batch and the pair that receives the saved z states (z enable, z write).
    CWarpRasterizer *rasterizer = nullptr;
    const uint8_t *filterOption = nullptr;
    CD3DTriangleBatch *batch = nullptr;
    uint32_t *savedZStates = nullptr;
    // Called in the colour pass once a face's routines are selected, just before the face is
    // drawn: the view's gather table puts its index-writing span in place there.
    void (*colourFaceHook)(int32_t face, void *context) = nullptr;
    void *colourFaceHookContext = nullptr;

    Vec3 corners[8];
    Vec3 cameraCorners[8];
    ScreenPoint screenPoints[8];
    uint32_t codes[8] = {};
    float uv[24][2] = {};
    uint16_t faceCorners[24] = {};
    // Screen points computed in the last pass: each corner at most once.
    int32_t projectionCount = 0;

private:
    enum class Pass { Colour, Depth, Direct3D };
    void TransformCorners(CCameraView &camera);
    // Emits the face's polygon (clipped at the near plane) to the pass's back-end; the number of
    // vertices emitted, 0 when the whole face lies nearer than the plane.
    int32_t EmitFace(int32_t face, Pass pass, const CCameraView &camera);
    void EmitCorner(int32_t corner, int32_t slot, Pass pass, const CCameraView &camera);
    void EmitCrossing(const Vec3 &p, float u, float v, Pass pass, const CCameraView &camera);
    void SetDepthPlanes(int32_t face, const CCameraView &camera, CCubeCamera &faceCameras);
    // Taken from the colour pass's coordinates while it filters: half a texel of the face.
    float colourShift[2] = {};
};
