#include "framework/clock.h"

#include "framework/exceptions.h"
#include "host/clock.h"
#include "host/cpu.h"

#include <cstring>

uint32_t gProcessorFeatures = 1;

namespace {
bool gUseTimeStampCounter = false;
double gTicksPerSecond = 0.0;
bool gDetectionDone = false;

struct ClockInit {
    ClockInit() { InitClock(); }
} sClockInit;
} // namespace

void InitClock() {
    // The Linux counterpart of the performance counter is the monotonic clock, which the host
    // reads: it is always there, so the time-stamp branch is not needed.
    gUseTimeStampCounter = false;
    uint64_t frequency = host::PerformanceFrequency();
    if (frequency == 0)
        throw Zarnex::CException("Win32 clock initialization failed.");
    gTicksPerSecond = static_cast<double>(frequency >> 32) * 4294967295.0 +
                      static_cast<double>(static_cast<uint32_t>(frequency));
}

double GetClockSeconds() {
    if (host::ClockIsVirtual() || gTicksPerSecond == 0.0)
        return host::ClockSeconds();
    uint64_t ticks = host::ReadPerformanceCounter();
    // 2^32 - 1, not 2^32: the original's multiplier, kept; time still never runs backwards.
    double value = static_cast<double>(static_cast<int32_t>(ticks >> 32)) * 4294967295.0 +
                   static_cast<double>(static_cast<uint32_t>(ticks));
    return value / gTicksPerSecond;
}

CpuClockMeasurement MeasureCpuClock() {
    uint64_t frequency = host::PerformanceFrequency();
    if (frequency == 0)
        return {};
    auto next = [] {
        CpuClockSample s;
        uint32_t t0 = static_cast<uint32_t>(host::ReadPerformanceCounter());
        uint32_t t = t0;
        uint32_t stamp = 0;
        while (t - t0 < 50) {
            stamp = static_cast<uint32_t>(host::ReadTimeStampCounter());
            t = static_cast<uint32_t>(host::ReadPerformanceCounter());
        }
        s.counterStart = t;
        s.stampStart = stamp;
        uint32_t t1 = t;
        while (t1 - s.counterStart < 1000) {
            stamp = static_cast<uint32_t>(host::ReadTimeStampCounter());
            t1 = static_cast<uint32_t>(host::ReadPerformanceCounter());
        }
        s.counterEnd = t1;
        s.stampEnd = stamp;
        return s;
    };
    return ComputeCpuClock(static_cast<uint32_t>(frequency), next);
}

int CpuVendorFromText(const std::string& vendor) {
    if (vendor == "GenuineIntel")
        return 0;
    if (vendor == "CyrixInstead")
        return 1;
    if (vendor == "AuthenticAMD")
        return 2;
    return -1;
}

uint32_t CpuFeaturesFrom(const CpuidAnswers& a) {
    uint32_t word = CpuVendorFromText(a.vendor) == 2 ? a.extLeaf1Edx : a.leaf1Edx;
    if (word & kCpuSse)
        word |= kCpuMmxExt;
    return word;
}

uint32_t DetectionFeaturesFrom(const CpuidAnswers& a) {
    const bool amd = CpuVendorFromText(a.vendor) == 2;
    uint32_t word = amd ? a.extLeaf1Edx : a.leaf1Edx;
    // Bits 25 and 26 of the AMD leaf meant SSE and SSE2 only on the processors of its time; later
    // ones use them for other things, while leaf 1 tells SSE and SSE2 on every vendor. Bits 30 and
    // 31 mean the 3DNow! extensions only in the AMD leaf: leaf 1 of a current Intel processor sets
    // bit 31 for something else.
    word &= ~(kCpuSse | kCpuSse2);
    word |= a.leaf1Edx & (kCpuSse | kCpuSse2);
    if (!amd)
        word &= ~(kCpu3DNowExt | kCpu3DNow);
    if (word & kCpuSse)
        word |= kCpuMmxExt;
    return word;
}

uint32_t ComputeProcessorFeatures(const CpuidAnswers& a) {
    if (!a.cpuidPresent)
        return 1;
    switch (CpuVendorFromText(a.vendor)) {
    case 0: {
        uint32_t word = DetectionFeaturesFrom(a);
        if ((word & kCpuMmx) && (word & kCpuSse)) {
            // The early processor the stepping rule is for reports no extended family or model;
            // a current one whose low 16 bits happen to read the same does.
            const bool extended = (a.leaf1Eax & 0x0FFF0000u) != 0;
            uint16_t signature = static_cast<uint16_t>(a.leaf1Eax);
            if (!extended && ((signature >> 4) & 0xFF) == 0x67 && (signature & 0xF) < 2)
                word &= ~(kCpuSse | kCpuMmxExt);
            else if (a.sseFaults)
                word &= ~(kCpuMmxExt | kCpuSse | kCpuSse2);
        }
        return word;
    }
    case 1:
    case 2:
        return DetectionFeaturesFrom(a);
    default:
        return 1;
    }
}

CpuidAnswers ReadCpuidAnswers() {
    CpuidAnswers a;
    a.cpuidPresent = host::CpuidAvailable();
    if (!a.cpuidPresent)
        return a;
    host::CpuidRegs r0 = host::Cpuid(0);
    char vendor[13];
    std::memcpy(vendor, &r0.ebx, 4);
    std::memcpy(vendor + 4, &r0.edx, 4);
    std::memcpy(vendor + 8, &r0.ecx, 4);
    vendor[12] = 0;
    a.vendor = vendor;
    host::CpuidRegs r1 = host::Cpuid(1);
    a.leaf1Eax = r1.eax;
    a.leaf1Edx = r1.edx;
    host::CpuidRegs e = host::Cpuid(0x80000000u);
    if (e.eax >= 0x80000001u)
        a.extLeaf1Edx = host::Cpuid(0x80000001u).edx;
    a.sseFaults = !host::OsSupportsSse();
    return a;
}

uint16_t CpuidPresent() { return host::CpuidAvailable() ? 1 : 0; }
int GetCpuVendor() { return CpuVendorFromText(ReadCpuidAnswers().vendor); }
uint16_t GetCpuSignature() { return static_cast<uint16_t>(ReadCpuidAnswers().leaf1Eax); }
uint32_t GetCpuFeatures() { return CpuFeaturesFrom(ReadCpuidAnswers()); }

void ForceProcessorFeatures(uint32_t word) { gProcessorFeatures = word; }

CCpuInfoInit::CCpuInfoInit() {
    if (gDetectionDone)
        return;
    gDetectionDone = true;
    gProcessorFeatures = ComputeProcessorFeatures(ReadCpuidAnswers());
}
