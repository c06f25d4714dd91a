#pragma once
// The Pentium II family: the scan converters of the textured records (the four without a z-buffer
// share the MMX twins' core with the Pentium II side rules; the four z-buffered pairs serve the
// Zi32 Texture16 and Texture8 records) and the 26 z-buffered paletted spans, which the MMX
// records of the same keys use too. Internal to raster/.
#include "raster/raster_context.h"

#include <cstdint>

void DrawTextureFastPerspectiveGouraudmonoII();
void DrawTextureLinearGouraudmonoII();
void DrawTextureFastPerspectiveII();
void DrawTextureLinearII();
void SetupTextureFastPerspectiveGouraudmonoII(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTextureLinearGouraudmonoII(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTextureFastPerspectiveII(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTextureLinearII(ScanEdge *left, ScanEdge *right, int32_t endRow);

void DrawPolygonPerspectiveII();
void DrawPolygonLinearII();
void DrawPolygonPerspectiveGouraudII();
void DrawPolygonLinearGouraudII();
void SetupTrapezoidPerspectiveII(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidLinearII(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidPerspectiveGouraudII(ScanEdge *left, ScanEdge *right, int32_t endRow);
void SetupTrapezoidLinearGouraudII(ScanEdge *left, ScanEdge *right, int32_t endRow);

// The draw and set-up pair of a textured Pentium II key (ModeAutoAffine ignored), none otherwise.
struct P2ScanPair {
    DrawRoutine draw = nullptr;
    SetupRoutine setup = nullptr;
};
P2ScanPair P2ScanPairForKey(uint32_t modeKey);

// The z-buffered paletted span of a key (0x810E plus an operation, with or without the
// perspective bits; ModeAutoAffine ignored), none for any other key.
SpanRoutine P2Zi32Texture8SpanForKey(uint32_t modeKey);
// The same span in a given form: the opaque operations draw eight pixels at a time in the packed
// form and pair by pair in the scalar one; the two agree bit for bit. Tests reach both.
enum class MmxSpanForm : uint8_t;
SpanRoutine P2Zi32Texture8SpanForKey(uint32_t modeKey, MmxSpanForm form);
