/*
 * Builds a packed warp file in memory, damages chosen bytes of it and loads the result through
 * CWarp, comparing the outcome with the exact text of the fatal error or with its opening words.
 * The damage is aimed with offsets that Walk reads from the intact file, so a test first walks the
 * good bytes and then edits a copy. The later tests leave CWarp out: they hand small hand-made
 * streams straight to UnpackBlockDepth and UnpackDepthBlocks and compare the decoded depths with a
 * formula or a return code.
 */
#include "warp/warp.h"

#include "gfx2d/depth_blocks.h"
#include "support/test_support.h"
#include "tools/kx6_encoder.h"
#include "tools/vkm_writer.h"
#include "warp/warp_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// Reads four bytes, lowest first, so 04 00 00 00 gives 4. The step through uint8_t keeps a byte of
// 0x80 or more from being sign-extended over the higher bits. The index is not checked: at + 3 has
// to lie inside the string.
uint32_t U32(const std::string &b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// The inverse of U32. It overwrites four bytes in place, so the file keeps its length and offsets
// found earlier stay valid.
void SetU32(std::string &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// Changes every seventh depth sample of an otherwise flat image, from 1/200 in column 0 to 1/711
// in column 511. As 512 is one more than a multiple of 7, the changed samples move one column to
// the left with each row.
tools::WarpImage SmallSceneImage() {
    tools::WarpImage image = tools::FlatWarpImage(1.0f, 2.0f, 3.0f, 300.0f);
    for (int face = 0; face < 6; ++face)
        for (size_t i = 0; i < 512 * 512; i += 7)
            image.faces[face].depths[i] = 1.0f / (200.0f + static_cast<float>(i % 512));
    return image;
}

// Where a packed file's groups and chunks start.
struct Layout {
    // Offsets of the groups' size fields, one per face in file order.
    std::vector<size_t> groups;
    // Offsets of the chunks' size fields, run together over the groups: 0 and 1 belong to the
    // first face.
    std::vector<size_t> chunks;
};

// Follows the size fields from the end of the 64-byte file header. It trusts them completely, and
// a chunk size of 0 would keep the inner loop from advancing, so it must be given the undamaged
// file.
Layout Walk(const std::string &file) {
    Layout layout;
    size_t at = 64;
    for (int g = 0; g < 6; ++g) {
        layout.groups.push_back(at);
        const uint32_t size = U32(file, at);
        size_t chunk = at + 4;
        while (chunk < at + size) {
            layout.chunks.push_back(chunk);
            // A chunk's size counts its own header but not its padding, so the step rounds up to
            // four: a size of 13 moves on by 16.
            chunk += (U32(file, chunk) + 3) & ~3u;
        }
        // A group's size includes its own four bytes, which is why the chunks end at at + size and
        // an empty group has size 4.
        at += size;
    }
    return layout;
}

class PackedWarp : public ::testing::Test {
protected:
    std::unique_ptr<CWarp> MakeWarp() {
        return std::make_unique<CWarp>("Pk", surfaces_.facePointers, surfaces_.depthPointers,
                                       surfaces_.pyramids, "Warps\\", Format(138), Format(168), 512, 512);
    }
    // Load's outcome: "ok", "false", or the fatal error's text.
    std::string Outcome(const std::string &file) {
        // Each call puts its bytes under the same name, and MakeWarp then builds a fresh warp, so
        // one outcome does not depend on the warp of the call before.
        root_.Put("Warps/Pk.vkm", file);
        auto warp = MakeWarp();
        try {
            // Only std::domain_error is turned into text. An exception of another type leaves this
            // method and fails the test, which is what the damage tests rely on.
            return warp->Load() ? "ok" : "false";
        } catch (const std::domain_error &e) {
            return e.what();
        }
    }

    test_support::DataRootFolder root_{"tbo_vkm"};
    CWarpSurfaces surfaces_{Format(138), Format(168)};
    // Faces 3 and 4 get the grid kind of depth and face 2 an extra chunk with the tag "QQ", so one
    // file takes the loader through both depth codings and a chunk that is neither picture nor
    // depth.
    const std::string file_ = [] {
        tools::VkmOptions options;
        options.depth[3] = options.depth[4] = tools::VkmDepthKind::Grid8;
        options.extraChunks[2] = tools::VkmChunk("QQ", "12345");
        return tools::BuildVkmFile(SmallSceneImage(), options);
    }();
};

TEST_F(PackedWarp, TheWrittenFileLoads) {
    EXPECT_EQ(Outcome(file_), "ok");
}

// A fatal error that names the packed file (and, for a face that does not decode, the face).
bool NamesTheFile(const std::string &outcome) {
    // rfind with position 0 can match only at the very start, which makes each of these a prefix
    // test without a search through the whole text.
    return outcome.rfind("CWarp::LoadPacked (Warps\\Pk.vkm):\n", 0) == 0 ||
           outcome.rfind("CWarp::DecodeFace (Warps\\Pk.vkm, ", 0) == 0;
}

TEST_F(PackedWarp, AFileCutAtOrInsideAnyChunkGivesAClearError) {
    const Layout layout = Walk(file_);
    // Two chunks for each of six faces plus the extra one make 13. The assertion also guards the
    // tests' fixed indices, such as chunks[1] for the first depth chunk.
    ASSERT_EQ(layout.chunks.size(), 13u);
    for (size_t chunk : layout.chunks) {
        // The cuts fall on a chunk's start, inside its size field, right after its eight header
        // bytes, and at two places further in.
        for (size_t cut : {chunk, chunk + 3, chunk + 8, chunk + 50, chunk + 100}) {
            // substr with a length past the end returns the whole file, which would load and
            // wrongly fail the expectation.
            if (cut >= file_.size())
                continue;
            const std::string outcome = Outcome(file_.substr(0, cut));
            EXPECT_TRUE(NamesTheFile(outcome)) << "cut at " << cut << ": " << outcome;
        }
    }
    // One byte less than the file header: the error must come from LoadPacked, as no face has been
    // reached.
    EXPECT_EQ(Outcome(file_.substr(0, 63)).rfind("CWarp::LoadPacked (Warps\\Pk.vkm):\n", 0), 0u);
}

TEST_F(PackedWarp, EverySizeFieldSetToAnOddValueNeverCrashes) {
    const Layout layout = Walk(file_);
    std::vector<size_t> fields = layout.groups;
    fields.insert(fields.end(), layout.chunks.begin(), layout.chunks.end());
    for (size_t field : fields) {
        // 0 is less than the size field itself, 7 is less than a chunk's eight header bytes, and
        // 0x7FFFFFFF is the largest signed value, where rounding up to four would overflow a
        // signed integer.
        for (uint32_t value : {0u, 7u, 0x7FFFFFFFu}) {
            std::string damaged = file_;
            SetU32(damaged, field, value);
            const std::string outcome = Outcome(damaged);
            // Damage that still loads is accepted, but an outcome of "false" is not: it would fail
            // the prefix test below.
            if (outcome != "ok") {
                EXPECT_TRUE(NamesTheFile(outcome)) << outcome;
            }
        }
    }
}

TEST_F(PackedWarp, SizesBelowAChunksHeadersAreRefused) {
    const Layout layout = Walk(file_);
    // The second chunk of the first group is its depth chunk ("ZB3"): 95 is below its headers.
    std::string damaged = file_;
    SetU32(damaged, layout.chunks[1], 95);
    EXPECT_EQ(Outcome(damaged), "CWarp::LoadPacked (Warps\\Pk.vkm):\ntaille de bloc invalide (bk: 95)...");
}

TEST_F(PackedWarp, AFaceWithoutItsColourOrDepthIsRefusedNamingTheFace) {
    const Layout layout = Walk(file_);
    const std::pair<size_t, const char *> cases[] = {
        {layout.chunks[0], "CWarp::DecodeFace (Warps\\Pk.vkm, bk):\nno picture..."},
        {layout.chunks[1], "CWarp::DecodeFace (Warps\\Pk.vkm, bk):\nno depth map..."}};
    for (const auto &[chunk, message] : cases) {
        std::string damaged = file_;
        // The tag follows the four size bytes. The size stays as it was, so the loader can still
        // step to the next chunk and exactly one of picture and depth goes missing.
        damaged[chunk + 4] = 'X'; // an unknown tag: skipped
        EXPECT_EQ(Outcome(damaged), message);
    }
}

TEST_F(PackedWarp, AFrameLongerThanItsChunkOrOfAnotherSizeIsRefused) {
    const Layout layout = Walk(file_);
    // The frame starts after the chunk's size and tag. Its length is at byte 4 and its width at
    // byte 8, both lowest byte first.
    const size_t frame = layout.chunks[0] + 8;
    std::string longer = file_;
    SetU32(longer, frame + 4, U32(file_, frame + 4) + 1);
    EXPECT_EQ(Outcome(longer), "CWarp::DecodeFace (Warps\\Pk.vkm, bk):\nthe picture is not a whole frame...");
    std::string narrower = file_;
    // 512 is 0x0200, so byte 9 holds the 2. Writing 1 there gives 0x0100, which is 256.
    narrower[frame + 9] = 1; // width 512 becomes 256
    EXPECT_EQ(Outcome(narrower),
              "CWarp::DecodeFace (Warps\\Pk.vkm, bk):\nthe picture is not of the warp's size...");
}

// The damaged byte lies after 8 bytes of chunk header, 16 of frame header and seven repeats of 4
// bytes each, so it is the eighth repeat's code. Those seven repeats fill 7 x 64 = 448 columns,
// and 448 + 128 = 576 passes the row's 512.
TEST_F(PackedWarp, AFrameWhoseRunsOverflowItsRowIsRefused) {
    const Layout layout = Walk(file_);
    std::string damaged = file_;
    // The flat picture's rows are eight repeats of 64; the last one of the first row becomes a
    // literal of 128 pixels from column 448.
    damaged[layout.chunks[0] + 8 + 16 + 28] = 0x7F;
    EXPECT_EQ(Outcome(damaged), "CWarp::DecodeFace (Warps\\Pk.vkm, bk):\nthe picture does not decode...");
}

TEST_F(PackedWarp, AGroupOfFourHoldsNoChunkAndItsFaceCannotDecode) {
    const Layout layout = Walk(file_);
    // Group "up" (last) emptied: its size 4 and its bytes gone.
    std::string damaged = file_.substr(0, layout.groups[5]);
    // The length is given because the literal holds zero bytes, at the first of which a plain C
    // string would end.
    damaged += std::string("\x04\0\0\0", 4);
    EXPECT_EQ(Outcome(damaged), "CWarp::DecodeFace (Warps\\Pk.vkm, up):\nno picture...");
}

// Block-coded depth decoded by hand-made streams: near 100, far 10000, T 31.
struct BlockStreams {
    // These lie one after another in the data, in this order. The header receives lengths for the
    // first six; the dword masks come last and take what remains.
    std::string control, literals, flags, bytes, words, wordMasks, dwordMasks;
};

// Joins the streams, decodes them into a square map and returns it. The near and far planes are
// not set here, so the header's defaults apply. The result code is checked with EXPECT because
// ASSERT cannot be used in a function that returns a value.
std::vector<uint32_t> DecodeBlock(const BlockStreams &s, int32_t side = 8, int32_t tolerance = 31) {
    CWarpBlockHeader header;
    header.width = header.height = side;
    header.tolerance = tolerance;
    const std::string *parts[] = {&s.control, &s.literals, &s.flags, &s.bytes, &s.words, &s.wordMasks};
    for (int i = 0; i < 6; ++i)
        header.streamLengths[i] = static_cast<uint32_t>(parts[i]->size());
    const std::string data =
        s.control + s.literals + s.flags + s.bytes + s.words + s.wordMasks + s.dwordMasks;
    // As a signed number the fill is far below zero, so a pixel the decoder leaves unwritten fails
    // the comparisons.
    std::vector<uint32_t> out(static_cast<size_t>(side) * side, 0xDEADBEEF);
    EXPECT_EQ(UnpackBlockDepth(reinterpret_cast<const uint8_t *>(data.data()), data.size(), out.data(),
                               out.size(), &header),
              0);
    return out;
}

// The expected depth for a fixed-point value v, linear in v. At v = 0 it is 2^31 / 10000 - 512,
// about 214236, the far plane; at v = 2^22 it is 2^31 / 100 - 512, the near plane. Grid values and
// residuals count 64 each, so the top grid value 65535 gives 4194240, just under 2^22.
double Output(double v) {
    return 512.0 * ((4194304.0 / 10000.0 - 1.0) - v * (1.0 / 10000.0 - 1.0 / 100.0));
}

std::string Le(uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

TEST(BlockDepth, AGridOfZeroIsTheFarPlane) {
    BlockStreams s;
    s.control = std::string("\x09\0", 2); // nine zero samples: the 3 x 3 grid of an 8 x 8 map
    s.flags = Le(0, 4);
    for (uint32_t v : DecodeBlock(s))
        EXPECT_NEAR(static_cast<int32_t>(v), 2147483648.0 / 10000.0 - 512.0, 1.0);
}

TEST(BlockDepth, TheTopGridValueIsTheNearPlane) {
    BlockStreams s;
    // 0x89 is the literal bit 0x80 with a count of nine: the samples are read from the literal
    // stream, two bytes each. The zero byte ends the control stream.
    s.control = std::string("\x89\0", 2);
    for (int i = 0; i < 9; ++i)
        s.literals += Le(65535, 2);
    s.flags = Le(0, 4);
    for (uint32_t v : DecodeBlock(s))
        EXPECT_NEAR(static_cast<int32_t>(v), Output(64.0 * 65535), 1.0);
}

TEST(BlockDepth, ByteResidualsSkipTheTolerance) {
    BlockStreams s;
    s.control = std::string("\x09\0", 2);
    // Each cell has two flag bits, starting from the top of the dword: 10 means a 16-bit mask with
    // one bit per pixel, again from the top.
    s.flags = Le(0x80000000u, 4); // cell 0: word mask; the other three cells untouched
    s.wordMasks = Le(0xC000, 2);  // pixels (0, 0) and (1, 0)
    s.bytes = std::string("\x00\xFF", 2);
    const auto out = DecodeBlock(s, 8, 5);
    EXPECT_NEAR(static_cast<int32_t>(out[0]), Output(64.0 * 6), 1.0);  // 0 stands for T + 1
    EXPECT_NEAR(static_cast<int32_t>(out[1]), Output(-64.0 * 6), 1.0); // -1 stands for -T - 1
    EXPECT_NEAR(static_cast<int32_t>(out[2]), Output(0), 1.0);
}

TEST(BlockDepth, DwordMasksMixWordAndByteResiduals) {
    BlockStreams s;
    s.control = std::string("\x09\0", 2);
    // The bits 00 leave cell 0 alone and 11 give cell 1 a 32-bit mask with two bits per pixel. In
    // 0xE0000000 these are 11 for a word residual, 10 for a byte residual and 00 for the rest.
    s.flags = Le(0x30000000u, 4);      // cell 1: dword mask
    s.dwordMasks = Le(0xE0000000u, 4); // pixel 0 word residual, pixel 1 byte residual
    s.words = Le(static_cast<uint16_t>(-300), 2);
    s.bytes = std::string("\x02", 1);
    const auto out = DecodeBlock(s, 8, 31);
    EXPECT_NEAR(static_cast<int32_t>(out[4]), Output(64.0 * -300), 1.0);
    // Cell 1 starts at column 4. The byte 2 stands for 2 + 31 + 1 = 34, while the word residual
    // -300 is used as it is.
    EXPECT_NEAR(static_cast<int32_t>(out[5]), Output(64.0 * 34), 1.0);
}

TEST(BlockDepth, BilinearCellsInterpolateAtPixelCentres) {
    BlockStreams s;
    s.control = std::string("\x89\0", 2);
    for (uint16_t g : {0, 64, 128, 0, 64, 128, 0, 64, 128})
        s.literals += Le(g, 2);
    s.flags = Le(0, 4);
    const auto out = DecodeBlock(s);
    // The grid rises by 64 over four pixels, or 16 a pixel, and half a pixel adds 8: column 0
    // gives 8 and column 7 gives 120. The grid's rows are equal, so the choice of row 3 does not
    // matter.
    for (int x = 0; x < 8; ++x) // v = 64 x (16 x + 8), exact along a row
        EXPECT_NEAR(static_cast<int32_t>(out[3 * 8 + x]), Output(64.0 * (16 * x + 8)), 1.0) << x;
}

struct BlockDamage {
    const char *name;
    std::function<void(BlockStreams &)> damage;
};

class BlockDepthDamage : public ::testing::TestWithParam<BlockDamage> {};

TEST_P(BlockDepthDamage, StaysInsideItsStreams) {
    BlockStreams s;
    s.control = std::string("\x09\0", 2);
    s.flags = Le(0xF0000000u, 4);
    s.wordMasks = Le(0xFFFF, 2);
    s.bytes = std::string(16, '\0');
    s.dwordMasks = Le(0xFFFFFFFFu, 4);
    s.words = std::string(32, '\0');
    // The damage comes before the lengths are taken, so the header describes the shortened streams
    // truthfully and the decoder has to notice the shortage itself.
    GetParam().damage(s);
    CWarpBlockHeader header;
    header.width = header.height = 8;
    const std::string *parts[] = {&s.control, &s.literals, &s.flags, &s.bytes, &s.words, &s.wordMasks};
    for (int i = 0; i < 6; ++i)
        header.streamLengths[i] = static_cast<uint32_t>(parts[i]->size());
    const std::string data =
        s.control + s.literals + s.flags + s.bytes + s.words + s.wordMasks + s.dwordMasks;
    std::vector<uint32_t> out(64);
    // Heap copy of exactly the data, so that a read past it would be caught.
    std::vector<uint8_t> exact(data.begin(), data.end());
    EXPECT_EQ(UnpackBlockDepth(exact.data(), exact.size(), out.data(), out.size(), &header), 3);
}

// GridOverflow asks for 127 + 127 zero samples where the grid holds nine, ControlUnended lacks the
// closing zero byte, and LiteralsShort announces nine literals with an empty literal stream. The
// others cut a stream to a single byte.
const BlockDamage kBlockDamage[] = {
    {"GridOverflow", [](BlockStreams &s) { s.control = std::string("\x7F\x7F\0", 3); }},
    {"ControlUnended", [](BlockStreams &s) { s.control = "\x09"; }},
    {"LiteralsShort", [](BlockStreams &s) { s.control = std::string("\x89\0", 2); }},
    {"FlagsShort", [](BlockStreams &s) { s.flags = "\xF0"; }},
    {"BytesShort", [](BlockStreams &s) { s.bytes = "\x01"; }},
    {"WordsShort", [](BlockStreams &s) { s.words = "\x01"; }},
    {"DwordMasksShort", [](BlockStreams &s) { s.dwordMasks = "\xFF"; }},
};
INSTANTIATE_TEST_SUITE_P(Each, BlockDepthDamage, ::testing::ValuesIn(kBlockDamage),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BlockDepth, HeaderAndDestinationMisfitsAreRefused) {
    const uint8_t data[4] = {};
    std::vector<uint32_t> out(64);
    CWarpBlockHeader header;
    EXPECT_EQ(UnpackBlockDepth(nullptr, 0, out.data(), out.size(), &header), 1);
    EXPECT_EQ(UnpackBlockDepth(data, 4, out.data(), out.size(), nullptr), 2);
    header.width = header.height = 16; // 256 values into 64
    EXPECT_EQ(UnpackBlockDepth(data, 4, out.data(), out.size(), &header), 3);
    header.width = header.height = 8;
    // The map now fits its 64 values, so this refusal can come only from a stream length greater
    // than the four bytes of data.
    header.streamLengths[0] = 0x7FFFFFFF;
    EXPECT_EQ(UnpackBlockDepth(data, 4, out.data(), out.size(), &header), 3);
}

TEST(GridDepthEncoding, SmallFloatSpotValues) {
    // Exponent 0 and mantissa 0 give 1; exponent 11 and mantissa 0 give 2048.
    for (const auto &[code, value] : {std::pair<uint16_t, uint32_t>{0, 1}, {11u << 11, 2048}}) {
        std::string stream;
        for (int i = 0; i < 9; ++i)
            stream += Le(code, 2);
        stream += '\x02';
        std::vector<uint32_t> out(64);
        ASSERT_TRUE(UnpackDepthBlocks(reinterpret_cast<const uint8_t *>(stream.data()), stream.size(),
                                      out.data(), out.size(), 8, 8));
        EXPECT_EQ(out[27], value);
    }
}

} // namespace
