// Sprite sets through the sprite manager and the sprite library: loaded, every frame measured,
// placed and drawn on a small screen, with the set's own offsets and at the screen's corners.
#include "fuzz/fuzz_support.h"
#include "gfx2d/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Spr/fuzz.spr", data, size);
    fuzz::Guarded([&] {
        CSpriteManager manager;
        manager.folder = "Spr\\";
        manager.pixelFormat = CPixelFormat().SetFromCode(138);
        CSprite *sprite = manager.GetSprite("fuzz", 1);
        if (!sprite)
            return;
        CMipSurface screen;
        screen.Create(40, 30, manager.pixelFormat);
        const int32_t count = sprite->set->GetCount();
        sprite->step = 1;
        sprite->pingPong = true;
        for (int32_t frame = -1; frame <= count && frame < 64; ++frame) {
            int32_t width = 0, height = 0;
            sprite->set->GetSpriteSize(frame, width, height);
            sprite->GetRect(screen, frame);
            sprite->defaultPosition = true;
            sprite->Draw(screen, frame);
            sprite->defaultPosition = false;
            sprite->x = -width / 2;
            sprite->y = 30 - height / 2;
            sprite->Draw(screen, kSpriteCurrentFrame);
        }
    });
    return 0;
}
