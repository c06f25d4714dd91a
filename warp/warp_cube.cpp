/*
 * Draws a cube around the camera as a background, through software colour spans, software depth
 * spans or a Direct3D fan. Init must fill the corner and texture tables before the first draw. A
 * pass starts with TransformCorners, which turns the eight corners into camera space and resets
 * their codes; then, face by face, it sets up the back-end and calls EmitFace. That clips the quad
 * and writes its vertices either to the shared screenVertices array, ahead of the call to
 * drawRoutine, or to the batch.
 */
#include "warp/warp_cube.h"

#include "geometry/camera.h"
#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "geometry/matrix3.h"
#include "geometry/quaternion.h"
#include "platform/dd_surface.h"
#include "platform/device_states.h"
#include "platform/directx_state.h"
#include "raster/raster_context.h"
#include "scene3d/d3d_triangle_batch.h"
#include "warp/warp_rasterizer.h"

#include <cmath>

namespace {

// No point of the cube's surface is nearer than 10 to the centre, so a point at z = 2 lies at
// least sqrt(100 - 4) = 9.8 off the view axis, an angle of about 78 degrees. Narrower views never
// show the near cut; a smaller cube with the same near plane would bring it closer to sight.
constexpr float kCornerTable[8][3] = {
    {-10, 10, 10},  {10, 10, 10},  {10, -10, 10},  {-10, -10, 10},
    {-10, 10, -10}, {10, 10, -10}, {10, -10, -10}, {-10, -10, -10},
};
// Faces "ft", "bk", "up", "dn", "lf", "rt": their corners in order, in the orientation of the
// capture cameras.
constexpr uint16_t kFaceCornerTable[24] = {0, 1, 2, 3, 7, 6, 5, 4, 3, 2, 6, 7,
                                           4, 5, 1, 0, 3, 7, 4, 0, 6, 2, 1, 5};
// Per face corner: 0 stands for g = 1/a, 1 for h = 1 - 1/a.
constexpr uint8_t kFaceUvTable[2][4][2] = {
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, // "ft", "up", "dn"
    {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, // "bk", "lf", "rt"
};
// Picks the row of kFaceUvTable for a face. The second row is the first with both coordinates
// flipped, which is the picture turned by 180 degrees.
constexpr int kFaceUvKind[6] = {0, 1, 0, 0, 1, 1};

// Multiplies by the transpose, which for a rotation is the inverse, so a world vector comes into
// the camera's axes without a second matrix being built.
Vec3 TransposeMul(const Matrix3 &m, const Vec3 &v) {
    return Vec3(v.x * m.m00 + v.y * m.m10 + v.z * m.m20, v.x * m.m01 + v.y * m.m11 + v.z * m.m21,
                v.x * m.m02 + v.y * m.m12 + v.z * m.m22);
}

} // namespace

// faceSize is a divisor and must not be zero. A size of 256 gives g = 0.00390625 and h =
// 0.99609375.
void CWarpCube::Init(uint32_t faceSize) {
    const float g = 1.0f / static_cast<float>(faceSize);
    const float h = 1.0f - g;
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3(kCornerTable[i][0], kCornerTable[i][1], kCornerTable[i][2]);
    for (int face = 0; face < 6; ++face) {
        for (int k = 0; k < 4; ++k) {
            // faceCorners and uv share this slot number, so both must keep the same corner order.
            const int slot = face * 4 + k;
            faceCorners[slot] = kFaceCornerTable[slot];
            uv[slot][0] = kFaceUvTable[kFaceUvKind[face]][k][0] ? h : g;
            uv[slot][1] = kFaceUvTable[kFaceUvKind[face]][k][1] ? h : g;
        }
    }
}

// A corner at exactly z = 2 counts as far. Corners without the near bit therefore have z of at
// least 2, and EmitCorner can divide by it.
void CWarpCube::TransformCorners(CCameraView &camera) {
    Quaternion q;
    camera.frame.GetOrientation(q, CFrame3D::WorldFrame());
    const Matrix3 r = Matrix3::FromQuaternion(q);
    for (int i = 0; i < 8; ++i) {
        cameraCorners[i] = TransposeMul(r, corners[i]);
        // Also forgets the screen points of the previous pass.
        codes[i] = cameraCorners[i].z < kWarpCubeNear ? kWarpCornerNear : 0;
    }
    projectionCount = 0;
}

// p must already lie on the near plane, as its z is not read. The plane's 1/z is written here as
// 0.5, so a change of kWarpCubeNear has to be carried into these constants.
void CWarpCube::EmitCrossing(const Vec3 &p, float u, float v, Pass pass, const CCameraView &camera) {
    // On the plane z = 2: w is exactly one half.
    const float x = camera.focalX * p.x * 0.5f + camera.centreX;
    const float y = camera.focalY * p.y * 0.5f + camera.centreY;
    if (pass == Pass::Direct3D) {
        batch->AddVertex(x, y, 0.5f, 0.5f, u, v);
        return;
    }
    ScreenVertex &out = *vertexCursor++;
    out.x = x;
    out.y = y;
    out.w = 0.5f;
    // Crossings need the same shift as corners, or a clipped face would have its texture skewed
    // against an unclipped one.
    out.u = pass == Pass::Colour ? u - colourShift[0] : u;
    out.v = pass == Pass::Colour ? v - colourShift[1] : v;
}

// The screen point belongs to the corner, which three faces share, while the texture coordinates
// belong to the slot, as each face maps that corner differently. Callers pass only corners without
// the near bit.
void CWarpCube::EmitCorner(int32_t corner, int32_t slot, Pass pass, const CCameraView &camera) {
    ScreenPoint &s = screenPoints[corner];
    if ((codes[corner] & kWarpCornerProjected) == 0) {
        const Vec3 &p = cameraCorners[corner];
        s.w = 1.0f / p.z;
        s.x = camera.focalX * p.x * s.w + camera.centreX;
        s.y = camera.focalY * p.y * s.w + camera.centreY;
        codes[corner] |= kWarpCornerProjected;
        ++projectionCount;
    }
    if (pass == Pass::Direct3D) {
        // Depth is 1 - 1/z, growing with distance: 0.5 at z = 2 and 0.9 at z = 10.
        batch->AddVertex(s.x, s.y, 1.0f - s.w, s.w, uv[slot][0], uv[slot][1]);
        return;
    }
    ScreenVertex &out = *vertexCursor++;
    out.x = s.x;
    out.y = s.y;
    out.w = s.w;
    out.u = pass == Pass::Colour ? uv[slot][0] - colourShift[0] : uv[slot][0];
    out.v = pass == Pass::Colour ? uv[slot][1] - colourShift[1] : uv[slot][1];
}

int32_t CWarpCube::EmitFace(int32_t face, Pass pass, const CCameraView &camera) {
    const int32_t first = face * 4;
    uint32_t all = 0xFFFFFFFFu, any = 0;
    for (int k = 0; k < 4; ++k) {
        all &= codes[faceCorners[first + k]];
        any |= codes[faceCorners[first + k]];
    }
    // The mask leaves out the projected bit 0x80. Otherwise a visible face whose four corners were
    // already projected for its neighbours would be dropped.
    if (all & 0x3F)
        return 0;
    if (pass == Pass::Direct3D)
        batch->BeginFan();
    else
        vertexCursor = screenVertices;
    int32_t emitted = 0;
    if ((any & kWarpCornerNear) == 0) {
        for (int k = 0; k < 4; ++k)
            EmitCorner(faceCorners[first + k], first + k, pass, camera);
        return 4;
    }
    // Walks the edges from the previous corner j to corner i, so the polygon keeps the face's
    // winding. One near corner gives 5 vertices, two adjacent ones 4, three 3.
    for (int k = 0; k < 4; ++k) {
        const int32_t si = first + k;
        const int32_t sj = first + (k + 3) % 4;
        const int32_t i = faceCorners[si];
        const int32_t j = faceCorners[sj];
        const bool nearI = (codes[i] & kWarpCornerNear) != 0;
        const bool nearJ = (codes[j] & kWarpCornerNear) != 0;
        const Vec3 &pi = cameraCorners[i];
        const Vec3 &pj = cameraCorners[j];
        if (nearI && !nearJ) {
            // Both branches interpolate from the far corner to the near one, so two faces walking
            // a shared edge in opposite directions compute the same point and leave no crack. With
            // z = 10 and z = -10, t = (2 - 10) / (-10 - 10) = 0.4. The divisor cannot be zero,
            // since the ends lie on different sides of the plane.
            const float t = (kWarpCubeNear - pj.z) / (pi.z - pj.z);
            const Vec3 p(pj.x + t * (pi.x - pj.x), pj.y + t * (pi.y - pj.y), pj.z + t * (pi.z - pj.z));
            EmitCrossing(p, uv[sj][0] + t * (uv[si][0] - uv[sj][0]), uv[sj][1] + t * (uv[si][1] - uv[sj][1]),
                         pass, camera);
            ++emitted;
        } else if (!nearI && nearJ) {
            const float t = (kWarpCubeNear - pi.z) / (pj.z - pi.z);
            const Vec3 p(pi.x + t * (pj.x - pi.x), pi.y + t * (pj.y - pi.y), pi.z + t * (pj.z - pi.z));
            EmitCrossing(p, uv[si][0] + t * (uv[sj][0] - uv[si][0]), uv[si][1] + t * (uv[sj][1] - uv[si][1]),
                         pass, camera);
            // The edge comes back into view here, so the crossing goes out before the corner.
            EmitCorner(i, si, pass, camera);
            emitted += 2;
        } else if (!nearI) {
            EmitCorner(i, si, pass, camera);
            ++emitted;
        }
    }
    return emitted;
}

void CWarpCube::DrawColour(CCameraView &camera, CSurfaceDesc *const faces[6]) {
    TransformCorners(camera);
    // A null filterOption means point sampling.
    const bool bilinear = filterOption && *filterOption;
    const uint32_t mode = kWarpModeWord | (bilinear ? kWarpModeBilinear : 0);
    for (int32_t face = 0; face < 6; ++face) {
        CSurfaceDesc *surface = faces[face];
        if (surface)
            surface->Lock(kSurfaceLockWrite, 0);
        // The filter weighs a texel and its right and lower neighbours from the texel's corner,
        // where a point sample takes the texel whose square holds the coordinate: moved back by
        // half a texel, the filtered face lies where the point-sampled one lies, and with it the
        // face's depth (always point-sampled), instead of half a texel off.
        colourShift[0] = bilinear && surface && surface->width > 0 ? 0.5f / static_cast<float>(surface->width) : 0.0f;
        colourShift[1] = bilinear && surface && surface->height > 0 ? 0.5f / static_cast<float>(surface->height) : 0.0f;
        rasterizer->SetColourFace(surface);
        rasterizer->SetDepthFace(nullptr);
        rasterizer->SelectWarpSpan(mode);
        if (colourFaceHook)
            colourFaceHook(face, colourFaceHookContext);
        // Fewer than three vertices enclose no area, and a face wholly behind the plane gives 0.
        // The unlock below runs either way.
        if (EmitFace(face, Pass::Colour, camera) >= 3 && SpanGlobals.drawRoutine)
            SpanGlobals.drawRoutine();
        if (surface) {
            surface->flags &= kSurfaceUnlockMask;
            surface->Unlock();
        }
    }
    colourShift[0] = colourShift[1] = 0.0f;
}

// For a face pixel, the third row of the relative rotation gives view depth per unit of face
// depth, linear in the pixel's column and row. The depth spans take the reciprocal of such a plane
// as their factor.
void CWarpCube::SetDepthPlanes(int32_t face, const CCameraView &camera, CCubeCamera &faceCameras) {
    CCameraView &f = faceCameras.SelectFace(face);
    Quaternion q, qf, relative;
    const_cast<CCameraView &>(camera).frame.GetOrientation(q, CFrame3D::WorldFrame());
    f.frame.GetOrientation(qf, CFrame3D::WorldFrame());
    q.ConjugateMul(relative, qf);
    const Matrix3 m = Matrix3::FromQuaternion(relative);
    // The slopes multiply coordinates scaled by 2^textureShift, so they are divided by that as
    // well as by the 65536 which c32 also carries. A textureShift of 8 gives 2^24.
    const float scale = std::ldexp(1.0f, rasterizer->textureShift + 16);
    WarpRasterValues &w = SpanGlobals.warp;
    w.a32 = m.m20 * f.invFocalX / scale;
    w.b32 = m.m21 * f.invFocalY / scale;
    w.c32 = (m.m22 - m.m20 * f.centreX * f.invFocalX - m.m21 * f.centreY * f.invFocalY) / 65536.0f;
    // The 16-bit planes are the 32-bit ones times -0.5 / depthB, so their reciprocal carries a
    // factor of -2 * depthB. depthB must not be zero.
    const float k = -1.0f / camera.depthB;
    w.a16 = 0.5f * k * w.a32;
    w.b16 = 0.5f * k * w.b32;
    w.c16 = 0.5f * k * w.c32;
    w.o16 = TruncToInt32(static_cast<double>(camera.depthA) * 65536.0);
}

// Coordinates go out unshifted here, even with the filter option on. The planes are set after the
// face is selected and before drawRoutine runs, since they depend on the rasteriser's
// textureShift.
void CWarpCube::DrawDepth(CCameraView &camera, CSurfaceDesc *const depths[6], CCubeCamera &faceCameras) {
    TransformCorners(camera);
    const uint32_t mode = kWarpModeWord | (filterOption && *filterOption ? kWarpModeBilinear : 0);
    for (int32_t face = 0; face < 6; ++face) {
        CSurfaceDesc *surface = depths[face];
        if (surface)
            surface->Lock(kSurfaceLockWrite, 0);
        rasterizer->SetColourFace(nullptr);
        rasterizer->SetDepthFace(surface);
        rasterizer->SelectWarpSpan(mode);
        uint32_t all = 0xFFFFFFFFu;
        for (int k = 0; k < 4; ++k)
            all &= codes[faceCorners[face * 4 + k]];
        // The planes are only worth setting for a face that will be drawn.
        if ((all & 0x3F) == 0)
            SetDepthPlanes(face, camera, faceCameras);
        if (EmitFace(face, Pass::Depth, camera) >= 3 && SpanGlobals.drawRoutine)
            SpanGlobals.drawRoutine();
        if (surface) {
            surface->flags &= kSurfaceUnlockMask;
            surface->Unlock();
        }
    }
}

void CWarpCube::DrawDirect3D(CCameraView &camera, CDirectDrawSurface *const textures[6]) {
    host::D3DDeviceObject *device = D3DDevice;
    if (!device || !batch)
        return;
    // Used when the owner gave no pair, so the z states are still restored.
    uint32_t localSaved[2] = {};
    uint32_t *saved = savedZStates ? savedZStates : localSaved;
    TransformCorners(camera);
    for (int32_t face = 0; face < 6; ++face) {
        device->SetRenderState(kStateAlphaTestEnable, 0);
        device->SetRenderState(kStateAlphaBlendEnable, 0);
        // Read before the two writes below, which would otherwise be what gets saved. Only these
        // states are put back; alpha test, blending, and stage 0's colour operation and texture
        // stay as the last face left them.
        saved[1] = device->RenderState(kStateZWriteEnable);
        saved[0] = device->RenderState(kStateZEnable);
        device->SetRenderState(kStateZWriteEnable, 0);
        device->SetRenderState(kStateZEnable, 0);
        // Passes the stage's first colour argument through alone, without mixing in the second.
        device->SetTextureStageState(0, host::D3DTSS_COLOROP, host::D3DTOP_SELECTARG1);
        device->SetTexture(0, textures[face] ? textures[face]->texture : nullptr);
        EmitFace(face, Pass::Direct3D, camera);
        if (batch->count > 0)
            batch->Flush(device);
        device->SetRenderState(kStateZWriteEnable, saved[1]);
        device->SetRenderState(kStateZEnable, saved[0]);
    }
}
