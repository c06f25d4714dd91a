// The x87 span: 24.8 coordinates, the last run ending on its last pixel, double intermediates.
#include "warp/warp_rasterizer.h"
#include "warp/warp_spans_core.h"

void WarpSpanP5(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    constexpr WarpSpanForm kForm{
        WarpRunRule::EndPixel, WarpAddressing::Fixed24_8, false, -1, WarpTexelKind::Point, true};
    WarpSpanOf<kForm>(x0, x1, *left);
}
