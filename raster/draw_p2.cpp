// The Pentium II scan converters. Their geometry is the MMX twins' (vertex preparation, fan, row
// configurations, clipping, edges, sections, gradients and row loop), so they run the twins' core
// with the Pentium II side decisions: slopes compared with "greater or equal", ties of the flat
// configurations broken by vertex order, and the left column clamped as a float. The z-buffered
// pairs are the same design with the depth carried and the z rows advanced.
#include "raster/mmx_family.h"
#include "raster/p2_family.h"
#include "raster/span_registry.h"

namespace {

constexpr MmxScanMember kLinear{.perspective = false, .zBuffer = false, .gouraud = false};
constexpr MmxScanMember kPerspective{.perspective = true, .zBuffer = false, .gouraud = false};
constexpr MmxScanMember kLinearGouraud{.perspective = false, .zBuffer = false, .gouraud = true};
constexpr MmxScanMember kPerspectiveGouraud{.perspective = true, .zBuffer = false, .gouraud = true};
constexpr MmxScanMember kZLinear{.perspective = false, .zBuffer = true, .gouraud = false};
constexpr MmxScanMember kZPerspective{.perspective = true, .zBuffer = true, .gouraud = false};
constexpr MmxScanMember kZLinearGouraud{.perspective = false, .zBuffer = true, .gouraud = true};
constexpr MmxScanMember kZPerspectiveGouraud{.perspective = true, .zBuffer = true, .gouraud = true};

} // namespace

void DrawTextureFastPerspectiveGouraudmonoII() {
    MmxScanConvert(kPerspectiveGouraud, ScanSideRule::PentiumII);
}
void DrawTextureLinearGouraudmonoII() {
    MmxScanConvert(kLinearGouraud, ScanSideRule::PentiumII);
}
void DrawTextureFastPerspectiveII() {
    MmxScanConvert(kPerspective, ScanSideRule::PentiumII);
}
void DrawTextureLinearII() {
    MmxScanConvert(kLinear, ScanSideRule::PentiumII);
}
void SetupTextureFastPerspectiveGouraudmonoII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangle(kPerspectiveGouraud, left, right, endRow);
}
void SetupTextureLinearGouraudmonoII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangle(kLinearGouraud, left, right, endRow);
}
void SetupTextureFastPerspectiveII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangle(kPerspective, left, right, endRow);
}
void SetupTextureLinearII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangle(kLinear, left, right, endRow);
}

void DrawPolygonPerspectiveII() {
    MmxScanConvert(kZPerspective, ScanSideRule::PentiumII);
}
void DrawPolygonLinearII() {
    MmxScanConvert(kZLinear, ScanSideRule::PentiumII);
}
void DrawPolygonPerspectiveGouraudII() {
    MmxScanConvert(kZPerspectiveGouraud, ScanSideRule::PentiumII);
}
void DrawPolygonLinearGouraudII() {
    MmxScanConvert(kZLinearGouraud, ScanSideRule::PentiumII);
}
void SetupTrapezoidPerspectiveII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangle(kZPerspective, left, right, endRow);
}
void SetupTrapezoidLinearII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangle(kZLinear, left, right, endRow);
}
void SetupTrapezoidPerspectiveGouraudII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangle(kZPerspectiveGouraud, left, right, endRow);
}
void SetupTrapezoidLinearGouraudII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangle(kZLinearGouraud, left, right, endRow);
}

P2ScanPair P2ScanPairForKey(uint32_t modeKey) {
    const uint32_t key = modeKey & ~ModeAutoAffine;
    if ((key & ModeTexture) == 0 || (key & (ModeFlat | ModeShadow | ModeWireframe | ModeDepthTexture)) != 0)
        return {};
    const bool perspective = (key & ModePerspective) != 0 && (key & ModeW) != 0;
    const bool gouraud = (key & ModeGouraudMono) != 0;
    if ((key & ModeZBuffer) != 0) {
        if (perspective)
            return gouraud ? P2ScanPair{&DrawPolygonPerspectiveGouraudII, &SetupTrapezoidPerspectiveGouraudII}
                           : P2ScanPair{&DrawPolygonPerspectiveII, &SetupTrapezoidPerspectiveII};
        return gouraud ? P2ScanPair{&DrawPolygonLinearGouraudII, &SetupTrapezoidLinearGouraudII}
                       : P2ScanPair{&DrawPolygonLinearII, &SetupTrapezoidLinearII};
    }
    if (perspective)
        return gouraud ? P2ScanPair{&DrawTextureFastPerspectiveGouraudmonoII,
                                    &SetupTextureFastPerspectiveGouraudmonoII}
                       : P2ScanPair{&DrawTextureFastPerspectiveII, &SetupTextureFastPerspectiveII};
    return gouraud ? P2ScanPair{&DrawTextureLinearGouraudmonoII, &SetupTextureLinearGouraudmonoII}
                   : P2ScanPair{&DrawTextureLinearII, &SetupTextureLinearII};
}
