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

} // namespace host
