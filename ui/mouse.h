#pragma once
// The task "Mouse": the pointer, its position and its shape. Ten shapes by id (100-109) drawn as
// animated sprites of the interface's resolution folder, on top of everything else; the
// hourglass (100) can be forced while the program is busy.
#include "framework/task.h"
#include "gfx2d/sprite.h"
#include "gfx2d/surface.h"

#include <cstdint>
#include <memory>

class CMouse : public CTask {
public:
    // Pointer shapes by id; 100 is the hourglass, 103 the default.
    static constexpr int32_t kHourglass = 100;
    static constexpr int32_t kFirstShape = 100;
    static constexpr int32_t kShapeCount = 10;
    static constexpr int32_t kDefaultShape = 103;
    // The sprite set of a shape id; null outside 100-109.
    static const char *ShapeSetName(int32_t cursorId);

    CMouse();
    ~CMouse() override;

    // Loads the shape sprites (a missing set warns once naming its file and leaves that shape
    // drawing nothing) and shows the default shape.
    bool Init() override;
    int Run() override { return 1; }
    // Draws the current shape at the pointer onto the back buffer when shown.
    bool Draw() override;
    // The same onto any 16-bit surface (locked here).
    void DrawOn(CSurfaceDesc &target);
    // Keeps the position; the move goes on to the other listeners.
    bool OnMouseMove(int32_t newX, int32_t newY, uint32_t flags) override {
        x = newX;
        y = newY;
        return false;
    }

    // Shows that shape; while busy the id is only remembered for when busy ends. An id without a
    // shape (outside 100-109) keeps the current one. Returns the shape shown before the call.
    int SetCursor(int32_t cursorId);
    // On: remembers the shape and shows the hourglass; off: shows the remembered shape again.
    // Nothing when the state does not change. Returns the previous busy state.
    bool SetBusy(bool busy);
    CSprite *GetCurrentSprite() const { return currentSprite; }

    int32_t x = 0;
    int32_t y = 0;
    std::unique_ptr<CSpriteManager> sprites;
    CSprite *currentSprite = nullptr;
    int32_t shapeWidth = 0;
    int32_t shapeHeight = 0;
    bool shown = true;
    int32_t currentShape = -1;
    bool busy = false;
    int32_t savedShape = -1;

private:
    // One instance per set, in the shape table's order (null for a set that is missing).
    CSprite *instances[kShapeCount] = {};
};
