// Routes over the waypoints of the current area, the walking step that steers through queued
// events, the turning test and its requests, and the goto callbacks. The walker here has no model:
// it faces -z, its reference point is its root, and the tests move it as its walk would.
#include "app/named_callback.h"
#include "entities/entite.h"
#include "geometry/frame.h"
#include "world/dec_area.h"
#include "world/dec_man.h"
#include "world/waypoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWalk = 1;
constexpr int32_t kTurnA = 3;
constexpr int32_t kTurnB = 4;
// Degrees as the turning test measures them (180 / 3.14 per radian).
constexpr double kTurnDegreesPerRadian = 57.324840764331206;

// Counts its firings and records what it was given.
class CountingCallback : public CNamedCallback {
public:
    CountingCallback(int32_t id, int32_t value, int32_t *fired)
        : CNamedCallback(nullptr, id, 0, nullptr, value), fired_(fired) {}
    bool Fire(int32_t entityId, const char *entityName, int32_t value_, int32_t) override {
        ++*fired_;
        lastEntity = entityId;
        lastName = entityName ? entityName : "";
        lastValue = value_;
        return true;
    }
    static inline int32_t lastEntity = 0;
    static inline std::string lastName;
    static inline int32_t lastValue = 0;

private:
    int32_t *fired_;
};

class Walker : public Entite {
public:
    explicit Walker(CDecMan *decMan)
        : Entite(decMan, "walker", 5, nullptr, nullptr, 1, 0, 100, 0.0f, 0.0f, 0.0f, -1, 0) {
        Valid = 1;
        size = 1.0f;
        actionFrame.SetParent(rootFrame, 0);
    }
};

std::vector<std::string> RouteNames(const Entite &entity) {
    std::vector<std::string> names;
    for (CNamedObject *node = entity.route.GetHead(); node; node = node->next)
        names.push_back(node->GetName());
    return names;
}

std::vector<int32_t> Queued(const Entite &entity) {
    std::vector<int32_t> codes;
    for (CNamedObject *node = entity.eventQueue.GetHead(); node; node = node->next)
        codes.push_back(node->id);
    return codes;
}

class Routes : public ::testing::Test {
protected:
    void SetUp() override {
        decMan_.area = std::make_unique<DecArea>(1, nullptr, "", false);
        decMan_.areaId = 1;
        walker_ = std::make_unique<Walker>(&decMan_);
    }

    CWaypointGraph &Graph() { return decMan_.area->waypoints; }
    void AddWaypoint(const std::string &name, const Vec3 &position, float weight = 1.0f) {
        auto waypoint = std::make_unique<CWaypoint>();
        waypoint->name = name;
        waypoint->position = position;
        waypoint->weight = weight;
        Graph().InsertWaypoint(std::move(waypoint));
    }
    void Link(const std::string &from, const std::string &to) {
        const Vec3 d = Graph().FindWaypoint(from)->position - Graph().FindWaypoint(to)->position;
        Graph().InsertLink(from, to, std::sqrt(d.LengthSquared()));
    }
    // Four waypoints: a square a-b-c-d whose short way from a to d passes b.
    void FourWaypoints() {
        AddWaypoint("pp_a", Vec3(0, 0, 0));
        AddWaypoint("pp_b", Vec3(0, 0, -100));
        AddWaypoint("pp_c", Vec3(150, 0, 0));
        AddWaypoint("pp_d", Vec3(50, 0, -150));
        Link("pp_a", "pp_b");
        Link("pp_a", "pp_c");
        Link("pp_b", "pp_d");
        Link("pp_c", "pp_d");
        // A link to a waypoint the graph lacks is passed over.
        Graph().InsertLink("pp_b", "pp_zz", 1.0f);
    }
    void PlaceWalker(const Vec3 &position) {
        walker_->rootFrame->SetPosition(CFrame3D::WorldFrame(), position);
    }
    // The walker's heading turned by that many radians about the vertical (positive: toward -x).
    void TurnWalker(float radians) {
        walker_->rootFrame->Rotate(CFrame3D::WorldFrame(),
                                   Quaternion::FromAxisAngle(Vec3(0.0f, 1.0f, 0.0f), radians));
    }
    void Goto(const Vec3 &target, float stop = 0.0f, bool face = false) {
        CFrame3D frame;
        frame.SetPosition(CFrame3D::WorldFrame(), target);
        walker_->GotoFrame(&frame, stop, face);
    }
    // One walking step; the queued events are taken out and returned.
    std::vector<int32_t> Step() {
        walker_->WalkRoute();
        std::vector<int32_t> codes = Queued(*walker_);
        walker_->eventQueue.Clear();
        return codes;
    }

    CDecMan decMan_{"", ""};
    std::unique_ptr<Walker> walker_;
};

TEST_F(Routes, ARouteRunsFromTheStartOverTheShortestWaypointsToTheTarget) {
    FourWaypoints();
    PlaceWalker(Vec3(0, 0, 10));
    Goto(Vec3(50, 0, -170));
    EXPECT_EQ(RouteNames(*walker_),
              (std::vector<std::string>{"> DEPART <", "pp_a", "pp_b", "pp_d", "> CIBLE <"}));
    EXPECT_EQ(walker_->segmentIndex, 1);
    EXPECT_TRUE(walker_->routeActive);
    EXPECT_TRUE(walker_->initialTurn);
    // The tangents of an inner point average its two neighbours' directions.
    auto *b = static_cast<CRoutePoint *>(walker_->route.GetAt(2));
    EXPECT_FLOAT_EQ(b->tangentIn.z, -75.0f);
    EXPECT_FLOAT_EQ(b->tangentOut.x, 25.0f);
}

TEST_F(Routes, OfTwoWaypointsAtTheSameWeightedDistanceTheFirstByNameStartsTheRoute) {
    AddWaypoint("pp_b", Vec3(-10, 0, 0));
    AddWaypoint("pp_a", Vec3(10, 0, 0));
    // Twice as far but half the weight: the same weighted distance.
    AddWaypoint("pp_0", Vec3(0, 0, 20), 0.5f);
    AddWaypoint("pp_t", Vec3(0, 0, -100));
    for (const char *from : {"pp_0", "pp_a", "pp_b"})
        Link(from, "pp_t");
    Goto(Vec3(0, 0, -100));
    EXPECT_EQ(RouteNames(*walker_), (std::vector<std::string>{"> DEPART <", "pp_0", "pp_t", "> CIBLE <"}));
}

enum class NoRoute { NoArea, EmptyGraph, Unreachable };

class StraightRoutes : public Routes, public ::testing::WithParamInterface<NoRoute> {};

TEST_P(StraightRoutes, GoStraightFromTheStartToTheTarget) {
    if (GetParam() == NoRoute::NoArea)
        decMan_.area.reset();
    if (GetParam() == NoRoute::Unreachable) {
        FourWaypoints();
        AddWaypoint("pp_far", Vec3(0, 0, -500));
    }
    Goto(Vec3(0, 0, -500));
    EXPECT_EQ(RouteNames(*walker_), (std::vector<std::string>{"> DEPART <", "> CIBLE <"}));
}

INSTANTIATE_TEST_SUITE_P(Without, StraightRoutes,
                         ::testing::Values(NoRoute::NoArea, NoRoute::EmptyGraph, NoRoute::Unreachable));

TEST_F(Routes, TheSegmentSwitchesAtNinetyFivePercentNotAtItsEnd) {
    AddWaypoint("pp_a", Vec3(0, 0, 0));
    AddWaypoint("pp_b", Vec3(0, 0, -100));
    Link("pp_a", "pp_b");
    Goto(Vec3(100, 0, -100));
    ASSERT_EQ(RouteNames(*walker_), (std::vector<std::string>{"> DEPART <", "pp_a", "pp_b", "> CIBLE <"}));
    // The first segment, from the start to the waypoint it stands on, has no length: walked.
    EXPECT_EQ(Step(), (std::vector<int32_t>{kWalk}));
    EXPECT_EQ(walker_->segmentIndex, 2);
    PlaceWalker(Vec3(0, 0, -94));
    EXPECT_EQ(Step(), (std::vector<int32_t>{kWalk}));
    EXPECT_EQ(walker_->segmentIndex, 2);
    PlaceWalker(Vec3(0, 0, -95.5f));
    EXPECT_EQ(Step(), (std::vector<int32_t>{kWalk}));
    EXPECT_EQ(walker_->segmentIndex, 3);
    EXPECT_FALSE(walker_->arrived);
}

TEST_F(Routes, ATargetWithinTheMarginTwoSizesAndTheStopDistanceEndsTheWalkOnTheFirstStep) {
    int32_t fired = 0;
    walker_->AddGotoCallback(new CountingCallback(1, 77, &fired));
    // 0.5 + 2 x 1 + 3 = 5.5
    Goto(Vec3(0, 0, -5.4f), 3.0f);
    EXPECT_TRUE(Step().empty());
    EXPECT_TRUE(walker_->arrived);
    EXPECT_EQ(fired, 0);
    // Standing by (no automaton): the callbacks fire once and the walk is over.
    EXPECT_TRUE(Step().empty());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(CountingCallback::lastEntity, 5);
    EXPECT_EQ(CountingCallback::lastName, "walker");
    EXPECT_EQ(CountingCallback::lastValue, 77);
    EXPECT_FALSE(walker_->routeActive);
    EXPECT_FALSE(walker_->StopRoute());
    EXPECT_EQ(walker_->gotoCallbacks.GetCount(), 0);

    Goto(Vec3(0, 0, -5.6f), 3.0f);
    EXPECT_EQ(Step(), (std::vector<int32_t>{kWalk}));
    EXPECT_FALSE(walker_->arrived);
}

TEST_F(Routes, ATargetBehindQueuesTurnEventsUntilItLiesWithinTwentyFiveDegrees) {
    Goto(Vec3(30, 0, 100));
    int32_t turns = 0;
    for (int32_t step = 0; step < 40; ++step) {
        const std::vector<int32_t> codes = Step();
        ASSERT_EQ(codes.size(), 1u);
        if (codes[0] == kWalk)
            break;
        ASSERT_TRUE(codes[0] == kTurnA || codes[0] == kTurnB);
        ++turns;
        // What the automaton does with the events: 3 turns by a negative angle, 4 by a positive.
        TurnWalker(codes[0] == kTurnA ? -0.2f : 0.2f);
    }
    EXPECT_GE(turns, 10);
    EXPECT_FALSE(walker_->initialTurn);
    Quaternion orientation;
    walker_->rootFrame->GetOrientation(orientation, CFrame3D::WorldFrame());
    const Vec3 ahead = Quaternion::Rotate(orientation, Vec3(0, 0, -1));
    const Vec3 toTarget = Vec3(30, 0, 100).Normalized();
    EXPECT_LT(std::acos(Vec3::Dot(ahead, toTarget)) * kTurnDegreesPerRadian, 25.0);
}

TEST_F(Routes, APointJustBeyondTheToleranceQueuesOneTurnEventPerUpdate) {
    // 31 degrees as the test measures them, to the +x side.
    const double angle = 31.0 / kTurnDegreesPerRadian;
    const Vec3 point(static_cast<float>(100 * std::sin(angle)), 0,
                     static_cast<float>(-100 * std::cos(angle)));
    EXPECT_FALSE(walker_->TurnToward(point, 30.0f, false));
    EXPECT_EQ(Queued(*walker_), (std::vector<int32_t>{kTurnA}));
    walker_->eventQueue.Clear();
    EXPECT_TRUE(walker_->TurnToward(point, 31.1f, false));
    EXPECT_TRUE(walker_->eventQueue.GetCount() == 0);

    ASSERT_TRUE(walker_->RequestTurn(point, 30));
    EXPECT_TRUE(walker_->turnPending);
    EXPECT_EQ(Queued(*walker_), (std::vector<int32_t>{kTurnA}));
    walker_->eventQueue.Clear();
    for (int32_t update = 0; update < 3; ++update) {
        walker_->StepTurnRequest();
        EXPECT_EQ(Queued(*walker_), (std::vector<int32_t>{kTurnA}));
        walker_->eventQueue.Clear();
    }
    // Turned toward it: the request ends without an event.
    TurnWalker(-0.1f);
    walker_->StepTurnRequest();
    EXPECT_FALSE(walker_->turnPending);
    EXPECT_EQ(walker_->eventQueue.GetCount(), 0);
}

TEST_F(Routes, ThirtyTrueDegreesLieBeyondAToleranceOfThirty) {
    // 180 / 3.14 makes every angle a little larger than it is.
    const double angle = 30.0 * 3.14159265358979 / 180.0;
    const Vec3 left(static_cast<float>(-100 * std::sin(angle)), 0,
                    static_cast<float>(-100 * std::cos(angle)));
    EXPECT_FALSE(walker_->TurnToward(left, 30.0f, false));
    EXPECT_EQ(Queued(*walker_), (std::vector<int32_t>{kTurnB}));
}

TEST_F(Routes, AnImmediateTurnFacesThePointAtOnce) {
    const Vec3 point(100, 0, 0);
    EXPECT_TRUE(walker_->TurnToward(point, 1.0f, true));
    EXPECT_EQ(walker_->eventQueue.GetCount(), 0);
    EXPECT_TRUE(walker_->TurnToward(point, 0.1f, false));
    EXPECT_TRUE(walker_->TurnToward(Vec3(-100, 0, 0), 1.0f, true));
    EXPECT_TRUE(walker_->TurnToward(Vec3(-100, 0, 0), 0.1f, false));
}

TEST_F(Routes, AFinalTurnFacesTheTargetThenFiresAndRefusesTurnRequestsWhileItRuns) {
    int32_t fired = 0;
    walker_->AddGotoCallback(new CountingCallback(1, 0, &fired));
    // Within reach but off to the side: arrival, then the final turn.
    Goto(Vec3(2, 0, 0), 0.0f, true);
    Step();
    ASSERT_TRUE(walker_->arrived);
    EXPECT_EQ(Step(), (std::vector<int32_t>{kTurnA}));
    EXPECT_TRUE(walker_->finalTurn);
    EXPECT_FALSE(walker_->routeActive);
    EXPECT_EQ(fired, 0);
    // Walking cleared route-active as it set final-turn: the final turn alone refuses.
    EXPECT_FALSE(walker_->RequestTurn(Vec3(0, 0, -100), 10));
    walker_->eventQueue.Clear();

    TurnWalker(-1.5707964f);
    EXPECT_TRUE(Step().empty());
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(walker_->finalTurn);
    EXPECT_FALSE(walker_->StopRoute());
}

TEST_F(Routes, AnotherRequestWaitsForThePendingOneAndStopRouteFiresNothing) {
    ASSERT_TRUE(walker_->RequestTurn(Vec3(100, 0, 0), 10));
    EXPECT_FALSE(walker_->RequestTurn(Vec3(-100, 0, 0), 10));
    // Already facing: true at once, nothing pending.
    walker_->turnPending = 0;
    EXPECT_TRUE(walker_->RequestTurn(Vec3(0, 0, -100), 10));
    EXPECT_FALSE(walker_->turnPending);
    walker_->eventQueue.Clear();

    int32_t fired = 0;
    walker_->AddGotoCallback(new CountingCallback(1, 0, &fired));
    Goto(Vec3(0, 0, -300), 0.0f, true);
    EXPECT_TRUE(walker_->StopRoute());
    EXPECT_FALSE(walker_->routeActive);
    EXPECT_FALSE(walker_->faceAtEnd);
    EXPECT_TRUE(Step().empty());
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(walker_->RemoveGotoCallback(1));
    EXPECT_FALSE(walker_->RemoveGotoCallback(1));
}

// A goto callback that sends the walker on at once.
class WalkOnCallback : public CNamedCallback {
public:
    WalkOnCallback(Entite *walker, int32_t *fired)
        : CNamedCallback(nullptr, 2, 0, walker, 0), fired_(fired) {}
    bool Fire(int32_t, const char *, int32_t, int32_t) override {
        ++*fired_;
        auto *walker = static_cast<Entite *>(owner);
        CFrame3D frame;
        frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, -300));
        walker->GotoFrame(&frame, 0.0f, false);
        walker->AddGotoCallback(new CountingCallback(3, 0, fired_));
        return true;
    }

private:
    int32_t *fired_;
};

TEST_F(Routes, AGotoCallbackMayStartTheNextWalkWhoseCallbackWaitsForItsEnd) {
    int32_t fired = 0;
    walker_->AddGotoCallback(new WalkOnCallback(walker_.get(), &fired));
    Goto(Vec3(0, 0, -1));
    Step();
    Step();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(walker_->routeActive);
    EXPECT_EQ(walker_->gotoCallbacks.GetCount(), 1);
    EXPECT_EQ(Step(), (std::vector<int32_t>{kWalk}));
}

} // namespace
