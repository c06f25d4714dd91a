#pragma once
// The sprite library's C interface, declared once for the library and for the engine that binds
// its exports by name: a call through a pointer of these types reaches a function of exactly this
// type (clang's function-type check compares them).
#include <cstdint>

// What the drawing calls are given about the target.
struct SpriteTarget {
    void *pixels = nullptr; // row 0, 16-bit pixels
    int32_t pitch = 0;      // in pixels
    int32_t clipTop = 0;
    int32_t clipBottom = 0;
    int32_t clipLeft = 0;
    int32_t clipRight = 0;
};

#define SPR_EXPORT extern "C" __attribute__((visibility("default")))

SPR_EXPORT int8_t SprDll_Init(const char *processor, const uint8_t *screen, int32_t flag);
SPR_EXPORT void SprDll_Free();
SPR_EXPORT int32_t AFF_SPR(uint8_t *data, const SpriteTarget *target, int32_t x, int32_t y, int32_t index);
SPR_EXPORT int32_t GET_SPRZ(uint8_t *data, const SpriteTarget *target, int32_t x, int32_t y, int32_t index,
                            int32_t area[4]);
SPR_EXPORT int32_t GET_SPRT(uint8_t *data, int32_t index, int32_t size[2]);
SPR_EXPORT int32_t GET_NBSPR(uint8_t *data);
SPR_EXPORT int32_t CONV_SPR32_64(uint8_t *data);
SPR_EXPORT int32_t SPR_CONVPAL16(uint8_t *data);
SPR_EXPORT int32_t SPR_CONVPAL32(uint8_t *data);
