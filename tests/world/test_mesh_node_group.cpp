/*
 * Checks how a mesh group is built from a model's meshes and nodes, and how collision queries then
 * use it. Small models go into a group, which filters meshes and nodes by name prefix, links the
 * chosen nodes into a frame tree and points them at the kept meshes. Segment and sphere queries
 * run against those meshes. A collision object finds its node through the number in the node's
 * name and switches that node's flag, so the group has to be built first and outlive the object.
 */
#include "collision_fixture.h"
#include "world/colli_obj.h"
#include "world/mesh_node_group.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace collision_fixture;

// The result points into the group's own list, so it is usable only while that list stays as it
// is. The first match wins, and null means that no selected node has the name.
CGroupNamedFrame *FrameNamed(CMeshNodeGroup &group, const std::string &name) {
    for (CGroupNamedFrame &named : group.frameList.frames)
        if (named.name == name)
            return &named;
    return nullptr;
}

CFrame3D At(const Vec3 &p) {
    CFrame3D frame;
    frame.SetPosition(CFrame3D::WorldFrame(), p);
    return frame;
}

// Meshes Col_wall, colDoorMesh, cOl_bad, Lum_lamp; nodes selected by their capitals.
CModelDbContent Model() {
    CModelDbContent model;
    // The number given to Wall is the x of its plane. Walls at 5 and 8 let a query be placed so
    // that it meets one without the other.
    Add(model, Wall("Col_wall", 5));
    Add(model, Wall("colDoorMesh", 8));
    Add(model, Wall("cOl_bad", 9));
    Add(model, Floor("Lum_lamp", -1, 1));
    Add(model, Node("Col_wall", "Col_wall"));
    // Node takes a name, a mesh name, a parent name and an offset. The double underscore puts 007
    // at zero-based positions 9 to 11, where the collision number is read.
    Add(model, Node("colDoor__007", "colDoorMesh", "Col_wall", Vec3(0, 0, 1)));
    Add(model, Node("cOl_bad", "cOl_bad"));
    Add(model, Node("Decor", ""));
    Add(model, Node("COL_under", "", "Decor", Vec3(1, 2, 3)));
    Add(model, Node("Lum_lamp", "Lum_lamp"));
    return model;
}

TEST(MeshNodeGroup, SelectsMeshesByTheThreeSpellingsAndNodesIgnoringCase) {
    CColNodeGroup group("Col", Model(), 42);
    EXPECT_STREQ(group.GetName(), "Col");
    EXPECT_EQ(group.id, 8888);
    EXPECT_EQ(group.key, 42);
    EXPECT_EQ(group.meshes.size(), 2u);
    EXPECT_TRUE(group.meshes.count("Col_wall"));
    EXPECT_TRUE(group.meshes.count("colDoorMesh"));
    EXPECT_FALSE(group.meshes.count("cOl_bad"));

    // The four are Col_wall, colDoor__007, cOl_bad and COL_under; Decor and Lum_lamp lack the
    // prefix.
    ASSERT_EQ(group.frameList.frames.size(), 4u);
    const CGroupNamedFrame *bad = FrameNamed(group, "cOl_bad");
    ASSERT_NE(bad, nullptr);
    // The node passed the filter but its mesh did not, so it keeps a frame without a mesh. Code
    // that walks the frames has to expect a null mesh.
    EXPECT_EQ(bad->mesh, nullptr);
    EXPECT_EQ(bad->collisionFlag, 0);
    const CGroupNamedFrame *door = FrameNamed(group, "colDoor__007");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->mesh, &group.meshes.at("colDoorMesh"));
    EXPECT_EQ(door->collisionFlag, 1);
    // Counts Col_wall and colDoor__007, the two selected nodes whose mesh was kept too.
    EXPECT_EQ(group.meshFrameCount, 2);
    EXPECT_EQ(FrameNamed(group, "Decor"), nullptr);
}

TEST(MeshNodeGroup, ParentsAreNamedFramesOrTheRoot) {
    CColNodeGroup group("Col", Model(), 1);
    CGroupNamedFrame *wall = FrameNamed(group, "Col_wall");
    CGroupNamedFrame *door = FrameNamed(group, "colDoor__007");
    CGroupNamedFrame *under = FrameNamed(group, "COL_under");
    ASSERT_TRUE(wall && door && under);
    EXPECT_EQ(wall->frame.parent, &group.frameList.root);
    EXPECT_EQ(door->frame.parent, &wall->frame);
    // Its parent "Decor" is not selected: it hangs under the root.
    EXPECT_EQ(under->frame.parent, &group.frameList.root);
    // The root moves after the tree is built, so the door's world position must come through its
    // parents: x = 10 from the root, z = 1 from the door's own offset.
    group.frameList.root.SetPosition(CFrame3D::WorldFrame(), Vec3(10, 0, 0));
    Vec3 p;
    door->frame.GetPosition(p, CFrame3D::WorldFrame());
    EXPECT_NEAR(p.x, 10.0f, 1e-6f);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

TEST(MeshNodeGroup, CollisionNumbersAreReadAtCharactersNineToEleven) {
    CColNodeGroup group("Col", Model(), 1);
    EXPECT_TRUE(group.HasCollisionObject(7));
    EXPECT_FALSE(group.HasCollisionObject(70));
    EXPECT_FALSE(group.HasCollisionObject(1007));

    CModelDbContent model;
    Add(model, Wall("Col_a", 1));
    // The digits start one place early here: positions 9 to 11 hold "07x", so this is not number
    // 7.
    Add(model, Node("colDoor_007x", "Col_a"));
    Add(model, Node("Col_no_mesh_003", ""));
    CColNodeGroup other("Col", model, 1);
    EXPECT_FALSE(other.HasCollisionObject(7));
    EXPECT_FALSE(other.HasCollisionObject(3)); // no mesh
}

TEST(MeshNodeGroup, TheLastMainMeshGivesTheBoundsAndTheLastMainNodeTheFrame) {
    CModelDbContent model;
    Add(model, Floor("COL_aaaa", -1, 1, 0));
    Add(model, Floor("Col_bbbb", -3, 2, 4));
    // Were this longer name a main mesh, the bounds would be -9 to 9.
    Add(model, Floor("Col_long_name", -9, 9));
    Add(model, Node("col_node", "COL_aaaa", "", Vec3(1, 0, 0)));
    Add(model, Node("col_nodf", "Col_bbbb", "", Vec3(2, 0, 0)));
    Add(model, Node("col_nodg", "", "", Vec3(3, 0, 0))); // no mesh: not a main node
    CColNodeGroup group("Col", model, 1);
    EXPECT_EQ(group.mainMinimum.x, -3.0f);
    EXPECT_EQ(group.mainMaximum.x, 2.0f);
    // A union with COL_aaaa would give the same x range, -3 to 2. The y minimum of 4 instead of 0
    // shows that the last mesh replaces the earlier one.
    EXPECT_EQ(group.mainMinimum.y, 4.0f);
    EXPECT_EQ(group.mainFrame.localPosition.x, 2.0f);
}

TEST(MeshNodeGroup, AnEmptyModelGivesAnEmptyGroup) {
    CModelDbContent model;
    CMeshNodeGroup group("Lum", model, 1);
    EXPECT_TRUE(group.meshes.empty());
    EXPECT_TRUE(group.frameList.frames.empty());
    CFrame3D a = At(Vec3(0, 0, 0)), b = At(Vec3(10, 0, 0));
    EXPECT_TRUE(group.IsSegmentClear(&a, &b));
}

TEST(MeshNodeGroup, ParentNamesThatLoopAreWalkedOnce) {
    CModelDbContent model;
    Add(model, Node("Col_a", "", ""));
    Add(model, Node("Col_b", "", "Col_a"));
    Add(model, Node("", "", ""));
    DbNode loop = Node("Col_c", "", "Col_b");
    // The map key differs from the node's name, which is how two nodes can share one name below.
    model.nodes["Col_a2"] = loop;
    loop.name = "Col_a";
    loop.parentName = "Col_b";
    model.nodes["Col_a3"] = loop; // a second node named Col_a, child of its own child
    CMeshNodeGroup group("Col", model, 1);
    // Col_a, Col_b and Col_c give one frame each. The empty name is not selected, and the second
    // Col_a adds nothing, so its link back to Col_b cannot close a cycle.
    EXPECT_EQ(group.frameList.frames.size(), 3u);
}

TEST(MeshNodeGroup, TheLumGroupSelectsItsOwnNodesAndKeepsNoColliders) {
    CMeshNodeGroup group("Lum", Model(), 1);
    EXPECT_EQ(group.meshes.size(), 1u);
    ASSERT_EQ(group.frameList.frames.size(), 1u);
    CFrame3D frame;
    group.AddSphereCollider(3, &frame, 1.0f);
    CBoundingBox box;
    group.AddBoxCollider(3, &box, frame);
}

TEST(MeshNodeGroup, RegisteredCollidersGoToTheTailOfTheirLists) {
    CColNodeGroup group("Col", Model(), 1);
    CFrame3D frame = At(Vec3(1, 2, 3));
    CBoundingBox box;
    group.AddBoxCollider(4, &box, frame);
    group.AddBoxCollider(5, &box, frame);
    group.AddSphereCollider(6, &frame, 2.5f);
    ASSERT_EQ(group.boxColliders.GetCount(), 2);
    auto *last = static_cast<CBoxCollider *>(group.boxColliders.GetTail());
    EXPECT_EQ(last->id, 5);
    // The collider holds the caller's box by address, so the box must stay alive while the
    // collider is in use. The same goes for the sphere's frame below.
    EXPECT_EQ(last->box, &box);
    EXPECT_EQ(last->frame.localPosition.y, 2.0f);
    EXPECT_EQ(last->GetName(), nullptr);
    auto *sphere = static_cast<CSphereCollider *>(group.sphereColliders.GetHead());
    EXPECT_EQ(sphere->frame, &frame);
    EXPECT_EQ(sphere->radius, 2.5f);
}

TEST(MeshNodeGroup, ASegmentThroughAWallIsNotClearFromEitherSide) {
    CColNodeGroup group("Col", Model(), 1);
    CFrame3D a = At(Vec3(0, 0, 3)), b = At(Vec3(6, 0, 3)), c = At(Vec3(4, 0, 3));
    // The wall at x = 5 lies between 0 and 6 but beyond 4, so only the shorter segment is clear.
    EXPECT_FALSE(group.IsSegmentClear(&a, &b));
    EXPECT_FALSE(group.IsSegmentClear(&b, &a));
    EXPECT_TRUE(group.IsSegmentClear(&a, &c));
}

TEST(ColliObj, BindsToItsNodeAndSwitchesItOutOfTheSweepButNotTheSightTest) {
    CColNodeGroup group("Col", Model(), 1);
    // The second argument, 7, is matched against the number in the node names and binds the object
    // to colDoor__007.
    CColliObj object(11, 7, &group, 3, 1);
    EXPECT_EQ(object.id, 11);
    EXPECT_EQ(object.key, 7);
    EXPECT_EQ(object.owner, 3);
    EXPECT_EQ(object.GetName(), nullptr);
    ASSERT_EQ(object.frame, FrameNamed(group, "colDoor__007"));
    EXPECT_EQ(object.frame->collisionFlag, 1);

    // The door wall stands at x = 8 in the door node's frame.
    CFrame3D body;
    // A radius of 0.5 around x = 7.75 reaches 8.25, past the door at 8, while the wall at 5 is
    // 2.75 away. Only the door can be hit, so the result follows its flag alone.
    body.SetPosition(CFrame3D::WorldFrame(), Vec3(7.75f, -0.5f, 3));
    const Vec3 from(7.75f, -0.5f, 3);
    uint8_t noGround = 0;
    object.SetActive(0);
    EXPECT_EQ(object.frame->collisionFlag, 0);
    EXPECT_FALSE(object.IsActive());
    EXPECT_FALSE(group.SweepSphere(&from, &body, 0.5f, false, 1, false, &noGround, 0));
    CFrame3D a = At(Vec3(7, 0, 3)), b = At(Vec3(9, 0, 3));
    EXPECT_FALSE(group.IsSegmentClear(&a, &b));

    object.SetActive(1);
    EXPECT_EQ(object.frame->collisionFlag, 1);
    EXPECT_TRUE(group.SweepSphere(&from, &body, 0.5f, false, 1, false, &noGround, 0));
}

TEST(ColliObj, AnUnknownNumberThrowsItsMessage) {
    CColNodeGroup group("Col", Model(), 1);
    try {
        // No node carries 008, so the constructor throws. The message holds the id 12 and the last
        // argument as "false", not the number that was looked up.
        CColliObj object(12, 8, &group, 3, 0);
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_EQ(std::string(e.what()), "CColliObj::CColliObj (12, false) failed...\n");
    }
}

} // namespace
