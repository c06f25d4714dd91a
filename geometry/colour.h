#pragma once
// Floating-point colours (nominally 0..1 per channel) and packed 0xAARRGGBB colours.
#include <cstdint>
#include <type_traits>

struct ColourRGBA {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    ColourRGBA() = default;
    ColourRGBA(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    ColourRGBA operator*(float s) const { return ColourRGBA(r * s, g * s, b * s, a * s); }
    ColourRGBA operator+(const ColourRGBA &o) const { return ColourRGBA(r + o.r, g + o.g, b + o.b, a + o.a); }
    ColourRGBA operator-(const ColourRGBA &o) const { return ColourRGBA(r - o.r, g - o.g, b - o.b, a - o.a); }
};

struct ColourARGB {
    uint32_t value = 0; // alpha in bits 24-31, red 16-23, green 8-15, blue 0-7

    ColourARGB() = default;
    // A channel outside 0..255 (negative ones included) becomes 255.
    ColourARGB(int32_t red, int32_t green, int32_t blue, int32_t alpha);

    ColourRGBA ToRGBA() const;
    // Each channel times 255, truncated toward zero; a result outside 0..255 becomes 255.
    static ColourARGB FromRGBA(const ColourRGBA &colour);
    // 0 red, 1 green, 2 blue, any other index alpha.
    uint8_t GetChannel(int32_t index) const {
        switch (index) {
        case 0:
            return static_cast<uint8_t>(value >> 16);
        case 1:
            return static_cast<uint8_t>(value >> 8);
        case 2:
            return static_cast<uint8_t>(value);
        default:
            return static_cast<uint8_t>(value >> 24);
        }
    }
};

static_assert(std::is_trivially_copyable_v<ColourRGBA> && sizeof(ColourRGBA) == 16);
static_assert(std::is_trivially_copyable_v<ColourARGB> && sizeof(ColourARGB) == 4);
