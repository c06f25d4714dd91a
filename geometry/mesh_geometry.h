#pragma once
// Compiled mesh geometry: a mesh of a model file made ready for drawing and collision. The
// triangle data is copied, face planes (and on request edge planes) computed, material groups
// counted, shading vertices split wherever a vertex carries several normals or materials, and the
// positions and face planes regrouped by four for the routines that transform four vertices or
// test four planes at once. Main thread only.
#include "geometry/aligned_vector.h"
#include "geometry/bounding_box.h"
#include "geometry/model_db.h"
#include "geometry/vec3.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

class CFrame3D;
struct CBoneFrameList;

// An AlignedVector that owns its storage and copies deeply, so that a compiled mesh taken into a
// table by copy shares nothing with its source. Storage is sized once by the compile (reserve,
// then fill); PushBack grows by doubling when a caller has not reserved.
template <class T> class AlignedArray {
public:
    AlignedArray() = default;
    AlignedArray(const AlignedArray &other) { Assign(other.Data(), other.Size()); }
    AlignedArray(AlignedArray &&other) noexcept { Swap(other); }
    AlignedArray &operator=(const AlignedArray &other) {
        if (this != &other) {
            AlignedArray copy(other);
            Swap(copy);
        }
        return *this;
    }
    AlignedArray &operator=(AlignedArray &&other) noexcept {
        if (this != &other) {
            Clear();
            Swap(other);
        }
        return *this;
    }
    ~AlignedArray() = default;

    void Swap(AlignedArray &other) noexcept {
        std::swap(storage.begin, other.storage.begin);
        std::swap(storage.end, other.storage.end);
        std::swap(storage.capacityEnd, other.storage.capacityEnd);
    }

    // Room for n elements in all, the elements kept.
    void Reserve(std::size_t n) {
        if (n <= storage.Capacity())
            return;
        T *fresh = AlignedVector<T>::Allocate(n);
        const std::size_t size = Size();
        if (size)
            std::memcpy(static_cast<void *>(fresh), storage.begin, size * sizeof(T));
        storage.Release();
        storage.begin = fresh;
        storage.end = fresh + size;
        storage.capacityEnd = fresh + n;
    }
    void PushBack(const T &value) {
        if (storage.end == storage.capacityEnd)
            Reserve(Size() ? 2 * Size() : 4);
        std::memcpy(static_cast<void *>(storage.end), &value, sizeof(T));
        ++storage.end;
    }
    // Exactly n elements copied from data (an empty array for n = 0).
    void Assign(const T *data, std::size_t n) {
        Clear();
        if (!n)
            return;
        Reserve(n);
        std::memcpy(static_cast<void *>(storage.begin), data, n * sizeof(T));
        storage.end = storage.begin + n;
    }
    // Exactly n elements, every byte zero.
    void AssignZero(std::size_t n) {
        Clear();
        if (!n)
            return;
        Reserve(n);
        std::memset(static_cast<void *>(storage.begin), 0, n * sizeof(T));
        storage.end = storage.begin + n;
    }
    void Clear() { storage.Release(); }

    std::size_t Size() const { return storage.Size(); }
    bool Empty() const { return storage.begin == storage.end; }
    T *Data() { return storage.begin; }
    const T *Data() const { return storage.begin; }
    T &operator[](std::size_t i) { return storage.begin[i]; }
    const T &operator[](std::size_t i) const { return storage.begin[i]; }
    T *begin() { return storage.begin; }
    T *end() { return storage.end; }
    const T *begin() const { return storage.begin; }
    const T *end() const { return storage.end; }

    AlignedVector<T> storage;
};

// A shading normal; the fourth float is padding (0).
struct RenderNormal {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Four vertices: four x values, four y values, four z values.
struct PositionBlock {
    float x[4];
    float y[4];
    float z[4];
};

// Four face planes: four normal x, four normal y, four normal z, four distances.
struct PlaneBlock {
    float nx[4];
    float ny[4];
    float nz[4];
    float d[4];
};

static_assert(sizeof(RenderNormal) == 16 && sizeof(PositionBlock) == 48 && sizeof(PlaneBlock) == 64);

// Compile bits, and the bits of CMeshGeometry::flags.
enum : uint32_t {
    kMeshCompileCollision = 0x1,   // face materials and edge planes (flag 0x1)
    kMeshCompileShading = 0x2,     // texture coordinates, bones, material groups, shading vertices (flag 0x2)
    kMeshCompileMarks = 0x10,      // vertex marks from the corner colours (no flag)
    kMeshHasRenderVertices = 0x20, // flag: shading vertices exist
    kMeshHasUvs = 0x100,           // flag: texture coordinates present
};

// The word with all 32 bits set that ends the position array and the block arrays.
constexpr uint32_t kMeshTerminatorBits = 0xFFFFFFFFu;
// The 16-bit index that ends the index arrays.
constexpr uint16_t kMeshIndexTerminator = 0xFFFF;

class CMeshGeometry {
public:
    // An empty name, a zero box, zeroed box matrices and empty arrays.
    CMeshGeometry() = default;

    // Compiles the source into this geometry, replacing what it held. Face planes, the box
    // matrices and both block arrays are always built; the bits ask for the rest. A mesh whose
    // arrays do not match its counts, or whose corner, vertex, shading-vertex or normal numbers
    // fall outside their tables, is refused with Zarnex::CException naming the mesh, and this
    // geometry is left as it was.
    void Compile(const DbMeshNode &source, uint32_t bits);

    std::string name;
    CBoundingBox box;
    uint32_t flags = 0;
    // Both map the unit cube (-1 .. 1 along the box axes) onto the box; see Compile.
    float boxMatrixA[4][4] = {};
    float boxMatrixB[4][4] = {};
    int32_t word = 0;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint32_t cornerCount = 0;
    uint32_t renderVertexCount = 0;
    uint32_t renderNormalCount = 0;
    uint32_t materialGroupCount = 0;
    // The vertices, then (0, 0, 0) with the x bits all set. A mesh bound to its skeleton holds
    // exactly vertexCount positions, regrouped by bone, without the terminator.
    AlignedArray<Vec3> positions;
    AlignedArray<uint8_t> vertexMarks; // per vertex: a corner of it is coloured exactly 0x00FF0000
    AlignedArray<uint8_t> vertexBones; // per vertex: the bone that moves it
    AlignedArray<uint16_t> materialFaceCounts;
    std::vector<uint32_t> extraWords;
    AlignedArray<DbPlane> facePlanes; // per face, then (x bits all set, 0, 1, 0)
    AlignedArray<uint16_t> faceMaterials;
    AlignedArray<uint16_t> indices; // three vertex numbers per face, then 0xFFFF
    AlignedArray<uint16_t> cornerRenderVertex;
    // Per corner, where its normal lies in renderNormals (which holds one normal per shading
    // vertex), then 0xFFFF.
    AlignedArray<uint16_t> cornerNormalIndex;
    AlignedArray<Vec2> uvs;
    AlignedArray<DbPlane> edgePlanes; // three per face: inside when m.q - d >= 0 for all three
    AlignedArray<uint16_t> materialRenderCounts;
    AlignedArray<uint16_t> renderVertexPosition; // per shading vertex, its vertex
    AlignedArray<uint16_t> renderVertexNormal;   // per shading vertex, its distinct normal's number
    AlignedArray<RenderNormal> renderNormals;    // per shading vertex after the compile
    std::vector<std::string> boneNames;
    AlignedArray<uint16_t> boneVertexCounts; // per bone of the skeleton, once bound
    // Blocks of four; the lanes past the last vertex or face never change a result (the last
    // vertex repeated, planes at the largest distance). Each array ends with a block whose first
    // word has all bits set.
    AlignedArray<PositionBlock> positionBlocks;
    AlignedArray<PlaneBlock> planeBlocks;
};

// The single entry of the compile. Model meshes pass kMeshCompileShading | kMeshCompileMarks
// (0x12), collision meshes kMeshCompileCollision (0x1).
void CompileMeshGeometry(const DbMeshNode &source, CMeshGeometry &target, uint32_t bits);

// Rewrites a compiled mesh of a skinned model into the space of its bones: each vertex is taken
// from the mesh node's frame into the frame of the bone that moves it, the vertices are regrouped
// bone by bone (boneVertexCounts), the indices renumbered and the bone names dropped. Bone names
// the skeleton lacks go to the first bone. Does nothing without bones, vertex bones or bone names.
// The block arrays keep the positions from before. Throws Zarnex::CException for a vertex bone
// outside the mesh's bone names or vertex numbers outside the mesh.
void BindMeshToSkeleton(CMeshGeometry &geometry, CFrame3D &meshFrame, CBoneFrameList &bones);
