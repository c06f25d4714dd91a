/*
 * Draws the warp polygon with float intermediates and true divisions.
 */
#include "warp/warp_draw_core.h"
#include "warp/warp_rasterizer.h"

void WarpDrawC() {
    warp_detail::DrawPolygon<WarpDrawForm{false, false}>();
}
