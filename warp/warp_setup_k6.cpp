/*
 * Instantiates the shared triangle set-up with the second form flag on; the last argument is true
 * for the variant selected under a coverage mask.
 */
#include "warp/warp_draw_core.h"
#include "warp/warp_rasterizer.h"

void WarpSetupK63D(ScanEdge *left, ScanEdge *right, int32_t splitRow) {
    warp_detail::SetupTriangle<WarpDrawForm{false, true}, false>(left, right, splitRow);
}

void WarpSetupMaskK63D(ScanEdge *left, ScanEdge *right, int32_t splitRow) {
    warp_detail::SetupTriangle<WarpDrawForm{false, true}, true>(left, right, splitRow);
}
