/*
 * Checks how CWarp::Load fills the shared face, depth and pyramid surfaces from two on-disk forms:
 * loose face files and one packed file. Each test builds a synthetic picture, writes it under a
 * temporary data root, loads it by name and compares the surfaces or the thrown message. The
 * surfaces belong to the fixture, not to the warp, so a later load overwrites what an earlier one
 * decoded; tests that compare two loads copy the bytes in between. The damage cases start from a
 * valid set of files and spoil one of them, so the expected message can name just that file.
 */
#include "warp/warp.h"

#include "framework/data_roots.h"
#include "support/test_support.h"
#include "tools/vkm_writer.h"
#include "tools/warp_writer.h"
#include "warp/warp_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

CPixelFormat Format(uint32_t code) {
    return CPixelFormat::FromCode(code);
}

// A picture with runs the codec packs well, and depth with planes, a step and open sky.
tools::WarpImage TestImage(float x) {
    // Depths are stored as 1 / distance, with 0 for nothing seen. The sloping plane's distance
    // stays between 346 (face 0, column 0, row 40) and about 897, so it is positive and lies
    // behind the post at 120. The sky grows by 8 rows a face, from 40 rows on face 0 to 80 on face
    // 5, which makes a swap of faces show in the depths as well as in the blue channel.
    tools::WarpImage image;
    image.x = x;
    image.y = -250.0f;
    image.z = 30.0f;
    for (int face = 0; face < 6; ++face) {
        auto &f = image.faces[face];
        f.colours.resize(512 * 512);
        f.depths.resize(512 * 512);
        for (uint32_t y = 0; y < 512; ++y)
            for (uint32_t px = 0; px < 512; ++px) {
                const size_t i = y * 512 + px;
                // Red and blue move in steps of 8 and green in steps of 4, reaching at most 248,
                // 200 and 252, so no channel spills into its neighbour.
                f.colours[i] =
                    (px / 16 * 8) << 16 | (y / 8 * 4 & 0xFF) << 8 | static_cast<uint32_t>(face * 40);
                if (y < 40u + uint32_t(face) * 8)
                    f.depths[i] = 0.0f; // nothing seen
                else if (px > 300 && px < 340)
                    f.depths[i] = 1.0f / 120.0f; // a post in front
                else
                    f.depths[i] = 1.0f / (400.0f + px * 0.75f + (y - 256.0f) * 0.25f + face * 10.0f);
            }
    }
    return image;
}

// Takes the rows as packed end to end, with no padding. The copy is what lets a picture outlive
// the next load into the same surface.
std::string Bytes(const CSurfaceDesc &s) {
    return std::string(reinterpret_cast<const char *>(s.data),
                       static_cast<size_t>(s.width) * s.height * s.format.bitCount / 8);
}

// The first byte where two pictures differ, -1 when they are equal.
long FirstDifference(const std::string &a, const std::string &b) {
    // The sizes must match before std::mismatch runs, since it walks b for the length of a. A size
    // mismatch reports 0, the same as a difference in the first byte; callers only test for -1.
    if (a.size() != b.size())
        return 0;
    const auto m = std::mismatch(a.begin(), a.end(), b.begin());
    return m.first == a.end() ? -1 : static_cast<long>(m.first - a.begin());
}

// The index counts pixels, not bytes. Copying with memcpy avoids reading a byte buffer through a
// uint32_t pointer.
uint32_t Z32At(const CSurfaceDesc &s, size_t i) {
    uint32_t v;
    std::memcpy(&v, s.data + i * 4, 4);
    return v;
}

class WarpLoad : public ::testing::Test {
protected:
    std::unique_ptr<CWarp> MakeWarp(const char *name) {
        // Every warp made here gets the same surfaces. The folder is passed with a backslash, and
        // the error texts expected below repeat it in that form.
        return std::make_unique<CWarp>(name, surfaces_.facePointers, surfaces_.depthPointers,
                                       surfaces_.pyramids, "Warps\\", Format(138), Format(168), 512, 512);
    }
    std::string WarpsFolder() const { return root_.Path() + "/Warps"; }
    void WriteFaces(const std::string &name, const tools::WarpImage &image,
                    const tools::WarpFaceOptions &options = {}) {
        std::string error;
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // carries on to its load.
        ASSERT_TRUE(tools::WriteWarpFaces(WarpsFolder(), name, image, options, error)) << error;
    }
    void WritePacked(const std::string &name, const tools::WarpImage &image,
                     const tools::VkmOptions &options = {}) {
        root_.Put("Warps/" + name + ".vkm", tools::BuildVkmFile(image, options));
    }

    test_support::DataRootFolder root_{"tbo_warpload"};
    CWarpSurfaces surfaces_{Format(138), Format(168)};
};

TEST_F(WarpLoad, FacesAndPackedFormsGiveTheSameColoursAndCloseDepths) {
    const tools::WarpImage image = TestImage(5.0f);
    tools::WarpFaceOptions faces;
    // Two faces are stored bottom row first, so equal colours below also show that their rows are
    // turned over on loading.
    faces.bottomUp[1] = faces.bottomUp[4] = true;
    WriteFaces("Plain", image, faces);
    tools::VkmOptions packed;
    for (int face : {1, 3, 5})
        packed.depth[face] = tools::VkmDepthKind::Grid8;
    WritePacked("Packed", image, packed);

    auto plain = MakeWarp("Plain");
    ASSERT_TRUE(plain->Load());
    EXPECT_EQ(plain->state, 3);
    // These copies are taken before the packed warp loads, because that load writes over the same
    // surfaces.
    std::string colours[6], depths[6];
    for (int face = 0; face < 6; ++face) {
        colours[face] = Bytes(surfaces_.faces[face]);
        depths[face] = Bytes(surfaces_.depths[face]);
    }
    auto fromPacked = MakeWarp("Packed");
    ASSERT_TRUE(fromPacked->Load());
    EXPECT_EQ(fromPacked->state, 3);
    EXPECT_FLOAT_EQ(fromPacked->position.x, 5.0f);
    EXPECT_FLOAT_EQ(fromPacked->position.y, -250.0f);

    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(FirstDifference(Bytes(surfaces_.faces[face]), colours[face]), -1) << "face " << face;
        const bool block = packed.depth[face] == tools::VkmDepthKind::Block4;
        // The cast relies on the depth kind chosen when the file was written. For the other kind
        // the pointer stays null and is not read.
        const auto *header =
            block ? &static_cast<CWarpBlockDepthChunk *>(fromPacked->depthChunks[face].get())->header
                  : nullptr;
        // Stops after five misses, so a wholly wrong face does not flood the log with 262144
        // failures.
        int misses = 0;
        for (size_t i = 0; i < 512 * 512 && misses < 5; ++i) {
            uint32_t expected;
            std::memcpy(&expected, depths[face].data() + i * 4, 4);
            const double got = static_cast<int32_t>(Z32At(surfaces_.depths[face], i));
            bool close;
            if (block) {
                // Compared in the grid's units: v = (2^22 / far - 1 - out / 512) / (1/far - 1/near).
                const double slope = 1.0 / header->farDistance - 1.0 / header->nearDistance;
                // Depth words hold 2^31 / distance, so dividing one by 512 gives 2^22 / distance,
                // the same scale as 4194304 / far. With a header tolerance of 3, the two values
                // may differ by 64 * 4 + 1 = 257 grid units.
                const double base = 4194304.0 / header->farDistance - 1.0;
                const double vGot = (base - got / 512.0) / slope;
                const double vWanted = (base - static_cast<double>(expected) / 512.0) / slope;
                close = std::fabs(vGot - vWanted) <= 64.0 * (header->tolerance + 1) + 1.0;
            } else {
                // Allows one part in 1024, with a floor of 1 for sky, where the expected word is
                // 0. The post's word, about 17895697, may be off by about 17476.
                close = std::fabs(got - expected) <= std::max(1.0, expected / 1024.0);
            }
            if (!close)
                ++misses, ADD_FAILURE()
                              << "face " << face << " pixel " << i << ": " << got << " for " << expected;
        }
    }
}

TEST_F(WarpLoad, APackedFileUnderAnyRootWinsOverFaceFilesUnderAnother) {
    test_support::TempDir second("tbo_warpload2");
    std::string error;
    ASSERT_TRUE(tools::WriteWarpFaces(root_.Path() + "/Warps", "Both", TestImage(1.0f), {}, error)) << error;
    // The x position marks the source: 1 was written to the face files and 2 to the packed file.
    second.Put("Warps/Both.vkm", tools::BuildVkmFile(TestImage(2.0f)));
    ASSERT_TRUE(AddDataRoot((second.Path() + "/").c_str()));
    auto warp = MakeWarp("Both");
    ASSERT_TRUE(warp->Load());
    EXPECT_FLOAT_EQ(warp->position.x, 2.0f);
    EXPECT_NE(warp->colourChunks[0], nullptr);
}

TEST_F(WarpLoad, APackedWarpLeftIsDecodedAgainFromMemory) {
    WritePacked("Kept", TestImage(3.0f));
    auto warp = MakeWarp("Kept");
    ASSERT_TRUE(warp->Load());
    const std::string face = Bytes(surfaces_.faces[4]);
    EXPECT_EQ(warp->IdleState(), 2);
    // Sets by hand the state of a warp that has been left, so the next Load starts from what is
    // kept in memory.
    warp->state = warp->IdleState();
    // Clearing the face and deleting the file rule out the two ways to pass without decoding
    // again: stale pixels and a second read from disk.
    std::memset(surfaces_.faces[4].data, 0, 512 * 512 * 2);
    fs::remove(fs::path(WarpsFolder()) / "Kept.vkm");
    ASSERT_TRUE(warp->Load());
    EXPECT_EQ(FirstDifference(Bytes(surfaces_.faces[4]), face), -1);
}

TEST_F(WarpLoad, FifteenBitFacesTakeTwoBytesAPixel) {
    tools::WarpFaceOptions sixteen;
    for (int &bits : sixteen.bits)
        bits = 16;
    WriteFaces("Wide", TestImage(1.0f), sixteen);
    auto wide = MakeWarp("Wide");
    ASSERT_TRUE(wide->Load());
    const std::string expected = Bytes(surfaces_.faces[3]);
    WriteFaces("Narrow", TestImage(1.0f), sixteen);
    for (const std::string &name : tools::WarpFaceFileNames("Narrow", ".tga")) {
        std::fstream file(fs::path(WarpsFolder()) / name, std::ios::in | std::ios::out | std::ios::binary);
        // Byte 16 of a TGA header is the pixel size in bits. Opening for both reading and writing
        // keeps the rest of the file, so only this byte changes and the pixels stay two bytes
        // each. Plain division, 15 / 8 = 1, would read half of them.
        file.seekp(16);
        file.put(15);
    }
    auto narrow = MakeWarp("Narrow");
    ASSERT_TRUE(narrow->Load());
    EXPECT_EQ(FirstDifference(Bytes(surfaces_.faces[3]), expected), -1);
}

TEST_F(WarpLoad, AWarpOfFaceFilesFallsBackToNothing) {
    WriteFaces("Plain", TestImage(1.0f));
    auto warp = MakeWarp("Plain");
    ASSERT_TRUE(warp->Load());
    // Contrast with the packed warp, which idles in state 2 and can be decoded again without its
    // file.
    EXPECT_EQ(warp->IdleState(), 0);
}

TEST_F(WarpLoad, TheFacesPyramidsHoldTheNearestDepthOfEachBlock) {
    WriteFaces("Plain", TestImage(1.0f));
    auto warp = MakeWarp("Plain");
    ASSERT_TRUE(warp->Load());
    // z32 of 1/120 is 2^31 / 120; its upper half is what the base level keeps.
    const uint16_t post = static_cast<uint16_t>(static_cast<uint32_t>(2147483648.0 / 120.0) >> 16);
    // A base-level cell covers 4 x 4 pixels, so a row has 512 / 4 = 128 cells and row 400 falls in
    // cell row 100. Cell 78 lies wholly inside the post, columns 301 to 339, and the expected
    // value is 17895697 >> 16 = 273.
    EXPECT_EQ(surfaces_.pyramids[0].Level0()[100 * 128 + 78], post); // pixels 312..315 of row 400
    EXPECT_EQ(surfaces_.pyramids[0].Level0()[0], 0);                 // sky
}

// Each mend of the face files: every face and depth map is checked, not only the first, and each
// damage is the fatal error naming the file.
struct BadFaceCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char *name;
    const char *file;
    // Takes the bytes of the whole valid file and returns what is written back in its place.
    std::function<std::string(std::string)> damage;
    const char *message;
};

// Writes the low byte first: 1024 becomes 0, 4. The caller must make sure that at + 1 is inside
// the file.
std::string SetU16(std::string bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<char>(v);
    bytes[at + 1] = static_cast<char>(v >> 8);
    return bytes;
}

// The offsets follow the 18-byte TGA header, with the width at byte 12. The first cut leaves 100
// full rows of 3-byte pixels and 7 bytes more, so the file ends in the middle of a pixel.
const BadFaceCase kBadFaces[] = {
    {"CutInsideItsRows", "Badlf.tga", [](std::string b) { return b.substr(0, 18 + 512 * 3 * 100 + 7); },
     "CWarp::LoadTexture (Warps\\Badlf.tga):\nRead Error: the pixels are cut short..."},
    {"IdentityPastTheEnd", "Badrt.tga",
     [](std::string b) {
         // Byte 0 is the length of the identity field after the header. It claims 40 bytes where
         // only 20 are left.
         b[0] = 40;
         return b.substr(0, 18 + 20);
     },
     "CWarp::LoadTexture (Warps\\Badrt.tga):\nRead Error: the pixels are cut short..."},
    {"HeaderShort", "Badup.tga", [](std::string b) { return b.substr(0, 17); },
     "CWarp::LoadTexture (Warps\\Badup.tga):\nRead Error..."},
    {"LaterFaceWider", "Baddn.tga", [](std::string b) { return SetU16(b, 12, 1024); },
     "CWarp::LoadTexture (Warps\\Baddn.tga):\nles tga ne sont pas dans la bonne taille..."},
    {"Compressed", "Badbk.tga",
     [](std::string b) {
         // Image type 10 is run-length packed true colour; the pixels themselves are left as they
         // were.
         b[2] = 10;
         return b;
     },
     "CWarp::LoadTexture (Warps\\Badbk.tga):\nles tga ne sont pas dans le bon format..."},
    {"DepthMapWider", "Badrt.zbf", [](std::string b) { return SetU16(b, 28, 1024); },
     "CWarp::LoadZBuff (Warps\\Badrt.zbf):\nles zbf ne sont pas dans la bonne taille..."},
    {"DepthSamplesShort", "Badbk.zbf", [](std::string b) { return b.substr(0, b.size() - 3); },
     "CWarp::LoadZBuff (Warps\\Badbk.zbf):\nRead Error: the depths are cut short..."},
    {"DepthHeaderShort", "Badft.zbf", [](std::string b) { return b.substr(0, 35); },
     "CWarp::LoadZBuff (Warps\\Badft.zbf):\nRead Error..."},
};

class WarpBadFaces : public WarpLoad, public ::testing::WithParamInterface<BadFaceCase> {};

TEST_P(WarpBadFaces, AreAFatalErrorNamingTheFile) {
    tools::WarpFaceOptions options;
    options.bits[1] = 16; // "Badbk.tga" takes the 15-bit pixel size
    WriteFaces("Bad", TestImage(1.0f), options);
    const fs::path file = fs::path(WarpsFolder()) / GetParam().file;
    std::string bytes;
    {
        // The inner block closes the stream before the same file is written again.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    root_.Put(std::string("Warps/") + GetParam().file, GetParam().damage(bytes));
    auto warp = MakeWarp("Bad");
    try {
        warp->Load();
        // Reached only when Load returns normally; without it a load that accepted the damaged
        // file would skip the message check unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    // State 3 is what a finished load leaves, so a failed one must not show it.
    EXPECT_NE(warp->state, 3);
}

INSTANTIATE_TEST_SUITE_P(Each, WarpBadFaces, ::testing::ValuesIn(kBadFaces),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WarpLoad, AMissingFaceFileIsAFatalErrorNamingIt) {
    WriteFaces("Gone", TestImage(1.0f));
    // Only this file goes, and the message must tell a missing file from one that is cut short.
    fs::remove(fs::path(WarpsFolder()) / "Gonert.tga");
    auto warp = MakeWarp("Gone");
    try {
        warp->Load();
        ADD_FAILURE() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "CWarp::LoadTexture (Warps\\Gonert.tga):\nFile not found...");
    }
}

} // namespace
