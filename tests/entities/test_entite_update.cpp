// The entity update: queued events merged into one automaton event and turn flags, turning about
// the reference point, events dropped outside the current area, and a walking animation carrying
// the body forward through the automaton step.
#include "app/anim_callback.h"
#include "app/named_callback.h"
#include "entities/automaton.h"
#include "entities/entite.h"
#include "geometry/model_lib.h"
#include "geometry/skin_object.h"
#include "host/message_box.h"
#include "support/test_support.h"
#include "tools/db_writer.h"
#include "tools/demo_decor.h"
#include "world/dec_area.h"
#include "world/dec_man.h"
#include "world/mesh_node_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWalk = 1;
// The two turn codes have no entry in the fixture's event list, so the automaton text cannot name
// them. They act through the rotation_1 word of a state instead, 3 by a negative angle and 4 by a
// positive one.
constexpr int32_t kTurnLeft = 3;
constexpr int32_t kTurnRight = 4;
constexpr int32_t kAct = 7;
constexpr int32_t kSit = 9;
constexpr int32_t kBusy = 10;
constexpr int32_t kHurry = 11;

DbNode Bone(const std::string &name, const std::string &parent, const Vec3 &position) {
    DbNode node;
    node.name = name;
    node.parentName = parent;
    node.typeName = "skeleton";
    node.kind = 1;
    node.position = position;
    return node;
}

// The reference bone "_Repere" stands 10 units to the side of the root; the hip hangs below it.
std::vector<tools::DbEntry<DbNode>> Skeleton() {
    // The 10 units between root and "_Repere" matter to the turning test: if the two points
    // coincided, a turn about the root could not be told from a turn about the reference point.
    return {{"_Repere", 11, Bone("_Repere", "", Vec3(10, 0, 0))},
            {"hip", 11, Bone("hip", "_Repere", Vec3(0, -50, 0))}};
}

// The smallest skinned model that loads: one triangle whose counts have to agree with its arrays
// (3 vertices, 1 face, 3 corners, and material face counts that add up to the face count).
tools::DbFile WalkerModel() {
    tools::DbFile file;
    DbMeshNode mesh;
    mesh.name = "body";
    mesh.vertexCount = 3;
    mesh.faceCount = 1;
    mesh.cornerCount = 3;
    mesh.vertices = {Vec3(0, 0, 0), Vec3(5, 0, 0), Vec3(0, 5, 0)};
    mesh.faceIndices = {0, 1, 2};
    mesh.materialNames = {"skin"};
    mesh.materialFaceCounts = {1};
    mesh.cornerNormals.assign(3, Vec3(0, 0, 1));
    mesh.boneNames = {"hip"};
    // These are indices into boneNames, one per vertex, so all three vertices hang on "hip".
    mesh.vertexBones = {0, 0, 0};
    mesh.transform.extents[0] = 5;
    mesh.transform.radius = 5;
    file.meshes.push_back({"body", 11, mesh, {}});
    DbMaterial skin;
    skin.maps[0] = "skin";
    file.materials.push_back({"skin", 11, skin});
    file.nodes = Skeleton();
    DbNode body;
    body.name = "body";
    body.meshName = "body";
    body.typeName = "mesh";
    file.nodes.push_back({"body", 11, body});
    return file;
}

// 31 frames. "pause" keeps the reference bone where the model has it; "walk" takes it from the
// root's origin 30 units forward along +z.
tools::DbFile WalkerAnimation(bool walk) {
    // A track goes to each skeleton node, under the node's own name, with keys only at frames 0
    // and 30. The length of 31 makes 30 the last frame, which the tests of state time and looping
    // count on.
    tools::DbFile file;
    file.nodes = Skeleton();
    for (const auto &entry : file.nodes) {
        DbAnimTrack track;
        track.name = entry.key;
        track.length = 31;
        for (int32_t t : {0, 30}) {
            Vec3 position = entry.record.position;
            // Only the reference bone differs between the two animations; the hip keeps its offset
            // and is carried along. With linear keys the bone's z equals the frame number, so 3
            // frames of walking are 3 units of way.
            if (walk && entry.key == "_Repere")
                position = Vec3(0, 0, static_cast<float>(t));
            track.linearPosKeys.push_back({t, position});
            track.linearRotKeys.push_back({t, Quaternion()});
            track.linearScaleKeys.push_back({t, Vec3(1, 1, 1)});
        }
        file.animTracks.push_back({entry.key, 11, track});
    }
    return file;
}

// Each state line gives a name, the animation it plays and its option words; the braces hold pairs
// of an event and the state it leads to, with "default" for the end without one. The options are
// what the tests tell apart: "walk" and "sit" lack rotation_1, "busy" lacks break, "hurry" is
// volatile and "watch" is static. Except for "walk", the states play the "pause" animation, so
// they all last 30 frames.
const char *const kAutomaton = "perso\n"
                               "pause pause break rotation_1\n"
                               "{\n"
                               "walk walk\n"
                               "act act\n"
                               "sit sit\n"
                               "busy busy\n"
                               "hurry hurry\n"
                               "}\n"
                               "walk walk break\n"
                               "{\n"
                               "walk walk\n"
                               "default pause\n"
                               "}\n"
                               "act pause break rotation_1\n"
                               "{\n"
                               "default pause\n"
                               "}\n"
                               "busy pause\n"
                               "{\n"
                               "act act\n"
                               "default pause\n"
                               "}\n"
                               "hurry pause volatile\n"
                               "{\n"
                               "act act\n"
                               "default pause\n"
                               "}\n"
                               "give pause break\n"
                               "{\n"
                               "default pause\n"
                               "}\n"
                               "give_1 pause break\n"
                               "{\n"
                               "default pause\n"
                               "}\n"
                               "Give_2 pause break\n"
                               "{\n"
                               "default pause\n"
                               "}\n"
                               "gi pause break\n"
                               "{\n"
                               "default pause\n"
                               "}\n"
                               "watch pause break static\n"
                               "{\n"
                               "default watch\n"
                               "}\n"
                               "sit pause break direct\n"
                               "{\n"
                               "default sit\n"
                               "}\n"
                               "end\n";

// The walker's model, its two animations and its automaton in the root's "Walker" folder.
void PutWalker(const test_support::TempDir &root) {
    // The names here must match what is asked for later: "walker" for the model and the automaton,
    // and the animation names in the second column of the automaton's state lines.
    root.Put("Walker/walker.db", tools::BuildDbFile(WalkerModel()));
    root.Put("Walker/pause.db", tools::BuildDbFile(WalkerAnimation(false)));
    root.Put("Walker/walk.db", tools::BuildDbFile(WalkerAnimation(true)));
    root.Put("Walker/walker.aut", kAutomaton);
}

// The walker's model loaded from that folder through its own library.
bool LoadWalker(std::unique_ptr<CModelLib> &library, std::unique_ptr<GSkinObject> &model) {
    // The model is given a bare pointer to the library, so the caller must keep the library alive
    // longer than the model. Both output pointers are filled even when the load fails and false is
    // returned.
    library = std::make_unique<CModelLib>("walker", 7, "Walker\\", 1);
    model = std::make_unique<GSkinObject>("walker", 7, 100, library.get(), 0, 0, 1, 0, 1, 0, 90, 30);
    return model->LoadSkinModel("Walker\\", nullptr, nullptr, nullptr, nullptr);
}

class EntityUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before anything is loaded, so that message boxes raised during set-up also go to the
        // log. The test of cut-short automata reads this same path.
        host::SetBoxLog(root_.Path() + "/boxes.log");
        PutWalker(root_);
        // This list turns the event names of the automaton text into codes. It has to be filled
        // before Setup, which receives it together with the automaton's name.
        events_.Insert(new CNamedObject("walk", kWalk, 0));
        events_.Insert(new CNamedObject("act", kAct, 0));
        events_.Insert(new CNamedObject("sit", kSit, 0));
        events_.Insert(new CNamedObject("busy", kBusy, 0));
        events_.Insert(new CNamedObject("hurry", kHurry, 0));

        // The manager's area id must equal the area given to the entity below (1). Otherwise
        // Update would drop the queued events and no test here could leave "pause".
        decMan_.area = std::make_unique<DecArea>(1, nullptr, "", false);
        decMan_.areaId = 1;

        ASSERT_TRUE(LoadWalker(library_, model_));
        entity_ = std::make_unique<Entite>(&decMan_, "walker", 5, model_.get(), nullptr, 1, 0, 100, 0.0f,
                                           90.0f, 30.0f, -1, 0);
        // Naming an automaton, its folder and the event list gives the entity states; the looping
        // test passes null for these and an animation name in the last place. The tests start from
        // the "pause" state asserted below.
        ASSERT_TRUE(entity_->Setup(nullptr, "walker", "Walker\\", &events_, nullptr));
        ASSERT_TRUE(entity_->animated);
        ASSERT_STREQ(entity_->stateName.Text(), "pause");
    }
    void TearDown() override {
        // Users go before what they use: the entity holds a bare pointer to the model, and the
        // model one to the library. Resetting them by hand also finishes their destruction while
        // the box log is still set.
        entity_.reset();
        model_.reset();
        library_.reset();
        host::SetBoxLog("");
    }

    Vec3 WorldPosition(CFrame3D *frame) {
        Vec3 p;
        return frame->GetPosition(p, CFrame3D::WorldFrame());
    }
    Quaternion WorldOrientation(CFrame3D *frame) {
        Quaternion q;
        return frame->GetOrientation(q, CFrame3D::WorldFrame());
    }
    // Queuing changes no state by itself; the codes wait in the order given until the next Update
    // merges them.
    void Queue(std::initializer_list<int32_t> codes) {
        for (int32_t code : codes)
            entity_->QueueEvent(code);
    }
    // The body's turn about the vertical axis, in radians.
    float Heading() {
        // For a turn by angle a about the vertical, q.y is sin(a/2) and q.w is cos(a/2), so twice
        // their arc tangent gives a with its sign. For -45 degrees: atan2(-0.383, 0.924) = -0.393,
        // doubled -0.785. The result means nothing for a body that also leans.
        const Quaternion q = WorldOrientation(entity_->rootFrame);
        return 2.0f * std::atan2(q.y, q.w);
    }

    test_support::DataRootFolder root_{"tbo_entite_update"};
    CObjList events_;
    CDecMan decMan_{"", ""};
    std::unique_ptr<CModelLib> library_;
    std::unique_ptr<GSkinObject> model_;
    std::unique_ptr<Entite> entity_;
};

TEST_F(EntityUpdate, TheLastOtherEventGoesToTheAutomatonAndATurnEventStillTurnsTheBody) {
    // "act" comes after "walk" and so replaces it, while the turn between them is kept apart as a
    // flag. The turn shows only because "act" itself has rotation_1.
    Queue({kWalk, kTurnLeft, kAct});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(entity_->currentEvent, kAct);
    EXPECT_STREQ(entity_->stateName.Text(), "act");
    EXPECT_EQ(entity_->eventQueue.GetCount(), 0);
    EXPECT_LT(Heading(), 0.0f); // the new state turns, by a negative angle
}

TEST_F(EntityUpdate, TurnEventsAloneGiveTheFirstTurnCodeAndItsNegativeAngle) {
    // Opposite turns do not cancel out: that would leave the heading at 0. Nor does the later one
    // win, which would make it positive.
    Queue({kTurnLeft, kTurnRight});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(entity_->currentEvent, kTurnLeft);
    EXPECT_LT(Heading(), 0.0f);
}

TEST_F(EntityUpdate, TurnRightAloneTurnsByAPositiveAngle) {
    Queue({kTurnRight});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(entity_->currentEvent, kTurnRight);
    // The body turns a quarter circle per second, so 0.1 second gives 1.5707964 x 0.1 = 0.157
    // radians.
    EXPECT_NEAR(Heading(), 1.5707964f * 0.1f, 1e-5f);
}

TEST_F(EntityUpdate, HalfASecondAtNinetyDegreesPerSecondTurnsMinusFortyFiveAboutTheReferencePoint) {
    // Both points are taken before the update, since the expected root position is worked out from
    // where they stood at the start of the turn.
    const Vec3 pivot = WorldPosition(entity_->referenceFrame);
    const Vec3 rootBefore = WorldPosition(entity_->rootFrame);
    ASSERT_NEAR(pivot.x - rootBefore.x, 10.0f, 1e-4f);
    Queue({kTurnLeft});
    ASSERT_TRUE(entity_->Update(0.5));
    EXPECT_NEAR(Heading(), -0.78539819f, 1e-5f);
    // The reference point stays where it was; the root swings around it.
    const Vec3 pivotAfter = WorldPosition(entity_->referenceFrame);
    EXPECT_NEAR(pivotAfter.x, pivot.x, 1e-4f);
    EXPECT_NEAR(pivotAfter.y, pivot.y, 1e-4f);
    EXPECT_NEAR(pivotAfter.z, pivot.z, 1e-4f);
    const Vec3 rootAfter = WorldPosition(entity_->rootFrame);
    // The root's offset from the pivot is turned, not the root's position itself. An offset of -10
    // in x turned by -45 degrees becomes about -7.07 in x and -7.07 in z, so a turn about the root
    // would fail here.
    const Vec3 expected = pivot + Quaternion::Rotate(Quaternion::FromAxisAngle(Vec3(0, 1, 0), -0.78539819f),
                                                     rootBefore - pivot);
    EXPECT_NEAR(rootAfter.x, expected.x, 1e-4f);
    EXPECT_NEAR(rootAfter.z, expected.z, 1e-4f);
}

TEST_F(EntityUpdate, AStateWithoutRotationIgnoresTurnEvents) {
    // "sit" has to be reached in an update of its own. Queued together, the turn would arrive
    // while the entity was still leaving "pause", a state that can rotate. "sit" leads back to
    // itself by default, so the second update cannot slip into another state.
    Queue({kSit});
    ASSERT_TRUE(entity_->Update(0.1));
    ASSERT_STREQ(entity_->stateName.Text(), "sit");
    Queue({kTurnLeft});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_STREQ(entity_->stateName.Text(), "sit");
    EXPECT_NEAR(Heading(), 0.0f, 1e-6f);
}

TEST_F(EntityUpdate, ATurnAWalkCannotTakeSendsItToPauseAtOnceAndTurnsThere) {
    Queue({kWalk});
    ASSERT_TRUE(entity_->Update(0.1));
    ASSERT_STREQ(entity_->stateName.Text(), "walk");
    // "walk" allows a break but has no rotation_1. One update therefore has to do three things:
    // leave the walk, turn the body in "pause", and remember the turn code in resumeEvent with
    // resumeFlag raised.
    Queue({kTurnLeft});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_STREQ(entity_->stateName.Text(), "pause");
    EXPECT_EQ(entity_->resumeFlag, 1);
    EXPECT_EQ(entity_->resumeEvent, kTurnLeft);
    EXPECT_LT(Heading(), 0.0f);
    // "pause" replays the remembered event on its next step (it has no transition for it).
    ASSERT_TRUE(entity_->Update(0.1));
    // Nothing was queued for this update, so a current event of 3 can only come from the
    // remembered one. The flag drops as it is replayed, which keeps it from coming back on every
    // update.
    EXPECT_EQ(entity_->resumeFlag, 0);
    EXPECT_EQ(entity_->currentEvent, kTurnLeft);
}

TEST_F(EntityUpdate, AnEntityOutsideTheCurrentAreaDropsItsEvents) {
    // The manager's current area stays 1, so this alone puts the entity outside it. The events are
    // thrown away, not held for its return, as the later update back in area 1 shows.
    entity_->Area = 2;
    Queue({kAct, kTurnLeft});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(entity_->eventQueue.GetCount(), 0);
    EXPECT_STREQ(entity_->stateName.Text(), "pause");
    EXPECT_NEAR(Heading(), 0.0f, 1e-6f);
    // Back in the area, nothing of them is left.
    entity_->Area = 1;
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_STREQ(entity_->stateName.Text(), "pause");
}

TEST_F(EntityUpdate, WithNoCurrentAreaEventsAreDropped) {
    // Only the area object goes; areaId still equals the entity's area. Matching ids are therefore
    // not enough for events to be taken.
    decMan_.area.reset();
    Queue({kAct});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(entity_->eventQueue.GetCount(), 0);
    EXPECT_STREQ(entity_->stateName.Text(), "pause");
}

TEST_F(EntityUpdate, WalkingCarriesTheBodyForwardCycleAfterCycle) {
    const Vec3 start = WorldPosition(entity_->rootFrame);
    float lastReference = WorldPosition(entity_->referenceFrame).z;
    int rootSteps = 0;
    float lastRoot = start.z;
    // 0.1 second is 3 frames: 32 updates run three walk cycles of 30 frames and a little more.
    for (int i = 0; i < 32; ++i) {
        // Every update empties the queue, so the walk has to be asked for again each time. Without
        // the event the walk would fall back to "pause" at the end of its cycle.
        Queue({kWalk});
        ASSERT_TRUE(entity_->Update(0.1));
        ASSERT_STREQ(entity_->stateName.Text(), "walk");
        const float reference = WorldPosition(entity_->referenceFrame).z;
        // The reference point must advance on every update, also on the one where the animation
        // starts over at z = 0. If the root were not carried along at that moment, the point would
        // jump back by about 30 units.
        EXPECT_GT(reference, lastReference) << "update " << i;
        lastReference = reference;
        const float root = WorldPosition(entity_->rootFrame).z;
        // A carried root jumps by about a whole cycle, 30 units, so a threshold of 1 counts these
        // jumps and passes over rounding.
        if (root > lastRoot + 1.0f)
            ++rootSteps;
        lastRoot = root;
    }
    // The root moves only when a cycle ends and is carried to where the reference point got to.
    EXPECT_EQ(rootSteps, 3);
    const Vec3 end = WorldPosition(entity_->rootFrame);
    // Three finished cycles of 30 units make 90. The margin of 3 is one update's worth of frames;
    // the part of the fourth cycle already walked is not yet in the root.
    EXPECT_NEAR(end.z - start.z, 90.0f, 3.0f);
    EXPECT_NEAR(end.x, start.x, 1e-3f);
    EXPECT_NEAR(end.y, start.y, 1e-3f);
}

TEST_F(EntityUpdate, WithoutEventsAWalkEndsInPauseWhereTheWalkGotTo) {
    Queue({kWalk});
    ASSERT_TRUE(entity_->Update(0.1));
    ASSERT_STREQ(entity_->stateName.Text(), "walk");
    // Ten updates of 3 frames cover the 30 frames of a cycle, enough for the walk to reach its end
    // and take its default way to "pause".
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_STREQ(entity_->stateName.Text(), "pause");
    EXPECT_STREQ(entity_->previousStateName.Text(), "walk");
    // The walked distance has to pass into the root when the walk ends, because "pause" puts the
    // reference bone back at its place in the model. A root left behind would show as the body
    // snapping back to its start.
    EXPECT_GT(WorldPosition(entity_->rootFrame).z, 25.0f);
}

// Counts its firings; the test keeps the counter.
class CountingCallback : public CAnimCallback {
public:
    // The value to report is derived from the id, so id 8 reports 48. With start set the callback
    // belongs to the beginning of a state, otherwise to its end. keepFlag goes into the base's
    // keep field, which decides whether the callback outlives its first firing.
    CountingCallback(int32_t callbackId, const char *state, int32_t key, int *counter, uint8_t prefix = 0,
                     uint8_t start = 0, uint8_t keepFlag = 0)
        : CAnimCallback(callbackId, state, key, nullptr, 40 + callbackId, prefix, start), counter_(counter) {
        keep = keepFlag;
    }
    void Fire(int32_t entityId, const char *entityName, int32_t fired) override {
        ++*counter_;
        lastEntity = entityId;
        lastName = entityName ? entityName : "";
        lastValue = fired;
    }
    // These can be read after a firing only if the callback is kept, since one that is not kept is
    // destroyed once it has fired. That is why the count lives outside the object.
    int32_t lastEntity = 0;
    std::string lastName;
    int32_t lastValue = 0;

private:
    int *counter_;
};

TEST_F(EntityUpdate, AnEventForAnUninterruptibleStateWaitsForItsEnd) {
    Queue({kBusy});
    ASSERT_TRUE(entity_->Update(0.1));
    ASSERT_STREQ(entity_->stateName.Text(), "busy");
    // "busy" does list a transition for this event, but without break it cannot be left midway.
    // The event is stored in pendingEvent, where -1 stands for none.
    Queue({kAct});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_STREQ(entity_->stateName.Text(), "busy");
    EXPECT_EQ(entity_->pendingEvent, kAct);
    // One second is 30 frames, enough to finish the animation. The stored event then chooses "act"
    // ahead of the state's default, "pause", and is cleared as it is used.
    ASSERT_TRUE(entity_->Update(1.0));
    EXPECT_STREQ(entity_->stateName.Text(), "act");
    EXPECT_STREQ(entity_->previousStateName.Text(), "busy");
    EXPECT_EQ(entity_->pendingEvent, -1);
    EXPECT_EQ(entity_->currentEvent, kAct);
}

TEST_F(EntityUpdate, AVolatileStateDropsEventsThatArriveWhileItPlays) {
    Queue({kHurry});
    ASSERT_TRUE(entity_->Update(0.1));
    ASSERT_STREQ(entity_->stateName.Text(), "hurry");
    // "hurry" lists the same transition for this event as "busy" does, so the volatile word alone
    // makes the difference: nothing is stored, and the end of the state takes the default.
    Queue({kAct});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(entity_->pendingEvent, -1);
    ASSERT_TRUE(entity_->Update(1.0));
    EXPECT_STREQ(entity_->stateName.Text(), "pause");
}

TEST_F(EntityUpdate, SetAutomatonStateRestartsTheNamedStateAndForgetsWaitingEvents) {
    // Stale values are planted in all three fields first, so that the checks below show the call
    // clearing them.
    entity_->pendingEvent = kAct;
    entity_->resumeFlag = 1;
    entity_->settled = 1;
    ASSERT_TRUE(entity_->SetAutomatonState("busy", false));
    EXPECT_STREQ(entity_->stateName.Text(), "busy");
    // A time of -1 marks a state that has been entered but not yet stepped. The call further down
    // that updates at once leaves 0 instead.
    EXPECT_EQ(entity_->animTime, -1.0);
    EXPECT_EQ(entity_->pendingEvent, -1);
    EXPECT_EQ(entity_->resumeFlag, 0);
    EXPECT_EQ(entity_->settled, 0);
    EXPECT_STREQ(entity_->previousStateName.Text(), "pause");
    ASSERT_TRUE(entity_->SetAutomatonState("walk", true));
    EXPECT_EQ(entity_->animTime, 0.0);                       // the update ran at once
    EXPECT_FALSE(entity_->SetAutomatonState("Walk", false)); // names are exact
    EXPECT_FALSE(entity_->SetAutomatonState("nowhere", true));
    EXPECT_STREQ(entity_->stateName.Text(), "walk");
}

TEST_F(EntityUpdate, SetStateTimeTakesOnlyTimesBelowTheLastFrame) {
    // The limit is strict: with 31 frames the last one is 30, so 30.0 is refused and 29.5
    // accepted.
    EXPECT_FALSE(entity_->SetStateTime(30.0, false));
    EXPECT_TRUE(entity_->SetStateTime(29.5, false));
    EXPECT_EQ(entity_->animTime, 29.5);
    EXPECT_TRUE(entity_->SetStateTime(12.0, true));
    EXPECT_EQ(entity_->animTime, 12.0);
    // Without an animation there is no time to set, so even a value within the range is refused.
    entity_->animated = 0;
    EXPECT_FALSE(entity_->SetStateTime(1.0, false));
}

TEST_F(EntityUpdate, CallbacksAreTakenOnlyForAnExistingStateInKeyOrder) {
    int count = 0;
    auto *unknown = new CountingCallback(1, "nowhere", 0, &count);
    // Ownership follows the return value: a refused callback stays with the caller, who must
    // delete it, while an accepted one is left to the entity.
    EXPECT_FALSE(entity_->AddAnimCallback(unknown));
    delete unknown; // not taken
    ASSERT_TRUE(entity_->AddAnimCallback(new CountingCallback(2, "walk", 1, &count)));
    ASSERT_TRUE(entity_->AddAnimCallback(new CountingCallback(3, "walk", 5, &count)));
    ASSERT_TRUE(entity_->AddAnimCallback(new CountingCallback(4, "walk", 1, &count)));
    ASSERT_TRUE(entity_->AddAnimCallback(new CountingCallback(5, "walk", 0, &count, 0, 1)));
    ASSERT_EQ(entity_->endCallbacks.GetCount(), 3);
    // The higher key comes first, and equal keys keep the order in which they were added. Keys 1,
    // 5 and 1 of ids 2, 3 and 4 therefore give 3, 2, 4. The callback with key 0 is missing here
    // because its start flag put it in the other list.
    EXPECT_EQ(entity_->endCallbacks.GetAt(0)->id, 3);
    EXPECT_EQ(entity_->endCallbacks.GetAt(1)->id, 2);
    EXPECT_EQ(entity_->endCallbacks.GetAt(2)->id, 4);
    EXPECT_EQ(entity_->startCallbacks.GetCount(), 1);
    // Removal goes by id alone and looks in both lists: 2 is an end callback and 5 a start one. A
    // second removal of the same id finds nothing.
    EXPECT_TRUE(entity_->RemoveAnimCallback(2));
    EXPECT_TRUE(entity_->RemoveAnimCallback(5));
    EXPECT_FALSE(entity_->RemoveAnimCallback(5));
    EXPECT_EQ(entity_->endCallbacks.GetCount(), 2);
    EXPECT_EQ(entity_->startCallbacks.GetCount(), 0);
}

TEST_F(EntityUpdate, StartAndEndCallbacksFireOnceWithTheEntityAndTheirValue) {
    int started = 0;
    int ended = 0;
    auto *start = new CountingCallback(6, "walk", 0, &started, 0, 1);
    ASSERT_TRUE(entity_->AddAnimCallback(start));
    ASSERT_TRUE(entity_->AddAnimCallback(new CountingCallback(7, "walk", 0, &ended)));
    Queue({kWalk});
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(entity_->startCallbacks.GetCount(), 0); // not kept: destroyed after firing
    ASSERT_TRUE(entity_->Update(1.0));
    EXPECT_STREQ(entity_->stateName.Text(), "pause");
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(entity_->endCallbacks.GetCount(), 0);
    // A second full walk shows that both callbacks are really gone and not merely marked as fired:
    // the counts stay at 1.
    Queue({kWalk});
    ASSERT_TRUE(entity_->Update(0.1));
    ASSERT_TRUE(entity_->Update(1.0));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(EntityUpdate, AKeptCallbackReportsTheEntityAndItsValueEveryTime) {
    int ended = 0;
    // The last argument keeps the callback in the list after firing, so this pointer stays valid
    // for the checks at the end. Its second firing comes from the second walk of the loop.
    auto *callback = new CountingCallback(8, "walk", 0, &ended, 0, 0, 1);
    ASSERT_TRUE(entity_->AddAnimCallback(callback));
    for (int i = 0; i < 2; ++i) {
        Queue({kWalk});
        ASSERT_TRUE(entity_->Update(0.1));
        ASSERT_TRUE(entity_->Update(1.0));
    }
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(callback->lastEntity, 5);
    EXPECT_EQ(callback->lastName, "walker");
    EXPECT_EQ(callback->lastValue, 48);
    EXPECT_EQ(entity_->endCallbacks.GetCount(), 1);
}

TEST_F(EntityUpdate, APrefixCallbackFiresAtTheEndOfEveryStateItsNameBegins) {
    int ended = 0;
    // The prefix flag makes "give" match the start of a state's name. The expected count of 2
    // comes from "give_1" and "Give_2": case is ignored here, unlike in SetAutomatonState, and
    // "gi" is too short to begin with "give".
    ASSERT_TRUE(entity_->AddAnimCallback(new CountingCallback(9, "give", 0, &ended, 1, 0, 1)));
    for (const char *state : {"give_1", "Give_2", "gi"}) {
        ASSERT_TRUE(entity_->SetAutomatonState(state, true));
        ASSERT_TRUE(entity_->Update(1.0));
        ASSERT_STREQ(entity_->previousStateName.Text(), state);
    }
    EXPECT_EQ(ended, 2);
}

TEST_F(EntityUpdate, AStaticStateKeepsTheCameraStill) {
    EXPECT_TRUE(entity_->HasCameraMotion());
    // "watch" is its own default state, so later updates would not leave it for one with camera
    // motion.
    ASSERT_TRUE(entity_->SetAutomatonState("watch", true));
    EXPECT_FALSE(entity_->HasCameraMotion());
}

TEST_F(EntityUpdate, APauseOnlyEntityPlaysItsAnimationInALoop) {
    // This second entity borrows the fixture's model. As a local it is destroyed before TearDown
    // releases that model.
    Entite plain(&decMan_, "statue", 6, model_.get(), nullptr, 1, 0, 100, 0.0f, 0.0f, 0.0f, -1, 0);
    ASSERT_TRUE(plain.Setup(nullptr, nullptr, nullptr, nullptr, "pause"));
    ASSERT_EQ(plain.GetEffectiveAutomaton(), nullptr);
    ASSERT_EQ(plain.lastFrame, 30);
    plain.QueueEvent(kAct);
    ASSERT_TRUE(plain.Update(0.5));
    EXPECT_EQ(plain.eventQueue.GetCount(), 0); // no automaton takes them
    EXPECT_DOUBLE_EQ(plain.animTime, 15.0);
    EXPECT_EQ(plain.animationEnded, 0);
    ASSERT_TRUE(plain.Update(0.6));
    EXPECT_EQ(plain.animationEnded, 1);
    // The time wraps and is not reset: 15 + 0.6 x 30 = 33 frames, less the 30 of the loop, leaves
    // 3. The update that passes the end is also the one that sets animationEnded.
    EXPECT_NEAR(plain.animTime, 3.0, 1e-9);
    EXPECT_TRUE(plain.HasCameraMotion());
}

struct EndOfTextCase {
    const char *text;
    uint32_t line;
};

// Running out of text counts as one line more than the text holds, empty lines included.
TEST_F(EntityUpdate, AnAutomatonCutShortNamesTheLineAfterItsLast) {
    // None of these texts has the closing "end" line. The first two differ only in the final line
    // break and both hold three lines, so both report 4. The last holds six lines, three of them
    // empty, and reports 7.
    const EndOfTextCase cases[] = {
        {"pause pause\n{\n}\n", 4},
        {"pause pause\n{\n}", 4},
        {"pause pause\n", 2},
        {"pause pause\n{\ndefault pause\n", 4},
        {"\n\npause pause\n{\n}\n\n", 7},
    };
    const std::string log = root_.Path() + "/boxes.log";
    for (const EndOfTextCase &c : cases) {
        root_.Put("Walker/short.aut", c.text);
        // Several cases expect the same line number, so a message left from an earlier case could
        // satisfy the search for the present one.
        std::filesystem::remove(log);
        CAutomaton automaton("short", "Walker\\", 3005, &events_);
        EXPECT_FALSE(automaton.Load(library_.get(), true)) << c.text;
        std::ifstream in(log, std::ios::binary);
        const std::string boxes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(boxes.find("Erreur de syntaxe ligne #" + std::to_string(c.line) + "..."), std::string::npos)
            << c.text << boxes;
    }
}

// Counts its firings.
class PulseCounter : public CNamedCallback {
public:
    // All counters write to one shared log, which makes the order between different callbacks
    // visible, not just their number. The value given to the base is ten times the id.
    PulseCounter(int32_t id, int32_t key, std::vector<int32_t> *log)
        : CNamedCallback(nullptr, id, key, nullptr, id * 10), log_(log) {}
    bool Fire(int32_t entityId, const char *, int32_t value_, int32_t) override {
        // Entity and value are packed into one number: entity 5 with value 20 logs 5020.
        log_->push_back(entityId * 1000 + value_);
        return true;
    }

private:
    std::vector<int32_t> *log_;
};

TEST_F(EntityUpdate, PulseCallbacksFireInKeyOrderWhilePulsingAndOnesWithoutKeepOnlyOnce) {
    std::vector<int32_t> log;
    auto *kept = new PulseCounter(1, 0, &log);
    kept->keep = 1;
    ASSERT_TRUE(entity_->AddPulseCallback(kept));
    ASSERT_TRUE(entity_->AddPulseCallback(new PulseCounter(2, 5, &log)));
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_TRUE(log.empty()); // not pulsing
    entity_->Pulse = 1;
    ASSERT_TRUE(entity_->Update(0.1));
    ASSERT_TRUE(entity_->Update(0.1));
    // The higher key first; entity 5, value id x 10.
    EXPECT_EQ(log, (std::vector<int32_t>{5020, 5010, 5010}));
    // The callback without keep left the list after its single firing, so only the kept one
    // remains. Removing id 2 afterwards therefore finds nothing.
    EXPECT_EQ(entity_->pulseCallbacks.GetCount(), 1);
    EXPECT_TRUE(entity_->RemovePulseCallback(1));
    EXPECT_FALSE(entity_->RemovePulseCallback(2));
}

TEST_F(EntityUpdate, APendingTurnRequestTurnsTheBodyInTheSameUpdate) {
    // The walker's forward axis points up, so a point on the ground is never faced: each update
    // queues a turn event, which the automaton's rotating pause state takes at once.
    ASSERT_TRUE(entity_->RequestTurn(Vec3(100, 0, 0), 10));
    ASSERT_TRUE(entity_->turnPending);
    // RequestTurn has already queued a turn event of its own. Clearing it leaves only the event
    // that Update queues itself, so a turn of the body proves that the pending request is stepped
    // before the events are merged.
    entity_->eventQueue.Clear();
    ASSERT_TRUE(entity_->Update(0.5));
    EXPECT_EQ(entity_->eventQueue.GetCount(), 0);
    // Half a second at a quarter circle per second is 45 degrees. The sign is left open because
    // the test is not about which side is chosen.
    EXPECT_NEAR(std::fabs(Heading()), 0.78539819f, 1e-5f);
}

TEST_F(EntityUpdate, AWalkQueuesTheWalkEventThatTheAutomatonTakesInTheSameUpdate) {
    // The distance at which a walk counts as finished grows with the entity's size, so it is fixed
    // here; the target, 500 units away, is then far out of reach.
    entity_->size = 1.0f;
    CFrame3D target;
    target.SetPosition(CFrame3D::WorldFrame(), WorldPosition(entity_->referenceFrame) + Vec3(0, 0, -500));
    entity_->GotoFrame(&target, 0.0f, false);
    // The walker's forward axis points up: its first turn is taken as done.
    entity_->initialTurn = 0;
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(entity_->currentEvent, kWalk);
    EXPECT_STREQ(entity_->stateName.Text(), "walk");
}

TEST(AutomatonTransitions, RandomChoiceSpreadsOverEqualTransitionsAndPlainChoiceTakesTheFirst) {
    CAutomaton automaton("a", "", 0, nullptr);
    for (const char *name : {"pause", "one", "two", "three"})
        automaton.states[name].name = name;
    CAutomatonState &pause = automaton.states["pause"];
    // Each pair is an event code and the name of the target state. Code 6 has three equal targets
    // to choose from, and code 8 points at a name that no state bears, which must give null and
    // not a new state.
    pause.transitions = {{0, "pause"}, {6, "one"}, {6, "two"}, {6, "three"}, {8, "missing"}};
    std::map<std::string, int> counts;
    // Three equal choices over 3000 draws should come to 1000 each. The standard deviation is
    // about 26, so a margin of 150 practically never fails by chance but still catches a target
    // that is favoured.
    for (int i = 0; i < 3000; ++i)
        ++counts[automaton.FindTransition(&pause, 6, true)->name];
    for (const char *name : {"one", "two", "three"})
        EXPECT_NEAR(counts[name], 1000, 150) << name;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(automaton.FindTransition(&pause, 6, false)->name, "one");
    EXPECT_EQ(automaton.FindTransition(&pause, 8, false), nullptr); // the target names no state
    EXPECT_EQ(automaton.FindTransition(&pause, 7, true), nullptr);
    EXPECT_EQ(automaton.FindTransition(nullptr, 0, false), nullptr);
    EXPECT_EQ(automaton.FindTransition(&pause, 0, true)->name, "pause");
}

// The walker in the demo hall, whose module has a "Col" group: a floor at y = 0 (+y is down).
class EntityInHall : public ::testing::Test {
protected:
    // The order is fixed by what each step needs: the decor must be written before the landscape
    // can load, and the landscape must be loaded before the module id is known that the entity is
    // built with. The collision group of that module is what the tests inspect.
    void SetUp() override {
        host::SetBoxLog(root_.Path() + "/boxes.log");
        PutWalker(root_);
        const std::string ini =
            root_.Put("settings.ini", "[Paths]\nModules Decor=Modules\nScript Decor=Decor\n");
        std::string error;
        ASSERT_TRUE(tools::WriteDemoDecor(root_.Path(), ini, error)) << error;
        ASSERT_TRUE(decMan_.LoadLandscape(1, true));
        ASSERT_TRUE(decMan_.GetCurrentModuleId(module_));
        group_ = decMan_.GetColGroup(module_);
        ASSERT_NE(group_, nullptr);

        ASSERT_TRUE(LoadWalker(library_, model_));
        entity_ = std::make_unique<Entite>(&decMan_, "walker", 5, model_.get(), nullptr, tools::kDemoAreaId,
                                           module_, 100, 500.0f, 90.0f, 30.0f, -1, 0);
        ASSERT_TRUE(entity_->Setup(nullptr, "walker", "Walker\\", &CEvents(), nullptr));
        // The radius of the collider and the resting height on the floor are both checked against
        // this size, so a changed model should fail here first.
        ASSERT_FLOAT_EQ(entity_->size, 0.5f);
        // A character: a cylinder for other characters, a swept sphere through the decor.
        entity_->ColBox = 0;
        entity_->ColDec = 1;
        entity_->ColEnt = 1;
        // Colliders pile up in the groups until they are cleared, so this lets each test count
        // from zero.
        decMan_.ClearColGroups();
    }
    void TearDown() override {
        entity_.reset();
        model_.reset();
        library_.reset();
        // The landscape goes after the entity, which was built with a pointer to this manager and
        // registers its colliders in the landscape's groups.
        decMan_.Unload();
        host::SetBoxLog("");
    }
    CObjList &CEvents() {
        // Filled on the first call only, so repeated calls do not add the event twice. The
        // automaton text names further events that are absent from this list, and Setup succeeds
        // all the same.
        if (!events_.GetCount())
            events_.Insert(new CNamedObject("walk", kWalk, 0));
        return events_;
    }
    static Vec3 World(CFrame3D &frame) {
        Vec3 p;
        return frame.GetPosition(p, CFrame3D::WorldFrame());
    }
    // Placing the body this way also leaves it unsettled, which the collision tests depend on.
    void PlaceAt(const Vec3 &position) {
        CFrame3D target;
        target.SetPosition(CFrame3D::WorldFrame(), position);
        entity_->PlaceAtFrame(&target, false);
    }

    test_support::DataRootFolder root_{"tbo_entite_hall"};
    CObjList events_;
    CDecMan decMan_{"Decor\\", "Modules\\"};
    int32_t module_ = -1;
    CColNodeGroup *group_ = nullptr;
    std::unique_ptr<CModelLib> library_;
    std::unique_ptr<GSkinObject> model_;
    std::unique_ptr<Entite> entity_;
};

TEST_F(EntityInHall, ACharacterRegistersACylinderOfItsSizeAroundItsReferencePoint) {
    entity_->RegisterCollider();
    ASSERT_EQ(group_->sphereColliders.GetCount(), 1);
    EXPECT_EQ(group_->boxColliders.GetCount(), 0);
    auto *cylinder = static_cast<CSphereCollider *>(group_->sphereColliders.GetHead());
    EXPECT_EQ(cylinder->id, 5);
    EXPECT_FLOAT_EQ(cylinder->radius, 0.5f);
    // The collider refers to the entity's own frame and not to a copy of its position.
    EXPECT_EQ(cylinder->frame, entity_->referenceFrame);
}

TEST_F(EntityInHall, ADeadCharacterRegistersItsBodyBox) {
    // ColBox stays 0, so being dead is enough by itself to change the shape from a cylinder to the
    // body box. The collider holds the address of the entity's own box.
    entity_->Dead = 1;
    entity_->RegisterCollider();
    ASSERT_EQ(group_->boxColliders.GetCount(), 1);
    EXPECT_EQ(group_->sphereColliders.GetCount(), 0);
    auto *box = static_cast<CBoxCollider *>(group_->boxColliders.GetHead());
    EXPECT_EQ(box->id, 5);
    EXPECT_EQ(box->box, &entity_->GetBodyBox());
}

TEST_F(EntityInHall, AnEntityThatDoesNotCollideWithEntitiesRegistersNothing) {
    entity_->ColEnt = 0;
    entity_->RegisterCollider();
    EXPECT_EQ(group_->sphereColliders.GetCount(), 0);
    EXPECT_EQ(group_->boxColliders.GetCount(), 0);
}

TEST_F(EntityInHall, EveryUpdateRegistersTheEntityOnce) {
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(group_->sphereColliders.GetCount(), 1);
    // Without clearing, the second update would add to the first one's entry and the count of 1
    // would prove nothing about it.
    decMan_.ClearColGroups();
    entity_->Area = tools::kDemoAreaId + 1; // outside the current area it still registers
    ASSERT_TRUE(entity_->Update(0.1));
    EXPECT_EQ(group_->sphereColliders.GetCount(), 1);
}

TEST_F(EntityInHall, TheCollisionStepSettlesTheBodyOnTheFloorAndMovesItsGroundPoint) {
    // As +y points down, -3 is a height of 3 above the floor. The assertion on the height frame
    // below makes sure that there is a real drop left to observe.
    PlaceAt(Vec3(0, -3, 0));
    const Vec3 rootBefore = World(*entity_->rootFrame);
    CFrame3D heightBefore = entity_->GetHeightFrame();
    const Vec3 before = World(heightBefore);
    ASSERT_LT(before.y, -2.0f);
    // Set by hand because no Update runs in this test to raise it.
    entity_->collisionActive = 1;
    entity_->CollisionStep();
    EXPECT_EQ(entity_->settled, 1);
    CFrame3D heightAfter = entity_->GetHeightFrame();
    const Vec3 after = World(heightAfter);
    // Pulled down onto the floor: the sphere of the entity's radius (0.5) rests just above y = 0.
    EXPECT_LE(after.y, -0.5f);
    // The lower bound keeps the body from passing by hanging in the air: the sphere of radius 0.5
    // must come to rest less than half a unit above touching.
    EXPECT_GT(after.y, -1.0f);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.z, before.z, 1e-3f);
    // The body moved with its height frame, and the ground point is where that frame now is.
    const Vec3 rootAfter = World(*entity_->rootFrame);
    EXPECT_NEAR(rootAfter.y - rootBefore.y, after.y - before.y, 1e-3f);
    EXPECT_NEAR(entity_->groundPoint.x, after.x, 1e-4f);
    EXPECT_NEAR(entity_->groundPoint.y, after.y, 1e-4f);
    EXPECT_NEAR(entity_->groundPoint.z, after.z, 1e-4f);
}

// Each row switches off one of the two conditions and leaves the other on, so either alone must be
// enough to skip the step. The name becomes part of the test's name and may therefore hold only
// letters, digits and underscores.
struct SkippedStep {
    const char *name;
    uint8_t colDec;
    uint8_t collisionActive;
};

class CollisionStepSkipped : public EntityInHall, public ::testing::WithParamInterface<SkippedStep> {};

TEST_P(CollisionStepSkipped, LeavesTheBodyWhereItIs) {
    PlaceAt(Vec3(0, -3, 0));
    entity_->ColDec = GetParam().colDec;
    entity_->collisionActive = GetParam().collisionActive;
    const Vec3 before = World(*entity_->rootFrame);
    entity_->CollisionStep();
    EXPECT_EQ(entity_->settled, 0);
    const Vec3 after = World(*entity_->rootFrame);
    // Compared exactly, without a margin: a skipped step must not write the position at all, not
    // even with a rounding difference.
    EXPECT_EQ(after.y, before.y);
}

INSTANTIATE_TEST_SUITE_P(Entities, CollisionStepSkipped,
                         ::testing::Values(SkippedStep{"NoDecorCollision", 0, 1},
                                           SkippedStep{"InANoColliStateOnceSettled", 1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EntityInHall, AStepAfterAPlacementCollidesEvenInANoColliState) {
    PlaceAt(Vec3(0, -3, 0));
    // An update of zero seconds lets no time pass but still decides whether collisions are active.
    // The placement left settled at 0, which forces them on; the step that follows then settles
    // the body.
    ASSERT_TRUE(entity_->Update(0.0));
    EXPECT_EQ(entity_->collisionActive, 1); // not settled yet
    entity_->CollisionStep();
    ASSERT_EQ(entity_->settled, 1);
}

} // namespace
