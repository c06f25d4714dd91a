#pragma once
// The software back-end's material set-up: a face group's material turned into rasteriser state
// (flat colour, texture locked at the mesh's level, palette, colour key, modulation colour and the
// mode key that selects the span routine), the matching release, and the set-up of a deferred
// material for the translucent flush. Main thread only.
#include <cstdint>

class CSoftRasterizer;
struct CModelMaterial;

// Material flag bits.
enum : uint32_t {
    MAT_COLOUR_KEY = 0x1,
    MAT_ADD = 0x2,
    MAT_SUBTRACT = 0x4,
    MAT_SNAPSHOT = 0x1000000,
    MAT_TRANSLUCENT = 0x2000000,
};

// SetupMaterial's answers.
enum : int32_t {
    kMaterialDrawNow = 1,
    kMaterialDefer = 2,
};

// Two option bytes owned by the scene renderer; the pipeline keeps a pointer to them.
class CSoftDrawOptions {
public:
    // 1 with the rasteriser set up for the group's faces, 2 for a translucent material whose faces
    // are deferred (nothing set, nothing locked). The tag is not read.
    int32_t SetupMaterial(CSoftRasterizer &rasterizer, CModelMaterial *material, const void *tag,
                          int32_t level) const;
    // Undoes a set-up that answered 1: unlocks the texture (and palette) and clears them on the
    // rasteriser. Nothing for none or an untextured material; the key and flat colour stay.
    void ReleaseMaterial(CSoftRasterizer &rasterizer, CModelMaterial *material, const void *tag) const;

    uint8_t gouraud = 1;
    uint8_t depthTest = 0;
};

// Sets the rasteriser up for a deferred material at the given level: texture, palette and colour
// key as above, the key with variable transparency and Gouraud mono, the transparency alpha as a
// grey modulation, the depth bits when the options ask for them. An untextured material is drawn
// flat in its own colour. Nothing for none.
void SetUpTranslucentMaterial(const CSoftDrawOptions &options, CSoftRasterizer &rasterizer,
                              CModelMaterial *material, const void *tag, int32_t level);
