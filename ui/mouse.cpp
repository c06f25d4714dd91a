/*
 * Keeps one sprite instance per pointer shape and draws the current one at the last mouse
 * position. Init loads the instances and picks the default, after which SetCursor changes the
 * shape and Draw puts it on the back buffer. SetBusy and SetCursor share savedShape: while busy is
 * set, requested shapes go there instead of to the screen, and the last one requested appears when
 * busy ends.
 */
#include "ui/mouse.h"

#include "framework/clock.h"
#include "framework/errors.h"
#include "gfx2d/pixel_format.h"
#include "platform/display_window.h"
#include "ui/interfaces.h"

#include <cstring>
#include <string>

namespace {
constexpr int32_t kRunPriority = 100;
constexpr int32_t kDrawOrder = 30200;
constexpr float kFramesPerSecond = 30.0f;

// Indexed by id minus 100, so the order must follow the ids: 103 is "pointoff". Ids 101 and 108
// share "objet", 106 and 107 share "epee".
const char *const kShapeSets[CMouse::kShapeCount] = {"sablier", "objet", "dialogue", "pointoff", "pointon",
                                                     "suite",   "epee",  "epee",     "objet",    "cheval"};
} // namespace

const char *CMouse::ShapeSetName(int32_t cursorId) {
    const int32_t index = cursorId - kFirstShape;
    return index >= 0 && index < kShapeCount ? kShapeSets[index] : nullptr;
}

CMouse::CMouse() : CTask("Mouse", -1, kRunPriority, kDrawOrder) {}

CMouse::~CMouse() = default;

bool CMouse::Init() {
    sprites = std::make_unique<CSpriteManager>();
    sprites->folder = Interfaces.resolutionFolder.Text();
    sprites->pixelFormat = InterfacePixelFormat();
    for (int32_t k = 0; k < kShapeCount; ++k) {
        instances[k] = sprites->GetSprite(kShapeSets[k], k, nullptr);
        if (instances[k])
            continue;
        // One warning per missing set, even for the sets two shapes share.
        bool warned = false;
        for (int32_t before = 0; before < k; ++before)
            warned |= std::strcmp(kShapeSets[before], kShapeSets[k]) == 0;
        if (!warned)
            ShowWarning("CMouse::Init - Sprite non trouv\xE9 (nom:%s%s.spr) !", sprites->folder.c_str(),
                        kShapeSets[k]);
    }
    // With no current shape, SetCursor cannot return early because the default is already showing,
    // so it looks up the instance just loaded.
    currentShape = -1;
    currentSprite = nullptr;
    SetCursor(kDefaultShape);
    savedShape = kDefaultShape;
    // Without an interface resolution yet the clip stays the whole target.
    const bool sized = Interfaces.resolution > 0 && Interfaces.height > 0;
    // The far corner is the last pixel, not the size: 640 by 480 gives 0, 0, 639, 479.
    const int32_t clip[4] = {0, 0, Interfaces.resolution - 1, Interfaces.height - 1};
    for (CSprite *sprite : instances) {
        if (!sprite)
            continue;
        if (sized)
            std::memcpy(sprite->clip, clip, sizeof(clip));
        sprite->speed = kFramesPerSecond;
    }
    return true;
}

int CMouse::SetCursor(int32_t cursorId) {
    int32_t before = currentShape;
    if (busy) {
        savedShape = cursorId;
        return before;
    }
    const char *setName = ShapeSetName(cursorId);
    if (!setName || cursorId == currentShape)
        return before;
    currentShape = cursorId;
    currentSprite = nullptr;
    // The search goes by set name, not by index, so shapes sharing a set use its first loaded
    // instance: id 108 draws with instance 1.
    for (int32_t k = 0; k < kShapeCount && !currentSprite; ++k)
        if (std::strcmp(kShapeSets[k], setName) == 0)
            currentSprite = instances[k];
    // Cleared first so that a shape without a sprite reports 0 by 0, not the size of the previous
    // shape.
    shapeWidth = shapeHeight = 0;
    if (currentSprite && currentSprite->set) {
        currentSprite->set->GetSpriteSize(0, shapeWidth, shapeHeight);
        if (currentSprite->set->GetCount() >= 1)
            currentSprite->step = 1;
    }
    return before;
}

bool CMouse::SetBusy(bool on) {
    bool before = busy;
    if (busy == on)
        return before;
    if (on) {
        // The hourglass must be set before busy, since SetCursor would otherwise only store its id
        // in savedShape. The other branch clears busy first for the same reason.
        savedShape = currentShape;
        SetCursor(kHourglass);
        busy = true;
    } else {
        busy = false;
        SetCursor(savedShape);
    }
    return before;
}

void CMouse::DrawOn(CSurfaceDesc &target) {
    if (!shown || !currentSprite)
        return;
    target.Lock(kSurfaceLockWrite, 0);
    currentSprite->x = x;
    currentSprite->y = y;
    currentSprite->defaultPosition = false;
    currentSprite->Draw(target, kSpriteCurrentFrame);
    target.flags &= kSurfaceUnlockMask;
    target.Unlock();
}

bool CMouse::Draw() {
    DrawOn(BackBufferSurface);
    return true;
}
