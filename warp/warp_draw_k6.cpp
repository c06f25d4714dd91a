/*
 * Draws the warp polygon in float with 14-bit reciprocal estimates.
 */
#include "warp/warp_draw_core.h"
#include "warp/warp_rasterizer.h"

void WarpDrawK63D() {
    warp_detail::DrawPolygon<WarpDrawForm{false, true}>();
}
