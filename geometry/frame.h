#pragma once
// Coordinate frames: a placement (orientation, position, uniform scale) relative to a parent,
// a lazily cached placement relative to the world, and a tree whose root is the one world frame.
// Main thread only.
#include "geometry/matrix3.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"

#include <cstdint>

// The tree links own nothing: a frame belongs to whatever embeds it, and a dying frame hands its
// children to its parent. Every operation that changes a frame's placement or parent invalidates
// its whole subtree; the world values may be read directly only while `valid` is 1 (call
// UpdateWorld first otherwise).
//
// Placement operations take a reference frame: any frame, this one, its parent or the world.
// Setters on the world frame do nothing. A frame must not be given a zero scale while it hangs
// directly under the world frame (its world scale would be 0, and dividing by it is not finite).
class CFrame3D {
public:
    // Identity placement, invalid, first child of the world frame.
    CFrame3D();
    // Same parent and local placement as other; no children; invalid.
    CFrame3D(const CFrame3D &other);
    // Takes other's parent and local placement; keeps its own children.
    CFrame3D &operator=(const CFrame3D &other);
    // Moves the children under the parent (keeping their world placement), then unlinks.
    ~CFrame3D();

    // The root frame: identity placement, valid, no parent. The argument is ignored.
    static CFrame3D CFrame3DRoot(int ignored);
    // Local placement given, invalid, first child of parent.
    static CFrame3D CFrame3DInParent(CFrame3D *parent, const Vec3 &position, const Quaternion &orientation,
                                     const float &scale);
    static CFrame3D CFrame3DCopy(const CFrame3D &other);

    // The process-wide root; exists while any source file that includes this header is live.
    static CFrame3D *WorldFrame();

    void SetPosition(CFrame3D *ref, const Vec3 &p);
    Vec3 &GetPosition(Vec3 &out, CFrame3D *ref);
    void Translate(CFrame3D *ref, const Vec3 &d);
    void SetOrientation(CFrame3D *ref, const Quaternion &q);
    Quaternion &GetOrientation(Quaternion &out, CFrame3D *ref);
    // Rotation given in ref's axes, about this frame's own origin.
    void Rotate(CFrame3D *ref, const Quaternion &r);
    void SetScale(CFrame3D *ref, const float &s);
    float &GetScale(float &out, CFrame3D *ref);
    // With keepWorld the local placement is re-expressed under the new parent so that the world
    // placement stays; without it the frame jumps with its new parent. No cycle check.
    void SetParent(CFrame3D *newParent, uint8_t keepWorld);
    void UpdateWorld();
    // A point given in this frame's coordinates, in world coordinates, and back; the world
    // placement is refreshed first.
    Vec3 PointToWorld(const Vec3 &v);
    Vec3 PointFromWorld(const Vec3 &w);

    // Inserts at the head of parent's child list.
    void AttachTo(CFrame3D *newParent);
    // Unlinks from the parent's child list (the parent pointer stays); returns the former next
    // sibling.
    CFrame3D *Detach();
    void Invalidate();
    // The children end up at the head of target's list in reverse order.
    void MoveChildrenTo(CFrame3D *target);
    void CopyPlacement(const CFrame3D &other);

    Quaternion localOrientation;
    Vec3 localPosition;
    float localScale = 1.0f;
    Quaternion worldOrientation;
    Vec3 worldPosition;
    float worldScale = 1.0f;
    CFrame3D *parent = nullptr;
    uint8_t valid = 0;
    CFrame3D *previousSibling = nullptr;
    CFrame3D *nextSibling = nullptr;
    CFrame3D *firstChild = nullptr;

private:
    struct RootTag {};
    struct UnlinkedTag {};
    explicit CFrame3D(RootTag);
    explicit CFrame3D(UnlinkedTag);
    CFrame3D(CFrame3D *parent, const Vec3 &position, const Quaternion &orientation, const float &scale);

    bool IsWorld() const { return this == WorldFrame(); }
};

// Maps points of one frame's coordinates into another's in one step: v' = matrix·v + translation.
struct CFrameTransform {
    Vec3 translation;
    Matrix3 matrix; // rotation already multiplied by the scale ratio
    float scale = 1.0f;

    // Makes both frames current and maps source coordinates into target coordinates. Kind 2 fills
    // the rotation only, kind 7 translation, scaled rotation and scale ratio; any other kind leaves
    // the identity.
    CFrameTransform &Set(CFrame3D *target, CFrame3D *source, int kind);
    // translation + matrix·p.
    Vec3 TransformPoint(const Vec3 &p) const {
        return Vec3(translation.x + matrix.m00 * p.x + matrix.m01 * p.y + matrix.m02 * p.z,
                    translation.y + matrix.m10 * p.x + matrix.m11 * p.y + matrix.m12 * p.z,
                    translation.z + matrix.m20 * p.x + matrix.m21 * p.y + matrix.m22 * p.z);
    }
};

// A frame's placement in world coordinates, for callers that only read it.
inline Vec3 WorldPosition(CFrame3D *frame) {
    Vec3 position;
    frame->GetPosition(position, CFrame3D::WorldFrame());
    return position;
}
inline Quaternion WorldOrientation(CFrame3D *frame) {
    Quaternion orientation;
    frame->GetOrientation(orientation, CFrame3D::WorldFrame());
    return orientation;
}

// Keeps the world frame alive: one guard per source file that includes this header, so that the
// world frame is built before, and destroyed after, every frame of static storage.
class CWorldFrameInit {
public:
    CWorldFrameInit();
    ~CWorldFrameInit();
    CWorldFrameInit(const CWorldFrameInit &) = delete;
    CWorldFrameInit &operator=(const CWorldFrameInit &) = delete;
};
static CWorldFrameInit sWorldFrameInit;
