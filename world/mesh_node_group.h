#pragma once
// The collision ("Col") and light ("Lum") geometry of a decor module: the model nodes and meshes
// whose names begin with the group's three letters, each selected node placed as a named frame and
// each selected mesh compiled with its collision tree. The "Col" group also holds the colliders
// that characters register for one update of the entity manager and the contacts of the last
// swept test. Main thread only.
#include "framework/named_object.h"
#include "geometry/bounding_box.h"
#include "geometry/collision_tree.h"
#include "geometry/frame.h"
#include "geometry/mesh_geometry.h"
#include "geometry/model_db.h"
#include "geometry/vec3.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

// A compiled collision mesh and the tree over its faces (owned).
struct CCollisionMeshEntry {
    CMeshGeometry geometry;
    CollisionTreeRoot tree;
};

// One selected model node placed in the group's frame tree. Named frames never move once made
// (the list is node-based): frames are linked into the frame tree by address.
struct CGroupNamedFrame {
    CFrame3D frame;
    std::string name;
    // 1: the frame's mesh takes part in the swept test.
    int32_t collisionFlag = 0;
    // The model node's kind, copied.
    uint32_t kind = 0;
    // The entry named by the node's mesh name, or null (not owned).
    CCollisionMeshEntry *mesh = nullptr;
};

// Destroying a list destroys every named frame, then the root.
struct CGroupFrameList {
    CFrame3D root;
    std::list<CGroupNamedFrame> frames;
    int32_t word = 0;
};

// A character's oriented box, registered for one update: id = the character's id.
class CBoxCollider : public CNamedObject {
public:
    CBoxCollider(int32_t characterId, const CBoundingBox *box, const CFrame3D &frame);

    const CBoundingBox *box = nullptr; // in the frame's coordinates; not owned
    CFrame3D frame;                    // the character's placement when it registered
};

// A character's upright cylinder, registered for one update: id = the character's id.
class CSphereCollider : public CNamedObject {
public:
    CSphereCollider(int32_t characterId, CFrame3D *frame, float radius);

    float radius = 0.0f;       // world units
    CFrame3D *frame = nullptr; // the character's live frame; not owned
};

class CMeshNodeGroup : public CNamedObject {
public:
    // Builds the group from a loaded model; key = the owning module's id. A damaged collision mesh
    // throws Zarnex::CException (see CMeshGeometry::Compile and BuildCollisionTree).
    CMeshNodeGroup(const char *groupName, const CModelDbContent &model, int32_t moduleKey);
    CMeshNodeGroup(const CMeshNodeGroup &) = delete;
    CMeshNodeGroup &operator=(const CMeshNodeGroup &) = delete;
    ~CMeshNodeGroup() override;

    // True when a collision node answers to that number: a node with a mesh whose name holds the
    // number written as "%03u" at its characters 9 to 11.
    bool HasCollisionObject(uint32_t number) const;
    // The first named frame that answers to that number, or null.
    CGroupNamedFrame *FindCollisionObject(uint32_t number);

    // True when no collision face of the group (active or not) crosses the segment between the
    // world positions of the two frames.
    bool IsSegmentClear(CFrame3D *a, CFrame3D *b);

    // Moves the body (a sphere of the given radius around its frame's origin, already at the
    // wanted position) from the previous position to where the decor lets it be: sub-steps of at
    // most 0.75 radius, snapped onto ground found within 6 units below (+y is down), pushed out of
    // collision faces and edges, other characters' boxes and spheres. noGround (written only when
    // probeGround is set) tells whether the last sub-step found ground. True when any ground or
    // face, edge or box push was applied. The "Col" group's contacts list then holds the
    // characters whose boxes were touched. `reserved` is ignored.
    bool SweepSphere(const Vec3 *previous, CFrame3D *body, float radius, bool probeGround, int32_t selfId,
                     bool testColliders, uint8_t *noGround, int32_t reserved);

    // Registrations of the "Col" group (a "Lum" group keeps none): appended at the tail.
    void AddBoxCollider(int32_t characterId, const CBoundingBox *box, const CFrame3D &frame);
    void AddSphereCollider(int32_t characterId, CFrame3D *frame, float radius);

    // Whether the name marks a main collision mesh or node: exactly 8 characters beginning with
    // "COL_", "Col_" or "col_".
    static bool IsMainCollisionName(const std::string &name);

    DbMap<CCollisionMeshEntry> meshes;
    CGroupFrameList frameList;
    Vec3 mainMinimum;
    Vec3 mainMaximum;
    CFrame3D mainFrame;
    int32_t meshFrameCount = 0;

protected:
    void LoadMeshes(const CModelDbContent &model);
    // Depth-first by parent names; `path` holds the names of the nodes above, so that a model
    // whose parent names loop is walked once.
    void BuildFrames(const CModelDbContent &model, const std::string &parentName,
                     DbMap<CCollisionMeshEntry> &map, CGroupFrameList &list, const std::string &groupUpper,
                     std::vector<std::string> &path);
};

// The "Col" group: colliders and contacts besides the geometry.
class CColNodeGroup : public CMeshNodeGroup {
public:
    CColNodeGroup(const char *groupName, const CModelDbContent &model, int32_t moduleKey);
    // Empties the contacts, then the sphere colliders, then the box colliders.
    ~CColNodeGroup() override;

    CObjList boxColliders;
    CObjList sphereColliders;
    // Plain CNamedObjects: id = a character touched by the last swept test; key = the distance
    // between the two frames at the touch, in thousandths.
    CObjList contacts;
};

// A point given in world coordinates, in the frame's coordinates (the frame's world placement is
// refreshed first).
Vec3 WorldToFrame(CFrame3D *frame, const Vec3 &world);
