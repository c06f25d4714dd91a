// The entity instance: construction defaults and conversions, the naming of body frames on a
// private copy of the model's frames, placement, holding and carrying, and the "Entite" record.
#include "entities/entite.h"

#include "app/anim_callback.h"
#include "entities/automaton.h"

#include "framework/save_archive.h"
#include "geometry/model_fixture.h"
#include "geometry/model_lib.h"
#include "geometry/skin_object.h"
#include "host/message_box.h"
#include "support/test_support.h"
#include "tests/support/save_fixture.h"
#include "tools/demo_decor.h"
#include "world/dec_man.h"

#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace modeltest;

// The tolerance is absolute and applies to each component by itself. A tolerance of 0 asks for
// equal values.
void ExpectNear(const Vec3 &a, const Vec3 &b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Builds an entity in area 3 without a decor manager, and with turn speeds of 0 so that the
// model's own are used. Setup is left to the test: until it succeeds the entity is not valid, and
// its frames have not been copied from the model.
std::unique_ptr<Entite> MakeEntity(CMeshObject3D *model, int32_t id = 7, int32_t module = 2,
                                   int32_t scalePercent = 100, float size = 0.0f) {
    return std::make_unique<Entite>(nullptr, "hero", id, model, nullptr, 3, module, scalePercent, size, 0.0f,
                                    0.0f, -1, 0);
}

// Construction.

TEST(EntiteConstruction, StartsInvalidVisibleCollidingUnlockedWithoutEffect) {
    GSkinObject model("hero", 3, 100, nullptr, 0, 0, 1, 0, 1, 0, 0, 0);
    auto entity = MakeEntity(&model);
    EXPECT_EQ(entity->Valid, 0);
    EXPECT_EQ(entity->Visible, 1);
    EXPECT_EQ(entity->ColDec, 1);
    EXPECT_EQ(entity->ColEnt, 1);
    EXPECT_EQ(entity->ColBox, 1);
    EXPECT_EQ(entity->Dead, 0);
    EXPECT_EQ(entity->Pulse, 0);
    EXPECT_EQ(entity->RunAni, 0);
    EXPECT_EQ(entity->RndAni, 0);
    EXPECT_EQ(entity->Lock[0], 0);
    EXPECT_EQ(entity->Lock[1], 0);
    EXPECT_EQ(entity->Area, 3);
    EXPECT_EQ(entity->Mod(), 2);
    EXPECT_EQ(entity->VFX, -1);
    EXPECT_TRUE(entity->IsActive());
    EXPECT_EQ(entity->key, 0);
    EXPECT_EQ(entity->placement, 1);
    EXPECT_EQ(entity->lightFactor, 1.0f);
    EXPECT_EQ(entity->lightColour.value, 0xffffffffu);
    EXPECT_EQ(entity->castsShadow, 1);
    EXPECT_EQ(entity->animTime, -1.0);
    EXPECT_EQ(entity->animSpeed, 30.0f);
    EXPECT_EQ(entity->pendingEvent, -1);
    // Callers can ask for a frame before Setup: the action frame is a member of the entity, so the
    // answer is not null.
    EXPECT_EQ(entity->GetFrame(), &entity->actionFrame);
}

// Activity follows from the module number at construction: 2 gives an active entity, -1 an
// inactive one.
TEST(EntiteConstruction, ModuleMinusOneLeavesTheEntityInactive) {
    GSkinObject model("hero", 3, 100, nullptr, 0, 0, 1, 0, 1, 0, 0, 0);
    auto entity = MakeEntity(&model, 7, -1);
    EXPECT_FALSE(entity->IsActive());
    EXPECT_EQ(entity->Mod(), -1);
}

// Degrees per second go in and radians per second are expected back.
struct TurnCase {
    float degrees1;
    float degrees2;
    float speed1;
    float speed2;
};

class EntiteTurnSpeeds : public ::testing::TestWithParam<TurnCase> {};

// The model turns at 45 and 60 degrees per second; the entity's own speeds take over when positive.
TEST_P(EntiteTurnSpeeds, DegreesBecomeRadiansAndValuesNotPositiveTakeTheModelsSpeeds) {
    const TurnCase &c = GetParam();
    GSkinObject model("hero", 3, 100, nullptr, 0, 0, 1, 0, 1, 0, 45.0f, 60.0f);
    // The two speeds are judged separately, and the results are compared for equality, so the
    // conversion has to give exactly these floats.
    Entite entity(nullptr, "hero", 7, &model, nullptr, 0, 0, 100, 0.0f, c.degrees1, c.degrees2, -1, 0);
    EXPECT_EQ(entity.turnSpeed1, c.speed1);
    EXPECT_EQ(entity.turnSpeed2, c.speed2);
}

// 90 degrees x pi / 180 = 1.5707964. In the last row 0 and -5 are both refused, so the model's 45
// and 60 degrees come through as 0.7853982 and 1.0471976.
INSTANTIATE_TEST_SUITE_P(Degrees, EntiteTurnSpeeds,
                         ::testing::Values(TurnCase{90.0f, 30.0f, 1.5707964f, 0.5235988f},
                                           TurnCase{180.0f, 90.0f, 3.1415927f, 1.5707964f},
                                           TurnCase{0.0f, -5.0f, 0.7853982f, 1.0471976f}));

// Models with named frames, written as .db files into a data root of their own.

DbNode At(DbNode node, const Vec3 &position) {
    // The node arrives by value, so the caller's one is not moved.
    node.position = position;
    return node;
}

// Mesh frames: a reference point whose name carries two digits after the prefix, the pelvis with
// a mesh, the hands and the torso, and a head name followed by a digit (not a head).
tools::DbFile MeshModel() {
    tools::DbFile file;
    AddMaterial(file, Material("cloth"));
    AddMesh(file, Triangle("bodymesh", 2, {"cloth"}));
    AddNode(file, Node("_Repere01", "", ""), "a");
    AddNode(file, At(Node("lhMbassin", "_Repere01", "bodymesh"), Vec3(0, -10, 0)), "b");
    AddNode(file, Node("lhDmain", "lhMbassin", ""), "c");
    AddNode(file, Node("lhGmain", "lhMbassin", ""), "d");
    AddNode(file, Node("lhMtorse", "lhMbassin", ""), "e");
    AddNode(file, Node("lhMtete1", "lhMbassin", ""), "f");
    return file;
}

// A skeleton whose bones carry every body name, and one with none of them.
tools::DbFile NamedSkeleton() {
    // The hands stand 3 units to either side of the pelvis, which is 8 units from the reference
    // point along -y. Their places therefore differ, and a swap of left and right shows in a
    // position check as well as in a name check.
    tools::DbFile file;
    AddNode(file, Node("_Repere", "", "", true), "a");
    AddNode(file, At(Node("Bassin", "_Repere", "", true), Vec3(0, -8, 0)), "b");
    AddNode(file, At(Node("mainD_1", "Bassin", "", true), Vec3(3, 0, 0)), "c");
    AddNode(file, At(Node("mainG_1", "Bassin", "", true), Vec3(-3, 0, 0)), "d");
    AddNode(file, Node("torse", "Bassin", "", true), "e");
    AddNode(file, Node("tete", "torse", "", true), "f");
    return file;
}

tools::DbFile PlainSkeleton() {
    tools::DbFile file;
    AddNode(file, Node("spine", "", "", true), "a");
    AddNode(file, At(Node("neck", "spine", "", true), Vec3(0, -5, 0)), "b");
    return file;
}

class EntiteModels : public ModelFolder {
protected:
    void SetUp() override {
        ModelFolder::SetUp();
        PutDb("Things/mesh.db", MeshModel());
        PutDb("Things/named.db", NamedSkeleton());
        PutDb("Things/plain.db", PlainSkeleton());
    }

    // The name serves as the model's name and as its file: "mesh" is built from Things\mesh.db.
    // The returned reference stays good when more models are added, because the vector moves the
    // pointers and not the models.
    CMeshObject3D &Static(const char *name) {
        auto model = std::make_unique<CStaticMeshObject>(name, 5, 100, &lib_, 0, 0, 1, 0, 1, 0);
        EXPECT_TRUE(model->BuildFromDb("Things\\", nullptr));
        models_.push_back(std::move(model));
        return *models_.back();
    }
    CMeshObject3D &Skeletal(const char *name) {
        auto model = std::make_unique<GSkinObject>(name, 6, 100, &lib_, 0, 0, 1, 0, 1, 0, 0.0f, 0.0f);
        EXPECT_TRUE(model->BuildFromDb("Things\\", nullptr));
        models_.push_back(std::move(model));
        return *models_.back();
    }

    // Declared before models_ so that it is destroyed after them: the models were built with a
    // pointer to this library.
    CModelLib lib_{"things", 5, "Things\\", 0};
    std::vector<std::unique_ptr<CMeshObject3D>> models_;
};

// On mesh frames a body part must match its whole name, while the reference point needs just the
// start of its name. "_Repere01" is therefore accepted with its digits and "lhMtete1" is not.
TEST_F(EntiteModels, MeshFramesAreNamedByWholeNamesAndAReferencePrefix) {
    CMeshObject3D &model = Static("mesh");
    auto entity =
        std::make_unique<Entite>(nullptr, "hero", 7, &model, nullptr, 3, 2, 100, 0.0f, 0.0f, 0.0f, -1, 1);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(entity->Valid, 1);
    EXPECT_EQ(entity->rootFrame, &entity->meshFrames.root);
    EXPECT_EQ(entity->referenceFrame, entity->FindFrame("_Repere01"));
    EXPECT_EQ(entity->attachFrames[Entite::kRightHand], entity->FindFrame("lhDmain"));
    EXPECT_EQ(entity->attachFrames[Entite::kLeftHand], entity->FindFrame("lhGmain"));
    EXPECT_EQ(entity->attachFrames[Entite::kTorso], entity->FindFrame("lhMtorse"));
    // "lhMtete1" is not the head: the head slot stays on the root.
    EXPECT_EQ(entity->attachFrames[Entite::kHead], entity->rootFrame);
    // The pelvis has a mesh, so it is the body; the action frame sits on it, hanging from the root.
    CFrame3D *pelvis = entity->FindFrame("lhMbassin");
    EXPECT_EQ(entity->bodyFrame, pelvis);
    EXPECT_EQ(entity->actionFrame.parent, entity->rootFrame);
    ExpectNear(WorldPosition(&entity->actionFrame), WorldPosition(pelvis));
    // A reference point apart from the root, and a shadow distance mode that does not leave the
    // choice to the model's shadow byte: the entity casts a shadow.
    EXPECT_EQ(entity->castsShadow, 1);
}

// The entity is animated and moved through its own frames, so several entities can share one model
// without disturbing each other.
TEST_F(EntiteModels, TheEntityOwnsACopyOfTheModelsFramesLinkedAmongThemselves) {
    CMeshObject3D &model = Static("mesh");
    auto entity = MakeEntity(&model);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    // Has to hold before the loop, which steps through the model's frames alongside the copies and
    // has no end check for them.
    ASSERT_EQ(entity->meshFrames.frames.size(), model.meshFrames.frames.size());
    auto source = model.meshFrames.frames.begin();
    for (CNamedFrame &copy : entity->meshFrames.frames) {
        EXPECT_EQ(copy.name, source->name);
        // The mesh is shared by pointer; the frame next to it must be a separate object.
        EXPECT_EQ(copy.mesh, source->mesh);
        EXPECT_NE(&copy.frame, &source->frame);
        ++source;
    }
    // The parent links have to point inside the copy. A link left on the model's frames would keep
    // the pelvis at the model's place when the entity's root moves.
    EXPECT_EQ(entity->FindFrame("lhMbassin")->parent, entity->FindFrame("_Repere01"));
    EXPECT_EQ(entity->FindFrame("_Repere01")->parent, &entity->meshFrames.root);
    // Moving the entity leaves the model where it was.
    CFrame3D target;
    target.SetPosition(CFrame3D::WorldFrame(), Vec3(100, 0, 50));
    entity->PlaceAtFrame(&target, false);
    // The pelvis keeps its offset of -10 below the moved root: (100, 0, 50) becomes (100, -10,
    // 50).
    ExpectNear(WorldPosition(entity->FindFrame("lhMbassin")), Vec3(100, -10, 50));
    ExpectNear(WorldPosition(&model.meshFrames.frames.front().frame), Vec3(0, 0, 0));
}

// Bones are matched by the start of their name, so "mainD_1" is taken for the right hand where a
// mesh frame would have to be called exactly "lhDmain".
TEST_F(EntiteModels, BonesAreNamedByPrefixesAndTheActionFrameIsTheBody) {
    CMeshObject3D &model = Skeletal("named");
    auto entity = MakeEntity(&model);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(entity->rootFrame, &entity->boneFrames.root);
    EXPECT_EQ(entity->referenceFrame, entity->FindFrame("_Repere"));
    EXPECT_EQ(entity->attachFrames[Entite::kRightHand], entity->FindFrame("mainD_1"));
    EXPECT_EQ(entity->attachFrames[Entite::kLeftHand], entity->FindFrame("mainG_1"));
    EXPECT_EQ(entity->attachFrames[Entite::kTorso], entity->FindFrame("torse"));
    EXPECT_EQ(entity->attachFrames[Entite::kHead], entity->FindFrame("tete"));
    CFrame3D *pelvis = entity->FindFrame("Bassin");
    // Here the action frame hangs from the pelvis bone and moves with it, whereas on mesh frames
    // it hangs from the root and merely starts at the pelvis.
    EXPECT_EQ(entity->actionFrame.parent, pelvis);
    ExpectNear(WorldPosition(&entity->actionFrame), WorldPosition(pelvis));
    EXPECT_EQ(entity->bodyFrame, &entity->actionFrame);
    // Frame names are matched whole and with their letter case.
    EXPECT_EQ(entity->FindFrame("bassin"), nullptr);
    EXPECT_EQ(entity->FindFrame("mainD"), nullptr);
}

// Roles that find no frame fall back on the root and never stay null, so code that uses an attach
// frame needs no test for a missing one.
TEST_F(EntiteModels, ASkeletonWithoutBodyNamesKeepsEveryRoleOnTheRootAndCastsNoShadow) {
    CMeshObject3D &model = Skeletal("plain");
    auto entity =
        std::make_unique<Entite>(nullptr, "hero", 7, &model, nullptr, 3, 2, 100, 0.0f, 0.0f, 0.0f, -1, 1);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(entity->referenceFrame, entity->rootFrame);
    for (CFrame3D *frame : entity->attachFrames)
        EXPECT_EQ(frame, entity->rootFrame);
    // The action frame stays where the first bone put it, on the root, and it is the body.
    EXPECT_EQ(entity->actionFrame.parent, entity->rootFrame);
    ExpectNear(WorldPosition(&entity->actionFrame), WorldPosition(entity->FindFrame("spine")));
    EXPECT_EQ(entity->bodyFrame, &entity->actionFrame);
    // Built with the same last argument of 1 as the mesh entity that does cast a shadow. The
    // difference is the reference point, which is the root itself here.
    EXPECT_EQ(entity->castsShadow, 0);
}

TEST_F(EntiteModels, TheActionFrameIsTurnedAQuarterBackAboutItsOwnX) {
    CMeshObject3D &model = Skeletal("plain");
    auto entity = MakeEntity(&model);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    // Its own Z axis (0, 0, 1) now points along world +y (down): the rotation is -90 degrees
    // about X.
    const Vec3 z = Quaternion::Rotate(WorldOrientation(&entity->actionFrame), Vec3(0, 0, 1));
    // Turning (0, 0, 1) by -90 degrees about X gives y = -sin(-90) = 1 and z = cos(-90) = 0.
    ExpectNear(z, Vec3(0, 1, 0));
}

struct ScaleCase {
    int32_t percent;
    float worldScale;
};

class EntiteScale : public EntiteModels, public ::testing::WithParamInterface<ScaleCase> {};

// A percentage of 0 or less would collapse or mirror the entity, so it is replaced by 100. The
// stored field is corrected too, not just the scale of the root: -20 reads back as 100, while 50
// stays 50 and scales by 0.5.
TEST_P(EntiteScale, ScalePercentBelowOneIsAHundred) {
    CMeshObject3D &model = Static("mesh");
    auto entity = MakeEntity(&model, 7, 2, GetParam().percent);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    float scale = 0.0f;
    // Measured against the world, so the value includes whatever the root's parents contribute;
    // here the root stands directly in the world.
    entity->rootFrame->GetScale(scale, CFrame3D::WorldFrame());
    EXPECT_FLOAT_EQ(scale, GetParam().worldScale);
    EXPECT_EQ(entity->scalePercent, GetParam().percent < 1 ? 100 : GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(Percent, EntiteScale,
                         ::testing::Values(ScaleCase{0, 1.0f}, ScaleCase{-20, 1.0f}, ScaleCase{50, 0.5f},
                                           ScaleCase{200, 2.0f}));

struct SizeCase {
    float given;
    float size;
};

class EntiteSize : public EntiteModels, public ::testing::WithParamInterface<SizeCase> {};

// Positive sizes are divided by 1000, so 250 becomes 0.25. Zero and negative values pass through
// unchanged: -3 stays -3 and is not turned into -0.003.
TEST_P(EntiteSize, SizeIsGivenInThousandths) {
    CMeshObject3D &model = Static("mesh");
    auto entity = MakeEntity(&model, 7, 2, 100, GetParam().given);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(entity->size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Thousandths, EntiteSize,
                         ::testing::Values(SizeCase{250.0f, 0.25f}, SizeCase{1500.0f, 1.5f},
                                           SizeCase{0.0f, 0.0f}, SizeCase{-3.0f, -3.0f}));

// The marker decides which collision flags survive Setup. 0 clears ColDec and keeps ColBox; 2 does
// the reverse. Both flags start at 1 in the constructor, so each 0 seen here comes from Setup.
TEST_F(EntiteModels, ACharacterMarkerCollidesAsACylinderOtherwiseNotWithTheDecor) {
    CMeshObject3D &object = Static("mesh");
    // Set before Setup, which reads it from the model. Changing it later would not alter the flags
    // of an entity already set up.
    object.markerOverride = 0;
    auto plain = MakeEntity(&object);
    ASSERT_TRUE(plain->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(plain->ColDec, 0);
    EXPECT_EQ(plain->ColBox, 1);

    CMeshObject3D &character = Skeletal("plain");
    character.markerOverride = 2;
    auto walker = MakeEntity(&character);
    ASSERT_TRUE(walker->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(walker->ColDec, 1);
    EXPECT_EQ(walker->ColBox, 0);
}

TEST_F(EntiteModels, TheBoundingBoxEnclosesTheMeshesInRootCoordinates) {
    CMeshObject3D &model = Static("mesh");
    auto entity = MakeEntity(&model);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    // This box may be turned: its extents are half sizes along its own axes, not along x, y and z.
    const CBoundingBox &local = model.meshes.at("bodymesh").box;
    const CBoundingBox &box = entity->GetBoundingBox();
    // One mesh, 10 units below the root: its box moved there, axis-aligned with the root.
    float reach[3] = {0, 0, 0};
    // The half size along x of an upright box around a turned one is the sum of each axis's x
    // part, taken positive, times its extent. With half sizes 2 and 1 turned by 45 degrees that is
    // 0.707 x 2 + 0.707 x 1 = 2.12.
    for (int k = 0; k < 3; ++k) {
        reach[0] += std::fabs(local.axes[k].x) * local.extents[k];
        reach[1] += std::fabs(local.axes[k].y) * local.extents[k];
        reach[2] += std::fabs(local.axes[k].z) * local.extents[k];
    }
    // The pelvis is shifted but not turned against the root, so the centre moves by its offset and
    // nothing else.
    ExpectNear(box.centre, local.centre + Vec3(0, -10, 0));
    EXPECT_NEAR(box.extents[0], reach[0], 1e-4f);
    EXPECT_NEAR(box.extents[1], reach[1], 1e-4f);
    EXPECT_NEAR(box.extents[2], reach[2], 1e-4f);
    // Extents are half sizes, while width and height are full ones.
    EXPECT_EQ(entity->width, 2.0f * box.extents[0]);
    EXPECT_EQ(entity->height, 2.0f * box.extents[1]);
    EXPECT_EQ(entity->boundingRadius, box.radius);
}

// Animation sources.

// One track per bone of the plain skeleton, 11 frames, the pose of the model.
tools::DbFile PlainAnimation() {
    // Starts from the skeleton itself, so the tracks have the same keys as the bones they move.
    tools::DbFile file = PlainSkeleton();
    for (const auto &entry : file.nodes) {
        DbAnimTrack track;
        track.name = entry.key;
        track.length = 11;
        // A length of 11 frames means frames 0 to 10, so the second key falls on the last frame.
        // The tests read this back as lastFrame 10.
        for (int32_t t : {0, 10}) {
            track.linearPosKeys.push_back({t, entry.record.position});
            track.linearRotKeys.push_back({t, Quaternion()});
            track.linearScaleKeys.push_back({t, Vec3(1, 1, 1)});
        }
        file.animTracks.push_back({entry.key, 11, track});
    }
    return file;
}

// Both states play the file "anim" and lead by default back to themselves. No transition goes from
// one to the other, so a change of state in these tests comes from the call that asks for it.
const char *const kGuardAutomaton = "pause anim break\n"
                                    "{\n"
                                    "default pause\n"
                                    "}\n"
                                    "walk anim break\n"
                                    "{\n"
                                    "default walk\n"
                                    "}\n"
                                    "end\n";

class EntiteAnimated : public EntiteModels {
protected:
    void SetUp() override {
        EntiteModels::SetUp();
        PutDb("Things/anim.db", PlainAnimation());
        Put("Things/guard.aut", kGuardAutomaton);
    }
};

// A named automaton is required: without its file Setup answers false, Valid stays 0 and no
// half-made automaton is kept. A missing pause file is treated more mildly, as a later test shows.
TEST_F(EntiteAnimated, AnAutomatonThatDoesNotLoadFailsTheSetUp) {
    auto entity = MakeEntity(&Skeletal("plain"));
    EXPECT_FALSE(entity->Setup(nullptr, "missing", "Things\\", nullptr, nullptr));
    EXPECT_EQ(entity->Valid, 0);
    EXPECT_EQ(entity->automaton, nullptr);
}

TEST_F(EntiteAnimated, OwnAutomatonStartsInPauseAnimatedWithRandomTransitions) {
    auto entity = MakeEntity(&Skeletal("plain"), 7);
    ASSERT_TRUE(entity->Setup(nullptr, "guard", "Things\\", nullptr, nullptr));
    ASSERT_NE(entity->automaton, nullptr);
    // The base is 3000 plus the entity's id: 3000 + 7.
    EXPECT_EQ(entity->automaton->idBase, 3007);
    EXPECT_EQ(entity->GetEffectiveAutomaton(), entity->automaton);
    EXPECT_STREQ(entity->stateName.Text(), "pause");
    EXPECT_STREQ(entity->previousStateName.Text(), "pause");
    EXPECT_EQ(entity->currentState, entity->automaton->defaultState);
    EXPECT_EQ(entity->animated, 1);
    EXPECT_EQ(entity->lastFrame, 10);
    // The constructor leaves this at 0; having an automaton turns it on.
    EXPECT_EQ(entity->RndAni, 1);
    EXPECT_EQ(entity->pauseOnly, 0);
}

// The last argument of Setup names a single animation to play in place of an automaton. Such an
// entity is marked pauseOnly and runs its animation from the start.
TEST_F(EntiteAnimated, APauseFileMakesAPauseOnlyEntityWithoutAutomaton) {
    auto entity = MakeEntity(&Skeletal("plain"), 7);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, "anim"));
    EXPECT_EQ(entity->pauseOnly, 1);
    EXPECT_EQ(entity->RunAni, 1);
    // 2000 plus the entity's id: 2000 + 7.
    EXPECT_EQ(entity->animationId, 2007);
    EXPECT_EQ(entity->GetEffectiveAutomaton(), nullptr);
    EXPECT_EQ(entity->animated, 1);
    EXPECT_EQ(entity->lastFrame, 10);
}

// The entity is still usable and even keeps its pauseOnly mark. Code that plays the animation must
// therefore look at animated and not at pauseOnly.
TEST_F(EntiteAnimated, AMissingPauseFileOnlyLeavesTheEntityUnanimated) {
    auto entity = MakeEntity(&Static("mesh"), 8);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, "nothing"));
    EXPECT_EQ(entity->Valid, 1);
    EXPECT_EQ(entity->pauseOnly, 1);
    EXPECT_STREQ(entity->stateName.Text(), "pause");
    EXPECT_EQ(entity->animated, 0);
}

TEST_F(EntiteAnimated, TheRecordCarriesTheAutomatonStateAndRestoreSwitchesToIt) {
    // Writing a file here is a way to create the folder Saves/USER00, where the save is written.
    Put("Saves/USER00/keep", "");

    auto saved = MakeEntity(&Skeletal("plain"), 7);
    ASSERT_TRUE(saved->Setup(nullptr, "guard", "Things\\", nullptr, nullptr));
    // Moves away from the starting state, so "walk" in the record cannot be confused with the
    // default.
    ASSERT_TRUE(saved->SetAutomatonState("walk", false));
    ASSERT_TRUE(test_support::BeginGameSave(7));
    SaveWriteSection("Eng");
    ASSERT_TRUE(saved->Save());
    ASSERT_TRUE(CloseSaveArchive());

    auto restored = MakeEntity(&Skeletal("plain"), 7);
    ASSERT_TRUE(restored->Setup(nullptr, "guard", "Things\\", nullptr, nullptr));
    // An event waiting from before the restore belongs to the situation being replaced. It is
    // queued here so that its removal can be seen.
    restored->QueueEvent(1);
    CStr className;
    uint32_t id = 0;
    ASSERT_TRUE(test_support::OpenGameSaveObject(7, "Eng", true, className, id));
    CStr value;
    // The value comes back with its quotes still on. This lookup happens before Restore, which
    // must then find the key again for itself.
    ASSERT_TRUE(SaveFindKey("AState", value));
    EXPECT_STREQ(value.Text(), "\"walk\"");
    EXPECT_TRUE(restored->Restore());
    CloseCurrentSave();
    EXPECT_STREQ(restored->stateName.Text(), "walk");
    EXPECT_EQ(restored->eventQueue.GetCount(), 0);
}

// Placement, holding and carrying.

TEST_F(EntiteModels, PlacementMovesTheRootAndClearsTheSettledFlag) {
    CMeshObject3D &model = Static("mesh");
    auto entity = MakeEntity(&model);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    // Raised by hand so that the placement is seen to clear it. An entity that has been moved has
    // to settle again at its new place.
    entity->settled = 1;
    CFrame3D target;
    target.SetPosition(CFrame3D::WorldFrame(), Vec3(5, 6, 7));
    // A unit quaternion, since 0.36 + 0.64 = 1, so it can be compared without being normalised
    // first.
    target.SetOrientation(CFrame3D::WorldFrame(), Quaternion(0, 0.6f, 0, 0.8f));
    entity->PlaceAtFrame(&target, true);
    EXPECT_EQ(entity->settled, 0);
    ExpectNear(WorldPosition(entity->rootFrame), Vec3(5, 6, 7));
    const Quaternion q = WorldOrientation(entity->rootFrame);
    EXPECT_NEAR(q.y, 0.6f, 1e-6f);
    EXPECT_NEAR(q.w, 0.8f, 1e-6f);
}

// A move that fails changes nothing: the flag that a successful placement clears is still raised.
TEST_F(EntiteModels, WithoutADecorManagerNoBoxIsFound) {
    CMeshObject3D &model = Static("mesh");
    auto entity = MakeEntity(&model);
    ASSERT_TRUE(entity->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    entity->settled = 1;
    EXPECT_FALSE(entity->MoveToBox(3, true));
    EXPECT_EQ(entity->settled, 1);
}

TEST_F(EntiteModels, ModuleChangesReachHeldEntitiesAndEmptyTheContacts) {
    CMeshObject3D &model = Skeletal("named");
    auto holder = MakeEntity(&model, 1);
    auto sword = MakeEntity(&Static("mesh"), 2);
    ASSERT_TRUE(holder->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(sword->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(holder->AttachHeld(sword.get(), Entite::kRightHand));
    holder->contacts.Insert(new CNamedObject(9, 0));
    // A plain assignment reaches the holder alone. The held entity takes the new area when
    // SetModule passes both values on, so the area has to be set first.
    holder->Area = 8;
    holder->SetModule(4);
    EXPECT_EQ(holder->contacts.GetCount(), 0);
    EXPECT_EQ(sword->Mod(), 4);
    EXPECT_EQ(sword->Area, 8);
    // The same module again keeps the contacts.
    holder->contacts.Insert(new CNamedObject(9, 0));
    // The contacts belong to a module, so they are dropped when the module changes. Setting the
    // module the entity already has must not lose them.
    holder->SetModule(4);
    EXPECT_EQ(holder->contacts.GetCount(), 1);
}

TEST_F(EntiteModels, HoldingPutsTheEntityInTheHandActiveWithoutCollisions) {
    auto holder = MakeEntity(&Skeletal("named"), 1, 2);
    // Starts without a module and so inactive. Being held gives it the holder's module, 2, and
    // that makes it active.
    auto sword = MakeEntity(&Static("mesh"), 2, -1);
    ASSERT_TRUE(holder->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(sword->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_FALSE(sword->IsActive());
    ASSERT_TRUE(holder->AttachHeld(sword.get(), Entite::kRightHand));
    CFrame3D *hand = holder->FindFrame("mainD_1");
    EXPECT_EQ(sword->rootFrame->parent, hand);
    // Its root hangs from the hand without an offset, so it sits at the hand's place, (3, -8, 0)
    // in the world.
    ExpectNear(WorldPosition(sword->rootFrame), WorldPosition(hand));
    EXPECT_EQ(sword->holder, holder.get());
    EXPECT_TRUE(sword->IsActive());
    EXPECT_EQ(sword->Mod(), 2);
    EXPECT_EQ(sword->ColDec, 0);
    EXPECT_EQ(sword->ColEnt, 0);
    EXPECT_EQ(holder->held[Entite::kRightHand], sword.get());
}

// Each slot holds one entity. Attaching the same one again is answered with true but skips the
// work, and attaching another first lets go of the one in place.
TEST_F(EntiteModels, HoldingTheSameEntityAgainChangesNothingAndAnotherReleasesThePrevious) {
    auto holder = MakeEntity(&Skeletal("named"), 1);
    auto sword = MakeEntity(&Static("mesh"), 2);
    auto shield = MakeEntity(&Static("mesh"), 3);
    for (Entite *e : {holder.get(), sword.get(), shield.get()})
        ASSERT_TRUE(e->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(holder->AttachHeld(sword.get(), Entite::kLeftHand));
    sword->ColEnt = 1; // would be cleared again by a second hold
    EXPECT_TRUE(holder->AttachHeld(sword.get(), Entite::kLeftHand));
    EXPECT_EQ(sword->ColEnt, 1);

    ASSERT_TRUE(holder->AttachHeld(shield.get(), Entite::kLeftHand));
    EXPECT_EQ(holder->held[Entite::kLeftHand], shield.get());
    // Letting go undoes the hold on both sides: no holder, no module, and the root back in the
    // world. Left on the hand, the root would go on following the holder.
    EXPECT_EQ(sword->holder, nullptr);
    EXPECT_FALSE(sword->IsActive());
    EXPECT_EQ(sword->rootFrame->parent, CFrame3D::WorldFrame());

    EXPECT_TRUE(holder->DetachHeldEntity(shield.get()));
    // The slot was emptied by the call above, so there is nothing left to let go of and the answer
    // is false.
    EXPECT_FALSE(holder->DetachHeld(Entite::kLeftHand));
    // An entity cannot hold itself, which would put its root below one of its own frames and close
    // the chain of parents into a ring.
    EXPECT_FALSE(holder->AttachHeld(holder.get(), Entite::kHead));
    // An index outside the slots is refused before it is used on the array.
    EXPECT_FALSE(holder->AttachHeld(sword.get(), 4));
}

// Counts its own destruction.
class CountedEntite : public Entite {
public:
    CountedEntite(CMeshObject3D *model, int32_t id, int *deaths)
        : Entite(nullptr, "thing", id, model, nullptr, 0, 0, 100, 0.0f, 0.0f, 0.0f, -1, 0), deaths_(deaths) {}
    // Runs before the base destructor, and also when the carrier deletes the entity through a
    // pointer to Entite. The counter belongs to the test and must outlive the object.
    ~CountedEntite() override { ++*deaths_; }

private:
    int *deaths_;
};

// Three kinds of tie are compared when the carrier goes: attached with keep 1, attached with keep
// 0, and held in a slot. Just the second hands ownership to the carrier.
TEST_F(EntiteModels, DestroyingACarrierDestroysWhatItCarriesUnlessKeptAndReleasesTheRest) {
    int deaths = 0;
    auto kept = std::make_unique<CountedEntite>(&Static("mesh"), 2, &deaths);
    auto held = std::make_unique<CountedEntite>(&Static("mesh"), 4, &deaths);
    // A raw pointer because the carrier will delete it. The other two stay in pointers declared
    // outside the inner scope, and would be deleted twice if the carrier deleted them as well.
    auto *dropped = new CountedEntite(&Static("mesh"), 3, &deaths);
    {
        auto carrier = MakeEntity(&Skeletal("named"), 1);
        for (Entite *e : {static_cast<Entite *>(carrier.get()), static_cast<Entite *>(kept.get()),
                          static_cast<Entite *>(held.get()), static_cast<Entite *>(dropped)})
            ASSERT_TRUE(e->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
        // An unknown frame name is refused and leaves no tie behind, so the same entity can be
        // attached properly on the next line.
        EXPECT_FALSE(carrier->AttachToFrame(kept.get(), "nowhere", 1));
        ASSERT_TRUE(carrier->AttachToFrame(kept.get(), "torse", 1));
        ASSERT_TRUE(carrier->AttachToFrame(dropped, "tete", 0));
        ASSERT_TRUE(carrier->AttachHeld(held.get(), Entite::kTorso));
        EXPECT_EQ(kept->rootFrame->parent, carrier->FindFrame("torse"));
        EXPECT_EQ(kept->holder, carrier.get());
        EXPECT_EQ(kept->ColDec, 0);
    }
    // The one death is the entity attached with keep 0. The other two are still alive and can be
    // examined below.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->holder, nullptr);
    EXPECT_EQ(held->holder, nullptr);
    EXPECT_EQ(kept->rootFrame->parent, CFrame3D::WorldFrame());
    EXPECT_FALSE(kept->IsActive());
}

// The link is cleared from both ends. If the carrier kept the record of an entity already gone,
// its own destructor would later follow a dangling pointer.
TEST_F(EntiteModels, ACarriedEntityDestroyedFirstLeavesNoRecordBehind) {
    auto carrier = MakeEntity(&Skeletal("named"), 1);
    auto thing = MakeEntity(&Static("mesh"), 2);
    ASSERT_TRUE(carrier->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(thing->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(carrier->AttachToFrame(thing.get(), "tete", 1));
    thing.reset();
    EXPECT_EQ(carrier->attached.GetCount(), 0);
}

TEST(EntiteEvents, EventsQueueInPostingOrder) {
    GSkinObject model("hero", 3, 100, nullptr, 0, 0, 1, 0, 1, 0, 0, 0);
    auto entity = MakeEntity(&model);
    for (int32_t code : {1, 3, 7})
        entity->QueueEvent(code);
    std::vector<int32_t> codes;
    // The code of an event is stored as the id of its node. New nodes go to the tail, so reading
    // from the head gives the oldest event first.
    for (CNamedObject *node = entity->eventQueue.GetHead(); node; node = node->next)
        codes.push_back(node->id);
    EXPECT_EQ(codes, (std::vector<int32_t>{1, 3, 7}));
}

// In the demo's hall, whose shadow map shades a square around the middle of the floor.

class EntiteInDemoHall : public ::testing::Test {
protected:
    // The order matters: the files are written first, then the landscape that lists the modules is
    // loaded, then the module is selected. The shadow map is checked last because without it the
    // shade test would see a fully lit floor everywhere.
    void SetUp() override {
        host::SetBoxLog(root_.Path() + "/boxes.log");
        const std::string ini =
            root_.Put("settings.ini", "[Paths]\nModules Decor=Modules\nScript Decor=Decor\n");
        std::string error;
        ASSERT_TRUE(tools::WriteDemoDecor(root_.Path(), ini, error)) << error;
        ASSERT_TRUE(dec_.LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(dec_.SelectModule(tools::kDemoModuleNumber));
        ASSERT_TRUE(dec_.HasShadowMap(tools::kDemoModuleNumber));
    }
    void TearDown() override { host::SetBoxLog(""); }

    // First among the members, so the data root is in place before the decor manager is built and
    // goes away after it.
    test_support::DataRootFolder root_{"entite_hall"};
    CDecMan dec_{"Decor\\", "Modules\\"};
    GSkinObject model_{"hero", 3, 100, nullptr, 0, 0, 1, 0, 1, 0, 0, 0};
};

TEST_F(EntiteInDemoHall, APositionBoxPlacesTheEntityInItsModule) {
    // Starts in module 5, which is not the hall's, so that a change of module can be seen. Setup
    // is not called: the root frame can be placed straight after construction.
    Entite entity(&dec_, "hero", 7, &model_, nullptr, tools::kDemoAreaId, 5, 100, 0.0f, 0.0f, 0.0f, -1, 0);
    entity.settled = 1;
    // No box has number 99. The search fails before anything is moved, so the module is still 5
    // afterwards.
    EXPECT_FALSE(entity.MoveToBox(99, true));
    EXPECT_EQ(entity.Mod(), 5);
    ASSERT_TRUE(entity.MoveToBox(3, true));
    EXPECT_EQ(entity.Mod(), tools::kDemoModuleNumber);
    ExpectNear(WorldPosition(entity.rootFrame), Vec3(0, 0, -300));
    EXPECT_EQ(entity.settled, 0);
}

TEST_F(EntiteInDemoHall, TheShadeCheckFollowsTheModulesShadowMap) {
    Entite entity(&dec_, "hero", 7, &model_, nullptr, tools::kDemoAreaId, 0, 100, 0.0f, 0.0f, 0.0f, -1, 0);
    // The box gives the entity its module as well as its place; without the module there would be
    // no shadow map to look up. Box 3 lies in the light, so the factor is 1 and the colour full
    // white.
    ASSERT_TRUE(entity.MoveToBox(3, false));
    EXPECT_FALSE(entity.UpdateShade());
    EXPECT_EQ(entity.lightFactor, 1.0f);
    EXPECT_EQ(entity.shaded, 0);
    EXPECT_EQ(entity.inShade, 0);
    EXPECT_EQ(entity.lightColour.value, 0xffffffffu);

    // The foot of the east wall lies in the wall's shade.
    CFrame3D wallFoot;
    wallFoot.SetPosition(CFrame3D::WorldFrame(), Vec3(490, 0, 0));
    entity.PlaceAtFrame(&wallFoot, false);
    entity.SetModule(tools::kDemoModuleNumber); // the module's shade is checked on every module set
    EXPECT_EQ(entity.lightFactor, 0.0f);
    EXPECT_EQ(entity.shaded, 1);
    EXPECT_EQ(entity.inShade, 1);
    // A factor of 0 takes red, green and blue down to 0 and leaves the alpha byte at ff, so the
    // entity turns black and not transparent.
    EXPECT_EQ(entity.lightColour.value, 0xff000000u);
    EXPECT_TRUE(entity.UpdateShade());
}

// Animation callbacks watch a state by its whole name, or by a prefix ignoring letter case.

class RecordingCallback : public CAnimCallback {
public:
    // Fixes all but the name and the prefix flag, the two values that matching depends on. The
    // empty Fire is there so that the class can be instantiated.
    RecordingCallback(const char *name, uint8_t prefix) : CAnimCallback(1, name, 0, nullptr, 0, prefix, 0) {}
    void Fire(int32_t, const char *, int32_t) override {}
};

struct MatchCase {
    const char *callback;
    uint8_t prefix;
    const char *state;
    bool matches;
};

class AnimCallbackMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(AnimCallbackMatch, WholeNamesKeepTheirCasePrefixesIgnoreIt) {
    const MatchCase &c = GetParam();
    RecordingCallback callback(c.callback, c.prefix);
    EXPECT_EQ(callback.Matches(c.state), c.matches);
}

// With the prefix flag, "give" accepts "give 1" and "Give 2" but not "gi", which is shorter than
// the prefix. Without it, a different case or a longer name is enough to fail. A callback without
// a name matches nothing, even as a prefix.
INSTANTIATE_TEST_SUITE_P(
    Names, AnimCallbackMatch,
    ::testing::Values(MatchCase{"give", 1, "give 1", true}, MatchCase{"give", 1, "Give 2", true},
                      MatchCase{"give", 1, "gi", false}, MatchCase{"give", 0, "give", true},
                      MatchCase{"give", 0, "Give", false}, MatchCase{"give", 0, "give 1", false},
                      MatchCase{nullptr, 1, "give", false}));

TEST(AnimCallback, KeepsItsOwnerValueAndFlagsAndStartsNotKept) {
    int owner = 0;
    struct Callback : CAnimCallback {
        using CAnimCallback::CAnimCallback;
        void Fire(int32_t, const char *, int32_t) override {}
    } callback(12, "open", 3, &owner, 44, 1, 1);
    // The arguments are nearly all different numbers, so two fields filled in the wrong order
    // would show.
    EXPECT_EQ(callback.id, 12);
    EXPECT_STREQ(callback.GetName(), "open");
    EXPECT_EQ(callback.key, 3);
    EXPECT_EQ(callback.owner, &owner);
    EXPECT_EQ(callback.value, 44);
    EXPECT_EQ(callback.prefix, 1);
    EXPECT_EQ(callback.start, 1);
    EXPECT_EQ(callback.keep, 0);
}

// The save record.

class EntiteSave : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    }

    // Writes the entity's record alone in section "Eng" and gives the archive's text.
    std::string Write(Entite &entity) {
        // A record is valid only inside an open section of an open archive, and the text is read
        // back after closing, when all of it has been written.
        EXPECT_TRUE(test_support::BeginGameSave(7));
        SaveWriteSection("Eng");
        EXPECT_TRUE(entity.Save());
        EXPECT_TRUE(CloseSaveArchive());
        return test_support::GameSaveText(root_, 7);
    }

    // Leaves the archive on the entity's record, with class and id already read. Restore takes its
    // keys from that current record, so this must come right before it. The 7 passed in is the
    // number of the save; the 7 checked below is the entity's id.
    void OpenRecord() {
        CStr className;
        uint32_t id = 0;
        ASSERT_TRUE(test_support::OpenGameSaveObject(7, "Eng", true, className, id));
        EXPECT_STREQ(className.Text(), "Entite");
        EXPECT_EQ(id, 7u);
    }

    // Runs after a failed assertion too, so an archive left open by one test does not reach the
    // next.
    void TearDown() override { CloseCurrentSave(); }

    test_support::DataRootFolder root_{"entite_save"};
    GSkinObject model_{"hero", 3, 100, nullptr, 0, 0, 1, 0, 1, 0, 0, 0};
};

TEST_F(EntiteSave, TheRecordWritesItsKeysInOrderPaddedAndInThousandths) {
    Entite entity(nullptr, "hero", 7, &model_, nullptr, 4, 6, 100, 0.0f, 0.0f, 0.0f, -1, 0);
    entity.Lock[0] = 2;
    entity.Lock[1] = 3;
    entity.Dead = 1;
    entity.Pulse = 1;
    // Stored as whole thousandths with the fraction dropped: -1.2345 is written as -1234, not
    // -1235.
    entity.rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(-1.2345f, 2.0f, 0.5f));
    entity.rootFrame->SetOrientation(CFrame3D::WorldFrame(), Quaternion(0.0f, 0.0f, 0.5f, -0.5f));
    const std::string text = Write(entity);

    // Keys are padded to seven characters, except Trans and Orient. VFX goes out as an unsigned
    // number, so -1 appears as 4294967295.
    const std::vector<std::string> lines = {
        "Class  \t\t\"Entite\"\r\n", "ID     \t\t7\r\n",          "Name   \t\t\"hero\"\r\n",
        "Active \t\ttrue\r\n",       "Visible\t\ttrue\r\n",       "Valid  \t\tfalse\r\n",
        "RndAni \t\tfalse\r\n",      "ColDec \t\ttrue\r\n",       "ColEnt \t\ttrue\r\n",
        "ColBox \t\ttrue\r\n",       "Lock   \t\t2 3\r\n",        "Area   \t\t4\r\n",
        "Mod    \t\t6\r\n",          "VFX    \t\t4294967295\r\n", "RunAni \t\tfalse\r\n",
        "Dead   \t\ttrue\r\n",       "Pulse  \t\ttrue\r\n",       "Trans\t\t-1234 2000 500\r\n",
        "Orient\t\t0 0 500 -500\r\n"};
    std::size_t at = text.find("[Eng]");
    ASSERT_NE(at, std::string::npos);
    for (const std::string &line : lines) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        // The next search starts behind this line, which is how the loop proves the order of the
        // keys and not just their presence.
        at = found + line.size();
    }
    // Neither held nor driven by an automaton: no "Parent", no "AState".
    EXPECT_EQ(text.find("Parent"), std::string::npos);
    EXPECT_EQ(text.find("AState"), std::string::npos);
}

TEST_F(EntiteSave, RestoreTakesBackTheUserLockPlacementAndFlags) {
    Entite saved(nullptr, "hero", 7, &model_, nullptr, 4, 6, 100, 0.0f, 0.0f, 0.0f, -1, 0);
    saved.Lock[0] = 2;
    saved.Lock[1] = 3;
    saved.Dead = 1;
    saved.Pulse = 1;
    saved.RunAni = 1;
    saved.RndAni = 1;
    saved.VFX = -1;
    saved.rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(-1.2345f, 2.0f, 0.5f));
    saved.rootFrame->SetOrientation(CFrame3D::WorldFrame(), Quaternion(0.0f, 0.0f, 0.5f, -0.5f));
    Write(saved);

    Entite restored(nullptr, "hero", 7, &model_, nullptr, 0, 0, 100, 0.0f, 0.0f, 0.0f, -1, 0);
    // These two start at values that differ from the expected ones, so a Restore that left them
    // alone would be noticed.
    restored.VFX = 5;
    restored.settled = 1;
    OpenRecord();
    EXPECT_TRUE(restored.Restore());
    // The first lock was saved as 2 but comes back as 0, while the second keeps its 3. A restored
    // entity starts without the first lock.
    EXPECT_EQ(restored.Lock[0], 0);
    EXPECT_EQ(restored.Lock[1], 3);
    EXPECT_EQ(restored.Area, 4);
    EXPECT_EQ(restored.Mod(), 6);
    EXPECT_EQ(restored.VFX, -1);
    EXPECT_EQ(restored.Dead, 1);
    EXPECT_EQ(restored.Pulse, 1);
    EXPECT_EQ(restored.RunAni, 1);
    EXPECT_EQ(restored.RndAni, 1);
    EXPECT_EQ(restored.settled, 0);
    const Vec3 position = WorldPosition(restored.rootFrame);
    // The loss from writing is permanent: -1234 / 1000 gives -1.234, so a saved entity can come
    // back up to a thousandth of a unit away.
    EXPECT_FLOAT_EQ(position.x, -1.234f);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 0.5f);
    // The ground point must be set to the restored place exactly; the old one belongs to where the
    // entity stood before.
    ExpectNear(restored.groundPoint, position, 0.0f);
    const Quaternion q = WorldOrientation(restored.rootFrame);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.5f);
    // The saved quaternion is not of unit length, since 0.25 + 0.25 = 0.5. It returns with its
    // exact values, so restoring does not normalise it.
    EXPECT_EQ(q.w, -0.5f);
}

// Writes a record by hand with just the class, the id and one flag. Class and ID are needed to
// open it, and Dead shows that the record was really read.
TEST_F(EntiteSave, MissingKeysLeaveTheFieldsAsTheyAre) {
    ASSERT_TRUE(test_support::BeginGameSave(7));
    SaveWriteSection("Eng");
    SaveBeginObject();
    SaveWriteString("Class", "Entite");
    SaveWriteUInt("ID", 7);
    SaveWriteBool("Dead", true);
    SaveEndObject();
    ASSERT_TRUE(CloseSaveArchive());

    // Area 9, module 5 and the lock of 4 set below are unlike the usual starting values, so a
    // missing key that reset its field to 0 would be caught.
    Entite restored(nullptr, "hero", 7, &model_, nullptr, 9, 5, 100, 0.0f, 0.0f, 0.0f, -1, 0);
    restored.Lock[1] = 4;
    OpenRecord();
    EXPECT_TRUE(restored.Restore());
    EXPECT_EQ(restored.Dead, 1);
    EXPECT_EQ(restored.Area, 9);
    EXPECT_EQ(restored.Mod(), 5);
    EXPECT_EQ(restored.Lock[1], 4);
    EXPECT_EQ(restored.VFX, -1);
}

} // namespace
