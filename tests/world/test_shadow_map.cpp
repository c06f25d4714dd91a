/*
 * Checks reading and unpacking of packed shadow bitmaps, and the LZ coder beneath them. Each map
 * case writes a small file into a temporary data root, reads it by name and then unpacks it. A
 * bitmap comes back only when the payload unpacks to exactly the byte count that width and height
 * call for; otherwise the result is null. The round-trip cases pack byte patterns and expect the
 * same bytes back.
 */
#include "framework/data_roots.h"
#include "gfx2d/lz.h"
#include "tools/smc_writer.h"
#include "world/shadow_map.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ShadowMap : public ::testing::Test {
protected:
    void Put(const std::string &name, const std::string &bytes) {
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before a test reads it.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    // Must stay declared ahead of dir_, whose initializer calls root_.Path(); members are
    // initialized in declaration order.
    test_support::DataRootFolder root_{"tbo_smc"};
    fs::path dir_ = root_.Path();
};

TEST_F(ShadowMap, OneLitCellUnpacksToItsBit) {
    Put("mod.smc", tools::BuildSmcFile(64, 32, tools::ShadowBitmap(64, 32, {{3, 1}})));
    CPackedMap map;
    map.Read("mod.smc");
    ASSERT_TRUE(map.HasPayload());
    EXPECT_EQ(map.width, 64u);
    EXPECT_EQ(map.height, 32u);
    auto bitmap = map.Unpack();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(map.UnpackedSize(), 256u);
    // Cells are numbered row by row, lowest bit first: (3, 1) is bit 1 * 64 + 3 = 67, which is
    // byte 8, bit 3, or 0x08.
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(bitmap[i], i == 8 ? 0x08 : 0x00) << "byte " << i;
}

TEST_F(ShadowMap, ASizeThatIsNotAMultipleOfEightExpectsTheRoundedDownByteCount) {
    Put("odd.smc", tools::BuildSmcFile(5, 3, std::vector<uint8_t>{0x80}));
    CPackedMap map;
    map.Read("odd.smc");
    // 5 * 3 = 15 cells, and 15 / 8 rounds down to 1 byte. Its top bit, 7, is cell (2, 1), the last
    // one the bitmap can hold.
    EXPECT_EQ(map.UnpackedSize(), 1u);
    auto bitmap = map.Unpack();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap[0], 0x80);
    // Cell (4, 2) is bit 14, beyond the single byte: it cannot be lit.
    EXPECT_EQ(tools::ShadowBitmap(5, 3, {{4, 2}}), std::vector<uint8_t>{0});
}

TEST_F(ShadowMap, APayloadOfTheWrongSizeGivesNoBitmap) {
    // 64 * 32 cells need 256 bytes, so these two payloads miss by one byte on either side.
    Put("short.smc", tools::BuildSmcFile(64, 32, std::vector<uint8_t>(255, 0xFF)));
    Put("long.smc", tools::BuildSmcFile(64, 32, std::vector<uint8_t>(257, 0xFF)));
    std::string cut = tools::BuildSmcFile(64, 32, std::vector<uint8_t>(256, 0x5A));
    // Cutting the packed stream makes it end early although the unpacked size was right.
    // HasPayload still holds, as it does not vouch for the contents.
    cut.resize(cut.size() - 2);
    Put("cut.smc", cut);
    for (const char *name : {"short.smc", "long.smc", "cut.smc"}) {
        CPackedMap map;
        map.Read(name);
        EXPECT_TRUE(map.HasPayload()) << name;
        EXPECT_EQ(map.Unpack(), nullptr) << name;
    }
}

TEST_F(ShadowMap, AFileNoLongerThanItsHeaderOrMissingHasNoMap) {
    Put("tiny.smc", std::string(20, '\x01'));
    // 44 bytes is exactly the header, so nothing is left for a payload.
    Put("empty.smc", std::string(44, '\x01'));
    for (const char *name : {"tiny.smc", "empty.smc", "none.smc"}) {
        CPackedMap map;
        map.Read(name);
        EXPECT_FALSE(map.HasPayload()) << name;
        EXPECT_EQ(map.Unpack(), nullptr) << name;
    }
}

TEST_F(ShadowMap, HugeDimensionsAreRefusedWithoutAllocatingThem) {
    // 2^32-1 × 2^32-1 cells would overflow 32 bits; the payload can never fill them.
    Put("huge.smc", tools::BuildSmcFile(0xFFFFFFFFu, 0xFFFFFFFFu, std::vector<uint8_t>(16, 0)));
    CPackedMap map;
    map.Read("huge.smc");
    ASSERT_TRUE(map.HasPayload());
    // The size is worked out in 64 bits. In 32 bits the product would wrap to 1, and 1 / 8 would
    // give a size of 0.
    EXPECT_EQ(map.UnpackedSize(), (uint64_t(0xFFFFFFFFu) * 0xFFFFFFFFu) / 8);
    EXPECT_EQ(map.Unpack(), nullptr);
}

TEST_F(ShadowMap, TheHeaderBlockIsKept) {
    std::vector<uint8_t> header(36);
    // Distinct values from 1 to 36 make a shifted or reordered header show up.
    for (size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<uint8_t>(i + 1);
    Put("h.smc", tools::BuildSmcFile(8, 1, std::vector<uint8_t>{1}, header));
    CPackedMap map;
    map.Read("h.smc");
    EXPECT_EQ(std::vector<uint8_t>(map.header, map.header + 36), header);
}

class LzRoundTrip : public ::testing::TestWithParam<std::vector<uint8_t>> {};

TEST_P(LzRoundTrip, UnpacksToTheSameBytes) {
    const std::vector<uint8_t> &data = GetParam();
    const std::vector<uint8_t> packed = tools::PackLz(data);
    // The spare byte keeps the buffer non-empty for the empty stream. The limit passed to UnpackLz
    // is still the true size, and the byte is dropped before comparing.
    std::vector<uint8_t> out(data.size() + 1);
    EXPECT_EQ(UnpackLz(packed.data(), packed.size(), out.data(), data.size()), data.size());
    out.resize(data.size());
    EXPECT_EQ(out, data);
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        // A fixed generator with wrapping unsigned arithmetic, so a given seed gives the same
        // bytes on every run. From seed 1 the first state is 1103527590; shifted right by 16 that
        // is 16838, and % 5 gives 3.
        seed = seed * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>((seed >> 16) % 5); // few symbols: many short and long matches
    }
    return v;
}

std::vector<uint8_t> FarRepeat() {
    std::vector<uint8_t> v = Pattern(3000, 7);
    // The copy is needed because a vector must not insert a range of its own elements. The result
    // is 3300 bytes whose last 300 repeat the first 300 at a distance of 3000.
    std::vector<uint8_t> copy(v.begin(), v.begin() + 300);
    v.insert(v.end(), copy.begin(), copy.end());
    return v;
}

INSTANTIATE_TEST_SUITE_P(Streams, LzRoundTrip,
                         ::testing::Values(std::vector<uint8_t>{}, std::vector<uint8_t>{42},
                                           std::vector<uint8_t>(1000, 0), std::vector<uint8_t>(300, 0xFF),
                                           Pattern(5000, 1), FarRepeat()));

} // namespace
