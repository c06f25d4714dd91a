/*
 * Checks how the entity manager turns a configuration and a decor script into placed entities,
 * using small files written to a temporary data folder. The fixture writes the files, Start builds
 * the decor manager and then the entity manager on top of it, and the tests read the manager's
 * lists and caches directly. Definitions are loaded first, because each creation goes from a
 * definition to its type and from there to a shared model. Warnings go to a box log that Start
 * empties once the definitions are loaded, so a test can compare the whole log with the message it
 * expects. The sound flags are globals shared by the tests, so the fixture resets them each time.
 */
#include "entities/entite.h"
#include "entities/entity_script.h"
#include "entities/objman.h"

#include "geometry/mesh_object.h"
#include "geometry/model_lib.h"
#include "geometry/skin_object.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "place_fixture.h"
#include "support/test_support.h"
#include "tools/db_writer.h"
#include "tools/demo_models.h"
#include "tools/entity_cfg_writer.h"
#include "world/dec_man.h"
#include "world/dec_module.h"
#include "world/door.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using test_support::DataRootFolder;

tools::DbFile ModuleModel() {
    return placetest::RoomModel(
        {{"P001", Vec3(0, 0, 0)}, {"P002", Vec3(100, 0, 0)}, {"P003", Vec3(-200, 0, 40)}});
}

// One landscape area, module 4, entry box 1 and position boxes 2 and 3, with decor objects, a
// fixed decor object, an active-layer object and a door.
std::string DecorScript(bool withDoorAngle) {
    // Some entries are there to go wrong or to test the lookup: "Fantome" has no usable
    // definition, and "CAISSE" differs from its definition in letter case. Without the DOORANGLE
    // line the module gives no angle and the door falls back to its default.
    return std::string("SCRIPT_DECOR\n"
                       "SECTION IN\n[def, 0]\nID 0\n[def, 1]\nAREA 0 1\nSECTION END\n"
                       "SECTION LAND\n[def, 0]\nID 1\n[def, 1]\nNAME \"Test\"\n"
                       "[mod, 4]\n"
                       "FILE \"room\"\n"
                       "IN 1 1 0\n"
                       "PBOX 2 2 0\n"
                       "PBOX 3 3 0\n"
                       "OBJ 1 \"Caisse\" 2 1\n"
                       "OBJ 2 \"Fantome\" 2 1\n"
                       "OBJF 3 \"CAISSE\" 3 0\n"
                       "ACT 5 \"Caisse\" 3 \"\" 100\n"
                       "DOOR 6 \"Porte\" 3 9 0 1 1\n") +
           (withDoorAngle ? "DOORANGLE 55\n" : "") + "SECTION END\n";
}

// Mixes good records with ones that fail at different stages. "perdu" and "Fantome" name a family
// and a type that do not exist and are dropped while loading; "absent" loads as a type but has no
// model file, so it fails only when an entity is created from it.
tools::EntityCfg Configuration() {
    tools::EntityCfg cfg;
    cfg.mesh = "Mesh\\";
    cfg.texture = "Mesh\\";
    cfg.anim = "Anim\\";
    cfg.automaton = "Auto\\";
    cfg.sound = "Sons\\";
    cfg.unit = 12;
    // The automaton name "hero" is what makes the types of this family skeletal; a type without
    // such a family gets a static model.
    cfg.families.push_back({"Humain", 1, "hero", {}});

    tools::EntityCfgType hero;
    hero.name = "hero";
    hero.id = 10;
    hero.family = "humain"; // another letter case
    hero.taille = 100;
    hero.radius = 30;
    cfg.types.push_back(hero);
    tools::EntityCfgType crate;
    crate.name = "crate";
    crate.id = 20;
    crate.radius = 50;
    crate.sounds.push_back({0, false, 4, "", "grince.wav", 80, 50, 3});
    cfg.types.push_back(crate);
    tools::EntityCfgType missing;
    missing.name = "absent";
    missing.id = 30;
    cfg.types.push_back(missing);
    tools::EntityCfgType lost;
    lost.name = "perdu";
    lost.id = 40;
    lost.family = "Inconnue";
    cfg.types.push_back(lost);

    auto definition = [&](const char *name, int32_t id, const char *type, int32_t alter = -1) {
        tools::EntityCfgDefinition d;
        d.name = name;
        d.id = id;
        d.type = type;
        d.alter = alter;
        // Differs from the crate type's radius of 50, so the model size checked later shows which
        // of the two was used.
        d.radius = 20;
        cfg.definitions.push_back(d);
    };
    definition("Heros", 100, "HERO");
    definition("Double", 101, "hero", 100);
    definition("Seul", 102, "hero", 999); // its alter ego has no definition
    definition("Caisse", 200, "crate");
    definition("Porte", 300, "crate");
    definition("Absent", 500, "absent");
    definition("Fantome", 600, "spectre"); // dangling type: skipped
    return cfg;
}

class ObjManPlaceTest : public ::testing::Test {
protected:
    // The sound flags are set before anything is built, because an earlier test may have left them
    // changed and the manager loads different things when sound is open.
    void SetUp() override {
        SoundIsOpen = 0;
        Sound3DSoftware = 0;
        host::SetBoxLog(root_.Path() + "/boxes.log");
        WriteFixture(true);
    }
    // The entity manager was given a bare pointer to the decor manager, so it has to go first.
    // SoundIsOpen is cleared last, so a manager built with sound open is also destroyed with it
    // open.
    void TearDown() override {
        objMan_.reset();
        decMan_.reset();
        host::SetBoxLog("");
        SoundIsOpen = 0;
    }

    // Can be called again before Start to replace the files with another variant. No absent.db is
    // written, on purpose: the type "absent" needs its model to be missing.
    void WriteFixture(bool withDoorAngle) {
        std::string error;
        for (const char *folder : {"Modules", "Objets/Mesh", "Objets/Anim"})
            std::filesystem::create_directories(root_.Path() + "/" + folder);
        root_.Put("Decor/Q001.sdc", DecorScript(withDoorAngle));
        ASSERT_TRUE(tools::WriteDbFile(root_.Path() + "/Modules/room.db", ModuleModel(), error)) << error;
        ASSERT_TRUE(tools::WriteEntityCfg(root_.Path() + "/Objets/Entite.cfg", Configuration(), error))
            << error;
        ASSERT_TRUE(tools::WriteAutoEvents(root_.Path() + "/Objets/events.txt", {"Ouvre", "Ferme"}, error))
            << error;
        ASSERT_TRUE(
            tools::WriteDbFile(root_.Path() + "/Objets/Mesh/crate.db", tools::DemoCrateModel(), error));
        ASSERT_TRUE(tools::WriteDbFile(root_.Path() + "/Objets/Mesh/hero.db", tools::DemoHeroModel(), error));
        ASSERT_TRUE(tools::WriteDbFile(root_.Path() + "/Objets/Anim/pause.db",
                                       tools::DemoHeroAnimation("pause"), error));
        ASSERT_TRUE(tools::WriteDbFile(root_.Path() + "/Objets/Anim/walk.db",
                                       tools::DemoHeroAnimation("walk"), error));
        root_.Put("Objets/Auto/hero.aut", tools::DemoHeroAutomaton());
    }

    // The decor manager in landscape 1's first area and the entity manager with its definitions.
    void Start(bool enterArea = true) {
        // The decor manager comes first because ObjMan is given its pointer. With enterArea false
        // no landscape is loaded and area_ stays -1, which is enough for tests that only look at
        // the definitions.
        decMan_ = std::make_unique<CDecMan>("Decor\\", "Modules\\");
        if (enterArea) {
            ASSERT_TRUE(decMan_->LoadLandscape(1, true));
            ASSERT_TRUE(decMan_->GetCurrentAreaId(area_));
        }
        objMan_ = std::make_unique<ObjMan>("Objets\\", decMan_.get(), "events.txt");
        ASSERT_TRUE(objMan_->LoadDefinitions());
        // The configuration's bad records warn at every start. Those warnings are set aside here
        // and the log emptied, so that Boxes() later holds only what the test itself caused.
        definitionBoxes_ = Boxes();
        ClearBoxes();
    }

    // Read as binary so that line ends come back unchanged. A log that does not exist yet gives an
    // empty string.
    std::string Boxes() const {
        std::ifstream in(root_.Path() + "/boxes.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void ClearBoxes() const { std::ofstream(root_.Path() + "/boxes.log", std::ios::trunc); }

    CObjList &List(int32_t index) { return objMan_->lists[index]; }
    // The cast is not checked, so this is for the lists that hold entities; kListDoorRecords holds
    // CDoor objects and is read through List.
    Entite *Head(int32_t index) { return static_cast<Entite *>(List(index).GetHead()); }

    DataRootFolder root_{"tbo_objman_place"};
    std::unique_ptr<CDecMan> decMan_;
    std::unique_ptr<ObjMan> objMan_;
    int32_t area_ = -1;
    std::string definitionBoxes_; // the warnings of LoadDefinitions
};

// ---- definitions ----

TEST_F(ObjManPlaceTest, DefinitionsGiveFoldersUnitFamiliesTypesAndEntityDefinitions) {
    Start(false);
    EXPECT_STREQ(objMan_->meshFolder.Text(), "Mesh\\");
    EXPECT_STREQ(objMan_->automatonFolder.Text(), "Auto\\");
    EXPECT_TRUE(objMan_->programFolder.IsEmpty());
    EXPECT_EQ(objMan_->unitScale, 12);

    // "crate" names no family: an orphan family takes the lowest free id.
    ASSERT_EQ(objMan_->families.GetCount(), 3);
    // "Humain" has id 1, so the first orphan gets 2, and its name carries that number in three
    // digits. The three families are "Humain" and one orphan each for "crate" and "absent";
    // "perdu" does name a family, so it gets no orphan.
    const CNamedObject *orphan = objMan_->families.GetAt(1);
    EXPECT_STREQ(orphan->GetName(), "Orphelin002");
    EXPECT_EQ(orphan->id, 2);

    // The type of an unknown family and the definition of an unknown type are left out.
    EXPECT_EQ(objMan_->types.GetCount(), 3);
    // Four types and seven definitions were written, and one of each is dropped.
    EXPECT_EQ(objMan_->definitions.GetCount(), 6);
    auto *hero = static_cast<CEntityType *>(objMan_->types.FindById(10));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->parentId, 1);
    EXPECT_EQ(hero->word3, 1);
    EXPECT_EQ(hero->word2, 1); // no Shade line reads -1, which is not 0
    auto *crate = static_cast<CEntityType *>(objMan_->types.FindById(20));
    EXPECT_EQ(crate->parentId, 2);
    EXPECT_EQ(crate->word3, 0);
    auto *twin = static_cast<CEntityType *>(objMan_->definitions.FindById(101));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->parentId, 10); // found through "HERO" in another case too
    // In a definition word3 holds the id of the alter ego, here 100, whereas in the types above
    // the same field reads 0 or 1.
    EXPECT_EQ(twin->word3, 100);
    EXPECT_EQ(static_cast<CEntityType *>(objMan_->definitions.FindById(100))->parentId, 10);

    const std::string &boxes = definitionBoxes_;
    EXPECT_NE(boxes.find("Script Entités:\nfamille du type Inconnue pas définie..."), std::string::npos);
    EXPECT_NE(boxes.find("Script Entités:\n[Fantome] : type \"spectre\" pas défini..."), std::string::npos);
    // The sound device is closed: no sound definitions, no bank.
    EXPECT_EQ(crate->sounds[0].GetCount(), 0);
    EXPECT_EQ(objMan_->soundBank, nullptr);
}

TEST_F(ObjManPlaceTest, SoundDefinitionsAndTheBankComeWithAnOpenSoundDevice) {
    // Has to be set before Start, since sound records are passed over while the definitions load
    // with the device closed.
    SoundIsOpen = 1;
    Start(false);
    auto *crate = static_cast<CEntityType *>(objMan_->types.FindById(20));
    ASSERT_EQ(crate->sounds[0].GetCount(), 1);
    auto *sound = static_cast<CEntitySoundDef *>(crate->sounds[0].GetHead());
    EXPECT_STREQ(sound->GetName(), "grince.wav");
    EXPECT_EQ(sound->id, 4);
    EXPECT_EQ(sound->volume, 80);
    EXPECT_EQ(sound->period, 3);
    EXPECT_EQ(sound->flags, 1);
    ASSERT_NE(objMan_->soundBank, nullptr);
    // The bank's folder is the manager's own folder followed by the one from the configuration.
    EXPECT_STREQ(objMan_->soundBank->primaryFolder.Text(), "Objets\\Sons\\");
}

TEST_F(ObjManPlaceTest, MissingConfigurationIsRefused) {
    std::filesystem::remove(root_.Path() + "/Objets/Entite.cfg");
    CDecMan decMan("Decor\\", "Modules\\");
    ObjMan objMan("Objets\\", &decMan, "events.txt");
    EXPECT_FALSE(objMan.LoadDefinitions());
}

// ---- creation ----

TEST_F(ObjManPlaceTest, UnknownDefinitionFailsWithAWarningAndCreatesNothing) {
    Start();
    EXPECT_EQ(objMan_->CreateEntity(999, nullptr, area_, -1), nullptr);
    EXPECT_EQ(Boxes(), "[Warning] ObjMan: entité #999 pas définie dans la base...\n");
    // Box -1 asks for no box, so the refusal can come only from the missing definition.
    EXPECT_FALSE(objMan_->AddObject(999, -1, area_));
    EXPECT_EQ(List(kListObjects).GetCount(), 0);
    EXPECT_EQ(objMan_->typeModels.GetCount(), 0);
}

TEST_F(ObjManPlaceTest, ModelThatDoesNotLoadFailsTheCreationNamingItsFileAndIsNotCached) {
    Start();
    // Definition 500 and its type 30 are both known, so the creation gets as far as loading the
    // model. A failed model must not stay in the cache, or a later creation would find it there.
    EXPECT_EQ(objMan_->CreateEntity(500, nullptr, area_, -1), nullptr);
    EXPECT_EQ(Boxes(), "[Warning] ObjMan: type absent:\nmodel Objets\\Mesh\\absent.db missing or not loaded...\n");
    EXPECT_EQ(objMan_->typeModels.FindById(30), nullptr);
}

TEST_F(ObjManPlaceTest, TypeModelsAreSkeletalThroughTheFamilyAutomatonAndStaticOtherwiseAndShared) {
    Start();
    ASSERT_TRUE(objMan_->AddObject(200, 2, area_));
    ASSERT_TRUE(objMan_->AddPerso(100, 2, area_, -1));
    // Models are cached by type id and libraries by family id, which is why 20 and 10 are looked
    // up here and 1 further down.
    auto *crate = static_cast<CMeshObject3D *>(objMan_->typeModels.FindById(20));
    auto *hero = static_cast<CMeshObject3D *>(objMan_->typeModels.FindById(10));
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(crate->IsSkeletal());
    EXPECT_TRUE(hero->IsSkeletal());
    // 50 * 12 * 0.001 gives 0.6. The definition's radius of 20 would give 0.24, so the type's
    // radius is the one that counts.
    EXPECT_EQ(crate->size, 50 * 12 * 0.001f); // radius times the unit scale, in thousandths
    auto *library = static_cast<CModelLib *>(objMan_->familyLibraries.FindById(1));
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->automaton, nullptr);
    EXPECT_EQ(library->useCount, 1);

    // A second entity of a type shares its model; destroying one lowers the counts.
    ASSERT_TRUE(objMan_->AddPerso(100, 2, area_, 7));
    EXPECT_EQ(objMan_->typeModels.GetCount(), 2);
    EXPECT_EQ(hero->useCount, 2);
    // 7 is the instance id given above, not the definition's id, so the first character, which has
    // id 100, stays.
    EXPECT_TRUE(objMan_->RemoveEntity(kListCharacters, 7));
    EXPECT_EQ(hero->useCount, 1);
    EXPECT_EQ(objMan_->typeModels.FindById(10), hero); // both stay cached
    EXPECT_EQ(objMan_->familyLibraries.FindById(1), library);
}

TEST_F(ObjManPlaceTest, EntityTakesItsBoxFrameAndModuleOrStartsInactiveWithoutABox) {
    Start();
    ASSERT_TRUE(objMan_->AddObject(200, 3, area_));
    Entite *placed = Head(kListObjects);
    EXPECT_EQ(placed->Mod(), 4);
    EXPECT_TRUE(placed->IsActive());
    EXPECT_EQ(placed->Area, area_);
    Vec3 position;
    placed->frame.GetPosition(position, CFrame3D::WorldFrame());
    Vec3 boxPosition;
    // Both positions are taken in the world frame, since the entity and the box need not share a
    // parent frame.
    decMan_->FindPositionBox(3, -1)->GetFrame()->GetPosition(boxPosition, CFrame3D::WorldFrame());
    EXPECT_EQ(position.x, boxPosition.x);
    EXPECT_EQ(position.z, boxPosition.z);

    // CreateEntity puts the entity in no list, so the caller owns it. The unique_ptr holds it in
    // case an assertion leaves the test early, and release() then hands it to DestroyEntity, so it
    // is not deleted twice.
    std::unique_ptr<Entite> loose(objMan_->CreateEntity(300, nullptr, area_, -1));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->Mod(), -1);
    EXPECT_FALSE(loose->IsActive());
    EXPECT_EQ(loose->id, 300);
    EXPECT_STREQ(loose->GetName(), "Porte");
    objMan_->DestroyEntity(loose.release());
}

// ---- characters and objects ----

TEST_F(ObjManPlaceTest, AddPersoWithoutInstanceIdTwiceMakesOneCharacter) {
    Start();
    ASSERT_TRUE(objMan_->AddPerso(100, 2, area_, -1));
    // Without an instance id the character takes the definition's id, 100. The second call finds
    // that id in use, makes nothing new and still returns true, so a caller cannot tell the two
    // cases apart by the result.
    ASSERT_TRUE(objMan_->AddPerso(100, 3, area_, -1));
    ASSERT_EQ(List(kListCharacters).GetCount(), 1);
    EXPECT_EQ(Head(kListCharacters)->id, 100);
    EXPECT_EQ(Head(kListCharacters)->Valid, 1);
    // An instance id always makes a new character with that id.
    ASSERT_TRUE(objMan_->AddPerso(100, 2, area_, 100));
    EXPECT_EQ(List(kListCharacters).GetCount(), 2);
}

TEST_F(ObjManPlaceTest, AddPersoFallsBackToTheFirstBoxAndFailsWithoutAnyBox) {
    Start();
    // Box 77 does not exist. As long as the area has some box, the character is put there without
    // a warning.
    ASSERT_TRUE(objMan_->AddPerso(100, 77, area_, -1));
    EXPECT_EQ(Head(kListCharacters)->Mod(), 4);
    EXPECT_EQ(Boxes(), "");

    // Has no landscape loaded and so no box at all, which leaves the fallback nothing to choose.
    CDecMan empty("Decor\\", "Modules\\");
    ObjMan noArea("Objets\\", &empty, "events.txt");
    ASSERT_TRUE(noArea.LoadDefinitions());
    // This second manager has just written the same definition warnings to the shared log, and
    // they would spoil the exact comparison below.
    ClearBoxes();
    EXPECT_FALSE(noArea.AddPerso(100, 2, 1, -1));
    EXPECT_EQ(Boxes(), "[Warning] Perso #100 :\nboite de position #2 inexistante\net aucune autre boite "
                       "valide trouvée...\n");
    EXPECT_EQ(noArea.lists[kListCharacters].GetCount(), 0);
}

TEST_F(ObjManPlaceTest, AlterEgoIsCreatedBesideTheCharacterWithTheSameId) {
    Start();
    ASSERT_TRUE(objMan_->AddPerso(101, 2, area_, -1));
    ASSERT_EQ(List(kListCharacters).GetCount(), 1);
    ASSERT_EQ(List(kListAlterEgos).GetCount(), 1);
    Entite *character = Head(kListCharacters);
    Entite *alterEgo = Head(kListAlterEgos);
    EXPECT_STREQ(character->GetName(), "Double");
    EXPECT_STREQ(alterEgo->GetName(), "Heros");
    // The alter ego keeps the name of its own definition, 100, but takes the character's id. The
    // shared id is how removing one finds the other.
    EXPECT_EQ(alterEgo->id, 101);
    EXPECT_EQ(character->alterEgo, 1);
    EXPECT_EQ(alterEgo->alterEgo, 1);
    EXPECT_EQ(alterEgo->Mod(), character->Mod());
    // Removing the character takes its alter ego with it.
    EXPECT_TRUE(objMan_->RemoveEntity(kListCharacters, 101));
    EXPECT_EQ(List(kListAlterEgos).GetCount(), 0);
    // Nothing with this id is left, and removing it again is refused rather than fatal.
    EXPECT_FALSE(objMan_->RemoveEntity(kListCharacters, 101));
}

TEST_F(ObjManPlaceTest, AlterEgoOfAnEntityWithoutABoxGoesToTheFirstBox) {
    Start();
    std::unique_ptr<Entite> loose(objMan_->CreateEntity(101, nullptr, area_, -1));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->Mod(), -1);
    // Only the alter ego is put in a list by CreateEntity; the entity itself is left to the
    // caller. The missing box is not passed on either: the entity stays in module -1 while its
    // alter ego stands in module 4.
    ASSERT_EQ(List(kListAlterEgos).GetCount(), 1);
    EXPECT_EQ(Head(kListAlterEgos)->Mod(), 4);
    EXPECT_EQ(Head(kListAlterEgos)->id, 101);
    objMan_->DestroyEntity(loose.release());
}

TEST_F(ObjManPlaceTest, AlterEgoThatCannotBeCreatedIsFatal) {
    Start();
    std::string message;
    // Caught by hand because the text matters as well as the type. If nothing is thrown, message
    // stays empty and the comparison fails.
    try {
        objMan_->AddPerso(102, 2, area_, -1);
    } catch (const std::domain_error &e) {
        message = e.what();
    }
    // This text has the accented letter as the single byte E9, unlike the warnings in the box log.
    // The escape ends at the space after it; a hex digit there would be read as part of it.
    EXPECT_EQ(message, "ObjMan: impossible de charger entit\xE9 alter ego #999 de 'Seul'");
    // The creation stops before the character is listed, so the exception leaves no half-made pair
    // behind.
    EXPECT_EQ(List(kListCharacters).GetCount(), 0);
    EXPECT_EQ(List(kListAlterEgos).GetCount(), 0);
}

TEST_F(ObjManPlaceTest, AlterEgoStandsInForTheNewCharacterNotAnOlderOneWithTheSameId) {
    Start();
    // Uses definition 100 with the instance id 101, so two characters share an id once the next
    // line has run.
    ASSERT_TRUE(objMan_->AddPerso(100, 2, area_, 101)); // an older character with id 101
    ASSERT_TRUE(objMan_->AddPerso(101, 2, area_, 101));
    ASSERT_EQ(List(kListCharacters).GetCount(), 2);
    EXPECT_STREQ(Head(kListCharacters)->GetName(), "Heros");
    // The older character is first in the list, so a search by id would reach it first. Its
    // alterEgo staying 0 shows that the new one was paired instead.
    EXPECT_EQ(Head(kListCharacters)->alterEgo, 0);
    ASSERT_EQ(List(kListAlterEgos).GetCount(), 1);
    EXPECT_EQ(Head(kListAlterEgos)->alterEgo, 1);
}

TEST_F(ObjManPlaceTest, AddObjectOnAMissingBoxWarnsAndAnExistingObjectIsKept) {
    Start();
    // An object has no fallback box: a missing one is refused, where AddPerso would take the first
    // box of the area.
    EXPECT_FALSE(objMan_->AddObject(200, 42, area_));
    EXPECT_EQ(Boxes(), "[Warning] Objet #200 :\nboite de position #42 inexistante...\n");
    // -1 means that no box is wanted, so the object is created outside any module and inactive.
    // The next call names a valid box, but the existing object is neither moved nor activated, and
    // the call still returns true.
    ASSERT_TRUE(objMan_->AddObject(200, -1, area_));
    ASSERT_TRUE(objMan_->AddObject(200, 2, area_));
    ASSERT_EQ(List(kListObjects).GetCount(), 1);
    EXPECT_EQ(Head(kListObjects)->Mod(), -1);
    EXPECT_FALSE(Head(kListObjects)->IsActive());
}

// ---- area population ----

TEST_F(ObjManPlaceTest, DecorObjectsArePlacedByTheirEntriesAndUnknownOnesWarned) {
    Start();
    objMan_->PlaceDecorObjects(decMan_->GetFixedDecorObjects(), decMan_->GetDecorObjects(), area_);
    // "Fantome" is skipped with a warning, so only one of the two OBJ entries becomes an entity.
    ASSERT_EQ(List(kListDecorObjects).GetCount(), 1);
    ASSERT_EQ(List(kListFixedDecorObjects).GetCount(), 1);
    Entite *decor = Head(kListDecorObjects);
    Entite *fixed = Head(kListFixedDecorObjects);
    EXPECT_STREQ(decor->GetName(), "Caisse");
    EXPECT_EQ(decor->id, 200);
    EXPECT_TRUE(decor->IsActive());
    EXPECT_EQ(decor->ColDec, 0);
    EXPECT_STREQ(fixed->GetName(), "Caisse"); // "CAISSE" in the entry
    // The last value of the script entry decides this: 1 for the first OBJ line and 0 for the OBJF
    // line.
    EXPECT_FALSE(fixed->IsActive());
    EXPECT_EQ(Boxes(), "[Warning] ObjMan: entité 'Fantome' (objet décor #2)\npas définie dans la base...\n");

    // Entering again rebuilds the lists; the model stays cached and shared.
    objMan_->PlaceDecorObjects(decMan_->GetFixedDecorObjects(), decMan_->GetDecorObjects(), area_);
    EXPECT_EQ(List(kListDecorObjects).GetCount(), 1);
    EXPECT_EQ(List(kListFixedDecorObjects).GetCount(), 1);
    EXPECT_EQ(objMan_->typeModels.GetCount(), 1);
    // One decor and one fixed object share the model. A count of 4 would mean that the entities of
    // the first call were not released when the lists were rebuilt.
    EXPECT_EQ(static_cast<CMeshObject3D *>(objMan_->typeModels.GetHead())->useCount, 2);
}

TEST_F(ObjManPlaceTest, DecorEntryWithoutItsBoxStillMakesTheEntityInModuleMinusOne) {
    Start();
    CObjList entries;
    // 99 is the box, which the area does not have. A decor entry survives this, while a door entry
    // with the same fault is skipped.
    auto *entry = new CNamedObject("Caisse", 8, 99);
    entry->flags = 1;
    entries.Insert(entry);
    // A null list stands for no fixed objects.
    objMan_->PlaceDecorObjects(nullptr, &entries, area_);
    ASSERT_EQ(List(kListDecorObjects).GetCount(), 1);
    EXPECT_EQ(Head(kListDecorObjects)->Mod(), -1);
    EXPECT_TRUE(Head(kListDecorObjects)->IsActive()); // the entry's flag decides
}

TEST_F(ObjManPlaceTest, ActiveObjectsLoseBothCollisionFlags) {
    Start();
    objMan_->PlaceActiveObjects(decMan_->GetActiveObjects(), area_);
    ASSERT_EQ(List(kListActiveObjects).GetCount(), 1);
    Entite *object = Head(kListActiveObjects);
    EXPECT_EQ(object->id, 200);
    EXPECT_EQ(object->Mod(), 4);
    EXPECT_EQ(object->ColDec, 0);
    EXPECT_EQ(object->ColEnt, 0);
    // The second call replaces the list instead of adding to it, so entering an area again does
    // not double its objects.
    objMan_->PlaceActiveObjects(decMan_->GetActiveObjects(), area_);
    EXPECT_EQ(List(kListActiveObjects).GetCount(), 1);
}

TEST_F(ObjManPlaceTest, DoorsGetAnEntityAndARecordWithTheModuleDoorAngle) {
    Start();
    objMan_->PlaceDoors(decMan_->GetDoors(), area_);
    ASSERT_EQ(List(kListDoorEntities).GetCount(), 1);
    ASSERT_EQ(List(kListDoorRecords).GetCount(), 1);
    Entite *entity = Head(kListDoorEntities);
    EXPECT_EQ(entity->ColDec, 0);
    EXPECT_EQ(entity->ColBox, 1);
    auto *door = static_cast<CDoor *>(List(kListDoorRecords).GetHead());
    // The record has the door's own id from the script, whereas its entity has the id of the
    // definition "Porte", 300.
    EXPECT_EQ(door->id, 6);
    EXPECT_EQ(door->key, 9); // the zone box
    // A plain pointer into the other list, so a record must not outlive its entity.
    EXPECT_EQ(door->entity, entity);
    EXPECT_EQ(door->doorAngle, 55);
    EXPECT_EQ(door->locked, 1);
    EXPECT_EQ(door->open, 0);
    EXPECT_EQ(door->flags, 1);

    objMan_->PlaceDoors(decMan_->GetDoors(), area_);
    EXPECT_EQ(List(kListDoorEntities).GetCount(), 1);
    EXPECT_EQ(List(kListDoorRecords).GetCount(), 1);
}

TEST_F(ObjManPlaceTest, DoorAngleIs40WhenTheModuleGivesNone) {
    // The script is read when Start loads the landscape, so the variant without the angle has to
    // be written before that.
    WriteFixture(false);
    Start();
    objMan_->PlaceDoors(decMan_->GetDoors(), area_);
    ASSERT_EQ(List(kListDoorRecords).GetCount(), 1);
    EXPECT_EQ(static_cast<CDoor *>(List(kListDoorRecords).GetHead())->doorAngle, 40);
}

TEST_F(ObjManPlaceTest, DoorEntriesWithoutBoxOrDefinitionAreWarnedAndSkipped) {
    Start();
    CObjList entries;
    // Each entry fails for one reason only: the first has a definition but no box 99, the second
    // has box 3 but no definition. Neither may leave an entity without its record.
    entries.Insert(new CDoorDef("Porte", 1, 99));
    entries.Insert(new CDoorDef("Fantome", 2, 3));
    objMan_->PlaceDoors(&entries, area_);
    EXPECT_EQ(List(kListDoorEntities).GetCount(), 0);
    EXPECT_EQ(List(kListDoorRecords).GetCount(), 0);
    EXPECT_EQ(Boxes(), "[Warning] ObjMan: box #99 (porte #1)\npas définie dans script décor...\n"
                       "[Warning] ObjMan: entité 'Fantome' (porte #2)\npas définie dans la base...\n");
}

TEST_F(ObjManPlaceTest, RemovingADoorEntityTakesItsRecordWithIt) {
    Start();
    objMan_->PlaceDoors(decMan_->GetDoors(), area_);
    // Doors are removed by the entity's id, 300, and not by the door's id, 6. The record is found
    // through the entity it points to.
    ASSERT_TRUE(objMan_->RemoveEntity(kListDoorEntities, 300));
    EXPECT_EQ(List(kListDoorRecords).GetCount(), 0);
}

} // namespace
