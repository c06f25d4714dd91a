// The portable span family: 24.8 coordinates, full runs then a remainder, float intermediates.
#include "warp/warp_rasterizer.h"
#include "warp/warp_spans_core.h"

namespace {

constexpr WarpSpanForm Form(WarpTexelKind kind) {
    // The -1 has no effect on addressing here, as 24.8 coordinates are shifted by a fixed 8: 0x380
    // is column 3 with a fraction of 128/256.
    return WarpSpanForm{WarpRunRule::Portable, WarpAddressing::Fixed24_8, false, -1, kind, false};
}

} // namespace

void WarpSpanC(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Point)>(x0, x1, *left);
}

void WarpSpanBilinearC(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Bilinear8)>(x0, x1, *left);
}

void WarpSpanZ32C(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Z32)>(x0, x1, *left);
}

// Uses the 16-bit depth plane and clamps each entry to 0..0xFFFF, where the 32-bit product wraps.
void WarpSpanZ16C(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Z16)>(x0, x1, *left);
}
