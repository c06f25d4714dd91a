/*
 * Checks what a decor module makes of its script block and its model. Most tests write a model and
 * a block into the fixture's folder, load the module through the script parser, and then compare
 * its lists of cameras, boxes, triggers, objects and voices, and often the warnings logged on the
 * way. Nodes are matched to script lines by the number in their name, so the names in a model and
 * the numbers in a block must be read together. The shadow strength cases need no files: they give
 * a light directly to a module that was never loaded. The last test seeds the engine's random
 * generator, which loading shares with it.
 */
#include "world/dec_module.h"

#include "collision_fixture.h"
#include "geometry/camera.h"
#include "media/sound_fixture.h"
#include "tools/db_writer.h"
#include "tools/smc_writer.h"
#include "world/colli_obj.h"
#include "world/decor_script.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The orientation is the identity rotation, so the volumes built from these nodes stand unturned.
DbNode Node(const std::string &name) {
    DbNode node;
    node.name = name;
    node.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    return node;
}

DbCamera Camera(const std::string &name) {
    DbCamera camera;
    camera.name = name;
    camera.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    return camera;
}

// Supplies a default model and a loader for one module block. A test that needs other nodes
// overwrites Decor/m1.db before it calls Load.
class DecModuleLoad : public soundtest::SoundFixture {
protected:
    // The model is uneven on purpose: C02 has no zone Z02, Z03 has no camera C03, and there is no
    // collision node, so the tests can see how gaps are handled.
    void SetUp() override {
        SoundFixture::SetUp();
        SetBigFileMode(false);
        tools::DbFile model;
        for (const char *name : {"C01", "C02"})
            model.cameras.push_back({name, 11, Camera(name)});
        for (const char *name : {"P001", "P002", "P003", "T01", "T02", "Z01", "Z03"})
            model.nodes.push_back({name, 11, Node(name)});
        dir_.Put("Decor/m1.db", tools::BuildDbFile(model));
        dir_.Put("Decor/Sound/loop.wav", soundtest::ConstantWav(2205, 1000));
    }

    // Wraps the block as module 1 of interior area 5, writes the script, parses it and loads the
    // module from it. SECTION END is appended directly, so the block must end with a newline.
    // Errors thrown by the module's load pass through to the test. A second call replaces both the
    // script file and script_.
    std::unique_ptr<CDecModule> Load(const std::string &block) {
        dir_.Put("Q001.sdc", "SCRIPT_DECOR\nSECTION ZINTER\n[def, 0]\nID 5\n[mod, 1]\nFILE \"m1\"\n" + block +
                                 "SECTION END\n");
        script_ = std::make_unique<CDecorScript>("Q001.sdc");
        // EXPECT and not ASSERT, because a GoogleTest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(script_->Load());
        auto module =
            std::make_unique<CDecModule>("m1", "Decor\\", 1, DECOR_SECTION_ZINTER, 5, script_.get());
        EXPECT_TRUE(module->Load(nullptr));
        return module;
    }

    // The module is given a plain pointer to the script, so the fixture owns it and keeps it alive
    // after Load returns.
    std::unique_ptr<CDecorScript> script_;
};

// Several lines clash on purpose: PBOX 20 names the polytope already taken by IN 10, TRIG 40 the
// volume already taken by TODEC 30, COLLI 7 a node the model lacks, and BSND 2 a position box that
// no line defines.
const char *const kBlock = "IN 10 1 3\n"
                           "PBOX 20 1 5\n"
                           "PBOX 21 2 0\n"
                           "TODEC 30 1 10 1 1\n"
                           "TRIG 40 1 1\n"
                           "TRIG 41 2 0\n"
                           "COLLI 7 7 1\n"
                           "MASTERVOL 50 80\n"
                           "BSND 1 21 100 100 0 1 \"loop\"\n"
                           "BSND 2 99 100 100 0 1 \"loop\"\n"
                           "BSND 4 21 99 50 2 1 \"loop\"\n"
                           "ASND 3 99 100 0 1 \"loop\"\n"
                           "ZFAR 100\n";

// Follows one block through the whole load. Lines that lack their node or box are dropped with a
// warning, and the rest of the module still loads.
TEST_F(DecModuleLoad, BlockLinesGiveTheNodesTheirRoles) {
    OpenDriver(false);
    auto m = Load(kBlock);

    // Cameras: C01 has its zone, C02 has none and ends inactive.
    auto *c1 = static_cast<GCamera *>(m->cameras.FindById(1));
    auto *c2 = static_cast<GCamera *>(m->cameras.FindById(2));
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_TRUE(c1->IsActive());
    EXPECT_FALSE(c2->IsActive());
    // ZFAR 100 gives 1.7, and the ZFAR 200 of the fuller block below gives 3.4: 0.017 for each
    // unit in the script.
    EXPECT_FLOAT_EQ(c1->view.farSetting, 1.7f);
    // Z03 has no camera: kept, inactive, warned about.
    auto *z3 = static_cast<CTriggerPolytope *>(m->cameraTriggers.FindById(3));
    ASSERT_NE(z3, nullptr);
    EXPECT_FALSE(z3->IsActive());

    // The entry box: id from its line, key = value x 65536 + number.
    ASSERT_EQ(m->entryBoxes.GetCount(), 1);
    EXPECT_EQ(m->entryBoxes.GetHead()->id, 10);
    EXPECT_EQ(m->entryBoxes.GetHead()->key, 3 * 65536 + 1);
    // PBOX 1 names the entry box's polytope: a copy; P003 is not listed and goes.
    ASSERT_EQ(m->positionBoxes.GetCount(), 2);
    CNamedObject *copy = m->positionBoxes.FindById(20);
    ASSERT_NE(copy, nullptr);
    // The two roles need separate objects, since each carries its own id and key: 10 and 196609 as
    // entry box, 20 and 5 as position box.
    EXPECT_NE(copy, m->entryBoxes.GetHead());
    EXPECT_EQ(copy->key, 5);
    EXPECT_NE(m->positionBoxes.FindById(21), nullptr);

    // The exit consumed T01, so TRIG 40 warns; T02 stays a game trigger, inactive.
    ASSERT_EQ(m->exitsToModule.GetCount(), 1);
    auto *exit = static_cast<CExitTrigger *>(m->exitsToModule.GetHead());
    EXPECT_EQ(exit->id, 30);
    EXPECT_EQ(exit->targetBox, 10);
    EXPECT_EQ(exit->link, 1);
    ASSERT_EQ(m->gameTriggers.GetCount(), 1);
    EXPECT_EQ(m->gameTriggers.GetHead()->id, 41);
    // The last number of TRIG 41 is 0, which leaves the trigger in the list but switched off.
    EXPECT_FALSE(static_cast<CTriggerPolytope *>(m->gameTriggers.GetHead())->IsActive());

    // MASTERVOL 50 80: ambient 100 -> 50, box 100 -> 80, box 99 -> 79.
    ASSERT_NE(m->soundBank3D, nullptr);
    // BSND 1 and 4 are counted. BSND 2 was dropped for want of box 99, and the ambient voice 3 is
    // not in this bank although FindVoice finds it.
    EXPECT_EQ(m->soundBank3D->voices.GetCount(), 2);
    EXPECT_EQ(static_cast<CDecorSoundCue *>(m->FindVoice(1)->cue.get())->volume, 80);
    // Scaling cuts the fraction off: 99 x 80 / 100 = 79.2 gives 79, and for the ambient voice
    // below 99 x 50 / 100 = 49.5 gives 49, not 50.
    EXPECT_EQ(static_cast<CDecorSoundCue *>(m->FindVoice(4)->cue.get())->volume, 79);
    EXPECT_EQ(static_cast<CDecorSoundCue *>(m->FindVoice(3)->cue.get())->volume, 49);
    EXPECT_EQ(m->collisionObjects.GetCount(), 0);

    // The whole log is compared, so the order of the warnings counts too: camera zones first, then
    // game triggers, collision objects and sounds. Accented letters are two bytes here (UTF-8),
    // while the exception texts in the tests below hold them as one byte.
    EXPECT_EQ(Boxes(),
              "[Warning] Module m1:\ncam\xC3\xA9ra #3 inexistante, trigger d\xC3\xA9sactiv\xC3\xA9...\n\n"
              "[Warning] Module m1: trigger de jeu #40: polytope T001 inexistant...\n\n"
              "[Warning] Module m1: objet collision #7 inexistant...\n\n"
              "[Warning] Module m1:\nboite pos #99 son #2 inexistante...\n\n");
}

// P002 goes to the entry box, and P001 and P003 remain with their own numbers as ids. Once a block
// has PBOX lines, as in kBlock, an unlisted polytope is dropped instead.
TEST_F(DecModuleLoad, WithoutPboxLinesEveryRemainingBoxStaysUnderItsNumber) {
    auto m = Load("IN 10 2 0\n");
    ASSERT_EQ(m->positionBoxes.GetCount(), 2);
    EXPECT_NE(m->positionBoxes.FindById(1), nullptr);
    EXPECT_NE(m->positionBoxes.FindById(3), nullptr);
    // The key is value x 65536 + polytope number, here 0 x 65536 + 2.
    EXPECT_EQ(m->entryBoxes.GetHead()->key, 2);
}

// A missing entry box stops the load with an exception, unlike the gaps that only log a warning.
// The exception is caught by hand so that its text can be compared.
TEST_F(DecModuleLoad, ABlockWithoutEntryBoxesIsFatal) {
    try {
        Load("PBOX 21 2 0\n");
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        // The literal is split because a hex escape takes in every hex digit that follows: with an
        // e or a d right after it, \xE9 would be read as a longer number. Keep the splits when
        // editing these texts.
        EXPECT_STREQ(e.what(), "Module m1:\naucune boite d'entr\xE9"
                               "e d\xE9"
                               "finie dans le script...\n");
    }
}

// The model has no P009. The message must name both the line's id, 10, and the polytope, whose
// number is padded to three digits.
TEST_F(DecModuleLoad, AnEntryBoxWithoutItsPolytopeIsFatal) {
    try {
        Load("IN 10 9 0\n");
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "Module m1: boite d'entr\xE9"
                               "e #10:\npolytope P009 inexistant...\n");
    }
}

// P002 and P003 stay position boxes 2 and 3, as the block has no PBOX line. OBJF 2 asks for box 9
// and is dropped. ACT 3 has chance 100, so that the random draw made for it does not remove it.
TEST_F(DecModuleLoad, DoorsAndObjectsNeedAPositionBox) {
    auto m = Load("IN 10 1 0\n"
                  "OBJ 1 \"vase\" 2 1\n"
                  "OBJF 2 \"statue\" 9 0\n"
                  "ACT 3 \"rat\" 3 \"prog\" 100\n"
                  "DOOR 4 \"porte\" 2 6 1 0 1\n");
    ASSERT_EQ(m->decorObjects.GetCount(), 1);
    EXPECT_STREQ(m->decorObjects.GetHead()->GetName(), "vase");
    EXPECT_EQ(m->decorObjects.GetHead()->flags, 1);
    EXPECT_EQ(m->fixedObjects.GetCount(), 0);
    ASSERT_EQ(m->activeObjects.GetCount(), 1);
    EXPECT_EQ(static_cast<CActiveObjectDef *>(m->activeObjects.GetHead())->programName, "prog");
    ASSERT_EQ(m->doorDefs.GetCount(), 1);
    auto *door = static_cast<CDoorDef *>(m->doorDefs.GetHead());
    // After the name, the DOOR line gives in order the box, the zone, open at start, locked and
    // the flags: 2 6 1 0 1.
    EXPECT_EQ(door->key, 2);
    EXPECT_EQ(door->zoneId, 6);
    EXPECT_EQ(door->openAtStart, 1);
    EXPECT_EQ(door->locked, 0);
    EXPECT_EQ(door->flags, 1);
    // The camera warning comes from Z03 of the default model and not from a line of this block.
    EXPECT_EQ(Boxes(),
              "[Warning] Module m1:\ncam\xC3\xA9ra #3 inexistante, trigger d\xC3\xA9sactiv\xC3\xA9...\n\n"
              "[Warning] Module m1:\nboite pos #9 objet d\xC3\xA9"
              "cor fixe #2 inexistante...\n\n");
}

// COLLI 3 7 1 makes object 3 from the node whose name ends in 007 and starts it active. COLLI 4 8
// 1 finds no such node and leaves only a warning.
TEST_F(DecModuleLoad, ColliBindsTheCollisionNodeOfItsNumber) {
    tools::DbFile model;
    model.nodes.push_back({"P001", 11, Node("P001")});
    model.meshes.push_back({"COL_wall", 11, collision_fixture::Wall("COL_wall", 5), {}});
    model.nodes.push_back({"COL_wall", 11, collision_fixture::Node("COL_wall", "COL_wall")});
    model.nodes.push_back(
        {"COL_door_007", 11, collision_fixture::Node("COL_door_007", "COL_wall", "COL_wall")});
    // Replaces the default model, and with it Z03, so the log holds nothing but the collision
    // warning.
    dir_.Put("Decor/m1.db", tools::BuildDbFile(model));
    auto m = Load("IN 10 1 0\nCOLLI 3 7 1\nCOLLI 4 8 1\n");
    ASSERT_EQ(m->collisionObjects.GetCount(), 1);
    auto *object = static_cast<CColliObj *>(m->collisionObjects.GetHead());
    EXPECT_EQ(object->id, 3);
    EXPECT_TRUE(object->IsActive());
    EXPECT_EQ(Boxes(), "[Warning] Module m1: objet collision #8 inexistant...\n\n");
    // The object is read again after this call, so the call may only switch objects off and must
    // not delete them.
    m->DeactivateCollisionObjects();
    EXPECT_FALSE(object->IsActive());
}

// Z05_2 hangs on Z05 as its extra volume. Z07_2 finds no Z07 and becomes trigger 7 itself, under
// its full name. Three zone nodes therefore give two triggers.
TEST_F(DecModuleLoad, AnUnderscoredZoneChainsToItsTriggerOrStandsAlone) {
    tools::DbFile model;
    for (const char *name : {"P001", "Z05", "Z05_2", "Z07_2"})
        model.nodes.push_back({name, 11, Node(name)});
    dir_.Put("Decor/m1.db", tools::BuildDbFile(model));
    auto m = Load("IN 10 1 0\n");
    ASSERT_EQ(m->cameraTriggers.GetCount(), 2);
    auto *z5 = static_cast<CTriggerPolytope *>(m->cameraTriggers.FindById(5));
    ASSERT_NE(z5, nullptr);
    ASSERT_NE(z5->extra, nullptr);
    EXPECT_STREQ(z5->extra->GetName(), "Z05_2");
    auto *z7 = static_cast<CTriggerPolytope *>(m->cameraTriggers.FindById(7));
    ASSERT_NE(z7, nullptr);
    EXPECT_STREQ(z7->GetName(), "Z07_2");
}

// Asks for the same point before, during and after the active phase. Without a map the answer is
// "not in shadow", so only the middle phase can return true.
TEST_F(DecModuleLoad, ShadowIsReadFromTheMapOnlyWhileActive) {
    dir_.Put("Decor/m1.smc", tools::BuildSmcFile(16, 8, tools::ShadowBitmap(16, 8, {{12, 2}})));
    auto m = Load("IN 10 1 0\n");
    ASSERT_NE(m->colGroup, nullptr);
    // The bounds are set by hand to 16 by 8 units, the size of the map in cells, which makes both
    // scales 1 and lets cell numbers be worked out directly.
    m->colGroup->mainMinimum = Vec3(-8.0f, -4.0f, 0.0f);
    m->colGroup->mainMaximum = Vec3(8.0f, 4.0f, 0.0f);
    EXPECT_FALSE(m->HasShadowMap());
    EXPECT_FALSE(m->IsInShadow(Vec3(0.0f, 0.0f, 0.0f)));

    m->SetActive(true);
    ASSERT_TRUE(m->HasShadowMap());
    EXPECT_FLOAT_EQ(m->xScale, 1.0f);
    EXPECT_FLOAT_EQ(m->yScale, 1.0f);
    // The origin falls on column 0 + 8 = 8 and row 8 - (0 + 4) = 4, which is not the one lit cell,
    // so it is in shadow.
    EXPECT_TRUE(m->IsInShadow(Vec3(0.0f, 0.0f, 0.0f)));
    // Column 4.5 + 8, row 8 - (1.5 + 4): the lit cell (12, 2).
    EXPECT_FALSE(m->IsInShadow(Vec3(4.5f, 1.5f, 0.0f)));
    // x = 9 lies beyond the maximum of 8, and y = 4.5 on the next line beyond 4. Points outside
    // the map count as lit.
    EXPECT_FALSE(m->IsInShadow(Vec3(9.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(m->IsInShadow(Vec3(0.0f, 4.5f, 0.0f)));

    m->SetActive(false);
    EXPECT_FALSE(m->HasShadowMap());
    EXPECT_FALSE(m->IsInShadow(Vec3(0.0f, 0.0f, 0.0f)));
}

} // namespace

#include <cmath>
#include <ostream>

namespace {

// A light direction whose horizontal part has the given length, leaning down toward +z and +x.
struct ShadowCase {
    // Must lie between 0 and 1, since the test takes the square root of 1 minus its square.
    float horizontal;
    float strength;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShadowCase.
void PrintTo(const ShadowCase &c, std::ostream *out) {
    *out << "horizontal " << c.horizontal << " -> " << c.strength;
}

class ShadowStrength : public ::testing::TestWithParam<ShadowCase> {};

// Builds a light frame whose forward axis is the chosen direction and checks the strength and the
// view derived from it.
TEST_P(ShadowStrength, IsTwiceTheHorizontalPartOfTheLightUpToOne) {
    const ShadowCase c = GetParam();
    // Completes the direction to unit length. For 0.5 it is about 0.866, and the direction becomes
    // (0.3, 0.866, 0.4).
    const float down = std::sqrt(1.0f - c.horizontal * c.horizontal);
    const Vec3 heading = Vec3(0.6f, 0.0f, 0.8f);
    const Vec3 direction = heading * c.horizontal + Vec3(0.0f, down, 0.0f);
    // The rotation taking (0, 0, 1) onto the direction.
    const Vec3 axis(-direction.y, direction.x, 0.0f);
    // The axis is the cross product of (0, 0, 1) and the direction, so its length is zero only for
    // a direction along z. The fixed heading keeps z at 0.8 or less, so the division below has a
    // divisor. For 0.5 the length is about 0.917.
    const float axisLength = std::sqrt(axis.LengthSquared());
    const float angle = std::acos(direction.z);
    CFrame3D light;
    light.SetOrientation(CFrame3D::WorldFrame(),
                         Quaternion::FromAxisAngle(axis * (1.0f / axisLength), angle));

    // The script is null and Load is never called, so the result must come from the light alone.
    CDecModule module("m1", "Decor\\", 1, DECOR_SECTION_ZINTER, 5, nullptr);
    module.SetupShadowLight(light);
    EXPECT_EQ(module.hasShadowLight, 1);
    EXPECT_NEAR(module.shadowStrength, c.strength, 1e-5f);
    // The view is a rotation that looks along the light's heading, upright.
    Quaternion view;
    module.shadowViewFrame.GetOrientation(view, CFrame3D::WorldFrame());
    EXPECT_NEAR(view.x * view.x + view.y * view.y + view.z * view.z + view.w * view.w, 1.0f, 1e-5f);
    const Vec3 forward = Quaternion::Rotate(view, Vec3(0.0f, 0.0f, 1.0f));
    // The heading comes back with its full length whatever the light's slope. As 0.36 + 0.64 is
    // already 1, the view has no vertical tilt.
    EXPECT_NEAR(forward.x, 0.6f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.8f, 1e-5f);
    // World y grows downward here, the light's downward part being positive, so the view's y axis
    // must come out as -y, which is up.
    EXPECT_NEAR(Quaternion::Rotate(view, Vec3(0.0f, 1.0f, 0.0f)).y, -1.0f, 1e-5f);
}

// 0.49 and 0.5 stand on either side of the limit: twice 0.49 is 0.98, twice 0.5 is exactly 1, and
// 0.9 would give 1.8 but is held at 1.
INSTANTIATE_TEST_SUITE_P(Lights, ShadowStrength,
                         ::testing::Values(ShadowCase{0.1f, 0.2f}, ShadowCase{0.25f, 0.5f},
                                           ShadowCase{0.49f, 0.98f}, ShadowCase{0.5f, 1.0f},
                                           ShadowCase{0.9f, 1.0f}));

} // namespace

namespace {

DbLight Light(const std::string &name) {
    DbLight light;
    light.name = name;
    return light;
}

// A model with a node for every role a block line can give.
tools::DbFile EveryRoleModel() {
    // An exit uses up its volume, so each of the five trigger lines gets its own, T01 to T05. Both
    // cameras have a zone and the collision node has number 7, so the block below loads without a
    // warning.
    tools::DbFile model;
    for (const char *name : {"C01", "C02"})
        model.cameras.push_back({name, 11, Camera(name)});
    for (const char *name : {"L01", "L02", "L03"})
        model.lights.push_back({name, 11, Light(name)});
    for (const char *name : {"P001", "P002", "P003", "T01", "T02", "T03", "T04", "T05", "Z01", "Z02"})
        model.nodes.push_back({name, 11, Node(name)});
    model.meshes.push_back({"COL_wall", 11, collision_fixture::Wall("COL_wall", 5), {}});
    model.nodes.push_back({"COL_wall", 11, collision_fixture::Node("COL_wall", "COL_wall")});
    model.nodes.push_back(
        {"COL_door_007", 11, collision_fixture::Node("COL_door_007", "COL_wall", "COL_wall")});
    return model;
}

// Ids differ from node numbers, so a mix-up of the two shows. Each distance or box sound line has
// a plain form and an _E form, and the driver's mode decides which of the two takes effect.
const char *const kEveryKeyword = "IN 10 1 3\n"
                                  "PBOX 20 2 5\n"
                                  "PBOX 21 3 0\n"
                                  "CAM 40 2 1\n"
                                  "ALIGHT 1 3\n"
                                  "LIGHT 30 1 0\n"
                                  "SLIGHT 31 2\n"
                                  "TODEC 50 1 10 1 1\n"
                                  "TOZI 51 2 7 11 0\n"
                                  "BACK 52 3 12 1\n"
                                  "TELEP 53 4 20 1\n"
                                  "TRIG 54 5 1\n"
                                  "COLLI 60 7 1\n"
                                  "OBJ 70 \"vase\" 20 1\n"
                                  "OBJF 71 \"statue\" 21 0\n"
                                  "ACT 72 \"rat\" 20 \"prog\" 100\n"
                                  "DOOR 73 \"porte\" 21 54 0 1 0\n"
                                  "ZFAR 200\n"
                                  "AENV 3\n"
                                  "DOORANGLE 60\n"
                                  "SNDDIST 100 3200\n"
                                  "SNDDIST_E 100 9600\n"
                                  "ROLLOFF 20\n"
                                  "MASTERVOL 50 80\n"
                                  "BSND 1 20 100 100 0 1 \"loop\"\n"
                                  "BSNDD 2 21 99 100 0 1 \"loop\" 50 6400\n"
                                  "BSND_E 4 20 100 100 0 1 \"loop\"\n"
                                  "BSNDD_E 5 21 100 100 0 1 \"loop\" 50 12800\n"
                                  "ASND 3 100 100 0 1 \"loop\"\n";

// Opens the driver in the mode that takes the plain sound lines. The empty log shows that each
// line found what it names.
TEST_F(DecModuleLoad, EveryKeywordOfTheBlockGivesItsRecord) {
    dir_.Put("Decor/m1.db", tools::BuildDbFile(EveryRoleModel()));
    OpenDriver(true);
    auto m = Load(kEveryKeyword);
    EXPECT_EQ(Boxes(), "");

    // Cameras and their zones, the far plane, the action camera.
    for (int32_t id : {1, 2}) {
        auto *camera = static_cast<GCamera *>(m->cameras.FindById(id));
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->IsActive());
        EXPECT_FLOAT_EQ(camera->view.farSetting, 3.4f);
    }
    ASSERT_EQ(m->actionCameras.GetCount(), 1);
    EXPECT_EQ(m->actionCameras.GetHead()->id, 40);
    EXPECT_EQ(m->actionCameras.GetHead()->key, 2);
    EXPECT_EQ(m->actionCameras.GetHead()->flags, 1);

    // Lamps: L03 is the ambient lamp, L01 lamp 30, L02 map lamp 31.
    ASSERT_NE(m->ambientLamp, nullptr);
    // The second number of ALIGHT picks the lamp, here 3 for L03. That lamp is not counted among
    // the ordinary lamps checked next.
    EXPECT_STREQ(m->ambientLamp->GetName(), "L03");
    ASSERT_EQ(m->lamps.GetCount(), 1);
    EXPECT_EQ(m->lamps.GetHead()->id, 30);
    EXPECT_EQ(m->lamps.GetHead()->key, 1);
    ASSERT_EQ(m->mapLamps.GetCount(), 1);
    EXPECT_EQ(m->mapLamps.GetHead()->id, 31);
    // Both pointers must lead to the module's own lists and not to copies or to lists held
    // elsewhere.
    EXPECT_EQ(m->lampList, &m->lamps);
    EXPECT_EQ(m->mapLampList, &m->mapLamps);

    // Boxes.
    ASSERT_EQ(m->entryBoxes.GetCount(), 1);
    EXPECT_EQ(m->entryBoxes.GetHead()->key, 3 * 65536 + 1);
    ASSERT_EQ(m->positionBoxes.GetCount(), 2);
    EXPECT_EQ(m->positionBoxes.FindById(20)->key, 5);
    EXPECT_EQ(m->positionBoxes.FindById(21)->key, 0);

    // Exits, teleport and game trigger, each from its own volume.
    auto exitOf = [](CObjList &list) {
        EXPECT_EQ(list.GetCount(), 1);
        return static_cast<CExitTrigger *>(list.GetHead());
    };
    CExitTrigger *toModule = exitOf(m->exitsToModule);
    EXPECT_EQ(toModule->id, 50);
    EXPECT_EQ(toModule->targetBox, 10);
    EXPECT_EQ(toModule->link, 1);
    EXPECT_TRUE(toModule->IsActive());
    CExitTrigger *toArea = exitOf(m->exitsToArea);
    EXPECT_EQ(toArea->id, 51);
    EXPECT_EQ(toArea->targetArea, 7);
    EXPECT_EQ(toArea->targetBox, 11);
    // TOZI 51 ends in 0, so the exit is in its list but inactive.
    EXPECT_FALSE(toArea->IsActive());
    CExitTrigger *back = exitOf(m->backToLandscape);
    EXPECT_EQ(back->id, 52);
    EXPECT_EQ(back->targetBox, 12);
    CExitTrigger *teleport = exitOf(m->teleports);
    EXPECT_EQ(teleport->id, 53);
    // 20 is the id of a position box, whereas the exit to a module above has 10, the id of an
    // entry box.
    EXPECT_EQ(teleport->targetBox, 20);
    ASSERT_EQ(m->gameTriggers.GetCount(), 1);
    EXPECT_EQ(m->gameTriggers.GetHead()->id, 54);

    ASSERT_EQ(m->collisionObjects.GetCount(), 1);
    EXPECT_EQ(m->collisionObjects.GetHead()->id, 60);

    // Objects and the door.
    ASSERT_EQ(m->decorObjects.GetCount(), 1);
    // The key is the position box id from the line, 20, and not the number of the polytope behind
    // it, 2.
    EXPECT_EQ(m->decorObjects.GetHead()->key, 20);
    ASSERT_EQ(m->fixedObjects.GetCount(), 1);
    EXPECT_STREQ(m->fixedObjects.GetHead()->GetName(), "statue");
    ASSERT_EQ(m->activeObjects.GetCount(), 1);
    EXPECT_EQ(static_cast<CActiveObjectDef *>(m->activeObjects.GetHead())->chance, 100);
    ASSERT_EQ(m->doorDefs.GetCount(), 1);
    auto *door = static_cast<CDoorDef *>(m->doorDefs.GetHead());
    // 54 is the id of this block's TRIG line and not its volume number, 5.
    EXPECT_EQ(door->zoneId, 54);
    EXPECT_EQ(door->locked, 1);
    EXPECT_EQ(door->openAtStart, 0);

    // Sounds: rolloff, scales, the hardware lines only.
    EXPECT_FLOAT_EQ(m->rolloff, 2.0f);
    EXPECT_EQ(m->FindVoice(4), nullptr);
    EXPECT_EQ(m->FindVoice(5), nullptr);
    auto *box = dynamic_cast<CSndVoice3D *>(m->FindVoice(1));
    auto *far = dynamic_cast<CSndVoice3D *>(m->FindVoice(2));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(box->record, nullptr);
    // The distance follows the larger script number: SNDDIST 100 3200 gives 1, and BSNDD's own
    // pair 50 6400 takes its place for that voice and gives 2.
    EXPECT_FLOAT_EQ(box->record->params.minDistance, 1.0f);
    EXPECT_FLOAT_EQ(far->record->params.minDistance, 2.0f);
    EXPECT_EQ(static_cast<CDecorSoundCue *>(box->cue.get())->volume, 80);
    EXPECT_EQ(static_cast<CDecorSoundCue *>(far->cue.get())->volume, 79);
    EXPECT_EQ(static_cast<CDecorSoundCue *>(m->FindVoice(3)->cue.get())->volume, 50);
}

// Loads the same block with the driver in the other mode. Voices 1 and 2 must be absent and 4 and
// 5 present, the reverse of the test above, and ROLLOFF 20 must leave the rolloff at 1.
TEST_F(DecModuleLoad, EmulatedThreeDimensionalSoundTakesTheEmulatedLines) {
    dir_.Put("Decor/m1.db", tools::BuildDbFile(EveryRoleModel()));
    OpenDriver(true, 0);
    auto m = Load(kEveryKeyword);
    EXPECT_FLOAT_EQ(m->rolloff, 1.0f);
    EXPECT_EQ(m->FindVoice(1), nullptr);
    EXPECT_EQ(m->FindVoice(2), nullptr);
    auto *box = dynamic_cast<CSndVoice3D *>(m->FindVoice(4));
    auto *far = dynamic_cast<CSndVoice3D *>(m->FindVoice(5));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_NE(box->record, nullptr);
    // SNDDIST_E 100 9600 gives 3, and the pair 50 12800 of BSNDD_E gives 4, the same ratio of 3200
    // to 1 as in the other mode.
    EXPECT_FLOAT_EQ(box->record->params.minDistance, 3.0f);
    EXPECT_FLOAT_EQ(far->record->params.minDistance, 4.0f);
    float minimum = 0.0f, maximum = 0.0f;
    ASSERT_TRUE(m->GetSoundDistances(minimum, maximum));
    // Script distances are in hundredths: 9600 gives 96.
    EXPECT_FLOAT_EQ(maximum, 96.0f);
}

} // namespace

#include "framework/random.h"

namespace {

// The draw that the next ACT line of a load will make from the generator seeded with 1000, in
// percent as loading rounds it.
int32_t DrawAfterSeed1000() {
    // Repeats the load's own arithmetic, in which the cast cuts the fraction off, so the two must
    // change together. It also uses up one number, so the generator has to be seeded again before
    // a load is to meet the same draw.
    EngineSrand(1000);
    return static_cast<int32_t>(static_cast<float>(EngineRand()) / 32767.0f * 100.0f);
}

// Tests the limit from both sides: a chance one below the draw drops the object, a chance equal to
// it keeps it. The draw must be above 0, or chance 0 would be kept and draw - 1 would be negative.
TEST_F(DecModuleLoad, AnActiveObjectIsKeptOnlyWhenItsChanceReachesTheDraw) {
    const int32_t draw = DrawAfterSeed1000();
    ASSERT_GT(draw, 0);
    for (const auto &[chance, kept] :
         {std::pair<int32_t, int32_t>{0, 0}, {draw - 1, 0}, {draw, 1}, {100, 1}}) {
        // Seeded on each pass, so that every load makes the draw computed above. This holds only
        // while the load takes no other number before the ACT line's.
        EngineSrand(1000);
        auto m = Load("IN 10 1 0\nACT 3 \"rat\" 2 \"prog\" " + std::to_string(chance) + "\n");
        EXPECT_EQ(m->activeObjects.GetCount(), kept) << "chance " << chance;
    }
}

} // namespace
