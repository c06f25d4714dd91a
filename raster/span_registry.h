#pragma once
// The span registry: one record per supported combination of rendering mode, processor class and
// target pixel class, naming the draw, set-up and span routines that draw it. The order of the
// records is part of the selection (see CSoftRasterizer::SelectSpanRoutine).
#include "raster/raster_context.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Mode-key bits.
inline constexpr uint32_t ModeFlat = 0x1;
inline constexpr uint32_t ModeW = 0x2;
inline constexpr uint32_t ModeZBuffer = 0x4;
inline constexpr uint32_t ModeTexture = 0x8;
inline constexpr uint32_t ModeDepthTexture = 0x10;
inline constexpr uint32_t ModeZ32 = 0x100;
inline constexpr uint32_t ModeZ16 = 0x800;
inline constexpr uint32_t ModeZFormatField = 0x1FC0;
inline constexpr uint32_t ModeDepthTexture32 = 0x2000;
inline constexpr uint32_t ModePalette = 0x8000;
inline constexpr uint32_t ModeShadow = 0x10000;
inline constexpr uint32_t ModeWireframe = 0x40000;
inline constexpr uint32_t ModeGouraudMono = 0x100000;
inline constexpr uint32_t ModePerspective = 0x200000;
inline constexpr uint32_t ModeOpacity = 0x400000;
inline constexpr uint32_t ModeAdd = 0x2000000;
inline constexpr uint32_t ModeSrcSubDest = 0x4000000;
inline constexpr uint32_t ModeDestSubSrc = 0x8000000;
inline constexpr uint32_t ModeVarTransparency = 0x10000000;
inline constexpr uint32_t ModeAutoAffine = 0x40000000;

// The capability bits a request needs (a request is refused when it has one the rasteriser lacks).
constexpr uint32_t kModeRequiredCapabilities = 0xA03E;

// CPU classes (low byte of a selection key) and pixel classes (second byte, shifted down).
enum : uint32_t {
    CpuClassNoFpu = 1,
    CpuClassFpu = 2,
    CpuClassMmx = 4,
    CpuClassMmxCmov = 8,
    CpuClass3DNow = 16,
    CpuClassSse = 32,
};
enum : uint32_t {
    PixelClassNone = 0,
    PixelClass8 = 1,
    PixelClass555 = 2,
    PixelClass565 = 4,
    PixelClass24 = 8,
    PixelClass32 = 16,
    PixelClassOther16 = 32,
};

struct SpanRoutineRecord {
    uint32_t cpuFlags = 0; // low byte: CPU classes served; second byte: pixel classes
    uint32_t modeKey = 0;
    DrawRoutine drawRoutine = nullptr;
    SetupRoutine setupRoutine = nullptr; // none in record 0
    SpanRoutine spanRoutine = nullptr;   // none in record 0
    const char *name = "";               // processor families' names padded with blanks to 59
};

constexpr size_t kSpanRegistrySize = 422;
constexpr size_t kSimdNameWidth = 59;

// The registry, built once on first use from the per-family tables.
const SpanRoutineRecord *SpanRegistry();
// The index of the first record whose CPU-flags low byte is exactly b, kSpanRegistrySize when none
// (entry 0 always). Rebuilt by every CSoftRasterizer constructor, always to the same content.
extern uint16_t spanIndex[256];
void BuildSpanIndex();
// The record's name without its padding blanks.
std::string SpanRecordName(const SpanRoutineRecord &record);
