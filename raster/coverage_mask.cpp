/*
 * Keeps one 64-bit word per row, in which each bit stands for a block of columns, and sets the
 * bits that rectangles and polygons touch. Resize has to come first, since it fixes the row count,
 * block width and last column that the marking uses. Marks accumulate by OR, while the touched
 * bounds and the dirty flag record how far they reach, so that Clear wipes only those rows. Rows
 * hands the result out as a plain view, which the shadow buffer pass reads.
 */
#include "raster/coverage_mask.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows above the area are stepped through one by one, as the chains must; beyond this many
// the chains are moved there in one step so that a far-off vertex costs nothing.
constexpr int64_t kLongSkip = 4096;

// One side of the polygon, followed down from the top vertex; slope is the change of x per row.
struct Chain {
    int32_t vertex = 0; // current vertex
    int32_t next = 0;   // the vertex it runs to
    float x = 0.0f;
    float slope = 0.0f;
};

float SlopeOf(const CIntPoint &from, const CIntPoint &to) {
    // A horizontal edge has no change per row; 0 also avoids the division by zero.
    if (to.y == from.y)
        return 0.0f;
    return static_cast<float>(to.x - from.x) / static_cast<float>(to.y - from.y);
}

// The second addition brings a negative remainder back into range: -1 with n = 4 gives 3.
int32_t Wrap(int32_t i, int32_t n) {
    return ((i % n) + n) % n;
}

} // namespace

uint64_t CoverageBlockMask(uint32_t firstBlock, uint32_t lastBlock) {
    if (firstBlock > lastBlock || firstBlock > 63)
        return 0;
    lastBlock = std::min<uint32_t>(lastBlock, 63);
    // Block 0 is the top bit. The signed shift copies the sign bit, giving last - first + 1 ones,
    // and the unsigned shift then moves them right with zeros behind. Blocks 2 to 4 give
    // 0xE000000000000000, then 0x3800000000000000. Limiting lastBlock to 63 keeps the shift below
    // 64.
    const uint64_t run = static_cast<uint64_t>(static_cast<int64_t>(INT64_MIN) >> (lastBlock - firstBlock));
    return run >> firstBlock;
}

void CCoverageMask::ResetBounds() {
    // Inverted limits mean nothing is touched: the first min and max replace them, and a loop from
    // first to last runs zero times.
    touchedFirstRow = 0x7FFFFFFF;
    touchedLastRow = static_cast<int32_t>(0x80000000);
    touchedLastColumn = static_cast<int32_t>(0x80000000);
    touchedFirstColumn = 0x7FFFFFFF;
}

void CCoverageMask::Resize(int32_t width, int32_t rowCount) {
    rows.assign(static_cast<size_t>(std::max(rowCount, 0)), 0);
    ResetBounds();
    dirty = 0;
    // Rounded up, so that 64 blocks always reach the last column (520 columns need blocks of 16,
    // not 8, which would end at column 511).
    const uint32_t q = static_cast<uint32_t>((static_cast<int64_t>(std::max(width, 0)) + 63) / 64);
    // Starts at 1, so even a zero width leaves a valid divisor for AddRect. The result is a power
    // of two: width 640 gives q = 10 and blocks of 16.
    blockWidth = 1;
    while (blockWidth < q && blockWidth < 0x80000000u)
        blockWidth <<= 1;
    lastColumn = width - 1;
}

void CCoverageMask::MarkRow(int64_t row, uint32_t firstBlock, uint32_t lastBlock) {
    if (row >= 0 && row < static_cast<int64_t>(rows.size()))
        rows[static_cast<size_t>(row)] |= CoverageBlockMask(firstBlock, lastBlock);
}

void CCoverageMask::AddRect(const CIntRect &rect) {
    // Right and bottom are inclusive. With blocks of 16, columns 20 to 50 mark blocks 1 to 3.
    const uint32_t first = static_cast<uint32_t>(rect.left) / blockWidth;
    const uint32_t last = static_cast<uint32_t>(rect.right) / blockWidth;
    const int64_t top = std::max<int64_t>(rect.top, 0);
    const int64_t bottom = std::min<int64_t>(rect.bottom, static_cast<int64_t>(rows.size()) - 1);
    if (rect.left >= 0 && rect.right >= rect.left)
        for (int64_t row = top; row <= bottom; ++row)
            MarkRow(row, first, last);
    // These bounds are not clipped to the area, so Clear has to clip them before it uses them as
    // row numbers.
    touchedFirstRow = std::min(touchedFirstRow, rect.top);
    touchedLastRow = std::max(touchedLastRow, rect.bottom);
    touchedFirstColumn = std::min(touchedFirstColumn, rect.left);
    touchedLastColumn = std::max(touchedLastColumn, rect.right);
    dirty = 1;
}

void CCoverageMask::AddPolygon(const CIntPoint *points, int32_t n) {
    if (points == nullptr || n < 3)
        return;
    const int64_t rowCount = static_cast<int64_t>(rows.size());
    int32_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y, top = 0;
    for (int32_t i = 1; i < n; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        maxY = std::max(maxY, points[i].y);
        if (points[i].y < minY) {
            minY = points[i].y;
            top = i;
        }
    }
    // Rejected before dirty and the bounds change, so a polygon outside the area adds no work to
    // Clear.
    if (minY >= rowCount || minX >= lastColumn || maxY <= 0 || maxX <= 0)
        return;

    // The two-chain walk below needs a polygon that goes down once and up once. A triangle always
    // does; for more vertices the turns are counted from the top. Heights 0, 5, 10, 5 turn once
    // and pass; 0, 8, 4, 8 turn three times and are split into a fan of triangles from point 0.
    if (n > 3) {
        int32_t edge = 0;
        while (edge < n && points[Wrap(top + edge, n)].y == points[Wrap(top + edge + 1, n)].y)
            ++edge;
        if (edge < n) {
            bool down = points[Wrap(top + edge + 1, n)].y > points[Wrap(top + edge, n)].y;
            int changes = 0;
            for (++edge; edge < n; ++edge) {
                const int64_t dy =
                    static_cast<int64_t>(points[Wrap(top + edge + 1, n)].y) - points[Wrap(top + edge, n)].y;
                if (dy != 0 && (dy > 0) != down) {
                    down = !down;
                    ++changes;
                }
            }
            if (changes > 1) {
                for (int32_t k = 1; k + 1 < n; ++k) {
                    const CIntPoint triangle[3] = {points[0], points[k], points[k + 1]};
                    AddPolygon(triangle, 3);
                }
                return;
            }
        }
    }

    dirty = 1;
    touchedFirstRow = std::min(touchedFirstRow, std::max(minY, 0));
    touchedLastRow = std::max(touchedLastRow, static_cast<int32_t>(std::min<int64_t>(maxY, rowCount - 1)));
    touchedFirstColumn = std::min(touchedFirstColumn, std::max(minX, 0));
    touchedLastColumn = std::max(touchedLastColumn, std::min(maxX, lastColumn));

    Chain back, forward;
    back.vertex = forward.vertex = top;
    back.next = Wrap(top - 1, n);
    forward.next = Wrap(top + 1, n);
    const CIntPoint &t = points[top];
    const CIntPoint &prev = points[back.next];
    const CIntPoint &next = points[forward.next];
    back.x = forward.x = static_cast<float>(t.x);
    back.slope = SlopeOf(t, prev);
    forward.slope = SlopeOf(t, next);
    // With a flat top the chain starts at the far end of the horizontal edge, so the first row
    // covers its whole length: a top edge from x = 2 to x = 10 marks 2 to 10, not just the top
    // vertex.
    if (prev.y == t.y && next.y == t.y) {
        back.x = static_cast<float>(std::min({t.x, prev.x, next.x}));
        forward.x = static_cast<float>(std::max({t.x, prev.x, next.x}));
    } else if (prev.y == t.y) {
        back.x = static_cast<float>(prev.x);
    } else if (next.y == t.y) {
        forward.x = static_cast<float>(next.x);
    }

    // Exact, because blockWidth is a power of two, so the multiplication picks the same block as a
    // division would.
    const float inverseBlock = 1.0f / static_cast<float>(blockWidth);
    const float last = static_cast<float>(lastColumn);
    int64_t row = t.y;
    // Each section end moves one chain on by one vertex: the chains meet within 2n moves.
    for (int32_t guard = 0; guard <= 2 * n; ++guard) {
        // A section runs to the nearer of the two next vertices, or to the last row of the area if
        // that comes first.
        const int64_t sectionEnd =
            std::min<int64_t>(std::min(points[back.next].y, points[forward.next].y), rowCount - 1);
        if (row < 0 && sectionEnd - row > kLongSkip) {
            // Stops at row 0 or just past the section, whichever is nearer. From row -10000 with a
            // section ending at 50, skip is 10000; with one ending at -2000 it is 8001, and the
            // loop below has nothing left to do.
            const int64_t skip = std::min<int64_t>(sectionEnd + 1, 0) - row;
            back.x += back.slope * static_cast<float>(skip);
            forward.x += forward.slope * static_cast<float>(skip);
            row += skip;
        }
        for (; row <= sectionEnd; ++row) {
            if (row >= 0) {
                const float a = std::min(back.x, forward.x);
                const float b = std::max(back.x, forward.x);
                // The chains may cross or swap sides, hence the min and max above. Clipping to 0
                // and the last column comes before the conversion, since a negative float has no
                // defined unsigned value.
                if (!(b < 0.0f || a > last)) {
                    const auto firstBlock = static_cast<uint32_t>(std::max(a, 0.0f) * inverseBlock);
                    const auto lastBlock = static_cast<uint32_t>(std::min(b, last) * inverseBlock);
                    MarkRow(row, firstBlock, lastBlock);
                }
            }
            back.x += back.slope;
            forward.x += forward.slope;
        }
        // Finished at the bottom of the area, or when both chains run to the same vertex.
        if (sectionEnd >= rowCount - 1 || back.next == forward.next)
            return;
        // When both chains end on this row, back moves first and forward follows on the next pass,
        // which has no rows left to draw.
        Chain &moving = points[back.next].y == sectionEnd ? back : forward;
        if (points[moving.next].y != sectionEnd)
            return; // cannot happen for a polygon monotone in y
        const int32_t step = &moving == &back ? -1 : 1;
        moving.vertex = moving.next;
        moving.next = Wrap(moving.next + step, n);
        // Needs vertex and next already moved on. Taking x from the vertex also drops the rounding
        // gathered by the repeated additions.
        moving.slope = SlopeOf(points[moving.vertex], points[moving.next]);
        moving.x = static_cast<float>(points[moving.vertex].x);
    }
}

void CCoverageMask::Clear() {
    if (dirty && !rows.empty()) {
        const int64_t first = std::max<int64_t>(touchedFirstRow, 0);
        const int64_t last = std::min<int64_t>(touchedLastRow, static_cast<int64_t>(rows.size()) - 1);
        for (int64_t row = first; row <= last; ++row)
            rows[static_cast<size_t>(row)] = 0;
    }
    if (dirty) {
        ResetBounds();
        dirty = 0;
    }
}

// The view points into this mask's own storage, so it must not be used after a Resize or after the
// mask is gone. With nothing marked, firstRow is greater than lastRow.
CoverageRows CCoverageMask::Rows() const {
    CoverageRows r;
    r.rows = rows.data();
    r.rowCount = rows.size();
    r.firstRow = touchedFirstRow;
    r.lastRow = touchedLastRow;
    r.blockWidth = blockWidth;
    r.blocksPerRow = blocksPerRow;
    return r;
}

void ApplyShadowBuffer16(CSurfaceDesc &destination, CSurfaceDesc &shadowBuffer, const CCoverageMask &mask) {
    ApplyShadowBuffer16(destination, shadowBuffer, mask.Rows());
}
