// Doors: animated and immediate opening and closing through the door entity's automaton, the
// callback that ends a move, the refusals, and a door defined open.
#include "world/door.h"

#include "entities/automaton.h"
#include "entities/entite.h"
#include "geometry/model_lib.h"
#include "geometry/skin_object.h"
#include "host/message_box.h"
#include "support/test_support.h"
#include "tools/db_writer.h"
#include "tools/demo_models.h"
#include "world/dec_area.h"
#include "world/dec_man.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// "open" and "close" play the 31-frame walk (last frame 30); the still states play the pause.
const char *const kDoorAutomaton = "pause pause break\n"
                                   "{\n"
                                   "open open\n"
                                   "}\n"
                                   "open walk\n"
                                   "{\n"
                                   "default opened\n"
                                   "}\n"
                                   "opened pause break\n"
                                   "{\n"
                                   "close close\n"
                                   "}\n"
                                   "close walk\n"
                                   "{\n"
                                   "default pause\n"
                                   "}\n"
                                   "end\n";

// A door model whose automaton has neither "open" nor "close".
const char *const kPlainAutomaton = "pause pause break\n"
                                    "{\n"
                                    "default pause\n"
                                    "}\n"
                                    "end\n";

// The door, its zone and its entity (12) have different numbers, so a field filled from the wrong
// one shows up in the checks.
constexpr int32_t kDoorId = 3;
constexpr int32_t kZoneId = 41;

// Each test builds its own CDoor on top of this fixture. The door queues an event, the entity's
// automaton turns it into a state, and the callback at the end of that state settles the door, so
// time passes only through Run.
class DoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is set before anything is loaded, so that boxes raised during loading go to the
        // file as well.
        host::SetBoxLog(root_.Path() + "/boxes.log");
        // The hero's model and animations stand in for a door: these tests look at states, times
        // and flags and never at the shape.
        root_.Put("Door/door.db", tools::BuildDbFile(tools::DemoHeroModel()));
        root_.Put("Door/pause.db", tools::BuildDbFile(tools::DemoHeroAnimation("pause")));
        root_.Put("Door/walk.db", tools::BuildDbFile(tools::DemoHeroAnimation("walk")));
        root_.Put("Door/door.aut", kDoorAutomaton);
        root_.Put("Door/plain.aut", kPlainAutomaton);
        // The names here are the words the automaton text reacts to, and the ids are what CDoor
        // queues. A name missing from this list would leave the automaton's "open" or "close" line
        // without an event to match.
        events_.Insert(new CNamedObject("open", kDoorEventOpen, 0));
        events_.Insert(new CNamedObject("close", kDoorEventClose, 0));
        // The current area gets the same number as the one MakeEntity gives the entity, so the
        // entity belongs to the area that is active.
        decMan_.area = std::make_unique<DecArea>(1, nullptr, "", false);
        decMan_.areaId = 1;
        // The model is given a raw pointer to the library, and the entity later one to the model,
        // so they are built in this order.
        library_ = std::make_unique<CModelLib>("door", 8, "Door\\", 1);
        model_ = std::make_unique<GSkinObject>("door", 8, 100, library_.get(), 0, 0, 1, 0, 1, 0, 0, 0);
        ASSERT_TRUE(model_->LoadSkinModel("Door\\", nullptr, nullptr, nullptr, nullptr));
    }
    // The entity goes before its model and the model before its library, the reverse of their
    // creation. Doing it here, ahead of the member destructors, keeps the box log in place while
    // they are destroyed.
    void TearDown() override {
        entity_.reset();
        model_.reset();
        library_.reset();
        host::SetBoxLog("");
    }

    // A second call destroys the former entity, so references and doors made from it must not be
    // used afterwards. A CDoor local to the test is destroyed before the entity, which lives until
    // TearDown.
    Entite &MakeEntity(const char *automatonName = "door") {
        entity_ = std::make_unique<Entite>(&decMan_, "door", 12, model_.get(), nullptr, 1, 0, 100, 0.0f, 0.0f,
                                           0.0f, -1, 0);
        // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which a
        // function returning a reference cannot do.
        EXPECT_TRUE(entity_->Setup(nullptr, automatonName, "Door\\", &events_, nullptr));
        return *entity_;
    }
    // Updates of 0.1 second (3 frames).
    void Run(int updates) {
        // A failure here leaves Run only; the calling test goes on to its next line.
        for (int i = 0; i < updates; ++i)
            ASSERT_TRUE(entity_->Update(0.1));
    }
    std::string State() const { return entity_->stateName.Text(); }

    // Declared first and so destroyed last, after the members that were loaded from it.
    test_support::DataRootFolder root_{"tbo_door"};
    CObjList events_;
    CDecMan decMan_{"", ""};
    std::unique_ptr<CModelLib> library_;
    std::unique_ptr<GSkinObject> model_;
    std::unique_ptr<Entite> entity_;
};

TEST_F(DoorTest, AnimatedOpenQueuesEventSevenAndRefusesCloseUntilItsAnimationEnds) {
    Entite &entity = MakeEntity();
    // After the id, the entity, the zone and the angle come open, locked and flags, so this door
    // starts shut and unlocked.
    CDoor door(kDoorId, &entity, kZoneId, 40, 0, 0, 0);
    ASSERT_TRUE(door.Open(false));
    // The value of moving is 1 while opening, 2 while closing and 0 at rest. The open flag does
    // not change at the start of a move, only when it ends.
    EXPECT_EQ(door.moving, 1);
    EXPECT_EQ(door.open, 0);
    ASSERT_EQ(entity.eventQueue.GetCount(), 1);
    EXPECT_EQ(entity.eventQueue.GetHead()->id, kDoorEventOpen);
    // While the door moves, an immediate close is refused just like an animated one.
    EXPECT_FALSE(door.Close(false));
    EXPECT_FALSE(door.Close(true));

    // The queued event takes effect only when the entity is updated, so one update goes to
    // entering "open" at frame 0.
    Run(1);
    EXPECT_EQ(State(), "open");
    Run(9); // 27 frames into "open": its last frame (30) is reached on the next update
    EXPECT_EQ(door.moving, 1);
    EXPECT_FALSE(door.Close(false));

    // Frame 27 plus 3 reaches the last frame, 30. The automaton then takes its default line to
    // "opened", and the callback turns moving 1 into open 1.
    Run(1);
    EXPECT_EQ(door.moving, 0);
    EXPECT_EQ(door.open, 1);
    EXPECT_EQ(State(), "opened");
    EXPECT_EQ(entity.endCallbacks.GetCount(), 0); // fired once, then destroyed

    ASSERT_TRUE(door.Close(false));
    EXPECT_EQ(door.moving, 2);
    ASSERT_EQ(entity.eventQueue.GetCount(), 1);
    EXPECT_EQ(entity.eventQueue.GetHead()->id, kDoorEventClose);
    // One update takes the close event and ten of 3 frames play the 30 frames, eleven in all, as
    // for opening.
    Run(11);
    EXPECT_EQ(door.moving, 0);
    EXPECT_EQ(door.open, 0);
    EXPECT_EQ(State(), "pause");
}

TEST_F(DoorTest, TheCallbackWatchesTheStateForThisDoor) {
    Entite &entity = MakeEntity();
    CDoor door(kDoorId, &entity, kZoneId, 40, 0, 0, 0);
    ASSERT_TRUE(door.Open(false));
    ASSERT_EQ(entity.endCallbacks.GetCount(), 1);
    // The cast relies on the door being the only one to have added an end callback to this entity.
    auto *callback = static_cast<CDoorAnimCallback *>(entity.endCallbacks.GetHead());
    // The callback's name is the state whose end it waits for, and its id is the door's own, not
    // the entity's.
    EXPECT_STREQ(callback->GetName(), "open");
    EXPECT_EQ(callback->id, kDoorId);
    EXPECT_EQ(callback->owner, &door);
    EXPECT_EQ(callback->value, 0);
    EXPECT_EQ(callback->prefix, 0);
    EXPECT_EQ(callback->start, 0);
    EXPECT_EQ(callback->keep, 0);
}

TEST_F(DoorTest, ADoorDefinedOpenStartsNearTheEndOfItsOpenStateWithNoEventQueued) {
    Entite &entity = MakeEntity();
    // No update runs before the checks, so the constructor alone must put the entity into the
    // state. The angle 55 and the flags 7 differ from the other arguments so that swapped
    // parameters would be noticed.
    CDoor door(kDoorId, &entity, kZoneId, 55, 1, 0, 7);
    EXPECT_EQ(State(), "open");
    // 0.1 second (3 frames) before the end of the 30-frame animation.
    EXPECT_DOUBLE_EQ(entity.animTime, 27.0);
    EXPECT_EQ(entity.eventQueue.GetCount(), 0);
    EXPECT_EQ(door.open, 1);
    EXPECT_EQ(door.moving, 0);
    EXPECT_EQ(door.id, kDoorId);
    EXPECT_EQ(door.key, kZoneId);
    EXPECT_EQ(door.flags, 7);
    EXPECT_EQ(door.doorAngle, 55);
    EXPECT_EQ(door.entity, &entity);
}

// One reason for refusing to open. Each case below sets exactly one of the three fields, so no
// refusal can hide behind another.
struct Refusal {
    const char *name;
    uint8_t locked;
    int32_t moving;
    uint8_t open;
};

class DoorOpenRefused : public DoorTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DoorOpenRefused, ReturnsFalseAndChangesNothing) {
    const Refusal &c = GetParam();
    Entite &entity = MakeEntity();
    CDoor door(kDoorId, &entity, kZoneId, 40, 0, 0, 0);
    // The fields are set by hand on a door built shut. Passing open = 1 to the constructor would
    // move the entity into "open", and the check for "pause" would fail.
    door.locked = c.locked;
    door.moving = c.moving;
    door.open = c.open;
    // Both kinds of opening run on the same door, so the second pass also starts from what the
    // first one left behind.
    for (bool immediate : {false, true}) {
        EXPECT_FALSE(door.Open(immediate));
        EXPECT_EQ(door.locked, c.locked);
        EXPECT_EQ(door.moving, c.moving);
        EXPECT_EQ(door.open, c.open);
        EXPECT_EQ(entity.eventQueue.GetCount(), 0);
        EXPECT_EQ(entity.endCallbacks.GetCount(), 0);
        EXPECT_EQ(State(), "pause");
    }
}

// The case names become part of the test names, which may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Doors, DoorOpenRefused,
                         ::testing::Values(Refusal{"Locked", 1, 0, 0}, Refusal{"Opening", 0, 1, 0},
                                           Refusal{"AlreadyOpen", 0, 0, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// Both doors share one entity. Building the second as open moves that entity to "open", so only
// the flag and the queue are checked here and not the state.
TEST_F(DoorTest, CloseIsRefusedWhenLockedOrNotOpen) {
    Entite &entity = MakeEntity();
    CDoor closed(kDoorId, &entity, kZoneId, 40, 0, 0, 0);
    EXPECT_FALSE(closed.Close(false));
    CDoor locked(kDoorId, &entity, kZoneId, 40, 1, 1, 0);
    EXPECT_FALSE(locked.Close(true));
    EXPECT_EQ(locked.open, 1);
    EXPECT_EQ(entity.eventQueue.GetCount(), 0);
}

TEST_F(DoorTest, ImmediateOpenAndCloseJumpNearTheEndOfTheirStates) {
    Entite &entity = MakeEntity();
    CDoor door(kDoorId, &entity, kZoneId, 40, 0, 0, 0);
    // No update runs: the call itself sets the flag and places the entity at frame 30 - 3 = 27.
    // The state is still "open", with 3 frames left before "opened".
    ASSERT_TRUE(door.Open(true));
    EXPECT_EQ(door.open, 1);
    EXPECT_EQ(door.moving, 0);
    EXPECT_EQ(State(), "open");
    EXPECT_DOUBLE_EQ(entity.animTime, 27.0);
    EXPECT_EQ(entity.eventQueue.GetCount(), 0);

    // The automaton has no way from "open" to "close", only from "opened". Reaching "close"
    // without an update shows that the state is set directly and not through an event.
    ASSERT_TRUE(door.Close(true));
    EXPECT_EQ(door.open, 0);
    EXPECT_EQ(State(), "close");
    EXPECT_DOUBLE_EQ(entity.animTime, 27.0);
    EXPECT_EQ(entity.eventQueue.GetCount(), 0);
}

TEST_F(DoorTest, ImmediateOpenOnAnEntityWithoutAnOpenStateStillMarksTheDoorOpen) {
    Entite &entity = MakeEntity("plain");
    CDoor door(kDoorId, &entity, kZoneId, 40, 0, 0, 0);
    // With no state to jump to, the entity stays where it was, yet the call succeeds and the
    // door's flag changes.
    ASSERT_TRUE(door.Open(true));
    EXPECT_EQ(door.open, 1);
    EXPECT_EQ(door.moving, 0);
    EXPECT_EQ(State(), "pause");
}

// Nothing would end the move of a door whose entity has no such state: it switches at once.
TEST_F(DoorTest, AnimatedOpenOnAnEntityWithoutAnOpenStateDoesNotStayMoving) {
    Entite &entity = MakeEntity("plain");
    CDoor door(kDoorId, &entity, kZoneId, 40, 0, 0, 0);
    ASSERT_TRUE(door.Open(false));
    EXPECT_EQ(door.open, 1);
    EXPECT_EQ(door.moving, 0);
    EXPECT_EQ(entity.endCallbacks.GetCount(), 0);
    // The event is still queued although the automaton has no line for it; what is left out is the
    // callback, since it would have no state to wait for.
    ASSERT_EQ(entity.eventQueue.GetCount(), 1);
    EXPECT_EQ(entity.eventQueue.GetHead()->id, kDoorEventOpen);
    // Closing is accepted at once because moving is already 0. This automaton lacks "close" too,
    // so the door is shut without any update.
    EXPECT_TRUE(door.Close(false));
    EXPECT_EQ(door.open, 0);
}

TEST_F(DoorTest, TheEndOfAMoveSettlesItAndIsIgnoredWhenStill) {
    // Ending a move touches only the door's own fields, so a door without an entity is enough and
    // moving can be set by hand.
    CDoor door(kDoorId, nullptr, kZoneId, 40, 0, 0, 0);
    EXPECT_TRUE(door.OnAnimDone());
    EXPECT_EQ(door.open, 0);
    door.moving = 1;
    EXPECT_TRUE(door.OnAnimDone());
    EXPECT_EQ(door.open, 1);
    EXPECT_EQ(door.moving, 0);
    door.moving = 2;
    EXPECT_TRUE(door.OnAnimDone());
    EXPECT_EQ(door.open, 0);
    EXPECT_EQ(door.moving, 0);
}

// The demo's own door: its automaton, on the event names of the demo ("ouvrir" 7, "fermer" 8),
// swings the leaf's hinge open over a second and holds it there until it closes again.
class DemoDoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetBoxLog(root_.Path() + "/boxes.log");
        root_.Put("Door/door.db", tools::BuildDbFile(tools::DemoDoorModel(false)));
        // One animation is written for each of the four names, with the prefix "porte_" that is
        // also given to the automaton, so its file references match.
        for (const char *name : {"shut", "open", "ajar", "close"})
            root_.Put(std::string("Door/porte_") + name + ".db",
                      tools::BuildDbFile(tools::DemoDoorAnimation(name, false)));
        root_.Put("Door/porte.aut", tools::DemoDoorAutomaton("porte_"));
        events_.Insert(new CNamedObject("ouvrir", kDoorEventOpen, 0));
        events_.Insert(new CNamedObject("fermer", kDoorEventClose, 0));
        decMan_.area = std::make_unique<DecArea>(1, nullptr, "", false);
        decMan_.areaId = 1;
        library_ = std::make_unique<CModelLib>("door", 8, "Door\\", 1);
        model_ = std::make_unique<GSkinObject>("door", 8, 100, library_.get(), 0, 0, 1, 0, 1, 0, 0, 0);
        ASSERT_TRUE(model_->LoadSkinModel("Door\\", nullptr, nullptr, nullptr, nullptr));
        entity_ = std::make_unique<Entite>(&decMan_, "door", 12, model_.get(), nullptr, 1, 0, 100, 0.0f, 0.0f,
                                           0.0f, -1, 0);
        ASSERT_TRUE(entity_->Setup(nullptr, "porte", "Door\\", &events_, nullptr));
        // One update runs before each test, so the first reading of the hinge is taken from an
        // entity that has already been animated.
        ASSERT_TRUE(entity_->Update(0.1));
    }
    void TearDown() override {
        entity_.reset();
        model_.reset();
        library_.reset();
        host::SetBoxLog("");
    }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i)
            ASSERT_TRUE(entity_->Update(0.1));
    }
    // How far the leaf has turned about its hinge, in radians.
    float LeafTurn() {
        CFrame3D *hinge = entity_->FindFrame("hinge");
        EXPECT_NE(hinge, nullptr);
        // The w of a unit quaternion is the cosine of half the angle: w = 0.7071 gives 2 x 0.785 =
        // 1.57 radians, a quarter turn. The absolute value is taken because q and -q are the same
        // rotation, and the minimum keeps a w rounded just above 1 from giving NaN. A missing
        // hinge is reported and counts as no turn.
        return hinge ? 2.0f * std::acos(std::min(1.0f, std::fabs(hinge->localOrientation.w))) : 0.0f;
    }
    std::string State() const { return entity_->stateName.Text(); }

    test_support::DataRootFolder root_{"tbo_demo_door"};
    CObjList events_;
    CDecMan decMan_{"", ""};
    std::unique_ptr<CModelLib> library_;
    std::unique_ptr<GSkinObject> model_;
    std::unique_ptr<Entite> entity_;
};

TEST_F(DemoDoorTest, OpeningSwingsTheLeafAndClosingBringsItBack) {
    CDoor door(kDoorId, entity_.get(), kZoneId, 40, 0, 0, 0);
    EXPECT_EQ(State(), "pause");
    EXPECT_NEAR(LeafTurn(), 0.0f, 1e-3f);
    ASSERT_TRUE(door.Open(false));
    // Half a second of a swing that lasts one: the leaf must be clearly on its way, and the later
    // reading must exceed this one.
    Run(5);
    EXPECT_EQ(State(), "open");
    const float halfway = LeafTurn();
    EXPECT_GT(halfway, 0.5f);
    // This makes 12 updates, 1.2 seconds, which covers the one-second swing and the update that
    // takes the event.
    Run(7);
    EXPECT_EQ(door.open, 1);
    EXPECT_EQ(door.moving, 0);
    EXPECT_EQ(State(), "ouverte");
    EXPECT_GT(LeafTurn(), halfway);
    EXPECT_GT(LeafTurn(), 1.5f);
    // Two more seconds show that the open state holds the leaf and does not let it fall back.
    Run(20); // it stays open
    EXPECT_GT(LeafTurn(), 1.5f);

    ASSERT_TRUE(door.Close(false));
    Run(12);
    EXPECT_EQ(door.open, 0);
    EXPECT_EQ(State(), "pause");
    EXPECT_NEAR(LeafTurn(), 0.0f, 1e-3f);
    // If no box was ever logged the file may not exist. Reading from a stream that failed to open
    // also gives an empty string, so the check holds in that case too.
    std::ifstream log(root_.Path() + "/boxes.log");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()), "")
        << "the automaton and its animations load without a warning";
}

TEST_F(DemoDoorTest, ADoorDefinedOpenShowsItsLeafOpenAtOnce) {
    CDoor door(kDoorId, entity_.get(), kZoneId, 40, 1, 0, 0);
    EXPECT_EQ(door.open, 1);
    // A normal opening needs about ten updates to get past 1.5 radians. Getting there in one shows
    // that the constructor started near the end of the swing.
    Run(1);
    EXPECT_GT(LeafTurn(), 1.5f);
}

} // namespace
