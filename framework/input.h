#pragma once
// Input events for the tasks: the platform's input callbacks turn device data into events (type,
// kind, two values, flags) and offer each to the listener chain, highest run priority first,
// until a task consumes it.
#include <cstdint>

// Event types and kinds.
constexpr int32_t kInputKey = 1;
constexpr int32_t kInputLeftButton = 2;
constexpr int32_t kInputRightButton = 3;
constexpr int32_t kInputMiddleButton = 4;
constexpr int32_t kInputPointerMove = 5;
constexpr int32_t kInputReleased = 1;
constexpr int32_t kInputPressed = 2;

// Modifier flags, one per modifier key held.
constexpr uint32_t kFlagLeftShift = 0x01;
constexpr uint32_t kFlagRightShift = 0x02;
constexpr uint32_t kFlagLeftAlt = 0x04;
constexpr uint32_t kFlagRightAlt = 0x08;
constexpr uint32_t kFlagLeftCtrl = 0x10;
constexpr uint32_t kFlagRightCtrl = 0x20;
// Buttons held, added to pointer-move events.
constexpr uint32_t kFlagLeftButton = 0x40;
constexpr uint32_t kFlagMiddleButton = 0x80;
constexpr uint32_t kFlagRightButton = 0x100;

// Installs the five input callbacks and sets both pointer speed factors.
void RegisterInputCallbacks(float pointerSpeed);
// Offers the event to the listener chain; true when consumed (always, while input is blocked).
bool DispatchInput(int32_t type, int32_t kind, int32_t first, int32_t second, uint32_t flags);
// The six modifier bits of the keys held now.
uint32_t GetModifierFlags();
