#pragma once
// The software rasteriser's state: binds the surfaces, clip rectangle and colours of a drawing,
// publishes everything the draw, set-up and span routines need into SpanGlobals, selects the
// registry record of a mode and hands polygons of screenVertices to its draw routine. Several
// objects may exist; whichever bound last has published, so a user binds everything before it
// draws. Main thread only.
#include "geometry/colour.h"
#include "gfx2d/surface.h"
#include "raster/raster_context.h"
#include "raster/span_registry.h"

#include <cstdint>

// Capability bits: what is bound.
enum : uint32_t {
    CapZBuffer = 0x6,
    CapTexture = 0x8,
    CapDepthTexture16 = 0x10,
    CapDepthTexture32 = 0x2000,
    CapPalette = 0x8000,
};

class CSoftRasterizer {
public:
    CSoftRasterizer();

    // With none the pixel class becomes 0 and nothing else changes.
    void SetTarget(CSurfaceDesc *surface);
    void SetZBuffer(CSurfaceDesc *surface);
    // The surface must be locked. An ordinary texture is taken only when its rows are 2^lw texels
    // apart and it has 2^lh rows (what the addressing reads), a paletted one only with its 35 rows
    // of 256 palette entries right before its texels; any other counts as no texture.
    void SetTexture(CSurfaceDesc *surface);
    // A palette is taken only as 16-bit rows of at least 256 entries, at least 35 rows.
    void SetPalette(CSurfaceDesc *surface);
    // An inverted rectangle publishes an empty clip; one wider than 4,096 columns is cut there.
    void SetClipRect(const CIntRect &rect);
    void SetColour(ColourARGB colour);
    void SetColourKey(ColourARGB key);
    void SetColourKeyIndex(uint32_t index);
    void SetModulateColour(float r, float g, float b, float a);
    void BeginDraw();
    void EndDraw();

    void SetVertexColour(const ColourRGBA &colour);
    // Vertices past the 64th are dropped.
    void EmitVertex(float x, float y, float z, float w);
    void DrawPolygon();
    void DrawPolygonAutoAffine();

    void SetCpuClass(uint32_t featureWord);
    void SelectSpanRoutine(uint32_t modeKey, uint32_t selectionKey);
    void SetMode(uint32_t modeKey);
    // Fills the descriptor with the z-buffer format the z format word asks for; anything else
    // leaves it as the caller initialised it.
    CPixelFormat &GetZBufferFormat(CPixelFormat &format) const;

    const SpanRoutineRecord *currentRecord = nullptr;
    uint8_t drawing = 0;
    CSurfaceDesc *zBuffer = nullptr;
    CSurfaceDesc *texture = nullptr;
    CSurfaceDesc *palette = nullptr;
    CIntRect clipRect;
    uint32_t capabilities = 0;
    uint32_t selectionKey = 0;
    uint32_t zFormatWord = 0;
    ColourARGB colour;
    uint32_t colourKey = 0;

private:
    void Publish(const SpanRoutineRecord &record);
};
