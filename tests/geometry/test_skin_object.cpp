// The skeletal model object: its turning speeds, its own automaton or its library's, loading with
// an automaton; and the part materials of built mesh objects, overwritten and restored.
#include "entities/automaton.h"
#include "geometry/model_lib.h"
#include "geometry/skin_object.h"
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace modeltest;

// One row of the table: the two turning speeds handed to the constructor in degrees, and the
// radians per getter they must give.
struct SpeedCase {
    float turn;
    float slow;
    float turnSpeed;
    float slowTurnSpeed;
};

class TurnSpeeds : public ::testing::TestWithParam<SpeedCase> {};

// The first two rows show that 0 and -5 count as "not given" and fall back to a quarter turn
// (pi/2) and a twelfth of a turn (pi/6). In the third row 180 becomes pi and 90 becomes pi/2. The
// comparison is exact, so a change in how the conversion rounds can fail here.
TEST_P(TurnSpeeds, DegreesBecomeRadiansWithQuarterAndTwelfthTurnsForValuesNotPositive) {
    const SpeedCase &c = GetParam();
    GSkinObject object("hero", 3, 100, nullptr, 0, 0, 1, 0, 1, 0, c.turn, c.slow);
    EXPECT_EQ(object.GetTurnSpeed(), c.turnSpeed);
    EXPECT_EQ(object.GetSlowTurnSpeed(), c.slowTurnSpeed);
}

INSTANTIATE_TEST_SUITE_P(Degrees, TurnSpeeds,
                         ::testing::Values(SpeedCase{0, 0, 1.5707964f, 0.5235988f},
                                           SpeedCase{-5, -5, 1.5707964f, 0.5235988f},
                                           SpeedCase{180, 90, 3.1415927f, 1.5707964f}));

// The library pointer is null and nothing has been loaded, so GetAutomaton has neither an own
// automaton nor a library to ask and must answer null. The extra last constructor argument, 2,
// comes back as markerOverride.
TEST(SkinObject, AnswersAsASkeletalModelWithoutADefaultAnimation) {
    GSkinObject object("hero", 3, 100, nullptr, 0, 0, 1, 0, 1, 0, 0, 0, 2);
    EXPECT_TRUE(object.IsSkeletal());
    EXPECT_FALSE(object.HasNoDefaultAnimation());
    EXPECT_EQ(object.GetDefaultAnimationId(), -1);
    EXPECT_EQ(object.markerOverride, 2);
    EXPECT_EQ(object.GetAutomaton(), nullptr);
}

// A skeleton with one bound mesh whose materials are "cloth" (half transparent) and "metal".
tools::DbFile Hero() {
    tools::DbFile file;
    // Half transparency and the green colour4 are chosen so that PartMaterials can tell file
    // values from overwritten and restored ones.
    DbMaterial cloth = Material("cloth", "", 0.5f, 0x11);
    cloth.colour4 = 0xFF00FF00;
    AddMaterial(file, cloth);
    AddMaterial(file, Material("metal", "", 0.0f, 0x22));
    DbMeshNode body = Triangle("bodymesh", 2, {"cloth", "metal"});
    body.boneNames = {"hip"};
    // The three vertices share bone index 0, which is "hip" in boneNames.
    body.vertexBones = {0, 0, 0};
    AddMesh(file, body);
    // The material "nothing" is not added to the file, which gives the model a second part that
    // ends up without materials.
    AddMesh(file, Triangle("ghostmesh", 1, {"nothing"}));
    AddNode(file, Node("hip", "", "", true), "a");
    AddNode(file, Node("body", "hip", "bodymesh"), "b");
    AddNode(file, Node("ghost", "", "ghostmesh"), "c");
    return file;
}

// Puts the hero file in the test folder before each test. The library is a fixture member, so it
// outlives the objects that the tests create with a pointer to it.
class SkinModel : public ModelFolder {
protected:
    void SetUp() override {
        // Google Test calls only the most derived SetUp, so each level has to call its base, and
        // first, because the steps after it build on the base's work.
        ModelFolder::SetUp();
        PutDb("Hero/hero.db", Hero());
    }
    CModelLib lib_{"hero", 3, "Hero\\", 1};
};

TEST_F(SkinModel, WithoutAnAutomatonFileTheLibrarysAutomatonAnswers) {
    GSkinObject object("hero", 3, 100, &lib_, 0, 0, 1, 0, 1, 0, 0, 0);
    ASSERT_TRUE(object.LoadSkinModel("Hero\\", nullptr, "Aut\\", nullptr, nullptr));
    EXPECT_EQ(object.automaton, nullptr);
    EXPECT_EQ(object.GetAutomaton(), nullptr);
    // The library gets its automaton after the object was loaded, and the object still finds it:
    // GetAutomaton looks at the library on each call and keeps no copy from load time.
    lib_.automaton = new CAutomaton("shared", "Aut\\", 3, nullptr);
    EXPECT_EQ(object.GetAutomaton(), lib_.automaton);
}

// No "walker" file is put in the folder, so the load answers false although the mesh part
// succeeded, as built == 1 shows. A false result therefore does not mean that the object is empty.
// The id is the object's 3 plus 1000, and the event list is kept by address, so it has to live as
// long as the automaton uses it.
TEST_F(SkinModel, OwnAutomatonIsMadeWithTheIdPlusAThousandAndStaysWhenItCannotLoad) {
    CObjList events;
    GSkinObject object("hero", 3, 100, &lib_, 0, 0, 1, 0, 1, 0, 0, 0);
    EXPECT_FALSE(object.LoadSkinModel("Hero\\", nullptr, "Aut\\", "walker", &events));
    ASSERT_NE(object.automaton, nullptr);
    EXPECT_EQ(object.GetAutomaton(), object.automaton);
    EXPECT_EQ(object.automaton->idBase, 1003);
    EXPECT_STREQ(object.automaton->name.Text(), "walker");
    EXPECT_STREQ(object.automaton->folder.Text(), "Aut\\");
    EXPECT_EQ(object.automaton->eventNames, &events);
    EXPECT_EQ(object.built, 1);
}

// There is no file for "nobody", so the build fails before the automaton step. The null automaton
// is what tells this failure from the one above, since both return false.
TEST_F(SkinModel, FailedBuildMakesNoAutomaton) {
    GSkinObject object("nobody", 3, 100, &lib_, 0, 0, 1, 0, 1, 0, 0, 0);
    EXPECT_FALSE(object.LoadSkinModel("Hero\\", nullptr, "Aut\\", "walker", nullptr));
    EXPECT_EQ(object.automaton, nullptr);
}

// Adds a loaded object to the folder and library. Part 0 is the body with "cloth" and "metal",
// part 1 the ghost without materials. A failed ASSERT in SetUp keeps the test body from running on
// a half-loaded object.
class PartMaterials : public SkinModel {
protected:
    void SetUp() override {
        SkinModel::SetUp();
        object_ = std::make_unique<GSkinObject>("hero", 3, 100, &lib_, 0, 0, 1, 0, 1, 0, 0, 0);
        ASSERT_TRUE(object_->LoadSkinModel("Hero\\", nullptr, "Aut\\", nullptr, nullptr));
        ASSERT_EQ(object_->partCount, 2);
    }
    CModelMaterial &Cloth() { return object_->materials.at("cloth"); }
    CModelMaterial &Metal() { return object_->materials.at("metal"); }

    std::unique_ptr<GSkinObject> object_;
};

// The opacity comes from the transparency argument and not from the tint's own alpha of 0.4: 1 -
// 0.25 = 0.75, and 0.75 * 127 = 95.25 is cut to 95. Overwriting also clears materialsCurrent,
// which ApplyPartMaterials sets again.
TEST_F(PartMaterials, SettingAPartWritesEveryOneOfItsMaterials) {
    const ColourRGBA tint(0.1f, 0.2f, 0.3f, 0.4f);
    object_->SetPartMaterial(0, 0x2000000, tint, 0.25f);
    for (CModelMaterial *m : {&Cloth(), &Metal()}) {
        EXPECT_EQ(m->flags, 0x2000000u);
        EXPECT_EQ(m->colourA.a, 0.75f);
        EXPECT_EQ(m->opacityByte, 95);
        EXPECT_EQ(m->colourB.g, 0.2f);
    }
    EXPECT_EQ(object_->materialsCurrent, 0);

    object_->SetPartMaterial(0, 0, tint, 1.0f);
    EXPECT_EQ(Cloth().colourA.a, 0.0f);
    EXPECT_EQ(Cloth().opacityByte, 0);
}

// Flags and colour return to each material's own saved values, but opacity does not return to the
// file's: cloth starts at 0.5 * 127 = 63.5, cut to 63, and ends at 127.
TEST_F(PartMaterials, ApplyingRestoresTheBuildTimeValuesWithFullOpacity) {
    EXPECT_EQ(Cloth().opacityByte, 63); // the file's transparency, until the part is applied
    object_->SetPartMaterial(0, 0x2000000, ColourRGBA(0, 0, 0, 0), 0.25f);
    object_->ApplyPartMaterials(0);
    EXPECT_EQ(Cloth().flags, 0x11u);
    EXPECT_EQ(Metal().flags, 0x22u);
    for (CModelMaterial *m : {&Cloth(), &Metal()}) {
        EXPECT_EQ(m->colourA.a, 1.0f);
        EXPECT_EQ(m->opacityByte, 127);
    }
    EXPECT_EQ(Cloth().colourB.g, 1.0f);
    EXPECT_EQ(object_->materialsCurrent, 1);
}

// Cloth comes first in the part's material list, so its flags 0x11 and its green are reported. The
// transparency is 0 and not the file's 0.5, in line with the full opacity that applying gives. The
// start value -1 proves that the getter wrote its result.
TEST_F(PartMaterials, GettersReadThePartsFirstSavedMaterial) {
    uint32_t value = 0;
    ColourRGBA colour;
    float transparency = -1.0f;
    ASSERT_TRUE(object_->GetPartValue(0, value));
    ASSERT_TRUE(object_->GetPartColour(0, colour));
    ASSERT_TRUE(object_->GetPartTransparency(0, transparency));
    EXPECT_EQ(value, 0x11u);
    EXPECT_EQ(colour.g, 1.0f);
    EXPECT_EQ(colour.r, 0.0f);
    EXPECT_EQ(transparency, 0.0f);
}

TEST_F(PartMaterials, APartWithoutMaterialsIsLeftAloneAndHasNothingToReport) {
    object_->SetPartMaterial(1, 0x5, ColourRGBA(1, 1, 1, 1), 0.5f);
    object_->ApplyPartMaterials(1);
    EXPECT_EQ(Cloth().flags, 0x11u);
    // 77 is a marker: a getter that answers false must leave the caller's variable as it was.
    uint32_t value = 77;
    EXPECT_FALSE(object_->GetPartValue(1, value));
    EXPECT_EQ(value, 77u);
    ColourRGBA colour;
    EXPECT_FALSE(object_->GetPartColour(1, colour));
    float transparency = 0;
    EXPECT_FALSE(object_->GetPartTransparency(1, transparency));
}

// With two parts, 0 and 1 are valid, so 2 is the first number past the end. Setting it must not
// clear materialsCurrent either.
TEST_F(PartMaterials, APartNumberPastThePartsChangesAndReportsNothing) {
    object_->SetPartMaterial(2, 0x5, ColourRGBA(1, 1, 1, 1), 0.5f);
    object_->ApplyPartMaterials(7);
    EXPECT_EQ(object_->materialsCurrent, 1);
    EXPECT_EQ(Cloth().flags, 0x11u);
    uint32_t value = 0;
    EXPECT_FALSE(object_->GetPartValue(2, value));
}

} // namespace
