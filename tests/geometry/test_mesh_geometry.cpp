// Compiled meshes: copies of the triangle data with their terminators, face and edge planes, the
// shading-vertex split, vertex marks, the blocks of four, refusal of meshes whose numbers fall
// outside their tables, and binding a mesh to its skeleton.
#include "framework/debug_stream.h"
#include "framework/exceptions.h"
#include "geometry/frame.h"
#include "geometry/mesh_geometry.h"
#include "geometry/mesh_object.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Terminators are compared as bit patterns because 0xFFFFFFFF read as a float is NaN, which never
// equals itself.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// The largest finite float, used as the distance of planes that fill unused lanes.
constexpr float kFar = 3.4028235e38f;

// Gives each vertex number its own three values, so a swapped axis or lane shows up: vertex 2 is
// (3, 30, 300).
Vec3 VertexOf(size_t i) {
    const float f = static_cast<float>(i + 1);
    return Vec3(f, 10.0f * f, 100.0f * f);
}

DbMeshNode MeshWithVertices(uint32_t count) {
    DbMeshNode mesh;
    mesh.name = "m";
    mesh.vertexCount = count;
    for (uint32_t i = 0; i < count; ++i)
        mesh.vertices.push_back(VertexOf(i));
    return mesh;
}

// Triangles given as index triples over the given vertices; corner count 3 per face.
DbMeshNode MeshOf(const std::vector<Vec3> &vertices, const std::vector<uint16_t> &indices) {
    DbMeshNode mesh;
    mesh.name = "m";
    mesh.vertices = vertices;
    // The counts are held apart from the arrays, which lets the refusal tests make the two
    // disagree.
    mesh.vertexCount = static_cast<uint32_t>(vertices.size());
    mesh.faceIndices = indices;
    mesh.faceCount = static_cast<uint32_t>(indices.size() / 3);
    mesh.cornerCount = static_cast<uint32_t>(indices.size());
    return mesh;
}

// The list must name four vertices, one per lane, padding lanes included.
void ExpectLanes(const PositionBlock &block, const std::vector<size_t> &vertices) {
    for (size_t lane = 0; lane < 4; ++lane) {
        const Vec3 v = VertexOf(vertices[lane]);
        EXPECT_EQ(block.x[lane], v.x) << "lane " << lane;
        EXPECT_EQ(block.y[lane], v.y) << "lane " << lane;
        EXPECT_EQ(block.z[lane], v.z) << "lane " << lane;
    }
}

struct PositionBlockCase {
    uint32_t vertexCount;
    // Array size, not blocks in use: in the cases below it is the vertex count rounded up to a
    // multiple of eight, plus one. Nine vertices give 16 + 1 = 17.
    size_t allocated;
    std::vector<std::vector<size_t>> blocks; // the vertex in each lane, block by block
};

class PositionBlockLayout : public ::testing::TestWithParam<PositionBlockCase> {};

TEST_P(PositionBlockLayout, BlocksComeInPairsAndEndWithTheTerminator) {
    const PositionBlockCase &c = GetParam();
    CMeshGeometry g;
    g.Compile(MeshWithVertices(c.vertexCount), 0);
    ASSERT_EQ(g.positionBlocks.Size(), c.allocated);
    for (size_t j = 0; j < c.blocks.size(); ++j) {
        SCOPED_TRACE("block " + std::to_string(j));
        ExpectLanes(g.positionBlocks[j], c.blocks[j]);
    }
    // The terminator comes straight after the last filled block, not at the end of the allocation.
    // With nine vertices it is at index 4 of 17, so a reader must stop at it and not run to
    // Size().
    EXPECT_EQ(Bits(g.positionBlocks[c.blocks.size()].x[0]), 0xFFFFFFFFu);
    // The start of the array must fall on a 64-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g.positionBlocks.Data()) % 64, 0u);
}

// Two kinds of padding occur. A partly filled block repeats its last vertex, so three vertices
// give 0, 1, 2, 2. If the number of blocks is odd, the second block of the pair is filled with
// vertex 0, as with one, three, four and nine vertices.
INSTANTIATE_TEST_SUITE_P(
    VertexCounts, PositionBlockLayout,
    ::testing::Values(PositionBlockCase{0, 1, {}}, PositionBlockCase{1, 9, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
                      PositionBlockCase{3, 9, {{0, 1, 2, 2}, {0, 0, 0, 0}}},
                      PositionBlockCase{4, 9, {{0, 1, 2, 3}, {0, 0, 0, 0}}},
                      PositionBlockCase{5, 9, {{0, 1, 2, 3}, {4, 4, 4, 4}}},
                      PositionBlockCase{9, 17, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 8, 8, 8}, {0, 0, 0, 0}}}));

// Faces of one point each, with stored planes (f, 2f, 3f, 10f) that need not agree with it.
DbMeshNode MeshWithStoredPlanes(uint32_t faces) {
    DbMeshNode mesh = MeshWithVertices(1);
    mesh.faceCount = faces;
    mesh.cornerCount = 3 * faces;
    // All corners name vertex 0, so a plane computed from the triangle would be the fallback for
    // degenerate ones. The stored numbers show that the record's planes were used.
    mesh.faceIndices.assign(3 * faces, 0);
    for (uint32_t f = 0; f < faces; ++f) {
        const float v = static_cast<float>(f + 1);
        DbPlane plane;
        plane.normal = Vec3(v, 2 * v, 3 * v);
        plane.distance = 10 * v;
        mesh.facePlanes.push_back(plane);
    }
    return mesh;
}

TEST(MeshGeometry, PartialPlaneBlockRepeatsTheLastNormalAndPutsTheMissingPlanesFarAway) {
    CMeshGeometry g;
    g.Compile(MeshWithStoredPlanes(5), 0);
    // The size is the face count rounded up to a multiple of four, plus one: 8 + 1 for five faces,
    // although only two blocks are filled.
    ASSERT_EQ(g.planeBlocks.Size(), 9u);
    const PlaneBlock &first = g.planeBlocks[0];
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(first.nx[lane], lane + 1.0f);
        EXPECT_EQ(first.d[lane], 10.0f * (lane + 1));
    }
    const PlaneBlock &last = g.planeBlocks[1];
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(last.nx[lane], 5.0f);
        EXPECT_EQ(last.ny[lane], 10.0f);
        EXPECT_EQ(last.nz[lane], 15.0f);
    }
    EXPECT_EQ(last.d[0], 50.0f);
    // With the largest float as distance, normal . point - distance is hugely negative for
    // ordinary points, so a padded lane never reports a point in front of it. The repeated normal
    // keeps the lane's arithmetic finite.
    EXPECT_EQ(last.d[1], kFar);
    EXPECT_EQ(last.d[2], kFar);
    EXPECT_EQ(last.d[3], kFar);
    EXPECT_EQ(Bits(g.planeBlocks[2].nx[0]), 0xFFFFFFFFu);
}

TEST(MeshGeometry, FullPlaneBlocksAreFollowedDirectlyByTheTerminator) {
    CMeshGeometry four, none;
    four.Compile(MeshWithStoredPlanes(4), 0);
    none.Compile(MeshWithStoredPlanes(0), 0);
    ASSERT_EQ(four.planeBlocks.Size(), 5u);
    // A face count divisible by four needs no padded block, and a mesh without faces still gets a
    // terminator, so a loop that looks for it always ends.
    EXPECT_EQ(Bits(four.planeBlocks[1].nx[0]), 0xFFFFFFFFu);
    ASSERT_EQ(none.planeBlocks.Size(), 1u);
    EXPECT_EQ(Bits(none.planeBlocks[0].nx[0]), 0xFFFFFFFFu);
}

TEST(MeshGeometry, StoredFacePlanesAreKeptAndEveryArrayEndsWithItsTerminator) {
    CMeshGeometry g;
    g.Compile(MeshWithStoredPlanes(2), 0);
    // Size() counts the terminator too: two planes give 3, one vertex gives 2 and six corner
    // indices give 7. Loops over real elements have to use the mesh's counts instead.
    ASSERT_EQ(g.facePlanes.Size(), 3u);
    EXPECT_EQ(g.facePlanes[1].normal.y, 4.0f);
    EXPECT_EQ(g.facePlanes[1].distance, 20.0f);
    // Only the first float carries the all-ones pattern; the rest of the terminator holds ordinary
    // values.
    EXPECT_EQ(Bits(g.facePlanes[2].normal.x), 0xFFFFFFFFu);
    EXPECT_EQ(g.facePlanes[2].normal.y, 0.0f);
    EXPECT_EQ(g.facePlanes[2].normal.z, 1.0f);
    EXPECT_EQ(g.facePlanes[2].distance, 0.0f);
    ASSERT_EQ(g.positions.Size(), 2u);
    EXPECT_EQ(Bits(g.positions[1].x), 0xFFFFFFFFu);
    EXPECT_EQ(g.positions[1].y, 0.0f);
    ASSERT_EQ(g.indices.Size(), 7u);
    EXPECT_EQ(g.indices[6], 0xFFFF);
}

TEST(MeshGeometry, ComputedFacePlaneFollowsTheWindingAndPassesThroughTheFirstCorner) {
    CMeshGeometry g;
    // The normal is (second - first) x (third - first) = (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    // Distance is the normal times the first corner, -1 * 2 = -2, so points on the plane satisfy
    // normal . p = distance.
    g.Compile(MeshOf({Vec3(0, 0, 2), Vec3(0, 1, 2), Vec3(1, 0, 2)}, {0, 1, 2}), 0);
    EXPECT_EQ(g.facePlanes[0].normal.x, 0.0f);
    EXPECT_EQ(g.facePlanes[0].normal.y, 0.0f);
    EXPECT_EQ(g.facePlanes[0].normal.z, -1.0f);
    EXPECT_EQ(g.facePlanes[0].distance, -2.0f);
}

TEST(MeshGeometry, DegenerateTriangleGetsTheUpwardPlaneThroughItsFirstCorner) {
    CMeshGeometry g;
    // The three points lie on one line, so the cross product is zero and cannot be normalised. The
    // substitute normal (0, 0, 1) makes the distance the first corner's z, 7.
    g.Compile(MeshOf({Vec3(1, 1, 7), Vec3(2, 2, 7.5f), Vec3(3, 3, 8)}, {0, 1, 2}), 0);
    EXPECT_EQ(g.facePlanes[0].normal.x, 0.0f);
    EXPECT_EQ(g.facePlanes[0].normal.y, 0.0f);
    EXPECT_EQ(g.facePlanes[0].normal.z, 1.0f);
    EXPECT_EQ(g.facePlanes[0].distance, 7.0f);
}

TEST(MeshGeometry, EdgePlanesHoldTheTriangleInside) {
    CMeshGeometry g;
    g.Compile(MeshOf({Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(0, 4, 0)}, {0, 1, 2}), kMeshCompileCollision);
    // Each face has three edge planes, and this array has no terminator.
    ASSERT_EQ(g.edgePlanes.Size(), 3u);
    // A point is inside when it is on or in front of all three planes, so the edge normals point
    // inwards. The point (3, 3, 0) fails at the slanted edge, where x + y may not exceed 4; the
    // other two outside points fail at one straight edge each.
    auto inside = [&](const Vec3 &q) {
        for (size_t k = 0; k < 3; ++k)
            if (Vec3::Dot(g.edgePlanes[k].normal, q) - g.edgePlanes[k].distance < 0.0f)
                return false;
        return true;
    };
    EXPECT_TRUE(inside(Vec3(1, 1, 0)));
    EXPECT_FALSE(inside(Vec3(3, 3, 0)));
    EXPECT_FALSE(inside(Vec3(-1, 1, 0)));
    EXPECT_FALSE(inside(Vec3(1, -1, 0)));
    EXPECT_EQ(g.flags & kMeshCompileCollision, kMeshCompileCollision);
}

TEST(MeshGeometry, ZeroLengthEdgeGetsAFinitePlaneThatKeepsEveryPointOut) {
    CMeshGeometry g;
    g.Compile(MeshOf({Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 4, 0)}, {0, 1, 2}), kMeshCompileCollision);
    const DbPlane &edge = g.edgePlanes[0];
    EXPECT_EQ(edge.normal.x, 0.0f);
    EXPECT_EQ(edge.normal.y, 0.0f);
    EXPECT_EQ(edge.normal.z, 0.0f);
    // Vertices 0 and 1 coincide, so the edge has no direction. With a zero normal the dot product
    // is always 0, and a positive distance makes the result negative for every point. A NaN plane
    // would do the reverse, since comparing NaN with "< 0" is false and the point would count as
    // inside.
    EXPECT_LT(Vec3::Dot(edge.normal, Vec3(0, 1, 0)) - edge.distance, 0.0f);
}

TEST(MeshGeometry, FaceMaterialsComeFromTheBytesOrFromTheGroupCounts) {
    DbMeshNode mesh = MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {0, 1, 2, 0, 2, 1, 1, 2, 0});
    // Groups are runs of consecutive faces: the first face takes material 0 and the next two take
    // material 1.
    mesh.materialFaceCounts = {1, 2};
    CMeshGeometry fromCounts;
    fromCounts.Compile(mesh, kMeshCompileCollision);
    EXPECT_EQ(std::vector<uint16_t>(fromCounts.faceMaterials.begin(), fromCounts.faceMaterials.end()),
              (std::vector<uint16_t>{0, 1, 1}));

    // The counts stay set, so this also shows that the bytes win when a mesh has both.
    mesh.faceMaterials = {3, 0, 7};
    CMeshGeometry fromBytes;
    fromBytes.Compile(mesh, kMeshCompileCollision);
    EXPECT_EQ(std::vector<uint16_t>(fromBytes.faceMaterials.begin(), fromBytes.faceMaterials.end()),
              (std::vector<uint16_t>{3, 0, 7}));
}

TEST(MeshGeometry, GroupCountsShortOfTheFacesGiveTheRestMaterialZero) {
    DbMeshNode mesh = MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {0, 1, 2, 0, 2, 1, 1, 2, 0});
    // Group 0 is empty, so the first face already belongs to material 1. The groups are then used
    // up, and the remaining two faces fall back to 0.
    mesh.materialFaceCounts = {0, 1};
    CMeshGeometry g;
    g.Compile(mesh, kMeshCompileCollision);
    EXPECT_EQ(std::vector<uint16_t>(g.faceMaterials.begin(), g.faceMaterials.end()),
              (std::vector<uint16_t>{1, 0, 0}));
}

struct MarkCase {
    uint32_t colour;
    uint8_t marked;
};

class CornerColourMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(CornerColourMarks, OnlyTheExactRedWordMarksItsVertex) {
    DbMeshNode mesh = MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {0, 1, 2});
    // Colours are stored per corner and marks per vertex; with indices 0, 1, 2 the second corner
    // belongs to vertex 1.
    mesh.cornerColours = {0, GetParam().colour, 0};
    CMeshGeometry g;
    g.Compile(mesh, kMeshCompileMarks);
    ASSERT_EQ(g.vertexMarks.Size(), 3u);
    EXPECT_EQ(g.vertexMarks[0], 0);
    EXPECT_EQ(g.vertexMarks[1], GetParam().marked);
    EXPECT_EQ(g.vertexMarks[2], 0);
}

// The whole 32-bit word is compared, top byte included, so 0xFFFF0000 with the same red does not
// mark.
INSTANTIATE_TEST_SUITE_P(Colours, CornerColourMarks,
                         ::testing::Values(MarkCase{0x00FF0000u, 1}, MarkCase{0xFFFF0000u, 0},
                                           MarkCase{0x01FF0000u, 0}, MarkCase{0x00FE0000u, 0},
                                           MarkCase{0x00FF0001u, 0}));

TEST(MeshGeometry, VertexMarksNeedTheirBitAndCornerColours) {
    DbMeshNode mesh = MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {0, 1, 2});
    mesh.cornerColours = {0x00FF0000u, 0, 0};
    CMeshGeometry withoutBit;
    // The mesh has a marking colour here, but only the shading bit is passed, so no array is made;
    // the second half passes the right bit without colours.
    withoutBit.Compile(mesh, kMeshCompileShading);
    EXPECT_TRUE(withoutBit.vertexMarks.Empty());
    mesh.cornerColours.clear();
    CMeshGeometry withoutColours;
    withoutColours.Compile(mesh, kMeshCompileMarks);
    EXPECT_TRUE(withoutColours.vertexMarks.Empty());
}

// Two faces sharing vertices 0 and 2; the corner of vertex 0 in the second face leans by `lean`
// in x.
DbMeshNode TwoFacesWithLeaningNormal(float lean) {
    DbMeshNode mesh =
        MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)}, {0, 1, 2, 0, 2, 3});
    mesh.materialNames = {"a"};
    mesh.faceMaterials = {0, 0};
    mesh.cornerNormals.assign(6, Vec3(0, 0, 1));
    // Corner 3 is the first corner of the second face and uses vertex 0, like corner 0. Only these
    // two normals can differ at a shared vertex; at vertex 2 they are equal.
    mesh.cornerNormals[3] = Vec3(lean, 0, 1);
    return mesh;
}

struct SplitCase {
    float lean;
    uint32_t renderVertices;
    bool shared;
};

class NormalSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(NormalSplit, CornerNormalsWithinTheShareDistanceShareAShadingVertex) {
    const SplitCase &c = GetParam();
    CMeshGeometry g;
    g.Compile(TwoFacesWithLeaningNormal(c.lean), kMeshCompileShading);
    EXPECT_EQ(g.renderVertexCount, c.renderVertices);
    EXPECT_EQ(g.renderNormalCount, c.renderVertices);
    EXPECT_EQ(g.cornerRenderVertex[0] == g.cornerRenderVertex[3], c.shared);
    EXPECT_EQ(g.flags & kMeshHasRenderVertices, kMeshHasRenderVertices);
}

// The limit for sharing lies between a lean of 0.03 and one of 0.04. Below it the four vertices
// give four shading vertices; above it vertex 0 is split in two, making five.
INSTANTIATE_TEST_SUITE_P(Distances, NormalSplit,
                         ::testing::Values(SplitCase{0.03f, 4, true}, SplitCase{0.04f, 5, false}));

// Vertex 0 with one normal in a face of material 0 and a face of material 2; the other vertices
// each carry their own normal.
DbMeshNode SharedNormalAcrossMaterials() {
    DbMeshNode mesh = MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, -1, 0)},
                             {0, 1, 2, 0, 3, 4});
    mesh.materialNames = {"a", "b", "c"};
    // Material 1 is left without faces on purpose, so the group arrays have to keep an empty entry
    // for it.
    mesh.faceMaterials = {0, 2};
    mesh.cornerNormals = {Vec3(0, 0, 1), Vec3(1, 0, 0),  Vec3(0, 1, 0),
                          Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, -1, 0)};
    return mesh;
}

TEST(MeshGeometry, OneNormalUsedByTwoMaterialsGivesAShadingVertexInEachGroup) {
    CMeshGeometry g;
    g.Compile(SharedNormalAcrossMaterials(), kMeshCompileShading);
    // The three group arrays have an entry per material, so the empty middle one stays as 0 and a
    // group's position is still its material number.
    EXPECT_EQ(std::vector<uint16_t>(g.materialFaceCounts.begin(), g.materialFaceCounts.end()),
              (std::vector<uint16_t>{1, 0, 1}));
    EXPECT_EQ(g.materialGroupCount, 3u);
    EXPECT_EQ(std::vector<uint16_t>(g.materialRenderCounts.begin(), g.materialRenderCounts.end()),
              (std::vector<uint16_t>{3, 0, 3}));
    // Shading vertices are stored group by group: 0 to 2 for material 0, then 3 to 5 for material
    // 2. Vertex 0 appears in both groups, since a shading vertex belongs to one material only.
    EXPECT_EQ(std::vector<uint16_t>(g.renderVertexPosition.begin(), g.renderVertexPosition.end()),
              (std::vector<uint16_t>{0, 1, 2, 0, 3, 4}));
    // Normals are not repeated per group: shading vertices 0 and 3 both point at normal 0, leaving
    // five different normals for six shading vertices.
    EXPECT_EQ(std::vector<uint16_t>(g.renderVertexNormal.begin(), g.renderVertexNormal.end()),
              (std::vector<uint16_t>{0, 1, 2, 0, 3, 4}));
    EXPECT_EQ(g.cornerRenderVertex[0], 0);
    EXPECT_EQ(g.cornerRenderVertex[3], 3);
}

TEST(MeshGeometry, EveryCornerFindsItsOwnNormalThroughItsNormalIndex) {
    const DbMeshNode mesh = SharedNormalAcrossMaterials();
    CMeshGeometry g;
    g.Compile(mesh, kMeshCompileShading);
    ASSERT_EQ(g.cornerNormalIndex.Size(), mesh.cornerCount + 1);
    // One extra entry after the last corner holds the terminator 0xFFFF, as in the index array.
    EXPECT_EQ(g.cornerNormalIndex[mesh.cornerCount], 0xFFFF);
    for (size_t c = 0; c < mesh.cornerCount; ++c) {
        // Goes from corner to normal directly, without passing through the shading vertex, and
        // must still land on the value the record gave for that corner.
        const RenderNormal &n = g.renderNormals[g.cornerNormalIndex[c]];
        EXPECT_EQ(n.x, mesh.cornerNormals[c].x) << "corner " << c;
        EXPECT_EQ(n.y, mesh.cornerNormals[c].y) << "corner " << c;
        EXPECT_EQ(n.z, mesh.cornerNormals[c].z) << "corner " << c;
    }
}

TEST(MeshGeometry, WithoutMaterialBytesTheSplitTakesTheFacesMaterialsFromTheGroupCounts) {
    DbMeshNode mesh = SharedNormalAcrossMaterials();
    mesh.faceMaterials.clear();
    // The counts put the second face in material 1 where the bytes had put it in 2. The two
    // results {3, 3} follow the two counts, although three material names are given.
    mesh.materialFaceCounts = {1, 1};
    CMeshGeometry g;
    g.Compile(mesh, kMeshCompileShading);
    EXPECT_EQ(std::vector<uint16_t>(g.materialRenderCounts.begin(), g.materialRenderCounts.end()),
              (std::vector<uint16_t>{3, 3}));
    EXPECT_EQ(g.renderVertexCount, 6u);
}

TEST(MeshGeometry, PrecomputedSplitIsTakenAndItsNormalsSpreadPerShadingVertex) {
    DbMeshNode mesh = MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {0, 1, 2});
    mesh.uvs = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};
    mesh.materialFaceCounts = {1};
    // Four shading vertices come from three vertices: numbers 2 and 3 both use vertex 2, and no
    // corner uses number 2. The supplied split is expected unchanged, without merging or removing
    // anything.
    mesh.splitCornerVertex = {0, 1, 3};
    mesh.splitMaterialCounts = {4};
    mesh.splitVertexSource = {0, 1, 2, 2};
    mesh.splitVertexNormal = {1, 1, 0, 1};
    mesh.splitNormals = {Vec3(0, 0, 1), Vec3(0, 1, 0)};
    CMeshGeometry g;
    g.Compile(mesh, kMeshCompileShading);
    EXPECT_EQ(g.renderVertexCount, 4u);
    // Two supplied normals become four, one per shading vertex, by following splitVertexNormal:
    // entry 2 copies normal 0 and entry 3 copies normal 1. Corner 2 uses shading vertex 3, so its
    // normal index is 3 as well.
    ASSERT_EQ(g.renderNormals.Size(), 4u);
    EXPECT_EQ(g.renderNormals[2].z, 1.0f);
    EXPECT_EQ(g.renderNormals[3].y, 1.0f);
    EXPECT_EQ(g.cornerNormalIndex[2], 3);
    // The flags hold the requested bits plus what the mesh turned out to contain; the equality
    // also shows that no other bit is set.
    EXPECT_EQ(g.flags, kMeshCompileShading | kMeshHasRenderVertices | kMeshHasUvs);
}

TEST(MeshGeometry, BoxMatricesMapTheUnitCubeOntoTheBox) {
    DbMeshNode mesh = MeshWithVertices(1);
    mesh.transform.centre = Vec3(1, 2, 3);
    mesh.transform.axes[0] = Vec3(0, 1, 0);
    mesh.transform.axes[1] = Vec3(-1, 0, 0);
    mesh.transform.axes[2] = Vec3(0, 0, 1);
    mesh.transform.extents[0] = 2;
    mesh.transform.extents[1] = 3;
    mesh.transform.extents[2] = 4;
    CMeshGeometry g;
    g.Compile(mesh, 0);
    // Row i: (centre_i, h0 a0_i, h1 a1_i, h2 a2_i).
    const float a[3][4] = {{1, 0, -3, 0}, {2, 2, 0, 0}, {3, 0, 0, 4}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(g.boxMatrixA[i][j], a[i][j]) << i << "," << j;
    // The same values turned on their side: each row is an axis times its half extent, and the
    // centre comes last. Row 1 is 3 * (-1, 0, 0) = (-3, 0, 0).
    const float b[4][3] = {{0, 2, 0}, {-3, 0, 0}, {0, 0, 4}, {1, 2, 3}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(g.boxMatrixB[i][j], b[i][j]) << i << "," << j;
}

TEST(MeshGeometry, ACopySharesNoArrayWithItsSource) {
    CMeshGeometry source;
    source.Compile(SharedNormalAcrossMaterials(), kMeshCompileShading | kMeshCompileCollision);
    CMeshGeometry copy = source;
    ASSERT_EQ(copy.positions.Size(), source.positions.Size());
    EXPECT_NE(copy.positions.Data(), source.positions.Data());
    EXPECT_NE(copy.renderNormals.Data(), source.renderNormals.Data());
    // The copy allocates its own blocks and must meet the same 64-byte boundary as Compile does.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.planeBlocks.Data()) % 64, 0u);
    // Writing through the copy and then reading the source would expose storage shared between the
    // two.
    copy.positions[0] = Vec3(9, 9, 9);
    EXPECT_EQ(source.positions[0].x, 0.0f);
    EXPECT_EQ(copy.renderVertexCount, source.renderVertexCount);
    EXPECT_EQ(copy.edgePlanes.Size(), source.edgePlanes.Size());
}

struct RefusalCase {
    // Tells a reader what is damaged. It contains spaces, which GoogleTest names may not, so the
    // cases are named by their index instead.
    const char *what;
    // A plain function pointer is enough because the lambdas capture nothing; each one damages a
    // mesh that is otherwise valid.
    void (*spoil)(DbMeshNode &);
    uint32_t bits;
};

class DamagedMesh : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DamagedMesh, IsRefusedAndTheTargetKeepsWhatItHeld) {
    DbMeshNode mesh = SharedNormalAcrossMaterials();
    mesh.boneNames = {"a", "b"};
    mesh.vertexBones = {0, 1, 0, 1, 0};
    GetParam().spoil(mesh);
    CMeshGeometry g;
    // The target first holds a good mesh of two vertices. After the refusal it must still have
    // them and their three positions, terminator included, so Compile may not change the target
    // before its checks have passed.
    g.Compile(MeshWithVertices(2), 0);
    EXPECT_THROW(g.Compile(mesh, GetParam().bits), Zarnex::CException);
    EXPECT_EQ(g.vertexCount, 2u);
    EXPECT_EQ(g.positions.Size(), 3u);
}

// The first three cases pass no bits, so vertex and index counts are checked whatever is asked
// for; the others request shading. Limits are tested at their edge where possible: corner index 5
// with five vertices, bone 2 with two names, and groups of 2 + 1 = 3 faces in a mesh of two.
INSTANTIATE_TEST_SUITE_P(
    Spoils, DamagedMesh,
    ::testing::Values(
        RefusalCase{"corner index past the vertices", [](DbMeshNode &m) { m.faceIndices[4] = 5; }, 0},
        RefusalCase{"fewer vertices than counted", [](DbMeshNode &m) { m.vertexCount = 6; }, 0},
        RefusalCase{"fewer corner indices than faces need", [](DbMeshNode &m) { m.faceCount = 3; }, 0},
        RefusalCase{"vertex bone past the bone names", [](DbMeshNode &m) { m.vertexBones[2] = 2; },
                    kMeshCompileShading},
        RefusalCase{"fewer face material bytes than faces", [](DbMeshNode &m) { m.faceMaterials = {0}; },
                    kMeshCompileShading},
        RefusalCase{"fewer corner normals than corners", [](DbMeshNode &m) { m.cornerNormals.resize(5); },
                    kMeshCompileShading},
        RefusalCase{"precomputed corner past the shading vertices",
                    [](DbMeshNode &m) {
                        m.splitCornerVertex = {0, 1, 2, 0, 1, 9};
                        m.splitVertexSource = {0, 1, 2};
                        m.splitVertexNormal = {0, 0, 0};
                        m.splitNormals = {Vec3(0, 0, 1)};
                    },
                    kMeshCompileShading},
        RefusalCase{"shading vertex past the vertices",
                    [](DbMeshNode &m) {
                        m.splitCornerVertex = {0, 1, 2, 0, 1, 2};
                        m.splitVertexSource = {0, 1, 7};
                        m.splitVertexNormal = {0, 0, 0};
                        m.splitNormals = {Vec3(0, 0, 1)};
                    },
                    kMeshCompileShading},
        RefusalCase{"material groups holding more faces than the mesh",
                    [](DbMeshNode &m) {
                        m.materialFaceCounts = {2, 1};
                    },
                    kMeshCompileShading}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return "Case" + std::to_string(info.index); });

// DebugOutput takes a plain function, which cannot carry state of its own, so the captured text is
// kept in a global and cleared before use.
std::string gDebugLines;
void CaptureDebug(const char *text) {
    gDebugLines += text;
}

TEST(MeshGeometry, PrecomputedNormalNumberOutOfRangeIsTracedAndRefused) {
    DbMeshNode mesh = MeshOf({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {0, 1, 2});
    mesh.splitCornerVertex = {0, 1, 2};
    mesh.splitVertexSource = {0, 1, 2};
    // Shading vertex 1 asks for normal 1, but only normal 0 exists.
    mesh.splitVertexNormal = {0, 1, 0};
    mesh.splitNormals = {Vec3(0, 0, 1)};
    DebugOutputFunction saved = DebugOutput;
    DebugOutput = CaptureDebug;
    gDebugLines.clear();
    CMeshGeometry g;
    EXPECT_THROW(g.Compile(mesh, kMeshCompileShading), Zarnex::CException);
    // EXPECT_THROW does not leave the test when it fails, so this line is reached either way and
    // later tests get their own output function back.
    DebugOutput = saved;
    // The text must match exactly: one line is written before the exception, and nothing else.
    EXPECT_EQ(gDebugLines, "Error\n");
}

// A skeleton of two bones: "root" at the origin and "arm" at (10, 0, 0) turned a quarter turn
// about z, both of scale 1 except the arm's 2.
class BindTest : public ::testing::Test {
protected:
    void SetUp() override {
        CNamedFrame &root = bones_.frames.emplace_back();
        root.name = "root";
        root.frame = CFrame3D::CFrame3DInParent(&bones_.root, Vec3(0, 0, 0), Quaternion(), 1.0f);
        CNamedFrame &arm = bones_.frames.emplace_back();
        arm.name = "arm";
        // The sine and cosine of 45 degrees, so (0, 0, h, h) is a quarter turn about z: the arm's
        // x axis points along world y.
        const float h = 0.70710677f;
        arm.frame = CFrame3D::CFrame3DInParent(&root.frame, Vec3(10, 0, 0), Quaternion(0, 0, h, h), 2.0f);
    }

    CBoneFrameList bones_;
    // Lifts the mesh by 1 in z, so a bind that ignored the mesh's own frame would give wrong
    // heights.
    CFrame3D meshFrame_ =
        CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), Vec3(0, 0, 1), Quaternion(), 1.0f);
};

TEST_F(BindTest, VerticesMoveIntoTheirBonesSpaceAndRegroupByBone) {
    // Vertices 0 and 2 belong to "arm", vertex 1 to "ghost", a bone the skeleton lacks.
    DbMeshNode mesh = MeshOf({Vec3(10, 2, -1), Vec3(1, 2, 3), Vec3(12, 0, -1)}, {0, 1, 2});
    // The mesh numbers its bones by this list, arm 0 and ghost 1, while the skeleton has root 0
    // and arm 1. Binding has to match them by name.
    mesh.boneNames = {"arm", "ghost"};
    mesh.vertexBones = {0, 1, 0};
    mesh.cornerNormals.assign(3, Vec3(0, 0, 1));
    mesh.materialFaceCounts = {1};
    CMeshGeometry g;
    g.Compile(mesh, kMeshCompileShading);
    BindMeshToSkeleton(g, meshFrame_, bones_);

    // Counts are per skeleton bone: the ghost's vertex under the root, two under the arm. Vertices
    // are reordered to follow, the old order 0, 1, 2 becoming 1, 0, 2, and the bone numbers are
    // now the skeleton's.
    EXPECT_EQ(std::vector<uint16_t>(g.boneVertexCounts.begin(), g.boneVertexCounts.end()),
              (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(std::vector<uint8_t>(g.vertexBones.begin(), g.vertexBones.end()),
              (std::vector<uint8_t>{0, 1, 1}));
    // Before binding the array had four entries; the rebuilt one holds the three vertices without
    // a terminator.
    ASSERT_EQ(g.positions.Size(), 3u);
    // The ghost's vertex went to the first bone, which sits at the origin: only the mesh frame's
    // lift remains.
    EXPECT_EQ(g.positions[0].x, 1.0f);
    EXPECT_EQ(g.positions[0].y, 2.0f);
    EXPECT_EQ(g.positions[0].z, 4.0f);
    // World (10, 2, 0) seen from the arm: 2 along its x axis (world y), halved by its scale.
    EXPECT_NEAR(g.positions[1].x, 1.0f, 1e-6f);
    EXPECT_NEAR(g.positions[1].y, 0.0f, 1e-6f);
    EXPECT_NEAR(g.positions[1].z, 0.0f, 1e-6f);
    // Old vertex 2 is at world (12, 0, 0), which is (2, 0, 0) from the arm's origin. Turned back a
    // quarter it becomes (0, -2, 0), and the scale of 2 halves it to -1 in y.
    EXPECT_NEAR(g.positions[2].x, 0.0f, 1e-6f);
    EXPECT_NEAR(g.positions[2].y, -1.0f, 1e-6f);
    // Each index follows its vertex to the new place: 0 becomes 1, 1 becomes 0 and 2 stays. The
    // closing 0xFFFF is not a vertex number and must not be translated.
    EXPECT_EQ(std::vector<uint16_t>(g.indices.begin(), g.indices.end()),
              (std::vector<uint16_t>{1, 0, 2, 0xFFFF}));
    // Shading vertices keep their own order; only the vertex each one refers to is renumbered.
    EXPECT_EQ(std::vector<uint16_t>(g.renderVertexPosition.begin(), g.renderVertexPosition.end()),
              (std::vector<uint16_t>{1, 0, 2}));
    // The names are used up by the bind. Since a mesh without names is left alone, as the next
    // test shows, positions already in bone space are not converted again.
    EXPECT_TRUE(g.boneNames.empty());
}

TEST_F(BindTest, WithoutBoneNamesNothingChanges) {
    DbMeshNode mesh = MeshOf({Vec3(10, 2, -1), Vec3(1, 2, 3), Vec3(12, 0, -1)}, {0, 1, 2});
    mesh.vertexBones = {0, 1, 0};
    CMeshGeometry g;
    g.Compile(mesh, kMeshCompileShading);
    BindMeshToSkeleton(g, meshFrame_, bones_);
    // Still three vertices and the terminator, in the old order and untouched by the mesh frame,
    // even though the record has bone numbers.
    EXPECT_EQ(g.positions.Size(), 4u);
    EXPECT_EQ(g.positions[1].x, 1.0f);
    EXPECT_TRUE(g.boneVertexCounts.Empty());
}

TEST_F(BindTest, VertexBoneOutsideTheBoneNamesIsRefused) {
    DbMeshNode mesh = MeshOf({Vec3(10, 2, -1), Vec3(1, 2, 3), Vec3(12, 0, -1)}, {0, 1, 2});
    mesh.boneNames = {"arm"};
    mesh.vertexBones = {0, 0, 0};
    CMeshGeometry g;
    g.Compile(mesh, kMeshCompileShading);
    // Compile refuses such a number itself, so it is put in afterwards. The bind has to check
    // again, because it uses the number to look up a bone name and only one name exists.
    g.vertexBones[1] = 4;
    EXPECT_THROW(BindMeshToSkeleton(g, meshFrame_, bones_), Zarnex::CException);
}

} // namespace
