/*
 * Checks the table of span routine records and the search that picks one of them for a drawing
 * mode. The table tests compare names and order with a golden text file and verify flags, block
 * sizes and the bound routines. The low byte of a record's cpuFlags is its processor class, and
 * spanIndex leads from that byte to the first record carrying it. The selection tests force a
 * feature word, bind surfaces, call SetMode, and then compare the chosen record with the keys
 * published in SpanGlobals.
 */
#include "raster/span_registry.h"
#include "raster/portable_family.h"

#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace raster_test;

namespace {

struct GoldenName {
    std::string family;
    std::string name;
};

// Reads one family and one name per line, skipping blank lines and those starting with '#'. A file
// that cannot be opened yields an empty list, which the tests notice by their counts: index would
// stay at 6 and checked at 0.
std::vector<GoldenName> ReadGolden() {
    std::ifstream in(std::string(TBO_SOURCE_DIR) + "/tests/raster/span_names_golden.txt");
    std::vector<GoldenName> names;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        GoldenName g;
        fields >> g.family >> g.name;
        names.push_back(g);
    }
    return names;
}

// Maps a family tag to the cpuFlags its records must carry. A tag that is not listed falls through
// to 0x604, so a new family needs its own branch here.
uint32_t FamilyFlags(const std::string &family) {
    if (family == "C")
        return 0x601;
    if (family == "K63D")
        return 0x610;
    if (family == "II")
        return 0x628;
    return 0x604;
}

} // namespace

TEST(SpanRegistry, PortableBlockMatchesTheGoldenListInOrder) {
    const SpanRoutineRecord *reg = SpanRegistry();
    // These six records are spelled out because the golden comparison starts at record 6.
    const char *first[] = {"wireframe", "Zi32b15C", "Zi32b32C", "Zi32FlatC", "FlatC", "ShadowFlatC"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(SpanRecordName(reg[i]), first[i]);
    int index = 6;
    for (const GoldenName &g : ReadGolden())
        if (g.family == "C") {
            // Stops before a list that is too long runs on into the processor records; together
            // with the final check it pins the portable block at 102 records, 96 of them from the
            // file.
            ASSERT_LT(index, 102);
            EXPECT_EQ(SpanRecordName(reg[index]), g.name) << "record " << index;
            EXPECT_EQ(reg[index].cpuFlags, 0x601u);
            ++index;
        }
    EXPECT_EQ(index, 102);
}

TEST(SpanRegistry, EveryGoldenProcessorNameIsRegisteredInItsFamily) {
    const SpanRoutineRecord *reg = SpanRegistry();
    // A multimap, because one name may be registered for several families; a single entry with the
    // right flags is enough.
    std::multimap<std::string, uint32_t> byName;
    for (size_t i = 0; i < kSpanRegistrySize; ++i)
        byName.emplace(SpanRecordName(reg[i]), reg[i].cpuFlags);
    int checked = 0;
    for (const GoldenName &g : ReadGolden()) {
        if (g.family == "C")
            continue;
        bool found = false;
        auto range = byName.equal_range(g.name);
        for (auto it = range.first; it != range.second; ++it)
            found = found || it->second == FamilyFlags(g.family);
        EXPECT_TRUE(found) << g.family << " " << g.name;
        ++checked;
    }
    // Keeps the test from passing without having compared anything when the list is empty or cut
    // short.
    EXPECT_GT(checked, 180);
}

TEST(SpanRegistry, ProcessorNamesArePaddedToFiftyNineAndPortableOnesAreNot) {
    const SpanRoutineRecord *reg = SpanRegistry();
    for (size_t i = 0; i < kSpanRegistrySize; ++i) {
        const std::string stored = reg[i].name;
        // SpanRecordName gives the name without its padding, so equality with the stored text
        // means that a portable name has none.
        if (i < 102)
            EXPECT_EQ(stored, SpanRecordName(reg[i])) << i;
        else
            EXPECT_EQ(stored.size(), kSimdNameWidth) << i << " " << stored;
    }
}

TEST(SpanRegistry, BlocksHaveTheirFlagsCountsAndTwins) {
    const SpanRoutineRecord *reg = SpanRegistry();
    std::map<uint32_t, int> perFlags;
    for (size_t i = 0; i < kSpanRegistrySize; ++i)
        ++perFlags[reg[i].cpuFlags];
    // The counts add up to the block starts: 101 + 1 = 102, then 106 + 1 reaches 209, one record
    // reaches 210, 106 + 1 reaches 317, and the last 105 end the table at 422.
    const std::map<uint32_t, int> expected = {{0x601, 101}, {0x2001, 1},  {0x610, 106}, {0x2010, 1},
                                              {0x2020, 1},  {0x628, 106}, {0x2008, 1},  {0x604, 105}};
    EXPECT_EQ(perFlags, expected);
    // In the processor blocks every perspective record follows its linear twin.
    for (size_t i = 102; i < kSpanRegistrySize; ++i)
        if (reg[i].modeKey & ModePerspective) {
            EXPECT_EQ(reg[i].modeKey & ModeAutoAffine, ModeAutoAffine) << i;
            // Rebuilds the twin's key from the perspective one. A linear record without depth
            // buffering does not carry ModeW either, so that bit has to go as well before the
            // comparison with the record just ahead.
            uint32_t linear = reg[i].modeKey & ~(ModeAutoAffine | ModePerspective);
            if ((linear & ModeZBuffer) == 0)
                linear &= ~ModeW;
            EXPECT_EQ(reg[i - 1].modeKey, linear) << i;
        }
    EXPECT_EQ(SpanRecordName(reg[209]), "ShadowFlatP!!!");
    EXPECT_EQ(SpanRecordName(reg[212]), "ShadowFlatPII");
    EXPECT_EQ(SpanRecordName(reg[317]), "Zi32b15AsmMMX3");
    EXPECT_EQ(SpanRecordName(reg[380]), "Zi32Texture16Linear1516MX");
    EXPECT_EQ(SpanRecordName(reg[78]), "Zi32Texture1516Linear1516C");
}

TEST(SpanRegistry, EveryRecordDrawsWithPortableRoutinesOfItsKeyOrRecordZero) {
    const SpanRoutineRecord *reg = SpanRegistry();
    for (size_t i = 0; i < kSpanRegistrySize; ++i) {
        ASSERT_NE(reg[i].drawRoutine, nullptr) << i;
        const uint32_t key = reg[i].modeKey & ~ModeAutoAffine;
        // A key with both bits of 0x2100000 set has no portable routine, unless it is the
        // wireframe key itself. One of the two bits alone does not rule it out.
        const bool portableHasIt = (key & 0x2100000) != 0x2100000 || key == ModeWireframe;
        // A record that a processor family bound draws with that family's own routines.
        const bool familyBound = i != 0 && reg[i].drawRoutine != &PortableDrawPolygon &&
                                 reg[i].drawRoutine != reg[0].drawRoutine;
        // Three outcomes are allowed: a family's own draw routine with both setup and span
        // routines, record 0's draw routine with no span routine, or a portable span routine.
        if (familyBound) {
            EXPECT_NE(reg[i].setupRoutine, nullptr) << i;
            EXPECT_NE(reg[i].spanRoutine, nullptr) << i;
        } else if (i == 0 || !portableHasIt) {
            EXPECT_EQ(reg[i].drawRoutine, reg[0].drawRoutine) << i;
            EXPECT_EQ(reg[i].spanRoutine, nullptr) << i;
        } else {
            EXPECT_NE(reg[i].spanRoutine, nullptr) << i;
        }
    }
}

TEST(SpanRegistry, IndexPointsAtTheFirstRecordOfEachClassByte) {
    BuildSpanIndex();
    // Bytes are matched exactly, not bit by bit: 0x28 has its own entry at 210, and class 8 starts
    // at 212, beyond the 0x28 records at 210 and 211. A byte that no record uses holds the table
    // size.
    const std::map<int, int> expected = {{1, 0}, {4, 317}, {8, 212}, {16, 102}, {32, 209}, {0x28, 210}};
    for (int b = 0; b < 256; ++b) {
        auto it = expected.find(b);
        EXPECT_EQ(spanIndex[b], it == expected.end() ? kSpanRegistrySize : static_cast<size_t>(it->second))
            << b;
    }
}

struct ClassCase {
    uint32_t features;
    uint32_t cpuClass;
};

class CpuClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(CpuClassTest, FeatureWordGivesTheClass) {
    CSoftRasterizer r;
    r.SetCpuClass(GetParam().features);
    EXPECT_EQ(r.selectionKey & 0xFF, GetParam().cpuClass);
    // The depth format word is the same whichever class the features select.
    EXPECT_EQ(r.zFormatWord, 0x106u);
}

// Bit 0x800000 alone gives class 4; adding 0x8000 raises it to 8 and adding 0x2000000 to 32. With
// 0x80000000 the class is 16, with or without 0x800000. The value 1 alone gives 2, and no bits
// give the portable class 1.
INSTANTIATE_TEST_SUITE_P(Words, CpuClassTest,
                         ::testing::Values(ClassCase{0, 1}, ClassCase{0x800000, 4}, ClassCase{0x808000, 8},
                                           ClassCase{0x80800000, 16}, ClassCase{0x2800000, 32},
                                           ClassCase{0x80000000, 16}, ClassCase{0x02800001, 32},
                                           ClassCase{0x00808001, 8}, ClassCase{1, 2}),
                         [](const ::testing::TestParamInfo<ClassCase> &info) {
                             char text[16];
                             // Eight padded digits keep the test names distinct, and "Word" plus
                             // eight digits and the terminator take 13 of the 16 bytes.
                             std::snprintf(text, sizeof text, "Word%08X", info.param.features);
                             return std::string(text);
                         });

// One request and its expected outcome. selectionKey holds the target's pixel class above the low
// byte and the processor class in it. Both keys are those left after the search, so they can
// differ from the request: mode 0x6 ends as 0x106.
struct SelectionCase {
    const char *what;
    uint32_t features;
    uint32_t targetCode; // 0: no target
    bool zBuffer;
    uint32_t textureCode; // 0: none
    uint32_t mode;
    const char *name;
    uint32_t selectionKey;
    uint32_t modeKey;
};

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, SelectsTheRecord) {
    const SelectionCase &c = GetParam();
    // The test makes no SetCpuClass call, so this object supplies the processor class; it has to
    // exist before the rasterizer and outlive SetMode.
    ForcedFeatures features(c.features);
    auto target = c.targetCode ? MakeSurface(16, 16, c.targetCode) : nullptr;
    auto z = MakeSurface(16, 16, kZ32);
    auto texture = c.textureCode ? MakeSurface(16, 16, c.textureCode) : nullptr;
    CSoftRasterizer r;
    r.SetTarget(target.get());
    if (c.zBuffer)
        r.SetZBuffer(z.get());
    if (texture)
        r.SetTexture(texture.get());
    // The search runs here and depends on what is bound, so target, depth buffer and texture all
    // come first.
    r.SetMode(c.mode);
    ASSERT_NE(r.currentRecord, nullptr);
    EXPECT_EQ(SpanRecordName(*r.currentRecord), c.name);
    EXPECT_EQ(SpanGlobals.selectionKey, c.selectionKey);
    EXPECT_EQ(SpanGlobals.modeKey, c.modeKey);
    EXPECT_EQ(std::string(SpanGlobals.routineName), std::string(r.currentRecord->name));
}

// A portable retry shows in the low byte: class 4 without a target goes from 0x004 to 0x001. The
// wireframe record is the answer when nothing fits, either with the class kept, as in NoTexture
// (0x404), or after falling back to class 1, as in ThirtyTwoBitTarget (0x1001).
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionTest,
    ::testing::Values(
        SelectionCase{"MmxZTexture", 0x800000, kR5G6B5, true, kR5G6B5, 0x10E, "Zi32Texture16Linear1516MX",
                      0x404, 0x10E},
        SelectionCase{"PortableZTexture", 0, kR5G6B5, true, kR5G6B5, 0x10E, "Zi32Texture1516Linear1516C",
                      0x401, 0x10E},
        SelectionCase{"NoTexture", 0x800000, kR5G6B5, true, 0, 0x10E, "wireframe", 0x404, 0x10E},
        SelectionCase{"BareZRetriesPortable", 0x800000, 0, true, 0, 0x6, "Zi32b32C", 0x001, 0x106},
        SelectionCase{"CmovSkipsItsDepthRecords", 0x808000, 0, true, 0, 0x6, "Zi32b32C", 0x001, 0x106},
        SelectionCase{"SseFindsThem", 0x2800000, 0, true, 0, 0x6, "Zi32b32AsmMMX3", 0x020, 0x106},
        SelectionCase{"FpuOnlyGoesPortable", 1, kR5G5B5, false, kR5G5B5, 0x8, "Texture1516Linear1516C", 0x201,
                      0x8},
        SelectionCase{"ThirtyTwoBitTarget", 0x800000, kZ32, false, 0, 0x1, "wireframe", 0x1001, 0x1},
        SelectionCase{"PerspectiveNeedsZ", 0x800000, kR5G6B5, false, kR5G6B5, 0x20000A, "wireframe", 0x404,
                      0x20000A},
        SelectionCase{"PerspectiveWithZ", 0x800000, kR5G6B5, true, kR5G6B5, 0x4020000A,
                      "Texture16FastPerspective1516MX", 0x404, 0x4020000A},
        SelectionCase{"ShadowMmxRetries", 0x800000, kZ16, true, kZ16, 0x10117, "ShadowFlatC", 0x2001,
                      0x10117},
        SelectionCase{"ShadowK6", 0x80000000, kZ16, true, kZ16, 0x10117, "ShadowFlatK63D", 0x2010, 0x10117},
        SelectionCase{"AutoAffineDroppedOnPortable", 0, kR5G6B5, true, kR5G6B5, 0x4020000A,
                      "Texture1516FastPerspective1516C", 0x401, 0x20000A}),
    [](const ::testing::TestParamInfo<SelectionCase> &info) { return std::string(info.param.what); });

TEST(Selection, RepeatedRequestIsNotSearchedAgain) {
    ForcedFeatures features(0);
    auto target = MakeSurface(16, 16, kR5G6B5);
    CSoftRasterizer r;
    r.SetTarget(target.get());
    r.SetMode(ModeFlat);
    ASSERT_EQ(SpanRecordName(*r.currentRecord), "FlatC");
    // The null is a marker: a second search would replace it with a record, so finding it still
    // there shows that the repeated mode returned early.
    r.currentRecord = nullptr;
    r.SetMode(ModeFlat);
    EXPECT_EQ(r.currentRecord, nullptr);
}

TEST(Selection, ZBufferFormatFollowsTheFormatWord) {
    CSoftRasterizer r;
    // The words share their low bits (0x6), so a single higher bit decides the format: 0x800, 0x80
    // and 0x1000 all lead to kZ16, while 0x100, 0x200 and 0x400 each lead to a different one.
    const std::pair<uint32_t, uint32_t> cases[] = {{0x806, kZ16}, {0x86, kZ16}, {0x1006, kZ16},
                                                   {0x106, kZ32}, {0x206, 161}, {0x406, 165}};
    for (auto [word, code] : cases) {
        r.zFormatWord = word;
        CPixelFormat f;
        EXPECT_EQ(r.GetZBufferFormat(f), Format(code)) << std::hex << word;
    }
    r.zFormatWord = 0x6;
    // Preset to a colour format so that any write would show: with none of the format bits in the
    // word, the argument comes back as it was.
    CPixelFormat untouched = Format(kR5G6B5);
    EXPECT_EQ(r.GetZBufferFormat(untouched), Format(kR5G6B5));
}
