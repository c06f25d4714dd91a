#pragma once
// The paired single-precision operations of the 3DNow! instruction set, written in portable C++.
// The real instructions fault on processors without them, so the 3DNow! forms of the engine (the
// K6-3D span family, the 3DNow! transform path and z-pyramid test) compute with these instead.
// The reciprocal and reciprocal-square-root estimates are defined exactly (the true value
// truncated to 14 and 15 bits after its leading one) rather than by a processor's table, so every
// machine gets the same pictures; they are at least as precise as the estimates they stand for.
//
// Like the unit they stand for, the estimates know no infinities and no denormals: a zero or
// denormal input gives the largest float of its sign, an infinite one gives zero, a result below
// the smallest normal float is flushed to zero, NaN stays NaN. Header only; depends on nothing
// but the standard library.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Two floats handled together; `lo` is the low half of the 64-bit register.
struct PackedFloat2 {
    float lo = 0.0f;
    float hi = 0.0f;
    friend bool operator==(const PackedFloat2 &, const PackedFloat2 &) = default;
};

// Two 32-bit integers handled together (the integer view of the same register).
struct PackedInt2 {
    int32_t lo = 0;
    int32_t hi = 0;
    friend bool operator==(const PackedInt2 &, const PackedInt2 &) = default;
};

namespace emulated_3dnow {

// A finite, normal, non-zero float as mantissa * 2^(exponent - 23), mantissa in [2^23, 2^24).
struct Unpacked {
    uint32_t mantissa;
    int exponent; // unbiased
    bool negative;
};

inline Unpacked Unpack(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    return Unpacked{(bits & 0x7FFFFFu) | 0x800000u, static_cast<int>((bits >> 23) & 0xFFu) - 127,
                    (bits >> 31) != 0};
}

// n * 2^(power), n < 2^24, flushed to zero below the smallest normal float and limited to the
// largest one above the range.
inline float Compose(uint32_t n, int power, bool negative) {
    // n * 2^power is exact in double, so one conversion to float rounds it as ldexp on the float
    // would, without the library call (the estimates run once per span step).
    const float magnitude =
        power >= -1022 && power <= 1023
            ? static_cast<float>(static_cast<double>(n) *
                                 std::bit_cast<double>(static_cast<uint64_t>(power + 1023) << 52))
            : std::ldexp(static_cast<float>(n), power);
    float result = magnitude;
    if (magnitude < std::numeric_limits<float>::min())
        result = 0.0f;
    else if (!(magnitude <= std::numeric_limits<float>::max()))
        result = std::numeric_limits<float>::max();
    return negative ? -result : result;
}

enum class Special { None, Zero, Infinite, NotANumber };

inline Special Classify(float x) {
    if (x != x)
        return Special::NotANumber;
    if (std::isinf(x))
        return Special::Infinite;
    if (std::fabs(x) < std::numeric_limits<float>::min())
        return Special::Zero; // denormals count as zero
    return Special::None;
}

// floor(sqrt(value)) for a 64-bit value, exactly.
inline uint64_t IntegerSqrt(uint64_t value) {
    uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(value)));
    while (root > 0 && root * root > value)
        --root;
    while ((root + 1) * (root + 1) <= value)
        ++root;
    return root;
}

} // namespace emulated_3dnow

// Reciprocal estimate: 1/x truncated toward zero to 14 bits after its leading one (1/3 gives
// 21845 / 2^16; powers of two exact).
inline float Pfrcp(float x) {
    using namespace emulated_3dnow;
    switch (Classify(x)) {
    case Special::NotANumber:
        return x;
    case Special::Zero:
        return std::signbit(x) ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    case Special::Infinite:
        return std::signbit(x) ? -0.0f : 0.0f;
    case Special::None:
        break;
    }
    // x = m * 2^e with m = M / 2^23 in [1, 2), so 1/x = (2^15 / m) * 2^(-15 - e) and 2^15 / m lies in
    // (2^14, 2^15]: the estimate is its integer part times 2^(-15 - e), 1/x with the fraction bits
    // past the 14th after the leading one cleared. 1/x in double is the exact value rounded within
    // 2^-53 of itself, while an exact value off that grid lies at least 1/M (above 2^-24, relative)
    // from its grid points: clearing the same bits of the double gives the same number without an
    // integer division.
    const double r = 1.0 / static_cast<double>(std::fabs(x));
    const double n = std::bit_cast<double>(std::bit_cast<uint64_t>(r) & ~((uint64_t{1} << 38) - 1));
    // Below the smallest normal float (x near the top of the range) the estimate is flushed to zero;
    // above it the value has 15 significant bits and converts exactly.
    const float magnitude = n < static_cast<double>(std::numeric_limits<float>::min()) ? 0.0f : static_cast<float>(n);
    return std::signbit(x) ? -magnitude : magnitude;
}

// Reciprocal square root estimate: 1/sqrt(|x|) truncated toward zero to 15 bits after its leading
// one, with the sign of x (even powers of two exact).
inline float Pfrsqrt(float x) {
    using namespace emulated_3dnow;
    switch (Classify(x)) {
    case Special::NotANumber:
        return x;
    case Special::Zero:
        return std::signbit(x) ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
    case Special::Infinite:
        return std::signbit(x) ? -0.0f : 0.0f;
    case Special::None:
        break;
    }
    const Unpacked u = Unpack(x);
    // |x| = m * 4^k with m = M / 2^23 in [1, 4) (M below 2^25), so 1/sqrt(|x|) = (2^16 / sqrt(m)) *
    // 2^(-16 - k), and 2^16 / sqrt(m) = sqrt(2^55 / M) lies in (2^15, 2^16]: its integer part holds
    // 15 significant bits.
    int e = u.exponent;
    uint64_t mantissa = u.mantissa;
    if (e & 1) {
        mantissa <<= 1;
        e -= 1;
    }
    const uint32_t n = static_cast<uint32_t>(IntegerSqrt((uint64_t{1} << 55) / mantissa));
    return Compose(n, -16 - e / 2, u.negative);
}

// Float to integer, toward zero, saturating: 2^31 or more gives 0x7FFFFFFF, -2^31 or less gives
// 0x80000000, and NaN gives 0x80000000 (never undefined behaviour).
inline int32_t Pf2id(float x) {
    if (x != x)
        return std::numeric_limits<int32_t>::min();
    if (x >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

inline PackedInt2 Pf2id(PackedFloat2 a) {
    return {Pf2id(a.lo), Pf2id(a.hi)};
}

// Integer to float under the caller's rounding (toward zero inside the draw routines).
inline PackedFloat2 Pi2fd(PackedInt2 a) {
    return {static_cast<float>(a.lo), static_cast<float>(a.hi)};
}

inline PackedFloat2 Pfadd(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo + b.lo, a.hi + b.hi};
}

inline PackedFloat2 Pfsub(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo - b.lo, a.hi - b.hi};
}

// Reversed subtraction: b - a.
inline PackedFloat2 Pfsubr(PackedFloat2 a, PackedFloat2 b) {
    return {b.lo - a.lo, b.hi - a.hi};
}

inline PackedFloat2 Pfmul(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo * b.lo, a.hi * b.hi};
}

// Horizontal sums: (a.lo + a.hi, b.lo + b.hi).
inline PackedFloat2 Pfacc(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo + a.hi, b.lo + b.hi};
}

inline PackedFloat2 Pfmin(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo < b.lo ? a.lo : b.lo, a.hi < b.hi ? a.hi : b.hi};
}

inline PackedFloat2 Pfmax(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo > b.lo ? a.lo : b.lo, a.hi > b.hi ? a.hi : b.hi};
}

// Comparisons give a mask per lane: all ones when true.
inline PackedInt2 Pfcmpge(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo >= b.lo ? -1 : 0, a.hi >= b.hi ? -1 : 0};
}

inline PackedInt2 Pfcmpgt(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo > b.lo ? -1 : 0, a.hi > b.hi ? -1 : 0};
}

inline PackedInt2 Pfcmpeq(PackedFloat2 a, PackedFloat2 b) {
    return {a.lo == b.lo ? -1 : 0, a.hi == b.hi ? -1 : 0};
}

// Both lanes of each packed estimate come from the low lane of the source, as the instructions do.
inline PackedFloat2 Pfrcp(PackedFloat2 a) {
    const float r = Pfrcp(a.lo);
    return {r, r};
}

inline PackedFloat2 Pfrsqrt(PackedFloat2 a) {
    const float r = Pfrsqrt(a.lo);
    return {r, r};
}

// The halves exchanged.
inline PackedFloat2 Pswapd(PackedFloat2 a) {
    return {a.hi, a.lo};
}
