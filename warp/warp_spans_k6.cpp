// The 3DNow! spans: word coordinates with fixed fraction bits, reciprocals from the 14-bit
// estimate, single-precision intermediates.
#include "warp/warp_rasterizer.h"
#include "warp/warp_spans_core.h"

namespace {

constexpr WarpSpanForm Form(WarpTexelKind kind, int32_t f) {
    return WarpSpanForm{WarpRunRule::EndPixel, WarpAddressing::Word, true, f, kind, false};
}

} // namespace

void WarpSpanK63D(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Point, 6)>(x0, x1, *left);
}

void WarpSpanZ32K63D(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Z32, 7)>(x0, x1, *left);
}

void WarpSpanZ16K63D(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Z16, 7)>(x0, x1, *left);
}
