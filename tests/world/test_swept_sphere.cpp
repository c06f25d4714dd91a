/*
 * Checks how SweepSphere moves a ball of radius 0.5 against mesh floors and walls, and against
 * sphere and box colliders. A test puts the body at the wanted place, sweeps it from a start point
 * and reads back the corrected place, the return value and the ground flag. Up is negative y, so a
 * ball resting on the floor at y = 0 has its centre at y = -0.5. Mesh tests build the group from a
 * model; collider tests start from an empty model and add colliders to the group.
 */
#include "collision_fixture.h"
#include "world/mesh_node_group.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace collision_fixture;

constexpr float kR = 0.5f;

CFrame3D BodyAt(const Vec3 &p) {
    CFrame3D body;
    body.SetPosition(CFrame3D::WorldFrame(), p);
    return body;
}

Vec3 Where(CFrame3D &body) {
    Vec3 p;
    return body.GetPosition(p, CFrame3D::WorldFrame());
}

// A floor facing up at y = 0 and a wall at x = 5 facing -x.
CModelDbContent Room() {
    CModelDbContent model;
    Add(model, Floor("Col_flor", -20, 20));
    Add(model, Wall("Col_wall", 5));
    Add(model, Node("Col_flor", "Col_flor"));
    Add(model, Node("Col_wall", "Col_wall"));
    return model;
}

struct Sweep {
    bool result = false;
    // Neither 0 nor 1, so a test can tell a flag the sweep wrote from one it left untouched.
    uint8_t noGround = 0xCC;
    Vec3 end;
};

// The body holds the wanted place before the call, because SweepSphere reads the goal there and
// overwrites it with the corrected place. `self` is the id whose own colliders are ignored.
Sweep Sweep1(CMeshNodeGroup &group, const Vec3 &from, const Vec3 &to, bool probeGround = true,
             int32_t self = 1) {
    CFrame3D body = BodyAt(to);
    Sweep s;
    s.result = group.SweepSphere(&from, &body, kR, probeGround, self, true, &s.noGround, 0);
    s.end = Where(body);
    return s;
}

TEST(SweepSphere, ABodyRestingOnTheFloorStaysWhereItIs) {
    CColNodeGroup group("Col", Room(), 1);
    const Sweep s = Sweep1(group, Vec3(0, -0.5f, 3), Vec3(0, -0.5f, 3));
    EXPECT_TRUE(s.result);
    EXPECT_EQ(s.noGround, 0);
    EXPECT_NEAR(s.end.x, 0.0f, 1e-6f);
    EXPECT_NEAR(s.end.y, -0.5f, 1e-5f);
    EXPECT_NEAR(s.end.z, 3.0f, 1e-6f);
}

TEST(SweepSphere, ABodyThreeAboveTheFloorIsPulledDownOntoIt) {
    CColNodeGroup group("Col", Room(), 1);
    const Sweep s = Sweep1(group, Vec3(0, -3, 3), Vec3(0, -3, 3));
    EXPECT_TRUE(s.result);
    EXPECT_EQ(s.noGround, 0);
    EXPECT_NEAR(s.end.y, -0.5f, 1e-5f);
}

TEST(SweepSphere, ABodySevenAboveTheFloorIsBeyondTheProbe) {
    CColNodeGroup group("Col", Room(), 1);
    const Sweep s = Sweep1(group, Vec3(0, -7, 3), Vec3(0, -7, 3));
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.noGround, 1);
    EXPECT_NEAR(s.end.y, -7.0f, 1e-5f);
}

TEST(SweepSphere, NoGroundIsWrittenOnlyWhenTheGroundIsProbed) {
    CColNodeGroup group("Col", Room(), 1);
    const Sweep s = Sweep1(group, Vec3(0, -3, 3), Vec3(0, -3, 3), false);
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.noGround, 0xCC);
    EXPECT_NEAR(s.end.y, -3.0f, 1e-5f);
}

// The centre is 0.25 from the wall, less than the radius. The push leaves it 0.5025 away, which is
// 0.5 * 1.005, so x becomes 4.4975.
TEST(SweepSphere, ABodyAQuarterBeforeTheWallIsPushedAlongItsNormal) {
    CColNodeGroup group("Col", Room(), 1);
    const Sweep s = Sweep1(group, Vec3(4.75f, -0.5f, 3), Vec3(4.75f, -0.5f, 3));
    EXPECT_TRUE(s.result);
    EXPECT_NEAR(5.0f - s.end.x, 0.5025f, 1e-5f);
    EXPECT_NEAR(s.end.y, -0.5f, 1e-5f);
    EXPECT_NEAR(s.end.z, 3.0f, 1e-5f);
}

TEST(SweepSphere, AMoveIntoTheWallEndsAgainstIt) {
    CColNodeGroup group("Col", Room(), 1);
    const Sweep s = Sweep1(group, Vec3(3.0f, -0.5f, 3), Vec3(5.2f, -0.5f, 3));
    EXPECT_LT(s.end.x, 5.0f - 0.49f);
    EXPECT_GT(s.end.x, 5.0f - 0.52f);
}

// The floor ends at x = 0: only sub-steps over it find ground.
TEST(SweepSphere, AMoveShorterThanThreeQuartersOfTheRadiusIsTestedOnceAtTheWantedPlace) {
    CModelDbContent model;
    Add(model, Floor("Col_half", -20, 0));
    Add(model, Node("Col_half", "Col_half"));
    CColNodeGroup group("Col", model, 1);
    // 0.37 is just under 0.75 * 0.5 = 0.375. A sub-step half-way, at x = -0.115, would have found
    // the floor and pulled the body down; y staying at -2 shows there was none.
    const Sweep s = Sweep1(group, Vec3(-0.3f, -2, 3), Vec3(-0.3f + 0.37f, -2, 3));
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.noGround, 1);
    EXPECT_NEAR(s.end.y, -2.0f, 1e-5f);
    EXPECT_NEAR(s.end.x, 0.07f, 1e-5f);
}

TEST(SweepSphere, AMoveOfThreeQuartersOfTheRadiusIsReplayedInTwoSubSteps) {
    CModelDbContent model;
    Add(model, Floor("Col_half", -20, 0));
    Add(model, Node("Col_half", "Col_half"));
    CColNodeGroup group("Col", model, 1);
    // The first half-step stands over the floor and snaps onto it; the second finds no ground.
    const Sweep s = Sweep1(group, Vec3(-0.3f, -2, 3), Vec3(-0.3f + 0.75f * kR, -2, 3));
    // The half-way place is -0.3 + 0.1875 = -0.1125, over the floor; the end, 0.075, is past its
    // edge. The return value keeps the success of the first sub-step, while noGround holds the
    // answer of the last.
    EXPECT_TRUE(s.result);
    EXPECT_EQ(s.noGround, 1);
    EXPECT_NEAR(s.end.y, -0.5f, 1e-5f);
    EXPECT_NEAR(s.end.x, 0.075f, 1e-5f);
}

TEST(SweepSphere, AMoveOfTwoRadiiIsReplayedInThreeSubSteps) {
    // A strip that only the first third of the move stands over (halves and quarters miss it).
    CModelDbContent model;
    Add(model, Floor("Col_strp", -0.3f, -0.2f));
    Add(model, Node("Col_strp", "Col_strp"));
    CColNodeGroup group("Col", model, 1);
    // The move is 1.0 long, so the places tested are about -0.267, 0.067 and 0.4, and only the
    // first lies on the strip.
    const Sweep s = Sweep1(group, Vec3(-0.6f, -2, 3), Vec3(-0.6f + 2 * kR, -2, 3));
    EXPECT_TRUE(s.result);
    EXPECT_EQ(s.noGround, 1);
    EXPECT_NEAR(s.end.y, -0.5f, 1e-5f);
    EXPECT_NEAR(s.end.x, 0.4f, 1e-5f);
}

TEST(SweepSphere, AnInactiveMeshTakesNoPart) {
    CColNodeGroup group("Col", Room(), 1);
    for (CGroupNamedFrame &named : group.frameList.frames)
        named.collisionFlag = 0;
    const Sweep s = Sweep1(group, Vec3(0, -3, 3), Vec3(0, -3, 3));
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.noGround, 1);
}

TEST(SweepSphere, AScaledAndMovedGroupIsTestedInItsOwnCoordinates) {
    CModelDbContent model;
    Add(model, Floor("Col_flor", -20, 20));
    Add(model, Node("Col_flor", "Col_flor", "", Vec3(0, 1, 0), 2.0f));
    CColNodeGroup group("Col", model, 1);
    // The floor now lies at y = 1.
    const Sweep s = Sweep1(group, Vec3(0, -2, 3), Vec3(0, -2, 3));
    EXPECT_TRUE(s.result);
    // 1 - 0.5: the ball keeps its world radius despite the node's scale of 2. A radius used
    // unscaled in the node's coordinates would count double and give y = 0.
    EXPECT_NEAR(s.end.y, 0.5f, 1e-4f);
}

// Colliders, in a group without geometry.
class SweepColliders : public ::testing::Test {
protected:
    // Declared before group_, whose initialiser reads it; members are built in order of
    // declaration.
    CModelDbContent empty_;
    CColNodeGroup group_{"Col", empty_, 1};
};

// Height does not count: the horizontal distance is 0.6 and the radii add up to 1.0, so the push
// is 0.4 along -x.
TEST_F(SweepColliders, ASphereColliderHighAbovePushesHorizontally) {
    CFrame3D other = BodyAt(Vec3(0.6f, -10.5f, 0));
    group_.AddSphereCollider(2, &other, 0.5f);
    const Sweep s = Sweep1(group_, Vec3(0, -0.5f, 0), Vec3(0, -0.5f, 0), false);
    EXPECT_NEAR(s.end.x, -0.4f, 1e-5f);
    EXPECT_NEAR(s.end.y, -0.5f, 1e-5f);
    EXPECT_NEAR(s.end.z, 0.0f, 1e-5f);
    EXPECT_FALSE(s.result); // sphere pushes do not count
    EXPECT_EQ(group_.contacts.GetCount(), 0);
}

// The horizontal distance is 0, so there is no direction to push in. Dividing by it would give
// NaN, hence the finite check.
TEST_F(SweepColliders, ASphereColliderStraightAboveLeavesTheBodyAlone) {
    CFrame3D other = BodyAt(Vec3(0, -3, 0));
    group_.AddSphereCollider(2, &other, 0.5f);
    const Sweep s = Sweep1(group_, Vec3(0, -0.5f, 0), Vec3(0, -0.5f, 0), false);
    EXPECT_TRUE(std::isfinite(s.end.x) && std::isfinite(s.end.z));
    EXPECT_EQ(s.end.x, 0.0f);
    EXPECT_EQ(s.end.z, 0.0f);
}

// Extents are half sizes, so the box is 1 wide on each axis. The radius, sqrt(3 * 0.25), is half
// the diagonal and must follow the extents if they change.
CBoundingBox HalfUnitBox() {
    CBoundingBox box;
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = box.extents[1] = box.extents[2] = 0.5f;
    box.radius = std::sqrt(0.75f);
    return box;
}

TEST_F(SweepColliders, TheMoversOwnCollidersNeverPushIt) {
    const CBoundingBox box = HalfUnitBox();
    CFrame3D self = BodyAt(Vec3(0.3f, -0.5f, 0));
    group_.AddBoxCollider(1, &box, self);
    group_.AddSphereCollider(1, &self, 0.5f);
    const Sweep s = Sweep1(group_, Vec3(0, -0.5f, 0), Vec3(0, -0.5f, 0), false, 1);
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.end.x, 0.0f);
    EXPECT_EQ(group_.contacts.GetCount(), 0);
}

// The near face is at x = 0.5 and the push leaves the same 0.5025 as a wall, so x ends at -0.0025.
// Unlike a sphere push, this one makes the sweep return true.
TEST_F(SweepColliders, ABoxColliderPushesAndRecordsOneContact) {
    const CBoundingBox box = HalfUnitBox();
    CFrame3D other = BodyAt(Vec3(1.0f, -0.5f, 0));
    group_.AddBoxCollider(7, &box, other);
    const Sweep s = Sweep1(group_, Vec3(0.25f, -0.5f, 0), Vec3(0.25f, -0.5f, 0), false);
    EXPECT_TRUE(s.result);
    EXPECT_NEAR(0.5f - s.end.x, 0.5025f, 1e-5f);
    ASSERT_EQ(group_.contacts.GetCount(), 1);
    EXPECT_EQ(group_.contacts.GetHead()->id, 7);
    EXPECT_NEAR(group_.contacts.GetHead()->key, 1002, 1);
}

// The box spans x from -0.4 to 0.6, so the centre is inside it. A contact is still recorded, with
// key 100 instead of the 1002 or so of a push.
TEST_F(SweepColliders, ABodyInsideABoxIsNotMovedButTouchesIt) {
    const CBoundingBox box = HalfUnitBox();
    CFrame3D other = BodyAt(Vec3(0.1f, -0.5f, 0));
    group_.AddBoxCollider(7, &box, other);
    const Sweep s = Sweep1(group_, Vec3(0, -0.5f, 0), Vec3(0, -0.5f, 0), false);
    EXPECT_FALSE(s.result);
    EXPECT_EQ(s.end.x, 0.0f);
    EXPECT_NEAR(s.end.y, -0.5f, 1e-6f);
    ASSERT_EQ(group_.contacts.GetCount(), 1);
    EXPECT_EQ(group_.contacts.GetHead()->key, 100);
}

TEST_F(SweepColliders, CollidersAreSkippedWhenNotTested) {
    CFrame3D other = BodyAt(Vec3(0.6f, -0.5f, 0));
    group_.AddSphereCollider(2, &other, 0.5f);
    CFrame3D body = BodyAt(Vec3(0, -0.5f, 0));
    const Vec3 from(0, -0.5f, 0);
    uint8_t noGround = 0;
    // Called directly because Sweep1 always asks for the colliders. If they were tested, the 0.6
    // distance would push the body to x = -0.4.
    group_.SweepSphere(&from, &body, kR, false, 1, false, &noGround, 0);
    EXPECT_EQ(Where(body).x, 0.0f);
}

TEST_F(SweepColliders, EachSweepStartsWithNoContacts) {
    const CBoundingBox box = HalfUnitBox();
    CFrame3D other = BodyAt(Vec3(1.0f, -0.5f, 0));
    group_.AddBoxCollider(7, &box, other);
    Sweep1(group_, Vec3(0.25f, -0.5f, 0), Vec3(0.25f, -0.5f, 0), false);
    ASSERT_EQ(group_.contacts.GetCount(), 1);
    // This sweep is far from the box, so a count of 1 afterwards would be the stale contact of the
    // first.
    Sweep1(group_, Vec3(-5, -0.5f, 0), Vec3(-5, -0.5f, 0), false);
    EXPECT_EQ(group_.contacts.GetCount(), 0);
}

} // namespace
