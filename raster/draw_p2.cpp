// The Pentium II scan converters. Their geometry is the MMX twins' (vertex preparation, fan, row
// configurations, clipping, edges, sections, gradients and row loop), so they run the twins' core
// with the Pentium II side decisions: slopes compared with "greater or equal", ties of the flat
// configurations broken by vertex order, and the left column clamped as a float. The z-buffered
// pairs are the same design with the depth carried and the z rows advanced.
#include "raster/mmx_family.h"
#include "raster/p2_family.h"
#include "raster/span_registry.h"

void DrawTextureFastPerspectiveGouraudmonoII() {
    MmxScanConvertOf<MmxTexturedMember<true, false, true>>(ScanSideRule::PentiumII);
}
void DrawTextureLinearGouraudmonoII() {
    MmxScanConvertOf<MmxTexturedMember<false, false, true>>(ScanSideRule::PentiumII);
}
void DrawTextureFastPerspectiveII() {
    MmxScanConvertOf<MmxTexturedMember<true, false, false>>(ScanSideRule::PentiumII);
}
void DrawTextureLinearII() {
    MmxScanConvertOf<MmxTexturedMember<false, false, false>>(ScanSideRule::PentiumII);
}
void SetupTextureFastPerspectiveGouraudmonoII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<true, false, true>>(left, right, endRow);
}
void SetupTextureLinearGouraudmonoII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<false, false, true>>(left, right, endRow);
}
void SetupTextureFastPerspectiveII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<true, false, false>>(left, right, endRow);
}
void SetupTextureLinearII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<false, false, false>>(left, right, endRow);
}

void DrawPolygonPerspectiveII() {
    MmxScanConvertOf<MmxTexturedMember<true, true, false>>(ScanSideRule::PentiumII);
}
void DrawPolygonLinearII() {
    MmxScanConvertOf<MmxTexturedMember<false, true, false>>(ScanSideRule::PentiumII);
}
void DrawPolygonPerspectiveGouraudII() {
    MmxScanConvertOf<MmxTexturedMember<true, true, true>>(ScanSideRule::PentiumII);
}
void DrawPolygonLinearGouraudII() {
    MmxScanConvertOf<MmxTexturedMember<false, true, true>>(ScanSideRule::PentiumII);
}
void SetupTrapezoidPerspectiveII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<true, true, false>>(left, right, endRow);
}
void SetupTrapezoidLinearII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<false, true, false>>(left, right, endRow);
}
void SetupTrapezoidPerspectiveGouraudII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<true, true, true>>(left, right, endRow);
}
void SetupTrapezoidLinearGouraudII(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<false, true, true>>(left, right, endRow);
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
