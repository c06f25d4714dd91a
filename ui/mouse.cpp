#include "ui/mouse.h"

namespace {
constexpr int32_t kRunPriority = 100;
constexpr int32_t kDrawOrder = 30200;
} // namespace

CMouse::CMouse() : CTask("Mouse", -1, kRunPriority, kDrawOrder) {}

int CMouse::SetCursor(int32_t cursorId) {
    int32_t before = currentShape;
    if (busy) {
        savedShape = cursorId;
        return before;
    }
    if (cursorId != currentShape)
        currentShape = cursorId;
    return before;
}

bool CMouse::SetBusy(bool on) {
    bool before = busy;
    if (busy == on)
        return before;
    if (on) {
        savedShape = currentShape;
        SetCursor(kHourglass);
        busy = true;
    } else {
        busy = false;
        SetCursor(savedShape);
    }
    return before;
}
