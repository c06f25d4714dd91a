// tbotool db png: a model file drawn into a picture, its face counts printed; bad arguments and
// missing files refused.
#include "meshdraw_fixture.h"
#include "support/test_support.h"
#include "tools/commands.h"
#include "tools/db_writer.h"
#include "tools/demo_models.h"

#include <fstream>
#include <iterator>

using namespace meshdraw_test;

namespace {

// Runs the db command in-process, captures its exit code and output, and reads the written picture
// back from a temporary directory. BigEndian joins four bytes, highest first, to get the width and
// height from the PNG header; each goes through uint8_t so that a byte of 0x80 or more is not
// sign-extended. Refused arguments give code 64, an unreadable model code 1.
uint32_t BigEndian(const std::string &bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

TEST(DbPng, DrawsTheModelAndPrintsItsFaceCounts) {
    ForcedFeatures keep(gProcessorFeatures);
    test_support::TempDir dir("tbo_dbpng");
    const std::string model = dir.Put("crate.db", tools::BuildDbFile(tools::DemoCrateModel()));
    const std::string out = dir.Path() + "/crate.png";
    const auto r = test_support::CaptureCommand(
        &tools::RunDb, {"png", model, out, "--size", "64x48", "--cpu-features", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A box seen square on: only the two triangles of its front face are drawn.
    EXPECT_EQ(r.out, "faces considered 12 drawn 2\n");
    std::ifstream in(out, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Width and height occupy bytes 16 to 23, so a shorter file must stop the test before they are
    // read.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian(png, 16), 64u);
    EXPECT_EQ(BigEndian(png, 20), 48u);
}

TEST(DbPng, RefusesBadArgumentsAndMissingFiles) {
    ForcedFeatures keep(gProcessorFeatures);
    test_support::TempDir dir("tbo_dbpng");
    const std::string out = dir.Path() + "/x.png";
    EXPECT_EQ(test_support::CaptureCommand(&tools::RunDb, {"png", "only.db"}).code, 64);
    // The test writes no a.db, so getting 64 and not 1 shows that the options are judged before
    // the model is opened.
    EXPECT_EQ(test_support::CaptureCommand(&tools::RunDb, {"png", "a.db", out, "--size", "0x4"}).code, 64);
    EXPECT_EQ(test_support::CaptureCommand(&tools::RunDb, {"png", "a.db", out, "--bogus", "1"}).code, 64);
    EXPECT_EQ(test_support::CaptureCommand(&tools::RunDb, {"png", "a.db", out, "--cpu-features", "zz"}).code,
              64);
    const auto missing = test_support::CaptureCommand(&tools::RunDb, {"png", dir.Path() + "/none.db", out});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("none.db"), std::string::npos);
}

} // namespace
