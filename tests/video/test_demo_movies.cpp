/*
 * Writes the demo movies to a temporary folder, then reads each one back and decodes it to the
 * end. The file's bytes go through the chunk reader, which yields sound and picture chunks one at
 * a time; the picture chunks are decoded into a small surface pool by the codec, which is loaded
 * from the movie's header. The codec, the pool and the display are released after each movie, so
 * the second one starts afresh.
 */
#include "media/video/vkm_codec.h"
#include "media/video/vkm_display.h"
#include "support/test_support.h"
#include "tools/demo_movies.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(DemoMovies, LogoMoviesPlayFiftyFramesWithSound) {
    test_support::TempDir dir{"tbo_demo_movies"};
    std::string error;
    ASSERT_TRUE(tools::WriteDemoMovies(dir.Path(), error)) << error;
    for (const char *name : {"LogoC.vkm", "LogoD.vkm"}) {
        std::ifstream in(fs::path(dir.Path()) / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CVkmMemorySource source(bytes.data(), bytes.size());
        CVkmChunkReader reader(source);
        ASSERT_EQ(reader.Open(), 0) << name;
        EXPECT_EQ(reader.Header().Width(), 640);
        EXPECT_EQ(reader.Header().Height(), 480);
        EXPECT_EQ(reader.Header().BitsPerPixel(), 16);
        EXPECT_EQ(reader.Header().FrameCount(), 50u);
        EXPECT_TRUE(reader.HasSound());
        EXPECT_EQ(reader.SampleRate(), 22050);

        CVkmDisplay display;
        display.Init();
        ASSERT_EQ(display.SetDirectDraw(nullptr), 0);
        ASSERT_EQ(display.SetDirectDraw2(nullptr), 0);
        host::DDPIXELFORMAT format;
        format.flags = host::DDPF_RGB;
        format.bitCount = 16;
        // The masks of 5-6-5, in line with the 16 bits per pixel passed to the codec.
        format.redMask = 0xF800;
        format.greenMask = 0x7E0;
        format.blueMask = 0x1F;
        display.SetPixelFormat(&format);
        CVkmSurfacePool pool;
        ASSERT_EQ(pool.Create(display, 2, 640, 480), 0);
        ASSERT_EQ(LoadVkmCodec(reader.Header(), 16, true), 0);
        VkmChunk chunk;
        int frames = 0, audio = 0;
        // Any other result ends the loop, a read error as well as the end, so the count of 50
        // below also shows that nothing stopped it early.
        while (reader.Next(chunk) == 0) {
            if (chunk.kind == VkmChunkKind::Audio) {
                ++audio;
                continue;
            }
            EXPECT_TRUE(pool.DecodeFrame(chunk.data.data(), chunk.data.size(), 640, 480, 16)) << frames;
            pool.Advance();
            ++frames;
        }
        EXPECT_EQ(frames, 50);
        EXPECT_GE(audio, 1);
        UnloadVkmCodec();
        pool.Release();
        display.Close();
    }
}

} // namespace
