// The MMX spans: word coordinates with the context's fraction bits, the last run ending on its
// last pixel, double intermediates.
#include "warp/warp_colour_span.h"
#include "warp/warp_rasterizer.h"
#include "warp/warp_depth_span.h"
#include "warp/warp_spans_core.h"

namespace {

constexpr WarpSpanForm Form(WarpTexelKind kind) {
    // The -1 sits where a fixed fraction-bit count would go, leaving the count to the context at
    // run time.
    return WarpSpanForm{WarpRunRule::EndPixel, WarpAddressing::Word, false, -1, kind, true};
}

} // namespace

void WarpSpanMMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    // Point sampling has its own span template, and with no fallback behind it this call must
    // handle every range.
    WarpPointSpanOf<Form(WarpTexelKind::Point)>(x0, x1, *left);
}

void WarpSpanBilinearMMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Bilinear6)>(x0, x1, *left);
}

void WarpSpanZ32MMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    // A false return means the wide path declined the span, so the general one draws it from x0
    // with the same form and edge.
    if (!warp_detail::DepthSpanWide<Form(WarpTexelKind::Z32)>(x0, x1, *left))
        WarpSpanOf<Form(WarpTexelKind::Z32)>(x0, x1, *left);
}

void WarpSpanZ16MMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    if (!warp_detail::DepthSpanWide<Form(WarpTexelKind::Z16)>(x0, x1, *left))
        WarpSpanOf<Form(WarpTexelKind::Z16)>(x0, x1, *left);
}

void WarpSpanZCopyMMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<Form(WarpTexelKind::Copy)>(x0, x1, *left);
}
