/*
 * Converts the pixels of one surface into the format of another, over the area both share. The
 * ConvertSurface functions go through two locking wrappers, which hold the locks while
 * ConvertPixels compares the formats and picks a route: raw copy, RGB to RGB, palette lookup or
 * depth. The RGB and palette routes are templates on bytes per pixel, reached through function
 * tables, and both move channels with a ChannelPlan worked out once per call. The depth routes to
 * integers try four entries at a time with SSE2 and fall back to a scalar routine, whose results
 * the vector code has to match.
 */
#include "gfx2d/surface_convert.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds the value byte by byte, lowest first, so the pointer needs no alignment and a 3-byte
// pixel never touches a fourth byte. Unused high bits are zero, which lets callers compare the
// whole value with a key.
template <int Bytes> inline uint32_t ReadPixel(const uint8_t *p) {
    if constexpr (Bytes == 1)
        return p[0];
    else if constexpr (Bytes == 2)
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    else if constexpr (Bytes == 3)
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16;
    else
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Bits above the pixel's size are dropped: 0x12345678 written as two bytes stores 78 56.
template <int Bytes> inline void WritePixel(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    if constexpr (Bytes >= 2)
        p[1] = static_cast<uint8_t>(v >> 8);
    if constexpr (Bytes >= 3)
        p[2] = static_cast<uint8_t>(v >> 16);
    if constexpr (Bytes >= 4)
        p[3] = static_cast<uint8_t>(v >> 24);
}

// The channel moves of one conversion, prepared once per call. Channels with an empty mask on
// either side are left out: they contribute nothing.
struct ChannelPlan {
    // Only the first `count` entries of these arrays are set; the others are uninitialised, so
    // loops must stop at `count`.
    uint32_t sourceMask[4];
    uint32_t destinationMask[4];
    // MoveChannel's signed shift split into its two directions (one of them zero), so that a
    // pixel's channels move without a branch; a shift of 32 or more keeps nothing of the channel.
    uint32_t down[4];
    uint32_t up[4];
    int count = 0;

    void Add(uint32_t source, uint32_t destination) {
        if (source == 0 || destination == 0)
            return;
        const int32_t shift = ChannelShift(source, destination);
        // Shifting a 32-bit value by 32 or more is undefined in C++, so a lost channel gets zero
        // shifts and an empty destination mask, which clears whatever the shifts leave.
        const bool lost = shift >= 32 || shift <= -32;
        sourceMask[count] = source;
        destinationMask[count] = lost ? 0 : destination;
        // A positive shift goes down and a negative one up: -8 becomes down 0 and up 8, which
        // takes 0xF800 to 0xF80000.
        down[count] = lost || shift < 0 ? 0 : static_cast<uint32_t>(shift);
        up[count] = lost || shift > 0 ? 0 : static_cast<uint32_t>(-shift);
        ++count;
    }
    uint32_t Apply(uint32_t value) const {
        uint32_t out = 0;
        // The second mask cuts the low bits that a narrower channel has no room for: 0x4D0000
        // moved down by 8 is 0x4D00, and under 0xF800 it becomes 0x4800. A widened channel keeps
        // zeros in its new low bits.
        for (int c = 0; c < count; ++c)
            out |= (((value & sourceMask[c]) >> down[c]) << up[c]) & destinationMask[c];
        return out;
    }
};

// At most four channels are added, which is the size of the plan's arrays. Without `withAlpha` the
// result's alpha bits stay zero, and the caller has to fill them in.
ChannelPlan MakePlan(const CPixelFormat &destination, const CPixelFormat &source, bool withAlpha) {
    ChannelPlan plan;
    plan.Add(source.redMask, destination.redMask);
    plan.Add(source.greenMask, destination.greenMask);
    plan.Add(source.blueMask, destination.blueMask);
    if (withAlpha)
        plan.Add(source.alphaMask, destination.alphaMask);
    return plan;
}

// 0 marks a size that has no routine. Callers test for it before they use the result minus one as
// a table index.
int BytesOf(uint32_t bitCount) {
    switch (bitCount) {
    case 8:
        return 1;
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

struct CommonArea {
    int32_t width;
    int32_t height;
};

// A null data pointer or a negative size gives an empty area, so the row loops run zero times and
// no pointer is followed.
CommonArea Common(const CSurfaceDesc &a, const CSurfaceDesc &b) {
    if (!a.data || !b.data)
        return {0, 0};
    return {std::max(0, std::min(a.width, b.width)), std::max(0, std::min(a.height, b.height))};
}

// A 16-bit layout into another without a key (the warps' pictures into the screen's layout, a
// whole face at a time): the plan's channel count fixed, so that the row loop runs on whole
// vectors.
template <int Count>
void ConvertRows16(CSurfaceDesc &destination, const CSurfaceDesc &source, CommonArea area, const ChannelPlan &plan,
                   uint32_t opaque) {
    // An array of length zero is not legal C++, hence at least one element when Count is 0. Being
    // locals, the copies cannot be changed by the byte writes to the destination, which the
    // compiler could not rule out for `plan`.
    uint32_t sourceMask[Count ? Count : 1], destinationMask[Count ? Count : 1], down[Count ? Count : 1],
        up[Count ? Count : 1];
    for (int c = 0; c < Count; ++c) {
        sourceMask[c] = plan.sourceMask[c];
        destinationMask[c] = plan.destinationMask[c];
        down[c] = plan.down[c];
        up[c] = plan.up[c];
    }
    for (int32_t y = 0; y < area.height; ++y) {
        const uint8_t *in = source.Row(y);
        uint8_t *out = destination.Row(y);
        for (int32_t x = 0; x < area.width; ++x) {
            uint16_t value;
            // memcpy avoids any alignment demand on the row. On x86 it gives the same
            // low-byte-first value as ReadPixel<2>.
            std::memcpy(&value, in + 2 * x, 2);
            uint32_t pixel = opaque;
            for (int c = 0; c < Count; ++c)
                pixel |= ((((uint32_t{value} & sourceMask[c]) >> down[c]) << up[c]) & destinationMask[c]);
            const auto written = static_cast<uint16_t>(pixel);
            std::memcpy(out + 2 * x, &written, 2);
        }
    }
}

template <int SourceBytes, int DestinationBytes>
void ConvertTrueColour(CSurfaceDesc &destination, const CSurfaceDesc &source, CommonArea area, bool keyOn,
                       uint32_t key) {
    bool sourceAlpha = (source.format.flags & kPixelAlpha) != 0;
    bool destinationAlpha = (destination.format.flags & kPixelAlpha) != 0;
    // Alpha moves only when both formats have it. If just the source has it, it is dropped and
    // `opaque` is 0; if the source has none, `opaque` fills the destination's whole alpha mask.
    ChannelPlan plan = MakePlan(destination.format, source.format, sourceAlpha && destinationAlpha);
    // Sources without alpha come out opaque; the key only applies to them.
    uint32_t opaque = sourceAlpha ? 0 : destination.format.alphaMask;
    bool testKey = keyOn && !sourceAlpha;
    if constexpr (SourceBytes == 2 && DestinationBytes == 2) {
        // ConvertRows16 has no key comparison, so a keyed 16-bit conversion has to use the general
        // loop below.
        if (!testKey) {
            // The template argument must equal plan.count: a larger one would read unset entries
            // of the plan, a smaller one would drop channels. The default case stands for 4, the
            // most that MakePlan can add.
            switch (plan.count) {
            case 0:
                return ConvertRows16<0>(destination, source, area, plan, opaque);
            case 1:
                return ConvertRows16<1>(destination, source, area, plan, opaque);
            case 2:
                return ConvertRows16<2>(destination, source, area, plan, opaque);
            case 3:
                return ConvertRows16<3>(destination, source, area, plan, opaque);
            default:
                return ConvertRows16<4>(destination, source, area, plan, opaque);
            }
        }
    }
    for (int32_t y = 0; y < area.height; ++y) {
        const uint8_t *in = source.Row(y);
        uint8_t *out = destination.Row(y);
        for (int32_t x = 0; x < area.width; ++x, in += SourceBytes, out += DestinationBytes) {
            uint32_t value = ReadPixel<SourceBytes>(in);
            // The key is compared with the raw source value before any channel moves, so bits
            // outside the channel masks count too. A match writes plain 0 without `opaque`, which
            // leaves the destination's alpha at zero as well.
            uint32_t pixel = (testKey && value == key) ? 0 : plan.Apply(value) | opaque;
            WritePixel<DestinationBytes>(out, pixel);
        }
    }
}

template <int PaletteBytes, int DestinationBytes>
void ConvertPalettedPixels(CSurfaceDesc &destination, const CSurfaceDesc &source, const CSurfaceDesc &palette,
                           CommonArea area, bool keyOn, uint32_t key) {
    // With equal formats and no key, entries are written bit for bit, alpha included, and index 0
    // is treated like any other index.
    bool copyEntries = destination.format == palette.format && !keyOn;
    // In this mode the key value itself is not tested: entries are converted without the `opaque`
    // bits, so the destination's alpha bits stay zero.
    bool sourceAlphaKeyed = (source.format.flags & kPixelAlpha) && keyOn;
    // Palette alpha is not carried over by the plan; the normal branch sets the destination's full
    // alpha mask instead.
    ChannelPlan plan = MakePlan(destination.format, palette.format, false);
    uint32_t opaque = destination.format.alphaMask;
    // Indices beyond the palette's first row would read outside it; they give 0.
    uint32_t entries = palette.width > 0 ? static_cast<uint32_t>(palette.width) : 0;
    const uint8_t *table = palette.data;
    for (int32_t y = 0; y < area.height; ++y) {
        const uint8_t *in = source.Row(y);
        uint8_t *out = destination.Row(y);
        for (int32_t x = 0; x < area.width; ++x, ++in, out += DestinationBytes) {
            uint32_t index = *in;
            uint32_t pixel = 0;
            if (index < entries) {
                // The lookup uses `table` directly, without Row, so only the palette's first row
                // is read. The index test above keeps the offset inside that row.
                uint32_t entry = ReadPixel<PaletteBytes>(table + index * PaletteBytes);
                if (copyEntries)
                    pixel = entry;
                else if (sourceAlphaKeyed)
                    pixel = plan.Apply(entry);
                else
                    // The key value is tested even with the key off: index 0 becomes 0 then.
                    pixel = index == key ? 0 : plan.Apply(entry) | opaque;
            }
            WritePixel<DestinationBytes>(out, pixel);
        }
    }
}

using TrueColourRoutine = void (*)(CSurfaceDesc &, const CSurfaceDesc &, CommonArea, bool, uint32_t);
using PalettedRoutine = void (*)(CSurfaceDesc &, const CSurfaceDesc &, const CSurfaceDesc &, CommonArea, bool,
                                 uint32_t);

// Both indices are bytes per pixel minus one: kTrueColour[1][3] converts 16-bit pixels to 32-bit
// ones.
template <int S>
constexpr TrueColourRoutine kTrueColourRow[4] = {&ConvertTrueColour<S, 1>, &ConvertTrueColour<S, 2>,
                                                 &ConvertTrueColour<S, 3>, &ConvertTrueColour<S, 4>};
constexpr const TrueColourRoutine *kTrueColour[4] = {kTrueColourRow<1>, kTrueColourRow<2>, kTrueColourRow<3>,
                                                     kTrueColourRow<4>};

// Indexed by destination bytes minus one. ConvertPixels instantiates it for palettes of 2, 3 and 4
// bytes and turns 1-byte palettes away.
template <int P>
constexpr PalettedRoutine kPalettedRow[4] = {&ConvertPalettedPixels<P, 1>, &ConvertPalettedPixels<P, 2>,
                                             &ConvertPalettedPixels<P, 3>, &ConvertPalettedPixels<P, 4>};

// Copies without looking at channels, so both formats must be equal. memmove lets the two ranges
// of a single call overlap.
void RawCopy(CSurfaceDesc &destination, const CSurfaceDesc &source, CommonArea area) {
    size_t rowBytes = static_cast<size_t>(area.width) * source.format.bitCount / 8;
    if (rowBytes == 0)
        return;
    // One move for the whole block needs rows that follow each other without a gap in both
    // surfaces; otherwise the bytes between rows would be overwritten too.
    if (destination.width == destination.pitch && source.pitch == destination.width &&
        area.width == destination.width) {
        std::memmove(destination.data, source.data, rowBytes * static_cast<size_t>(area.height));
        return;
    }
    for (int32_t y = 0; y < area.height; ++y)
        std::memmove(destination.Row(y), source.Row(y), rowBytes);
}

// The bits go through an integer and memcpy, so the read needs no aligned pointer and breaks no
// aliasing rule.
float ReadSingle(const uint8_t *p) {
    uint32_t bits = ReadPixel<4>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Truncation toward zero of a scaled depth; out-of-range and NaN values, whose conversion the
// language leaves undefined, wrap like a 64-bit integer store (NaN gives 0).
uint32_t TruncateDepth(double scaled) {
    // Inside the range the conversion truncates by itself (no rounding call per pixel).
    if (scaled > -9.2e18 && scaled < 9.2e18)
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)));
    // NaN fails both comparisons above and lands here. It has to be caught before the clamp, which
    // would hand NaN on to an undefined conversion.
    if (std::isnan(scaled))
        return 0;
    // The limits lie just inside the signed 64-bit range (2^63 is about 9.223e18), so the cast
    // that follows is defined.
    double t = std::clamp(scaled, -9.2e18, 9.2e18);
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t)));
}

// Four depths at a time where they scale into [-2^31, 2^31]: there the 32-bit truncation of the
// vector unit equals the low half of the 64-bit one (2^31 itself gives 0x80000000 both ways), and
// the products are exact (by 2^31 in single precision, by 65535 in double), so the entries are
// TruncateDepth's. False, with nothing written, for a group holding anything else (NaN, larger
// depths): the pixel loop takes it.
bool IntegerDepths32(uint8_t *out, const uint8_t *in) {
    const __m128 limit = _mm_set1_ps(2147483648.0f);
    const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(reinterpret_cast<const float *>(in)), limit);
    const __m128 inside =
        _mm_and_ps(_mm_cmple_ps(scaled, limit), _mm_cmpge_ps(scaled, _mm_sub_ps(_mm_setzero_ps(), limit)));
    // One mask bit per lane, and a comparison with NaN is false, so a single bad lane rejects the
    // whole group. The upper limit is inclusive because a depth of 1.0 scales to exactly 2^31.
    if (_mm_movemask_ps(inside) != 0xF)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_cvttps_epi32(scaled));
    return true;
}

bool IntegerDepths16(uint8_t *out, const uint8_t *in) {
    // Depths up to 2^15 scale by 65535 to under 2^31.
    const __m128 limit = _mm_set1_ps(32768.0f);
    const __m128 depths = _mm_loadu_ps(reinterpret_cast<const float *>(in));
    const __m128 inside =
        _mm_and_ps(_mm_cmple_ps(depths, limit), _mm_cmpge_ps(depths, _mm_sub_ps(_mm_setzero_ps(), limit)));
    if (_mm_movemask_ps(inside) != 0xF)
        return false;
    const __m128d scale = _mm_set1_pd(65535.0);
    // Double lanes come in pairs, so the upper two depths are moved down and converted separately.
    // A single's 24-bit mantissa times 65535 needs up to 40 bits, too many for single precision
    // but exact in double.
    const __m128i low = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(depths), scale));
    const __m128i high = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(depths, depths)), scale));
    // The low words of the four entries, side by side.
    __m128i entries = _mm_unpacklo_epi64(low, high);
    // The shuffles keep words 0 and 2 of each half, then join the two halves in the low 8 bytes. A
    // saturating pack would not do: _mm_packs_epi32 turns 65535 into 32767, while the scalar path
    // keeps the low 16 bits.
    entries = _mm_shufflelo_epi16(entries, _MM_SHUFFLE(3, 3, 2, 0));
    entries = _mm_shufflehi_epi16(entries, _MM_SHUFFLE(3, 3, 2, 0));
    entries = _mm_shuffle_epi32(entries, _MM_SHUFFLE(3, 3, 2, 0));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), entries);
    return true;
}

} // namespace

uint16_t DepthToFloatCode(uint32_t v) {
    // __builtin_clz is undefined for 0, so 0 has to leave here.
    if (v == 0)
        return 0;
    // The highest bit set.
    const auto e = static_cast<uint32_t>(31 - __builtin_clz(v));
    uint32_t below = v & ((1u << e) - 1);
    // Aligns the bits below the top one to 11 places. For 3, e is 1 and the remaining 1 moves up
    // by 10, giving 2048 + 1024 = 3072; for 0x60000000, e is 30 and the code is 61440 + 1024 =
    // 62464. The largest code, 31 * 2048 + 2047, is 65535, and codes never fall as v rises.
    uint32_t mantissa = e >= 11 ? below >> (e - 11) : below << (11 - e);
    return static_cast<uint16_t>(e * 2048 + (mantissa & 0x7FF));
}

namespace {

enum class DepthKind { kToInteger32, kToInteger16, kToFloatCode };

// One depth entry of a kind; the kind is fixed for the whole surface.
template <DepthKind Kind>
void ConvertOneDepth(uint8_t *out, const uint8_t *in) {
    // Widened to double before scaling, so the products stay exact, as in the vector code. A depth
    // of 0.5 times 65535 is 32767.5 and is stored as 32767.
    const double depth = ReadSingle(in);
    if constexpr (Kind == DepthKind::kToInteger32)
        WritePixel<4>(out, TruncateDepth(depth * 2147483648.0));
    else if constexpr (Kind == DepthKind::kToInteger16)
        WritePixel<2>(out, TruncateDepth(depth * 65535.0) & 0xFFFF);
    else
        WritePixel<2>(out, DepthToFloatCode(TruncateDepth(depth * 2147483648.0)));
}

template <DepthKind Kind>
void ConvertDepthRows(CSurfaceDesc &destination, const CSurfaceDesc &source, CommonArea area) {
    constexpr int32_t outBytes = Kind == DepthKind::kToInteger32 ? 4 : 2;
    for (int32_t y = 0; y < area.height; ++y) {
        const uint8_t *in = source.Row(y);
        uint8_t *out = destination.Row(y);
        int32_t x = 0;
        if constexpr (Kind != DepthKind::kToFloatCode) {
            // Groups of four whose depths all scale inside the vector unit's range; a group
            // holding anything else is converted one entry at a time.
            for (; x + 4 <= area.width; x += 4, in += 16, out += 4 * outBytes) {
                // A refused group has had nothing written, so the scalar loop fills all four of
                // its entries from the same pointers.
                const bool whole = Kind == DepthKind::kToInteger32 ? IntegerDepths32(out, in) : IntegerDepths16(out, in);
                if (!whole)
                    for (int32_t k = 0; k < 4; ++k)
                        ConvertOneDepth<Kind>(out + k * outBytes, in + k * 4);
            }
        }
        // Takes what the groups left over, with `in` and `out` already advanced: a width of 10 is
        // two groups and two single entries. For the floating code, x is still 0 and this loop
        // does the whole row.
        for (; x < area.width; ++x, in += 4, out += outBytes)
            ConvertOneDepth<Kind>(out, in);
    }
}

} // namespace

void ConvertDepth(CSurfaceDesc &destination, const CSurfaceDesc &source) {
    CommonArea area = Common(destination, source);
    bool sourceInteger = (source.format.flags & kPixelInteger) != 0;
    bool destinationInteger = (destination.format.flags & kPixelInteger) != 0;
    uint32_t sourceBits = source.format.bitCount;
    uint32_t destinationBits = destination.format.bitCount;
    if (destinationInteger) {
        // Integer destinations accept 32-bit floating sources only; other pairs fall through and
        // write nothing.
        if (!sourceInteger && sourceBits == 32 && destinationBits == 32)
            ConvertDepthRows<DepthKind::kToInteger32>(destination, source, area);
        else if (!sourceInteger && sourceBits == 32 && destinationBits == 16)
            ConvertDepthRows<DepthKind::kToInteger16>(destination, source, area);
    } else if (sourceBits == 32 && destinationBits == 16) {
        ConvertDepthRows<DepthKind::kToFloatCode>(destination, source, area);
    }
}

void ConvertPixels(CSurfaceDesc &destination, const CSurfaceDesc &source, const CSurfaceDesc *palette,
                   bool keyOn, uint32_t key) {
    CommonArea area = Common(destination, source);
    if (area.width == 0 || area.height == 0)
        return;
    const CPixelFormat &in = source.format;
    const CPixelFormat &out = destination.format;
    // Equal formats with a key cannot be copied raw, since each pixel must be compared, so they go
    // on to the routes below.
    if (in == out && !keyOn) {
        RawCopy(destination, source, area);
        return;
    }
    if ((in.flags & kPixelRgb) && (out.flags & kPixelRgb)) {
        int sourceBytes = BytesOf(in.bitCount);
        int destinationBytes = BytesOf(out.bitCount);
        if (sourceBytes && destinationBytes)
            kTrueColour[sourceBytes - 1][destinationBytes - 1](destination, source, area, keyOn, key);
        return;
    }
    if (palette && (palette->format.flags & kPixelRgb) && (in.flags & kPixelPaletted) &&
        (out.flags & kPixelRgb)) {
        int paletteBytes = BytesOf(palette->format.bitCount);
        int destinationBytes = BytesOf(out.bitCount);
        // These tests guard the table lookup and the read of the palette: the routine reads one
        // byte per index, there is no row for 1-byte palettes, and a destination size of 0 would
        // index at -1.
        if (in.bitCount != 8 || paletteBytes < 2 || destinationBytes == 0 || !palette->data)
            return;
        const PalettedRoutine *row = paletteBytes == 2   ? kPalettedRow<2>
                                     : paletteBytes == 3 ? kPalettedRow<3>
                                                         : kPalettedRow<4>;
        row[destinationBytes - 1](destination, source, *palette, area, keyOn, key);
        return;
    }
    if ((in.flags & kPixelDepth) && (out.flags & kPixelDepth))
        ConvertDepth(destination, source);
}

void LockAndConvert(CSurfaceDesc &destination, CSurfaceDesc &source, bool keyOn, uint32_t key) {
    // Scopes end in reverse order: the destination is unlocked first.
    CSurfaceLockScope sourceLock(source, kSurfaceLockRead);
    CSurfaceLockScope destinationLock(destination, kSurfaceLockWrite);
    ConvertPixels(destination, source, nullptr, keyOn, key);
}

void LockAndConvertPaletted(CSurfaceDesc &destination, CSurfaceDesc &source, CSurfaceDesc &palette,
                            bool keyOn, uint32_t key) {
    // The palette stays locked for the whole conversion because its entries are read per pixel,
    // not copied beforehand.
    CSurfaceLockScope paletteLock(palette, kSurfaceLockRead);
    CSurfaceLockScope sourceLock(source, kSurfaceLockRead);
    CSurfaceLockScope destinationLock(destination, kSurfaceLockWrite);
    ConvertPixels(destination, source, &palette, keyOn, key);
}

void ConvertSurface(CSurfaceDesc &destination, CSurfaceDesc &source) {
    LockAndConvert(destination, source, false, 0);
}

void ConvertSurfaceKeyed(CSurfaceDesc &destination, CSurfaceDesc &source, uint32_t key) {
    LockAndConvert(destination, source, true, key);
}

void ConvertSurfacePaletted(CSurfaceDesc &destination, CSurfaceDesc &source, CSurfaceDesc &palette) {
    // The 0 matters although the key is off: the palette loop still compares each index with it
    // when the entries need converting.
    LockAndConvertPaletted(destination, source, palette, false, 0);
}

void ConvertSurfacePalettedKeyed(CSurfaceDesc &destination, CSurfaceDesc &source, CSurfaceDesc &palette,
                                 uint32_t key) {
    LockAndConvertPaletted(destination, source, palette, true, key);
}
