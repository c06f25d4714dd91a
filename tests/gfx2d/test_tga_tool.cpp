/*
 * Runs the tga command inside the test process and judges it by its exit code, its printed text
 * and the files it leaves. Input images are written into a folder made for the test and removed
 * after it, either through the library's writer or as raw bytes. The cases cover the info and png
 * subcommands, a cut file and wrong arguments.
 */
#include "gfx2d/tga.h"
#include "tools/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class TgaTool : public testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the folder's, so tests of this fixture do not share
        // files.
        folder_ = std::filesystem::path(testing::TempDir()) /
                  ("tga_tool_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The stream closes on return, so the file is complete before the command opens it.
    std::string WriteImage(const char *name, uint32_t code, int width, int height) {
        CMipSurface surface;
        surface.Create(width, height, CPixelFormat().SetFromCode(code));
        for (size_t i = 0; i < static_cast<size_t>(width * height) * surface.format.bitCount / 8; ++i)
            surface.data[i] = static_cast<uint8_t>(i * 7);
        std::string path = (folder_ / name).string();
        std::ofstream out(path, std::ios::binary);
        WriteTga(out, surface);
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(TgaTool, InfoPrintsWidthHeightAndBits) {
    std::string path = WriteImage("a.tga", 138, 7, 3);
    testing::internal::CaptureStdout();
    int code = tools::RunTga({"info", path});
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(printed, "7 3 16\n");
}

TEST_F(TgaTool, PngHasTheImageSize) {
    // A width above 255 needs two bytes in the PNG header, 300 being 0x012C, so a wrong byte order
    // would show.
    std::string in = WriteImage("b.tga", 148, 300, 2);
    std::string out = (folder_ / "b.png").string();
    ASSERT_EQ(tools::RunTga({"png", in, out}), 0);
    std::ifstream file(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size field sits at offset 16, after the 8-byte signature and the chunk's length and
    // type; PNG stores it high byte first.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x01\x2c\0\0\0\x02", 8)); // IHDR width, height
}

TEST_F(TgaTool, ColourMappedRunLengthImageIsWritten) {
    // 2 x 2 indices with a 24-bit colour map of two entries, one run of four index-1 pixels.
    const uint8_t bytes[] = {0, 1, 9, 0, 0,    2,    0,    24,   0,    0,    0,    0,    2,
                             0, 2, 0, 8, 0x20, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x83, 0x01};
    std::string in = (folder_ / "d.tga").string();
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(bytes), sizeof bytes);
    std::string out = (folder_ / "d.png").string();
    EXPECT_EQ(tools::RunTga({"png", in, out}), 0);
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(TgaTool, TruncatedFileFailsWithExitCodeOne) {
    std::string path = WriteImage("c.tga", 154, 4, 4);
    // The full file has 18 + 4 * 4 * 4 = 82 bytes. Cutting it to 40 keeps the header whole and
    // leaves 22 pixel bytes, so the failure comes while reading pixels.
    std::filesystem::resize_file(path, 40);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tools::RunTga({"png", path, (folder_ / "c.png").string()}), 1);
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "c.png"));
}

TEST_F(TgaTool, WrongArgumentsGiveTheUsage) {
    testing::internal::CaptureStderr();
    // Misuse returns 64, apart from the 1 of a file that fails; png with a single path counts as
    // misuse.
    EXPECT_EQ(tools::RunTga({}), 64);
    EXPECT_EQ(tools::RunTga({"png", "x"}), 64);
    testing::internal::GetCapturedStderr();
}

} // namespace
