/*
 * Draws the warp polygon with double intermediates and true divisions.
 */
#include "warp/warp_draw_core.h"
#include "warp/warp_rasterizer.h"

void WarpDrawPII() {
    warp_detail::DrawPolygon<WarpDrawForm{true, false}>();
}
