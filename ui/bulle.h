#pragma once
// The task "Bulle": the tooltip shown beside the pointer. It has nothing to show until the
// interface screens give it texts.
#include "framework/task.h"

class CBulle : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 30190;

    CBulle();

    bool Init() override { return true; }
    int Run() override { return 1; }
    bool Draw() override { return true; }
};
