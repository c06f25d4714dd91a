#pragma once
// The system mouse cursor over the application window. Like the system's own, it keeps a display
// count: the cursor shows while the count is zero or more.
namespace host {

// Decreases the display count and returns the new count.
int HideSystemCursor();
// Increases the display count and returns the new count.
int ShowSystemCursor();
bool IsSystemCursorShown();

} // namespace host
