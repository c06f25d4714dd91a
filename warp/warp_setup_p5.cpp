/*
 * Instantiates the shared triangle set-up with the first form flag on; the last argument is true
 * for the variant selected under a coverage mask.
 */
#include "warp/warp_draw_core.h"
#include "warp/warp_rasterizer.h"

void WarpSetupP5(ScanEdge *left, ScanEdge *right, int32_t splitRow) {
    warp_detail::SetupTriangle<WarpDrawForm{true, false}, false>(left, right, splitRow);
}

void WarpSetupMaskP5(ScanEdge *left, ScanEdge *right, int32_t splitRow) {
    warp_detail::SetupTriangle<WarpDrawForm{true, false}, true>(left, right, splitRow);
}
