#pragma once
// A tree of axis-aligned boxes over the triangles of a collision mesh, built once at load time,
// and the box and segment queries that name the triangles worth an exact test. Main thread only;
// a query object holds its result, so concurrent queries need one object each.
#include "geometry/bounding_volume.h"
#include "geometry/model_db.h"
#include "geometry/vec3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// An inner node has both children, a leaf (CCollisionLeaf) neither. A node owns its children.
class CCollisionNode {
public:
    explicit CCollisionNode(const AxisBox &box) : box(box) {}
    CCollisionNode(const CCollisionNode &) = delete;
    CCollisionNode &operator=(const CCollisionNode &) = delete;
    // The first child goes before the second.
    virtual ~CCollisionNode();

    AxisBox box;
    std::unique_ptr<CCollisionNode> first;  // centroids on the negative side of the split
    std::unique_ptr<CCollisionNode> second; // the others
};

class CCollisionLeaf : public CCollisionNode {
public:
    CCollisionLeaf(const AxisBox &box, std::vector<uint16_t> faces)
        : CCollisionNode(box), faces(std::move(faces)) {}

    std::vector<uint16_t> faces;
};

using CollisionTreeRoot = std::unique_ptr<CCollisionNode>;

// Replaces the tree that root holds by one over every face of the mesh, leaves holding at most
// leafLimit faces (a limit of 0 counts as 1). The root box holds all the mesh's vertices, used or
// not. Throws Zarnex::CException naming the mesh when it has more than 65535 faces (face numbers
// are 16-bit), fewer corner indices than its faces need, or a corner naming a missing vertex; root
// is then empty.
void BuildCollisionTree(const DbMeshNode &mesh, CollisionTreeRoot &root, uint32_t leafLimit);

class CCollisionQuery {
public:
    // Called once per face reached; its answer is not used.
    using FaceCallback = std::function<uint16_t(uint16_t)>;

    // The faces of every leaf whose box overlaps [minimum, maximum]; touching boxes overlap.
    void QueryBox(const CollisionTreeRoot &tree, const AxisBox &query, const FaceCallback &callback = {});
    // The faces of every leaf whose box the segment from a to b may cross.
    void QuerySegment(const CollisionTreeRoot &tree, const Vec3 &a, const Vec3 &b,
                      const FaceCallback &callback = {});

    // The tree of the last query.
    const CollisionTreeRoot *root = nullptr;
    // Emptied by each query; without a callback it receives the faces of the leaves reached, leaf
    // after leaf, each leaf's faces in their order. With a callback it stays empty.
    std::vector<uint16_t> result;

private:
    template <class Test> void Visit(const CCollisionNode *node, const Test &test);
    void Report(const CCollisionLeaf &leaf);

    const FaceCallback *callback_ = nullptr;
};
