// OBJ commands on the demo's courtyard (area 112: the Celtic player 109, companions 600 and 540)
// and its hall (area 1), run as a chapter script writes them.
#include "command_fixture.h"

#include "adventure/perso.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "geometry/frame.h"
#include "world/dec_man.h"
#include "world/polytope.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The references below spell these ids as literals, such as 600, 540, 108 and 2, so a change to a
// demo id must be made in those strings too.
constexpr int32_t kCourtyard = tools::kDemoQuestArea;
constexpr int32_t kHall = tools::kDemoQuestHallArea;
constexpr int32_t kPlayer = tools::kDemoCeltePlayerId;
constexpr int32_t kPaladin = tools::kDemoPaladinPlayerId;
constexpr int32_t kCompanion = tools::kDemoCompanionId;
constexpr int32_t kDruid = tools::kDemoDruidId;
constexpr int32_t kCrate = tools::kDemoCrateId;
constexpr int32_t kObjectBox = 4; // the courtyard's free position box
constexpr int32_t kMissing = 999;
// Selects the OBJ lists in both the value and the statement tables.
constexpr int32_t kObj = 2; // the domain's index

class ObjCommandTest : public narrative_test::CommandTest {
protected:
    void SetUp() override {
        // A fatal failure in the base SetUp returns only from that function. Without this wrapper
        // the next line would go on to use an engine that may not have been set up.
        ASSERT_NO_FATAL_FAILURE(CommandTest::SetUp());
        engine_->OpenChapter(1);
    }

    // Gives null when no entity has the id, which the tests use to show absence. PlaceOf and
    // LastEvent dereference the result at once, so they are only for entities known to exist.
    Entite *EntityOf(int32_t id) const { return world_->objMan->FindEntity(id); }
    Perso *PersoOf(int32_t id) const { return engine_->FindPerso(id); }
    Vec3 PlaceOf(int32_t id) const { return WorldPosition(EntityOf(id)->rootFrame); }
    int32_t LastEvent(int32_t id) const {
        const CNamedObject *tail = EntityOf(id)->eventQueue.GetTail();
        // -999 stands for an empty queue. It has to differ from -1, the id queued for an event
        // name that is not known.
        return tail ? tail->id : -999;
    }
};

bool SamePlace(const Vec3 &a, const Vec3 &b) {
    // Each axis may differ by less than 0.01, since the positions are floats that come out of
    // frame computations.
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f && std::fabs(a.z - b.z) < 0.01f;
}

// ---- every row reaches a body, in the tabled order ----

struct ObjRow {
    // The keyword alone does not identify a command: ENMAIND with one argument is a value and with
    // two a statement. The flag chooses the table in which the keyword is looked up.
    const char *keyword;
    int32_t arguments;
    bool statement;
};

const ObjRow kObjRows[] = {
    {"ACTIVE", 1, false},
    {"LOCKED", 1, false},
    {"USRLOCKED", 1, false},
    {"ENMAING", 1, false},
    {"ENMAIND", 1, false},
    {"ENMAIN", 1, false},
    {"SURTETE", 1, false},
    {"AATARGET", 2, true},
    {"DISABLE", 1, true},
    {"ENABLE", 1, true},
    {"SHOW", 1, true},
    {"HIDE", 1, true},
    {"ENMAIND", 2, true},
    {"SUPMAIND", 1, true},
    {"ENMAING", 2, true},
    {"SUPMAING", 1, true},
    {"SURTETE", 2, true},
    {"SUPTETE", 1, true},
    {"LOAD", 6, true},
    {"LOADMAING", 7, true},
    {"LOADMAIND", 7, true},
    {"LOADMAINGD", 8, true},
    {"LOADACCESS", 2, true},
    {"UNLOAD", 1, true},
    {"UNLOADACCESS", 1, true},
    {"LOCK", 1, true},
    {"UNLOCK", 1, true},
    {"USRLOCK", 1, true},
    {"USRUNLOCK", 1, true},
    {"SENDEVENT", 2, true},
    {"ORIENTE", 2, true},
    {"MOVETOBOX", 2, true},
    {"MOVETOOBJ", 2, true},
    {"GOTOBOX", 3, true},
    {"GOTOBOXNEAR", 4, true},
    {"GOTOIBOX", 3, true},
    {"GOTOIBOXNEAR", 4, true},
    {"GOTOOBJ", 3, true},
    {"GOTOOBJNEAR", 4, true},
    {"ENABLECOLLIOBJ", 1, true},
    {"DISABLECOLLIOBJ", 1, true},
    {"ENABLECOLLIDEC", 1, true},
    {"DISABLECOLLIDEC", 1, true},
    {"ENABLECOLLIBOX", 1, true},
    {"DISABLECOLLIBOX", 1, true},
    {"ENABLEDECF", 2, true},
    {"DISABLEDECF", 2, true},
};

// "OBJ KEYWORD(999, 999, ...)": every id names nothing; SENDEVENT's name is a known one.
std::string MissingReference(const ObjRow &row) {
    // For example, the ENABLE row gives OBJ ENABLE(999), and the SENDEVENT row gives OBJ
    // SENDEVENT(999, "parler").
    std::string text = std::string("OBJ ") + row.keyword + "(";
    for (int32_t i = 0; i < row.arguments; ++i) {
        if (i)
            text += ", ";
        // SENDEVENT wants text as its second argument. A number there would be a script fault, and
        // the test would no longer be about the missing entity.
        text += std::string(row.keyword) == "SENDEVENT" && i == 1 ? "\"parler\"" : std::to_string(kMissing);
    }
    return text + ")";
}

TEST_F(ObjCommandTest, EveryRowResolvesToABuiltCommandInTabledOrder) {
    // Two cursors walk the value and statement lists side by side. Each row moves only the cursor
    // of its own kind, so order matters within a kind but not between the two.
    const CNamedObject *value = tables_.values[kObj].GetHead();
    const CNamedObject *statement = tables_.statements[kObj].GetHead();
    for (const ObjRow &row : kObjRows) {
        const std::string reference = MissingReference(row);
        SCOPED_TRACE(reference);
        CExternResolution resolution;
        // Null means no error. The check is fatal because the lines below dereference
        // resolution.command.
        ASSERT_EQ(ResolveExternReference(tables_, reference.c_str(), row.statement, resolution), nullptr);
        EXPECT_EQ(resolution.command->ArgCount(), row.arguments);
        EXPECT_TRUE(resolution.command->IsBuilt());
        // A reference to the chosen cursor, so the step at the end of the loop advances the cursor
        // itself and not a copy.
        const CNamedObject *&next = row.statement ? statement : value;
        ASSERT_NE(next, nullptr);
        // Compares addresses: the resolved command must be the very node the cursor stands on, not
        // merely one with the same keyword and argument count.
        EXPECT_EQ(next, resolution.command);
        next = next->next;
    }
    // Both cursors must have run off the end. A command added to a table without a row here leaves
    // its cursor on that node and fails the test.
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(statement, nullptr);
}

TEST_F(ObjCommandTest, MisspeltOrMiscountedReferencesAreRefused) {
    // A keyword absent from the table asked for is unknown, even when the other table has it:
    // ENABLE is only a statement, so as a value it is unknown. ENMAIND is in both tables, so there
    // only the argument count can be wrong.
    const struct {
        const char *reference;
        bool statement;
        const char *error;
    } cases[] = {
        {"OBJ ENMAINS(600)", false, kMsgUnknownExtern},
        {"OBJ DISABLESHOW(600)", true, kMsgUnknownExtern},
        // The one-argument hand test exists only as a value.
        {"OBJ ENMAIND(600)", true, kMsgBadArgumentCount},
        {"OBJ ENMAIND(600, 2)", false, kMsgBadArgumentCount},
        {"OBJ ENABLE(600)", false, kMsgUnknownExtern},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        CExternResolution resolution;
        const char *error = ResolveExternReference(tables_, c.reference, c.statement, resolution);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, c.error);
    }
}

TEST_F(ObjCommandTest, IdsThatNameNothingGiveZeroAndLeaveTheCastAlone) {
    // Taken before the rows run, because some of them add character states.
    const int32_t persos = engine_->PLinker.GetCount();
    for (const ObjRow &row : kObjRows) {
        const std::string reference = MissingReference(row);
        SCOPED_TRACE(reference);
        EXPECT_EQ(Call(reference, row.statement), 0);
    }
    // LOAD and its variants create what they name, here in an area that is not loaded.
    EXPECT_EQ(EntityOf(kMissing), nullptr);
    // Counted after the whole table has run, so this is the net effect. The loading rows all name
    // the same id, 999.
    EXPECT_EQ(engine_->PLinker.GetCount(), persos + 1);
    // A missing id must not fall back on a character that does exist, so the companion and the
    // player have to survive the UNLOAD row.
    EXPECT_NE(EntityOf(kCompanion), nullptr);
    EXPECT_NE(EntityOf(kPlayer), nullptr);
}

// ---- loading characters ----

struct LoadCase {
    // The three flags are the last arguments of the command, and the object ids stand just before
    // them. LOADMAINGD(108, 4, 112, 700, 2, 1, 0, 1) thus puts 700 in the left hand and 2 in the
    // right, and gives active yes, visible no, decor collision yes.
    const char *reference;
    bool active;
    bool visible;
    bool collideDecor;
    int32_t left;
    int32_t right;
};

// Only 1 is yes: 2 and -1 are no, as 0 is.
const LoadCase kLoadCases[] = {
    {"OBJ LOAD(108, 4, 112, 1, 1, 1)", true, true, true, kAdvNone, kAdvNone},
    {"OBJ LOAD(108, 4, 112, 2, 1, 1)", false, true, true, kAdvNone, kAdvNone},
    {"OBJ LOAD(108, 4, 112, 1, 2, 0)", true, false, false, kAdvNone, kAdvNone},
    {"OBJ LOAD(108, 4, 112, -1, 0, 2)", false, false, false, kAdvNone, kAdvNone},
    {"OBJ LOADMAING(108, 4, 112, 2, 1, 1, 1)", true, true, true, kCrate, kAdvNone},
    {"OBJ LOADMAIND(108, 4, 112, 2, 1, 1, 1)", true, true, true, kAdvNone, kCrate},
    {"OBJ LOADMAINGD(108, 4, 112, 700, 2, 1, 0, 1)", true, false, true, 700, kCrate},
};

// Every case loads the same id, 108, so each one ends by unloading it and checking that nothing is
// left for the next.
TEST_F(ObjCommandTest, LoadFlagsAreYesOnlyWhenOneAndTheHandsTakeTheirSlots) {
    for (const LoadCase &c : kLoadCases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(Run(c.reference), 0);
        const Perso *perso = PersoOf(kPaladin);
        ASSERT_NE(perso, nullptr);
        // The state is filed under the scope of the script that ran the command, which is the
        // chapter when Run is given no scope.
        EXPECT_EQ(perso->Level(), kScopeChapter);
        EXPECT_EQ(perso->Active, c.active);
        EXPECT_EQ(perso->Visible, c.visible);
        EXPECT_EQ(perso->ColliD, c.collideDecor);
        // No argument sets these two: object collision starts on and box collision off in every
        // case.
        EXPECT_TRUE(perso->ColliO);
        EXPECT_FALSE(perso->ColliB);
        EXPECT_EQ(perso->AccessG, c.left);
        EXPECT_EQ(perso->AccessD, c.right);
        EXPECT_EQ(Value("OBJ ACTIVE(108)"), c.active ? 1 : 0);
        // The courtyard is loaded: the character stands in it at once, as its state says.
        const Entite *entity = EntityOf(kPaladin);
        ASSERT_NE(entity, nullptr);
        // From here on the same flags are read from the entity, which must agree with the state
        // checked above.
        EXPECT_EQ(world_->objMan->IsActive(kPaladin), c.active);
        EXPECT_EQ(entity->Visible != 0, c.visible);
        EXPECT_EQ(entity->ColDec != 0, c.collideDecor);
        EXPECT_EQ(Value("OBJ ENMAING(108)"), c.left != kAdvNone ? 1 : 0);
        EXPECT_EQ(Value("OBJ ENMAIND(108)"), c.right != kAdvNone ? 1 : 0);
        EXPECT_EQ(Run("OBJ UNLOAD(108)"), 0);
        EXPECT_EQ(PersoOf(kPaladin), nullptr);
        EXPECT_EQ(EntityOf(kPaladin), nullptr);
        // The object in the hand goes with its holder. In the cases without a crate this holds
        // anyway.
        EXPECT_EQ(EntityOf(kCrate), nullptr);
    }
}

TEST_F(ObjCommandTest, LoadWithActiveTwoLeavesTheCharacterInactive) {
    EXPECT_EQ(Run("OBJ LOAD(700, 4, 112, 2, 1, 0)"), 0);
    EXPECT_EQ(Value("OBJ ACTIVE(700)"), 0);
    // An inactive character still has its entity. ENABLE below only switches it on and does not
    // have to create it.
    ASSERT_NE(EntityOf(700), nullptr);
    EXPECT_FALSE(world_->objMan->IsActive(700));
    EXPECT_EQ(Run("OBJ ENABLE(700)"), 0);
    EXPECT_EQ(Value("OBJ ACTIVE(700)"), 1);
    EXPECT_TRUE(world_->objMan->IsActive(700));
}

TEST_F(ObjCommandTest, ALoadIntoAnotherAreaMakesNoEntityUntilThatAreaIsEntered) {
    // The third argument is the area, here the hall, while the courtyard is the one loaded. Only
    // the state is made, and the crate in the right hand has no entity either.
    EXPECT_EQ(Run("OBJ LOADMAIND(108, 3, 1, 2, 1, 1, 1)"), 0);
    ASSERT_NE(PersoOf(kPaladin), nullptr);
    EXPECT_EQ(PersoOf(kPaladin)->Area, kHall);
    EXPECT_EQ(EntityOf(kPaladin), nullptr);
    EXPECT_EQ(EntityOf(kCrate), nullptr);
    // Entering the hall builds the entities from the stored states, including the crate that the
    // state puts in the right hand.
    ASSERT_TRUE(engine_->SetArea(kHall));
    ASSERT_NE(EntityOf(kPaladin), nullptr);
    EXPECT_EQ(Value("OBJ ENMAIND(108)"), 1);
    // ENMAIN takes the object's id, not the holder's, and tells whether the object is held.
    EXPECT_EQ(Value("OBJ ENMAIN(2)"), 1);
}

// ---- the flags of a character's state, in the loaded area and in another ----

struct FlagCase {
    // Each row ties a pair of commands to the state field and the entity field they must change.
    // The entity pointer is null for ENABLE and DISABLE, since being active is asked of the object
    // manager and not read from a field.
    const char *off;
    const char *on;
    bool Perso::*state;
    uint8_t Entite::*entity;
};

const FlagCase kFlagCases[] = {
    {"OBJ HIDE(%d)", "OBJ SHOW(%d)", &Perso::Visible, &Entite::Visible},
    {"OBJ DISABLECOLLIOBJ(%d)", "OBJ ENABLECOLLIOBJ(%d)", &Perso::ColliO, &Entite::ColEnt},
    {"OBJ DISABLECOLLIDEC(%d)", "OBJ ENABLECOLLIDEC(%d)", &Perso::ColliD, &Entite::ColDec},
    {"OBJ DISABLECOLLIBOX(%d)", "OBJ ENABLECOLLIBOX(%d)", &Perso::ColliB, &Entite::ColBox},
    {"OBJ DISABLE(%d)", "OBJ ENABLE(%d)", &Perso::Active, nullptr},
};

std::string WithId(const char *format, int32_t id) {
    // The format must hold exactly one %d, and the result must fit in 64 characters or it is cut.
    // WithId("OBJ HIDE(%d)", 600) gives "OBJ HIDE(600)".
    char text[64];
    std::snprintf(text, sizeof text, format, id);
    return text;
}

TEST_F(ObjCommandTest, FlagCommandsChangeTheStateAndTheLoadedEntity) {
    for (const FlagCase &c : kFlagCases) {
        SCOPED_TRACE(c.off);
        // Off, on, off: whatever the flag was at first, the last two passes are real changes, one
        // in each direction.
        for (const bool on : {false, true, false}) {
            EXPECT_EQ(Run(WithId(on ? c.on : c.off, kCompanion)), 0);
            EXPECT_EQ(PersoOf(kCompanion)->*c.state, on);
            if (c.entity) {
                EXPECT_EQ(EntityOf(kCompanion)->*c.entity != 0, on);
            } else {
                EXPECT_EQ(world_->objMan->IsActive(kCompanion), on);
            }
        }
    }
}

// An object entity of the courtyard shares the id of a character whose state is filed under the
// hall: only the state may change.
TEST_F(ObjCommandTest, FlagCommandsOnACharacterOfAnotherAreaChangeOnlyItsState) {
    ASSERT_EQ(Run("OBJ LOAD(108, 3, 1, 1, 1, 1)"), 0);
    // The LOAD above made only a state, because area 1 is not loaded. This line makes the entity
    // with id 108 in the courtyard, so a lookup by id alone would find the wrong target.
    ASSERT_EQ(Run("OBJ LOADACCESS(108, 1)"), 0);
    Entite *standIn = EntityOf(kPaladin);
    ASSERT_NE(standIn, nullptr);
    for (const FlagCase &c : kFlagCases) {
        SCOPED_TRACE(c.off);
        // The starting values are noted for each row. The state is then flipped and put back, so
        // both commands make a real change and the next row starts from the same state.
        const bool wasOn = PersoOf(kPaladin)->*c.state;
        const bool entityActive = world_->objMan->IsActive(kPaladin);
        const uint8_t entityFlag = c.entity ? standIn->*c.entity : 0;
        for (const bool on : {!wasOn, wasOn}) {
            EXPECT_EQ(Run(WithId(on ? c.on : c.off, kPaladin)), 0);
            EXPECT_EQ(PersoOf(kPaladin)->*c.state, on);
            // The same address shows that the entity was neither removed nor made again.
            EXPECT_EQ(EntityOf(kPaladin), standIn);
            if (c.entity) {
                EXPECT_EQ(standIn->*c.entity, entityFlag);
            } else {
                EXPECT_EQ(world_->objMan->IsActive(kPaladin), entityActive);
            }
        }
    }
}

TEST_F(ObjCommandTest, HideOnACharacterOfAnotherAreaChangesOnlyItsStateAndShowsOnEntry) {
    ASSERT_EQ(Run("OBJ LOAD(108, 3, 1, 1, 1, 1)"), 0);
    // The visibility of the other characters is noted before HIDE. As 108 has no entity here, a
    // command that hit somebody else instead would show up in the comparison.
    std::vector<uint8_t> shown;
    for (const int32_t id : {kPlayer, kCompanion, kDruid})
        shown.push_back(EntityOf(id)->Visible);
    EXPECT_EQ(Run("OBJ HIDE(108)"), 0);
    EXPECT_FALSE(PersoOf(kPaladin)->Visible);
    EXPECT_EQ(EntityOf(kPaladin), nullptr);
    std::vector<uint8_t> after;
    for (const int32_t id : {kPlayer, kCompanion, kDruid})
        after.push_back(EntityOf(id)->Visible);
    EXPECT_EQ(after, shown);

    ASSERT_TRUE(engine_->SetArea(kHall));
    ASSERT_NE(EntityOf(kPaladin), nullptr);
    // The flag set while the hall was not loaded is applied when its entity is made.
    EXPECT_EQ(EntityOf(kPaladin)->Visible, 0);
}

// ---- hands and head ----

struct HeldCase {
    // Take, drop and test are command formats for one slot. The slot number indexes the entity's
    // held array, while the two member pointers name the state's object id and its flag for
    // holding it.
    const char *take;
    const char *drop;
    const char *test;
    int32_t slot;
    int32_t Perso::*field;
    bool Perso::*link;
};

const HeldCase kHeldCases[] = {
    {"OBJ ENMAING(%d, 2)", "OBJ SUPMAING(%d)", "OBJ ENMAING(%d)", kSlotLeft, &Perso::AccessG, &Perso::LinkG},
    {"OBJ ENMAIND(%d, 2)", "OBJ SUPMAIND(%d)", "OBJ ENMAIND(%d)", kSlotRight, &Perso::AccessD, &Perso::LinkD},
    {"OBJ SURTETE(%d, 2)", "OBJ SUPTETE(%d)", "OBJ SURTETE(%d)", kSlotHead, &Perso::AccessT, &Perso::LinkT},
};

TEST_F(ObjCommandTest, TakingAndLettingGoInTheLoadedArea) {
    for (const HeldCase &c : kHeldCases) {
        SCOPED_TRACE(c.take);
        EXPECT_EQ(Run(WithId(c.take, kCompanion)), 0);
        // The crate has no entity before it is taken, so the take command has to create it. Fatal,
        // because a null here would make the held comparison meaningless.
        ASSERT_NE(EntityOf(kCrate), nullptr);
        EXPECT_EQ(Value(WithId(c.test, kCompanion)), 1);
        EXPECT_EQ(EntityOf(kCompanion)->held[c.slot], EntityOf(kCrate));
        EXPECT_EQ(Value("OBJ ENMAIN(2)"), 1);
        EXPECT_EQ(PersoOf(kCompanion)->*c.field, kCrate);
        // The id and the flag are separate: only the flag tells whether the object is held, since
        // the id stays after the drop.
        EXPECT_TRUE(PersoOf(kCompanion)->*c.link);
        // The same object again changes nothing.
        EXPECT_EQ(Run(WithId(c.take, kCompanion)), 0);
        EXPECT_EQ(Value(WithId(c.test, kCompanion)), 1);

        // Emptying the slot also readies the crate for the next row, which takes the same object
        // into another slot.
        EXPECT_EQ(Run(WithId(c.drop, kCompanion)), 0);
        EXPECT_EQ(Value(WithId(c.test, kCompanion)), 0);
        EXPECT_EQ(Value("OBJ ENMAIN(2)"), 0);
        EXPECT_EQ(PersoOf(kCompanion)->*c.field, kCrate); // the slot keeps the object id
        EXPECT_FALSE(PersoOf(kCompanion)->*c.link);
        // Letting go of an empty hand is nothing.
        EXPECT_EQ(Run(WithId(c.drop, kCompanion)), 0);
        EXPECT_FALSE(PersoOf(kCompanion)->*c.link);
    }
}

TEST_F(ObjCommandTest, AnObjectGivenOutsideTheLoadedAreaIsHeldOnlyOnceThatAreaIsEntered) {
    ASSERT_EQ(Run("OBJ LOAD(108, 3, 1, 1, 1, 1)"), 0);
    for (const HeldCase &c : kHeldCases) {
        SCOPED_TRACE(c.take);
        // The state takes the object at once although the character has no entity. The test
        // command still answers 0, and no crate appears in the courtyard.
        EXPECT_EQ(Run(WithId(c.take, kPaladin)), 0);
        EXPECT_EQ(PersoOf(kPaladin)->*c.field, kCrate);
        EXPECT_TRUE(PersoOf(kPaladin)->*c.link);
        EXPECT_EQ(Value(WithId(c.test, kPaladin)), 0);
        EXPECT_EQ(EntityOf(kCrate), nullptr);
    }
    ASSERT_TRUE(engine_->SetArea(kHall));
    ASSERT_NE(EntityOf(kPaladin), nullptr);
    // By now all three slots of the state name the crate. Only the fact that somebody holds it is
    // checked, not which slot got it.
    EXPECT_EQ(Value("OBJ ENMAIN(2)"), 1);
}

// ---- entities: locks, events, moves and walks ----

TEST_F(ObjCommandTest, LocksCountUpAndDownNeverBelowZeroAndMinusOneIsThePlayer) {
    // The two kinds of lock are counted apart. The first case ends with one LOCK still held, and
    // the second still expects USRLOCKED to start at 0.
    const struct {
        const char *lock;
        const char *unlock;
        const char *test;
    } cases[] = {
        {"OBJ LOCK(%d)", "OBJ UNLOCK(%d)", "OBJ LOCKED(%d)"},
        {"OBJ USRLOCK(%d)", "OBJ USRUNLOCK(%d)", "OBJ USRLOCKED(%d)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lock);
        EXPECT_EQ(Value(WithId(c.test, -1)), 0);
        EXPECT_EQ(Run(WithId(c.lock, -1)), 0);
        EXPECT_EQ(Value(WithId(c.test, -1)), 1);
        // -1 and 109 reach the same entity, so locks set through either add to one count.
        EXPECT_EQ(Value(WithId(c.test, kPlayer)), 1);
        EXPECT_EQ(Value(WithId(c.test, kCompanion)), 0);
        EXPECT_EQ(Run(WithId(c.lock, kPlayer)), 0);
        EXPECT_EQ(Run(WithId(c.unlock, -1)), 0);
        // Two locks less one unlock leaves a count of 1, so the player is still locked. A plain
        // on/off flag would already read 0 here.
        EXPECT_EQ(Value(WithId(c.test, -1)), 1);
        EXPECT_EQ(Run(WithId(c.unlock, -1)), 0);
        EXPECT_EQ(Value(WithId(c.test, -1)), 0);
        // An unlock at zero must leave the count at zero. If it fell to -1, the lock on the next
        // line would only bring it back to 0 and the test after it would fail.
        EXPECT_EQ(Run(WithId(c.unlock, -1)), 0);
        EXPECT_EQ(Run(WithId(c.lock, -1)), 0);
        EXPECT_EQ(Value(WithId(c.test, -1)), 1);
        EXPECT_EQ(Value(WithId(c.test, kMissing)), 0);
    }
}

TEST_F(ObjCommandTest, SendEventQueuesTheNamedEventOrMinusOne) {
    // An unknown name such as "danser" still queues an event, with id -1. The last row sends to
    // -1, which reaches the player.
    const struct {
        const char *reference;
        int32_t entity;
        int32_t event;
    } cases[] = {
        {"OBJ SENDEVENT(600, \"parler\")", kCompanion, 13},
        {"OBJ SENDEVENT(600, \"FIN DIALOGUE\")", kCompanion, 28},
        {"OBJ SENDEVENT(600, \"danser\")", kCompanion, -1},
        {"OBJ SENDEVENT(-1, \"dialogue\")", kPlayer, 29},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        const int32_t queued = EntityOf(c.entity)->eventQueue.GetCount();
        EXPECT_EQ(Run(c.reference), 0);
        // The count shows that just one event was added, and the tail that it is the expected one.
        // The tail alone could be left over from an earlier case.
        EXPECT_EQ(EntityOf(c.entity)->eventQueue.GetCount(), queued + 1);
        EXPECT_EQ(LastEvent(c.entity), c.event);
    }
    // A number where the name should be is a script fault: nothing is queued.
    const int32_t queued = EntityOf(kCompanion)->eventQueue.GetCount();
    EXPECT_EQ(Run("OBJ SENDEVENT(600, 13)"), 0);
    EXPECT_EQ(EntityOf(kCompanion)->eventQueue.GetCount(), queued);
}

TEST_F(ObjCommandTest, MovesPlaceAtOnceButMoveToObjectKnowsNoPlayerShortcut) {
    // Both places are read before any move, as the later comparisons need the original positions.
    const Vec3 druid = PlaceOf(kDruid);
    const Vec3 player = PlaceOf(kPlayer);
    // MOVETOOBJ looks for an entity with id -1, finds none and moves nobody, unlike the lock and
    // event commands, where -1 is the player.
    EXPECT_EQ(Run("OBJ MOVETOOBJ(-1, 540)"), 0);
    EXPECT_TRUE(SamePlace(PlaceOf(kPlayer), player));
    EXPECT_EQ(Run("OBJ MOVETOOBJ(600, 540)"), 0);
    EXPECT_TRUE(SamePlace(PlaceOf(kCompanion), druid));

    EXPECT_EQ(Run("OBJ MOVETOBOX(600, 4)"), 0);
    // A move to a box is also recorded in the state, apart from the entity's new position.
    EXPECT_EQ(PersoOf(kCompanion)->Box, kObjectBox);
    const Vec3 box = WorldPosition(world_->decMan->FindPositionBox(kObjectBox)->GetFrame());
    EXPECT_TRUE(SamePlace(PlaceOf(kCompanion), box));
}

TEST_F(ObjCommandTest, WalksTakeTheirDistanceInThousandthsAndFaceOnlyOnOne) {
    const struct {
        const char *reference;
        bool walks;
        bool face;
        // A distance of 5000 becomes 5000 / 1000 * 10 = 50 world units. The forms without a
        // distance stop at 0. The last argument asks for facing only when it is 1, so 2, 0 and -1
        // do not.
        float stop; // world units: thousandths times the unit scale of 10
    } cases[] = {
        {"OBJ GOTOBOX(600, 4, 1)", true, true, 0.0f},
        {"OBJ GOTOBOX(600, 4, 2)", true, false, 0.0f},
        {"OBJ GOTOBOXNEAR(600, 4, 5000, 1)", true, true, 50.0f},
        {"OBJ GOTOIBOX(600, 3, 1)", true, true, 0.0f},
        {"OBJ GOTOIBOXNEAR(600, 3, 2000, -1)", true, false, 20.0f},
        {"OBJ GOTOOBJ(600, 540, 0)", true, false, 0.0f},
        {"OBJ GOTOOBJNEAR(600, 540, 3000, 1)", true, true, 30.0f},
        {"OBJ GOTOBOX(600, 999, 1)", false, false, 0.0f},
        {"OBJ GOTOOBJ(600, 999, 1)", false, false, 0.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        // The cases share one companion, so the walk is stopped and the three fields are cleared
        // by hand. Otherwise the rows with a missing target could read the route, facing or
        // distance of the row before.
        world_->objMan->StopGoto(kCompanion);
        Entite *entity = EntityOf(kCompanion);
        entity->routeActive = 0;
        entity->faceAtEnd = 0;
        entity->stopDistance = 0.0f;
        EXPECT_EQ(Run(c.reference), 0);
        EXPECT_EQ(entity->routeActive != 0, c.walks);
        EXPECT_EQ(entity->faceAtEnd != 0, c.face);
        EXPECT_FLOAT_EQ(entity->stopDistance, c.stop);
    }
}

TEST_F(ObjCommandTest, OrienteStartsATurnTowardAnEntityThatExists) {
    // The missing target comes first, while no turn is pending. After the valid command below, the
    // zero could no longer be checked.
    EXPECT_EQ(Run("OBJ ORIENTE(600, 999)"), 0);
    EXPECT_EQ(EntityOf(kCompanion)->turnPending, 0);
    EXPECT_EQ(Run("OBJ ORIENTE(600, 540)"), 0);
    EXPECT_NE(EntityOf(kCompanion)->turnPending, 0);
    EXPECT_EQ(EntityOf(kCompanion)->turnTolerance, 20);
}

// ---- the rest of the state ----

// An object made without a position box starts inactive, and enabled 1 does not switch it on:
// the flag only switches off an object that stands somewhere already.
TEST_F(ObjCommandTest, AccessoriesAreSwitchedOffUnlessEnabledIsOneAndUnloadFromTheirScope) {
    // Rows with placed set put the crate in the courtyard before the command, so LOADACCESS meets
    // an existing object; the others make it create one.
    const struct {
        const char *reference;
        bool placed;
        bool active;
    } cases[] = {
        {"OBJ LOADACCESS(2, 1)", false, false}, {"OBJ LOADACCESS(2, 0)", false, false},
        {"OBJ LOADACCESS(2, 1)", true, true},   {"OBJ LOADACCESS(2, 2)", true, false},
        {"OBJ LOADACCESS(2, -1)", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        if (c.placed) {
            ASSERT_TRUE(world_->objMan->AddObject(kCrate, kObjectBox, kCourtyard));
            // The crate has to be active before the command, so that finding it inactive
            // afterwards is the work of the enabled argument.
            ASSERT_TRUE(world_->objMan->IsActive(kCrate));
        }
        // Null in the rows that do not place the crate, hence the comparison below only for the
        // placed ones: there the command must keep the entity it finds.
        const Entite *before = EntityOf(kCrate);
        EXPECT_EQ(Run(c.reference), 0);
        ASSERT_NE(EntityOf(kCrate), nullptr);
        if (c.placed) {
            EXPECT_EQ(EntityOf(kCrate), before);
        }
        EXPECT_EQ(world_->objMan->IsActive(kCrate), c.active);
        EXPECT_NE(engine_->Accessories[kScopeChapter].FindById(kCrate), nullptr);
        // Removes both the entity and the chapter's entry, so the next row starts without a crate.
        EXPECT_EQ(Run("OBJ UNLOADACCESS(2)"), 0);
        EXPECT_EQ(EntityOf(kCrate), nullptr);
        EXPECT_EQ(engine_->Accessories[kScopeChapter].FindById(kCrate), nullptr);
    }
    // A quest script's accessory is filed under the quest.
    EXPECT_EQ(Run("OBJ LOADACCESS(2, 1)", kScopeQuest), 0);
    EXPECT_NE(engine_->Accessories[kScopeQuest].FindById(kCrate), nullptr);
    // Zero also shows that the cases above left nothing behind in the chapter's list.
    EXPECT_EQ(engine_->Accessories[kScopeChapter].GetCount(), 0);
}

TEST_F(ObjCommandTest, TargetsDecorSwitchesAndUnloadReachTheState) {
    EXPECT_EQ(Run("OBJ AATARGET(600, 540)"), 0);
    EXPECT_EQ(PersoOf(kCompanion)->AATarget, kDruid);

    // The first argument is the decor object and the second the area. The hall is not loaded, so
    // the switch is recorded as a scenario link that can be looked up by area and id.
    EXPECT_EQ(Run("OBJ DISABLEDECF(5, 1)"), 0);
    const CScenarioObject *link = engine_->ODLinker.Find(kHall, 5);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->IsActive());
    EXPECT_EQ(link->Level(), kScopeChapter);
    EXPECT_EQ(Run("OBJ ENABLEDECF(5, 1)"), 0);
    // Switching back on must change the existing link and not add a second one, so the same
    // address is expected.
    EXPECT_EQ(engine_->ODLinker.Find(kHall, 5), link);
    EXPECT_TRUE(link->IsActive());

    // The state goes with its entity and what that holds.
    EXPECT_EQ(Run("OBJ ENMAIND(600, 2)"), 0);
    // The crate has to exist before the unload, or its absence afterwards would prove nothing.
    ASSERT_NE(EntityOf(kCrate), nullptr);
    EXPECT_EQ(Run("OBJ UNLOAD(600)"), 0);
    EXPECT_EQ(EntityOf(kCrate), nullptr);
    EXPECT_EQ(PersoOf(kCompanion), nullptr);
    EXPECT_EQ(EntityOf(kCompanion), nullptr);
    // With the state gone, ACTIVE answers 0, the same as for a character that is switched off.
    EXPECT_EQ(Value("OBJ ACTIVE(600)"), 0);
}

} // namespace
