// The journal scene record in a game save: every field written comes back, and an older record
// without its module reads module 1.
#include "docdb/bj_info.h"

#include "framework/save_archive.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"
#include "tests/support/save_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Gives each test its own data root, so the slot files one test writes cannot be read by another.
class BJInfoSave : public ::testing::Test {
protected:
    void SetUp() override {
        // The slot files land in this folder, as the path of G07C.SAV below shows, so it is made
        // before a save is begun.
        std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    }

    // Writes the record alone in the "BDoc" section of slot 7 and reads it back into `out`.
    void RoundTrip(const CBJInfo &record, CBJInfo &out) {
        // A failed ASSERT in this helper leaves only the helper. The calling test goes on with
        // `out` as it was built, and its own field checks then fail too.
        ASSERT_TRUE(test_support::BeginGameSave(7));
        SaveWriteSection("BDoc");
        ASSERT_TRUE(record.Save());
        // The slot is closed as written before the same slot is opened again for reading.
        ASSERT_TRUE(CloseSaveArchive());
        CStr className;
        uint32_t id = 0;
        ASSERT_TRUE(test_support::OpenGameSaveObject(7, "BDoc", false, className, id));
        EXPECT_STREQ(className.Text(), "BJInfo");
        EXPECT_TRUE(out.Restore());
        CloseSaveArchive();
    }

    test_support::DataRootFolder root_{"tbo_bjinfo"};
};

// Each field set here is compared after the trip through the file, so a field that only one of
// Save and Restore handles shows up as a mismatch.
TEST_F(BJInfoSave, EveryFieldComesBackFromTheSave) {
    CBJInfo record(12, 3);
    record.playerId = 3;
    record.playerName = "Hero";
    record.characterId = 40;
    record.characterName = "Guard";
    // All three coordinates are whole thousandths (1500, -2250, 300000), so truncation takes
    // nothing from them and the checks only allow for float error.
    record.playerFrame.SetPosition(CFrame3D::WorldFrame(), Vec3(1.5f, -2.25f, 300.0f));
    record.characterFrame.SetOrientation(CFrame3D::WorldFrame(),
                                         Quaternion::FromAxisAngle(Vec3(0.0f, 1.0f, 0.0f), 1.0f));
    record.fight = 1;
    record.ctr = 1;
    record.characterDead = 1;
    record.scenario = 1;
    record.quest = 3;
    record.chapter = 12;
    record.target = 7;
    record.area = 2;
    record.module = 4;

    CBJInfo back;
    RoundTrip(record, back);
    EXPECT_EQ(back.id, 12);
    EXPECT_EQ(back.key, 3);
    EXPECT_EQ(back.playerId, 3);
    EXPECT_STREQ(back.playerName.Text(), "Hero");
    EXPECT_EQ(back.characterId, 40);
    EXPECT_STREQ(back.characterName.Text(), "Guard");
    Vec3 position;
    back.playerFrame.GetPosition(position, CFrame3D::WorldFrame());
    EXPECT_NEAR(position.x, 1.5f, 1e-3f);
    EXPECT_NEAR(position.y, -2.25f, 1e-3f);
    EXPECT_NEAR(position.z, 300.0f, 1e-3f);
    Quaternion orientation;
    back.characterFrame.GetOrientation(orientation, CFrame3D::WorldFrame());
    Quaternion expected = Quaternion::FromAxisAngle(Vec3(0.0f, 1.0f, 0.0f), 1.0f);
    // Saved in thousandths, truncated.
    EXPECT_NEAR(orientation.y, expected.y, 2e-3f);
    // Truncation can take almost 0.001 from a component, so the tolerance is 0.002 here and not
    // the 0.001 used for the position.
    EXPECT_NEAR(orientation.w, expected.w, 2e-3f);
    EXPECT_EQ(back.fight, 1);
    EXPECT_EQ(back.ctr, 1);
    EXPECT_EQ(back.characterDead, 1);
    EXPECT_EQ(back.scenario, 1u);
    EXPECT_EQ(back.quest, 3);
    EXPECT_EQ(back.chapter, 12);
    EXPECT_EQ(back.target, 7);
    EXPECT_EQ(back.area, 2);
    EXPECT_EQ(back.module, 4);
}

// Placements are saved in thousandths truncated toward zero, under keys eight characters wide; a
// placement too far for 32 bits of thousandths is held at the limit instead of wrapping.
TEST_F(BJInfoSave, PlacementsAreSavedInTruncatedThousandthsAndNamesKeepTheirBlanks) {
    CBJInfo record(1, 0);
    // The double blank and the blank at the end would be lost if the reader split the name into
    // words or trimmed it; the next name tests a leading blank in the same way.
    record.playerName = "Old  Hero ";
    record.characterName = " the Guard";
    // 1.2345 is 1234.5 thousandths and must be written as 1234; -0.5 gives -500 and 10 gives
    // 10000.
    record.playerFrame.SetPosition(CFrame3D::WorldFrame(), Vec3(1.2345f, -0.5f, 10.0f));
    // 3.0e6 is 3000000000 thousandths, above the 32-bit maximum of 2147483647, so x and y are
    // written as the two limits while z stays 0.
    record.characterFrame.SetPosition(CFrame3D::WorldFrame(), Vec3(3.0e6f, -3.0e6f, 0.0f));
    CBJInfo back;
    RoundTrip(record, back);
    std::ifstream in(std::filesystem::path(root_.Path()) / "Saves" / "USER00" / "G07C.SAV", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The key has seven letters, and the blank that pads it to eight is part of what is searched
    // for.
    EXPECT_NE(text.find("PlTrans "), std::string::npos) << text;
    EXPECT_NE(text.find("1234 -500 10000"), std::string::npos) << text;
    EXPECT_NE(text.find("2147483647 -2147483648 0"), std::string::npos) << text;
    Vec3 position;
    back.playerFrame.GetPosition(position, CFrame3D::WorldFrame());
    // The tolerance is far smaller than the 0.0005 that was cut off, so an x read back as 1.2345
    // would fail.
    EXPECT_NEAR(position.x, 1.234f, 1e-5f);
    EXPECT_NEAR(position.y, -0.5f, 1e-5f);
    EXPECT_NEAR(position.z, 10.0f, 1e-5f);
    EXPECT_STREQ(back.playerName.Text(), "Old  Hero ");
    EXPECT_STREQ(back.characterName.Text(), " the Guard");
}

TEST_F(BJInfoSave, ARecordWithoutItsModuleReadsModuleOne) {
    ASSERT_TRUE(test_support::BeginGameSave(7));
    SaveWriteSection("BDoc");
    // The object is written by hand because Save would write the module too. It holds only its
    // class and the "Event" number, which Restore puts in `id`.
    ASSERT_TRUE(SaveBeginObject());
    ASSERT_TRUE(SaveWriteString("Class   ", "BJInfo"));
    ASSERT_TRUE(SaveWriteUInt("Event   ", 5));
    ASSERT_TRUE(SaveEndObject());
    ASSERT_TRUE(CloseSaveArchive());
    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(test_support::OpenGameSaveObject(7, "BDoc", false, className, id));
    CBJInfo back;
    // Starting from 9 proves that Restore itself sets module 1 when the key is absent, and that
    // the 1 is not left over from the constructor.
    back.module = 9;
    EXPECT_TRUE(back.Restore());
    CloseSaveArchive();
    EXPECT_EQ(back.id, 5);
    EXPECT_EQ(back.module, 1);
}

} // namespace
