// The SSE2 16-bit depth span: the arithmetic of the MMX one.
#include "warp/warp_depth_span.h"
#include "warp/warp_rasterizer.h"
#include "warp/warp_spans_core.h"

void WarpSpanZ16SSE2(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    constexpr WarpSpanForm kForm{
        WarpRunRule::EndPixel, WarpAddressing::Word, false, -1, WarpTexelKind::Z16, true};
    if (!warp_detail::DepthSpanWide<kForm>(x0, x1, *left))
        WarpSpanOf<kForm>(x0, x1, *left);
}
