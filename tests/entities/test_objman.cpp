/*
 * Exercises ObjMan against a small world written to a temporary data folder, with stub entities
 * standing in for real ones. The fixture writes a landscape script and its models, then builds a
 * manager on a CDecMan; a test adds entities to the manager's lists, posts events or requests, and
 * calls Update, which carries out pending area changes, trigger exits and teleports. Results are
 * read from the public fields of the entities and from the current area and module of the CDecMan.
 * Tests that need areas or modules load the landscape first; the others place their entities in
 * area -1. Derived fixtures add a door record or a save archive, and two parameterized suites
 * cover missing boxes and unknown ids.
 */
#include "entities/objman.h"

#include "app/named_callback.h"
#include "entities/entite.h"
#include "framework/clock.h"
#include "framework/save_archive.h"
#include "geometry/frame.h"
#include "host/message_box.h"
#include "media/sound_flags.h"
#include "tests/support/decor_fixture.h"
#include "tests/support/save_fixture.h"
#include "tests/support/test_support.h"
#include "tools/db_writer.h"
#include "world/dec_man.h"
#include "world/door.h"
#include "world/polytope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An entity without a model whose update only records the seconds it was given. Its action frame
// hangs under its root, so that placing the body moves the point the triggers test.
class TestEntity : public Entite {
public:
    TestEntity(CDecMan *decMan, const char *name, int32_t id, int32_t area, int32_t module)
        : Entite(decMan, name, id, nullptr, nullptr, area, module, 100, 500.0f, 0.0f, 0.0f, -1, 0) {
        Valid = 1;
        actionFrame.SetParent(rootFrame, 0);
    }

    // Replaces the whole base update, so posted events stay in the queue for a test to read. The
    // returned flag is what ObjMan::Update sees as success or failure of this entity; a test sets
    // updateResult to false to drive the failing path.
    bool Update(double seconds) override {
        updates.push_back(seconds);
        return updateResult;
    }

    std::vector<double> updates;
    bool updateResult = true;
};

// Reads the queue from head to tail without removing anything, so it can be called repeatedly. The
// id of a node is the event code.
std::vector<int32_t> QueuedEvents(const Entite &entity) {
    std::vector<int32_t> codes;
    for (CNamedObject *node = entity.eventQueue.GetHead(); node; node = node->next)
        codes.push_back(node->id);
    return codes;
}

// Landscape 1: landscape area 1 with modules 1 (entry box 1, an exit to interior area 2 and a
// module exit to entry box 2, both inactive at first, and game trigger 9; module exit 6 and
// teleport 8 lead to boxes that do not exist, teleport 10 to entry box 2, all inactive) and 2 (entry box 2);
// interior area 2 with one module (entry box 7, away from the origin). The landscape's virtual trigger 3
// leads back to its own entry box 2.
const char *const kScript = "SCRIPT_DECOR\n"
                            "SECTION IN\n"
                            "[def, 0]\n"
                            "ID 0\n"
                            "[def, 1]\n"
                            "AREA 0 1\n"
                            "SECTION END\n"
                            "SECTION LAND\n"
                            "[def, 0]\n"
                            "ID 1\n"
                            "[def, 1]\n"
                            "NAME \"Lande\"\n"
                            "TOLAND 3 1 2 1\n"
                            "[mod, 1]\n"
                            "FILE \"field\"\n"
                            "IN 1 1 0\n"
                            "TOZI 4 1 2 7 0\n"
                            "TODEC 5 2 2 0 0\n"
                            "TRIG 9 3 1\n"
                            "TODEC 6 4 77 0 0\n"
                            "TELEP 8 5 78 0\n"
                            "TELEP 10 6 2 0\n"
                            "[mod, 2]\n"
                            "FILE \"plain\"\n"
                            "IN 2 1 0\n"
                            "SECTION END\n"
                            "SECTION ZINTER\n"
                            "[def, 0]\n"
                            "ID 2\n"
                            "[def, 1]\n"
                            "NAME \"Cave\"\n"
                            "PARENT 1\n"
                            "[mod, 1]\n"
                            "FILE \"cave\"\n"
                            "IN 7 1 0\n"
                            "SECTION END\n";

// Sets only the name and the position; the other fields keep the defaults of DbNode.
DbNode Node(const char *name, const Vec3 &position) {
    DbNode node;
    node.name = name;
    node.position = position;
    return node;
}

// A box at the position; with triggers, T01 to T06 have no volume of their own, so they hold
// every point (the exits are switched on by the tests that want them).
tools::DbFile Module(const Vec3 &boxPosition, bool withTriggers) {
    tools::DbFile file;
    DbCamera camera;
    camera.name = "C01";
    camera.orientation = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    file.cameras.push_back({"C01", 11, camera});
    file.nodes.push_back({"P001", 11, Node("P001", boxPosition)});
    // The six trigger lines of the script carry 1 to 6 as their second number, one for each node
    // T01 to T06. A model built without them, such as "plain", therefore has nothing that could
    // carry an entity away again after its arrival.
    if (withTriggers) {
        file.nodes.push_back({"T01", 11, Node("T01", Vec3(0, 0, 0))});
        file.nodes.push_back({"T02", 11, Node("T02", Vec3(0, 0, 0))});
        for (const char *name : {"T03", "T04", "T05", "T06"})
            file.nodes.push_back({name, 11, Node(name, Vec3(0, 0, 0))});
    }
    return file;
}

// Shared world for the tests. Only the data files and an empty manager exist after SetUp; the
// landscape is loaded by the tests that need it, because entities in area -1 do without one.
class ObjManTest : public ::testing::Test {
protected:
    // The files are written before the manager is built, since its constructor is given the name
    // of the events file. The three models lie at different places, so a position tells which box
    // was reached: x 0 for box 1, x 100 for box 2, z 250 for box 7.
    void SetUp() override {
        // These are globals of the process and could keep values from an earlier test, so they are
        // set again each time.
        SoundIsOpen = 0;
        Sound3DSoftware = 0;
        host::SetBoxLog((fs::path(root_.Path()) / "boxes.log").string());
        root_.Put("Objets/events.txt", "\"#EVENT\"\n\"marcher\"\n");
        root_.Put("Q001.sdc", kScript);
        fs::create_directories(fs::path(root_.Path()) / "Decor");
        PutModel("field", Module(Vec3(0, 0, 0), true));
        PutModel("plain", Module(Vec3(100, 0, 0), false));
        PutModel("cave", Module(Vec3(0, 0, 250), false));
        objMan_ = std::make_unique<ObjMan>("Objets\\", &dec_, "events.txt");
    }
    // The manager goes first, while the CDecMan its entities were built with still exists and the
    // box log still points into the test folder.
    void TearDown() override {
        objMan_.reset();
        host::SetBoxLog("");
    }

    // A fatal assertion returns only from this helper. SetUp goes on after a failed write, with
    // the failure recorded, so look at the first reported failure.
    void PutModel(const std::string &name, const tools::DbFile &file) {
        ASSERT_TRUE(test_support::PutDecorModel(root_.Path(), name, file));
    }
    // Characters go through AddCharacter because that is where the first one of an empty list
    // becomes the player; a plain insertion is enough for the other lists. The returned pointer is
    // borrowed: it dangles once the entity is removed or the manager is replaced, and no test
    // deletes it.
    TestEntity *Add(int32_t list, const char *name, int32_t id, int32_t area, int32_t module) {
        auto *entity = new TestEntity(&dec_, name, id, area, module);
        if (list == kListCharacters)
            objMan_->AddCharacter(entity);
        else
            objMan_->lists[list].Insert(entity);
        return entity;
    }
    // The landscape loaded and its first area entered; a player in module 1 of area 1.
    TestEntity *EnterLandscapeWithPlayer() {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void. If the load fails, the hero is still added and the test continues.
        EXPECT_TRUE(dec_.LoadLandscape(1, true));
        return Add(kListCharacters, "Hero", 1, 1, 1);
    }
    // Gives -1 if no module could be read, which matches none of the module ids in the script.
    int32_t CurrentModule() const {
        int32_t module = -1;
        EXPECT_TRUE(dec_.GetCurrentModuleId(module));
        return module;
    }

    // Members are destroyed in reverse order, so the manager goes before the CDecMan and the
    // folder last. Keep this order: the manager holds a pointer to dec_.
    test_support::DataRootFolder root_{"tbo_objman"};
    CDecMan dec_{"", "Decor\\"};
    std::unique_ptr<ObjMan> objMan_;
};

// ---- events, locks, the player ----

TEST_F(ObjManTest, PostEventToThePlayerFailsWithoutCharacters) {
    // An id of -1 stands for the player, and an object does not count as one. The same event is
    // accepted for id 3, so the two refusals come from the target and not from the event.
    Add(kListObjects, "Key", 3, -1, 0);
    EXPECT_FALSE(objMan_->PostEvent(1, -1));
    EXPECT_FALSE(objMan_->PostEvent(1, 42));
    EXPECT_TRUE(objMan_->PostEvent(1, 3));
}

// The hero is addressed once by -1 and twice by its id 7; both ways must reach the same queue,
// giving 3, 1, 19.
TEST_F(ObjManTest, EventsQueueInTheOrderTheyArePosted) {
    TestEntity *hero = Add(kListCharacters, "Hero", 7, -1, 0);
    ASSERT_TRUE(objMan_->PostEvent(3, 7));
    ASSERT_TRUE(objMan_->PostEvent(1, -1));
    ASSERT_TRUE(objMan_->PostEvent(19, 7));
    EXPECT_EQ(QueuedEvents(*hero), (std::vector<int32_t>{3, 1, 19}));
}

// Door and statue share id 9, and the door is added first. Finding the statue shows that the order
// of the lists decides, not the order of insertion. FindEntity takes -1 literally and finds
// nothing, while FindEntityOrPlayer turns it into the player.
TEST_F(ObjManTest, TheLookupTakesTheFirstListHoldingTheIdAndMinusOneOnlyWhereThePlayerIsMeant) {
    Add(kListCharacters, "Hero", 1, -1, 0);
    TestEntity *door = Add(kListDoorEntities, "Door", 9, -1, 0);
    TestEntity *decor = Add(kListDecorObjects, "Statue", 9, -1, 0);
    EXPECT_EQ(objMan_->FindEntity(9), decor);
    EXPECT_NE(objMan_->FindEntity(9), door);
    EXPECT_EQ(objMan_->FindEntity(-1), nullptr);
    EXPECT_EQ(objMan_->FindEntityOrPlayer(-1), objMan_->GetPlayer());
}

// "Guard" and "guard" are equal without regard to case, so the one in the objects list wins over
// the door entity. A prefix such as "Her" does not match, alter egos are not searched, and a null
// name gives null instead of failing.
TEST_F(ObjManTest, TheLookupByNameTakesTheWholeNameInAnyCaseFromTheFirstListHoldingIt) {
    TestEntity *guard = Add(kListObjects, "Guard", 5, -1, 0);
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    Add(kListAlterEgos, "Ghost", 2, -1, 0);
    TestEntity *door = Add(kListDoorEntities, "guard", 9, -1, 0);
    EXPECT_EQ(objMan_->FindEntityByName("hERO"), hero);
    EXPECT_EQ(objMan_->FindEntityByName("GUARD"), guard);
    EXPECT_NE(objMan_->FindEntityByName("guard"), door);
    EXPECT_EQ(objMan_->FindEntityByName("Her"), nullptr);
    EXPECT_EQ(objMan_->FindEntityByName("Ghost"), nullptr);
    EXPECT_EQ(objMan_->FindEntityByName(nullptr), nullptr);
}

// The count is traced through both ways of naming the hero: -1 and 7 raise it to 2, one unlock
// leaves 1 and the hero stays locked, the second brings it to 0.
TEST_F(ObjManTest, LockCountsRiseAndFallAndOnlyTheLockCountLocks) {
    Add(kListCharacters, "Hero", 7, -1, 0);
    EXPECT_FALSE(objMan_->IsLocked(-1));
    EXPECT_TRUE(objMan_->Lock(-1, true));
    EXPECT_TRUE(objMan_->Lock(7, true));
    EXPECT_TRUE(objMan_->Lock(7, false));
    EXPECT_TRUE(objMan_->IsLocked(7));
    EXPECT_TRUE(objMan_->Lock(-1, false));
    EXPECT_FALSE(objMan_->IsLocked(-1));

    // The user lock is a separate count, Lock[1] beside Lock[0]. Raising it changes IsUserLocked
    // but must leave IsLocked false.
    EXPECT_TRUE(objMan_->UserLock(7, true));
    EXPECT_FALSE(objMan_->IsLocked(7));
    EXPECT_TRUE(objMan_->IsUserLocked(-1));

    // For an unknown id, false means that nobody was found, so callers cannot tell a missing
    // entity from an unlocked one through IsLocked.
    EXPECT_FALSE(objMan_->Lock(42, true));
    EXPECT_FALSE(objMan_->IsLocked(42));
}

// The hero is placed in module 2 while module 1 is current, so a change of module is visible even
// though the player stays the same.
TEST_F(ObjManTest, MakePlayerSelectsTheModuleEvenWhenTheCharacterAlreadyIsThePlayer) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    ASSERT_EQ(CurrentModule(), 1);
    TestEntity *hero = Add(kListCharacters, "Hero", 1, 1, 2);
    TestEntity *friendly = Add(kListCharacters, "Ami", 2, 1, 1);

    // False here means that the player did not change, yet the call has moved the current module
    // from 1 to 2. Do not treat the result as "nothing done"; the unknown id 42 below gives the
    // same false.
    EXPECT_FALSE(objMan_->MakePlayer(1));
    EXPECT_EQ(CurrentModule(), 2);
    EXPECT_EQ(objMan_->GetPlayer(), hero);

    EXPECT_TRUE(objMan_->MakePlayer(2));
    EXPECT_EQ(CurrentModule(), 1);
    EXPECT_EQ(objMan_->GetPlayer(), friendly);
    EXPECT_EQ(objMan_->lists[kListCharacters].GetTail(), hero);

    EXPECT_FALSE(objMan_->MakePlayer(42));
}

TEST_F(ObjManTest, SwappingTheAlterEgoOfThePlayerMakesItThePlayer) {
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    TestEntity *other = Add(kListCharacters, "Ami", 2, -1, 0);
    TestEntity *ghost = Add(kListAlterEgos, "Spectre", 1, -1, 0);
    // The pair is matched by the shared id 1. The two entities trade lists: the ghost takes the
    // head of the characters and the role of player, the hero goes to the alter egos.
    EXPECT_TRUE(objMan_->SwapAlterEgo(1, false));
    EXPECT_EQ(objMan_->GetPlayer(), ghost);
    EXPECT_EQ(objMan_->lists[kListCharacters].GetTail(), other);
    EXPECT_EQ(objMan_->lists[kListAlterEgos].GetHead(), hero);
    // Character 2 has no entity with its id among the alter egos, so there is nothing to swap
    // with.
    EXPECT_FALSE(objMan_->SwapAlterEgo(2, false));
}

// The player is the character made the player; deleting it leaves no player, whoever then heads
// the characters, until the next is made.
TEST_F(ObjManTest, TheCharacterLeftAtTheHeadByThePlayersDeletionIsNotThePlayer) {
    Add(kListCharacters, "Hero", 1, -1, 0);
    TestEntity *stays = Add(kListCharacters, "Ami", 2, -1, 0);
    ASSERT_TRUE(objMan_->RemoveEntity(kListCharacters, 1));
    ASSERT_EQ(objMan_->lists[kListCharacters].GetHead(), stays);

    // Calls that accept -1 must fail here instead of falling back on the head of the list. The
    // untouched queue and lock of the remaining character show that nothing reached it by mistake.
    EXPECT_EQ(objMan_->GetPlayer(), nullptr);
    EXPECT_EQ(objMan_->FindEntityOrPlayer(-1), nullptr);
    EXPECT_FALSE(objMan_->PostEvent(1, -1));
    EXPECT_FALSE(objMan_->Lock(-1, true));
    int32_t module = -1;
    EXPECT_FALSE(objMan_->GetModule(-1, module));
    EXPECT_EQ(stays->eventQueue.GetCount(), 0);
    EXPECT_EQ(stays->Lock[0], 0);

    // A character added now is not the player either: the next player is made.
    TestEntity *next = Add(kListCharacters, "Suivant", 3, -1, 0);
    EXPECT_EQ(objMan_->GetPlayer(), nullptr);
    EXPECT_TRUE(objMan_->MakePlayer(3));
    EXPECT_EQ(objMan_->GetPlayer(), next);
    // Being made the player also moves the character to the head, in front of the one that was
    // left there.
    EXPECT_EQ(objMan_->lists[kListCharacters].GetHead(), next);
    EXPECT_TRUE(objMan_->PostEvent(1, -1));
    EXPECT_EQ(stays->eventQueue.GetCount(), 0);
}

// The head position alone cannot tell who the player is: this character already heads the list,
// and yet the first MakePlayer must report a change. Only the second call finds it in the role.
TEST_F(ObjManTest, TheCharacterLeftAtTheHeadCanBeMadeThePlayerWhereItStands) {
    Add(kListCharacters, "Hero", 1, -1, 0);
    TestEntity *stays = Add(kListCharacters, "Ami", 2, -1, 0);
    ASSERT_TRUE(objMan_->RemoveEntity(kListCharacters, 1));
    EXPECT_TRUE(objMan_->MakePlayer(2)) << "it was not the player";
    EXPECT_EQ(objMan_->GetPlayer(), stays);
    EXPECT_FALSE(objMan_->MakePlayer(2)) << "now it is";
}

TEST_F(ObjManTest, TheFirstCharacterOfAnEmptyListIsThePlayerAndDeletingAnotherKeepsIt) {
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    Add(kListCharacters, "Ami", 2, -1, 0);
    Add(kListAlterEgos, "Spectre", 1, -1, 0);
    // Neither removal may disturb the player, not even that of the alter ego, which carries the
    // player's own id 1 in another list.
    ASSERT_TRUE(objMan_->RemoveEntity(kListCharacters, 2));
    ASSERT_TRUE(objMan_->RemoveEntity(kListAlterEgos, 1));
    EXPECT_EQ(objMan_->GetPlayer(), hero);

    // Once the list is empty, the next character added becomes the player by itself. While another
    // character remains, as in the tests above, that does not happen and MakePlayer is needed.
    ASSERT_TRUE(objMan_->RemoveEntity(kListCharacters, 1));
    ASSERT_EQ(objMan_->lists[kListCharacters].GetHead(), nullptr);
    TestEntity *next = Add(kListCharacters, "Suivant", 3, -1, 0);
    EXPECT_EQ(objMan_->GetPlayer(), next);
}

// ---- iteration and the clock ----

TEST_F(ObjManTest, IterationVisitsTheCurrentAreaListByListAndSkipsFixedDecorWhenAsked) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    TestEntity *hero = Add(kListCharacters, "Hero", 1, 1, 1);
    // Area 5 is not the current area, so this entity must be missing from each of the walks below.
    Add(kListCharacters, "Away", 2, 5, 1); // another area
    TestEntity *fixed = Add(kListFixedDecorObjects, "Arbre", 3, 1, 1);
    TestEntity *door = Add(kListDoorEntities, "Porte", 4, 1, 2);
    TestEntity *hidden = Add(kListObjects, "Cle", 5, 1, 1);
    hidden->Visible = 0;
    TestEntity *inactive = Add(kListDecorObjects, "Pierre", 6, 1, 1);
    inactive->SetActive(0);

    // With the three flags off, the hidden object is visited and the inactive one is left out. The
    // expected order follows the lists, not the insertions: the object was added after the door
    // but comes before it.
    std::vector<Entite *> seen;
    for (Entite *e = objMan_->IterFirst(-1, false, false, false); e;
         e = objMan_->IterNext(-1, false, false, false))
        seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<Entite *>{hero, fixed, hidden, door}));
    // The walk keeps its position in the manager itself, and a finished walk leaves iterList one
    // past the last list. A second walk started inside the first would therefore overwrite its
    // position.
    EXPECT_EQ(objMan_->iterList, kEntityListCount);

    seen.clear();
    // With the three flags on, fixed decor and hidden entities drop out, while the inactive one
    // now comes in.
    for (Entite *e = objMan_->IterFirst(-1, true, true, true); e; e = objMan_->IterNext(-1, true, true, true))
        seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<Entite *>{hero, inactive, door}));

    // Module 1 sees module 2 only through a linked module exit; this one is not linked.
    seen.clear();
    // The module given to IterFirst holds for the whole walk: IterNext gets -1 here, and the door
    // in module 2 is still left out.
    for (Entite *e = objMan_->IterFirst(1, false, false, false); e;
         e = objMan_->IterNext(-1, false, false, false))
        seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<Entite *>{hero, fixed, hidden}));
}

TEST_F(ObjManTest, APausedClockGivesTheTimeUpToThePauseOnceThenNothingUntilResumed) {
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    // Moving lastTime back makes the next update cover ten seconds without waiting. The checks
    // allow one second more for the time the test itself takes.
    objMan_->lastTime = GetClockSeconds() - 10.0;
    objMan_->PauseClock();
    EXPECT_EQ(objMan_->Update(nullptr), 0);
    EXPECT_EQ(objMan_->Update(nullptr), 0);
    ASSERT_EQ(hero->updates.size(), 2u);
    EXPECT_GE(hero->updates[0], 10.0);
    EXPECT_LT(hero->updates[0], 11.0);
    // The ten seconds were handed out by the first update; as the clock is still paused, the
    // second one gets exactly 0.
    EXPECT_EQ(hero->updates[1], 0.0);

    objMan_->ResumeClock();
    objMan_->Update(nullptr);
    EXPECT_GE(hero->updates[2], 0.0);
    EXPECT_LT(hero->updates[2], 1.0);

    // Paused and resumed between two updates: the time before the pause counts, the pause not.
    objMan_->lastTime = GetClockSeconds() - 5.0;
    objMan_->PauseClock();
    // Stands for a pause of 100 seconds. If the resume counted it, the update would receive about
    // 105 seconds instead of the 5 that passed before the pause.
    objMan_->lastTime -= 100.0;
    objMan_->ResumeClock();
    objMan_->Update(nullptr);
    EXPECT_GE(hero->updates[3], 5.0);
    EXPECT_LT(hero->updates[3], 6.0);
}

// ---- the update ----

TEST_F(ObjManTest, AFailedPlayerUpdateFailsTheFrameAndAnotherEntitysOnlyEndsIt) {
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    TestEntity *first = Add(kListObjects, "Cle", 2, -1, 0);
    TestEntity *second = Add(kListObjects, "Epee", 3, -1, 0);
    // The first object fails, so the frame stops before the second object but still returns 0.
    // When the hero fails afterwards, the result is -1 and the objects are not reached: the first
    // one keeps its single update from the earlier frame.
    first->updateResult = false;
    EXPECT_EQ(objMan_->Update(nullptr), 0);
    EXPECT_EQ(second->updates.size(), 0u);
    hero->updateResult = false;
    EXPECT_EQ(objMan_->Update(nullptr), -1);
    EXPECT_EQ(first->updates.size(), 1u);
}

TEST_F(ObjManTest, WithoutCharactersTheOtherEntitiesStillUpdate) {
    TestEntity *key = Add(kListObjects, "Cle", 2, -1, 0);
    EXPECT_EQ(objMan_->Update(nullptr), 0);
    EXPECT_EQ(key->updates.size(), 1u);
    // Repeated to show that having no player is a lasting valid state and does not turn into a
    // failure on a later frame.
    EXPECT_EQ(objMan_->Update(nullptr), 0);
}

TEST_F(ObjManTest, APendingAreaChangeMovesThePlayerToTheEntryBoxOfTheNewArea) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    TestEntity *friendly = Add(kListCharacters, "Ami", 2, 1, 1);
    // Posted only so that the change of area has something to clear: events queued in the old area
    // must not be played in the new one.
    objMan_->PostEvent(1, -1);
    // Area 2, entry box 7, and 0 for not restoring a remembered placement. The request is only
    // recorded here; the next Update carries it out and resets areaChangeRequest.
    objMan_->RequestGotoZI(2, 7, 0);

    // 1 reports a change of area in this frame. The other results seen in these tests are 0 for a
    // normal frame, 2 for a module exit of the followed entity and -1 for a failed player.
    EXPECT_EQ(objMan_->Update(hero), 1);
    int32_t area = -1;
    ASSERT_TRUE(dec_.GetCurrentAreaId(area));
    EXPECT_EQ(area, 2);
    EXPECT_EQ(objMan_->areaChangeRequest, 0);
    EXPECT_EQ(hero->Area, 2);
    EXPECT_EQ(hero->Mod(), 1);
    EXPECT_TRUE(hero->eventQueue.GetCount() == 0);
    // The body is compared with the real frame of the box and then with 250, the z given to the
    // cave model in SetUp. The second check would catch a box that itself landed in the wrong
    // place.
    const Vec3 box = WorldPosition(dec_.FindEntryBox(7)->GetFrame());
    const Vec3 body = WorldPosition(hero->rootFrame);
    EXPECT_FLOAT_EQ(body.z, box.z);
    EXPECT_FLOAT_EQ(body.z, 250.0f);
    // Characters left behind belong to the old area and are not updated any more.
    EXPECT_EQ(friendly->updates.size(), 0u);
    EXPECT_EQ(objMan_->Update(hero), 0);
    // Two updates for two frames: the player is also updated in the frame that changes the area.
    EXPECT_EQ(hero->updates.size(), 2u);
}

TEST_F(ObjManTest, LeavingTheLandscapeForAnInteriorHandsThePlayerToItsAlterEgo) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    // Both halves of the pair get the flag, and both carry id 1, by which they are matched.
    hero->alterEgo = 1;
    TestEntity *ghost = Add(kListAlterEgos, "Spectre", 1, 1, 1);
    ghost->alterEgo = 1;
    objMan_->PostEvent(1, -1);
    objMan_->RequestGotoZI(2, 7, 0);

    // Compared with the plain area change, the one who arrives is the ghost. The hero moves to the
    // alter egos and its queue is emptied, so the event posted to it is not left waiting for its
    // return.
    EXPECT_EQ(objMan_->Update(hero), 1);
    EXPECT_EQ(objMan_->GetPlayer(), ghost);
    EXPECT_EQ(objMan_->lists[kListAlterEgos].GetHead(), hero);
    EXPECT_EQ(hero->eventQueue.GetCount(), 0);
    EXPECT_EQ(ghost->Area, 2);
    EXPECT_FLOAT_EQ(WorldPosition(ghost->rootFrame).z, 250.0f);
}

TEST_F(ObjManTest, AReturnRequestedThroughAVirtualTriggerRebuildsTheLandscapeAtItsBox) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    // The script defines virtual trigger 3 only. Asking for 4 must fail without leaving a request
    // behind, or the next Update would act on it.
    EXPECT_FALSE(objMan_->RequestTriggerReturn(4));
    EXPECT_EQ(objMan_->landscapeReturnRequest, 0);
    EXPECT_TRUE(objMan_->RequestTriggerReturn(3));
    // Trigger 3 leads to entry box 2, which belongs to module 2 and stands at x 100; module and
    // position must both follow. The landscape is rebuilt, but the hero is the same object and its
    // pointer stays valid.
    EXPECT_EQ(objMan_->Update(hero), 1);
    EXPECT_EQ(objMan_->landscapeReturnRequest, 0);
    EXPECT_EQ(hero->Mod(), 2);
    EXPECT_EQ(CurrentModule(), 2);
    EXPECT_FLOAT_EQ(WorldPosition(hero->rootFrame).x, 100.0f);
}

TEST_F(ObjManTest, AnExitTriggerHoldingThePlayerTakesItToTheInteriorArea) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    // Trigger 4 has no volume and so holds the hero at the origin as soon as it is enabled. No
    // request is made here: the trigger alone leads to the same result 1 as a requested change.
    ASSERT_TRUE(dec_.EnableExitToZITrigger(4, true));
    EXPECT_EQ(objMan_->Update(hero), 1);
    int32_t area = -1;
    ASSERT_TRUE(dec_.GetCurrentAreaId(area));
    EXPECT_EQ(area, 2);
    EXPECT_EQ(hero->Area, 2);
}

TEST_F(ObjManTest, AModuleExitMovesTheFollowedEntityAndSelectsItsModule) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    ASSERT_TRUE(dec_.EnableExitToModuleTrigger(5, true));
    ASSERT_EQ(CurrentModule(), 1);

    // The hero is the entity passed to Update, so its passage through exit 5 also selects module 2
    // and is reported as 2.
    EXPECT_EQ(objMan_->Update(hero), 2);
    EXPECT_EQ(CurrentModule(), 2);
    EXPECT_EQ(hero->Mod(), 2);
    EXPECT_FLOAT_EQ(WorldPosition(hero->rootFrame).x, 100.0f);
    // Module 2 has no exit: nothing more happens.
    EXPECT_EQ(objMan_->Update(hero), 0);
}

TEST_F(ObjManTest, AModuleExitMovesAnEntityThatIsNotFollowedWithoutSelectingItsModule) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    ASSERT_TRUE(dec_.EnableExitToModuleTrigger(5, true));
    // With nobody followed, the hero still passes through the exit, but the current module stays 1
    // and the result is that of a normal frame.
    EXPECT_EQ(objMan_->Update(nullptr), 0);
    EXPECT_EQ(hero->Mod(), 2);
    EXPECT_EQ(CurrentModule(), 1);
}

TEST_F(ObjManTest, DoorEntitiesIgnoreModuleExits) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    TestEntity *door = Add(kListDoorEntities, "Porte", 8, 1, 1);
    ASSERT_TRUE(dec_.EnableExitToModuleTrigger(5, true));
    // The door is even passed as the followed entity and stands in the enabled exit, so its kind
    // is the only reason left for it to stay in module 1.
    EXPECT_EQ(objMan_->Update(door), 0);
    EXPECT_EQ(door->Mod(), 1);
}

// The target boxes that teleports announced.
class TeleportRecord : public CTriggerListener {
public:
    // Keeps a reference to the caller's vector, which must therefore exist whenever a teleport can
    // fire.
    explicit TeleportRecord(std::vector<int32_t> &boxes)
        : CTriggerListener(0, nullptr, true), boxes_(boxes) {}
    void Call(int32_t targetBox, void *) override { boxes_.push_back(targetBox); }

private:
    std::vector<int32_t> &boxes_;
};

TEST_F(ObjManTest, APlayerInATeleportIsMovedToItsBoxAndTheWatchersAreTold) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    std::vector<int32_t> boxes;
    dec_.AddTriggerListener(new TeleportRecord(boxes));
    ASSERT_TRUE(dec_.EnableTeleportTrigger(10, true));
    // A teleport is reported through the teleported flag and the listeners, not through the
    // result, which stays 0 as for a normal frame.
    EXPECT_EQ(objMan_->Update(hero), 0);
    EXPECT_EQ(objMan_->teleported, 1);
    EXPECT_EQ(boxes, (std::vector<int32_t>{2}));
    EXPECT_FLOAT_EQ(WorldPosition(hero->rootFrame).x, 100.0f);
    // The teleport does not change the module.
    EXPECT_EQ(hero->Mod(), 1);
}

// One case of the suite: the suffix of the test name, the step that switches the trigger on, and
// the exact text expected. The step is a plain function pointer, so its lambda must not capture
// anything.
struct MissingBox {
    const char *name;
    void (*enable)(CDecMan &);
    const char *message;
};

class MissingBoxTest : public ObjManTest, public ::testing::WithParamInterface<MissingBox> {};

// A missing destination box stops the update with an exception instead of leaving the entity where
// it is. Only std::domain_error is caught; another type would escape and fail the test.
TEST_P(MissingBoxTest, IsFatalWithItsMessage) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    GetParam().enable(dec_);
    try {
        objMan_->Update(hero);
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        // Compares byte by byte, so the accented letters must be in the same single-byte encoding
        // as in the message thrown.
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// The message literals are split after \xE9 on purpose. A hexadecimal escape takes in as many hex
// digits as follow it, and the f of "finie" is one, so joining the two pieces would change the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Triggers, MissingBoxTest,
    ::testing::Values(MissingBox{"ModuleExit", [](CDecMan &d) { d.EnableExitToModuleTrigger(6, true); },
                                 "Trigger #6: boite de destination #77 pas d\xE9"
                                 "finie..."},
                      MissingBox{"Teleport", [](CDecMan &d) { d.EnableTeleportTrigger(8, true); },
                                 "Trigger t\xE9l\xE9portation #8: boite de destination #78 pas d\xE9"
                                 "finie..."}),
    [](const ::testing::TestParamInfo<MissingBox> &info) { return std::string(info.param.name); });

TEST_F(ObjManTest, ContactsWithEntitiesGoneOrOutOfReachAreDropped) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    hero->ColBox = 0;
    TestEntity *near = Add(kListCharacters, "Ami", 2, 1, 1);
    TestEntity *far = Add(kListCharacters, "Loin", 3, 1, 1);
    // At 0.6 the distance is 600 thousandths. Contact 2 was stored with 100, so its limit is 600
    // and it is just kept; contact 3 was stored with 0, so its limit is 500 and it is dropped.
    // Contact 99 is dropped because no entity has that id.
    near->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0.6f, 0, 0));
    far->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0.6f, 0, 0));
    // Kept while the distance in thousandths stays within the stored one plus 500.
    hero->contacts.Insert(new CNamedObject(2, 100));
    hero->contacts.Insert(new CNamedObject(3, 0));
    hero->contacts.Insert(new CNamedObject(99, 0));
    objMan_->Update(hero);
    ASSERT_EQ(hero->contacts.GetCount(), 1);
    EXPECT_EQ(hero->contacts.GetHead()->id, 2);
}

// ---- the door request ----

class ObjManDoorTest : public ObjManTest {
protected:
    // Adds a closed door 100 units ahead of the hero. A door consists of two parts in two lists:
    // the entity with id 20, which has the position and receives events, and the CDoor record with
    // id 3, which holds the open, locked and moving state.
    void SetUp() override {
        ObjManTest::SetUp();
        hero_ = EnterLandscapeWithPlayer();
        doorEntity_ = Add(kListDoorEntities, "Porte", 20, 1, 1);
        // The hero looks along -z; its approach zone is game trigger 9.
        doorEntity_->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, -100));
        // Trigger 9 is active from the script on and has no volume, so the hero is in the approach
        // zone wherever it stands. That leaves direction and door state as the only things the
        // tests vary.
        door_ = new CDoor(3, doorEntity_, 9, 40, 0, 0, 0);
        objMan_->lists[kListDoorRecords].Insert(door_);
    }

    TestEntity *hero_ = nullptr;
    TestEntity *doorEntity_ = nullptr;
    CDoor *door_ = nullptr;
};

TEST_F(ObjManDoorTest, FacingAClosedDoorInItsZoneQueuesTheGestureThenItsEndOpensTheDoor) {
    // Facing the door opens nothing yet. It queues gesture 19 on the character and remembers the
    // door in pendingDoor until the end of the gesture is reported.
    objMan_->DoorInFront(hero_);
    EXPECT_EQ(QueuedEvents(*hero_), (std::vector<int32_t>{19}));
    EXPECT_EQ(objMan_->pendingDoor, door_);

    // Clears pendingDoor as it opens the door. A second call thus finds nothing to open but still
    // answers true, and the door entity keeps its single open event.
    EXPECT_TRUE(objMan_->OnDoorGesture());
    EXPECT_EQ(objMan_->pendingDoor, nullptr);
    EXPECT_EQ(QueuedEvents(*doorEntity_), (std::vector<int32_t>{kDoorEventOpen}));
    // This door entity has no automaton: the door switches without waiting for an animation.
    EXPECT_EQ(door_->open, 1);
    // Nothing pending: nothing opens.
    EXPECT_TRUE(objMan_->OnDoorGesture());
    EXPECT_EQ(QueuedEvents(*doorEntity_).size(), 1u);
}

TEST_F(ObjManDoorTest, ADoorBehindTheCharacterOrLockedOrMovingIsLeftAlone) {
    doorEntity_->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0, -80, 100));
    objMan_->DoorInFront(hero_);
    EXPECT_EQ(hero_->eventQueue.GetCount(), 0);

    // Straight ahead but higher up: the test is made level.
    doorEntity_->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(10, -80, -100));
    // The door now stands about 6 degrees to the side in the level plane, but nearly 40 degrees
    // off the line of sight if height counted. The position is good, so this refusal and the next
    // come from the locked and moving flags alone.
    door_->locked = 1;
    objMan_->DoorInFront(hero_);
    EXPECT_EQ(hero_->eventQueue.GetCount(), 0);
    door_->locked = 0;
    door_->moving = 2;
    objMan_->DoorInFront(hero_);
    EXPECT_EQ(hero_->eventQueue.GetCount(), 0);
    door_->moving = 0;
    // Same position with both flags cleared: the door is now accepted, which proves that the
    // earlier refusals were not caused by where it stood.
    objMan_->DoorInFront(hero_);
    EXPECT_EQ(hero_->eventQueue.GetCount(), 1);
    EXPECT_EQ(objMan_->pendingDoor, door_);
}

TEST_F(ObjManDoorTest, DistancesNeedBothEntitiesActiveInOneModule) {
    float distance = 0.0f;
    EXPECT_TRUE(objMan_->GetDistance(1, 20, distance));
    EXPECT_FLOAT_EQ(distance, 100.0f);
    // The door is 100 away, so it passes a limit of 150 and fails one of 50.
    EXPECT_TRUE(objMan_->IsNearAndFacing(1, 20, 150.0f));
    EXPECT_FALSE(objMan_->IsNearAndFacing(1, 20, 50.0f));
    // Only the module changes; the positions stay as they were. Distance and facing must both
    // fail, even though they could still be computed.
    doorEntity_->SetModule(2);
    EXPECT_FALSE(objMan_->GetDistance(1, 20, distance));
    EXPECT_FALSE(objMan_->IsFacing(1, 20, 40.0f, true));
}

// ---- save and restore ----

class ObjManSaveTest : public ObjManTest {
protected:
    void SetUp() override {
        ObjManTest::SetUp();
        // Writing a save needs its folder in place first.
        fs::create_directories(fs::path(root_.Path()) / "Saves" / "USER00");
    }
    void TearDown() override {
        // Closes the save while its folder still exists; the base class then takes down the
        // manager.
        CloseCurrentSave();
        ObjManTest::TearDown();
    }
    // Writes the manager's block into section "Eng" of slot 3. The result of Save is kept in a
    // variable so that the archive is closed even when Save fails; with the two calls the other
    // way round in the return, a failure would leave it open.
    bool Write() {
        if (!test_support::BeginGameSave(3))
            return false;
        SaveWriteSection("Eng");
        const bool saved = objMan_->Save();
        return CloseSaveArchive() && saved;
    }
    std::string SaveText() const { return test_support::GameSaveText(root_, 3); }
    // Positions the reader inside the "ObjMan" object, as the world does.
    bool OpenAtObjMan() {
        CStr className;
        uint32_t id = 0;
        // Reading the class name moves the reader past it, so Restore continues with what follows.
        // Call this right before Restore.
        return test_support::OpenGameSaveObject(3, "Eng", false, className, id) &&
               std::strcmp(className.Text(), "ObjMan") == 0;
    }
};

TEST_F(ObjManSaveTest, TheBlockHoldsTheAlterEgosThenTheEntitiesOfTheArea) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    Add(kListCharacters, "Hero", 1, 1, 1);
    Add(kListCharacters, "Away", 2, 5, 1);
    Add(kListAlterEgos, "Spectre", 1, 1, 1);
    TestEntity *asleep = Add(kListObjects, "Cle", 3, 1, 1);
    // Being inactive does not keep an entity out of the save, whereas "Away" is left out because
    // its area 5 is not the current one.
    asleep->SetActive(0);
    ASSERT_TRUE(Write());
    const std::string text = SaveText();
    const size_t objMan = text.find("\"ObjMan\"");
    const size_t alter = text.find("\"Alter\"");
    const size_t ghost = text.find("\"Spectre\"");
    const size_t standard = text.find("\"Standard\"");
    const size_t hero = text.find("\"Hero\"");
    const size_t key = text.find("\"Cle\"");
    ASSERT_NE(objMan, std::string::npos);
    EXPECT_LT(objMan, alter);
    EXPECT_LT(alter, ghost);
    EXPECT_LT(ghost, standard);
    EXPECT_LT(standard, hero);
    EXPECT_LT(hero, key);
    EXPECT_EQ(text.find("\"Away\""), std::string::npos);
}

TEST_F(ObjManSaveTest, RestoreBringsBackTheEntitiesAndWhichOfAPairWasActive) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    // Saved while the alter ego stood in for the hero.
    TestEntity *ghost = Add(kListCharacters, "Spectre", 1, 1, 1);
    // The pair is saved in swapped roles: the ghost as the character and the hero as its alter
    // ego.
    Add(kListAlterEgos, "Hero", 1, 1, 1);
    TestEntity *key = Add(kListObjects, "Cle", 3, 1, 1);
    key->Pulse = 1;
    key->Dead = 1;
    key->Lock[1] = 2;
    key->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(1.5f, -2.0f, 30.25f));
    ghost->Lock[1] = 1;
    ASSERT_TRUE(Write());

    // A fresh manager as the area's population leaves it: the hero active, nothing restored yet.
    objMan_ = std::make_unique<ObjMan>("Objets\\", &dec_, "events.txt");
    // Replacing the manager destroyed the entities of the first one, so only the pointers ending
    // in 2 may be used from here on. They start with the roles opposite to the saved ones.
    TestEntity *hero2 = Add(kListCharacters, "Hero", 1, 1, 1);
    TestEntity *ghost2 = Add(kListAlterEgos, "Spectre", 1, 1, 1);
    TestEntity *key2 = Add(kListObjects, "Cle", 3, 1, 1);
    ASSERT_TRUE(OpenAtObjMan());
    EXPECT_TRUE(objMan_->Restore());

    // Restoring has to swap the pair before the saved state fits. The lock of 1 saved for the
    // ghost must then be found on the new ghost, not on the hero, although both have id 1.
    EXPECT_EQ(objMan_->GetPlayer(), ghost2);
    EXPECT_EQ(objMan_->lists[kListAlterEgos].GetHead(), hero2);
    EXPECT_EQ(ghost2->Lock[1], 1);
    EXPECT_EQ(key2->Pulse, 1);
    EXPECT_EQ(key2->Dead, 1);
    EXPECT_EQ(key2->Lock[1], 2);
    const Vec3 position = WorldPosition(key2->rootFrame);
    EXPECT_FLOAT_EQ(position.x, 1.5f);
    EXPECT_FLOAT_EQ(position.z, 30.25f);
}

TEST_F(ObjManSaveTest, RestoreSkipsIdsThatTheAreaNoLongerHas) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    Add(kListCharacters, "Hero", 1, 1, 1);
    Add(kListObjects, "Cle", 3, 1, 1);
    ASSERT_TRUE(Write());

    objMan_ = std::make_unique<ObjMan>("Objets\\", &dec_, "events.txt");
    TestEntity *hero2 = Add(kListCharacters, "Hero", 1, 1, 1);
    // A value that differs from the saved 0. Its replacement shows that the hero's entry was
    // applied although the save also holds object 3, which this manager does not have.
    hero2->Lock[1] = 4;
    ASSERT_TRUE(OpenAtObjMan());
    EXPECT_TRUE(objMan_->Restore());
    EXPECT_EQ(hero2->Lock[1], 0);
}

TEST_F(ObjManSaveTest, RestoreRefusesABlockWithoutItsAlterObject) {
    ASSERT_TRUE(test_support::BeginGameSave(3));
    SaveWriteSection("Eng");
    // The block is written by hand: an "ObjMan" object that goes straight to "Standard". Restore
    // must report the missing first part instead of reading the second one in its place.
    SaveBeginObject();
    SaveWriteString("Class", "ObjMan");
    SaveBeginObject();
    SaveWriteString("Class", "Standard");
    SaveEndObject();
    SaveEndObject();
    ASSERT_TRUE(CloseSaveArchive());
    ASSERT_TRUE(OpenAtObjMan());
    EXPECT_FALSE(objMan_->Restore());
}

// ---- the by-id operations ----

using Operation = std::function<bool(ObjMan &)>;

// The name becomes the suffix of the test name. GoogleTest needs it to be unique in the suite and
// made of letters, digits and underscores.
struct MissingCase {
    const char *name;
    Operation operation;
};

class ObjManMissingTest : public ObjManTest, public ::testing::WithParamInterface<MissingCase> {};

// Entity 1 and object 3 exist, door 3 exists; 42 names nothing, nor does box 99.
TEST_P(ObjManMissingTest, AnswersFalseAndChangesNothing) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    TestEntity *key = Add(kListObjects, "Cle", 3, 1, 1);
    // Door 3 is built on the object that also has id 3. The valid ids in the table therefore
    // resolve, and each case fails only through the one argument that is wrong.
    objMan_->lists[kListDoorRecords].Insert(new CDoor(3, key, 9, 40, 0, 0, 0));
    const Vec3 before = WorldPosition(hero->rootFrame);
    // Many cases pass the valid hero as first entity and a missing target as second. The checks on
    // the hero below catch an operation that had already begun to change it before it noticed the
    // missing target.
    EXPECT_FALSE(GetParam().operation(*objMan_)) << GetParam().name;
    EXPECT_EQ(hero->eventQueue.GetCount(), 0);
    EXPECT_FALSE(hero->routeActive);
    EXPECT_FALSE(hero->turnPending);
    EXPECT_EQ(hero->Visible, 1);
    EXPECT_EQ(hero->Dead, 0);
    EXPECT_EQ(hero->rememberedPlacements.GetCount(), 0);
    EXPECT_FLOAT_EQ(WorldPosition(hero->rootFrame).z, before.z);
}

// The position of the id differs between calls: PostEvent and the callback removals take the event
// or callback id first and the entity second, so there 42 comes last. AttachHeldBadSlot is the
// exception to the unknown ids: hero and object exist, and only slot 4 is refused. A new by-id
// operation is covered by adding a line here.
const MissingCase kMissingCases[] = {
    {"GetArea",
     [](ObjMan &m) {
         int32_t a = 0;
         return m.GetArea(42, a);
     }},
    {"SetAreaAndModule", [](ObjMan &m) { return m.SetAreaAndModule(42, 1, 1); }},
    {"SetActive", [](ObjMan &m) { return m.SetActive(42, false); }},
    {"IsActive", [](ObjMan &m) { return m.IsActive(42); }},
    {"SetVisible", [](ObjMan &m) { return m.SetVisible(42, false); }},
    {"IsVisible", [](ObjMan &m) { return m.IsVisible(42); }},
    {"SetCollideDecor", [](ObjMan &m) { return m.SetCollideDecor(42, false); }},
    {"SetCollideBox", [](ObjMan &m) { return m.SetCollideBox(42, false); }},
    {"SetCollideObjects", [](ObjMan &m) { return m.SetCollideObjects(42, false); }},
    {"IsDead", [](ObjMan &m) { return m.IsDead(42); }},
    {"SetDead", [](ObjMan &m) { return m.SetDead(42); }},
    {"GetPulse", [](ObjMan &m) { return m.GetPulse(42); }},
    {"IsTurning", [](ObjMan &m) { return m.IsTurning(42); }},
    {"IsStandby", [](ObjMan &m) { return m.IsStandby(42); }},
    {"SetRandomAnim", [](ObjMan &m) { return m.SetRandomAnim(42, true); }},
    {"GetAutomatonState",
     [](ObjMan &m) {
         CStr s;
         return m.GetAutomatonState(42, s);
     }},
    {"SetAutomatonState", [](ObjMan &m) { return m.SetAutomatonState(42, "pause"); }},
    {"ResetAnimTime", [](ObjMan &m) { return m.ResetAnimTime(42); }},
    {"HasContact", [](ObjMan &m) { return m.HasContact(42, 1); }},
    {"GetEntityNames",
     [](ObjMan &m) {
         CStr a, b;
         return m.GetEntityNames(42, a, b);
     }},
    {"ClearEvents", [](ObjMan &m) { return m.ClearEvents(42); }},
    {"PostEvent", [](ObjMan &m) { return m.PostEvent(1, 42); }},
    {"RemoveAnimCallback", [](ObjMan &m) { return m.RemoveAnimCallback(1, 42); }},
    {"RemovePulseCallback", [](ObjMan &m) { return m.RemovePulseCallback(1, 42); }},
    {"RemoveGotoCallback", [](ObjMan &m) { return m.RemoveGotoCallback(1, 42); }},
    {"GetFrame",
     [](ObjMan &m) {
         CFrame3D f;
         return m.GetFrame(42, f);
     }},
    {"SetBaseFrame",
     [](ObjMan &m) {
         CFrame3D f;
         return m.SetBaseFrame(42, &f);
     }},
    {"SnapEntity", [](ObjMan &m) { return m.SnapEntity(42); }},
    {"MoveToBox", [](ObjMan &m) { return m.MoveToBox(1, 99, true); }},
    {"PlaceAtEntity", [](ObjMan &m) { return m.PlaceAtEntity(1, 42, true); }},
    {"RememberPlacement", [](ObjMan &m) { return m.RememberPlacement(42); }},
    {"GotoFrame",
     [](ObjMan &m) {
         CFrame3D f;
         return m.GotoFrame(42, &f, 0, false);
     }},
    {"GotoBox", [](ObjMan &m) { return m.GotoBox(1, 99, 0, false); }},
    {"GotoIBox", [](ObjMan &m) { return m.GotoIBox(1, 99, 0, false); }},
    {"GotoEntity", [](ObjMan &m) { return m.GotoEntity(1, 42, 0, false); }},
    {"StopGoto", [](ObjMan &m) { return m.StopGoto(42); }},
    {"TurnTowardPoint", [](ObjMan &m) { return m.TurnTowardPoint(42, Vec3(0, 0, 100), 10, false); }},
    {"FaceEntity", [](ObjMan &m) { return m.FaceEntity(1, 42, false, 10); }},
    {"FaceBox", [](ObjMan &m) { return m.FaceBox(1, 99, false, 10); }},
    {"OrientToPoint", [](ObjMan &m) { return m.OrientToPoint(42, Vec3(0, 0, 100), 10); }},
    {"OrientToEntity", [](ObjMan &m) { return m.OrientToEntity(1, 42); }},
    {"OrientToBox", [](ObjMan &m) { return m.OrientToBox(1, 99); }},
    {"IsInZone", [](ObjMan &m) { return m.IsInZone(42, 9); }},
    {"AttachHeld", [](ObjMan &m) { return m.AttachHeld(1, 42, 0); }},
    {"AttachHeldBadSlot", [](ObjMan &m) { return m.AttachHeld(1, 3, 4); }},
    {"DetachHeld", [](ObjMan &m) { return m.DetachHeld(42, 0); }},
    {"HasHeld", [](ObjMan &m) { return m.HasHeld(42, 0); }},
    {"IsHeldObject", [](ObjMan &m) { return m.IsHeldObject(42); }},
    {"SetDoorOpen", [](ObjMan &m) { return m.SetDoorOpen(42, true, true); }},
    {"SetDoorLocked", [](ObjMan &m) { return m.SetDoorLocked(42, true); }},
    {"IsDoorOpen", [](ObjMan &m) { return m.IsDoorOpen(42); }},
    {"SetDecorObjectActive", [](ObjMan &m) { return m.SetDecorObjectActive(42, true); }},
    {"IsDecorObjectActive", [](ObjMan &m) { return m.IsDecorObjectActive(42); }},
    {"IsAligned", [](ObjMan &m) { return m.IsAligned(1, 42, 1.0f); }},
    {"AreFacingEachOther", [](ObjMan &m) { return m.AreFacingEachOther(1, 42, 0.0f); }},
    {"IsNearAndAligned", [](ObjMan &m) { return m.IsNearAndAligned(1, 42, 0.0f); }},
    {"Lock", [](ObjMan &m) { return m.Lock(42, true); }},
};

INSTANTIATE_TEST_SUITE_P(Operations, ObjManMissingTest, ::testing::ValuesIn(kMissingCases),
                         [](const ::testing::TestParamInfo<MissingCase> &info) { return info.param.name; });

TEST_F(ObjManTest, SetVisibleHidesTheAlterEgoWithTheCharacter) {
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    TestEntity *ghost = Add(kListAlterEgos, "Spectre", 1, -1, 0);
    TestEntity *other = Add(kListCharacters, "Ami", 2, -1, 0);
    // The character and the alter ego are reached by one call through their common id 1; the other
    // character, with id 2, must not change.
    EXPECT_TRUE(objMan_->SetVisible(1, false));
    EXPECT_EQ(hero->Visible, 0);
    EXPECT_EQ(ghost->Visible, 0);
    EXPECT_EQ(other->Visible, 1);
    EXPECT_FALSE(objMan_->IsVisible(1));
    EXPECT_TRUE(objMan_->SetVisible(1, true));
    EXPECT_EQ(ghost->Visible, 1);
}

TEST_F(ObjManTest, AttachHeldTakesTheObjectOverACharacterWithTheSameId) {
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    TestEntity *twin = Add(kListCharacters, "Jumeau", 5, -1, 0);
    TestEntity *sword = Add(kListObjects, "Epee", 5, -1, 0);
    // Id 5 belongs to a character and to an object. The object must be chosen, because a plain
    // lookup by id stops at the first list that holds it. The holder is given as -1, the player.
    ASSERT_TRUE(objMan_->AttachHeld(-1, 5, Entite::kRightHand));
    EXPECT_EQ(hero->held[Entite::kRightHand], sword);
    EXPECT_EQ(sword->holder, hero);
    EXPECT_EQ(twin->holder, nullptr);
    EXPECT_TRUE(objMan_->HasHeld(1, Entite::kRightHand));
    EXPECT_FALSE(objMan_->HasHeld(1, Entite::kLeftHand));
    EXPECT_TRUE(objMan_->IsHeldObject(5));
    // Detaching must undo both ends of the link, the hand and the object's holder. A second detach
    // finds the hand empty and answers false.
    EXPECT_TRUE(objMan_->DetachHeld(-1, Entite::kRightHand));
    EXPECT_FALSE(objMan_->IsHeldObject(5));
    EXPECT_FALSE(objMan_->DetachHeld(-1, Entite::kRightHand));
}

TEST_F(ObjManTest, ResetAnimTimeForEveryoneTouchesOnlyTheCurrentArea) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    TestEntity *here = Add(kListCharacters, "Hero", 1, 1, 1);
    TestEntity *object = Add(kListObjects, "Cle", 3, 1, 1);
    TestEntity *elsewhere = Add(kListCharacters, "Loin", 2, 2, 1);
    for (TestEntity *entity : {here, object, elsewhere})
        entity->animTime = 12.0;
    // Here -1 means everyone in the current area, not the player as in most other calls. The
    // entity in area 2 keeps its 12.0, while a call with its own id reaches it in any area. A
    // reset time is -1.0, not 0.
    EXPECT_TRUE(objMan_->ResetAnimTime(-1));
    EXPECT_EQ(here->animTime, -1.0);
    EXPECT_EQ(object->animTime, -1.0);
    EXPECT_EQ(elsewhere->animTime, 12.0);
    EXPECT_TRUE(objMan_->ResetAnimTime(2));
    EXPECT_EQ(elsewhere->animTime, -1.0);
}

TEST_F(ObjManTest, LockCountsNeverGoBelowZero) {
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    EXPECT_TRUE(objMan_->Lock(-1, false));
    EXPECT_EQ(hero->Lock[0], 0);
    EXPECT_FALSE(objMan_->IsLocked(-1));
    EXPECT_TRUE(objMan_->UserLock(-1, false));
    EXPECT_EQ(hero->Lock[1], 0);
    // As after a restore, which keeps only the user lock: one unlock too many leaves 0.
    EXPECT_TRUE(objMan_->Lock(-1, true));
    EXPECT_TRUE(objMan_->Lock(-1, false));
    EXPECT_TRUE(objMan_->Lock(-1, false));
    EXPECT_FALSE(objMan_->IsLocked(-1));
    // This lock shows why the floor at 0 matters. Had the extra unlock left -1, the count would
    // now be 0 and the player would count as unlocked despite a Lock call.
    EXPECT_TRUE(objMan_->Lock(-1, true));
    EXPECT_TRUE(objMan_->IsLocked(-1));
}

TEST_F(ObjManTest, ADoorOpenedAtOnceIsOpen) {
    TestEntity *doorEntity = Add(kListDoorEntities, "Porte", 20, -1, 0);
    auto *door = new CDoor(3, doorEntity, 9, 40, 0, 0, 0);
    objMan_->lists[kListDoorRecords].Insert(door);
    EXPECT_FALSE(objMan_->IsDoorOpen(3));
    EXPECT_TRUE(objMan_->SetDoorLocked(3, true));
    // The lock also refuses an immediate opening, and the refused call must not leave the door
    // half changed: after unlocking, the same call succeeds.
    EXPECT_FALSE(objMan_->SetDoorOpen(3, true, true));
    EXPECT_TRUE(objMan_->SetDoorLocked(3, false));
    EXPECT_TRUE(objMan_->SetDoorOpen(3, true, true));
    EXPECT_TRUE(objMan_->IsDoorOpen(3));
    EXPECT_TRUE(objMan_->SetDoorOpen(3, false, true));
    EXPECT_FALSE(objMan_->IsDoorOpen(3));
}

TEST_F(ObjManTest, NearAndAlignedAllowsFortyDegreesBetweenTheTwoOrientations) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    Add(kListCharacters, "Hero", 1, 1, 1);
    TestEntity *other = Add(kListCharacters, "Ami", 2, 1, 1);
    other->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, -100));
    // Turns the second character around the vertical axis only. Its position stays 100 ahead of
    // the hero, so the angle is the only thing that changes between the cases.
    const auto turnOther = [&](float degrees) {
        other->rootFrame->SetOrientation(
            CFrame3D::WorldFrame(), Quaternion::FromAxisAngle(Vec3(0, 1, 0), degrees * 3.14159265f / 180.0f));
    };
    struct Case {
        float degrees;
        bool aligned;
    };
    for (const Case &c : {Case{0.0f, true}, Case{35.0f, true}, Case{-39.0f, true}, Case{41.0f, false},
                          Case{90.0f, false}, Case{180.0f, false}}) {
        turnOther(c.degrees);
        // A distance of 0 means no limit: it gives the same answer as 150, which includes the
        // character 100 away. A limit of 50 fails whatever the angle.
        EXPECT_EQ(objMan_->IsNearAndAligned(1, 2, 0.0f), c.aligned) << c.degrees;
        EXPECT_EQ(objMan_->IsNearAndAligned(1, 2, 150.0f), c.aligned) << c.degrees;
        EXPECT_FALSE(objMan_->IsNearAndAligned(1, 2, 50.0f)) << c.degrees;
    }
    // The tolerance uses 20 degrees for a limit of 40 because a unit quaternion holds half the
    // angle of its turn. It comes to about 0.0603; 39 degrees give 0.0574 and are accepted, 41
    // degrees give 0.0633 and are refused.
    EXPECT_FLOAT_EQ(ObjMan::kNearAlignedTolerance, 1.0f - std::cos(20.0f * 3.14159265f / 180.0f));
    // The loop leaves the character turned by 180 degrees, and a tolerance of 2 accepts even that.
    EXPECT_TRUE(objMan_->IsAligned(1, 2, 2.0f));
}

TEST_F(ObjManTest, TwoCharactersFaceEachOtherOnlyWhenEachFacesTheOther) {
    ASSERT_TRUE(dec_.LoadLandscape(1, true));
    Add(kListCharacters, "Hero", 1, 1, 1);
    TestEntity *other = Add(kListCharacters, "Ami", 2, 1, 1);
    other->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, -100));
    // Without a turn both look along -z: the hero sees the other, but the other looks away from
    // the hero. One direction alone must not be enough.
    EXPECT_FALSE(objMan_->AreFacingEachOther(1, 2, 0.0f));
    other->rootFrame->SetOrientation(CFrame3D::WorldFrame(),
                                     Quaternion::FromAxisAngle(Vec3(0, 1, 0), 3.14159265f));
    EXPECT_TRUE(objMan_->AreFacingEachOther(1, 2, 0.0f));
    EXPECT_TRUE(objMan_->AreFacingEachOther(1, 2, 150.0f));
    EXPECT_FALSE(objMan_->AreFacingEachOther(1, 2, 50.0f));
}

// Counts its firings.
class CountingPulse : public CNamedCallback {
public:
    // Keeps the address of the caller's counter, which must exist for as long as the callback can
    // fire.
    CountingPulse(int32_t id, int32_t *fired) : CNamedCallback(nullptr, id, 0, nullptr, 0), fired_(fired) {}
    bool Fire(int32_t, const char *, int32_t, int32_t) override { return ++*fired_ > 0; }

private:
    int32_t *fired_;
};

TEST_F(ObjManTest, CallbackForwardsReachThePlayerAndReportAMissingEntity) {
    TestEntity *hero = Add(kListCharacters, "Hero", 1, -1, 0);
    int32_t fired = 0;
    auto *pulse = new CountingPulse(4, &fired);
    // The same pulse is handed to the player on the next line, so a refused add must leave it
    // alive and in the caller's hands.
    EXPECT_FALSE(objMan_->AddPulseCallback(pulse, 42));
    EXPECT_TRUE(objMan_->AddPulseCallback(pulse, -1));
    EXPECT_EQ(hero->pulseCallbacks.GetHead(), pulse);
    EXPECT_TRUE(objMan_->AddGotoCallback(new CountingPulse(5, &fired), 1));
    EXPECT_TRUE(objMan_->RemoveGotoCallback(5, -1));
    EXPECT_FALSE(objMan_->RemoveGotoCallback(5, -1));
    EXPECT_TRUE(objMan_->RemovePulseCallback(4, 1));
    // Adding and removing callbacks must not fire them.
    EXPECT_EQ(fired, 0);
}

TEST_F(ObjManTest, GotoDistancesAreThousandthsTimesTheUnitScale) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    // The 500 becomes a stop distance of 5.0, and the last argument is stored as faceAtEnd.
    ASSERT_TRUE(objMan_->GotoIBox(1, 2, 500, true));
    EXPECT_FLOAT_EQ(hero->stopDistance, 5.0f);
    EXPECT_TRUE(hero->routeActive);
    EXPECT_TRUE(hero->faceAtEnd);
    EXPECT_TRUE(objMan_->StopGoto(1));
    // The first stop ended the route, so there is nothing left to stop and the answer is false.
    EXPECT_FALSE(objMan_->StopGoto(1));
}

TEST_F(ObjManTest, ARememberedPlacementIsWhereARestoringAreaChangePutsThePlayer) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    hero->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(30, 0, -40));
    hero->rootFrame->SetOrientation(CFrame3D::WorldFrame(), Quaternion::FromAxisAngle(Vec3(0, 1, 0), 1.0f));
    // Stores the place at (30, 0, -40), far from box 7 at z 250, so the two possible arrival
    // points cannot be confused.
    ASSERT_TRUE(objMan_->RememberPlacement(-1));
    ASSERT_EQ(hero->rememberedPlacements.GetCount(), 1);
    // The last argument of 1 asks for the remembered placement instead of the entry box. The area
    // still changes to 2; only the place within it differs.
    objMan_->RequestGotoZI(2, 7, 1);
    EXPECT_EQ(objMan_->Update(hero), 1);
    EXPECT_EQ(hero->Area, 2);
    const Vec3 body = WorldPosition(hero->rootFrame);
    EXPECT_FLOAT_EQ(body.x, 30.0f);
    EXPECT_FLOAT_EQ(body.z, -40.0f);
    // The placement is used up and the request flag cleared, so neither can affect a later change
    // of area.
    EXPECT_EQ(hero->rememberedPlacements.GetCount(), 0);
    EXPECT_EQ(objMan_->restorePlacement, 0);
}

TEST_F(ObjManTest, WithoutARememberedPlacementARestoringAreaChangeLeavesThePlayerAtTheArrivalBox) {
    TestEntity *hero = EnterLandscapeWithPlayer();
    // The restoring change is requested with nothing remembered. The player must still arrive, at
    // box 7, and the flag must be cleared here too, or the next ordinary change would try to
    // restore.
    objMan_->RequestGotoZI(2, 7, 1);
    EXPECT_EQ(objMan_->Update(hero), 1);
    EXPECT_FLOAT_EQ(WorldPosition(hero->rootFrame).z, 250.0f);
    EXPECT_EQ(objMan_->restorePlacement, 0);
}

} // namespace
