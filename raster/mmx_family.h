#pragma once
// The MMX family: nine scan converters (draw routine plus set-up) that serve every MMX record,
// and the 78 span routines of the 16-bit, z-buffered 16-bit and paletted textured keys. The
// Pentium II records reuse the spans and the scan-conversion core. Internal to raster/.
#include "raster/raster_context.h"

#include <cstdint>

// What a scan converter prepares at the vertices and carries down the edges.
struct MmxScanMember {
    bool perspective = false; // U and V carry the w factor; the z step is scaled in the set-up
    bool zBuffer = false;     // w carried, z rows published and advanced
    bool target = true;       // target rows published and advanced
    bool texture = true;      // U and V prepared and carried
    bool gouraud = false;     // the intensity prepared and carried
    bool z32Cells = false;    // a member without target rows serves 32-bit cells, not 16-bit
};

// How a triangle's left edge is chosen where two edges tie or where a configuration allows two
// readings: the MMX converters compare x at the first row, the Pentium II twins compare slopes
// and break ties by vertex order.
enum class ScanSideRule : uint8_t { Mmx, PentiumII };

// The shared core: fans, sorts, clips and builds the edges of the polygon in screenVertices and
// calls SpanGlobals.setupRoutine per surviving triangle. Computes in double at nearest rounding
// (the caller's own given back on return) and truncates every conversion to an integer.
void MmxScanConvert(const MmxScanMember &member, ScanSideRule rule);
// The shared set-up: gradients once per triangle, their derived forms, then the row loop.
void MmxSetupTriangle(const MmxScanMember &member, ScanEdge *left, ScanEdge *right, int32_t endRow);

// A member fixed when the routine is compiled: the core and set-up made for it test none of the
// member's flags per vertex, edge or row. The same arithmetic as the run-time member's.
template <bool Perspective, bool ZBuffer, bool Target, bool Texture, bool Gouraud, bool Z32Cells = false>
struct MmxFixedMember {
    static constexpr bool perspective = Perspective;
    static constexpr bool zBuffer = ZBuffer;
    static constexpr bool target = Target;
    static constexpr bool texture = Texture;
    static constexpr bool gouraud = Gouraud;
    static constexpr bool z32Cells = Z32Cells;
};
// The textured members: perspective, depth, Gouraud.
template <bool P, bool Z, bool G> using MmxTexturedMember = MmxFixedMember<P, Z, true, true, G>;
// Depth only, into 32-bit or 16-bit cells.
template <bool Z32> using MmxDepthMember = MmxFixedMember<false, true, false, false, false, Z32>;
// The projected shadow's outline: target and depth rows, no texture coordinates.
using MmxShadowMember = MmxFixedMember<false, true, true, false, false>;

// MmxScanConvert and MmxSetupTriangle for a fixed member (one of the above).
template <class Member> void MmxScanConvertOf(ScanSideRule rule);
template <class Member> void MmxSetupTriangleOf(ScanEdge *left, ScanEdge *right, int32_t endRow);

// The nine draw routines and their set-ups.
void DrawTextureFastPerspectiveGouraudmonoMX();
void DrawTextureLinearGouraudmonoMX();
void DrawTextureFastPerspectiveMX();
void DrawTextureLinearMX();
void DrawZi32TextureFastPerspectiveMX();
void DrawZi32TextureLinearMX();
void DrawZi32TextureFastPerspectiveGouraudmonoMX();
void DrawZi32TextureLinearGouraudmonoMX();
void DrawZi32bMX();
void SetupTextureFastPerspectiveGouraudmonoMX(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTextureLinearGouraudmonoMX(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTextureFastPerspectiveMX(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTextureLinearMX(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupZi32TextureFastPerspectiveMX(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupZi32TextureLinearMX(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupZi32TextureFastPerspectiveGouraudmonoMX(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupZi32TextureLinearGouraudmonoMX(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupZi32bMX(ScanEdge *left, ScanEdge *right, int32_t endRow);

// The draw and set-up pair of a textured MMX key (ModeAutoAffine ignored), both none otherwise.
struct MmxScanPair {
    DrawRoutine draw = nullptr;
    SetupRoutine setup = nullptr;
};
MmxScanPair MmxScanPairForKey(uint32_t modeKey);

// Every span routine: name, mode key (FastPerspective keys with ModeAutoAffine), texel kind,
// stepping, pixel operation.
#define TBO_MMX_SPANS(X)                                                                                     \
    X(SpanTexture16Linear, 0x8u, Texture16, false, Plain)                                                    \
    X(SpanTexture16FastPerspective, 0x4020000Au, Texture16, true, Plain)                                     \
    X(SpanTexture16LinearOpacity, 0x400008u, Texture16, false, Opacity)                                      \
    X(SpanTexture16FastPerspectiveOpacity, 0x4060000Au, Texture16, true, Opacity)                            \
    X(SpanTexture16LinearAddTransparency, 0x2000008u, Texture16, false, Add)                                 \
    X(SpanTexture16FastPerspectiveAddTransparency, 0x4220000Au, Texture16, true, Add)                        \
    X(SpanTexture16LinearSrcSubDestTransparency, 0x4000008u, Texture16, false, SrcSubDest)                   \
    X(SpanTexture16FastPerspectiveSrcSubDestTransparency, 0x4420000Au, Texture16, true, SrcSubDest)          \
    X(SpanTexture16LinearDestSubSrcTransparency, 0x8000008u, Texture16, false, DestSubSrc)                   \
    X(SpanTexture16FastPerspectiveDestSubSrcTransparency, 0x4820000Au, Texture16, true, DestSubSrc)          \
    X(SpanTexture16LinearAddVarTransparency, 0x12000008u, Texture16, false, AddVar)                          \
    X(SpanTexture16FastPerspectiveAddVarTransparency, 0x5220000Au, Texture16, true, AddVar)                  \
    X(SpanTexture16LinearSrcSubDestVarTransparency, 0x14000008u, Texture16, false, SrcSubDestVar)            \
    X(SpanTexture16FastPerspectiveSrcSubDestVarTransparency, 0x5420000Au, Texture16, true, SrcSubDestVar)    \
    X(SpanTexture16LinearDestSubSrcVarTransparency, 0x18000008u, Texture16, false, DestSubSrcVar)            \
    X(SpanTexture16FastPerspectiveDestSubSrcVarTransparency, 0x5820000Au, Texture16, true, DestSubSrcVar)    \
    X(SpanTexture16LinearGouraudmono, 0x100008u, Texture16, false, Gouraud)                                  \
    X(SpanTexture16FastPerspectiveGouraudmono, 0x4030000Au, Texture16, true, Gouraud)                        \
    X(SpanTexture16LinearGouraudmonoOpacity, 0x500008u, Texture16, false, OpacityGouraud)                    \
    X(SpanTexture16FastPerspectiveOpacityGouraudmono, 0x4070000Au, Texture16, true, OpacityGouraud)          \
    X(SpanTexture16LinearAddTransparencyGouraudmono, 0x2100008u, Texture16, false, AddGouraud)               \
    X(SpanTexture16FastPerspectiveAddTransparencyGouraudmono, 0x4230000Au, Texture16, true, AddGouraud)      \
    X(SpanTexture16LinearVarTransparencyGouraudmono, 0x10100008u, Texture16, false, VarGouraud)              \
    X(SpanTexture16FastPerspectiveVarTransparencyGouraudmono, 0x5030000Au, Texture16, true, VarGouraud)      \
    X(SpanTexture16LinearVarTransparencyOpacityGouraudmono, 0x10500008u, Texture16, false,                   \
      VarOpacityGouraud)                                                                                     \
    X(SpanTexture16FastPerspectiveVarTransparencyOpacityGouraudmono, 0x5070000Au, Texture16, true,           \
      VarOpacityGouraud)                                                                                     \
    X(SpanZi32Texture16Linear, 0x10Eu, Zi32Texture16, false, Plain)                                          \
    X(SpanZi32Texture16FastPerspective, 0x4020010Eu, Zi32Texture16, true, Plain)                             \
    X(SpanZi32Texture16LinearOpacity, 0x40010Eu, Zi32Texture16, false, Opacity)                              \
    X(SpanZi32Texture16FastPerspectiveOpacity, 0x4060010Eu, Zi32Texture16, true, Opacity)                    \
    X(SpanZi32Texture16LinearGouraudmono, 0x10010Eu, Zi32Texture16, false, Gouraud)                          \
    X(SpanZi32Texture16FastPerspectiveGouraudmono, 0x4030010Eu, Zi32Texture16, true, Gouraud)                \
    X(SpanZi32Texture16LinearOpacityGouraudmono, 0x50010Eu, Zi32Texture16, false, OpacityGouraud)            \
    X(SpanZi32Texture16FastPerspectiveOpacityGouraudmono, 0x4070010Eu, Zi32Texture16, true, OpacityGouraud)  \
    X(SpanZi32Texture16LinearAddTransparency, 0x200010Eu, Zi32Texture16, false, Add)                         \
    X(SpanZi32Texture16FastPerspectiveAddTransparency, 0x4220010Eu, Zi32Texture16, true, Add)                \
    X(SpanZi32Texture16LinearAddTransparencyGouraudmono, 0x210010Eu, Zi32Texture16, false, AddGouraud)       \
    X(SpanZi32Texture16FastPerspectiveAddTransparencyGouraudmono, 0x4230010Eu, Zi32Texture16, true,          \
      AddGouraud)                                                                                            \
    X(SpanZi32Texture16LinearSrcSubDestTransparency, 0x400010Eu, Zi32Texture16, false, SrcSubDest)           \
    X(SpanZi32Texture16FastPerspectiveSrcSubDestTransparency, 0x4420010Eu, Zi32Texture16, true, SrcSubDest)  \
    X(SpanZi32Texture16LinearDestSubSrcTransparency, 0x800010Eu, Zi32Texture16, false, DestSubSrc)           \
    X(SpanZi32Texture16FastPerspectiveDestSubSrcTransparency, 0x4820010Eu, Zi32Texture16, true, DestSubSrc)  \
    X(SpanZi32Texture16LinearAddVarTransparency, 0x1200010Eu, Zi32Texture16, false, AddVar)                  \
    X(SpanZi32Texture16FastPerspectiveAddVarTransparency, 0x5220010Eu, Zi32Texture16, true, AddVar)          \
    X(SpanZi32Texture16LinearSrcSubDestVarTransparency, 0x1400010Eu, Zi32Texture16, false, SrcSubDestVar)    \
    X(SpanZi32Texture16FastPerspectiveSrcSubDestVarTransparency, 0x5420010Eu, Zi32Texture16, true,           \
      SrcSubDestVar)                                                                                         \
    X(SpanZi32Texture16LinearDestSubSrcVarTransparency, 0x1800010Eu, Zi32Texture16, false, DestSubSrcVar)    \
    X(SpanZi32Texture16FastPerspectiveDestSubSrcVarTransparency, 0x5820010Eu, Zi32Texture16, true,           \
      DestSubSrcVar)                                                                                         \
    X(SpanZi32Texture16LinearVarTransparencyGouraudmono, 0x1010010Eu, Zi32Texture16, false, VarGouraud)      \
    X(SpanZi32Texture16FastPerspectiveVarTransparencyGouraudmono, 0x5030010Eu, Zi32Texture16, true,          \
      VarGouraud)                                                                                            \
    X(SpanZi32Texture16LinearVarTransparencyOpacityGouraudmono, 0x1050010Eu, Zi32Texture16, false,           \
      VarOpacityGouraud)                                                                                     \
    X(SpanZi32Texture16FastPerspectiveVarTransparencyOpacityGouraudmono, 0x5070010Eu, Zi32Texture16, true,   \
      VarOpacityGouraud)                                                                                     \
    X(SpanTexture8Linear, 0x8008u, Texture8, false, Plain)                                                   \
    X(SpanTexture8FastPerspective, 0x4020800Au, Texture8, true, Plain)                                       \
    X(SpanTexture8LinearOpacity, 0x408008u, Texture8, false, Opacity)                                        \
    X(SpanTexture8FastPerspectiveOpacity, 0x4060800Au, Texture8, true, Opacity)                              \
    X(SpanTexture8LinearAddTransparency, 0x2008008u, Texture8, false, Add)                                   \
    X(SpanTexture8FastPerspectiveAddTransparency, 0x4220800Au, Texture8, true, Add)                          \
    X(SpanTexture8LinearSrcSubDestTransparency, 0x4008008u, Texture8, false, SrcSubDest)                     \
    X(SpanTexture8FastPerspectiveSrcSubDestTransparency, 0x4420800Au, Texture8, true, SrcSubDest)            \
    X(SpanTexture8LinearDestSubSrcTransparency, 0x8008008u, Texture8, false, DestSubSrc)                     \
    X(SpanTexture8FastPerspectiveDestSubSrcTransparency, 0x4820800Au, Texture8, true, DestSubSrc)            \
    X(SpanTexture8LinearAddVarTransparency, 0x12008008u, Texture8, false, AddVar)                            \
    X(SpanTexture8FastPerspectiveAddVarTransparency, 0x5220800Au, Texture8, true, AddVar)                    \
    X(SpanTexture8LinearSrcSubDestVarTransparency, 0x14008008u, Texture8, false, SrcSubDestVar)              \
    X(SpanTexture8FastPerspectiveSrcSubDestVarTransparency, 0x5420800Au, Texture8, true, SrcSubDestVar)      \
    X(SpanTexture8LinearDestSubSrcVarTransparency, 0x18008008u, Texture8, false, DestSubSrcVar)              \
    X(SpanTexture8FastPerspectiveDestSubSrcVarTransparency, 0x5820800Au, Texture8, true, DestSubSrcVar)      \
    X(SpanTexture8LinearGouraudmono, 0x108008u, Texture8, false, Gouraud)                                    \
    X(SpanTexture8FastPerspectiveGouraudmono, 0x4030800Au, Texture8, true, Gouraud)                          \
    X(SpanTexture8LinearGouraudmonoOpacity, 0x508008u, Texture8, false, OpacityGouraud)                      \
    X(SpanTexture8FastPerspectiveOpacityGouraudmono, 0x4070800Au, Texture8, true, OpacityGouraud)            \
    X(SpanTexture8LinearAddTransparencyGouraudmono, 0x2108008u, Texture8, false, AddGouraud)                 \
    X(SpanTexture8FastPerspectiveAddTransparencyGouraudmono, 0x4230800Au, Texture8, true, AddGouraud)        \
    X(SpanTexture8LinearVarTransparencyGouraudmono, 0x10108008u, Texture8, false, VarGouraud)                \
    X(SpanTexture8FastPerspectiveVarTransparencyGouraudmono, 0x5030800Au, Texture8, true, VarGouraud)        \
    X(SpanTexture8LinearVarTransparencyOpacityGouraudmono, 0x10508008u, Texture8, false, VarOpacityGouraud)  \
    X(SpanTexture8FastPerspectiveVarTransparencyOpacityGouraudmono, 0x5070800Au, Texture8, true,             \
      VarOpacityGouraud)

enum class MmxTexelKind : uint8_t { Texture16, Zi32Texture16, Texture8 };
enum class MmxOperation : uint8_t {
    Plain,
    Opacity,
    Gouraud,
    OpacityGouraud,
    Add,
    AddGouraud,
    SrcSubDest,
    DestSubSrc,
    AddVar,
    SrcSubDestVar,
    DestSubSrcVar,
    VarGouraud,
    VarOpacityGouraud,
};

#define TBO_MMX_DECLARE_SPAN(name, key, kind, perspective, op)                                               \
    void name(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);
TBO_MMX_SPANS(TBO_MMX_DECLARE_SPAN)
#undef TBO_MMX_DECLARE_SPAN

// The span of a key (ModeAutoAffine ignored), none when the family has no span for it.
SpanRoutine MmxSpanForKey(uint32_t modeKey);

// Each span's pixel arithmetic exists twice: packed (the form the spans above use where it is the
// faster) and as scalar lane code; the two agree bit for bit. Tests and benchmarks reach both.
// The perspective spans' last-segment tables (shared with the warp spans), each value twice:
// entry r holds r - 1 and 1/(r - 1) (0 for r = 1; entry 0 holds 0 in both).
extern const float lastSegmentOffset[33][2];
extern const float lastSegmentReciprocal[33][2];

enum class MmxSpanForm : uint8_t { Packed, Scalar };
SpanRoutine MmxSpanForKey(uint32_t modeKey, MmxSpanForm form);
