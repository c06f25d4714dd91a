// The portable family's test card against stored pictures that were looked at when they were
// made. The portable spans are the reference meaning of the mode keys, so the card must come out
// the same to the byte: the tolerance is zero. After an intended change of the card, or a PNG
// library that compresses differently, write the picture again with
//   tbotool raster card KEY tests/raster/reference/NAME.png
// and look at it before storing it.
#include <gtest/gtest.h>

#include "tools/commands.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

struct CardCase {
    const char *key;
    const char *file;
    const char *record; // what the portable class selects for the key
};

const CardCase kCards[] = {
    {"1", "card_flat.png", "FlatC"},
    {"8", "card_texture_linear.png", "Texture1516Linear1516C"},
    {"70010E", "card_z_depth_keyed_gouraud.png",
     "Zi32Texture1516FastPerspectiveOpacityGouraudmono1516C"},
};

std::string ReadBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CardReference : public ::testing::TestWithParam<CardCase> {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tbo_card_" + std::to_string(std::random_device()()) + "_" + GetParam().file);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_P(CardReference, PortableCardMatchesTheStoredPicture) {
    const CardCase &c = GetParam();
    const std::filesystem::path drawn = folder_ / "card.png";
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(tools::RunRaster({"card", c.key, drawn.string()}), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(c.record) + "\n");

    const std::string stored =
        ReadBytes(std::filesystem::path(TBO_SOURCE_DIR) / "tests/raster/reference" / c.file);
    ASSERT_FALSE(stored.empty()) << c.file;
    EXPECT_TRUE(ReadBytes(drawn) == stored) << "key " << c.key << " no longer draws " << c.file;
}

INSTANTIATE_TEST_SUITE_P(Keys, CardReference, ::testing::ValuesIn(kCards),
                         [](const ::testing::TestParamInfo<CardCase> &info) {
                             return std::string("Key") + info.param.key;
                         });

} // namespace
