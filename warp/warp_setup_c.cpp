/*
 * Instantiates the shared triangle set-up with both form flags off.
 */
#include "warp/warp_draw_core.h"
#include "warp/warp_rasterizer.h"

void WarpSetupC(ScanEdge *left, ScanEdge *right, int32_t splitRow) {
    warp_detail::SetupTriangle<WarpDrawForm{false, false}, false>(left, right, splitRow);
}
