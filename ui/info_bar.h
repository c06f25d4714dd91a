#pragma once
// CInfoBar, the task "InfoBar": announces newly acquired items at the top-left of the screen,
// above the game and its interfaces, below the tooltip and the pointer. A row is the item's icon
// on a support picture, an animated arrow and the picture of the category the item went to
// (0 objects, 1 clues, 2 destinations); it lives 4 s, and each further item of its category
// while it is up replaces its icon and adds 2 s. It keeps running while modal screens run.
// Main thread only.
#include "framework/named_object.h"
#include "framework/task.h"
#include "gfx2d/sprite.h"
#include "gfx2d/surface.h"

#include <cstdint>
#include <memory>

class CInfoBar : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 30150;
    // Seconds a new row lives, and what each further item of its category adds.
    static constexpr double kRowLife = 4.0;
    static constexpr double kRepeatLife = 2.0;
    static constexpr float kArrowFramesPerSecond = 15.0f;
    // Sprite ids of the pictures Init loads; later sprites take the ids after them.
    enum : int32_t {
        kSpriteObjects = 0,
        kSpriteClues = 1,
        kSpriteDestinations = 2,
        kSpriteArrow = 3,
        kSpriteSupport = 4
    };

    // One announcement; its name is "Item", its id the category.
    class Row : public CNamedObject {
    public:
        Row(int32_t rowCategory, int32_t iconId, int32_t arrowId, double when)
            : CNamedObject("Item", rowCategory, 0), start(when), category(rowCategory), icon(iconId),
              arrow(arrowId) {}
        double start;
        double life = kRowLife;
        int32_t category;
        int32_t icon;
        int32_t arrow;
    };

    CInfoBar();
    ~CInfoBar() override;

    // Loads the pictures and lays the rows out for the interface width.
    bool Init() override;
    // Expires the rows whose life has run out.
    int Run() override;
    bool Draw() override;
    // The rows onto any 16-bit surface (locked here).
    void DrawOn(CSurfaceDesc &target);

    void Announce(int32_t category, const char *iconName);
    // A sprite instance of the named set with the next id (or with `spriteId` and the ids after
    // it); the id is given out even when the set is missing, which then draws nothing.
    int32_t AddSprite(const char *name, int32_t spriteId, bool animate);
    CSprite *FindSprite(int32_t spriteId) const;
    CSprite *FindSpriteByName(const char *name) const;

    int32_t rowCount = 0;
    CObjList rows;
    std::unique_ptr<CSpriteManager> sprites;
    int32_t spacing = 0;
    int32_t leftX = 0;
    int32_t arrowColumn = 0;
    int32_t categoryColumn = 0;
    int32_t nextSpriteId = 0;

private:
    void ReleaseRowSprites(const Row &row);
    // Places the sprite with its current frame's height centred on the line, and draws it.
    void DrawSpriteAt(CSurfaceDesc &target, CSprite *sprite, int32_t x, int32_t centre);
};
