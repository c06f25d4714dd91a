#pragma once
// Surfaces and drawing helpers shared by the rasteriser tests.
#include "framework/clock.h"
#include "gfx2d/surface.h"
#include "raster/soft_rasterizer.h"
#include "support/forced_features.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace raster_test {

inline CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

constexpr uint32_t kR5G5B5 = 136;
constexpr uint32_t kR5G6B5 = 138;
constexpr uint32_t kZ16 = 166;
constexpr uint32_t kZ32 = 168;

inline std::unique_ptr<CMipSurface> MakeSurface(int32_t width, int32_t height, uint32_t code,
                                                int32_t pitch = 0) {
    auto s = std::make_unique<CMipSurface>();
    s->Create(width, height, Format(code), pitch);
    s->Lock(0);
    return s;
}

template <class T> T &At(CSurfaceDesc &s, int32_t x, int32_t y) {
    return reinterpret_cast<T *>(s.Row(y))[x];
}

inline void Fill16(CSurfaceDesc &s, uint16_t value) {
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            At<uint16_t>(s, x, y) = value;
}

struct Corner {
    float x, y, w, u, v, b;
};

// Emits one polygon from the start of the shared vertex array and draws it.
inline void DrawCorners(CSoftRasterizer &r, std::initializer_list<Corner> corners) {
    vertexCursor = screenVertices;
    for (const Corner &c : corners) {
        r.SetVertexColour(ColourRGBA(c.b, c.b, c.b, 1.0f));
        vertexCursor->u = c.u;
        vertexCursor->v = c.v;
        r.EmitVertex(c.x, c.y, 0.0f, c.w);
    }
    r.DrawPolygon();
}

// The shared raster state outlives a test's surfaces: every test starts from a clean one.
class CleanRasterState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        SpanGlobals = SpanGlobalsRecord{};
        vertexCursor = screenVertices;
    }
};
inline const bool kCleanRasterStateInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CleanRasterState);
    return true;
}();

} // namespace raster_test
