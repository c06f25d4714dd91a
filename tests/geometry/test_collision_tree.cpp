/*
 * Tests the tree of boxes built over a mesh's faces and the box and segment queries on it. Small
 * meshes with known centroids go through BuildCollisionTree, which fills a root, and the tests
 * then walk the leaves or compare the faces that CCollisionQuery collects. An inner node has two
 * children, while a leaf has none and holds face numbers.
 */
#include "framework/exceptions.h"
#include "geometry/collision_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

DbMeshNode MeshOf(const std::vector<Vec3> &vertices, const std::vector<uint16_t> &indices) {
    DbMeshNode mesh;
    mesh.name = "col";
    mesh.vertices = vertices;
    mesh.vertexCount = static_cast<uint32_t>(vertices.size());
    mesh.faceIndices = indices;
    mesh.faceCount = static_cast<uint32_t>(indices.size() / 3);
    mesh.cornerCount = static_cast<uint32_t>(indices.size());
    return mesh;
}

// Small triangles whose centroids are exactly the given points.
DbMeshNode TrianglesAround(const std::vector<Vec3> &centroids) {
    std::vector<Vec3> vertices;
    std::vector<uint16_t> indices;
    for (const Vec3 &c : centroids) {
        const uint16_t base = static_cast<uint16_t>(vertices.size());
        // The three offsets add up to zero in x and in y, -0.25 + 0.5 - 0.25, so the centroid is c
        // itself.
        vertices.push_back(c + Vec3(-0.25f, -0.25f, 0));
        vertices.push_back(c + Vec3(0.5f, -0.25f, 0));
        vertices.push_back(c + Vec3(-0.25f, 0.5f, 0));
        indices.insert(indices.end(),
                       {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
    }
    return MeshOf(vertices, indices);
}

// Face i spans x from 2i to 2i + 0.75 in the plane z = 0.
DbMeshNode Strip(int faces) {
    std::vector<Vec3> centroids;
    for (int i = 0; i < faces; ++i)
        centroids.emplace_back(2.0f * i + 0.25f, 0.25f, 0);
    return TrianglesAround(centroids);
}

// A node without a first child is a leaf, and only then is the cast to CCollisionLeaf valid.
// Visiting first before second fixes the leaf order that the split tests compare.
void CollectLeaves(const CCollisionNode *node, std::vector<const CCollisionLeaf *> &leaves) {
    if (!node->first) {
        EXPECT_EQ(node->second, nullptr);
        leaves.push_back(static_cast<const CCollisionLeaf *>(node));
        return;
    }
    ASSERT_NE(node->second, nullptr);
    CollectLeaves(node->first.get(), leaves);
    CollectLeaves(node->second.get(), leaves);
}

std::vector<uint16_t> FacesUnder(const CCollisionNode *node) {
    std::vector<const CCollisionLeaf *> leaves;
    CollectLeaves(node, leaves);
    std::vector<uint16_t> faces;
    for (const CCollisionLeaf *leaf : leaves)
        faces.insert(faces.end(), leaf->faces.begin(), leaf->faces.end());
    return faces;
}

TEST(CollisionTree, MeshWithoutFacesIsOneEmptyLeafOverAllVertices) {
    const DbMeshNode mesh = MeshOf({Vec3(1, 2, 3), Vec3(-4, 5, 0)}, {});
    CollisionTreeRoot root;
    BuildCollisionTree(mesh, root, 1);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->first, nullptr);
    EXPECT_TRUE(static_cast<const CCollisionLeaf &>(*root).faces.empty());
    EXPECT_EQ(root->box.minimum.x, -4.0f);
    EXPECT_EQ(root->box.maximum.y, 5.0f);
    EXPECT_EQ(root->box.maximum.z, 3.0f);
}

TEST(CollisionTree, LeafLimitOneGivesOneFacePerLeafAndEveryFaceOnce) {
    CollisionTreeRoot root;
    // The mesh is a temporary that is gone after this statement, so the tree has to keep its own
    // copy of the face numbers.
    BuildCollisionTree(Strip(13), root, 1);
    std::vector<const CCollisionLeaf *> leaves;
    CollectLeaves(root.get(), leaves);
    ASSERT_EQ(leaves.size(), 13u);
    std::vector<uint16_t> faces;
    for (const CCollisionLeaf *leaf : leaves) {
        ASSERT_EQ(leaf->faces.size(), 1u);
        faces.push_back(leaf->faces[0]);
    }
    std::sort(faces.begin(), faces.end());
    for (uint16_t f = 0; f < 13; ++f)
        EXPECT_EQ(faces[f], f);
}

TEST(CollisionTree, RootBoxHoldsUnusedVerticesToo) {
    DbMeshNode mesh = Strip(2);
    mesh.vertices.emplace_back(0, 0, -50);
    mesh.vertexCount += 1;
    CollisionTreeRoot root;
    BuildCollisionTree(mesh, root, 1);
    EXPECT_EQ(root->box.minimum.z, -50.0f);
    // The stray vertex at z = -50 belongs to no face, so it widens the root's box and not that of
    // the child, whose faces all lie at z = 0.
    EXPECT_EQ(root->first->box.minimum.z, 0.0f);
}

// No plane can separate equal centroids, so every second face goes to the second child. Each deal
// leaves both sides non-empty, which lets the division reach one face per leaf.
TEST(CollisionTree, CoincidentCentroidsAreDealtOutInTurn) {
    const DbMeshNode mesh = TrianglesAround(std::vector<Vec3>(5, Vec3(1, 1, 1)));
    CollisionTreeRoot root;
    BuildCollisionTree(mesh, root, 1);
    // 0 1 2 3 4 -> 0 2 4 | 1 3, then 0 2 4 -> 0 4 | 2, in leaf order.
    EXPECT_EQ(FacesUnder(root->first.get()), (std::vector<uint16_t>{0, 4, 2}));
    EXPECT_EQ(FacesUnder(root->second.get()), (std::vector<uint16_t>{1, 3}));
    std::vector<const CCollisionLeaf *> leaves;
    CollectLeaves(root.get(), leaves);
    EXPECT_EQ(leaves.size(), 5u);
}

TEST(CollisionTree, EqualBalanceIsBrokenByTheEarlierDirection) {
    // x and y both split two against two: x, the earlier direction, decides.
    const DbMeshNode mesh = TrianglesAround({Vec3(-1, -1, 0), Vec3(-1, 1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0)});
    CollisionTreeRoot root;
    // The limit of 2 stops after one split, so the two children show which direction was chosen.
    BuildCollisionTree(mesh, root, 2);
    EXPECT_EQ(FacesUnder(root->first.get()), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(FacesUnder(root->second.get()), (std::vector<uint16_t>{2, 3}));
    // Swapping the roles of x and y keeps the split along x.
    const DbMeshNode swapped =
        TrianglesAround({Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(-1, 1, 0), Vec3(1, 1, 0)});
    BuildCollisionTree(swapped, root, 2);
    EXPECT_EQ(FacesUnder(root->first.get()), (std::vector<uint16_t>{0, 2}));
}

// A single face cannot be divided further, so it becomes a leaf even though it exceeds the limit
// of 0.
TEST(CollisionTree, ALeafLimitOfZeroStillEnds) {
    CollisionTreeRoot root;
    BuildCollisionTree(Strip(3), root, 0);
    std::vector<const CCollisionLeaf *> leaves;
    CollectLeaves(root.get(), leaves);
    EXPECT_EQ(leaves.size(), 3u);
}

// Bounds are inclusive: the first query ends at x = 2, exactly where face 1 begins, and still
// reports it. Each query starts from an empty result, which the miss that follows shows.
TEST(CollisionTree, QueryBoxTouchingOneLeafOnlyReportsThatLeaf) {
    CollisionTreeRoot root;
    BuildCollisionTree(Strip(6), root, 1);
    CCollisionQuery query;
    // Face 1 spans x from 2 to 2.75; face 0 ends at 0.75.
    query.QueryBox(root, AxisBox{Vec3(1.0f, -1, -1), Vec3(2.0f, 1, 1)});
    EXPECT_EQ(query.result, (std::vector<uint16_t>{1}));
    query.QueryBox(root, AxisBox{Vec3(20, -1, -1), Vec3(30, 1, 1)});
    EXPECT_TRUE(query.result.empty());
    query.QueryBox(root, AxisBox{Vec3(-100, -100, -100), Vec3(100, 100, 100)});
    std::vector<uint16_t> all = query.result;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST(CollisionTree, WithACallbackTheResultStaysEmpty) {
    CollisionTreeRoot root;
    BuildCollisionTree(Strip(6), root, 1);
    CCollisionQuery query;
    query.QueryBox(root, AxisBox{Vec3(-100, -100, -100), Vec3(100, 100, 100)});
    const std::vector<uint16_t> withoutCallback = query.result;
    std::vector<uint16_t> called;
    // The callback takes the place of the list: it receives the faces in the order the list would
    // have had them. It returns 0 here, and with that the query goes on through all six faces.
    query.QueryBox(root, AxisBox{Vec3(-100, -100, -100), Vec3(100, 100, 100)},
                   [&called](uint16_t f) -> uint16_t {
                       called.push_back(f);
                       return 0;
                   });
    EXPECT_TRUE(query.result.empty());
    EXPECT_EQ(called, withoutCallback);
}

TEST(CollisionTree, SegmentQueryFindsTheFacesAlongIt) {
    CollisionTreeRoot root;
    BuildCollisionTree(Strip(6), root, 1);
    CCollisionQuery query;
    // Runs down through x = 4.25, y = 0.25, inside face 2, which spans x from 4 to 4.75. The
    // second segment passes at y = 5, clear of the faces, which end at y = 0.75.
    query.QuerySegment(root, Vec3(4.25f, 0.25f, 5), Vec3(4.25f, 0.25f, -5));
    EXPECT_EQ(query.result, (std::vector<uint16_t>{2}));
    query.QuerySegment(root, Vec3(0, 5, 0), Vec3(12, 5, 0));
    EXPECT_TRUE(query.result.empty());
    EXPECT_EQ(query.root, &root);
}

TEST(CollisionTree, QueriesOnAnEmptyRootReportNothing) {
    CollisionTreeRoot root;
    CCollisionQuery query;
    // A stale entry shows that the result is cleared even when there is no tree to walk.
    query.result = {7};
    query.QuerySegment(root, Vec3(0, 0, 0), Vec3(1, 1, 1));
    EXPECT_TRUE(query.result.empty());
}

TEST(CollisionTree, CorruptMeshesAreRefusedAndLeaveNoTree) {
    CollisionTreeRoot root;
    // Builds a good tree first, so the null root after the throw shows that the old tree is
    // dropped and not kept.
    BuildCollisionTree(Strip(2), root, 1);
    DbMeshNode shortIndices = Strip(2);
    // Three faces need nine indices and the list has six.
    shortIndices.faceCount = 3;
    EXPECT_THROW(BuildCollisionTree(shortIndices, root, 1), Zarnex::CException);
    EXPECT_EQ(root, nullptr);
    DbMeshNode badVertex = Strip(2);
    badVertex.faceIndices[4] = 99;
    EXPECT_THROW(BuildCollisionTree(badVertex, root, 1), Zarnex::CException);
}

TEST(CollisionTree, MoreFacesThanSixteenBitNumbersAreRefused) {
    DbMeshNode mesh = MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {});
    mesh.faceCount = 65536;
    // The list is filled to full length with a valid vertex number, so that the refusal comes from
    // the face count: 65536 is one more than a uint16_t can hold.
    mesh.faceIndices.assign(3 * 65536, 0);
    CollisionTreeRoot root;
    EXPECT_THROW(BuildCollisionTree(mesh, root, 1), Zarnex::CException);
}

} // namespace
