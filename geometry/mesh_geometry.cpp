/*
 * Compiles a stored mesh node into the arrays used for collision and drawing, and later moves a
 * skinned mesh's vertices into the space of their bones. Compile checks the source, builds a local
 * mesh and moves it over the target as its last step, so a refused source leaves the target
 * unchanged. Positions and indices come first, since the planes and the four-lane blocks are made
 * from them. BindMeshToSkeleton works on a compiled mesh in place, and makes its checks before it
 * changes the mesh.
 */
#include "geometry/mesh_geometry.h"

#include "framework/debug_stream.h"
#include "framework/exceptions.h"
#include "geometry/frame.h"
#include "geometry/mesh_object.h"
#include "geometry/quaternion.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Below this squared length a face normal is taken as degenerate (the single-precision epsilon).
constexpr float kDegenerateNormal = 1.1920929e-7f;
// Two corner normals within this squared distance share a shading vertex.
constexpr float kNormalShareDistance = 0.001f;
// The largest float: the distance of the filler planes, so that no point is ever behind them.
constexpr float kFarPlane = 3.4028235e38f;
// A face that no material group covers.
constexpr uint32_t kNoMaterial = std::numeric_limits<uint32_t>::max();

// The bits are copied rather than converted, since converting the integer would give a float of
// that numeric value with other bits.
float AllBitsSet() {
    float f;
    const uint32_t bits = kMeshTerminatorBits;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

[[noreturn]] void Refuse(const std::string &mesh, const std::string &what) {
    throw Zarnex::CException("mesh \"" + mesh + "\": " + what);
}

std::string Num(size_t n) {
    return std::to_string(n);
}

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The checks that keep every later step inside its arrays: the arrays a step reads must be as
// long as the counts say, and every number that indexes a table must lie inside it.
void CheckSource(const DbMeshNode &s, uint32_t bits) {
    const std::string &n = s.name;
    const size_t faces = s.faceCount;
    const size_t corners3 = 3 * faces;
    // Here and in the checks below, an array longer than its count is accepted and only a shorter
    // one is refused.
    if (s.vertices.size() < s.vertexCount)
        Refuse(n, Num(s.vertices.size()) + " vertices for a vertex count of " + Num(s.vertexCount));
    if (s.faceIndices.size() < corners3)
        Refuse(n, Num(s.faceIndices.size()) + " corner indices for " + Num(faces) + " faces");
    if (s.faceIndices.size() < s.cornerCount)
        Refuse(n, Num(s.faceIndices.size()) + " corner indices for a corner count of " + Num(s.cornerCount));
    // Both limits matter: the plane builders read 3 × faceCount corners, while the marks and
    // normal indices walk cornerCount. With 10 faces and a corner count of 24, all 30 corners are
    // checked.
    const size_t usedCorners = corners3 > s.cornerCount ? corners3 : s.cornerCount;
    for (size_t c = 0; c < usedCorners; ++c)
        if (s.faceIndices[c] >= s.vertexCount)
            Refuse(n, "corner " + Num(c) + " names vertex " + Num(s.faceIndices[c]) + " of " +
                          Num(s.vertexCount));
    // An empty optional array means that Compile derives the data itself. One that is partly
    // filled can be neither used nor told apart from a damaged one, so it is refused.
    if (!s.facePlanes.empty() && s.facePlanes.size() < faces)
        Refuse(n, Num(s.facePlanes.size()) + " face planes for " + Num(faces) + " faces");
    if (!s.faceMaterials.empty() && s.faceMaterials.size() < faces)
        Refuse(n, Num(s.faceMaterials.size()) + " face materials for " + Num(faces) + " faces");
    if ((bits & kMeshCompileMarks) && !s.cornerColours.empty() && s.cornerColours.size() < s.cornerCount)
        Refuse(n, Num(s.cornerColours.size()) + " corner colours for " + Num(s.cornerCount) + " corners");
    if ((bits & kMeshCompileCollision) && !s.edgePlanes.empty() && s.edgePlanes.size() < corners3)
        Refuse(n, Num(s.edgePlanes.size()) + " edge planes for " + Num(faces) + " faces");
    // The checks from here on concern arrays that only the shading part reads, so a mesh compiled
    // without it is not refused because of them.
    if (!(bits & kMeshCompileShading))
        return;

    // Summed in size_t because the 16-bit counts can exceed 65535 together, as two groups of 40000
    // do. A total below the face count is allowed, and ExpandMaterialCounts gives the remaining
    // faces material 0.
    size_t groupFaces = 0;
    for (uint16_t count : s.materialFaceCounts)
        groupFaces += count;
    if (groupFaces > faces)
        Refuse(n, "the material groups hold " + Num(groupFaces) + " faces of " + Num(faces));
    if (!s.vertexBones.empty()) {
        if (s.vertexBones.size() < s.vertexCount)
            Refuse(n, Num(s.vertexBones.size()) + " vertex bones for " + Num(s.vertexCount) + " vertices");
        // Bone numbers can be checked only against a list of names. Without names
        // BindMeshToSkeleton returns before it uses the numbers.
        if (!s.boneNames.empty())
            for (size_t j = 0; j < s.vertexBones.size(); ++j)
                if (s.vertexBones[j] >= s.boneNames.size())
                    Refuse(n, "vertex " + Num(j) + " names bone " + Num(s.vertexBones[j]) + " of " +
                                  Num(s.boneNames.size()));
    }

    // Compile picks the stored split by this same condition. The two tests must stay alike, or
    // Compile would use split arrays that were never checked.
    if (!s.splitCornerVertex.empty() && !s.splitNormals.empty()) {
        const size_t renderVertices = s.splitVertexSource.size();
        // Shading vertices are numbered in 16 bits and the terminator value is reserved as an end
        // mark. A count equal to the terminator still fits, as the highest number is then one
        // below it.
        if (renderVertices > kMeshIndexTerminator)
            Refuse(n, Num(renderVertices) + " shading vertices");
        if (s.splitCornerVertex.size() < s.cornerCount)
            Refuse(n, Num(s.splitCornerVertex.size()) + " corner shading vertices for " + Num(s.cornerCount) +
                          " corners");
        for (size_t c = 0; c < s.cornerCount; ++c)
            if (s.splitCornerVertex[c] >= renderVertices)
                Refuse(n, "corner " + Num(c) + " names shading vertex " + Num(s.splitCornerVertex[c]) +
                              " of " + Num(renderVertices));
        if (s.splitVertexNormal.size() < renderVertices)
            Refuse(n, Num(s.splitVertexNormal.size()) + " shading normals numbers for " +
                          Num(renderVertices) + " shading vertices");
        for (size_t r = 0; r < renderVertices; ++r)
            if (s.splitVertexSource[r] >= s.vertexCount)
                Refuse(n, "shading vertex " + Num(r) + " names vertex " + Num(s.splitVertexSource[r]) +
                              " of " + Num(s.vertexCount));
        for (size_t r = 0; r < s.splitVertexNormal.size(); ++r)
            if (s.splitVertexNormal[r] >= s.splitNormals.size()) {
                // The exporter's own check, kept for the trace; the mesh cannot be drawn.
                DebugStream << "Error\n";
                Refuse(n, "shading vertex " + Num(r) + " names normal " + Num(s.splitVertexNormal[r]) +
                              " of " + Num(s.splitNormals.size()));
            }
        size_t groupVertices = 0;
        for (uint16_t count : s.splitMaterialCounts)
            groupVertices += count;
        if (groupVertices > renderVertices)
            Refuse(n, "the material groups hold " + Num(groupVertices) + " shading vertices of " +
                          Num(renderVertices));
    } else if (!s.cornerNormals.empty()) {
        if (s.cornerNormals.size() < corners3)
            Refuse(n, Num(s.cornerNormals.size()) + " corner normals for " + Num(faces) + " faces");
        // SplitNormals sizes its corner table by cornerCount but writes an entry for each face
        // corner, so a smaller count would make it write past the end.
        if (s.cornerCount < corners3)
            Refuse(n, "a corner count of " + Num(s.cornerCount) + " for " + Num(faces) + " faces");
    }
}

// Material j repeated count[j] times, j ascending; faces past the counts get material 0.
std::vector<uint16_t> ExpandMaterialCounts(const DbMeshNode &s) {
    // Counts {2, 0, 3} for six faces give 0, 0, 2, 2, 2 and then 0 as filler. A list longer than
    // the face count is not cut.
    std::vector<uint16_t> materials;
    for (size_t j = 0; j < s.materialFaceCounts.size(); ++j)
        materials.insert(materials.end(), s.materialFaceCounts[j], static_cast<uint16_t>(j));
    if (materials.size() < s.faceCount)
        materials.resize(s.faceCount, 0);
    return materials;
}

// One distinct normal of a vertex, and the corners using it, by material.
struct NormalRecord {
    // Stays −1 until the first shading vertex uses this normal, then holds its index in
    // SplitResult::normals. Normals are thus numbered in the order they are used, and a second
    // material finds the number already set.
    int32_t number = -1;
    Vec3 normal;
    std::map<uint32_t, std::vector<uint32_t>> cornersByMaterial;
};

// Has the same layout as the stored split, so Compile handles both alike. The corner table is
// indexed by corner, the counts by material group, and the two renderVertex arrays by shading
// vertex; renderVertexNormal holds indices into normals.
struct SplitResult {
    std::vector<uint16_t> cornerRenderVertex;
    std::vector<uint16_t> materialRenderCounts;
    std::vector<uint16_t> renderVertexPosition;
    std::vector<uint16_t> renderVertexNormal;
    std::vector<Vec3> normals;
};

// Shading vertices ordered by material group, then vertex, then the order in which the vertex's
// distinct normals were first met. One normal used by two materials yields two shading vertices
// sharing one normal number.
SplitResult SplitNormals(const DbMeshNode &s, const std::vector<uint32_t> &faceMaterial, size_t groupCount) {
    const size_t faces = s.faceCount;
    // Sorting the corners by vertex first means that a corner is compared only with normals of its
    // own vertex. Within a vertex the corners stay in ascending order, which makes the numbering
    // repeatable.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> cornersOfVertex(s.vertexCount);
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t c = 3 * f + i;
            cornersOfVertex[s.faceIndices[c]].emplace_back(f, c);
        }

    std::vector<std::vector<NormalRecord>> records(s.vertexCount);
    for (size_t v = 0; v < s.vertexCount; ++v)
        for (const auto &[f, c] : cornersOfVertex[v]) {
            const Vec3 &candidate = s.cornerNormals[c];
            NormalRecord *taker = nullptr;
            for (NormalRecord &record : records[v]) {
                const Vec3 d = record.normal - candidate;
                // The comparison is with the first normal recorded, not an average, and the first
                // record close enough wins, so the result depends on corner order. A squared
                // distance of 0.001 is a length of about 0.032, or roughly 1.8 degrees between
                // unit normals.
                if (d.LengthSquared() <= kNormalShareDistance) {
                    taker = &record;
                    break;
                }
            }
            if (!taker) {
                records[v].emplace_back();
                // Taken again after the append, since growing the vector may move its records and
                // leave older pointers dangling.
                taker = &records[v].back();
                taker->normal = candidate;
            }
            taker->cornersByMaterial[faceMaterial[f]].push_back(c);
        }

    SplitResult out;
    // Corners beyond the faces, and corners whose material number is not below groupCount, are not
    // visited by the loops below and keep 0.
    out.cornerRenderVertex.assign(s.cornerCount, 0);
    uint32_t t = 0;
    uint32_t r = 0;
    // Suppose vertex 0 has one normal used by materials 0 and 1, and vertex 1 has one used by
    // material 0. Shading vertices 0, 1 and 2 then stand for vertices 0, 1 and 0, with normal
    // numbers 0, 1 and 0, and the group counts are 2 and 1. Running material by material keeps the
    // shading vertices of a group consecutive.
    for (size_t m = 0; m < groupCount; ++m) {
        const uint32_t groupStart = r;
        for (size_t v = 0; v < s.vertexCount; ++v)
            for (NormalRecord &record : records[v]) {
                auto it = record.cornersByMaterial.find(static_cast<uint32_t>(m));
                if (it == record.cornersByMaterial.end())
                    continue;
                // Tested before r is narrowed to 16 bits, so a shading vertex number can neither
                // wrap nor equal the terminator.
                if (r >= kMeshIndexTerminator)
                    Refuse(s.name, "more than " + Num(kMeshIndexTerminator - 1) + " shading vertices");
                if (record.number < 0) {
                    record.number = static_cast<int32_t>(t++);
                    out.normals.push_back(record.normal);
                }
                out.renderVertexPosition.push_back(static_cast<uint16_t>(v));
                out.renderVertexNormal.push_back(static_cast<uint16_t>(record.number));
                for (uint32_t c : it->second)
                    out.cornerRenderVertex[c] = static_cast<uint16_t>(r);
                ++r;
            }
        out.materialRenderCounts.push_back(static_cast<uint16_t>(r - groupStart));
    }
    return out;
}

template <class T> void AssignFrom(AlignedArray<T> &array, const std::vector<T> &source) {
    array.Assign(source.data(), source.size());
}

void BuildFacePlanes(const DbMeshNode &s, CMeshGeometry &g) {
    const size_t faces = s.faceCount;
    g.facePlanes.Reserve(faces + 1);
    if (!s.facePlanes.empty()) {
        for (size_t f = 0; f < faces; ++f)
            g.facePlanes.PushBack(s.facePlanes[f]);
    } else {
        for (size_t f = 0; f < faces; ++f) {
            const Vec3 &p0 = g.positions[g.indices[3 * f]];
            const Vec3 &p1 = g.positions[g.indices[3 * f + 1]];
            const Vec3 &p2 = g.positions[g.indices[3 * f + 2]];
            // The corner order sets the direction: (0,0,5), (1,0,5), (0,1,5) give the normal
            // (0,0,1) and distance 5. The length of the cross product is twice the face's area, so
            // tiny faces count as degenerate as well as collapsed ones. They get +z, which keeps
            // the normalising from dividing by about zero.
            Vec3 n = Cross(p1 - p0, p2 - p0);
            if (n.LengthSquared() <= kDegenerateNormal)
                n = Vec3(0.0f, 0.0f, 1.0f);
            n = n.Normalized();
            DbPlane plane;
            plane.normal = n;
            plane.distance = Vec3::Dot(n, p0);
            g.facePlanes.PushBack(plane);
        }
    }
    // The end mark sits in normal.x of an additional plane, so facePlanes has faceCount + 1
    // entries and its size is not the face count.
    DbPlane terminator;
    terminator.normal = Vec3(AllBitsSet(), 0.0f, 1.0f);
    terminator.distance = 0.0f;
    g.facePlanes.PushBack(terminator);
}

void BuildEdgePlanes(const DbMeshNode &s, CMeshGeometry &g) {
    const size_t faces = s.faceCount;
    if (!s.edgePlanes.empty()) {
        // Stored planes are copied as they are. They must follow the order built below, three per
        // face with plane k on the edge from corner k to corner k + 1, because CollideSphereFace
        // picks the edge's corners by that position.
        g.edgePlanes.Assign(s.edgePlanes.data(), s.edgePlanes.size());
        return;
    }
    g.edgePlanes.Reserve(3 * faces);
    for (size_t f = 0; f < faces; ++f) {
        const Vec3 &n = g.facePlanes[f].normal;
        const Vec3 p[3] = {g.positions[g.indices[3 * f]], g.positions[g.indices[3 * f + 1]],
                           g.positions[g.indices[3 * f + 2]]};
        for (int k = 0; k < 3; ++k) {
            const Vec3 e = p[(k + 1) % 3] - p[k];
            // n × e points into the face when the corners run counter-clockwise around n. For n =
            // (0,0,1) and an edge along +x it is (0,1,0), the side where the third corner lies.
            // The collision tests rely on inside being positive.
            const Vec3 m = Cross(n, e);
            DbPlane plane;
            const float length2 = m.LengthSquared();
            if (length2 > 0.0f) {
                plane.normal = m.Normalized();
                // The last edge's distance is taken at the first corner, which also lies on it.
                plane.distance = Vec3::Dot(plane.normal, k == 2 ? p[0] : p[k]);
            } else {
                // A zero-length edge (two corners in one place): the face has no inside, so the
                // plane keeps every point out instead of giving NaN.
                plane.normal = Vec3(0.0f, 0.0f, 0.0f);
                // Any finite point gets 0 − 1 = −1 from this plane, well below the slack that
                // CollideSegmentFace allows.
                plane.distance = 1.0f;
            }
            g.edgePlanes.PushBack(plane);
        }
    }
}

// Both matrices hold the box's centre and its axes scaled by the extents, in two layouts. A has
// the centre in column 0 and the axes in columns 1 to 3, so A · (1, u, v, w) with u, v, w from −1
// to 1 gives the points of the box. B has the axes in rows 0 to 2 and the centre in row 3, for row
// vectors (u, v, w, 1).
void BuildBoxMatrices(CMeshGeometry &g) {
    const CBoundingBox &b = g.box;
    const float centre[3] = {b.centre.x, b.centre.y, b.centre.z};
    Vec3 scaled[3];
    for (int k = 0; k < 3; ++k)
        scaled[k] = Vec3(b.extents[k] * b.axes[k].x, b.extents[k] * b.axes[k].y, b.extents[k] * b.axes[k].z);
    for (int i = 0; i < 3; ++i) {
        g.boxMatrixA[i][0] = centre[i];
        for (int k = 0; k < 3; ++k) {
            const float component = i == 0 ? scaled[k].x : i == 1 ? scaled[k].y : scaled[k].z;
            g.boxMatrixA[i][k + 1] = component;
        }
    }
    for (int k = 0; k < 3; ++k) {
        g.boxMatrixB[k][0] = scaled[k].x;
        g.boxMatrixB[k][1] = scaled[k].y;
        g.boxMatrixB[k][2] = scaled[k].z;
    }
    g.boxMatrixB[3][0] = centre[0];
    g.boxMatrixB[3][1] = centre[1];
    g.boxMatrixB[3][2] = centre[2];
}

void BuildPositionBlocks(CMeshGeometry &g) {
    const size_t vertices = g.vertexCount;
    // This reserves more blocks than are filled; those after the end mark stay zero. With no
    // vertices one block remains, which takes the end mark.
    g.positionBlocks.AssignZero(8 * ((vertices + 7) / 8) + 1);
    const size_t dataBlocks = (vertices + 3) / 4;
    auto fill = [&](PositionBlock &block, size_t lane, const Vec3 &p) {
        block.x[lane] = p.x;
        block.y[lane] = p.y;
        block.z[lane] = p.z;
    };
    for (size_t j = 0; j < dataBlocks; ++j)
        for (size_t lane = 0; lane < 4; ++lane) {
            // Unused lanes repeat the last vertex, so they add no point that is not in the mesh.
            // Nine vertices fill three blocks, the third holding vertex 8 four times; a fourth
            // block of vertex 0 makes the count even, and the end mark goes into block 4.
            const size_t v = 4 * j + lane < vertices ? 4 * j + lane : vertices - 1;
            fill(g.positionBlocks[j], lane, g.positions[v]);
        }
    size_t next = dataBlocks;
    if (dataBlocks % 2) {
        // The routines take eight vertices a step: pair the last block with one of vertex 0.
        for (size_t lane = 0; lane < 4; ++lane)
            fill(g.positionBlocks[next], lane, g.positions[0]);
        ++next;
    }
    g.positionBlocks[next].x[0] = AllBitsSet();
}

void BuildPlaneBlocks(CMeshGeometry &g) {
    const size_t faces = g.faceCount;
    g.planeBlocks.AssignZero(4 * ((faces + 3) / 4) + 1);
    const size_t dataBlocks = (faces + 3) / 4;
    for (size_t j = 0; j < dataBlocks; ++j) {
        PlaneBlock &block = g.planeBlocks[j];
        for (size_t lane = 0; lane < 4; ++lane) {
            // Six faces give two blocks. The last two lanes of the second repeat the normal of
            // face 5 with the filler distance, and block 2 takes the end mark.
            const bool present = 4 * j + lane < faces;
            const DbPlane &plane = g.facePlanes[present ? 4 * j + lane : faces - 1];
            block.nx[lane] = plane.normal.x;
            block.ny[lane] = plane.normal.y;
            block.nz[lane] = plane.normal.z;
            block.d[lane] = present ? plane.distance : kFarPlane;
        }
    }
    g.planeBlocks[dataBlocks].nx[0] = AllBitsSet();
}

} // namespace

// The bits select the vertex marks, the collision data and the shading data. Positions, indices,
// face planes, box matrices and blocks are built whatever the bits are. Compiling again replaces
// the former contents completely, as the work starts from an empty mesh.
void CMeshGeometry::Compile(const DbMeshNode &s, uint32_t bits) {
    CheckSource(s, bits);

    CMeshGeometry g;
    g.name = s.name;
    g.box = s.transform;
    g.vertexCount = s.vertexCount;
    g.faceCount = s.faceCount;
    g.cornerCount = s.cornerCount;

    g.positions.Reserve(s.vertices.size() + 1);
    for (const Vec3 &v : s.vertices)
        g.positions.PushBack(v);
    // The end mark is an additional element, so positions.Size() is larger than the number of
    // vertices. Code that walks the vertices must use vertexCount.
    g.positions.PushBack(Vec3(AllBitsSet(), 0.0f, 0.0f));

    g.indices.Reserve(s.faceIndices.size() + 1);
    for (uint16_t i : s.faceIndices)
        g.indices.PushBack(i);
    g.indices.PushBack(kMeshIndexTerminator);

    g.extraWords = s.extraWords2;
    // Must follow the positions and indices, from which it computes planes when none are stored,
    // and precede BuildEdgePlanes, which reads the face normals.
    BuildFacePlanes(s, g);

    if ((bits & kMeshCompileMarks) && !s.cornerColours.empty()) {
        // One corner with exactly this value marks its vertex, whatever the other corners of that
        // vertex hold. The whole 32-bit word is compared, so 0xFFFF0000 does not match.
        g.vertexMarks.AssignZero(s.vertexCount);
        for (size_t c = 0; c < s.cornerCount; ++c)
            if (s.cornerColours[c] == 0x00FF0000u)
                g.vertexMarks[g.indices[c]] = 1;
    }

    if (bits & kMeshCompileCollision) {
        g.flags |= kMeshCompileCollision;
        if (!s.faceMaterials.empty()) {
            g.faceMaterials.Reserve(s.faceMaterials.size());
            for (uint8_t m : s.faceMaterials)
                g.faceMaterials.PushBack(m);
        } else {
            AssignFrom(g.faceMaterials, ExpandMaterialCounts(s));
        }
        BuildEdgePlanes(s, g);
    }

    if (bits & kMeshCompileShading) {
        g.flags |= kMeshCompileShading;
        AssignFrom(g.uvs, s.uvs);
        if (!g.uvs.Empty())
            g.flags |= kMeshHasUvs;
        g.boneNames = s.boneNames;
        AssignFrom(g.vertexBones, s.vertexBones);

        if (!s.materialFaceCounts.empty()) {
            AssignFrom(g.materialFaceCounts, s.materialFaceCounts);
        } else {
            // Without stored counts the faces are counted by their material bytes. With three
            // material names, the bytes 0, 2, 2, 7 give the counts 1, 0, 2; the 7 has no name and
            // is left out.
            std::vector<uint16_t> counts(s.materialNames.size(), 0);
            for (size_t f = 0; f < s.faceCount && f < s.faceMaterials.size(); ++f)
                if (s.faceMaterials[f] < counts.size())
                    ++counts[s.faceMaterials[f]];
            AssignFrom(g.materialFaceCounts, counts);
        }

        // A stored split is preferred, and corner normals are split only without one. With
        // neither, renderVertexCount stays 0 and the mesh gets no shading vertices, normals or
        // flag for them.
        std::vector<Vec3> distinctNormals;
        if (!s.splitCornerVertex.empty() && !s.splitNormals.empty()) {
            AssignFrom(g.cornerRenderVertex, s.splitCornerVertex);
            AssignFrom(g.materialRenderCounts, s.splitMaterialCounts);
            AssignFrom(g.renderVertexPosition, s.splitVertexSource);
            AssignFrom(g.renderVertexNormal, s.splitVertexNormal);
            distinctNormals = s.splitNormals;
            g.renderVertexCount = static_cast<uint32_t>(s.splitVertexSource.size());
        } else if (!s.cornerNormals.empty()) {
            // Without material bytes the faces take their materials from the group counts.
            std::vector<uint32_t> faceMaterial(s.faceCount, kNoMaterial);
            if (!s.faceMaterials.empty()) {
                for (size_t f = 0; f < s.faceCount; ++f)
                    faceMaterial[f] = s.faceMaterials[f];
            } else {
                const std::vector<uint16_t> expanded = ExpandMaterialCounts(s);
                for (size_t f = 0; f < s.faceCount; ++f)
                    faceMaterial[f] = expanded[f];
            }
            // The number of groups comes from materialFaceCounts, which therefore has to be filled
            // before this call.
            SplitResult split = SplitNormals(s, faceMaterial, g.materialFaceCounts.Size());
            AssignFrom(g.cornerRenderVertex, split.cornerRenderVertex);
            AssignFrom(g.materialRenderCounts, split.materialRenderCounts);
            AssignFrom(g.renderVertexPosition, split.renderVertexPosition);
            AssignFrom(g.renderVertexNormal, split.renderVertexNormal);
            distinctNormals = std::move(split.normals);
            g.renderVertexCount = static_cast<uint32_t>(split.renderVertexPosition.size());
        }

        if (g.renderVertexCount > 0) {
            g.flags |= kMeshHasRenderVertices;
            // renderNormals below holds one normal per shading vertex, so a corner finds its
            // normal at its shading vertex's place, not at its distinct normal's number (the two
            // differ once a normal serves two materials).
            g.cornerNormalIndex.Reserve(s.cornerCount + 1);
            for (size_t c = 0; c < s.cornerCount; ++c)
                g.cornerNormalIndex.PushBack(g.cornerRenderVertex[c]);
            g.cornerNormalIndex.PushBack(kMeshIndexTerminator);
            g.renderNormals.Reserve(g.renderVertexCount);
            // Writes the distinct normals out once per shading vertex: normal numbers 0, 1, 0 give
            // three entries, the third equal to the first.
            for (size_t r = 0; r < g.renderVertexCount; ++r) {
                const Vec3 &n = distinctNormals[g.renderVertexNormal[r]];
                RenderNormal normal;
                normal.x = n.x;
                normal.y = n.y;
                normal.z = n.z;
                g.renderNormals.PushBack(normal);
            }
            g.renderNormalCount = static_cast<uint32_t>(g.renderNormals.Size());
        }
    }

    // Zero for a mesh compiled without shading, because materialFaceCounts is filled only in that
    // part.
    g.materialGroupCount = static_cast<uint32_t>(g.materialFaceCounts.Size());
    BuildBoxMatrices(g);
    BuildPositionBlocks(g);
    BuildPlaneBlocks(g);
    *this = std::move(g);
}

void CompileMeshGeometry(const DbMeshNode &source, CMeshGeometry &target, uint32_t bits) {
    target.Compile(source, bits);
}

// Converts each vertex from the mesh's space to that of its bone and regroups the vertices so that
// those of one bone are consecutive. A mesh without bone data, or an empty skeleton, is left as it
// is.
void BindMeshToSkeleton(CMeshGeometry &g, CFrame3D &meshFrame, CBoneFrameList &bones) {
    if (bones.frames.empty() || g.vertexBones.Empty() || g.boneNames.empty())
        return;

    std::vector<CFrame3D *> boneFrames;
    for (CNamedFrame &bone : bones.frames)
        boneFrames.push_back(&bone.frame);

    // Maps the mesh's own bone numbers to positions in the skeleton. The first bone with an equal
    // name wins, and a name the skeleton lacks keeps 0, so its vertices follow the first bone.
    std::vector<uint32_t> boneMap(g.boneNames.size(), 0);
    for (size_t k = 0; k < g.boneNames.size(); ++k) {
        uint32_t position = 0;
        for (const CNamedFrame &bone : bones.frames) {
            if (bone.name == g.boneNames[k]) {
                boneMap[k] = position;
                break;
            }
            ++position;
        }
        // Vertices store their bone in one byte, so a higher position would be cut to a wrong bone
        // when it is written back below.
        if (boneMap[k] > 0xFF)
            Refuse(g.name, "bone \"" + g.boneNames[k] + "\" is bone " + Num(boneMap[k]) +
                               " of the skeleton, past what a vertex can name");
    }

    const size_t vertices = g.vertexCount;
    if (g.vertexBones.Size() < vertices)
        Refuse(g.name, Num(g.vertexBones.Size()) + " vertex bones for " + Num(vertices) + " vertices");
    if (g.positions.Size() < vertices)
        Refuse(g.name, Num(g.positions.Size()) + " positions for " + Num(vertices) + " vertices");
    // New vertex numbers are stored in 16 bits and must stay below the terminator.
    if (vertices > kMeshIndexTerminator)
        Refuse(g.name, Num(vertices) + " vertices are too many to renumber");
    for (size_t c = 0; c < g.cornerCount; ++c)
        if (c >= g.indices.Size() || g.indices[c] >= vertices)
            Refuse(g.name, "corner " + Num(c) + " names no vertex of the mesh");
    for (uint16_t v : g.renderVertexPosition)
        if (v >= vertices)
            Refuse(g.name, "a shading vertex names vertex " + Num(v) + " of " + Num(vertices));

    // Kept apart from the loop that follows, which overwrites positions and bone numbers. A
    // refusal halfway through that loop would leave some vertices converted and others not.
    for (size_t j = 0; j < vertices; ++j)
        if (g.vertexBones[j] >= boneMap.size())
            Refuse(g.name, "vertex " + Num(j) + " names bone " + Num(g.vertexBones[j]) + " of " +
                               Num(boneMap.size()));

    for (size_t j = 0; j < vertices; ++j) {
        const uint32_t b = boneMap[g.vertexBones[j]];
        // From here on the byte is a position in the skeleton and no longer an index into
        // boneNames, so it must not go through boneMap again.
        g.vertexBones[j] = static_cast<uint8_t>(b);
        CFrame3D &boneFrame = *boneFrames[b];
        // World placements are brought up to date only when marked invalid, so the update is
        // normally paid once per bone and not for each vertex.
        if (!boneFrame.valid)
            boneFrame.UpdateWorld();
        if (!meshFrame.valid)
            meshFrame.UpdateWorld();
        // Scale, rotation and translation lead to world space, and the bone's are then undone in
        // reverse order. Without rotation, (1,0,0) in a mesh of scale 2 at (10,0,0) is (12,0,0) in
        // the world; for a bone of scale 4 at (4,0,0) it becomes (8,0,0) / 4 = (2,0,0). The bone's
        // scale must not be zero.
        const Vec3 world =
            Quaternion::Rotate(meshFrame.worldOrientation, g.positions[j] * meshFrame.worldScale) +
            meshFrame.worldPosition;
        const float inverseScale = 1.0f / boneFrame.worldScale;
        g.positions[j] =
            Quaternion::RotateInverse(boneFrame.worldOrientation, world - boneFrame.worldPosition) *
            inverseScale;
    }

    // New vertex numbers: bone by bone in skeleton order, ascending within a bone.
    std::vector<uint16_t> newNumber(vertices, 0);
    // Vertices on bones 1, 0, 1, 0 are taken in the order 1, 3, 0, 2, so newNumber is 2, 0, 3, 1
    // and the counts are 2 and 2. Each vertex matches exactly one bone, so none is lost or
    // doubled.
    std::vector<uint16_t> counts(boneFrames.size(), 0);
    AlignedArray<Vec3> positions;
    AlignedArray<uint8_t> vertexBones;
    positions.Reserve(vertices);
    vertexBones.Reserve(vertices);
    for (size_t b = 0; b < boneFrames.size(); ++b)
        for (size_t j = 0; j < vertices; ++j)
            if (g.vertexBones[j] == b) {
                newNumber[j] = static_cast<uint16_t>(positions.Size());
                positions.PushBack(g.positions[j]);
                vertexBones.PushBack(static_cast<uint8_t>(b));
                ++counts[b];
            }

    AssignFrom(g.boneVertexCounts, counts);
    g.positions = std::move(positions);
    g.vertexBones = std::move(vertexBones);
    // Corners still hold the old numbers and must follow the move. Stopping at cornerCount keeps
    // the end mark out of the lookup, where it would index past newNumber.
    for (size_t c = 0; c < g.cornerCount; ++c)
        g.indices[c] = newNumber[g.indices[c]];
    for (uint16_t &v : g.renderVertexPosition)
        v = newNumber[v];
    // The names no longer match the renumbered bones. Clearing them also makes a second call
    // return at once, where it would otherwise transform the positions twice.
    g.boneNames.clear();
}
