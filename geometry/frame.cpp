/*
 * Stores each frame's placement relative to its parent and works out the world placement only when
 * it is needed. Setters convert their argument into the parent's coordinates, write the local
 * values and then call Invalidate; reads that need world values go through UpdateWorld, which
 * climbs to the nearest current ancestor and composes downwards from there. Conversions between
 * unrelated frames pass through world coordinates. The world frame, created by the first
 * CWorldFrameInit guard, must exist before a frame can be linked under it.
 */
#include "geometry/frame.h"

#include "geometry/scale_factor.h"

#include <initializer_list>

namespace {

// Zero-initialised before any dynamic initialisation, so the guards may count from the start.
int sWorldFrameGuards = 0;
CFrame3D *sWorldFrame = nullptr;

Vec3 ToWorld(CFrame3D *f, const Vec3 &v) { return f->PointToWorld(v); }
Vec3 FromWorld(CFrame3D *f, const Vec3 &w) { return f->PointFromWorld(w); }

// a·b
Quaternion Mul(const Quaternion &a, const Quaternion &b) {
    Quaternion out;
    return a.Multiply(out, b);
}

// a*·b
Quaternion ConjMul(const Quaternion &a, const Quaternion &b) {
    // The conjugate undoes a rotation only for unit quaternions, so the orientations used here
    // have to stay normalised.
    Quaternion out;
    return a.ConjugateMul(out, b);
}

} // namespace

CWorldFrameInit::CWorldFrameInit() {
    // The root is built in place, without a copy: the copy constructor would try to link it under
    // a parent that does not exist.
    if (sWorldFrameGuards++ == 0)
        sWorldFrame = new CFrame3D(CFrame3D::CFrame3DRoot(0));
}

CWorldFrameInit::~CWorldFrameInit() {
    if (--sWorldFrameGuards == 0) {
        delete sWorldFrame;
        sWorldFrame = nullptr;
    }
}

CFrame3D *CFrame3D::WorldFrame() {
    return sWorldFrame;
}

CFrame3D::CFrame3D(RootTag) : valid(1) {}

CFrame3D::CFrame3D(UnlinkedTag) {}

CFrame3D::CFrame3D() {
    AttachTo(WorldFrame());
}

CFrame3D::CFrame3D(CFrame3D *parentFrame, const Vec3 &position, const Quaternion &orientation,
                   const float &scale)
    : localOrientation(orientation), localPosition(position), localScale(scale) {
    AttachTo(parentFrame);
}

// Starts with no links, so the Detach inside CopyPlacement has nothing to undo.
CFrame3D::CFrame3D(const CFrame3D &other) : CFrame3D(UnlinkedTag{}) {
    CopyPlacement(other);
}

CFrame3D CFrame3D::CFrame3DRoot(int) {
    return CFrame3D(RootTag{});
}

CFrame3D CFrame3D::CFrame3DInParent(CFrame3D *parentFrame, const Vec3 &position,
                                    const Quaternion &orientation, const float &scale) {
    // Returned without a copy, so the address linked into the parent's child list is that of the
    // caller's object.
    return CFrame3D(parentFrame, position, orientation, scale);
}

CFrame3D CFrame3D::CFrame3DCopy(const CFrame3D &other) {
    return CFrame3D(other);
}

CFrame3D &CFrame3D::operator=(const CFrame3D &other) {
    CopyPlacement(other);
    return *this;
}

CFrame3D::~CFrame3D() {
    // The root has no parent to hand children to. Other frames move their children while their own
    // placement is still intact, since SetParent reads it to keep each child's world placement.
    if (parent) {
        MoveChildrenTo(parent);
        Detach();
    }
}

void CFrame3D::AttachTo(CFrame3D *newParent) {
    // Does not unlink from an earlier list: a linked frame must go through Detach first, or its
    // old siblings keep pointing at it. The new parent must not be null, and invalidating is left
    // to the caller.
    parent = newParent;
    previousSibling = nullptr;
    nextSibling = newParent->firstChild;
    if (nextSibling)
        nextSibling->previousSibling = this;
    newParent->firstChild = this;
}

CFrame3D *CFrame3D::Detach() {
    CFrame3D *next = nextSibling;
    // Without a previous sibling this is either the head of the list or a frame already detached,
    // whose parent pointer is still set. Comparing with firstChild tells them apart, so a second
    // Detach does not empty the parent's list.
    if (previousSibling)
        previousSibling->nextSibling = next;
    else if (parent && parent->firstChild == this)
        parent->firstChild = next;
    if (next)
        next->previousSibling = previousSibling;
    previousSibling = nullptr;
    nextSibling = nullptr;
    return next;
}

void CFrame3D::Invalidate() {
    // Stopping early relies on a rule: no valid frame hangs below an invalid one. UpdateWorld
    // keeps it by refreshing the parent before the child.
    if (!valid)
        return;
    for (CFrame3D *c = firstChild; c; c = c->nextSibling)
        c->Invalidate();
    valid = 0;
}

void CFrame3D::MoveChildrenTo(CFrame3D *target) {
    CFrame3D *c = firstChild;
    while (c) {
        // SetParent relinks c into the target's list, so the next child must be read beforehand.
        CFrame3D *next = c->nextSibling;
        c->SetParent(target, 1);
        c = next;
    }
}

void CFrame3D::CopyPlacement(const CFrame3D &other) {
    if (IsWorld() || this == &other)
        return;
    Detach();
    // The world frame has no parent to share, so a copy of it becomes its child with an identity
    // placement.
    if (other.IsWorld()) {
        AttachTo(WorldFrame());
        localOrientation.SetIdentity();
        localPosition = Vec3::Vec3Zero();
        localScale = 1.0f;
    } else {
        AttachTo(other.parent);
        localOrientation = other.localOrientation;
        localPosition = other.localPosition;
        localScale = other.localScale;
    }
    // On assignment this frame may still have children whose cached world values came from the old
    // placement.
    Invalidate();
}

void CFrame3D::UpdateWorld() {
    if (valid)
        return;
    if (!parent || parent->IsWorld()) {
        worldOrientation = localOrientation;
        worldPosition = localPosition;
        worldScale = localScale;
    } else {
        CFrame3D *p = parent;
        p->UpdateWorld();
        p->worldOrientation.Multiply(worldOrientation, localOrientation);
        // The parent's scale and rotation apply to the offset before its position is added: under
        // an unrotated parent at (10, 0, 0) with scale 2, a local (1, 0, 0) lands at (12, 0, 0).
        worldPosition =
            p->worldPosition + Quaternion::Rotate(p->worldOrientation, localPosition * p->worldScale);
        ScaleProduct(worldScale, localScale, p->worldScale);
    }
    valid = 1;
}

// The cases below follow one order: this is the world, ref is this frame, ref is the parent,
// ref is the world, any other ref. Where two coincide the earlier one is taken.

void CFrame3D::SetPosition(CFrame3D *ref, const Vec3 &p) {
    if (IsWorld())
        return;
    // With ref equal to this frame, p is read against the placement held before the call, so a
    // zero p leaves the frame where it is.
    if (ref == parent)
        localPosition = p;
    else if (ref != this && ref->IsWorld())
        localPosition = FromWorld(parent, p);
    else
        localPosition = FromWorld(parent, ToWorld(ref, p));
    Invalidate();
}

Vec3 &CFrame3D::GetPosition(Vec3 &out, CFrame3D *ref) {
    if (IsWorld())
        out = ref->IsWorld() ? localPosition : FromWorld(ref, localPosition);
    else if (ref == this)
        out = Vec3::Vec3Zero();
    else if (ref == parent)
        out = localPosition;
    else if (ref->IsWorld()) {
        UpdateWorld();
        out = worldPosition;
    } else
        out = FromWorld(ref, ToWorld(parent, localPosition));
    return out;
}

void CFrame3D::Translate(CFrame3D *ref, const Vec3 &d) {
    if (IsWorld())
        return;
    if (ref == this) {
        // d is in the frame's own units: at world scale 2, a d of length 1 moves it two world
        // units. ToWorld has just refreshed this frame, which makes worldPosition current for the
        // subtraction.
        const Vec3 w = ToWorld(this, d);
        Translate(WorldFrame(), w - worldPosition);
        return;
    }
    if (ref == parent)
        localPosition = localPosition + d;
    else
        localPosition = FromWorld(parent, ToWorld(ref, FromWorld(ref, ToWorld(parent, localPosition)) + d));
    Invalidate();
}

void CFrame3D::SetOrientation(CFrame3D *ref, const Quaternion &q) {
    if (IsWorld())
        return;
    // The world orientation is parent·local, so local is the parent's conjugate times the wanted
    // world orientation.
    parent->UpdateWorld();
    if (ref == parent)
        localOrientation = q;
    else if (ref != this && ref->IsWorld())
        localOrientation = ConjMul(parent->worldOrientation, q);
    else {
        // When ref is this frame, the parent's rotation cancels out and the result is local·q, a
        // turn added to the present one.
        ref->UpdateWorld();
        localOrientation = ConjMul(parent->worldOrientation, Mul(ref->worldOrientation, q));
    }
    Invalidate();
}

Quaternion &CFrame3D::GetOrientation(Quaternion &out, CFrame3D *ref) {
    if (IsWorld()) {
        if (ref->IsWorld())
            out = localOrientation;
        else {
            ref->UpdateWorld();
            out = ConjMul(ref->worldOrientation, localOrientation);
        }
    } else if (ref == this)
        out = Quaternion();
    else if (ref == parent)
        out = localOrientation;
    else if (ref->IsWorld()) {
        UpdateWorld();
        out = worldOrientation;
    } else {
        ref->UpdateWorld();
        parent->UpdateWorld();
        out = ConjMul(ref->worldOrientation, Mul(parent->worldOrientation, localOrientation));
    }
    return out;
}

void CFrame3D::Rotate(CFrame3D *ref, const Quaternion &r) {
    if (IsWorld())
        return;
    // Multiplying on the right turns about the frame's own axes, on the left about the parent's.
    if (ref == this)
        localOrientation = Mul(localOrientation, r);
    else if (ref == parent)
        localOrientation = Mul(r, localOrientation);
    else {
        ref->UpdateWorld();
        parent->UpdateWorld();
        const Quaternion &rq = ref->worldOrientation;
        const Quaternion &pq = parent->worldOrientation;
        // Read from the inside out: local to world, world to ref, turn by r, back to world, then
        // into the parent.
        localOrientation = ConjMul(pq, Mul(rq, Mul(r, ConjMul(rq, Mul(pq, localOrientation)))));
    }
    Invalidate();
}

void CFrame3D::SetScale(CFrame3D *ref, const float &s) {
    if (IsWorld())
        return;
    parent->UpdateWorld();
    if (ref == parent)
        localScale = s;
    else if (ref != this && ref->IsWorld())
        ScaleQuotient(localScale, parent->worldScale, s);
    else {
        // With ref equal to this frame, s multiplies the present scale instead of replacing it.
        ref->UpdateWorld();
        float product;
        ScaleProduct(product, ref->worldScale, s);
        ScaleQuotient(localScale, parent->worldScale, product);
    }
    Invalidate();
}

float &CFrame3D::GetScale(float &out, CFrame3D *ref) {
    if (IsWorld()) {
        if (ref->IsWorld())
            out = localScale;
        else {
            ref->UpdateWorld();
            ScaleQuotient(out, ref->worldScale, localScale);
        }
    } else if (ref == this)
        out = 1.0f;
    else if (ref == parent)
        out = localScale;
    else if (ref->IsWorld()) {
        UpdateWorld();
        out = worldScale;
    } else {
        ref->UpdateWorld();
        parent->UpdateWorld();
        float product;
        ScaleProduct(product, parent->worldScale, localScale);
        ScaleQuotient(out, ref->worldScale, product);
    }
    return out;
}

void CFrame3D::SetParent(CFrame3D *newParent, uint8_t keepWorld) {
    if (IsWorld() || newParent == this || newParent == parent)
        return;
    // This must run before the relinking below, because parent still has to name the old parent
    // here.
    if (keepWorld) {
        newParent->UpdateWorld();
        parent->UpdateWorld();
        float product;
        ScaleProduct(product, parent->worldScale, localScale);
        ScaleQuotient(localScale, newParent->worldScale, product);
        localPosition = FromWorld(newParent, ToWorld(parent, localPosition));
        localOrientation =
            ConjMul(newParent->worldOrientation, Mul(parent->worldOrientation, localOrientation));
    }
    Detach();
    AttachTo(newParent);
    // Without keepWorld the new parent may be invalid, and a child left valid under it would be
    // missed by later Invalidate calls.
    Invalidate();
}

CFrameTransform &CFrameTransform::Set(CFrame3D *target, CFrame3D *source, int kind) {
    target->UpdateWorld();
    source->UpdateWorld();
    *this = CFrameTransform();
    if (kind == 2) {
        matrix = Matrix3::FromQuaternion(ConjMul(target->worldOrientation, source->worldOrientation));
    } else if (kind == 7) {
        const float inv = 1.0f / target->worldScale;
        translation = Quaternion::RotateInverse(target->worldOrientation,
                                                (source->worldPosition - target->worldPosition) * inv);
        // Source scale 6 and target scale 2 give a ratio of 3. Folding it into all nine entries
        // lets TransformPoint do without a scale step.
        const float ratio = inv * source->worldScale;
        Matrix3 m = Matrix3::FromQuaternion(ConjMul(target->worldOrientation, source->worldOrientation));
        for (float *e : {&m.m00, &m.m01, &m.m02, &m.m10, &m.m11, &m.m12, &m.m20, &m.m21, &m.m22})
            *e *= ratio;
        matrix = m;
        // A zero source scale counts as 1 here, although the matrix has already collapsed to zero.
        // A product that underflows to 0 also becomes 1 below, so the field does not end up 0.
        const float sourceScale = source->worldScale == 0.0f ? 1.0f : source->worldScale;
        scale = inv * sourceScale;
        if (scale == 0.0f)
            scale = 1.0f;
    }
    return *this;
}

Vec3 CFrame3D::PointToWorld(const Vec3 &v) {
    UpdateWorld();
    return worldPosition + Quaternion::Rotate(worldOrientation, v * worldScale);
}

Vec3 CFrame3D::PointFromWorld(const Vec3 &w) {
    UpdateWorld();
    // Undoes PointToWorld step by step in reverse order, which needs a world scale other than 0.
    return Quaternion::RotateInverse(worldOrientation, w - worldPosition) * (1.0f / worldScale);
}
