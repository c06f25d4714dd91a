#pragma once
// The raster context: the one record of values that the rasteriser state, the warp rasteriser and
// every draw, set-up and span routine share, the shared screen vertices, and the edge record the
// scan converters walk. There is one of each for the whole program; drawing is main thread only
// and not re-entrant.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class CSurfaceDesc;

struct ScreenVertex {
    float x = 0.0f; // screen pixels
    float y = 0.0f;
    float w = 0.0f; // 1/z
    float u = 0.0f; // 0..1 across the texture
    float v = 0.0f;
    float r = 0.0f; // colour 0..1; b is the Gouraud mono intensity
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f; // filled by the mesh back-end, read by no draw routine
};

constexpr int kScreenVertexCount = 64;
extern ScreenVertex screenVertices[kScreenVertexCount];
// The next vertex to fill; a polygon is the run from screenVertices up to it.
extern ScreenVertex *vertexCursor;

// A run of polygons drawn one after another with nothing else the draw routines read changing
// between them: target, z-buffer, texture, clip rectangle, mode, routines and rounding stay as
// they are at the run's first polygon (a mesh's faces of one material). Non-zero inside a run, a
// new number for each; a scan converter may keep what it derives from those for the run's later
// polygons. Opened and closed by CPolygonRun.
extern uint64_t polygonRun;

class CPolygonRun {
public:
    CPolygonRun();
    ~CPolygonRun();
    CPolygonRun(const CPolygonRun &) = delete;
    CPolygonRun &operator=(const CPolygonRun &) = delete;
};

// One edge of the triangle being converted, walked down row by row. A family writes only the
// fields it carries; x, xStep, firstRow and endRow always.
struct ScanEdge {
    int32_t firstRow = 0; // first row served, after clipping
    int32_t endRow = 0;   // row after the last one served
    float x = 0.0f;       // biased x at the centre of the current row
    float w = 0.0f;       // 1/z (times 2^31 where the family pre-scales it)
    float xStep = 0.0f;   // the largest float marks an empty edge in the portable family
    float wStep = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float uStep = 0.0f;
    float vStep = 0.0f;
    float intensity = 0.0f; // 0..32767
    float intensityStep = 0.0f;
};

// The edges of the triangle being converted: long, upper and lower.
extern ScanEdge scanEdges[3];

using DrawRoutine = void (*)();
// Called once per triangle with the first section's left and right edges and its end row; the
// second section's pair is in SpanGlobals.
using SetupRoutine = void (*)(ScanEdge *left, ScanEdge *right, int32_t endRow);
// Called once per row that keeps a pixel: first column, end column (exclusive, greater), the
// left edge at this row and the right one.
using SpanRoutine = void (*)(int32_t xStart, int32_t xEnd, ScanEdge *left, ScanEdge *right);

constexpr int kSegmentTableSize = 128;

// Which rasteriser made the selection recorded in the context: each one skips its search only
// when the recorded key and index are its own.
enum : uint8_t { kSelectionByNone = 0, kSelectionBySoft = 1, kSelectionByWarp = 2 };

// The values that only the warp rasteriser's routines read.
struct WarpRasterValues {
    const uint8_t *colourFacePixels = nullptr;
    const uint8_t *depthFacePixels = nullptr;
    int32_t facePitch = 0; // texels
    // The face's size, so that no fetch leaves it.
    int32_t faceWidth = 0;
    int32_t faceHeight = 0;
    uint32_t packedIndexWord[2] = {0, 0}; // (pitch << 16) | 1, twice
    float su = 0.0f;
    float sv = 0.0f;
    int32_t wordFractionBits = 0;
    const uint64_t *coverageRows = nullptr;
    int32_t coverageRowCount = 0;
    int32_t blockShift = 0;
    int32_t halfRowWidth = 0;
    int32_t blockAlignMask = 0;
    uint32_t blueMaskPair = 0;
    uint32_t greenMaskPair = 0;
    int32_t redPosition = 0;
    float a32 = 0.0f, b32 = 0.0f, c32 = 0.0f;
    float a16 = 0.0f, b16 = 0.0f, c16 = 0.0f;
    int32_t o16 = 0;
    // Rows and columns that the surfaces bound at BeginDraw hold: no routine writes beyond them.
    int32_t boundRows = 0;
    int32_t boundColumns = 0;
};

struct SpanGlobalsRecord {
    // Bindings (CSoftRasterizer and the warp rasteriser).
    CSurfaceDesc *targetSurface = nullptr;
    int32_t targetPitch = 0; // bytes
    uint8_t *targetPixels = nullptr;
    int32_t zPitch = 0; // bytes
    uint8_t *zPixels = nullptr;
    // Sizes of the surfaces published with their pixels, so that no routine writes past them.
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    int32_t zWidth = 0;
    int32_t zHeight = 0;
    int32_t targetBytesPerPixel = 0;
    int32_t zBytesPerPixel = 0;
    uint32_t colourPixel = 0;
    uint32_t colourKeyPixel = 0;
    uint64_t splitMask = 0;
    uint64_t carryMask = 0;
    uint32_t greenMask = 0;
    uint32_t redMask = 0;
    uint32_t redHighMask = 0;
    uint32_t overflowMask = 0;
    int32_t clipTop = 0;
    int32_t clipBottomEnd = 0;
    int32_t clipLeft = 0;
    int32_t clipRightEnd = 0;
    float clipLeftF = 0.0f;
    float clipRightEndF = 0.0f; // read together with clipNegLeftF
    float clipNegLeftF = 0.0f;
    const uint8_t *texturePixels = nullptr;
    int32_t texturePitch = 0; // texels
    int32_t textureRowShift = 0;
    int32_t textureNegWidth = 0;
    int32_t textureNegHeight = 0;
    int32_t textureWidth = 0;
    int32_t textureHeight = 0;
    int32_t textureTexelBytes = 0; // 1 paletted, 2 16-bit texels or a "z16" map, 4 a "z32" map
    float uScale = 0.0f;
    float vScale = 0.0f;
    uint64_t uMask = 0;
    uint64_t vMask = 0;
    uint64_t texelShift = 0;
    const uint16_t *palettePixels = nullptr;
    uint16_t modulateR16 = 0;
    uint16_t modulateG16 = 0;
    uint16_t modulateB16 = 0;
    uint64_t modulateRB = 0;
    uint64_t modulateGHigh = 0;

    // Selection.
    uint32_t modeKey = 0;
    uint32_t selectionKey = 0;
    DrawRoutine drawRoutine = nullptr;
    SetupRoutine setupRoutine = nullptr;
    SpanRoutine spanRoutine = nullptr;
    const char *routineName = nullptr;

    // Per triangle.
    float dUdx = 0.0f;
    float dVdx = 0.0f;
    float dWdx = 0.0f;
    float dIdx = 0.0f;
    float dUdx32 = 0.0f;
    float dVdx32 = 0.0f;
    float dWdx32 = 0.0f;
    uint64_t uvStep = 0;
    uint64_t uStep2 = 0;
    uint64_t vStep2 = 0;
    int32_t intensityStep = 0; // masked to 16 bits (SIMD families)
    uint64_t intensityStep2 = 0;
    int32_t zStep = 0;
    int32_t zStepSwapped = 0;
    int32_t uStep = 0; // fixed-point texture steps of the portable linear keys
    int32_t vStep = 0;
    int32_t iStep = 0; // intensity step of the portable family, unmasked

    // Per row and section.
    int32_t xStart = 0;
    int32_t xEnd = 0;
    uint8_t *targetRow = nullptr;
    uint8_t *zRow = nullptr;
    int32_t currentRow = 0;
    int32_t splitRow = 0;
    int32_t rowsLeft = 0;
    ScanEdge *currentLeftEdge = nullptr;
    ScanEdge *nextLeftEdge = nullptr;
    ScanEdge *nextRightEdge = nullptr;
    int32_t segmentTable[kSegmentTableSize][2] = {};

    // Projected-shadow test: three linear functions of the pixel, each with an x step, a y step
    // and a value at row 0 (the shadow code publishes them), and their values at the current row.
    float shadowAStepX = 0.0f, shadowAStepY = 0.0f, shadowARow0 = 0.0f;
    float shadowBStepX = 0.0f, shadowBStepY = 0.0f, shadowBRow0 = 0.0f;
    float shadowCStepX = 0.0f, shadowCStepY = 0.0f, shadowCRow0 = 0.0f;
    float shadowA = 0.0f, shadowB = 0.0f, shadowC = 0.0f;
    float shadowP0 = 0.0f, shadowQ0 = 0.0f, shadowR0 = 0.0f;
    float shadowCentreU = 0.0f, shadowCentreV = 0.0f;
    float shadowSlope1 = 0.0f, shadowSlope2 = 0.0f, shadowSlope3 = 0.0f, shadowSlope4 = 0.0f;
    int32_t shadowBias = 158;

    uint8_t selectionOwner = kSelectionByNone;
    WarpRasterValues warp;
};

extern SpanGlobalsRecord SpanGlobals;

// Conversion of a float to a 32-bit integer as the x86 truncating conversion does it: toward
// zero, and 0x80000000 for NaN or a value out of range (never undefined behaviour).
inline int32_t TruncToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// TruncToInt32 in the processor's own conversion where it has one (its out-of-range answer is
// 0x80000000 too), without the two range tests: the spans and scan converters run it per row.
inline int32_t TruncToInt32Fast(double value) {
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(value));
#else
    return TruncToInt32(value);
#endif
}

// The same conversion saturating at the ends of the range (NaN still gives 0x80000000), as the
// 3DNow! conversion does.
inline int32_t TruncToInt32Saturating(double value) {
    if (value != value)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Rounds toward zero for the guard's lifetime and restores the caller's rounding on exit: the
// processor families compute under that rounding without leaving it set for the rest of the
// program.
class CRoundTowardZeroScope {
public:
    CRoundTowardZeroScope();
    ~CRoundTowardZeroScope();
    CRoundTowardZeroScope(const CRoundTowardZeroScope &) = delete;
    CRoundTowardZeroScope &operator=(const CRoundTowardZeroScope &) = delete;

private:
    int saved_;
};
