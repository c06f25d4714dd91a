/*
 * Checks how an area builds its modules from a decor script and from model files, and how it then
 * selects, searches, saves and restores them. The fixture writes both kinds of input into a
 * temporary data root and sends message boxes to a log there, so that warnings can be compared as
 * text. Most tests write the script, then the models, then construct the area with the id given in
 * the script's [def, 0] block, and call LoadModules before asking anything of a module. The later
 * fixture adds trigger volumes, which are probed with frames placed inside and outside them.
 */
#include "world/dec_area.h"

#include "framework/data_roots.h"
#include "geometry/camera.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "tools/db_writer.h"
#include "world/dec_module.h"
#include "world/decor_script.h"
#include "world/polytope.h"

#include "support/test_support.h"
#include "tests/support/decor_fixture.h"
#include "tests/support/save_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// The type is free text stored in typeName. The waypoint test puts the name of another node there,
// and that becomes a link between the two.
DbNode Node(const std::string &name, Vec3 position, const std::string &type) {
    DbNode node;
    node.name = name;
    node.typeName = type;
    node.position = position;
    return node;
}

DbLight Light(const std::string &name) {
    DbLight light;
    light.name = name;
    light.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    return light;
}

DbCamera Camera(const std::string &name) {
    DbCamera camera;
    camera.name = name;
    camera.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    return camera;
}

// Holds the folder and the script that the areas under test read. The sound flags and the data
// roots are globals, so SetUp puts them into a known state before each test.
class DecAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test_support::UniqueTempDir("tbo_decarea");
        fs::create_directories(dir_ / "Decor");
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((dir_.string() + "/").c_str());
        SoundIsOpen = 0;
        Sound3DSoftware = 0;
        host::SetBoxLog((dir_ / "boxes.log").string());
    }
    // The log and the data root both refer to paths in the folder, so they are reset before it is
    // deleted.
    void TearDown() override {
        host::SetBoxLog("");
        ClearDataRoots();
        fs::remove_all(dir_);
    }
    // The script is written at the data root and opened by its bare name, as the models are found
    // under Decor. A failed ASSERT here returns from this helper only, and the calling test
    // carries on.
    void PutScript(const std::string &text) {
        std::ofstream(dir_ / "Q001.sdc", std::ios::binary) << text;
        script_ = std::make_unique<CDecorScript>("Q001.sdc");
        ASSERT_TRUE(script_->Load());
    }
    void PutModel(const std::string &name, const tools::DbFile &file) {
        ASSERT_TRUE(test_support::PutDecorModel(dir_.string(), name, file));
    }
    // The smallest model used here, with one camera and one node. Tests add lights, meshes or
    // trigger nodes to the returned copy.
    static tools::DbFile PlainModel() {
        tools::DbFile file;
        file.cameras.push_back({"C01", 11, Camera("C01")});
        file.nodes.push_back({"P001", 11, Node("P001", Vec3(0, 0, 0), "")});
        return file;
    }
    // Reads the whole log as raw bytes. If no box was ever logged and the file does not exist, the
    // result is an empty string.
    std::string Boxes() const {
        std::ifstream in(dir_ / "boxes.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    // Areas and modules are given this object as a raw pointer, so it has to outlive them. Calling
    // PutScript again replaces it and would leave an existing area with a dangling pointer.
    std::unique_ptr<CDecorScript> script_;
};

// The number in each [mod, n] heading becomes the module's id. All three modules have an entry box
// with id 1, so a search by that id must also say which module it means, or take the first one
// found.
const char *const kThreeModules = "SCRIPT_DECOR\n"
                                  "SECTION ZINTER\n"
                                  "[def, 0]\n"
                                  "ID 5\n"
                                  "[def, 1]\n"
                                  "NAME \"Cave\"\n"
                                  "PARENT 7\n"
                                  "[mod, 1]\n"
                                  "FILE \"m1\"\n"
                                  "IN 1 1 0\n"
                                  "[mod, 2]\n"
                                  "FILE \"m2\"\n"
                                  "IN 1 1 0\n"
                                  "[mod, 3]\n"
                                  "FILE \"m3\"\n"
                                  "IN 1 1 0\n"
                                  "SECTION END\n";

// Only m2 is missing. Because m3 could be loaded, a count of one shows that loading ends at the
// gap and does not skip over it.
TEST_F(DecAreaTest, LoadingStopsAtTheFirstMissingModuleFile) {
    PutScript(kThreeModules);
    PutModel("m1", PlainModel());
    PutModel("m3", PlainModel());
    DecArea area(5, script_.get(), "Decor\\", false);
    EXPECT_STREQ(area.GetName(), "Cave");
    EXPECT_FALSE(area.IsLandscape());
    EXPECT_FALSE(area.LoadModules());
    ASSERT_EQ(area.modules.GetCount(), 1);
    EXPECT_STREQ(area.modules.GetHead()->GetName(), "m1");
    EXPECT_EQ(area.firstModuleBlock, 1);
    // The parent comes from the script's [def, 1] block, so it can be read although loading
    // failed.
    int32_t parent = 0;
    EXPECT_TRUE(area.GetParent(parent));
    EXPECT_EQ(parent, 7);
}

TEST_F(DecAreaTest, SelectionActivatesOnceAfterTheNewFlagAndSwitchesModules) {
    PutScript(kThreeModules);
    PutModel("m1", PlainModel());
    PutModel("m2", PlainModel());
    PutModel("m3", PlainModel());
    DecArea area(5, script_.get(), "Decor\\", false);
    ASSERT_TRUE(area.LoadModules());
    ASSERT_EQ(area.modules.GetCount(), 3);

    // The flag is still set after loading, so this first selection activates the module and clears
    // the flag.
    CDecModule *first = area.FindModule(1);
    area.SelectModule(1, false);
    EXPECT_TRUE(first->IsActive());
    EXPECT_EQ(area.newFlag, 0);
    // Already current without the flag: nothing, not even a reactivation.
    first->SetActive(false);
    area.SelectModule(1, false);
    EXPECT_FALSE(first->IsActive());
    first->SetActive(true);

    area.SelectModule(3, false);
    EXPECT_EQ(area.CurrentModule()->id, 3);
    EXPECT_TRUE(area.CurrentModule()->IsActive());
    EXPECT_FALSE(first->IsActive());
    // An id of -1 stands for the current module, while an id that no module has gives null.
    EXPECT_EQ(area.FindModule(-1), area.CurrentModule());
    EXPECT_EQ(area.FindModule(9), nullptr);

    // Forcing makes the current module active again.
    area.CurrentModule()->SetActive(false);
    area.SelectModule(3, true);
    EXPECT_TRUE(area.CurrentModule()->IsActive());
}

TEST_F(DecAreaTest, CameraSetsCopyEachModulesCameras) {
    PutScript(kThreeModules);
    PutModel("m1", PlainModel());
    PutModel("m2", PlainModel());
    PutModel("m3", PlainModel());
    DecArea area(5, script_.get(), "Decor\\", false);
    ASSERT_TRUE(area.LoadModules());
    // The caller owns the returned list, so it goes into a unique_ptr.
    std::unique_ptr<CObjList> sets(area.BuildCameraSets());
    ASSERT_EQ(sets->GetCount(), 3);
    auto *set = static_cast<CCameraSet *>(sets->GetHead());
    EXPECT_STREQ(set->GetName(), "m1");
    EXPECT_EQ(set->id, 1);
    ASSERT_EQ(set->cameras.GetCount(), 1);
    // The pointers must differ: the set holds its own camera objects, and not those of the module.
    EXPECT_NE(set->cameras.GetHead(), area.FindModule(1)->cameras.GetHead());
}

TEST_F(DecAreaTest, ModuleNodesGiveCamerasLampsAndWaypoints) {
    PutScript("SCRIPT_DECOR\n"
              "SECTION LAND\n"
              "[def, 0]\n"
              "ID 2\n"
              "[def, 1]\n"
              "NAME \"Lande\"\n"
              "[mod, 4]\n"
              "FILE \"ab12\"\n"
              "IN 1 1 0\n"
              "ALIGHT 1 7\n"
              "LIGHT 20 1 0\n"
              "LIGHT 21 2 0\n"
              "SLIGHT 30 2\n"
              "MASTERVOL 50 80\n"
              "ROLLOFF 25\n"
              "ZFAR 1000\n"
              "SECTION END\n");
    tools::DbFile file;
    // Only C01 is taken as a camera. C1x and C012 are there to be rejected, which is why the
    // module is expected to hold exactly one.
    for (const char *name : {"C01", "C1x", "C012"})
        file.cameras.push_back({name, 11, Camera(name)});
    // Both spellings of ombre count as shadow lights, which causes the first warning expected
    // below. L03 is in the model but no script line names it, so it must not appear among the
    // lamps.
    for (const char *name : {"L01", "L02", "L03", "ombre", "OMBRE"})
        file.lights.push_back({name, 11, Light(name)});
    file.nodes.push_back({"P001", 11, Node("P001", Vec3(0, 0, 0), "")});
    // The two waypoints name each other and lie (0, 4, 3) apart, so the link is sqrt(16 + 9) = 5
    // long.
    file.nodes.push_back({"PP_001", 11, Node("PP_001", Vec3(0, 0, 0), "PP_002")});
    file.nodes.push_back({"PP_002", 11, Node("PP_002", Vec3(0, 4, 3), "PP_001")});
    PutModel("ab12", file);

    DecLandArea area(2, script_.get(), "Decor\\", true);
    EXPECT_STREQ(area.GetName(), "Lande");
    EXPECT_TRUE(area.IsLandscape());
    ASSERT_TRUE(area.LoadModules());
    CDecModule *m = area.FindModule(4);
    ASSERT_NE(m, nullptr);

    ASSERT_EQ(m->cameras.GetCount(), 1);
    EXPECT_STREQ(m->cameras.GetHead()->GetName(), "C01");
    EXPECT_FLOAT_EQ(static_cast<GCamera *>(m->cameras.GetHead())->view.farSetting, 17.0f);

    // Light 2 is named by LIGHT and SLIGHT: it stays a lamp, and the SLIGHT line warns.
    ASSERT_EQ(m->lamps.GetCount(), 2);
    // LIGHT 20 1 0 gives the lamp id 20 and ties it to light 1 of the model, which is L01.
    EXPECT_EQ(m->lamps.GetHead()->id, 20);
    EXPECT_EQ(m->lamps.GetHead()->key, 1);
    EXPECT_EQ(m->mapLamps.GetCount(), 0);
    // ALIGHT asks for light 7, which the model lacks. That only warns, and the module still has an
    // ambient lamp under its usual name.
    ASSERT_NE(m->ambientLamp, nullptr);
    EXPECT_STREQ(m->ambientLamp->GetName(), "Ambient");
    EXPECT_EQ(m->hasShadowLight, 1);
    EXPECT_EQ(m->volumeScale2D, 50);
    EXPECT_EQ(m->volumeScale3D, 80);
    // The script gives the rolloff in tenths, so 25 becomes 2.5.
    EXPECT_FLOAT_EQ(m->rolloff, 2.5f);
    float rolloff = 0.0f;
    EXPECT_TRUE(area.GetRolloff(rolloff));

    // Waypoints are stored under the lower-case node name followed by the module's file name,
    // which keeps equal node names in different modules apart.
    const CWaypoint *w = area.waypoints.FindWaypoint("pp_001_ab12");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->links.at("pp_002_ab12"), 5.0f);

    // The order matters as well as the text: the model's own warning comes first, then the ambient
    // lamp, then the map lamp. The literal is split after \xA9 because the following e is a
    // hexadecimal digit and would be read as part of the escape.
    EXPECT_EQ(Boxes(), "[Warning] Decor\\ab12.db:\nplusieurs lights d'ombre port\xC3\xA9"
                       "e...\n"
                       "[Warning] Module ab12: lampe #7 (ambient) inexistante...\n\n"
                       "[Warning] Module ab12: lampe map #2 inexistante...\n\n");
}

TEST_F(DecAreaTest, AModuleWithoutItsBlockIsFatal) {
    PutScript(kThreeModules);
    PutModel("m1", PlainModel());
    // Block 1 exists in section 5 only.
    CDecModule module("m1", "Decor\\", 1, DECOR_SECTION_ZINTER, 6, script_.get());
    // The exception is caught by hand because its text is checked too.
    try {
        module.Load(nullptr);
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        // The accented letter is the single byte E9 here, whereas the box log holds it as the
        // UTF-8 pair C3 A9. The literal is split because the f that follows is also a hexadecimal
        // digit.
        EXPECT_STREQ(e.what(), "Module m1:\npas de d\xE9"
                               "finition dans le script...\n");
    }
}

} // namespace

namespace {

// TOLAND 1 3 10 1 reads as trigger 1, leading to area 3 and box 10, active at the start. The
// second line ends in 0 and so gives an inactive trigger.
const char *const kLandscape = "SCRIPT_DECOR\n"
                               "SECTION LAND\n"
                               "[def, 0]\n"
                               "ID 2\n"
                               "[def, 1]\n"
                               "NAME \"Lande\"\n"
                               "TOLAND 1 3 10 1\n"
                               "TOLAND 2 4 11 0\n"
                               "[mod, 1]\n"
                               "FILE \"m1\"\n"
                               "IN 1 1 0\n"
                               "[mod, 2]\n"
                               "FILE \"m2\"\n"
                               "IN 1 1 0\n"
                               "SECTION END\n";

TEST_F(DecAreaTest, ALandscapeBuildsItsVirtualTriggersAfterItsModules) {
    PutScript(kLandscape);
    PutModel("m1", PlainModel());
    PutModel("m2", PlainModel());
    DecLandArea area(2, script_.get(), "Decor\\", false);
    ASSERT_TRUE(area.LoadModules());
    ASSERT_EQ(area.virtualTriggers.GetCount(), 2);
    // The lookup returns a base pointer and the cast is unchecked, so it relies on virtual
    // triggers being exit triggers.
    auto *first = static_cast<CExitTrigger *>(area.FindVirtualTrigger(1));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "VirtTrig");
    EXPECT_EQ(first->targetArea, 3);
    EXPECT_EQ(first->targetBox, 10);
    EXPECT_TRUE(area.IsVirtualTriggerActive(1));
    EXPECT_FALSE(area.IsVirtualTriggerActive(2));
}

TEST_F(DecAreaTest, ALandscapeWhoseSecondModuleFailsHasNoVirtualTriggers) {
    PutScript(kLandscape);
    PutModel("m1", PlainModel());
    DecLandArea area(2, script_.get(), "Decor\\", false);
    EXPECT_FALSE(area.LoadModules());
    // The module loaded before the failure stays in the list. The triggers are made only once
    // every module has loaded, so there are none, although the script defines two.
    EXPECT_EQ(area.modules.GetCount(), 1);
    EXPECT_EQ(area.virtualTriggers.GetCount(), 0);
    EXPECT_EQ(area.FindVirtualTrigger(1), nullptr);
}

TEST_F(DecAreaTest, SearchesByIdWalkEveryModuleOrOnlyTheOneNamed) {
    PutScript(kThreeModules);
    PutModel("m1", PlainModel());
    PutModel("m2", PlainModel());
    PutModel("m3", PlainModel());
    DecArea area(5, script_.get(), "Decor\\", false);
    ASSERT_TRUE(area.LoadModules());
    // With -1 as the module all of them are searched in order, so the box with id 1 found first is
    // the one in m1.
    CNamedObject *box = area.FindById(DecList::EntryBoxes, 1, -1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box, area.FindModule(1)->entryBoxes.GetHead());
    EXPECT_EQ(area.FindById(DecList::EntryBoxes, 1, 3), area.FindModule(3)->entryBoxes.GetHead());
    // A module that does not exist gives null, without falling back to the others.
    EXPECT_EQ(area.FindById(DecList::EntryBoxes, 1, 9), nullptr);
    EXPECT_EQ(area.FirstOf(DecList::EntryBoxes, 2), area.FindModule(2)->entryBoxes.GetHead());
    // No module here has a teleport, so there is nothing to switch and the call reports false. A
    // plain area likewise answers false for a virtual trigger.
    EXPECT_FALSE(area.SetActiveById(DecList::Teleports, 1, false));
    EXPECT_FALSE(area.IsVirtualTriggerActive(1));
}

} // namespace

namespace {

// The first area is saved with module 3 current, and the second is put on module 1, so that the
// first restore has to change module and the second does not.
TEST_F(DecAreaTest, TheAreaRecordRestoresItsCurrentModuleAndLeavesTheNewFlagSet) {
    PutScript(kThreeModules);
    for (const char *name : {"m1", "m2", "m3"})
        PutModel(name, PlainModel());
    fs::create_directories(dir_ / "Saves" / "USER00");

    DecArea saved(5, script_.get(), "Decor\\", false);
    ASSERT_TRUE(saved.LoadModules());
    saved.SelectModule(3, false);
    ASSERT_TRUE(test_support::BeginGameSave(7));
    SaveWriteSection("Dec");
    EXPECT_TRUE(saved.Save());
    ASSERT_TRUE(CloseSaveArchive());

    DecArea restored(5, script_.get(), "Decor\\", false);
    ASSERT_TRUE(restored.LoadModules());
    restored.SelectModule(1, false);
    CStr className;
    uint32_t id = 0;
    // Opening the object reads its class name and id, and Restore then reads the rest of the
    // record. The header must therefore be consumed first, here and again before the second
    // restore.
    ASSERT_TRUE(test_support::OpenGameSaveObject(7, "Dec", true, className, id));
    EXPECT_STREQ(className.Text(), "DecArea");
    EXPECT_EQ(id, 5u);
    EXPECT_TRUE(restored.Restore());
    // Mod differed from the current module: selecting it used and cleared the new flag.
    EXPECT_EQ(restored.CurrentModule()->id, 3);
    EXPECT_TRUE(restored.CurrentModule()->IsActive());
    EXPECT_EQ(restored.newFlag, 0);

    // Restoring onto the module that is already current leaves the flag for the next selection.
    ASSERT_TRUE(SaveSeekSection("Dec", false));
    ASSERT_TRUE(SaveNextObject(true, className, id));
    EXPECT_TRUE(restored.Restore());
    EXPECT_EQ(restored.newFlag, 1);
    CloseCurrentSave();
}

} // namespace

namespace {

TEST_F(DecAreaTest, PerModuleValuesComeFromTheFirstModuleByDefault) {
    PutScript("SCRIPT_DECOR\n"
              "SECTION ZINTER\n"
              "[def, 0]\n"
              "ID 5\n"
              "[mod, 1]\n"
              "FILE \"m1\"\n"
              "IN 1 1 0\n"
              "LIGHT 20 1 0\n"
              "LIGHT 21 2 0\n"
              "LIGHT 22 3 0\n"
              "AENV 4\n"
              "DOORANGLE 60\n"
              "SECTION END\n");
    tools::DbFile file = PlainModel();
    for (const char *name : {"L01", "L02", "L03"})
        file.lights.push_back({name, 11, Light(name)});
    PutModel("m1", file);
    DecArea area(5, script_.get(), "Decor\\", false);
    ASSERT_TRUE(area.LoadModules());
    // Nothing has been selected yet, so -1 resolves to the first module. Module 2 does not exist,
    // and its environment reads as 0.
    EXPECT_EQ(area.GetSoundEnvironment(-1), 4);
    EXPECT_EQ(area.GetSoundEnvironment(2), 0);
    uint32_t angle = 0;
    EXPECT_TRUE(area.GetDoorAngle(-1, angle));
    EXPECT_EQ(angle, 60u);
    // The script has no ALIGHT line, yet the module has an ambient lamp.
    EXPECT_STREQ(area.GetAmbientLamp(-1)->GetName(), "Ambient");

    // The walk skips inactive lamps and stops at the end.
    static_cast<CSceneNode *>(area.FindModule(1)->lamps.FindById(21))->SetActive(0);
    // FirstLamp starts a walk whose position the area remembers, and NextLamp continues it. With
    // lamp 21 switched off, the walk goes from 20 to 22 and then ends with null.
    CNamedObject *lamp = area.FirstLamp(-1, false);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->id, 20);
    lamp = area.NextLamp(-1, false);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->id, 22);
    EXPECT_EQ(area.NextLamp(-1, false), nullptr);
    EXPECT_EQ(area.FirstLamp(-1, true), nullptr);
}

} // namespace

namespace {

// The eight corners of a box around the origin: a trigger node's mesh, from which loading builds
// the volume's planes.
DbMeshNode Corners(const std::string &name, const Vec3 &half) {
    DbMeshNode mesh;
    mesh.name = name;
    // The low three bits of i choose the sign on x, y and z. For example, i = 5 is binary 101 and
    // gives (+x, -y, +z).
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back(
            Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z));
    // The count is a separate field and has to match the vertices pushed above.
    mesh.vertexCount = 8;
    return mesh;
}

// The digits in the node's name tie it to the script: TRIG 6 2 0 refers to node T02.
DbNode TriggerNode(const std::string &name, const std::string &mesh, Vec3 position,
                   Quaternion orientation = Quaternion()) {
    DbNode node = Node(name, position, "");
    node.meshName = mesh;
    node.orientation = orientation;
    return node;
}

// The angle is pi / 4, or 45 degrees, about the y axis.
const Quaternion kEighthTurn = Quaternion::FromAxisAngle(Vec3(0.0f, 1.0f, 0.0f), 0.785398163f);

// Two modules whose triggers differ in place, shape, state and list, so that each test can vary
// one of these at a time.
class DecAreaTriggers : public DecAreaTest {
protected:
    void SetUp() override {
        // The base has to run first, since it creates the folder and registers the data root that
        // PutScript uses.
        DecAreaTest::SetUp();
        // TRIG 5 1 1 gives game trigger 5 the volume of T01 and makes it active, while the final 0
        // leaves trigger 6 inactive. TODEC 8 makes T03 an exit to another module, which is kept in
        // a list of its own.
        PutScript("SCRIPT_DECOR\n"
                  "SECTION ZINTER\n"
                  "[def, 0]\n"
                  "ID 5\n"
                  "[mod, 1]\n"
                  "FILE \"m1\"\n"
                  "IN 1 1 0\n"
                  "TODEC 8 3 1 0 1\n"
                  "TRIG 5 1 1\n"
                  "TRIG 6 2 0\n"
                  "TRIG 10 4 1\n"
                  "[mod, 2]\n"
                  "FILE \"m2\"\n"
                  "IN 1 1 0\n"
                  "TRIG 9 1 1\n"
                  "SECTION END\n");
        tools::DbFile first = PlainModel();
        first.meshes.push_back({"cube", 11, Corners("cube", Vec3(10, 10, 10)), {}});
        first.meshes.push_back({"slab", 11, Corners("slab", Vec3(20, 10, 2)), {}});
        first.nodes.push_back({"T01", 11, TriggerNode("T01", "cube", Vec3(0, 0, 0))});
        first.nodes.push_back({"T02", 11, TriggerNode("T02", "cube", Vec3(100, 0, 0))});
        first.nodes.push_back({"T03", 11, TriggerNode("T03", "cube", Vec3(-100, 0, 0))});
        // The slab reaches 20 along its own x axis but only 2 along its own z axis, so the turn
        // decides which points are inside.
        first.nodes.push_back({"T04", 11, TriggerNode("T04", "slab", Vec3(0, 0, 200), kEighthTurn)});
        PutModel("m1", first);
        tools::DbFile second = PlainModel();
        second.meshes.push_back({"cube", 11, Corners("cube", Vec3(10, 10, 10)), {}});
        // This trigger has the same size and place as T01 of the first module, so only the module
        // number can tell the two apart.
        second.nodes.push_back({"T01", 11, TriggerNode("T01", "cube", Vec3(0, 0, 0))});
        PutModel("m2", second);
        area_ = std::make_unique<DecArea>(5, script_.get(), "Decor\\", false);
        ASSERT_TRUE(area_->LoadModules());
        ASSERT_EQ(area_->modules.GetCount(), 2);
    }
    static CFrame3D At(const Vec3 &position) {
        CFrame3D frame;
        frame.SetPosition(CFrame3D::WorldFrame(), position);
        return frame;
    }

    // Members of the derived fixture are destroyed before those of its base, so the area goes
    // before the script it points to.
    std::unique_ptr<DecArea> area_;
};

TEST_F(DecAreaTriggers, AGameTriggerHoldsOnlyFramesInsideItsPlanesAndOfItsModule) {
    // The cube reaches 10 on each axis. The point (9, -9, 9) is inside on all three, and 11 on x
    // alone is enough to be outside.
    CFrame3D inside = At(Vec3(9, -9, 9));
    CFrame3D outside = At(Vec3(11, 0, 0));
    EXPECT_TRUE(area_->IsInGameTrigger(&inside, 1, 5));
    EXPECT_FALSE(area_->IsInGameTrigger(&outside, 1, 5));
    // Another module's frame at the same place is not in it, but in that module's own trigger.
    EXPECT_FALSE(area_->IsInGameTrigger(&inside, 2, 5));
    EXPECT_TRUE(area_->IsInGameTrigger(&inside, 2, 9));
    // Trigger 9 belongs to module 2, so asking for it with a frame of module 1 fails. An unknown
    // id such as 77 also gives false.
    EXPECT_FALSE(area_->IsInGameTrigger(&inside, 1, 9));
    EXPECT_FALSE(area_->IsInGameTrigger(&inside, 1, 77));
}

TEST_F(DecAreaTriggers, AnInactiveTriggerHoldsNothingUntilActivated) {
    CFrame3D centre = At(Vec3(100, 0, 0));
    EXPECT_FALSE(area_->IsInGameTrigger(&centre, 1, 6));
    // The search by position skips inactive triggers too, although the frame is at the very centre
    // of T02.
    EXPECT_EQ(area_->FindTriggerAt(&centre, 1, DecList::GameTriggers), nullptr);
    ASSERT_TRUE(area_->SetActiveById(DecList::GameTriggers, 6, true));
    EXPECT_TRUE(area_->IsInGameTrigger(&centre, 1, 6));
}

TEST_F(DecAreaTriggers, ATurnedTriggerUsesItsOwnAxes) {
    // Along the slab's long axis it holds, across it not, at the same distance from its centre.
    CFrame3D along = At(Vec3(0, 0, 200) + Quaternion::Rotate(kEighthTurn, Vec3(15, 0, 0)));
    CFrame3D across = At(Vec3(0, 0, 200) + Quaternion::Rotate(kEighthTurn, Vec3(0, 0, 15)));
    EXPECT_TRUE(area_->IsInGameTrigger(&along, 1, 10));
    EXPECT_FALSE(area_->IsInGameTrigger(&across, 1, 10));
}

TEST_F(DecAreaTriggers, FindTriggerAtSearchesTheFramesModuleOrTheCurrentOne) {
    CFrame3D origin = At(Vec3(0, 0, 0));
    // Module 2 is made current so that the lookup for module 1 cannot succeed merely by using the
    // current module.
    area_->SelectModule(2, false);
    EXPECT_EQ(area_->FindTriggerAt(&origin, 1, DecList::GameTriggers),
              area_->FindModule(1)->gameTriggers.FindById(5));
    EXPECT_EQ(area_->FindTriggerAt(&origin, 2, DecList::GameTriggers),
              area_->FindModule(2)->gameTriggers.FindById(9));
    // A negative module stands for the current one.
    EXPECT_EQ(area_->FindTriggerAt(&origin, -1, DecList::GameTriggers),
              area_->FindModule(2)->gameTriggers.FindById(9));
    // There is no module 3, so the result is null even though both existing modules have a trigger
    // at this point.
    EXPECT_EQ(area_->FindTriggerAt(&origin, 3, DecList::GameTriggers), nullptr);

    // The point is 5 from the centre of T03 and so inside its cube. It is found among the exits
    // and not among the game triggers, because only the requested list is searched.
    CFrame3D atExit = At(Vec3(-100, 0, 5));
    CNamedObject *exit = area_->FindTriggerAt(&atExit, 1, DecList::ExitsToModule);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->id, 8);
    EXPECT_EQ(area_->FindTriggerAt(&atExit, 1, DecList::GameTriggers), nullptr);
    // At 50 from the centre on z, the frame is well past the cube's reach of 10.
    CFrame3D away = At(Vec3(-100, 0, 50));
    EXPECT_EQ(area_->FindTriggerAt(&away, 1, DecList::ExitsToModule), nullptr);
}

} // namespace
