#pragma once
// The standard task "Master Input", first in the listener chain among the standard tasks.
#include "framework/task.h"

#include <cstdint>

// The quit-on-Escape switch: while set, releasing Escape ends the application (exit code 1).
// Starts at 0.
extern uint8_t gQuitOnEscape;

class CMasterInput : public CTask {
public:
    static constexpr int32_t kId = 2;
    static constexpr int32_t kRunPriority = 500;
    static constexpr int32_t kDrawOrder = 100;

    CMasterInput();

    bool Init() override { return true; }
    // -1 once a quit was requested, else 1.
    int Run() override { return quitRequest ? -1 : 1; }
    bool Draw() override { return true; }
    bool OnKeyUp(int32_t key, int32_t character, uint32_t flags) override;

    uint8_t quitRequest = 0;
};
