/*
 * A material becomes rasteriser state by gathering mode bits into one key, which goes over in a
 * single SetMode call once the other state is in place. Immediate and deferred set-ups share one
 * binding helper, which leaves the texture, and any palette, locked and attached until
 * ReleaseMaterial. Each textured set-up therefore needs a release with the same material, its
 * texture pointer unchanged, before the next one.
 */
#include "meshdraw/software/soft_draw_options.h"

#include "framework/debug_stream.h"
#include "geometry/mesh_object.h"
#include "raster/soft_rasterizer.h"

namespace {

bool IsPaletted(const CModelTexture &texture) {
    return (texture.surface.format.flags & kPixelPaletted) != 0;
}

// Locks the texture (and its palette) and binds them; returns the key's texture part.
uint32_t BindTexture(CSoftRasterizer &rasterizer, CModelMaterial &m, int32_t level) {
    CModelTexture &texture = *m.texture;
    // Clamped before the cast: level -1 locks level 0, where a bare cast would ask for level
    // 4294967295.
    texture.surface.Lock(kSurfaceLockRead, static_cast<uint32_t>(level < 0 ? 0 : level));
    rasterizer.SetTexture(&texture.surface);
    const bool keyed = (m.flags & MAT_COLOUR_KEY) != 0;
    if (IsPaletted(texture)) {
        texture.surface.palette.Lock(kSurfaceLockWrite, 0);
        rasterizer.SetPalette(&texture.surface.palette);
        if (!keyed)
            return ModePerspective | ModePalette | ModeTexture | ModeW;
        // Paletted texels are keyed by index, entry 0; the other formats below are keyed by
        // colour, opaque white.
        rasterizer.SetColourKeyIndex(0);
        return ModePerspective | ModePalette | ModeTexture | ModeW | ModeOpacity;
    }
    if (!keyed)
        return ModePerspective | ModeTexture | ModeW;
    rasterizer.SetColourKey(ColourARGB(255, 255, 255, 255));
    return ModePerspective | ModeTexture | ModeW | ModeOpacity;
}

} // namespace

int32_t CSoftDrawOptions::SetupMaterial(CSoftRasterizer &rasterizer, CModelMaterial *material, const void *,
                                        int32_t level) const {
    if (material == nullptr) {
        rasterizer.SetColour(ColourARGB(255, 255, 255, 255));
        rasterizer.SetMode(ModeFlat);
        return kMaterialDrawNow;
    }
    CModelMaterial &m = *material;
    const bool blend = (m.flags & (MAT_ADD | MAT_SUBTRACT)) != 0;
    // Returns before anything is locked, so a deferred group needs no release. MAT_TRANSLUCENT
    // alone is deferred; with MAT_ADD or MAT_SUBTRACT it is drawn at once.
    if ((m.flags & MAT_TRANSLUCENT) && !blend)
        return kMaterialDefer;
    rasterizer.SetColour(ColourARGB::FromRGBA(m.colourA));
    if (m.texture == nullptr) {
        rasterizer.SetMode(ModeFlat);
        return kMaterialDrawNow;
    }
    uint32_t key = BindTexture(rasterizer, m, level);
    if (depthTest)
        key |= ModeW | ModeZBuffer;
    // Only blended materials get here with this bit set, so colourB scales what is added or
    // subtracted.
    if (m.flags & MAT_TRANSLUCENT) {
        const ColourRGBA &t = m.colourB;
        rasterizer.SetModulateColour(t.r, t.g, t.b, t.a);
        key |= ModeVarTransparency;
    }
    // MAT_ADD wins when both blend bits are set, and the gouraud option counts only when neither
    // is.
    if (m.flags & MAT_ADD)
        key |= ModeAdd;
    else if (m.flags & MAT_SUBTRACT)
        key |= ModeDestSubSrc;
    else if (gouraud)
        key |= ModeGouraudMono;
    if (blend && (key & ModeOpacity)) {
        // No family registers a colour-keyed blend: such a key would fall back to the wireframe
        // record. The key is dropped so that the texels blend like any others.
        key &= ~ModeOpacity;
        static bool told = false;
        if (!told) {
            told = true;
            DebugStream << "SetupMaterial: colour key dropped from the blended material \"" << m.name
                        << "\"\n";
        }
    }
    rasterizer.SetMode(key);
    return kMaterialDrawNow;
}

void CSoftDrawOptions::ReleaseMaterial(CSoftRasterizer &rasterizer, CModelMaterial *material,
                                       const void *) const {
    // The translucent flush relies on the null case: its first release comes before any material
    // is current.
    if (material == nullptr || material->texture == nullptr)
        return;
    CModelTexture &texture = *material->texture;
    texture.surface.flags &= kSurfaceUnlockMask;
    texture.surface.Unlock();
    rasterizer.SetTexture(nullptr);
    // The same test as in BindTexture, so the palette is unlocked exactly when it was locked.
    if (IsPaletted(texture)) {
        texture.surface.palette.flags &= kSurfaceUnlockMask;
        texture.surface.palette.Unlock();
        rasterizer.SetPalette(nullptr);
    }
}

void SetUpTranslucentMaterial(const CSoftDrawOptions &options, CSoftRasterizer &rasterizer,
                              CModelMaterial *material, const void *, int32_t level) {
    if (material == nullptr)
        return;
    CModelMaterial &m = *material;
    if (m.texture == nullptr) {
        // The flat spans read the flat colour: the material's own, not whatever was set last.
        rasterizer.SetColour(ColourARGB::FromRGBA(m.colourA));
        rasterizer.SetMode(ModeFlat);
        return;
    }
    uint32_t key = BindTexture(rasterizer, m, level) | ModeVarTransparency | ModeGouraudMono;
    const float a = m.colourB.a;
    // Packing and unpacking rounds the alpha to a multiple of 1/255. Only colourB's alpha is used
    // here, while the immediate path passes all four channels.
    const ColourRGBA grey = ColourARGB::FromRGBA(ColourRGBA(a, a, a, a)).ToRGBA();
    rasterizer.SetModulateColour(grey.r, grey.g, grey.b, grey.a);
    if (options.depthTest)
        key |= ModeW | ModeZBuffer;
    rasterizer.SetMode(key);
}
