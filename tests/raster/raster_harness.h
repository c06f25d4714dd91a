/*
 * Draws one repeatable scene for a mode key and a feature word, and returns the colour and depth
 * cells with the name of the span record in use. DrawHarnessScene builds the surfaces, sets up the
 * rasteriser, draws 200 seeded triangles and eight strips, then reads both surfaces back. The
 * random numbers depend on the scene or mode key and not on the feature word, so two families
 * given the same key receive the same input and can be compared cell by cell.
 */
#pragma once
// The scenes every processor family is compared on against the portable family: the test card
// and a seeded scene of triangles on a 1/8 grid, spans of awkward lengths and clip crossings.
#include "raster/portable_family.h"
#include "raster_fixture.h"
#include "tools/raster_card.h"

#include <cstdint>
#include <vector>

namespace raster_test {

struct HarnessImage {
    std::string recordName;
    std::vector<uint16_t> pixels;
    std::vector<uint32_t> depth;
    // The selected record still draws with the portable family's routines.
    bool portableRoutines = false;
};

// The feature words of the five processor classes (1, 4, 8, 16, 32).
inline const uint32_t kClassFeatureWords[] = {0, 0x800000, 0x808000, 0x80800000, 0x2800000};

// Small deterministic generator for the seeded scene.
class SceneRandom {
public:
    explicit SceneRandom(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        // The state wraps modulo 2^32. The low 8 bits are dropped because the low bits of such a
        // generator repeat after very short periods.
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // A multiple of 1/8 in [low, high].
    float Eighths(float low, float high) {
        // The + 1 makes high reachable: -16 to 144 is 1280 steps, so 1281 values. Eighths are
        // exact in a float, so corners can fall exactly on pixel edges and centres.
        const uint32_t steps = static_cast<uint32_t>((high - low) * 8.0f);
        return low + static_cast<float>(Next() % (steps + 1)) / 8.0f;
    }
    // One of 4096 even steps from low; high itself is not among them.
    float Uniform(float low, float high) {
        return low + (high - low) * static_cast<float>(Next() % 4096) / 4096.0f;
    }

private:
    uint32_t state_;
};

// sceneKey, when not 0, seeds the scene in place of the mode key: two keys then draw one scene.
inline HarnessImage DrawHarnessScene(uint32_t modeKey, uint32_t featureWord, bool format565,
                                     uint32_t sceneKey = 0) {
    ForcedFeatures features(featureWord);
    const uint32_t code = format565 ? kR5G6B5 : kR5G5B5;
    // The depth bits are compared as a whole field, not tested as a flag. A key with any other
    // value there, or none, gets the 32-bit surface.
    const bool depth16 = (modeKey & 0x1FC0) == ModeZ16;
    const bool paletted = (modeKey & ModePalette) != 0;
    auto target = MakeSurface(128, 128, code);
    auto z = MakeSurface(128, 128, depth16 ? kZ16 : kZ32);
    auto texture = std::make_unique<CMipSurface>();
    if (paletted) {
        texture->CreatePaletted(32, 32, Format(132), 256, 35, Format(code));
        auto *palette = reinterpret_cast<uint16_t *>(texture->palette.data);
        for (int i = 0; i < 256 * 35; ++i)
            palette[i] = static_cast<uint16_t>(i * 40503u >> 3);
        for (int32_t v = 0; v < 32; ++v)
            for (int32_t u = 0; u < 32; ++u)
                texture->Row(v)[u] = static_cast<uint8_t>(u * 7 + v * 13);
    } else {
        texture->Create(32, 32, Format(code));
        for (int32_t v = 0; v < 32; ++v)
            for (int32_t u = 0; u < 32; ++u)
                At<uint16_t>(*texture, u, v) = static_cast<uint16_t>((u * 2654435761u + v * 40503u) >> 7);
    }
    texture->Lock(0);
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x)
            At<uint16_t>(*target, x, y) = static_cast<uint16_t>(x * 517 + y * 93);

    HarnessImage image;
    {
        CSoftRasterizer r;
        r.SetTarget(target.get());
        r.SetZBuffer(z.get());
        // Smaller than the target on all sides. Corners run from -16 to 144 across and 0 to 120
        // down, so triangles cross the left, right and top limits.
        r.SetClipRect(CIntRect(3, 1, 124, 121));
        r.BeginDraw();
        r.SetTexture(texture.get());
        if (paletted) {
            r.SetPalette(&texture->palette);
            // Index 7 does occur in the texture, at u = 1, v = 0 for instance (1 * 7 + 0 * 13).
            r.SetColourKeyIndex(7);
        } else {
            SpanGlobals.colourKeyPixel = At<uint16_t>(*texture, 3, 3);
        }
        r.SetModulateColour(0.75f, 0.5f, 1.0f, 1.0f);
        ColourARGB flat;
        flat.value = 0xFF8040C0;
        r.SetColour(flat);
        r.SetMode(modeKey);
        image.recordName = SpanRecordName(*r.currentRecord);
        image.portableRoutines = r.currentRecord->drawRoutine == &PortableDrawPolygon ||
                                 r.currentRecord->drawRoutine == &DrawWireframe;
        SceneRandom random((sceneKey != 0 ? sceneKey : modeKey) ^ 0x5EED);
        for (int t = 0; t < 200; ++t) {
            vertexCursor = screenVertices;
            for (int k = 0; k < 3; ++k) {
                r.SetVertexColour(ColourRGBA(0, 0, random.Uniform(0.0f, 1.2f), 1));
                vertexCursor->u = random.Uniform(-1.0f, 2.0f);
                vertexCursor->v = random.Uniform(-1.0f, 2.0f);
                r.EmitVertex(random.Eighths(-16.0f, 144.0f), random.Eighths(0.0f, 120.0f), 0.0f,
                             random.Uniform(0.05f, 0.95f));
            }
            r.DrawPolygon();
        }
        // Spans of awkward lengths, one rectangle each.
        const int widths[] = {1, 2, 3, 31, 32, 33, 64, 65};
        // Strips are 3 rows high and start 4 rows apart, from row 2 to row 30, so they don't
        // overlap one another. The widest ends at column 70, inside the clip.
        float y = 2.0f;
        for (int width : widths) {
            DrawCorners(r, {{5.0f, y, 0.3f, 0.1f, 0.2f, 0.9f},
                            {5.0f + width, y, 0.6f, 0.9f, 0.2f, 0.5f},
                            {5.0f + width, y + 3.0f, 0.6f, 0.9f, 0.8f, 0.5f},
                            {5.0f, y + 3.0f, 0.3f, 0.1f, 0.8f, 0.9f}});
            y += 4.0f;
        }
        r.EndDraw();
    }
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            image.pixels.push_back(At<uint16_t>(*target, x, y));
            // 16-bit depth cells are widened, so both formats share one vector, row by row.
            image.depth.push_back(depth16 ? At<uint16_t>(*z, x, y) : At<uint32_t>(*z, x, y));
        }
    return image;
}

} // namespace raster_test
