/*
 * Checks volumes bounded by planes: point containment, copying, chaining and saving. A volume
 * copies its placement into a box frame and tests points against its planes in that frame, so
 * moving or scaling the frame moves or scales the zone. Further volumes hang behind the first as
 * an owned chain, which cloning follows but containment does not. The save case depends on its
 * order: data root, archive, section, record, close, then reading back.
 */
#include "framework/data_roots.h"
#include "framework/save_archive.h"
#include "gfx2d/pixel_format.h"
#include "tests/support/polytope_fixture.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using test_support::UnitBoxPlanes;

CFrame3D FrameAt(const Vec3 &position, const Quaternion &orientation, float scale) {
    CFrame3D frame;
    frame.SetPosition(CFrame3D::WorldFrame(), position);
    frame.SetOrientation(CFrame3D::WorldFrame(), orientation);
    frame.SetScale(CFrame3D::WorldFrame(), scale);
    return frame;
}

bool ContainsPoint(CTriggerPolytope &volume, const Vec3 &p) {
    // Contains takes a frame instead of a point, so the point travels as the position of a frame
    // with scale 1.
    CFrame3D probe = FrameAt(p, Quaternion(), 1.0f);
    return volume.Contains(&probe);
}

TEST(TriggerPolytope, AScaledBoxTestsItsUnscaledLocalPlanes) {
    // Scale 2 about (10, 0, 0), turned a quarter about y: the unit planes cover 8 .. 12 in x and z.
    CFrame3D frame = FrameAt(Vec3(10, 0, 0), Quaternion::FromAxisAngle(Vec3(0, 1, 0), 1.5707964f), 2.0f);
    CTriggerPolytope volume("T01", 1, frame, 3, 0);
    // The constructor takes no planes, so the tests fill them in. They stay in local units, -1 to
    // 1 on each axis, and the frame supplies the scale.
    volume.planes = UnitBoxPlanes();
    ASSERT_EQ(volume.planes.size(), 6u);
    // World offsets are halved by the scale: 1.5 becomes 0.75, inside the limit of 1. The 2.5
    // offsets below become 1.25 and fall outside.
    EXPECT_TRUE(ContainsPoint(volume, Vec3(11.5f, 1.5f, -1.5f)));
    EXPECT_FALSE(ContainsPoint(volume, Vec3(12.5f, 0, 0)));
    EXPECT_FALSE(ContainsPoint(volume, Vec3(10, 0, 2.5f)));
    EXPECT_FALSE(ContainsPoint(volume, Vec3(10, -2.5f, 0)));
    // Moving the box frame moves the zone; the placement frame is not consulted.
    volume.GetFrame()->SetPosition(CFrame3D::WorldFrame(), Vec3(20, 0, 0));
    EXPECT_TRUE(ContainsPoint(volume, Vec3(21.5f, 0, 0)));
    EXPECT_FALSE(ContainsPoint(volume, Vec3(11.5f, 0, 0)));
}

TEST(TriggerPolytope, InactiveContainsNothingAndNoPlanesContainEverything) {
    CTriggerPolytope volume("T02", 2, FrameAt(Vec3(), Quaternion(), 1.0f), 0, 0);
    // With no planes nothing can reject the point, so an active volume whose planes were not
    // filled in matches everywhere.
    EXPECT_TRUE(ContainsPoint(volume, Vec3(1000, -5, 3)));
    volume.planes = UnitBoxPlanes();
    volume.SetActive(0);
    // The centre lies inside all six planes, so only the inactive state can refuse it.
    EXPECT_FALSE(ContainsPoint(volume, Vec3(0, 0, 0)));
    volume.SetActive(1);
    EXPECT_TRUE(ContainsPoint(volume, Vec3(0, 0, 0)));
}

TEST(TriggerPolytope, OnlyTheVolumeItselfIsTestedNotItsChain) {
    CTriggerPolytope volume("Z05", 5, FrameAt(Vec3(), Quaternion(), 1.0f), 0, 0);
    volume.planes = UnitBoxPlanes();
    auto *second = new CTriggerPolytope("Z05_2", 5, FrameAt(Vec3(5, 0, 0), Quaternion(), 1.0f), 0, 0);
    second->planes = UnitBoxPlanes();
    // The chain takes ownership of the raw pointer. The return value is the volume the new one was
    // hung behind: the head here, then the second volume, because appending goes to the end.
    EXPECT_EQ(volume.AppendVolume(second), &volume);
    auto *third = new CTriggerPolytope("Z05_3", 5, FrameAt(Vec3(9, 0, 0), Quaternion(), 1.0f), 0, 0);
    EXPECT_EQ(volume.AppendVolume(third), second);
    // The point is the centre of the second box, which covers x from 4 to 6, and lies outside the
    // head's -1 to 1. A caller that wants the whole chain has to test the links through extra.
    EXPECT_FALSE(ContainsPoint(volume, Vec3(5, 0, 0)));
    EXPECT_TRUE(ContainsPoint(*volume.extra, Vec3(5, 0, 0)));
}

TEST(TriggerPolytope, CloneCopiesPlanesAndTheWholeChain) {
    CTriggerPolytope volume("T07", 7, FrameAt(Vec3(1, 2, 3), Quaternion(), 1.5f), 4, 9);
    volume.key = 33;
    volume.planes = UnitBoxPlanes();
    volume.AppendVolume(new CTriggerPolytope("T07_2", 7, FrameAt(Vec3(), Quaternion(), 1.0f), 4, 0));
    volume.AppendVolume(new CTriggerPolytope("T07_3", 7, FrameAt(Vec3(), Quaternion(), 1.0f), 4, 0));
    // Volumes start active, so switching this one off shows that the state is copied and not just
    // left at its default.
    volume.SetActive(0);
    // Clone returns a raw pointer that the caller owns.
    std::unique_ptr<CTriggerPolytope> copy(volume.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "T07");
    EXPECT_EQ(copy->id, 7);
    EXPECT_EQ(copy->key, 33);
    EXPECT_EQ(copy->owner, 4);
    EXPECT_EQ(copy->value, 9);
    EXPECT_FALSE(copy->IsActive());
    EXPECT_EQ(copy->planes.size(), 6u);
    EXPECT_EQ(copy->boxFrame.localPosition.y, 2.0f);
    EXPECT_EQ(copy->boxFrame.localScale, 1.5f);
    ASSERT_NE(copy->extra, nullptr);
    ASSERT_NE(copy->extra->extra, nullptr);
    // The links must be separate objects, since each volume owns and frees its own chain.
    EXPECT_NE(copy->extra.get(), volume.extra.get());
    EXPECT_STREQ(copy->extra->extra->GetName(), "T07_3");
}

TEST(ExitTrigger, IsMadeFromAVolumeWithOrWithoutItsChainAndClonesAsAPlainVolume) {
    CTriggerPolytope volume("T03", 3, FrameAt(Vec3(), Quaternion(), 1.0f), 1, 0);
    volume.planes = UnitBoxPlanes();
    volume.AppendVolume(new CTriggerPolytope("T03_2", 3, FrameAt(Vec3(), Quaternion(), 1.0f), 1, 0));
    // The flag decides whether the chain comes along; without it the planes are still copied.
    CExitTrigger plain(volume, false);
    EXPECT_EQ(plain.extra, nullptr);
    EXPECT_EQ(plain.planes.size(), 6u);
    CExitTrigger chained(volume, true);
    ASSERT_NE(chained.extra, nullptr);
    chained.targetArea = 4;
    chained.targetBox = 8;
    chained.link = 1;
    std::unique_ptr<CTriggerPolytope> copy(chained.Clone());
    // The copy is no longer an exit trigger, so targetArea, targetBox and link do not survive
    // cloning.
    EXPECT_EQ(dynamic_cast<CExitTrigger *>(copy.get()), nullptr);
}

TEST(Polytope, TheBoxFrameIsACopyOfThePlacementAndAnswersGetFrame) {
    CFrame3D frame = FrameAt(Vec3(4, 5, 6), Quaternion(), 2.0f);
    CPolytope box("P001", 1, frame, 7, 2);
    // GetFrame answers with boxFrame, not with the placement kept in frame, so a move made through
    // it leaves the placement alone.
    EXPECT_EQ(box.GetFrame(), &box.boxFrame);
    EXPECT_EQ(box.frame.localPosition.x, 4.0f);
    EXPECT_EQ(box.boxFrame.localPosition.z, 6.0f);
    EXPECT_EQ(box.owner, 7);
    EXPECT_TRUE(box.IsActive());
    std::unique_ptr<CPolytope> copy(box.Clone());
    EXPECT_EQ(copy->value, 2);
    EXPECT_EQ(copy->boxFrame.localScale, 2.0f);
    EXPECT_NE(&copy->boxFrame, &box.boxFrame);
}

namespace fs = std::filesystem;

TEST(TriggerPolytopeSave, WritesItsTriggerRecord) {
    std::random_device rd;
    // The random suffix keeps runs that overlap out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("tbo_trigger_" + std::to_string(rd()));
    fs::create_directories(root / "Saves" / "USER00");
    // The data roots are shared by the whole process. Dropping earlier ones makes the archive land
    // under this folder.
    ClearDataRoots();
    ASSERT_TRUE(AddDataRoot((root.string() + "/").c_str()));
    CMipSurface picture;
    CPixelFormat format;
    picture.Create(4, 4, format.SetFromCode(138));
    CTriggerPolytope volume("Z12", -12, FrameAt(Vec3(), Quaternion(), 1.0f), 0, 0);
    volume.SetActive(0);
    ASSERT_TRUE(CreateSaveArchive("Saves\\", 0, 1, 'C', picture, false));
    ASSERT_TRUE(SaveWriteSection("Eng"));
    // Save takes no archive argument: it writes to the one that is open, so the archive and its
    // section must come first.
    EXPECT_TRUE(volume.Save());
    ASSERT_TRUE(CloseSaveArchive());
    // Closing comes before this read so that the file is complete. Binary mode keeps the \r\n
    // pairs intact for the comparison.
    std::ifstream in(root / "Saves" / "USER00" / "G01C.SAV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string record = "\r\n    {\r\n"
                               "        Class\t\t\"Trigger\"\r\n"
                               "        ID  \t\t-12\r\n"
                               "        Active\t\tfalse\r\n"
                               "    }\r\n";
    // Without this guard a short file would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(text.size(), record.size());
    // Comparing only the tail leaves out whatever the archive writes ahead of the record.
    EXPECT_EQ(text.substr(text.size() - record.size()), record);
    ClearDataRoots();
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
