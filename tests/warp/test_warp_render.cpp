#include "tools/demo_warps.h"

#include "geometry/collision_tree.h"
#include "geometry/model_db_reader.h"
#include "geometry/quaternion.h"
#include "support/test_support.h"
#include "tools/commands.h"
#include "tools/db_writer.h"
#include "tools/demo_decor.h"
#include "tools/demo_prologue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <filesystem>
#include <sstream>
#include <tuple>

namespace {

namespace fs = std::filesystem;

const CModelDbContent &Hall() {
    static const CModelDbContent model = [] {
        CModelDbContent content;
        std::istringstream in(tools::BuildDbFile(tools::DemoHallModel()), std::ios::binary);
        LoadModelDatabase(in, content);
        return content;
    }();
    return model;
}

// hall01, rendered once for the whole program.
const tools::WarpImage &Hall01() {
    static const tools::WarpImage image = [] {
        Vec3 centre;
        EXPECT_TRUE(tools::FindModelCamera(Hall(), "C01", centre));
        return tools::RenderModelWarp(Hall(), centre);
    }();
    return image;
}

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Each mesh's collision tree, built once: the land around the hall is thousands of faces.
const CollisionTreeRoot &TreeOf(const DbMeshNode &mesh) {
    static std::map<const DbMeshNode *, CollisionTreeRoot> trees;
    auto [it, added] = trees.try_emplace(&mesh);
    if (added)
        BuildCollisionTree(mesh, it->second, 1);
    return it->second;
}

// The segment's nearest crossing of the model's meshes, by each mesh's own collision tree.
bool SegmentHits(const Vec3 &a, const Vec3 &b, float &at) {
    bool hit = false;
    at = 2.0f;
    for (const auto &[name, node] : Hall().nodes) {
        auto mesh = Hall().meshes.find(node.meshName);
        if (mesh == Hall().meshes.end() || mesh->second.faceCount == 0)
            continue;
        const CollisionTreeRoot &tree = TreeOf(mesh->second);
        // The segment in the mesh's own frame.
        const Vec3 la = Quaternion::RotateInverse(node.orientation, a - node.position);
        const Vec3 lb = Quaternion::RotateInverse(node.orientation, b - node.position);
        CCollisionQuery query;
        query.QuerySegment(tree, la, lb);
        for (uint16_t f : query.result) {
            const auto &v = mesh->second.vertices;
            const auto &ix = mesh->second.faceIndices;
            const Vec3 p0 = v[ix[f * 3]], e1 = v[ix[f * 3 + 1]] - p0, e2 = v[ix[f * 3 + 2]] - p0;
            const Vec3 d = lb - la, pv = Cross(d, e2);
            const float det = Vec3::Dot(e1, pv);
            if (std::fabs(det) < 1e-9f)
                continue;
            const Vec3 s = la - p0, q = Cross(s, e1);
            const float u = Vec3::Dot(s, pv) / det, w = Vec3::Dot(d, q) / det, t = Vec3::Dot(e2, q) / det;
            if (u >= 0 && w >= 0 && u + w <= 1 && t >= 0 && t <= 1 && t < at)
                at = t, hit = true;
        }
    }
    return hit;
}

TEST(WarpRender, DepthSamplesAreWhereTheCollisionTreesMeetTheRays) {
    const tools::WarpImage &image = Hall01();
    const Vec3 centre(image.x, image.y, image.z);
    for (int face = 0; face < 6; ++face) {
        int checked = 0;
        for (uint32_t k = 0; k < 100; ++k) {
            const uint32_t x = (k * 97 + 13) % 512, y = (k * 61 + 7) % 512;
            const float sample = image.faces[face].depths[y * 512 + x];
            const Vec3 direction = tools::WarpPixelDirection(face, x + 0.5, y + 0.5, 512);
            float at;
            if (sample == 0.0f) {
                EXPECT_FALSE(SegmentHits(centre, centre + direction * 100000.0f, at))
                    << face << " " << x << "," << y;
                continue;
            }
            ++checked;
            // A hit at 1/sample along the face's axis, within half a unit.
            const float depth = 1.0f / sample;
            EXPECT_TRUE(SegmentHits(centre, centre + direction * (depth + 0.5f), at))
                << face << " " << x << "," << y;
            EXPECT_FALSE(SegmentHits(centre, centre + direction * (depth - 0.5f), at))
                << face << " " << x << "," << y;
        }
        // Looking up sees only sky.
        if (face != 2) {
            EXPECT_GT(checked, 0) << face;
        }
    }
}

TEST(WarpRender, TheHallSeenFromItsFirstCamera) {
    const tools::WarpImage &image = Hall01();
    // Straight ahead the wall at z = 500, straight down the floor at y = 0.
    const auto centreOf = [&](int face) { return image.faces[face].depths[256 * 512 + 256]; };
    EXPECT_NEAR(centreOf(0), 1.0f / 980.0f, 1e-7f);
    EXPECT_NEAR(centreOf(3), 1.0f / 250.0f, 1e-7f);
    EXPECT_EQ(centreOf(2), 0.0f);
}

// The face and pixel a world direction falls on: the face whose axis the direction leans along most.
bool FacePixel(const Vec3 &direction, uint32_t size, int &face, int &x, int &y) {
    static const Vec3 kAxes[6] = {Vec3(0, 0, 1), Vec3(0, 0, -1), Vec3(0, -1, 0),
                                  Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0)};
    float best = 0.0f;
    for (int f = 0; f < 6; ++f)
        if (Vec3::Dot(direction, kAxes[f]) > best)
            best = Vec3::Dot(direction, kAxes[f]), face = f;
    // Back through WarpPixelDirection: the direction scaled to 1 along the face's axis is
    // axis + right * sx + down * sy, and both are read off against pixel directions.
    const Vec3 d = direction * (1.0f / best);
    const Vec3 centre = tools::WarpPixelDirection(face, size * 0.5, size * 0.5, size);
    const Vec3 right = tools::WarpPixelDirection(face, size * 0.5 + 1.0, size * 0.5, size) - centre;
    const Vec3 down = tools::WarpPixelDirection(face, size * 0.5, size * 0.5 + 1.0, size) - centre;
    const float px = Vec3::Dot(d - centre, right) / Vec3::Dot(right, right) + size * 0.5f;
    const float py = Vec3::Dot(d - centre, down) / Vec3::Dot(down, down) + size * 0.5f;
    x = static_cast<int>(std::floor(px));
    y = static_cast<int>(std::floor(py));
    return x >= 0 && y >= 0 && x < static_cast<int>(size) && y < static_cast<int>(size);
}

int Channel(uint32_t colour, int shift) {
    return static_cast<int>(colour >> shift & 0xFF);
}

// Along every edge of every face, each pixel against the pixel across the seam on the next face:
// the share of pairs whose colours differ by more than a shade step and the dither. Where the
// checker flips rows by rounding errors on a surface lying on a cell boundary, whole runs of a
// seam differ by the checker's fifth of the light.
double SeamMismatch(const tools::WarpImage &image) {
    const uint32_t size = image.size;
    int pairs = 0, different = 0;
    for (int face = 0; face < 6; ++face)
        for (uint32_t k = 0; k < size; ++k)
            for (const auto &[x, y, ox, oy] : {std::tuple<double, double, double, double>{k + 0.5, 0.5, 0, -1},
                                               {k + 0.5, size - 0.5, 0, 1},
                                               {0.5, k + 0.5, -1, 0},
                                               {size - 0.5, k + 0.5, 1, 0}}) {
                // Half a pixel past the edge lies on the neighbouring face.
                const Vec3 beyond = tools::WarpPixelDirection(face, x + ox, y + oy, size);
                int other, bx, by;
                if (!FacePixel(beyond, size, other, bx, by) || other == face)
                    continue;
                const uint32_t a = image.faces[face].colours[static_cast<size_t>(y) * size + static_cast<size_t>(x)];
                const uint32_t b = image.faces[other].colours[static_cast<size_t>(by) * size + bx];
                int worst = 0;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
                ++pairs;
                different += worst > 14 ? 1 : 0;
            }
    EXPECT_GT(pairs, 6 * 4 * static_cast<int>(size) * 9 / 10);
    return pairs ? static_cast<double>(different) / pairs : 1.0;
}

// Runs of 16 or more pixels along a row that differ from the pixels above and below them while
// those two agree: one-row bands across the picture. A clean checker changes colour along its lines
// only (a thin far cell makes short bits of such rows at most); a floor lying on a cell boundary
// that picks its cell by rounding errors is striped with long ones ("venetian blinds").
double BandedPixels(const tools::WarpImage &image) {
    const uint32_t size = image.size;
    const auto differ = [](uint32_t a, uint32_t b) {
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
        return worst > 14;
    };
    long banded = 0, pixels = 0;
    for (const tools::WarpFace &face : image.faces)
        for (uint32_t y = 1; y + 1 < size; ++y) {
            uint32_t run = 0;
            for (uint32_t x = 0; x <= size; ++x) {
                bool isolated = false;
                if (x < size) {
                    const uint32_t above = face.colours[(y - 1) * size + x], here = face.colours[y * size + x],
                                   below = face.colours[(y + 1) * size + x];
                    isolated = differ(above, here) && differ(below, here) && !differ(above, below);
                    ++pixels;
                }
                if (isolated) {
                    ++run;
                } else {
                    banded += run >= 16 ? run : 0;
                    run = 0;
                }
            }
        }
    return static_cast<double>(banded) / static_cast<double>(pixels);
}

// The hall from both cameras and the plain from its opening camera: the checker and the light
// run on across every seam (a few pairs may straddle a checker line or an edge of the geometry),
// and no face is striped with rows of the wrong cell.
TEST(WarpRender, TheCheckerRunsOnAcrossEveryFaceSeam) {
    const CModelDbContent plain = [] {
        CModelDbContent content;
        std::istringstream in(tools::BuildDbFile(tools::DemoPrologueModel()), std::ios::binary);
        LoadModelDatabase(in, content);
        return content;
    }();
    struct Case {
        const CModelDbContent *model;
        const char *camera;
        float cell;
    } cases[] = {{&Hall(), "C01", 64.0f}, {&Hall(), "C02", 64.0f}, {&plain, "C04", 0.64f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.camera);
        Vec3 centre;
        ASSERT_TRUE(tools::FindModelCamera(*c.model, c.camera, centre));
        const tools::WarpImage image = tools::RenderModelWarp(*c.model, centre, 256, c.cell);
        EXPECT_LT(SeamMismatch(image), 0.02);
        EXPECT_LT(BandedPixels(image), 0.0005);
    }
}

class WarpCommand : public ::testing::Test {
protected:
    test_support::CommandOutput Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunWarp, args);
    }
    test_support::TempDir dir_{"tbo_warpcmd"};
};

TEST_F(WarpCommand, RendersPacksAndLoadsBothForms) {
    const std::string model = dir_.Put("hall.db", tools::BuildDbFile(tools::DemoHallModel()));
    ASSERT_EQ(Run({"render", model, "C01", dir_.Path(), "hall01"}).code, 0);
    const auto faces = Run({"info", dir_.Path(), "hall01"});
    ASSERT_EQ(faces.code, 0) << faces.err;
    ASSERT_EQ(Run({"pack", dir_.Path(), "hall01", dir_.Path() + "/packed.vkm", "--zb"}).code, 0);
    const auto packed = Run({"info", dir_.Path(), "packed"});
    ASSERT_EQ(packed.code, 0) << packed.err;

    std::istringstream a(faces.out), b(packed.out);
    std::string line;
    std::getline(a, line);
    EXPECT_EQ(line, "hall01 faces 0.000000 -250.000000 -480.000000");
    std::getline(b, line);
    EXPECT_EQ(line, "packed packed 0.000000 -250.000000 -480.000000");
    const char *suffixes[] = {"ft", "bk", "up", "dn", "lf", "rt"};
    for (const char *suffix : suffixes) {
        std::string s1, s2;
        size_t c1, c2;
        double min1, max1, mid1, min2, max2, mid2;
        ASSERT_TRUE(a >> s1 >> c1 >> min1 >> max1 >> mid1);
        ASSERT_TRUE(b >> s2 >> c2 >> min2 >> max2 >> mid2);
        EXPECT_EQ(s1, suffix);
        EXPECT_EQ(s2, suffix);
        EXPECT_EQ(c1, c2) << suffix; // the same colours
        EXPECT_NEAR(mid1, mid2, std::max(1e-6, mid1 / 512)) << suffix;
        EXPECT_NEAR(max1, max2, std::max(1e-6, max1 / 512)) << suffix;
    }
    EXPECT_NE(faces.out.find("\nft "), std::string::npos);
    EXPECT_NE(faces.out.find(" 0.001020\n"), std::string::npos) << faces.out; // 1/980 ahead
}

TEST_F(WarpCommand, FailuresExitWithTheEnginesMessage) {
    const auto missing = Run({"info", dir_.Path(), "nothing"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "CWarp::LoadTexture (nothingft.tga):\nFile not found...\n");
    const std::string model = dir_.Put("hall.db", tools::BuildDbFile(tools::DemoHallModel()));
    ASSERT_EQ(Run({"render", model, "C02", dir_.Path(), "cut"}).code, 0);
    fs::resize_file(fs::path(dir_.Path()) / "cutlf.zbf", 100);
    const auto cut = Run({"info", dir_.Path(), "cut"});
    EXPECT_EQ(cut.code, 1);
    EXPECT_EQ(cut.err, "CWarp::LoadZBuff (cutlf.zbf):\nRead Error: the depths are cut short...\n");
    EXPECT_EQ(Run({"pack"}).code, 64);
}

} // namespace
