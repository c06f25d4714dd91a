/*
 * Tests the scene camera, the cube camera with its six faces, and the record a camera writes into
 * a save. Each test builds its own camera, changes a few fields or calls a method, and reads the
 * public fields back. The save tests share a fixture with a private data root, where the archive
 * has to be created, a section written, the camera saved and the archive closed before the file is
 * read.
 */
#include "framework/data_roots.h"
#include "framework/save_archive.h"
#include "geometry/camera.h"
#include "gfx2d/surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>
#include <string>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

CFrame3D *World() {
    return CFrame3D::WorldFrame();
}

void ExpectVec(const Vec3 &v, const Vec3 &e, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
}

struct IdCase {
    std::string label;
    const char *name;
    int32_t id;
};

class CameraId : public testing::TestWithParam<IdCase> {};

// The first character is skipped unread and a signed decimal number is taken from what follows:
// C12_hall gives 12, and 912 gives 12 as well. Without digits, or with an empty or null name, the
// id is 0, and a number too large for 32 bits stops at INT32_MAX.
TEST_P(CameraId, IsTheNumberAfterTheFirstCharacter) {
    GCamera camera(GetParam().name, Vec3(), Quaternion(), 0);
    EXPECT_EQ(camera.id, GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraId,
                         testing::Values(IdCase{"LetterThenDigits", "C07", 7},
                                         IdCase{"LettersOnly", "Cab", 0},
                                         IdCase{"DigitsThenText", "C12_hall", 12},
                                         IdCase{"FirstCharacterIgnored", "912", 12},
                                         IdCase{"SignedNumber", "C-3", -3}, IdCase{"OneLetter", "C", 0},
                                         IdCase{"EmptyName", "", 0}, IdCase{"NoName", nullptr, 0},
                                         IdCase{"TooLongSaturates", "C99999999999", INT32_MAX}),
                         [](const auto &info) { return info.param.label; });

TEST(GCamera, NewCameraSeesSeventySixDegreesOverItsViewport) {
    GCamera camera("C03", Vec3(1, 2, 3), Quaternion(), 5);
    const CCameraView &view = camera.view;
    // Half of 76 degrees is 38, whose tangent is about 0.7813, so the focal scale is 640 / 1.5626,
    // about 409.6 pixels.
    const float focal = 640.0f / (2.0f * std::tan(38.0f * kPi / 180.0f));
    EXPECT_NEAR(view.focalX, focal, 1e-3f);
    EXPECT_EQ(view.focalY, view.focalX);
    EXPECT_EQ(view.centreX, 320.0f);
    EXPECT_EQ(view.centreY, 240.0f);
    EXPECT_EQ(view.viewTop, 0);
    EXPECT_EQ(view.viewBottom, 479);
    EXPECT_EQ(view.viewRight, 639);
    EXPECT_EQ(view.viewLeft, 0);
    EXPECT_EQ(view.nearDist, 1.5f);
    EXPECT_EQ(view.farDist, 100000.0f);
    EXPECT_EQ(view.aspectX, 640);
    EXPECT_EQ(view.aspectY, 480);
    EXPECT_EQ(camera.active, 1);
    EXPECT_EQ(camera.owner, 5);
    EXPECT_EQ(camera.key, 0);
    EXPECT_EQ(camera.useCount, 0);
    EXPECT_EQ(camera.fixed, 0);
    EXPECT_EQ(camera.locked, 0);
    EXPECT_EQ(camera.fieldOfView, 76);
    EXPECT_EQ(camera.width, 640);
    EXPECT_EQ(camera.height, 480);
}

TEST(GCamera, ViewIsPlacedInTheWorld) {
    const Quaternion turn = Quaternion::FromAxisAngle(Vec3(0, 1, 0), kPi / 2);
    GCamera camera("C01", Vec3(10, -2, 4), turn, 0);
    Vec3 p;
    camera.view.frame.GetPosition(p, World());
    ExpectVec(p, Vec3(10, -2, 4));
    // worldOrientation is read as a plain field here, so the frame is brought up to date first. A
    // quarter turn about y carries +z to +x.
    camera.view.frame.UpdateWorld();
    ExpectVec(Quaternion::Rotate(camera.view.frame.worldOrientation, Vec3(0, 0, 1)), Vec3(1, 0, 0));
}

TEST(GCamera, CloneCopiesTheViewAndFlagsAndPlacesTheFrameLikeTheOriginal) {
    GCamera camera("C09", Vec3(1, 1, 1), Quaternion(), 4);
    camera.fixed = 1;
    camera.locked = 1;
    camera.view.name = "cam";
    camera.view.SetNear(3.0f);
    // Gives the original's frame a child, so that the null firstChild checked at the end shows
    // that the clone does not take over the children.
    CFrame3D child = CFrame3D::CFrame3DInParent(&camera.view.frame, Vec3(), Quaternion(), 1.0f);
    std::unique_ptr<GCamera> copy(camera.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "C09");
    EXPECT_NE(copy->GetName(), camera.GetName());
    EXPECT_EQ(copy->id, 9);
    EXPECT_EQ(copy->owner, 4);
    EXPECT_EQ(copy->fixed, 1);
    EXPECT_EQ(copy->locked, 1);
    EXPECT_EQ(copy->view.name, "cam");
    EXPECT_EQ(copy->view.nearDist, 3.0f);
    EXPECT_EQ(copy->view.depthA, camera.view.depthA);
    EXPECT_EQ(copy->view.frame.parent, World());
    ExpectVec(copy->view.frame.localPosition, Vec3(1, 1, 1), 0.0f);
    EXPECT_EQ(copy->view.frame.firstChild, nullptr);
}

namespace fs = std::filesystem;

class GCameraSave : public testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ =
            fs::temp_directory_path() / ("tbo_camera_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(root_ / "Saves" / "USER00");
        ClearDataRoots();
        ASSERT_TRUE(AddDataRoot((root_.string() + "/").c_str()));
        CPixelFormat format;
        picture_.Create(4, 4, format.SetFromCode(138));
    }
    void TearDown() override {
        // The archive is closed first, even after a failed assertion, so that its file is no
        // longer open when the directory is removed. The error_code overload reports a failed
        // removal without throwing.
        CloseSaveArchiveIfOpen();
        ClearDataRoots();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Binary mode keeps the carriage returns that the record test compares. A file that cannot be
    // opened reads as an empty string.
    std::string SavedText() const {
        std::ifstream in(root_ / "Saves" / "USER00" / "G01C.SAV", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path root_;
    CMipSurface picture_;
};

TEST_F(GCameraSave, WritesItsRecordByteForByteInsideASection) {
    GCamera camera("C12", Vec3(), Quaternion(), 0);
    camera.fixed = 1;
    // The arguments 0, 1 and 'C' go with USER00 and G01C.SAV, the path that SavedText reads, so
    // they have to change together.
    ASSERT_TRUE(CreateSaveArchive("Saves\\", 0, 1, 'C', picture_, false));
    ASSERT_TRUE(SaveWriteSection("Eng"));
    EXPECT_TRUE(camera.Save());
    ASSERT_TRUE(CloseSaveArchive());
    const std::string text = SavedText();
    const std::string record = "\r\n[Eng]\r\n\r\n"
                               "\r\n    {\r\n"
                               "        Class\t\t\"GCamera\"\r\n"
                               "        ID  \t\t12\r\n"
                               "        Active\t\ttrue\r\n"
                               "        Fixed\t\ttrue\r\n"
                               "        Locked\t\tfalse\r\n"
                               "    }\r\n";
    // Only the tail of the file is compared; what precedes the section is left open. The length
    // check comes first because the unsigned subtraction below would wrap on a shorter file.
    ASSERT_GE(text.size(), record.size());
    EXPECT_EQ(text.substr(text.size() - record.size()), record);
}

TEST_F(GCameraSave, InactiveLockedCameraSavesItsFlags) {
    GCamera camera("C02", Vec3(), Quaternion(), 0);
    camera.SetActive(0);
    camera.locked = 1;
    ASSERT_TRUE(CreateSaveArchive("Saves\\", 0, 1, 'C', picture_, false));
    ASSERT_TRUE(SaveWriteSection("Eng"));
    EXPECT_TRUE(camera.Save());
    ASSERT_TRUE(CloseSaveArchive());
    const std::string text = SavedText();
    EXPECT_NE(text.find("        Active\t\tfalse\r\n        Fixed\t\tfalse\r\n        Locked\t\ttrue\r\n"),
              std::string::npos);
}

TEST(GCameraSaveClosed, AnswersTrueEvenWithoutAnOpenArchive) {
    CloseSaveArchiveIfOpen();
    GCamera camera("C02", Vec3(), Quaternion(), 0);
    EXPECT_TRUE(camera.Save());
}

// The angle is about 90.22 degrees. Its half has a tangent near 1.0039, so a 256 pixel face gets a
// focal scale of about 127.5 instead of 128, and neighbouring faces overlap slightly at their
// edges. currentFace starts at -1, which matches no face, so the first selection is not taken for
// a repeat.
TEST(CubeCamera, ViewCoversTheFaceSlightlyWiderThanAQuarterTurn) {
    CCubeCamera cube(256);
    EXPECT_EQ(cube.currentFace, -1);
    EXPECT_EQ(cube.view.fieldOfView, 1.5747103f);
    EXPECT_EQ(cube.view.centreX, 128.0f);
    EXPECT_EQ(cube.view.centreY, 128.0f);
    EXPECT_EQ(cube.view.viewBottom, 255);
    EXPECT_EQ(cube.view.viewRight, 255);
    EXPECT_EQ(cube.view.nearDist, 1.0f);
    EXPECT_EQ(cube.view.farDist, 32000.0f);
    EXPECT_NEAR(cube.view.focalX, 256.0f / (2.0f * std::tan(1.5747103f / 2.0f)), 1e-3f);
    EXPECT_EQ(cube.view.focalY, cube.view.focalX);
}

struct FaceCase {
    int32_t index;
    Vec3 direction;
    Vec3 down; // where the screen's downward y points
};

class CubeCameraFace : public testing::TestWithParam<FaceCase> {};

// SelectFace returns the cube's own view, not a copy. Local +z is the viewing direction and local
// +y points down the screen, so checking both also catches a face rolled about its axis.
TEST_P(CubeCameraFace, SelectingAFaceTurnsTheViewAlongIt) {
    CCubeCamera cube(64);
    CCameraView &view = cube.SelectFace(GetParam().index);
    EXPECT_EQ(&view, &cube.view);
    EXPECT_EQ(cube.currentFace, GetParam().index);
    view.frame.UpdateWorld();
    ExpectVec(Quaternion::Rotate(view.frame.worldOrientation, Vec3(0, 0, 1)), GetParam().direction);
    ExpectVec(Quaternion::Rotate(view.frame.worldOrientation, Vec3(0, 1, 0)), GetParam().down);
}

// y grows downward, so face 2, along -y, looks up and face 3 looks down. These two need a down
// vector on the z axis, because y is their viewing axis.
INSTANTIATE_TEST_SUITE_P(
    Table, CubeCameraFace,
    testing::Values(FaceCase{0, Vec3(0, 0, 1), Vec3(0, 1, 0)}, FaceCase{1, Vec3(0, 0, -1), Vec3(0, 1, 0)},
                    FaceCase{2, Vec3(0, -1, 0), Vec3(0, 0, 1)}, FaceCase{3, Vec3(0, 1, 0), Vec3(0, 0, -1)},
                    FaceCase{4, Vec3(-1, 0, 0), Vec3(0, 1, 0)}, FaceCase{5, Vec3(1, 0, 0), Vec3(0, 1, 0)}));

// The frame is turned by hand after face 5 is chosen. Selecting 5 again must keep that turn, z =
// sin 0.15 or about 0.149, while selecting 0 replaces it.
TEST(CubeCamera, SelectingTheCurrentFaceAgainLeavesTheFrameAlone) {
    CCubeCamera cube(64);
    cube.SelectFace(5);
    cube.view.frame.SetOrientation(World(), Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.3f));
    cube.SelectFace(5);
    Quaternion q;
    cube.view.frame.GetOrientation(q, World());
    const Quaternion expected = Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.3f);
    EXPECT_NEAR(q.z, expected.z, 1e-6f);
    EXPECT_NEAR(q.w, expected.w, 1e-6f);
    cube.SelectFace(0);
    cube.view.frame.GetOrientation(q, World());
    // q and -q are the same rotation, so the identity may come back with w = 1 or w = -1.
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-6f);
}

TEST(CubeCamera, SelectingTheFaceLeavesThePositionToTheCaller) {
    CCubeCamera cube(64);
    cube.view.frame.SetPosition(World(), Vec3(3, 4, 5));
    cube.SelectFace(2);
    Vec3 p;
    cube.view.frame.GetPosition(p, World());
    ExpectVec(p, Vec3(3, 4, 5));
}

// Starts from face 4 so that a clamped index would show as a change: -1 would become 0, and 6 or
// 1000 would become 5.
TEST(CubeCamera, AnIndexOutsideTheSixFacesChangesNothing) {
    CCubeCamera cube(64);
    cube.SelectFace(4);
    for (int32_t index : {-1, 6, 1000}) {
        EXPECT_EQ(&cube.SelectFace(index), &cube.view);
        EXPECT_EQ(cube.currentFace, 4);
    }
    cube.view.frame.UpdateWorld();
    ExpectVec(Quaternion::Rotate(cube.view.frame.worldOrientation, Vec3(0, 0, 1)), Vec3(-1, 0, 0));
}

} // namespace
