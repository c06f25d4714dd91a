#pragma once
// The engine's time base and its knowledge of the processor.
#include <cstdint>
#include <string>

// Seconds since an arbitrary origin.
double GetClockSeconds();
// Chooses the counter and its rate; throws Zarnex::CException when there is none. Runs at static
// initialisation, and again when called.
void InitClock();

struct CpuClockMeasurement {
    uint32_t totalCycles = 0;
    uint32_t totalMicroseconds = 0;
    uint32_t mhzTruncated = 0;
    uint32_t mhzRounded = 0;
};
CpuClockMeasurement MeasureCpuClock();

// One try of the clock measurement: the counters read at both ends of the measured span.
struct CpuClockSample {
    uint32_t counterStart = 0;  // performance counter low words
    uint32_t counterEnd = 0;
    uint32_t stampStart = 0;    // time-stamp counter low words
    uint32_t stampEnd = 0;
};
// The arithmetic of MeasureCpuClock over samples given by `next` (called once per try).
template <class NextSample>
CpuClockMeasurement ComputeCpuClock(uint32_t frequencyLow, NextSample next);

// Processor identification, as the CPUID instruction answers it.
struct CpuidAnswers {
    bool cpuidPresent = true;
    std::string vendor;          // the twelve vendor characters
    uint32_t leaf1Eax = 0;
    uint32_t leaf1Edx = 0;
    uint32_t extLeaf1Edx = 0;    // leaf 0x80000001
    bool sseFaults = false;      // the guarded SSE instruction raised an illegal-instruction fault
};

uint16_t CpuidPresent();
int GetCpuVendor();              // 0 Intel, 1 Cyrix, 2 AMD, -1 other
uint16_t GetCpuSignature();
uint32_t GetCpuFeatures();

int CpuVendorFromText(const std::string& vendor);
// GetCpuFeatures' word: EDX of leaf 0x80000001 on AMD, of leaf 1 otherwise, with bit 22 when
// bit 25 is set.
uint32_t CpuFeaturesFrom(const CpuidAnswers& answers);
// The word the detection starts from: as CpuFeaturesFrom, but SSE and SSE2 read from leaf 1 on
// every vendor and the 3DNow! bits from the AMD leaf only.
uint32_t DetectionFeaturesFrom(const CpuidAnswers& answers);
// The processor-feature word that the detection computes from these answers.
uint32_t ComputeProcessorFeatures(const CpuidAnswers& answers);
CpuidAnswers ReadCpuidAnswers();

// Processor-feature word bits the engine tests.
enum : uint32_t {
    kCpuFpu = 1u << 0,
    kCpuTsc = 1u << 4,
    kCpuCmov = 1u << 15,
    kCpuMmxExt = 1u << 22,
    kCpuMmx = 1u << 23,
    kCpuFxsr = 1u << 24,
    kCpuSse = 1u << 25,
    kCpuSse2 = 1u << 26,
    kCpu3DNowExt = 1u << 30,
    kCpu3DNow = 1u << 31,
};

// The processor-feature word: filled once by the detection; the host can force another value.
extern uint32_t gProcessorFeatures;
void ForceProcessorFeatures(uint32_t word);

// Runs the detection once, from the first source file that includes this header.
class CCpuInfoInit {
public:
    CCpuInfoInit();
};
static CCpuInfoInit sCpuInfoInit;

template <class NextSample>
CpuClockMeasurement ComputeCpuClock(uint32_t frequencyLow, NextSample next) {
    CpuClockMeasurement r;
    uint32_t last[3] = {0, 0, 0};
    for (int tries = 1; tries <= 20; ++tries) {
        CpuClockSample s = next();
        uint32_t micro = (s.counterEnd * 100000u - s.counterStart * 100000u) / (frequencyLow / 10u);
        uint32_t cycles = s.stampEnd - s.stampStart;
        r.totalCycles += cycles;
        r.totalMicroseconds += micro;
        if (frequencyLow != 0 && micro % frequencyLow > frequencyLow / 2)
            ++micro;
        uint32_t f = 0;
        if (micro != 0) {
            f = cycles / micro;
            if (cycles % micro > micro / 2)
                ++f;
        }
        last[0] = last[1];
        last[1] = last[2];
        last[2] = f;
        if (tries >= 3) {
            int64_t sum = int64_t(last[0]) + last[1] + last[2];
            bool steady = true;
            for (uint32_t v : last) {
                int64_t d = 3 * int64_t(v) - sum;
                steady = steady && d <= 3 && d >= -3;
            }
            if (steady)
                break;
        }
    }
    if (r.totalMicroseconds == 0)
        return r;
    uint64_t c = r.totalCycles, m = r.totalMicroseconds;
    r.mhzTruncated = static_cast<uint32_t>(c / m);
    uint64_t tenths = c * 10 / m;
    if (c * 100 / m - tenths * 10 >= 6)
        ++tenths;
    r.mhzRounded = r.mhzTruncated;
    if (tenths - uint64_t(r.mhzTruncated) * 10 >= 6)
        ++r.mhzRounded;
    return r;
}
