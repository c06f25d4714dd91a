#pragma once
// One warp: a pre-rendered background seen from one point (a cube of six faces, each with a depth
// map), named by its node name so that the warp view's cache finds it. This build reads the
// panorama's centre from the depth header of the front face; the faces, the depth samples and the
// packed form are not read yet. Main thread only.
#include "framework/named_object.h"
#include "geometry/vec3.h"
#include "gfx2d/pixel_format.h"

#include <cstdint>

// Face suffixes, by face index.
inline constexpr const char *kWarpFaceSuffix[6] = {"ft", "bk", "up", "dn", "lf", "rt"};

// Depth map files: a 36-byte header (position, an unread vector and integer, width, height), then
// width x height 32-bit float samples row by row.
inline constexpr uint32_t kWarpDepthHeaderSize = 36;

class CWarp : public CNamedObject {
public:
    // Nothing loaded, position zero. The folder text belongs to the warp view and must outlive the
    // warp.
    CWarp(const char *name, const char *folder, const CPixelFormat &faceFormat,
          const CPixelFormat &depthFormat, uint32_t width, uint32_t height);
    ~CWarp() override = default;

    // True at once when already loaded. Otherwise reads the centre from the depth header of
    // face 0 (folder + name + "ft.zbf"); false when no data root holds that file or its header is
    // short (nothing changes then).
    bool Load();

    // Panorama centre in world coordinates; zero until a depth header of face 0 was read.
    Vec3 position;
    CPixelFormat faceFormat;
    CPixelFormat depthFormat;
    uint32_t width = 512;
    uint32_t height = 512;
    const char *folder = nullptr; // not owned
    // 0: nothing loaded; 3: loaded (this build: the centre was read).
    int32_t state = 0;
};
