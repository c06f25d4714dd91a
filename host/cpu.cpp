/*
 * Runs CPUID through the compiler's macro; both support queries are constants, with no run-time
 * test.
 */
#include "host/cpu.h"

#include <cpuid.h>

namespace host {

CpuidRegs Cpuid(uint32_t leaf) {
    CpuidRegs r;
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

bool CpuidAvailable() { return true; }

bool OsSupportsSse() { return true; }

} // namespace host
