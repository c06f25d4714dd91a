/*
 * Sorts the faces of a mesh into a binary tree of boxes and walks it to collect the faces of
 * leaves whose boxes pass a test. BuildCollisionTree checks the mesh, computes a centroid per face
 * and lets TreeBuilder::Build split the face list recursively. QueryBox and QuerySegment differ
 * only in the box test they give Visit, which passes each leaf it reaches to Report, and that
 * calls the callback or appends to result.
 */
#include "geometry/collision_tree.h"

#include "framework/exceptions.h"
#include "geometry/geo_query.h"

#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kMaxFaces = 65535;

// Tried in this order; on equal balance the earlier one wins.
const Vec3 kSplitDirections[9] = {Vec3(1, 0, 0), Vec3(0, 1, 0),  Vec3(0, 0, 1), Vec3(1, 1, 0), Vec3(1, -1, 0),
                                  Vec3(1, 0, 1), Vec3(1, 0, -1), Vec3(0, 1, 1), Vec3(0, 1, -1)};

// Before Build runs, the corner indices must have been checked, since Corner does no range check,
// centroids must hold one entry per face, and leafLimit must be at least 1.
struct TreeBuilder {
    const DbMeshNode &mesh;
    std::size_t leafLimit;
    std::vector<Vec3> centroids; // per face

    const Vec3 &Corner(uint16_t face, int k) const { return mesh.vertices[mesh.faceIndices[3 * face + k]]; }

    AxisBox FaceBounds(const std::vector<uint16_t> &faces) const {
        AxisBox box = AxisBox::Empty();
        for (uint16_t f : faces)
            for (int k = 0; k < 3; ++k)
                box.Widen(Corner(f, k));
        return box;
    }

    // A list that is split has at least two faces and each part gets at least one, so the
    // recursion ends. An empty list becomes a leaf without faces.
    std::unique_ptr<CCollisionNode> Build(const AxisBox &box, std::vector<uint16_t> faces) const {
        if (faces.size() <= leafLimit)
            return std::make_unique<CCollisionLeaf>(box, std::move(faces));

        Vec3 sum;
        for (uint16_t f : faces)
            sum = sum + centroids[f];
        const Vec3 mean = sum * (1.0f / static_cast<float>(faces.size()));

        int best = 0;
        long bestImbalance = -1;
        std::size_t bestNegative = 0;
        for (int d = 0; d < 9; ++d) {
            std::size_t negative = 0;
            // Only the sign counts, so the directions need not have unit length. Of 10 faces, 4
            // negative ones give an imbalance of |4 - 6| = 2.
            for (uint16_t f : faces)
                if (Vec3::Dot(centroids[f] - mean, kSplitDirections[d]) < 0.0f)
                    ++negative;
            const long imbalance =
                std::labs(static_cast<long>(negative) - static_cast<long>(faces.size() - negative));
            if (bestImbalance < 0 || imbalance < bestImbalance) {
                best = d;
                bestImbalance = imbalance;
                bestNegative = negative;
            }
        }

        std::vector<uint16_t> firstFaces, secondFaces;
        // A one-sided split has the largest possible imbalance, so if the best one is one-sided,
        // all nine are.
        if (bestNegative != 0 && bestNegative != faces.size()) {
            for (uint16_t f : faces)
                (Vec3::Dot(centroids[f] - mean, kSplitDirections[best]) < 0.0f ? firstFaces : secondFaces)
                    .push_back(f);
        } else {
            // Every centroid on one side (they coincide, say): deal the faces out in turn.
            for (std::size_t i = 0; i < faces.size(); ++i)
                (i % 2 == 0 ? firstFaces : secondFaces).push_back(faces[i]);
        }
        // Measured before the lists are moved away below. Faces are divided by centroid but boxes
        // cover whole triangles, so sibling boxes may overlap.
        const AxisBox firstBox = FaceBounds(firstFaces);
        const AxisBox secondBox = FaceBounds(secondFaces);
        auto node = std::make_unique<CCollisionNode>(box);
        node->first = Build(firstBox, std::move(firstFaces));
        node->second = Build(secondBox, std::move(secondFaces));
        return node;
    }
};

[[noreturn]] void Refuse(const DbMeshNode &mesh, const std::string &what) {
    throw Zarnex::CException("Collision tree of mesh \"" + mesh.name + "\": " + what);
}

bool BoxesOverlap(const AxisBox &node, const AxisBox &q) {
    if (node.maximum.x < q.minimum.x || node.minimum.x > q.maximum.x)
        return false;
    if (node.maximum.y < q.minimum.y || node.minimum.y > q.maximum.y)
        return false;
    if (node.maximum.z < q.minimum.z || node.minimum.z > q.maximum.z)
        return false;
    return true;
}

} // namespace

CCollisionNode::~CCollisionNode() {
    // Spelled out because members would otherwise be destroyed in reverse order of declaration,
    // second before first.
    first.reset();
    second.reset();
}

void BuildCollisionTree(const DbMeshNode &mesh, CollisionTreeRoot &root, uint32_t leafLimit) {
    // Done before the checks, so that a throw leaves root empty instead of holding the previous
    // tree.
    root.reset();
    const std::size_t faceCount = mesh.faceCount;
    if (faceCount > kMaxFaces)
        Refuse(mesh, std::to_string(faceCount) + " faces, more than 65535");
    // Counts whole triples: 8 indices hold 2, too few for 3 faces.
    if (mesh.faceIndices.size() / 3 < faceCount)
        Refuse(mesh, std::to_string(faceCount) + " faces but " + std::to_string(mesh.faceIndices.size()) +
                         " corner indices");
    for (std::size_t c = 0; c < 3 * faceCount; ++c)
        if (mesh.faceIndices[c] >= mesh.vertices.size())
            Refuse(mesh, "face " + std::to_string(c / 3) + " names vertex " +
                             std::to_string(mesh.faceIndices[c]) + " of " +
                             std::to_string(mesh.vertices.size()));

    // A limit of 0 would split a single face forever.
    TreeBuilder builder{mesh, leafLimit == 0 ? 1u : leafLimit, {}};
    builder.centroids.reserve(faceCount);
    std::vector<uint16_t> faces(faceCount);
    for (std::size_t f = 0; f < faceCount; ++f) {
        faces[f] = static_cast<uint16_t>(f);
        const uint16_t face = static_cast<uint16_t>(f);
        builder.centroids.push_back(
            (builder.Corner(face, 0) + builder.Corner(face, 1) + builder.Corner(face, 2)) * 0.33333334f);
    }
    root = builder.Build(PointBounds(mesh.vertices), std::move(faces));
}

void CCollisionQuery::Report(const CCollisionLeaf &leaf) {
    // A query without a callback still sets the pointer, to an empty function, so the function
    // itself is tested too before result is used.
    if (callback_ && *callback_) {
        for (uint16_t f : leaf.faces)
            (*callback_)(f);
        return;
    }
    result.insert(result.end(), leaf.faces.begin(), leaf.faces.end());
}

template <class Test> void CCollisionQuery::Visit(const CCollisionNode *node, const Test &test) {
    // Recursion enters the first child and the loop follows the second. A failed box skips
    // everything below it, which relies on each box holding all the faces beneath it. A null tree
    // reports nothing.
    while (node && test(node->box)) {
        if (!node->first) {
            // Only leaves lack children.
            Report(*static_cast<const CCollisionLeaf *>(node));
            return;
        }
        Visit(node->first.get(), test);
        node = node->second.get();
    }
}

void CCollisionQuery::QueryBox(const CollisionTreeRoot &tree, const AxisBox &query,
                               const FaceCallback &callback) {
    // Addresses are stored, not copies: root is usable after the query only while the caller's
    // tree pointer lives. A callback must not start another query on this object, since that would
    // replace callback_ and clear it.
    root = &tree;
    result.clear();
    callback_ = &callback;
    Visit(tree.get(), [&query](const AxisBox &box) { return BoxesOverlap(box, query); });
    callback_ = nullptr;
}

void CCollisionQuery::QuerySegment(const CollisionTreeRoot &tree, const Vec3 &a, const Vec3 &b,
                                   const FaceCallback &callback) {
    root = &tree;
    result.clear();
    callback_ = &callback;
    // The segment meets only boxes here, so the faces reported are candidates for an exact
    // triangle test.
    Visit(tree.get(),
          [&a, &b](const AxisBox &box) { return SegmentOverlapsBox(a, b, box.minimum, box.maximum); });
    callback_ = nullptr;
}
