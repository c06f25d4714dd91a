// tbotool db png --silhouette: the model drawn flat into a depth map the picture's size, as the
// shadow pass draws a caster.
#include "meshdraw_fixture.h"
#include "support/test_support.h"
#include "tools/commands.h"
#include "tools/db_writer.h"
#include "tools/demo_models.h"

#include <fstream>
#include <iterator>

using namespace meshdraw_test;

namespace {

uint32_t BigEndianWord(const std::string &bytes, size_t at) {
    uint32_t w = 0;
    for (size_t i = 0; i < 4; ++i)
        w = w << 8 | static_cast<uint8_t>(bytes[at + i]);
    return w;
}

TEST(DbPngSilhouette, DrawsTheFacesTheLightSeesIntoAPictureOfTheAskedSize) {
    ForcedFeatures keep(gProcessorFeatures);
    test_support::TempDir dir("tbo_dbpng_silhouette");
    const std::string model = dir.Put("crate.db", tools::BuildDbFile(tools::DemoCrateModel()));
    const std::string out = dir.Path() + "/crate.png";
    // The flag may come before or after the valued options.
    for (const auto &args : {std::vector<std::string>{"png", model, out, "--silhouette", "--size", "80x60"},
                             std::vector<std::string>{"png", model, out, "--size", "80x60", "--silhouette"}}) {
        const auto r = test_support::CaptureCommand(&tools::RunDb, args);
        ASSERT_EQ(r.code, 0) << r.err;
        // Flat drawing visits no material: the box's front face, two triangles, as in colour.
        EXPECT_EQ(r.out, "faces considered 12 drawn 2\n");
        std::ifstream in(out, std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(BigEndianWord(png, 16), 80u);
        EXPECT_EQ(BigEndianWord(png, 20), 60u);
    }
}

} // namespace
