/*
 * Consumes the release of Escape while gQuitOnEscape is set and latches quitRequest, which Run
 * then reports as -1.
 */
#include "framework/master_input.h"

uint8_t gQuitOnEscape = 0;

namespace {
constexpr int32_t kEscapeKey = 1;
} // namespace

CMasterInput::CMasterInput() : CTask("Master Input", kId, kRunPriority, kDrawOrder) {}

bool CMasterInput::OnKeyUp(int32_t key, int32_t, uint32_t) {
    if (key != kEscapeKey || !gQuitOnEscape)
        return false;
    quitRequest = 1;
    return true;
}
