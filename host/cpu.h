#pragma once
#include <cstdint>

namespace host {

struct CpuidRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Executes CPUID for a leaf (sub-leaf 0). Every x86-64 processor has the instruction.
CpuidRegs Cpuid(uint32_t leaf);
bool CpuidAvailable();

// Whether the operating system runs SSE instructions (always on x86-64 Linux).
bool OsSupportsSse();

// The wider vector forms the drawing code takes where the processor has them, read once. Every
// drawing path that uses them gives the same values as its narrower form, so these only choose
// speed. The 256-bit integer forms:
inline bool HasAvx2() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present;
}

// The 512-bit forms with their byte and word lanes and their 128/256-bit encodings (masked loads,
// stores and permutes on any width).
inline bool HasAvx512Words() {
    static const bool present = HasAvx2() && __builtin_cpu_supports("avx512f") &&
                                __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return present;
}

// Those, and byte permutes across whole registers.
inline bool HasAvx512BytePermutes() {
    static const bool present = HasAvx512Words() && __builtin_cpu_supports("avx512vbmi");
    return present;
}

} // namespace host
