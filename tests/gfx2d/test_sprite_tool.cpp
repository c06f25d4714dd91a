// tbotool spr and texture: a set packed from pictures and read back through the sprite library,
// and textures loaded the renderers' way.
#include "framework/data_roots.h"
#include "gfx2d/sprite.h"
#include "tools/commands.h"
#include "tools/demo_textures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named after the test, so that files written by one test
// can't be picked up by another.
class SpriteAndTextureTools : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) /
                  ("spr_tool_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder_);
    }
    // The data roots live outside the fixture, so deleting the folder alone would leave them set
    // for the next test.
    void TearDown() override {
        ClearDataRoots();
        fs::remove_all(folder_);
    }
    std::string Write(const std::string &name, const tools::TgaPicture &picture) {
        const std::string path = (folder_ / name).string();
        const std::string bytes = tools::TgaPictureBytes(picture);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Builds the same picture for the same arguments. The four map colours run 0xFF000000,
    // 0xFF402010, 0xFF804020, 0xFFC06030.
    static tools::TgaPicture Picture(uint16_t width, uint16_t height, uint8_t depth) {
        tools::TgaPicture p;
        p.width = width;
        p.height = height;
        p.depth = depth;
        for (uint32_t i = 0; i < 4; ++i)
            p.map.push_back(0xFF000000u | i * 0x402010u);
        // Eight-bit pixels cycle through 0 to 3, so each one stays inside the four-entry map.
        // Sixteen-bit pixels grow by 0x0421, which adds one to each five-bit channel: pixel 13 of
        // a 2 x 7 picture is 0x3571.
        for (uint32_t i = 0; i < static_cast<uint32_t>(width) * height; ++i)
            p.pixels.push_back(depth == 8 ? i % 4 : depth == 32 ? 0xFF000000u | i * 0x010203u : i * 0x0421u);
        return p;
    }
    // Returns the exit code together with what the command printed, so a test can compare both at
    // once.
    static std::pair<int, std::string> Run(int (*command)(const std::vector<std::string> &),
                                           const std::vector<std::string> &args) {
        testing::internal::CaptureStdout();
        const int code = command(args);
        return {code, testing::internal::GetCapturedStdout()};
    }

    fs::path folder_;
};

TEST_F(SpriteAndTextureTools, PackedSetsReadBackThroughTheLibraryInBothDepths) {
    const std::string a = Write("a.tga", Picture(5, 3, 32));
    const std::string b = Write("b.tga", Picture(2, 7, 16));
    // The empty string stands for a run without a depth option. Both rounds pack to the same path,
    // so the second set replaces the first.
    for (const char *depth : {"", "--8bit"}) {
        const std::string set = (folder_ / "set.spr").string();
        std::vector<std::string> pack = {"pack", set};
        if (*depth)
            pack.push_back(depth);
        pack.push_back(a);
        pack.push_back(b);
        ASSERT_EQ(tools::RunSpr(pack), 0) << depth;
        const auto [code, printed] = Run(tools::RunSpr, {"info", set});
        EXPECT_EQ(code, 0) << depth;
        // The count comes first, then one line of width and height per picture, in the order they
        // were packed.
        EXPECT_EQ(printed, "2\n5 3\n2 7\n") << depth;
        EXPECT_EQ(tools::RunSpr({"png", set, "1", (folder_ / "f.png").string()}), 0) << depth;
        EXPECT_TRUE(fs::exists(folder_ / "f.png"));
    }
    // Packing, listing and exporting must all have worked without loading the sprite DLL.
    EXPECT_FALSE(SpriteDllLoaded());
}

TEST_F(SpriteAndTextureTools, ARefusedSetExitsWithTheLoadersCode) {
    const std::string bad = (folder_ / "bad.spr").string();
    // The zero bytes come from a sized string, because a literal streamed as text would end at its
    // first zero.
    std::ofstream(bad, std::ios::binary) << "SPRZARN?" << std::string(20, '\0');
    EXPECT_EQ(Run(tools::RunSpr, {"info", bad}).first, 1);
    EXPECT_EQ(Run(tools::RunSpr, {"info", (folder_ / "none.spr").string()}).first, 1);
}

TEST_F(SpriteAndTextureTools, TexturePrintsSizeLevelsAndPalettedForEightBitSceneTextures) {
    const std::string p = Write("p.tga", Picture(64, 32, 8));
    const std::string out = (folder_ / "t.png").string();
    // Halving 64 x 32 over four levels ends at 8 x 4. The size printed is that of level zero, even
    // though level 2 is the one requested.
    EXPECT_EQ(Run(tools::RunTexture, {"png", p, out, "--mip", "--level", "2"}),
              std::make_pair(0, std::string("64 32 4\n")));
    EXPECT_EQ(Run(tools::RunTexture, {"png", p, out, "--scene", "--shade", "31"}),
              std::make_pair(0, std::string("64 32 1 paletted\n")));
    EXPECT_EQ(Run(tools::RunTexture, {"png", p, out, "--level", "1"}).first, 1); // one level only
    EXPECT_EQ(Run(tools::RunTexture, {"png", (folder_ / "none.tga").string(), out}).first, 1);
}

} // namespace
