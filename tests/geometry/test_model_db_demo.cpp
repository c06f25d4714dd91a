/*
 * Writes the demo models to a temporary directory and reads them back through the model library,
 * the database reader and the dump command, so that writer and readers are checked against each
 * other. The fixture generates the files anew for each of its tests and makes their directory the
 * sole data root, which is why the tests can name them by paths such as Objets\Hero\hero.db. The
 * last test stands apart: it checks the exit codes of the dump command with a file of its own.
 */
#include "entities/automaton.h"
#include "framework/data_roots.h"
#include "framework/test_bigfile_util.h"
#include "geometry/model_db_reader.h"
#include "geometry/model_lib.h"
#include "tools/commands.h"
#include "tools/demo_models.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bftest::TempDir;

class DemoModels : public ::testing::Test {
protected:
    // Data roots and big-file mode are global, so both are reset before the new root is added. A
    // failed ASSERT here keeps the test body from running without its files.
    void SetUp() override {
        SetBigFileMode(false);
        ClearDataRoots();
        std::string error;
        ASSERT_TRUE(tools::WriteDemoModels(dir_.Path() + "/Objets", error)) << error;
        ASSERT_TRUE(AddDataRoot((dir_.Path() + "\\").c_str()));
    }
    void TearDown() override { ClearDataRoots(); }
    TempDir dir_;
};

TEST_F(DemoModels, HeroAutomatonLoadsBothAnimationsOverTheWholeSkeleton) {
    CModelLib hero("hero", 3, "Objets\\Hero\\", 1);
    ASSERT_TRUE(hero.LoadAutomaton("hero", "Objets\\Hero\\", nullptr, true));
    ASSERT_NE(hero.automaton, nullptr);
    // lastFrame is the length minus one: walk has length 31, so its frames run from 0 to 30.
    EXPECT_EQ(hero.automaton->states.at("pause").lastFrame, 60);
    EXPECT_EQ(hero.automaton->states.at("walk").lastFrame, 30);
    for (const char *name : {"pause", "walk"}) {
        auto *animation = static_cast<CAnimation *>(hero.animations.FindByName(name));
        ASSERT_NE(animation, nullptr) << name;
        // The six body bones (hips, spine, legs and arms), the reference bone and the pelvis.
        ASSERT_EQ(animation->boneTracks.size(), 8u) << name;
        for (CAnimTrack *track : animation->boneTracks)
            EXPECT_NE(track, nullptr) << name;
        EXPECT_EQ(animation->boneTracks[0]->name, "_Repere");
        EXPECT_EQ(animation->boneTracks[1]->name, "bassin");
        EXPECT_EQ(animation->boneTracks[2]->name, "hip");
    }
}

TEST_F(DemoModels, WalkSwingsTheLegsBetweenItsKeys) {
    CModelLib hero("hero", 3, "Objets\\Hero\\", 1);
    uint32_t length = 0;
    CAnimation *walk = hero.LoadAnimation("walk", "walk", 3, length, true);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(length, 31u);
    const CAnimTrack &leg = walk->tracks.at("leg_l");
    EXPECT_EQ(leg.notes.size(), 2u);
    CFrame3D frame;
    SampleTrack(leg, 0.0f, frame, 0);
    const float start = frame.localOrientation.x;
    // Frame 7.5 is halfway between 0 and 15, where the x values are opposite, so the blend is
    // zero: 0.2 and -0.2 would give 0.
    SampleTrack(leg, 7.5f, frame, 0);
    EXPECT_NEAR(frame.localOrientation.x, 0.0f, 1e-5f);
    SampleTrack(leg, 15.0f, frame, 0);
    EXPECT_NEAR(frame.localOrientation.x, -start, 1e-6f);
    EXPECT_EQ(frame.localPosition.x, -15.0f);
}

TEST_F(DemoModels, ModelsHoldConsistentMeshes) {
    for (const char *path : {"Objets\\Crate\\crate.db", "Objets\\Hero\\hero.db"}) {
        CModelDbContent content;
        ASSERT_TRUE(OpenModelDatabase(path, content)) << path;
        ASSERT_EQ(content.meshes.size(), 1u) << path;
        const DbMeshNode &mesh = content.meshes.begin()->second;
        EXPECT_EQ(mesh.faceIndices.size(), 3 * mesh.faceCount);
        EXPECT_EQ(mesh.facePlanes.size(), mesh.faceCount);
        EXPECT_EQ(mesh.cornerNormals.size(), mesh.cornerCount);
        for (uint16_t index : mesh.faceIndices)
            EXPECT_LT(index, mesh.vertices.size());
        for (size_t f = 0; f < mesh.faceCount; ++f) {
            // Every corner lies on its face's plane.
            for (int k = 0; k < 3; ++k) {
                const Vec3 &v = mesh.vertices[mesh.faceIndices[3 * f + k]];
                // The plane is stored as dot(normal, v) = distance: normal (0, 0, 1) with distance
                // 2 holds the point (5, 7, 2).
                EXPECT_NEAR(Vec3::Dot(mesh.facePlanes[f].normal, v), mesh.facePlanes[f].distance, 1e-4f);
            }
        }
        EXPECT_EQ(content.materials.size(), 1u);
    }
}

TEST_F(DemoModels, DumpListsEachSectionInKeyOrder) {
    testing::internal::CaptureStdout();
    const int code = tools::RunDb({"dump", dir_.Path() + "/Objets/Hero/hero.db"});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    // Names sort by byte value, so _Repere comes before arm_l. The nine nodes are the eight bones
    // plus the mesh node body.
    EXPECT_EQ(out, "version 11\n"
                   "info 1\n  exporter\n"
                   "meshes 1\n  body\n"
                   "nodes 9\n  _Repere\n  arm_l\n  arm_r\n  bassin\n  body\n  hip\n  leg_l\n  leg_r\n  spine\n"
                   "materials 1\n  skin\n"
                   "tracks 0\n"
                   "cameras 0\n"
                   "lights 0\n");
}

TEST(DbDump, RefusedFileAndBadUsageGiveTheirCodes) {
    TempDir dir;
    tools::DbFile file;
    // Version 11 is the highest the reader takes, so 12 is refused with code 1, as is a missing
    // file; code 64 is for a wrong argument list.
    file.version = 12;
    const std::string path = dir.Put("new.db", tools::BuildDbFile(file));
    testing::internal::CaptureStderr();
    EXPECT_EQ(tools::RunDb({"dump", path}), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Load, invalid .db file"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(tools::RunDb({"dump"}), 64);
    EXPECT_EQ(tools::RunDb({"dump", dir.Path() + "/missing.db"}), 1);
    testing::internal::GetCapturedStderr();
}

} // namespace
