/*
 * Tests processor detection and clock measurement on prepared inputs, so the results do not depend
 * on the machine running them. Tables of CPUID answers go through ComputeProcessorFeatures and the
 * resulting feature word is compared; the clock tests hand ComputeCpuClock a callable that
 * supplies one sample per try and counts the tries. Only the last test reads the real clock.
 */
#include "framework/clock.h"

#include <gtest/gtest.h>

namespace {

// Bits of the feature word. No input in the first table sets kExt, yet it is expected wherever
// kSse survives.
constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kExt = 1u << 22, kSse2 = 1u << 26, kTsc = 1u << 4;

struct FeatureCase {
    const char* name;
    CpuidAnswers answers;
    uint32_t expected;
};

// Builds the answers for one imagined processor. By default CPUID is present, SSE does not fault
// and the extended leaf is empty.
CpuidAnswers Answers(const char* vendor, uint32_t eax, uint32_t edx, uint32_t extEdx = 0, bool faults = false,
                     bool present = true) {
    CpuidAnswers a;
    a.cpuidPresent = present;
    a.vendor = vendor;
    a.leaf1Eax = eax;
    a.leaf1Edx = edx;
    a.extLeaf1Edx = extEdx;
    a.sseFaults = faults;
    return a;
}

class ProcessorFeatureTest : public ::testing::TestWithParam<FeatureCase> {};

TEST_P(ProcessorFeatureTest, WordFollowsVendorAndQuirks) {
    EXPECT_EQ(ComputeProcessorFeatures(GetParam().answers), GetParam().expected);
}

// A signature such as 0x0671 reads as family 6, model 7, stepping 1. On Intel, steppings 0 and 1
// of that model lose SSE and stepping 2 keeps it; AMD with 0x0670 keeps it. A fault clears both
// SSE bits, but only if MMX is present. Without CPUID or with an unknown vendor the word is just
// 1, whatever the leaf says.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorFeatureTest,
    ::testing::Values(
        FeatureCase{"NoCpuid", Answers("GenuineIntel", 0x0673, kMmx | kSse, 0, false, false), 1},
        FeatureCase{"UnknownVendor", Answers("SomeOtherCPU", 0x0673, kMmx | kSse | kTsc), 1},
        FeatureCase{"IntelSseAddsBit22", Answers("GenuineIntel", 0x0683, kMmx | kSse | kTsc),
                    kMmx | kSse | kTsc | kExt},
        FeatureCase{"IntelFamily6Model7Stepping0LosesSse", Answers("GenuineIntel", 0x0670, kMmx | kSse | kSse2),
                    kMmx | kSse2},
        FeatureCase{"IntelFamily6Model7Stepping1LosesSse", Answers("GenuineIntel", 0x0671, kMmx | kSse), kMmx},
        FeatureCase{"IntelFamily6Model7Stepping2KeepsSse", Answers("GenuineIntel", 0x0672, kMmx | kSse),
                    kMmx | kSse | kExt},
        FeatureCase{"IntelSseFaultClearsSseBits", Answers("GenuineIntel", 0x0683, kMmx | kSse | kSse2, 0, true),
                    kMmx},
        FeatureCase{"IntelWithoutMmxKeepsSseEvenIfItFaults",
                    Answers("GenuineIntel", 0x0683, kSse, 0, true), kSse | kExt},
        FeatureCase{"AmdReadsTheExtendedLeaf", Answers("AuthenticAMD", 0x0580, kMmx, kMmx | (1u << 31)),
                    kMmx | (1u << 31)},
        FeatureCase{"AmdIgnoresTheSteppingQuirk", Answers("AuthenticAMD", 0x0670, kMmx | kSse, kMmx | kSse),
                    kMmx | kSse | kExt},
        FeatureCase{"CyrixReadsLeafOne", Answers("CyrixInstead", 0x0520, kMmx | kTsc, 0xFFFF), kMmx | kTsc}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers recorded from real processors. The stepping rule is for the early family 6, model 7
// processor only, whose signature has no extended model or family; SSE and SSE2 come from leaf 1 on
// every vendor, and the 3DNow! bits from the AMD leaf only.
INSTANTIATE_TEST_SUITE_P(
    Recorded, ProcessorFeatureTest,
    ::testing::Values(
        FeatureCase{"EarlyModel7Stepping2", Answers("GenuineIntel", 0x0672, 0x0387FBFF), 0x03C7FBFF},
        FeatureCase{"EarlyModel7Stepping1", Answers("GenuineIntel", 0x0671, 0x0387FBFF), 0x0187FBFF},
        FeatureCase{"ExtendedModel7Stepping1KeepsSse", Answers("GenuineIntel", 0xA0671, 0xBFEBFBFF), 0x3FEBFBFF},
        FeatureCase{"CurrentIntel", Answers("GenuineIntel", 0x906EA, 0xBFEBFBFF), 0x3FEBFBFF},
        FeatureCase{"K6_2", Answers("AuthenticAMD", 0x058C, 0x008021BF, 0x808029BF), 0x808029BF},
        FeatureCase{"Athlon", Answers("AuthenticAMD", 0x0642, 0x0183F9FF, 0xC1C3F9FF), 0xC1C3F9FF},
        FeatureCase{"AthlonXp", Answers("AuthenticAMD", 0x0681, 0x0383FBFF, 0xC1C3FBFF), 0xC3C3FBFF},
        FeatureCase{"CurrentAmd", Answers("AuthenticAMD", 0xB00F21, 0x178BFBFF, 0x25D3FBFF), 0x27D3FBFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CpuFeatures, GetCpuFeaturesReadsTheVendorsLeafAsItStands) {
    // The SSE bit of leaf 1 is not merged in here: ComputeProcessorFeatures gives 0x27D3FBFF for
    // the same answers.
    EXPECT_EQ(CpuFeaturesFrom(Answers("AuthenticAMD", 0xB00F21, 0x178BFBFF, 0x25D3FBFF)), 0x25D3FBFFu);
    // Bit 22 is added, turning 0x0387FBFF into 0x03C7FBFF, but the stepping rule is not applied:
    // ComputeProcessorFeatures drops SSE for this processor and gives 0x0187FBFF.
    EXPECT_EQ(CpuFeaturesFrom(Answers("GenuineIntel", 0x0671, 0x0387FBFF)), 0x03C7FBFFu);
}

TEST(CpuVendor, KnownTextsGiveTheirNumbers) {
    EXPECT_EQ(CpuVendorFromText("GenuineIntel"), 0);
    EXPECT_EQ(CpuVendorFromText("CyrixInstead"), 1);
    EXPECT_EQ(CpuVendorFromText("AuthenticAMD"), 2);
    // The vendor text is compared with its case; a text that is not known gives -1.
    EXPECT_EQ(CpuVendorFromText("genuineintel"), -1);
}

TEST(CpuClock, MeasurementStopsOnThreeSteadyTriesAndRounds) {
    // Frequency 10 MHz counter: 1000 counts = 100 microseconds. 30000 cycles -> 300 MHz.
    int tries = 0;
    // Returns the same sample on each call, so the tries agree and the measurement can end early.
    auto next = [&tries] {
        ++tries;
        CpuClockSample s;
        s.counterStart = 5000;
        s.counterEnd = 6000;
        s.stampStart = 1000;
        s.stampEnd = 1000 + 30070;
        return s;
    };
    CpuClockMeasurement m = ComputeCpuClock(10000000u, next);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(m.totalMicroseconds, 300u);
    // The totals are sums over the three tries: 90210 cycles in 300 microseconds is 300.7 MHz,
    // truncated to 300 and rounded to 301.
    EXPECT_EQ(m.totalCycles, 3u * 30070u);
    EXPECT_EQ(m.mhzTruncated, 300u);
    EXPECT_EQ(m.mhzRounded, 301u) << "300.7 rounds up on its tenths digit";
}

TEST(CpuClock, MeasurementGivesUpAfterTwentyUnsteadyTries) {
    int tries = 0;
    auto next = [&tries] {
        ++tries;
        CpuClockSample s;
        s.counterStart = 0;
        s.counterEnd = 1000;
        // The end stamp swings between 10000 and 30000 while the counter interval stays at 100
        // microseconds. Neighbouring tries never agree, so only the limit of twenty ends the loop.
        s.stampEnd = static_cast<uint32_t>(tries % 2 ? 10000 : 30000);
        return s;
    };
    ComputeCpuClock(10000000u, next);
    EXPECT_EQ(tries, 20);
}

TEST(Clock, NeverRunsBackwards) {
    double a = GetClockSeconds();
    double b = GetClockSeconds();
    // Equality is allowed, since two calls in a row may get the same reading.
    EXPECT_LE(a, b);
}

} // namespace
