/*
 * Checks the loading of codec libraries and the decoding of movie frames. The folder tests fill a
 * directory with links to libraries and judge LoadVkmCodec by its return code, the module left
 * loaded and the depth. The decoding tests build a movie in memory, read it chunk by chunk and
 * compare the surface pool's pixels with expected ones. The loaded codec is shared by the whole
 * process, so the tests unload it when they end; before decoding, the display needs its pixel
 * format, the pool its surfaces and the codec its depth.
 */
#include "host/modules.h"
#include "media/video/vkm_codec.h"
#include "media/video/vkm_display.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace videotest;
namespace fs = std::filesystem;

namespace {

// A folder of codec libraries under the names the bridge asks for, each a link to a library
// built beside the test program.
class CodecFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // A codec left loaded by an earlier test would make the first load here answer
        // differently. The result is ignored because having none loaded is fine too.
        UnloadVkmCodec();
        // The process number and the test's name keep test programs running side by side out of
        // each other's folders.
        folder_ = fs::temp_directory_path() / ("vkm_codec_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        SetVkmCodecFolder(folder_.string() + "/");
    }
    void TearDown() override {
        UnloadVkmCodec();
        SetVkmCodecFolder("");
        fs::remove_all(folder_);
    }
    void Put(const std::string &library, const std::string &as) {
        fs::create_symlink(fs::path(host::ProgramFolder()) / library, folder_ / as);
    }
    // Tells which library was really loaded, whatever name its link has. A library that does not
    // export the symbol gives an empty text.
    static std::string Variant() {
        auto *named = reinterpret_cast<const char *(*)()>(host::GetModuleSymbol(VkmCodecModule(), "KX6_Variant"));
        return named ? named() : "";
    }
    fs::path folder_;
};

// Loads are not counted: after three calls a single unload empties the slot, and the next one is
// refused.
TEST_F(CodecFolder, SameDepthAgainIsKeptAndUnloadWithNoneIsRefused) {
    Put("KX6_640.so", "KX6_640.so");
    const VkmHeader header = MakeHeader("VKM6", 640, 16);
    EXPECT_EQ(LoadVkmCodec(header, 16, true), 0);
    EXPECT_EQ(LoadVkmCodec(header, 16, true), kVkmCodecAlreadyLoaded);
    EXPECT_EQ(LoadVkmCodec(header, 15, true), 0); // another depth: unloaded and loaded again
    EXPECT_EQ(VkmCodecDepth(), 15);
    EXPECT_EQ(UnloadVkmCodec(), 0);
    EXPECT_EQ(UnloadVkmCodec(), kVkmCodecNotLoaded);
    EXPECT_EQ(VkmCodecModule(), nullptr);
}

TEST_F(CodecFolder, TheSixteenBitNameIsPreferredWhenBothExist) {
    // The two links lead to different libraries, so the variant reveals which name was taken.
    Put("KX6_640.so", "KX6_640.so");
    Put("kx6_x16.so", "KX6_640x16.so");
    ASSERT_EQ(LoadVkmCodec(MakeHeader("VKM6", 640, 16), 16, true), 0);
    EXPECT_EQ(Variant(), "x16");
}

TEST_F(CodecFolder, ThePlainNameServesAlone) {
    Put("KX6_640.so", "KX6_640.so");
    ASSERT_EQ(LoadVkmCodec(MakeHeader("VKM6", 640, 16), 16, true), 0);
    EXPECT_EQ(Variant(), "");
}

// Each failure comes from its own cause: the 512 library lacks an entry point, the 640 one fails
// to initialise, 700 is not an accepted width, and 800 is accepted but has no library in this
// folder. After the two failures that got as far as a library, the module must be null again.
TEST_F(CodecFolder, FailuresLeaveNothingLoaded) {
    Put("kx6_nocleanup.so", "KX6_512.so");
    Put("kx6_refuse.so", "KX6_640.so");
    EXPECT_EQ(LoadVkmCodec(MakeHeader("VKM6", 512, 16), 16, true), kVkmCodecEntryMissing);
    EXPECT_EQ(VkmCodecModule(), nullptr);
    EXPECT_EQ(LoadVkmCodec(MakeHeader("VKM6", 640, 16), 16, true), kVkmCodecInitFailed);
    EXPECT_EQ(VkmCodecModule(), nullptr);
    EXPECT_EQ(UnloadVkmCodec(), kVkmCodecNotLoaded);
    EXPECT_EQ(LoadVkmCodec(MakeHeader("VKM6", 700, 16), 16, true), kVkmBadWidth);
    EXPECT_EQ(LoadVkmCodec(MakeHeader("VKM6", 800, 16), 16, true), kVkmNoCodecLibrary);
}

// The second load must answer 0 and not kVkmCodecAlreadyLoaded, which shows that unloading after
// the first movie cleared the state.
TEST_F(CodecFolder, TwoMoviesInARowLoadTheLibraryTwice) {
    Put("KX6_640.so", "KX6_640.so");
    const VkmHeader header = MakeHeader("VKM6", 640, 16);
    for (int movie = 0; movie < 2; ++movie) {
        ASSERT_EQ(LoadVkmCodec(header, 16, true), 0) << movie;
        EXPECT_NE(VkmCodecModule(), nullptr);
        EXPECT_EQ(UnloadVkmCodec(), 0) << movie;
    }
}

// The display's pixel format for a decoding depth.
host::DDPIXELFORMAT FormatFor(int32_t depth) {
    host::DDPIXELFORMAT f;
    f.flags = host::DDPF_RGB;
    // Depth 15 still takes 16 bits a pixel; the masks are what separate it (5-5-5) from depth 16
    // (5-6-5).
    f.bitCount = depth == 24 ? 24 : 16;
    f.redMask = depth == 15 ? 0x7C00 : depth == 16 ? 0xF800 : 0xFF0000;
    f.greenMask = depth == 15 ? 0x3E0 : depth == 16 ? 0x7E0 : 0xFF00;
    f.blueMask = depth == 24 ? 0xFF : 0x1F;
    return f;
}

class RoundTrip : public ::testing::TestWithParam<int32_t> {
protected:
    // Unloads here rather than in the test body, so that a failed ASSERT does not leave the codec
    // loaded for the next depth.
    void TearDown() override { UnloadVkmCodec(); }
};

TEST_P(RoundTrip, MovingSquareDecodesToTheSourceExactly) {
    const int32_t depth = GetParam();
    const tools::VkmMovie movie = SquareMovie(512, 64, 10);
    const std::string bytes = tools::BuildVkmMovie(movie);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    ASSERT_EQ(reader.Open(), 0);

    CVkmDisplay display;
    display.Init();
    ASSERT_EQ(display.SetDirectDraw(nullptr), 0);
    ASSERT_EQ(display.SetDirectDraw2(nullptr), 0);
    // The display's format and the depth given to LoadVkmCodec and DecodeFrame must agree, or the
    // pixels read back would be laid out differently from those expected.
    const host::DDPIXELFORMAT format = FormatFor(depth);
    ASSERT_EQ(display.SetPixelFormat(&format), 0);
    CVkmSurfacePool pool;
    ASSERT_EQ(pool.Create(display, 2, 512, 64), 0);
    ASSERT_EQ(LoadVkmCodec(reader.Header(), depth, true), 0);

    VkmChunk chunk;
    uint32_t k = 0;
    const int bpp = kx6::BytesPerPixel(depth);
    // The loop stops at any non-zero answer, be it the end or an error, so the count of 10 after
    // it is what proves that no frame was missed. Each chunk is taken as a picture, with k as its
    // index into the source frames.
    while (reader.Next(chunk) == 0) {
        ASSERT_TRUE(pool.DecodeFrame(chunk.data.data(), chunk.data.size(), 512, 64, depth)) << k;
        const uint8_t *pixels = pool.LockCurrent();
        ASSERT_NE(pixels, nullptr);
        for (size_t i = 0; i < movie.frames[k].size(); ++i) {
            const uint32_t c = movie.frames[k][i];
            // The source colour is 0xRRGGBB. It is reduced to the tested depth first, so the
            // comparison can be exact even where the depth cannot hold the full colour.
            const uint32_t want = kx6::ReducePixel(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), depth);
            uint32_t got = 0;
            // Indexing by i alone relies on rows that follow each other without padding. The bytes
            // land in the low end of a zeroed word, so the unused upper ones do not disturb the
            // comparison.
            std::memcpy(&got, pixels + i * bpp, bpp);
            ASSERT_EQ(got, want) << "frame " << k << " pixel " << i;
        }
        pool.UnlockCurrent();
        pool.Advance();
        ++k;
    }
    EXPECT_EQ(k, 10u);
    pool.Release();
    display.Close();
}

INSTANTIATE_TEST_SUITE_P(Vkm, RoundTrip, ::testing::Values(16, 15, 24));

// Header fields of one good frame are falsified in turn. Each such frame must be refused with the
// surface unchanged.
TEST(VkmFrameCheck, LyingFramesAreNotDecodedAndThePictureStays) {
    const tools::VkmMovie movie = SquareMovie(512, 32, 2);
    const std::string bytes = tools::BuildVkmMovie(movie);
    CVkmMemorySource source(bytes.data(), bytes.size());
    CVkmChunkReader reader(source);
    ASSERT_EQ(reader.Open(), 0);
    CVkmDisplay display;
    display.Init();
    ASSERT_EQ(display.SetDirectDraw(nullptr), 0);
    ASSERT_EQ(display.SetDirectDraw2(nullptr), 0);
    const host::DDPIXELFORMAT format = FormatFor(16);
    display.SetPixelFormat(&format);
    CVkmSurfacePool pool;
    ASSERT_EQ(pool.Create(display, 2, 512, 32), 0);
    ASSERT_EQ(LoadVkmCodec(reader.Header(), 16, true), 0);
    VkmChunk chunk;
    ASSERT_EQ(reader.Next(chunk), 0);
    std::vector<uint8_t> frame = chunk.data;
    std::vector<uint8_t> before(pool.LockCurrent(), pool.LockCurrent() + 512 * 32 * 2);
    pool.UnlockCurrent();
    // Overwrites width bytes of a copy, lowest byte first: lie(8, 1024, 2) stores 0x00 at offset 8
    // and 0x04 at offset 9. The good frame stays untouched for the next case.
    auto lie = [&](size_t offset, uint32_t value, int width) {
        std::vector<uint8_t> f = frame;
        for (int i = 0; i < width; ++i)
            f[offset + i] = uint8_t(value >> (8 * i));
        return f;
    };
    // The first case claims one byte more than the buffer holds, and 1024 and 33 contradict the
    // 512 by 32 passed to DecodeFrame.
    for (const std::vector<uint8_t> &bad :
         {lie(4, uint32_t(frame.size() + 1), 4), lie(4, 0xFFFFFFFFu, 4), lie(8, 1024, 2), lie(10, 33, 2),
          lie(12, 7, 4)}) {
        EXPECT_FALSE(pool.DecodeFrame(bad.data(), bad.size(), 512, 32, 16));
        const uint8_t *now = pool.LockCurrent();
        EXPECT_EQ(std::memcmp(now, before.data(), before.size()), 0);
        pool.UnlockCurrent();
    }
    // The unaltered frame still decodes, so the refusals came from the altered fields and left the
    // codec and pool usable.
    EXPECT_TRUE(pool.DecodeFrame(frame.data(), frame.size(), 512, 32, 16));
    pool.Release();
    display.Close();
    UnloadVkmCodec();
}

} // namespace
