#pragma once
// The task "Bulle": draws the shared tooltip state (box, style and text object kept by the
// widgets) over the whole picture each frame while a tooltip is shown, just below the pointer.
// The box is filled or darkened, then framed (a frame in its colour with the outer corners left
// out, or on a dark box a grey-over-black bevel), then the text is drawn. Main thread only.
#include "framework/gdi_text.h"
#include "framework/task.h"
#include "gfx2d/surface.h"

class CBulle : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 30190;

    CBulle();

    bool Init() override { return true; }
    int Run() override { return 1; }
    bool Draw() override;
    // The box onto a 16-bit surface in the screen's format (locked here), then the text into the
    // context when there is one. Everything is cut to the surface.
    static void DrawOn(CSurfaceDesc &target, GdiDC *textTarget);
};
