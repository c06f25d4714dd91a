/*
 * Translates device changes reported by the platform into events and passes each along the
 * listener chain until a listener takes it. The handlers ignore their callback argument and read
 * the platform's current key, button and pointer globals instead, so these must be up to date when
 * a callback runs. Their events go through DispatchInput, and none come from them before
 * RegisterInputCallbacks has assigned them.
 */
#include "framework/input.h"

#include "framework/task.h"
#include "framework/task_registry.h"
#include "platform/input_state.h"

namespace {
struct ModifierKey {
    uint32_t flag;
    int32_t keyIndex;
};
constexpr ModifierKey kModifiers[] = {
    {kFlagLeftShift, 42}, {kFlagRightShift, 54}, {kFlagLeftAlt, 56},
    {kFlagRightAlt, 107}, {kFlagLeftCtrl, 29},   {kFlagRightCtrl, 103},
};

// The mask keeps the table index within 0 to 255, whatever higher bits the key code carries.
int32_t ChangedKeyIndex() {
    return KeyCodeToIndex[CurrentKeyCode & 0xFF];
}

int32_t ChangedButtonType() {
    switch (CurrentMouseButton) {
    case 1:
        return kInputLeftButton;
    case 2:
        return kInputRightButton;
    case 4:
        return kInputMiddleButton;
    default:
        return 0; // the fourth button makes no event
    }
}

int OnKeyPressed(CInputCallbackArg &) {
    DispatchInput(kInputKey, kInputPressed, ChangedKeyIndex(), GetKeyChar(), GetModifierFlags());
    return 0;
}

int OnKeyReleased(CInputCallbackArg &) {
    DispatchInput(kInputKey, kInputReleased, ChangedKeyIndex(), GetKeyChar(), GetModifierFlags());
    return 0;
}

int OnButtonPressed(CInputCallbackArg &) {
    if (int32_t type = ChangedButtonType())
        DispatchInput(type, kInputPressed, MouseX, MouseY, GetModifierFlags());
    return 0;
}

int OnButtonReleased(CInputCallbackArg &) {
    if (int32_t type = ChangedButtonType())
        DispatchInput(type, kInputReleased, MouseX, MouseY, GetModifierFlags());
    return 0;
}

int OnPointerMoved(CInputCallbackArg &) {
    // The button bits are tested one by one because their order differs from that of the flags:
    // MouseButtons 3 (left and right) adds 0x40 and 0x100, giving 0x140 without modifiers.
    uint32_t flags = GetModifierFlags();
    if (MouseButtons & 1)
        flags |= kFlagLeftButton;
    if (MouseButtons & 4)
        flags |= kFlagMiddleButton;
    if (MouseButtons & 2)
        flags |= kFlagRightButton;
    DispatchInput(kInputPointerMove, 0, MouseX, MouseY, flags);
    return 0;
}
} // namespace

void RegisterInputCallbacks(float pointerSpeed) {
    KeyDownCallback.Assign(CInputCallback(&OnKeyPressed));
    KeyUpCallback.Assign(CInputCallback(&OnKeyReleased));
    MouseButtonDownCallback.Assign(CInputCallback(&OnButtonPressed));
    MouseButtonUpCallback.Assign(CInputCallback(&OnButtonReleased));
    MouseMoveCallback.Assign(CInputCallback(&OnPointerMoved));
    MouseSpeedX = pointerSpeed;
    MouseSpeedY = pointerSpeed;
}

bool DispatchInput(int32_t type, int32_t kind, int32_t first, int32_t second, uint32_t flags) {
    if (gInputBlocked)
        return true;
    // The next link is read after the handler returns, so a listener that declines an event must
    // still exist and be linked; one that consumes it is not touched again.
    for (CNamedObject *node = GetListenerChain().head; node; node = node->next) {
        auto *listener = static_cast<CInputListener *>(node);
        bool consumed = type == kInputKey ? listener->OnKey(kind, first, second, flags)
                                          : listener->OnMouse(type, kind, first, second, flags);
        if (consumed)
            return true;
    }
    return false;
}

uint32_t GetModifierFlags() {
    uint32_t flags = 0;
    for (const ModifierKey &modifier : kModifiers)
        if (IsKeyIndexHeld(modifier.keyIndex))
            flags |= modifier.flag;
    return flags;
}
