#pragma once
// The task "Mouse": the pointer, its position and its shape.
#include "framework/task.h"

#include <cstdint>

class CMouse : public CTask {
public:
    // Pointer shapes by id; 100 is the hourglass.
    static constexpr int32_t kHourglass = 100;

    CMouse();

    // The shape sprites and their drawing belong to the pointer's own start and draw.
    bool Init() override { return true; }
    int Run() override { return 1; }
    bool Draw() override { return true; }

    // Shows that shape; while busy the id is only remembered for when busy ends. Returns the
    // shape shown before the call.
    int SetCursor(int32_t cursorId);
    // On: remembers the shape and shows the hourglass; off: shows the remembered shape again.
    // Nothing when the state does not change. Returns the previous busy state.
    bool SetBusy(bool busy);

    int32_t x = 0;
    int32_t y = 0;
    int32_t shapeWidth = 0;
    int32_t shapeHeight = 0;
    bool shown = true;
    int32_t currentShape = -1;
    bool busy = false;
    int32_t savedShape = -1;
};
