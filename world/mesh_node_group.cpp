/*
 * Turns a loaded model into a group of named frames and compiled meshes, then answers queries
 * about them by collision number or by line of sight. Meshes are loaded before the frames, because
 * each frame stores a pointer to its entry in the mesh map. Geometric queries bring world points
 * into each frame's own space, where the mesh and its tree are stated, and refresh world
 * placements on the way. Collider registrations take effect only when the object is a
 * CColNodeGroup.
 */
#include "world/mesh_node_group.h"

#include "geometry/bounding_volume.h"
#include "geometry/geo_query.h"
#include "geometry/matrix3.h"
#include "geometry/quaternion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Lower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Only the three spellings of the group name select a mesh: "Col", "COL" and "col" for "Col".
bool SelectsMesh(const std::string &meshName, const std::string &group) {
    if (meshName.size() < 3)
        return false;
    const std::string head = meshName.substr(0, 3);
    return head == group.substr(0, 3) || head == Upper(group).substr(0, 3) ||
           head == Lower(group).substr(0, 3);
}

// Whether the frame answers to the collision number: name of at least 12 characters, a mesh, and
// the number's "%03u" text exactly at characters 9 to 11 (so 1000 and above never answer).
bool AnswersTo(const CGroupNamedFrame &frame, uint32_t number) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%03u", number);
    // The size test comes first, so the comparison stays within the name. For 42 the text is
    // "042", and "COL_0000_042" answers.
    return length == 3 && frame.mesh && frame.name.size() >= 12 && frame.name.compare(9, 3, text, 3) == 0;
}

} // namespace

Vec3 WorldToFrame(CFrame3D *frame, const Vec3 &world) {
    frame->UpdateWorld();
    // Undoes the placement from the outside in: translation, then rotation, then scale. Another
    // order would give wrong coordinates under a rotated, unevenly scaled frame.
    return Vec3::DivideBy(frame->worldScale,
                          Quaternion::RotateInverse(frame->worldOrientation, world - frame->worldPosition));
}

// The box keeps its own copy of the frame, while the sphere below keeps the caller's pointer, so
// that frame must outlive the registration.
CBoxCollider::CBoxCollider(int32_t characterId, const CBoundingBox *box_, const CFrame3D &frame_)
    : CNamedObject(characterId, 0), box(box_), frame(CFrame3D::CFrame3DCopy(frame_)) {}

CSphereCollider::CSphereCollider(int32_t characterId, CFrame3D *frame_, float radius_)
    : CNamedObject(characterId, 0), radius(radius_), frame(frame_) {}

// "Col_Main" passes; "cOl_Main" fails on its mixed case, and "COL_0000_042" on its length.
bool CMeshNodeGroup::IsMainCollisionName(const std::string &name) {
    if (name.size() != 8)
        return false;
    return name.compare(0, 4, "COL_") == 0 || name.compare(0, 4, "Col_") == 0 ||
           name.compare(0, 4, "col_") == 0;
}

CMeshNodeGroup::CMeshNodeGroup(const char *groupName, const CModelDbContent &model, int32_t moduleKey)
    : CNamedObject(groupName, 8888, moduleKey) {
    LoadMeshes(model);
    std::vector<std::string> path;
    // A null group name becomes an empty prefix, which matches every node, though no mesh was
    // selected for it.
    BuildFrames(model, std::string(), meshes, frameList, Upper(groupName ? groupName : ""), path);
    for (CGroupNamedFrame &named : frameList.frames) {
        if (!named.mesh)
            continue;
        named.collisionFlag = 1;
        ++meshFrameCount;
        if (IsMainCollisionName(named.name))
            mainFrame = named.frame; // the last main node wins
    }
}

CMeshNodeGroup::~CMeshNodeGroup() {
    // The named frames go before the root they hang from; the map's trees and arrays after.
    frameList.frames.clear();
}

void CMeshNodeGroup::LoadMeshes(const CModelDbContent &model) {
    const std::string group = name ? name : "";
    for (const auto &[meshName, source] : model.meshes) {
        if (!SelectsMesh(meshName, group))
            continue;
        // The bounds below come from the last main mesh visited, whether or not its name was new
        // to the map, whereas geometry and tree are built only on the first insertion.
        auto [it, inserted] = meshes.try_emplace(meshName);
        if (IsMainCollisionName(meshName)) {
            const AxisBox bounds = PointBounds(source.vertices);
            mainMinimum = bounds.minimum;
            mainMaximum = bounds.maximum;
        }
        if (inserted) {
            CompileMeshGeometry(source, it->second.geometry, kMeshCompileCollision);
            BuildCollisionTree(source, it->second.tree, 1);
        }
    }
}

// Each call scans all nodes for the children of one parent, starting from the empty name. Nodes
// outside the group get no frame, but the walk still descends through them, so selected nodes
// deeper down are found.
void CMeshNodeGroup::BuildFrames(const CModelDbContent &model, const std::string &parentName,
                                 DbMap<CCollisionMeshEntry> &map, CGroupFrameList &list,
                                 const std::string &groupUpper, std::vector<std::string> &path) {
    const size_t n = groupUpper.size();
    for (const auto &[key, node] : model.nodes) {
        if (node.parentName != parentName)
            continue;
        // A node already on the walk's path would loop forever (its parent names form a cycle).
        if (node.name == parentName || std::find(path.begin(), path.end(), node.name) != path.end())
            continue;
        // Any mix of case passes here, unlike the mesh selection: a node "cOl_1" gets a frame
        // although a mesh of that name is not loaded.
        if (node.name.size() >= n && Upper(node.name.substr(0, n)) == groupUpper) {
            auto found = map.find(node.meshName);
            CCollisionMeshEntry *mesh = found == map.end() ? nullptr : &found->second;
            // A selected node whose parent was not selected hangs directly from the root, with its
            // own position, orientation and scale unchanged.
            CFrame3D *parent = &list.root;
            if (!node.parentName.empty()) {
                // A parent's frame is appended before its children are walked, so it is already in
                // the list here.
                for (CGroupNamedFrame &named : list.frames)
                    if (named.name == node.parentName) {
                        parent = &named.frame;
                        break;
                    }
            }
            const Quaternion orientation = Quaternion::FromMatrix(Matrix3::FromQuaternion(node.orientation));
            list.frames.push_back(
                CGroupNamedFrame{CFrame3D::CFrame3DInParent(parent, node.position, orientation, node.scale),
                                 node.name, 0, node.kind, mesh});
        }
        path.push_back(node.name);
        BuildFrames(model, node.name, map, list, groupUpper, path);
        // Only ancestors stay on the path, so the same name may still be met on another branch.
        path.pop_back();
    }
}

CGroupNamedFrame *CMeshNodeGroup::FindCollisionObject(uint32_t number) {
    for (CGroupNamedFrame &named : frameList.frames)
        if (AnswersTo(named, number))
            return &named;
    return nullptr;
}

bool CMeshNodeGroup::HasCollisionObject(uint32_t number) const {
    for (const CGroupNamedFrame &named : frameList.frames)
        if (AnswersTo(named, number))
            return true;
    return false;
}

// The tree narrows each mesh to candidate faces and the exact face test decides; the first hit
// ends the search. A group without meshes is clear.
bool CMeshNodeGroup::IsSegmentClear(CFrame3D *a, CFrame3D *b) {
    a->UpdateWorld();
    b->UpdateWorld();
    const Vec3 worldA = a->worldPosition;
    const Vec3 worldB = b->worldPosition;
    CCollisionQuery query;
    for (CGroupNamedFrame &named : frameList.frames) {
        if (!named.mesh)
            continue;
        // Both ends are converted anew for each frame, since the tree and the geometry use that
        // frame's coordinates.
        const Vec3 localA = WorldToFrame(&named.frame, worldA);
        const Vec3 localB = WorldToFrame(&named.frame, worldB);
        query.QuerySegment(named.mesh->tree, localA, localB);
        for (uint16_t face : query.result)
            if (CollideSegmentFace(localA, localB, named.mesh->geometry, face, kHitFront | kHitBack).flags)
                return false;
    }
    return true;
}

// In a group of another type nothing is allocated and the call has no effect.
void CMeshNodeGroup::AddBoxCollider(int32_t characterId, const CBoundingBox *box, const CFrame3D &frame) {
    if (auto *col = dynamic_cast<CColNodeGroup *>(this))
        col->boxColliders.Insert(new CBoxCollider(characterId, box, frame));
}

void CMeshNodeGroup::AddSphereCollider(int32_t characterId, CFrame3D *frame, float radius) {
    if (auto *col = dynamic_cast<CColNodeGroup *>(this))
        col->sphereColliders.Insert(new CSphereCollider(characterId, frame, radius));
}

CColNodeGroup::CColNodeGroup(const char *groupName, const CModelDbContent &model, int32_t moduleKey)
    : CMeshNodeGroup(groupName, model, moduleKey) {}

CColNodeGroup::~CColNodeGroup() {
    contacts.Clear();
    sphereColliders.Clear();
    boxColliders.Clear();
}
