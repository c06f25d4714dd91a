#include "host/cursor.h"

#include <atomic>

namespace host {

namespace {
std::atomic<int> gDisplayCount{0};
}

// Headless there is no pointer to draw; a windowed backend reads IsSystemCursorShown.
int HideSystemCursor() {
    return --gDisplayCount;
}
int ShowSystemCursor() {
    return ++gDisplayCount;
}
bool IsSystemCursorShown() {
    return gDisplayCount.load() >= 0;
}

} // namespace host
