/*
 * Keeps a short list of timed rows and draws them as a column of sprites. Announce adds a row or
 * extends the one its category already has, Run drops rows past their life, and Draw paints what
 * is left from the top down. Rows hold sprite ids, not pointers, and the ids are looked up in the
 * sprite manager at each draw. Init has to run first, since it creates that manager and sets the
 * column positions.
 */
#include "ui/info_bar.h"

#include "framework/clock.h"
#include "platform/display_window.h"
#include "ui/interfaces.h"

CInfoBar::CInfoBar() : CTask("InfoBar", -1, kRunPriority, kDrawOrder) {}

CInfoBar::~CInfoBar() {
    rows.Clear();
    sprites.reset();
}

bool CInfoBar::Init() {
    sprites = std::make_unique<CSpriteManager>();
    sprites->folder = Interfaces.resolutionFolder.Text();
    sprites->pixelFormat = InterfacePixelFormat();
    // DrawOn finds the category picture by using the category number as a sprite id, so these
    // three must stay 0, 1 and 2. The next two take 3 and 4 from the counter, so the order of the
    // calls must match the enum.
    AddSprite("ItemsObj", kSpriteObjects, false);
    AddSprite("ItemsDia", kSpriteClues, false);
    AddSprite("ItemsDst", kSpriteDestinations, false);
    AddSprite("Fleche", -1, false);
    AddSprite("Support", -1, false);
    // 1024 takes the 800 layout, as the bar and the info pages do at that width.
    if (Interfaces.resolution == 640) {
        spacing = 60;
        arrowColumn = 120;
    } else if (Interfaces.resolution == 800 || Interfaces.resolution == 1024) {
        spacing = 74;
        arrowColumn = 130;
    }
    if (spacing != 0) {
        leftX = 0;
        categoryColumn = 180;
    }
    return true;
}

int32_t CInfoBar::AddSprite(const char *name, int32_t spriteId, bool animate) {
    if (spriteId != -1)
        nextSpriteId = spriteId;
    const int32_t used = nextSpriteId++;
    CSprite *sprite = sprites ? sprites->GetSprite(name, used, nullptr) : nullptr;
    if (sprite && animate) {
        sprite->speed = kArrowFramesPerSecond;
        sprite->step = 1;
        sprite->frame = 0;
    }
    return used;
}

CSprite *CInfoBar::FindSprite(int32_t spriteId) const {
    return sprites ? static_cast<CSprite *>(sprites->sprites.FindById(spriteId)) : nullptr;
}

CSprite *CInfoBar::FindSpriteByName(const char *name) const {
    return sprites && name ? static_cast<CSprite *>(sprites->sprites.FindByName(name)) : nullptr;
}

void CInfoBar::ReleaseRowSprites(const Row &row) {
    if (!sprites)
        return;
    sprites->RemoveSprite(row.icon);
    sprites->RemoveSprite(row.arrow);
}

void CInfoBar::Announce(int32_t category, const char *iconName) {
    if (auto *row = static_cast<Row *>(rows.FindById(category))) {
        if (sprites)
            sprites->RemoveSprite(row->icon);
        row->icon = AddSprite(iconName, -1, false);
        // The start time stays as it was and the life grows: a row opened at 10 s and repeated at
        // 13 s has a life of 6 s and expires after 16 s.
        row->life += kRepeatLife;
        return;
    }
    const int32_t icon = AddSprite(iconName, -1, false);
    const int32_t arrow = AddSprite("Fleche", -1, true);
    rows.Insert(new Row(category, icon, arrow, GetClockSeconds()));
    ++rowCount;
}

int CInfoBar::Run() {
    if (rowCount <= 0)
        return 1;
    const double now = GetClockSeconds();
    for (CNamedObject *node = rows.GetHead(); node;) {
        auto *row = static_cast<Row *>(node);
        // Step on before the row can be unlinked and deleted.
        node = node->next;
        if (now - row->start > row->life) {
            ReleaseRowSprites(*row);
            rows.Remove(row);
            delete row;
            --rowCount;
        }
    }
    return 1;
}

bool CInfoBar::Draw() {
    DrawOn(BackBufferSurface);
    return true;
}

void CInfoBar::DrawSpriteAt(CSurfaceDesc &target, CSprite *sprite, int32_t x, int32_t centre) {
    if (!sprite)
        return;
    int32_t width = 0, height = 0;
    // A sprite with no picture set keeps height 0, so its top lands on the centre line itself.
    if (sprite->set)
        sprite->set->GetSpriteSize(sprite->frame, width, height);
    sprite->x = x;
    sprite->y = centre - height / 2;
    sprite->defaultPosition = false;
    sprite->Draw(target, kSpriteCurrentFrame);
}

void CInfoBar::DrawOn(CSurfaceDesc &target) {
    if (rowCount == 0)
        return;
    target.Lock(kSurfaceLockWrite, 0);
    // With a spacing of 74 the row centres fall at 47, 121, 195 and so on.
    int32_t centre = spacing / 2 + 10;
    CSprite *support = FindSprite(kSpriteSupport);
    for (CNamedObject *node = rows.GetHead(); node; node = node->next) {
        const auto *row = static_cast<const Row *>(node);
        // One support sprite serves all rows: it is moved and drawn again for each, and the icon
        // below takes its height from where it now stands.
        DrawSpriteAt(target, support, leftX + 10, centre);
        if (CSprite *icon = FindSprite(row->icon)) {
            icon->x = leftX + 18;
            icon->y = (support ? support->y : centre) + 7;
            icon->defaultPosition = false;
            icon->Draw(target, kSpriteCurrentFrame);
        }
        DrawSpriteAt(target, FindSprite(row->arrow), arrowColumn + 10, centre);
        DrawSpriteAt(target, FindSprite(row->category), categoryColumn + 10, centre);
        centre += spacing;
    }
    target.flags &= kSurfaceUnlockMask;
    target.Unlock();
}
