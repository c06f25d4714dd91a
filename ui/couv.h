#pragma once
// CCouv: a full-screen picture as a task named after the picture (folder + name, ".tgp" through
// the data roots before ".tga" from the installation folder, in the screen's format). With fading
// it cross-fades in from a copy of the screen over 1000 ms and, after a click (when clicks end
// it), out again to that copy; with ends-itself on it then ends with result 1. Without fading it
// draws the picture every frame. A picture smaller than the screen covers its top-left corner.
// Main thread only.
#include "framework/task.h"
#include "gfx2d/screen_fade.h"
#include "gfx2d/surface.h"

#include <string>

class CCouv : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 100;
    static constexpr int32_t kFadeMs = 1000;
    enum : int32_t { kFadingIn = 0, kShown = 1, kFadingOut = 2, kFadedOut = 3 };

    // The folder ends with a backslash.
    CCouv(const char *folder, const char *name, bool fading, bool clickEnds, bool endsItself);

    // False when the picture cannot be loaded (neither file, or a damaged one).
    bool Init() override;
    int Run() override;
    bool Draw() override;
    // Records the click when clicks end the picture; never consumes it.
    bool OnLButtonUp(int32_t x, int32_t y, uint32_t flags) override;

    std::string folder;
    CScreenFade fade;
    CMipSurface savedScreen;
    CMipSurface picture;
    int32_t state = kFadingIn;
    bool clicked = false;
    bool fading;
    bool clickEnds;
    bool endsItself;
};
