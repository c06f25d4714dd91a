#pragma once
// The host's reference 3D device, the "Direct3D HAL" of the "display" driver, the same headless and
// windowed: it records every call for tests (unless SetDeviceCallRecording turned that off) and
// rasterises triangle lists of pre-transformed vertices (the 40-byte vertex 0x2C4) into its
// render target and that target's attached d16 depth buffer. A pixel is sampled at its centre,
// half a pixel right of and below its corner (as the engine's software rasteriser samples
// it), edges follow the top-left rule, texture
// coordinates and colours are interpolated perspective-correct from rhw. Texture stage 0 knows
// SELECTARG1, SELECTARG2 and MODULATE (and MODULATE2X for colour) over TEXTURE and DIFFUSE for its
// colour and its alpha, point
// and linear filtering and the wrap, mirror and clamp addressing; depth test with z enable and z
// write; the alpha test (the pixel's alpha against ALPHAREF by ALPHAFUNC: a rejected pixel writes
// neither colour nor depth) and alpha blending with every source and destination factor, the two
// BOTH factors of the source overriding the destination's. SPECULARENABLE adds the vertices'
// highlight colour, interpolated like the diffuse, to the stage's colour (clamped); FOGENABLE then
// mixes the pixel toward FOGCOLOR by the interpolated highlight alpha (255 no fog, 0 all fog);
// both start off. Stage 1 is recorded but not drawn. Main thread only.
//
// Colour arithmetic is per channel in 8 bits. The target's pixel is widened to 8 bits by repeating
// its top bits into the low ones (a 5-bit 31 is 255), a texture's channels likewise (a texture
// without alpha bits has alpha 255, as has a missing texture); the diffuse colour and alpha
// interpolate and round to nearest. MODULATE is a * b / 255 truncated, for colour and alpha
// alike. The blend is (source * source factor + destination * destination factor + 127) / 255,
// factors 0 to 255, clamped at 255: ONE with ZERO gives the source, ZERO with ONE the destination,
// bit for bit. The linear filter weighs the four texels round the sample by its distance from
// their centres in 1/256ths of a texel, each channel rounded to nearest (in 1/32nds, truncated,
// for a texture in the target's own layout selected as it is). The result is packed into the
// target's 16-bit layout keeping each channel's top bits (truncation), its alpha bits all set. The target's alpha (DESTALPHA) is its alpha bits
// widened, 255 for a target without them.
#include "host/display_device.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace host {

// Render states and texture stage states the device draws with (the others are only recorded).
enum : uint32_t {
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_FOGCOLOR = 34,
};
enum : uint32_t { D3DCULL_NONE = 1 };
enum : uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};
enum : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESS = 12,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
};
enum : uint32_t { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4 };
// Colour only: a * b * 2 / 255, truncated and clamped at 255.
enum : uint32_t { D3DTOP_MODULATE2X = 5 };
enum : uint32_t { D3DTA_DIFFUSE = 0, D3DTA_TEXTURE = 2 };
enum : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
enum : uint32_t { D3DTFG_POINT = 1, D3DTFG_LINEAR = 2, D3DTFN_POINT = 1, D3DTFN_LINEAR = 2 };
enum : uint32_t { D3DPT_TRIANGLELIST = 4 };
enum : uint32_t { D3DFVF_TLVERTEX2 = 0x2C4 };
enum : uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2 };

// The transformed vertex the device draws: screen x, y, depth z, rhw, diffuse and specular
// 0xAARRGGBB, two texture coordinate pairs.
struct TLVertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t specular = 0;
    float tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
};
static_assert(sizeof(TLVertex) == 40);

struct D3DRECT {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct D3DVIEWPORT2 {
    uint32_t size = 44;
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0, minZ = 0, maxZ = 1;
};

// One recorded call. kind names it; a and b are its numbers (state and value, stage and texture
// address, primitive type and vertex format); vertices are a copy of what DrawPrimitive drew.
struct Device3DCall {
    std::string kind;
    uint64_t a = 0;
    uint64_t b = 0;
    uint64_t c = 0;
    std::vector<TLVertex> vertices;
    uint64_t flags = 0; // DrawPrimitive's flags
};

// Whether devices made from now on keep the record of their calls (on by default, for tests; the
// program turns it off, since a game's record would grow by every frame's vertices).
void SetDeviceCallRecording(bool on);

// Whether the device may use the processor's eight-lane vectors where it has them (on by default).
// The pictures are the same either way; tests turn them off to compare the two.
void SetDeviceWideVectors(bool on);
// Whether, with those, the background's filtered rows may take sixteen lanes, and the filtered
// objects and blended rows eight pixels a step, where the processor has them (on by default);
// likewise the same pictures either way.
void SetDeviceSixteenLanes(bool on);

class D3DDeviceObject : public DDObjectBase {
public:
    // Without a target nothing is drawn (tests make such devices).
    D3DDeviceObject() : D3DDeviceObject(nullptr, {}) {}
    D3DDeviceObject(DDSurfaceObject *target, std::vector<DDPIXELFORMAT> textureFormats);
    ~D3DDeviceObject() override;

    int32_t EnumTextureFormats(PixelFormatEnumCallback callback, void *context);
    int32_t SetRenderState(uint32_t state, uint32_t value);
    int32_t SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    int32_t SetTexture(uint32_t stage, D3DTextureObject *texture);
    int32_t AddViewport(D3DViewportObject *viewport);
    int32_t SetCurrentViewport(D3DViewportObject *viewport);
    int32_t BeginScene();
    int32_t EndScene();
    int32_t DrawPrimitive(uint32_t type, uint32_t vertexFormat, const void *vertices, uint32_t count,
                          uint32_t flags);

    uint32_t RenderState(uint32_t state) const;
    uint32_t StageState(uint32_t stage, uint32_t state) const;
    const std::vector<Device3DCall> &Calls() const { return calls_; }
    DDSurfaceObject *Target() const { return target_; }

    // Filled by the viewport's Clear2: the rectangle, clipped to the target.
    void ClearRect(const D3DRECT &rect, uint32_t flags, uint32_t colour, float z);
    void Record(Device3DCall call) {
        if (recording_)
            calls_.push_back(std::move(call));
    }
    void Record(const char *kind, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
        if (recording_)
            calls_.push_back(Device3DCall{kind, a, b, c, {}});
    }

private:
    // What a draw's states ask for, worked out once per DrawPrimitive for all its triangles.
    struct Setup;
    void Prepare(Setup &setup) const;
    void DrawTriangle(const Setup &setup, const TLVertex &a, const TLVertex &b, const TLVertex &c);

    DDSurfaceObject *target_;
    std::vector<DDPIXELFORMAT> textureFormats_;
    std::map<uint32_t, uint32_t> renderStates_;
    std::array<std::map<uint32_t, uint32_t>, 8> stageStates_;
    std::array<D3DTextureObject *, 8> textures_{};
    D3DViewportObject *viewport_ = nullptr;
    std::vector<Device3DCall> calls_;
    bool recording_ = true;
    bool pointSampling_ = false;
};

class D3DViewportObject : public DDObjectBase {
public:
    D3DViewportObject() : DDObjectBase("viewport") {}
    int32_t SetViewport2(const D3DVIEWPORT2 *parameters);
    // Clears the rectangles of the device's target (D3DCLEAR_TARGET) and depth buffer
    // (D3DCLEAR_ZBUFFER); z 0.0 to 1.0 becomes 0 to 0xFFFF.
    int32_t Clear2(uint32_t count, const D3DRECT *rects, uint32_t flags, uint32_t colour, float z,
                   uint32_t stencil);
    const D3DVIEWPORT2 &Parameters() const { return parameters_; }

private:
    friend class D3DDeviceObject;
    D3DVIEWPORT2 parameters_;
    D3DDeviceObject *device_ = nullptr;
};

} // namespace host
