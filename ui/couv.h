#pragma once
// A full-screen picture as a task, named after the picture: it loads the picture of its folder
// when it starts and draws it over the whole screen each frame (a smaller picture covers the
// top-left corner).
#include "framework/task.h"
#include "gfx2d/surface.h"

#include <string>

class CCouv : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 100;

    // The folder ends with a backslash. The three flags are kept; the game passes 0 for each.
    CCouv(const char *folder, const char *name, bool flag1, bool flag2, bool flag3);

    // A picture that cannot be loaded leaves the screen to the others: the task still starts.
    bool Init() override;
    int Run() override { return 1; }
    bool Draw() override;

    std::string folder;
    bool flags[3];
    bool loaded = false;
    CMipSurface picture;
};
