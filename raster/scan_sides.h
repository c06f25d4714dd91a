#pragma once
// How the MMX and Pentium II scan converters cut a triangle into its left and right edges, one
// section or two, once its corners are sorted by row: the clip rows, which corner pair makes
// each edge, and the side rules' ties. Written once for the converters and the depth-only mesh
// form, which must cut every triangle as they do. Internal to raster/.
#include "raster/mmx_family.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// top, mid and bottom: the corners sorted by row (stable, so equal rows keep the fan's order),
// each with its vertex's x, its row and its order in the fan (0, 1, 2); limits: the clip rows
// [top, bottomEnd). build(from, to, firstRow, endRow, edge, xOnly) builds the edge from one corner
// to another, x alone where xOnly. False where nothing of the triangle lies in the clip rows (and
// nothing is written); else the edges of the first section, the row it ends on, and the second
// section's edges (none where there is none).
template <class Corner, class Limits, class Edge, class Build>
[[gnu::always_inline]] inline bool
CutScanSides(ScanSideRule rule, const Corner &top, const Corner &mid, const Corner &bottom,
             const Limits &limits, Edge &longEdge, Edge &upperEdge, Edge &lowerEdge, Build &&build,
             Edge *&left, Edge *&right, int32_t &endRow, Edge *&nextLeft, Edge *&nextRight) {
    if (top.row == bottom.row)
        return false;
    if (top.row >= limits.bottomEnd || bottom.row <= limits.top)
        return false;
    const int32_t firstRow = std::max(top.row, limits.top);
    const int32_t bottomRow = std::min(bottom.row, limits.bottomEnd);
    const int32_t midRow = std::min(mid.row, limits.bottomEnd);
    endRow = bottomRow;
    nextLeft = nullptr;
    nextRight = nullptr;

    if (top.row == mid.row) {
        // Flat top: both edges run to the bottom corner.
        build(top, bottom, firstRow, bottomRow, longEdge, false);
        build(mid, bottom, firstRow, bottomRow, lowerEdge, false);
        bool longLeft = longEdge.x < lowerEdge.x;
        if (longEdge.x == lowerEdge.x)
            longLeft = rule == ScanSideRule::PentiumII ? top.order < mid.order : true;
        left = longLeft ? &longEdge : &lowerEdge;
        right = longLeft ? &lowerEdge : &longEdge;
    } else if (mid.row == bottom.row) {
        // Flat bottom: the sides are chosen by the two bottom corners' x before the edges exist.
        // The bottom corner goes left when it lies left of the middle one; on a tie the Pentium II
        // rule puts the preferred corner there (the last of the fan, else the first).
        const Corner *leftCorner = &mid;
        const Corner *rightCorner = &bottom;
        if (bottom.vertex->x < mid.vertex->x) {
            std::swap(leftCorner, rightCorner);
        } else if (bottom.vertex->x == mid.vertex->x && rule == ScanSideRule::PentiumII) {
            const Corner *preferred = mid.order == 2 || bottom.order == 2 ? (mid.order == 2 ? &mid : &bottom)
                                                                          : (mid.order == 0 ? &mid : &bottom);
            if (preferred != leftCorner)
                std::swap(leftCorner, rightCorner);
        }
        build(top, *leftCorner, firstRow, bottomRow, longEdge, false);
        build(top, *rightCorner, firstRow, bottomRow, upperEdge, false);
        left = &longEdge;
        right = &upperEdge;
    } else {
        build(top, bottom, firstRow, bottomRow, longEdge, false);
        if (mid.row <= limits.top) {
            // The upper section lies above the clip: one section of the lower and long edges.
            build(mid, bottom, limits.top, bottomRow, lowerEdge, false);
            bool longLeft;
            if (rule == ScanSideRule::PentiumII)
                longLeft = longEdge.xStep >= lowerEdge.xStep;
            else
                longLeft = !(lowerEdge.x < longEdge.x);
            left = longLeft ? &longEdge : &lowerEdge;
            right = longLeft ? &lowerEdge : &longEdge;
        } else {
            build(top, mid, firstRow, midRow, upperEdge, false);
            const bool upperLeft = rule == ScanSideRule::PentiumII ? longEdge.xStep >= upperEdge.xStep
                                                                   : longEdge.xStep > upperEdge.xStep;
            left = upperLeft ? &upperEdge : &longEdge;
            right = upperLeft ? &longEdge : &upperEdge;
            endRow = midRow;
            if (midRow < limits.bottomEnd) {
                // The lower edge's other values are read only where it becomes the left edge.
                if (upperLeft) {
                    build(mid, bottom, midRow, bottomRow, lowerEdge, false);
                    nextLeft = &lowerEdge;
                    nextRight = &longEdge;
                } else {
                    build(mid, bottom, midRow, bottomRow, lowerEdge, true);
                    nextLeft = &longEdge;
                    nextRight = &lowerEdge;
                }
            }
        }
    }
    return true;
}
