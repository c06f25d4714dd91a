/*
 * Paints the shared Tooltip state over the picture: interior, frame, then text. DrawOn does the
 * box under a surface lock and the text after unlocking, and returns at once when no tooltip is
 * shown. Draw uses it for the box alone and fetches a screen context for the text itself.
 */
#include "ui/bulle.h"

#include "gfx2d/pixel16.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/widget.h"

#include <algorithm>

CBulle::CBulle() : CTask("Bulle", -1, kRunPriority, kDrawOrder) {}

namespace {

// The interior (inclusive bounds) cut to the surface, filled or halved.
void PaintInterior(CSurfaceDesc &target, int32_t left, int32_t top, int32_t right, int32_t bottom, bool dark,
                   ColourARGB fill) {
    // Cutting comes before the pointer is worked out, so that it starts inside the surface. Bounds
    // are inclusive: left -3 becomes 0, and right 10 then gives 11 columns.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, target.width - 1);
    bottom = std::min(bottom, target.height - 1);
    if (left > right || top > bottom || !target.data)
        return;
    // The pitch is added to a 16-bit pointer, so it counts pixels, not bytes.
    uint16_t *origin = reinterpret_cast<uint16_t *>(target.data) + static_cast<ptrdiff_t>(top) * target.pitch + left;
    if (dark)
        DarkenRect16(origin, target.pitch, right - left + 1, bottom - top + 1, ScreenBlendMask16());
    else
        FillRect16(origin, target.pitch, right - left + 1, bottom - top + 1,
                   static_cast<uint16_t>(ColourToPixel(ScreenPixelFormat, fill)));
}

} // namespace

void CBulle::DrawOn(CSurfaceDesc &target, GdiDC *textTarget) {
    if (!Tooltip.shown)
        return;
    if (target.format.bitCount == 16) {
        // With left 10 and right 50, F is 49 and the interior covers columns 11 to 48, leaving one
        // pixel on each side for the frame.
        const int32_t L = Tooltip.left, T = Tooltip.top, F = Tooltip.right - 1, B = Tooltip.bottom;
        target.Lock(kSurfaceLockWrite, 0);
        PaintInterior(target, L + 1, T + 1, F - 1, B - 1, Tooltip.dark != 0, Tooltip.background);
        if (Tooltip.frameFlag) {
            if (Tooltip.dark) {
                const ColourARGB grey(0x96, 0x96, 0x96, 0xFF);
                BlendHLine16(target, grey, L + 1, F - 1, T);
                BlendVLine16(target, grey, T + 1, B - 2, L);
                BlendPixel16At(target, grey, L + 1, T + 1);
                BlendPixel16At(target, grey, F, T + 1);
                const ColourARGB black(0, 0, 0, 0xFF);
                DrawHLine16(target, black, L + 1, F - 1, B);
                DrawVLine16(target, black, T + 2, B - 1, F);
                PutPixel16(target, black, F - 1, B - 1);
                PutPixel16(target, black, L, B - 1);
            } else {
                const ColourARGB frame = Tooltip.frame;
                // The lines stop one pixel short of each corner, and the four single pixels below
                // sit diagonally inside, which rounds the box.
                DrawHLine16(target, frame, L + 1, F - 1, T);
                DrawHLine16(target, frame, L + 1, F - 1, B);
                DrawVLine16(target, frame, T + 1, B - 1, L);
                DrawVLine16(target, frame, T + 1, B - 1, F);
                PutPixel16(target, frame, L + 1, T + 1);
                PutPixel16(target, frame, F - 1, B - 1);
                PutPixel16(target, frame, L + 1, B - 1);
                PutPixel16(target, frame, F - 1, T + 1);
            }
        }
        target.flags &= kSurfaceUnlockMask;
        target.Unlock();
    }
    if (textTarget && Tooltip.text)
        Tooltip.text->Draw(textTarget);
}

bool CBulle::Draw() {
    if (!Tooltip.shown)
        return true;
    DrawOn(BackBufferSurface, nullptr);
    // Fetched only after DrawOn has unlocked the back buffer, and only when there is text; a
    // context that was obtained is given back.
    if (GdiDC *dc = Tooltip.text ? GetScreenDC() : nullptr) {
        Tooltip.text->Draw(dc);
        ReleaseScreenDC(dc);
    }
    return true;
}
