/*
 * Blends 16-bit images by adding two scaled pixels, one weighted by a level from 0 to 31 and the
 * other by 31 minus that level. A fade object's Step turns the clock or a call count into a level,
 * the Draw functions cut the area to the surfaces and choose a plain or dithered routine, and
 * FadeRows does the pixels of all six routines. Vector steps handle the bulk of a row and the
 * lookup tables its tail, so both must give the same sums for the same format. The tables are one
 * shared global, built by the fade object's constructor, and have to exist before a raw fade
 * routine is called.
 */
#include "gfx2d/screen_fade.h"

#include "framework/clock.h"
#include "host/cpu.h"

#include <algorithm>

#include <immintrin.h>

FadeLevelTableSet FadeLevelTables;

// Fills the entry for every level i and index byte j. For a 565 pixel 0xFFFF at level 16 the three
// entries add up to blue 15, green 31 and red 15, each already in its place in the upper half of
// the word.
void BuildFadeLevelTables(bool is565) {
    FadeLevelTableSet &t = FadeLevelTables;
    // Building again for the same format costs nothing; asking for the other format overwrites the
    // tables for every fade that uses them.
    if (t.built && t.is565 == is565)
        return;
    for (uint32_t i = 0; i < 32; ++i) {
        for (uint32_t j = 0; j < 256; ++j) {
            // The low byte also carries the bottom bits of green, so they are masked off before
            // scaling.
            t.blue[i][j] = (((j & 0x1F) * i) >> 5) << 16;
            if (is565) {
                // Green sits five bits up and the level divides by 32, so the two shifts cancel
                // and the mask just drops the fraction. Green 40 at level 10 gives 400, masked to
                // 384, which is 12 in green's place.
                t.green[i][j] = (((j & 0x3F) * i) & 0x7E0) << 16;
                // The byte goes back to its place in the pixel before scaling; the final mask
                // removes fraction bits that would otherwise spill into green.
                t.red[i][j] = (((((j & 0xF8) << 8) * i) >> 5) & 0xF800) << 16;
            } else {
                // In 555 the index byte holds five green bits followed by red bits, hence the
                // narrower mask.
                t.green[i][j] = (((j & 0x1F) * i) & 0x3E0) << 16;
                // The mask leaves out the unused top bit and the two green bits that share the
                // high byte.
                t.red[i][j] = (((((j & 0x7C) << 8) * i) >> 5) & 0x7C00) << 16;
            }
        }
    }
    t.built = true;
    t.is565 = is565;
}

namespace {

// A pixel scaled to a level, in the upper half of the word.
inline uint32_t Scaled(uint16_t p, int32_t level) {
    // The level indexes the tables unchecked and must be 0 to 31. Bits 5 to 7 of the pixel appear
    // in both the blue and the green index; each table ignores the part that belongs to the other
    // channel.
    const FadeLevelTableSet &t = FadeLevelTables;
    return t.blue[level][p & 0xFF] + t.green[level][(p >> 5) & 0xFF] + t.red[level][p >> 8];
}

// Eight pixels at once: each channel times the level over 32, rounded down, in its own place,
// which is what the level tables hold (their three channels never overlap, nor does the sum of two
// levels that add up to 31 carry out of a channel).
struct VectorScale {
    // The red shift is held in a vector register because the shift-by-variable instructions take
    // their count from one.
    __m128i blueMask, greenMask, redMask, redShift;
};

// Has to be given the format the tables were built for, or the vector part of a row would differ
// from its tail.
inline VectorScale MakeVectorScale(bool is565) {
    VectorScale v;
    v.blueMask = _mm_set1_epi16(0x1F);
    v.greenMask = _mm_set1_epi16(is565 ? 0x7E0 : 0x3E0);
    // Red is masked after it has been shifted down, so the same five-bit mask serves both formats.
    v.redMask = _mm_set1_epi16(0x1F);
    v.redShift = _mm_cvtsi32_si128(is565 ? 11 : 10);
    return v;
}

// Scales inside 16-bit lanes, so every product has to stay below 65536. The level must therefore
// be in the table range, as it is for the tail pixels.
inline __m128i ScaledVector(const VectorScale &v, __m128i p, __m128i level) {
    __m128i blue = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, v.blueMask), level), 5);
    // Green can be multiplied where it stands: its largest value, 0x7E0 times 31, is 62496 and
    // still fits. The second mask removes the fraction that the shift pushes into blue.
    __m128i green =
        _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, v.greenMask), level), 5), v.greenMask);
    // Red multiplied in place would overflow the lane, so it is brought down to bit 0, scaled, and
    // shifted back up.
    __m128i red = _mm_and_si128(_mm_srl_epi16(p, v.redShift), v.redMask);
    red = _mm_sll_epi16(_mm_srli_epi16(_mm_mullo_epi16(red, level), 5), v.redShift);
    return _mm_or_si128(_mm_or_si128(blue, green), red);
}

// The same scaling sixteen pixels at once, on processors that have the wide integer vectors.
struct WideScale {
    __m256i blueMask, greenMask, redMask;
    __m128i redShift;
};

// The target attribute permits AVX2 instructions in this function alone. It and the other wide
// functions may run only after WideFades has answered true; elsewhere they would stop on an
// illegal instruction.
__attribute__((target("avx2"))) inline WideScale MakeWideScale(bool is565) {
    WideScale v;
    v.blueMask = _mm256_set1_epi16(0x1F);
    v.greenMask = _mm256_set1_epi16(is565 ? 0x7E0 : 0x3E0);
    v.redMask = _mm256_set1_epi16(0x1F);
    v.redShift = _mm_cvtsi32_si128(is565 ? 11 : 10);
    return v;
}

__attribute__((target("avx2"))) inline __m256i ScaledWide(const WideScale &v, __m256i p, __m256i level) {
    __m256i blue = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, v.blueMask), level), 5);
    __m256i green = _mm256_and_si256(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, v.greenMask), level), 5), v.greenMask);
    __m256i red = _mm256_and_si256(_mm256_srl_epi16(p, v.redShift), v.redMask);
    red = _mm256_sll_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(red, level), 5), v.redShift);
    return _mm256_or_si256(_mm256_or_si256(blue, green), red);
}

// FadeRows asks once per call, before its row loop.
bool WideFades() {
    return host::HasAvx2();
}

// The row's columns from 0 in steps of sixteen, as FadeRows' eight-pixel steps write them (the
// same lanes, the same sums); answers the first column left for them.
__attribute__((target("avx2"))) int32_t FadeRowWide(uint16_t *out, const uint16_t *rowA, const uint16_t *rowB,
                                                    int32_t width, bool allLanes, bool evenFirst, int32_t level,
                                                    uint16_t colour) {
    const WideScale v = MakeWideScale(FadeLevelTables.is565);
    const __m256i levelB = _mm256_set1_epi16(static_cast<int16_t>(level));
    // The two weights add up to 31. With 20 in A and 10 in B at level 8, a channel becomes 20 * 23
    // / 32 = 14 plus 10 * 8 / 32 = 2, so 16.
    const __m256i levelA = _mm256_set1_epi16(static_cast<int16_t>(31 - level));
    const __m256i scaledColour = ScaledWide(v, _mm256_set1_epi16(static_cast<int16_t>(colour)), levelB);
    // On a little-endian processor the low half of each 32-bit lane is the even column; shifting
    // the mask up by 16 selects the odd ones.
    const __m256i evenLanes = _mm256_set1_epi32(0x0000FFFF);
    const __m256i written = allLanes ? _mm256_set1_epi32(-1) : (evenFirst ? evenLanes : _mm256_slli_epi32(evenLanes, 16));
    int32_t x = 0;
    // Stops while a full sixteen pixels remain, so nothing past the row's width is read or
    // written.
    for (; x + 16 <= width; x += 16) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rowA + x));
        // A colour fade has no second image and reuses the colour scaled once before the loop.
        const __m256i scaledB =
            rowB ? ScaledWide(v, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rowB + x)), levelB)
                 : scaledColour;
        __m256i faded = _mm256_add_epi16(scaledB, ScaledWide(v, pa, levelA));
        // A dithered row is read, merged and written back, so the skipped columns keep their old
        // content.
        if (!allLanes) {
            const __m256i kept = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + x));
            faded = _mm256_or_si256(_mm256_and_si256(written, faded), _mm256_andnot_si256(written, kept));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), faded);
    }
    // The answer is a multiple of sixteen, hence even, which keeps the caller's even and odd lane
    // masks valid.
    return x;
}

// The fades, eight pixels a step (sixteen where the processor can) and the row's last few one by
// one through the tables. An
// unbroken fade (phase -1) writes every pixel; a dithered one writes every other pixel, the first
// row of a pair from column `phase`, the second from the other column, and the eight-pixel steps
// put back the pixels they do not write.
template <typename Mix>
void FadeRows(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
              const uint16_t *b, int32_t bPitch, int32_t width, int32_t height, int32_t phase, int32_t level,
              uint16_t colour, Mix mix) {
    // Taken from the tables' own format flag, so that vector steps and table lookups agree.
    const VectorScale v = MakeVectorScale(FadeLevelTables.is565);
    const __m128i levelB = _mm_set1_epi16(static_cast<int16_t>(level));
    const __m128i levelA = _mm_set1_epi16(static_cast<int16_t>(31 - level));
    const __m128i scaledColour = ScaledVector(v, _mm_set1_epi16(static_cast<int16_t>(colour)), levelB);
    const __m128i evenLanes = _mm_set1_epi32(0x0000FFFF);
    const bool wide = WideFades();
    for (int32_t y = 0; y < height; ++y) {
        // Pitches count pixels. The row offset is computed in 64 bits so that a large pitch times
        // a large row number cannot overflow.
        uint16_t *out = destination + static_cast<int64_t>(y) * destinationPitch;
        const uint16_t *rowA = a + static_cast<int64_t>(y) * aPitch;
        const uint16_t *rowB = b ? b + static_cast<int64_t>(y) * bPitch : nullptr;
        // The starting column alternates from row to row and gives a checkerboard: with phase 1,
        // row 0 starts at column 1 and row 1 at column 0.
        const int32_t first = phase < 0 ? 0 : (phase + y) & 1;
        const int32_t step = phase < 0 ? 1 : 2;
        // The lanes written: all, or those whose column has the parity of `first` (each step
        // starts on an even column).
        const __m128i written = phase < 0 ? _mm_set1_epi32(-1)
                                          : (first == 0 ? evenLanes : _mm_slli_epi32(evenLanes, 16));
        // The wide steps leave fewer than sixteen columns, so at most one eight-pixel step follows
        // them.
        int32_t x = wide ? FadeRowWide(out, rowA, rowB, width, phase < 0, first == 0, level, colour) : 0;
        for (; x + 8 <= width; x += 8) {
            __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rowA + x));
            __m128i scaledB = rowB ? ScaledVector(v, _mm_loadu_si128(reinterpret_cast<const __m128i *>(rowB + x)), levelB)
                                   : scaledColour;
            __m128i faded = _mm_add_epi16(scaledB, ScaledVector(v, pa, levelA));
            if (phase >= 0) {
                __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + x));
                faded = _mm_or_si128(_mm_and_si128(written, faded), _mm_andnot_si128(written, kept));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), faded);
        }
        // Moves the tail onto a column of the row's parity. For width 13 and first column 1, the
        // vector step covers 0 to 7, x goes from 8 to 9, and columns 9 and 11 are written.
        if (phase >= 0 && ((x - first) & 1) != 0)
            ++x;
        for (; x < width; x += step)
            out[x] = static_cast<uint16_t>(mix(rowA, rowB, x) >> 16);
    }
}

// B gets the level and A the remainder, matching the vector steps. The sum stays in the upper half
// of the word until FadeRows shifts it down.
auto CrossMix(int32_t level) {
    return [level](const uint16_t *a, const uint16_t *b, int32_t x) {
        return Scaled(b[x], level) + Scaled(a[x], 31 - level);
    };
}

// The colour is scaled once, when the mix is made. The second row pointer is ignored because it is
// null in colour fades.
auto ColourMix(uint16_t colour, int32_t level) {
    uint32_t scaledColour = Scaled(colour, level);
    return [scaledColour, level](const uint16_t *a, const uint16_t *, int32_t x) {
        return scaledColour + Scaled(a[x], 31 - level);
    };
}

// The public routines pass their level through here, which keeps the table index in range whatever
// the caller gives.
int32_t TableLevel(int32_t level) {
    return std::clamp(level, 0, 31);
}

// The pixels a fade touches: the area cut to every surface, each addressed with its own pitch.
struct FadeArea {
    // The pointers address the area's first pixel, not the surface's; b stays null when there is
    // no second image.
    uint16_t *destination = nullptr;
    const uint16_t *a = nullptr;
    const uint16_t *b = nullptr;
    int32_t destinationPitch = 0, aPitch = 0, bPitch = 0;
    int32_t width = 0, height = 0;
    bool phaseFlipped = false; // the area's corner moved by an odd number of pixels
};

// Requires pixel data to be present, so a surface without a data pointer makes the whole fade do
// nothing.
bool Usable(const CSurfaceDesc &s) {
    return s.data != nullptr && s.format.bitCount == 16 && s.width > 0 && s.height > 0;
}

// One rectangle in common coordinates applies to all surfaces, so pixel (x, y) of the destination
// comes from (x, y) of each image. Answers false, leaving the area unset, when a surface is
// unusable or nothing remains after cutting.
bool ResolveArea(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc *imageB, const CIntRect *rect,
                 FadeArea &area) {
    if (!Usable(destination) || !Usable(imageA) || (imageB && !Usable(*imageB)))
        return false;
    // Right and bottom are inclusive, hence the minus one here and the plus one when the sizes are
    // computed.
    CIntRect wanted = rect ? *rect : CIntRect(0, 0, imageA.width - 1, imageA.height - 1);
    int32_t width = std::min(destination.width, imageA.width);
    int32_t height = std::min(destination.height, imageA.height);
    if (imageB) {
        width = std::min(width, imageB->width);
        height = std::min(height, imageB->height);
    }
    int32_t left = std::max(wanted.left, 0), top = std::max(wanted.top, 0);
    int32_t right = std::min(wanted.right, width - 1), bottom = std::min(wanted.bottom, height - 1);
    if (left > right || top > bottom)
        return false;
    area.width = right - left + 1;
    area.height = bottom - top + 1;
    // Keeps the checkerboard anchored to the wanted corner when the area is cut. A left edge of -3
    // moved to 0 shifts it by three columns, so even and odd must swap. The 64-bit sums hold even
    // for extreme coordinates.
    area.phaseFlipped =
        ((static_cast<int64_t>(left) - wanted.left + static_cast<int64_t>(top) - wanted.top) & 1) != 0;
    area.destination = reinterpret_cast<uint16_t *>(destination.Row(top)) + left;
    area.destinationPitch = destination.pitch;
    area.a = reinterpret_cast<const uint16_t *>(imageA.Row(top)) + left;
    area.aPitch = imageA.pitch;
    if (imageB) {
        area.b = reinterpret_cast<const uint16_t *>(imageB->Row(top)) + left;
        area.bPitch = imageB->pitch;
    }
    return true;
}

// A dithered fade has two steps for each of the 32 blend levels, one for each half of the
// checkerboard.
int32_t MaxLevel(bool dithered) {
    return dithered ? 63 : 31;
}

int32_t LevelOfFraction(float fraction, bool dithered) {
    float v = fraction * static_cast<float>(MaxLevel(dithered));
    // Written as a negated comparison so that NaN also gives level 0.
    if (!(v >= 0.0f))
        return 0;
    // Large values are caught before the conversion to an integer, which would be undefined for
    // them. A dithered fraction of 0.5 gives 31.5 and so level 31.
    return v >= static_cast<float>(MaxLevel(dithered)) ? MaxLevel(dithered) : static_cast<int32_t>(v);
}

} // namespace

// Phase -1 selects the unbroken fade. The clamped level goes to both the vector steps and the
// tail's mix, which must use the same one.
void CrossFade16(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                 const uint16_t *b, int32_t bPitch, int32_t width, int32_t height, int32_t level) {
    FadeRows(destination, destinationPitch, a, aPitch, b, bPitch, width, height, -1, TableLevel(level), 0,
             CrossMix(TableLevel(level)));
}

// Phase 0 starts the first row at column 0; the level is the blend level 0 to 31, not the dithered
// step.
void CrossFade16Even(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                     const uint16_t *b, int32_t bPitch, int32_t width, int32_t height, int32_t level) {
    FadeRows(destination, destinationPitch, a, aPitch, b, bPitch, width, height, 0, TableLevel(level), 0,
             CrossMix(TableLevel(level)));
}

void CrossFade16Odd(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                    const uint16_t *b, int32_t bPitch, int32_t width, int32_t height, int32_t level) {
    FadeRows(destination, destinationPitch, a, aPitch, b, bPitch, width, height, 1, TableLevel(level), 0,
             CrossMix(TableLevel(level)));
}

// The colour goes in twice: as a plain pixel for the vector steps and inside the mix for the tail.
void ColourFade16(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                  uint16_t colour, int32_t width, int32_t height, int32_t level) {
    FadeRows(destination, destinationPitch, a, aPitch, nullptr, 0, width, height, -1, TableLevel(level), colour,
             ColourMix(colour, TableLevel(level)));
}

void ColourFade16Even(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                      uint16_t colour, int32_t width, int32_t height, int32_t level) {
    FadeRows(destination, destinationPitch, a, aPitch, nullptr, 0, width, height, 0, TableLevel(level), colour,
             ColourMix(colour, TableLevel(level)));
}

void ColourFade16Odd(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                     uint16_t colour, int32_t width, int32_t height, int32_t level) {
    FadeRows(destination, destinationPitch, a, aPitch, nullptr, 0, width, height, 1, TableLevel(level), colour,
             ColourMix(colour, TableLevel(level)));
}

// Must match the format of the surfaces drawn later, since the drawing functions check for 16 bits
// but not for the channel layout.
CScreenFade::CScreenFade(bool is565) {
    BuildFadeLevelTables(is565);
}

// Level -1 marks a fade that has not been stepped. The start time is taken at the first Step, so a
// delay between starting and drawing does not shorten the fade.
void CScreenFade::Start(int32_t newMode, int32_t durationMs, bool dither, uint32_t newColour) {
    mode = newMode;
    duration = durationMs;
    dithered = dither;
    colour = newColour;
    level = -1;
    startTime = 0.0;
}

// Passes the present colour through unchanged, as a cross-fade does not use it.
void CScreenFade::StartCrossFade(int32_t durationMs, bool dither) {
    Start(kCrossFade, durationMs, dither, colour);
}

void CScreenFade::StartFadeFromColour(int32_t durationMs, bool dither, uint32_t newColour) {
    Start(kFromColour, durationMs, dither, newColour);
}

void CScreenFade::StartFadeToColour(int32_t durationMs, bool dither, uint32_t newColour) {
    Start(kToColour, durationMs, dither, newColour);
}

// Works out the level, draws it, and ends once the level has passed the maximum. Further calls
// after the end draw the final picture again and answer false.
bool CScreenFade::Step(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc *imageB,
                       const CIntRect *rect) {
    const int32_t max = MaxLevel(dithered);
    if (duration == -1) {
        // The call-counted fade goes from -1 to 0 on its first call. Undithered, 32 calls answer
        // true and the 33rd false; the minimum stops the level from growing beyond that.
        level = std::min(level, max) + 1;
    } else if (level == -1) {
        // The first timed call draws level 0 even for a zero duration; such a fade then finishes
        // on its second call.
        startTime = GetClockSeconds();
        level = 0;
    } else if (duration <= 0) {
        level = max + 1;
    } else {
        // Halfway through 1000 ms a dithered fade gets 31.5, so level 31. The last level is
        // reached at the full duration and held until the value passes it by one, about 1032 ms
        // for an undithered second.
        double v = (GetClockSeconds() - startTime) * max * 1000.0 / duration;
        // The limits are applied before the conversion, so a very late call cannot overflow the
        // integer and a clock that went back gives level 0.
        level = v >= max + 1 ? max + 1 : (v > 0.0 ? static_cast<int32_t>(v) : 0);
    }
    if (level <= max) {
        DrawLevel(destination, imageA, imageB, level, rect);
        return true;
    }
    // The final picture is the last level in every mode (for a fade from a colour, the colour
    // fade at level 0).
    DrawLevel(destination, imageA, imageB, max, rect);
    return false;
}

void CScreenFade::DrawLevel(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc *imageB,
                            int32_t drawLevel, const CIntRect *rect) const {
    switch (mode) {
    case kCrossFade:
        // A cross-fade without a second image draws nothing, though Step still advances.
        if (imageB)
            DrawCrossFade(destination, imageA, *imageB, drawLevel, dithered, rect);
        break;
    case kFromColour:
        DrawFromColour(destination, imageA, colour, drawLevel, dithered, rect);
        break;
    // Takes the fade to a colour and any other mode value.
    default:
        DrawColourFade(destination, imageA, colour, drawLevel, dithered, rect);
        break;
    }
}

void CScreenFade::DrawCrossFade(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc &imageB,
                                int32_t level, bool dithered, const CIntRect *rect) {
    FadeArea area;
    if (!ResolveArea(destination, imageA, &imageB, rect, area))
        return;
    level = std::clamp(level, 0, MaxLevel(dithered));
    if (!dithered) {
        CrossFade16(area.destination, area.destinationPitch, area.a, area.aPitch, area.b, area.bPitch,
                    area.width, area.height, level);
        return;
    }
    // The low bit of a dithered level picks the half of the checkerboard and the rest is the blend
    // level: 36 writes the even pixels at blend 18, then 37 the odd ones at 18.
    bool odd = ((level & 1) != 0) != area.phaseFlipped;
    (odd ? CrossFade16Odd : CrossFade16Even)(area.destination, area.destinationPitch, area.a, area.aPitch,
                                             area.b, area.bPitch, area.width, area.height, level / 2);
}

void CScreenFade::DrawCrossFadeAt(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc &imageB,
                                  float fraction, bool dithered, const CIntRect *rect) {
    DrawCrossFade(destination, imageA, imageB, LevelOfFraction(fraction, dithered), dithered, rect);
}

void CScreenFade::DrawFromColour(CSurfaceDesc &destination, CSurfaceDesc &imageA, uint32_t colour,
                                 int32_t level, bool dithered, const CIntRect *rect) {
    int32_t max = MaxLevel(dithered);
    // The level is clamped before it is subtracted, so the mirrored level is in range too.
    DrawColourFade(destination, imageA, colour, max - std::clamp(level, 0, max), dithered, rect);
}

void CScreenFade::DrawFromColourAt(CSurfaceDesc &destination, CSurfaceDesc &imageA, uint32_t colour,
                                   float fraction, bool dithered, const CIntRect *rect) {
    // Mirrors the fraction rather than the level, so rounding down happens after the reversal.
    DrawColourFade(destination, imageA, colour, LevelOfFraction(1.0f - fraction, dithered), dithered, rect);
}

void CScreenFade::DrawColourFade(CSurfaceDesc &destination, CSurfaceDesc &imageA, uint32_t colour,
                                 int32_t level, bool dithered, const CIntRect *rect) {
    FadeArea area;
    if (!ResolveArea(destination, imageA, nullptr, rect, area))
        return;
    level = std::clamp(level, 0, MaxLevel(dithered));
    // The low 16 bits are the pixel value in the surfaces' format; the upper half is dropped.
    const uint16_t pixel = static_cast<uint16_t>(colour);
    if (!dithered) {
        ColourFade16(area.destination, area.destinationPitch, area.a, area.aPitch, pixel, area.width,
                     area.height, level);
        return;
    }
    // Same split of a dithered level as in the cross-fade, including the swap for an oddly cut
    // corner.
    bool odd = ((level & 1) != 0) != area.phaseFlipped;
    (odd ? ColourFade16Odd : ColourFade16Even)(area.destination, area.destinationPitch, area.a, area.aPitch,
                                               pixel, area.width, area.height, level / 2);
}

void CScreenFade::DrawColourFadeAt(CSurfaceDesc &destination, CSurfaceDesc &imageA, uint32_t colour,
                                   float fraction, bool dithered, const CIntRect *rect) {
    DrawColourFade(destination, imageA, colour, LevelOfFraction(fraction, dithered), dithered, rect);
}
