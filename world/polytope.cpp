/*
 * Creates and copies placed boxes and trigger volumes, tests whether a frame's position lies
 * inside a volume, and saves a trigger's state. Cloning runs through the protected copy
 * constructors, which also carry over the box frame, the planes and the chain of extra volumes.
 */
#include "world/polytope.h"

#include "framework/save_archive.h"
#include "geometry/quaternion.h"

#include <new>

CPolytope::CPolytope(const char *name, int32_t id, const CFrame3D &frame_, int32_t module, uint8_t value_)
    : CPlacedObject(name, id, 0, 1, module, 0), value(value_), boxFrame(CFrame3D::CFrame3DCopy(frame_)) {
    frame.CopyPlacement(frame_);
}

CPolytope::CPolytope(const CPolytope &other)
    : CPlacedObject(other), value(other.value), boxFrame(CFrame3D::CFrame3DCopy(other.boxFrame)) {}

CPolytope *CPolytope::Clone() const {
    // Answers null when the memory for the object cannot be had, so callers must check.
    return new (std::nothrow) CPolytope(*this);
}

CTriggerPolytope::CTriggerPolytope(const char *name, int32_t id, const CFrame3D &frame_, int32_t module,
                                   uint8_t value_)
    : CPolytope(name, id, frame_, module, value_) {}

CTriggerPolytope::CTriggerPolytope(const CTriggerPolytope &other, bool withChain)
    : CPolytope(other), planes(other.planes) {
    // Cloning the next volume clones its own successor in turn, so the copy shares no volume with
    // the original chain.
    if (withChain && other.extra)
        extra.reset(other.extra->Clone());
}

CTriggerPolytope *CTriggerPolytope::Clone() const {
    return new (std::nothrow) CTriggerPolytope(*this, true);
}

bool CTriggerPolytope::Contains(CFrame3D *target) {
    if (!IsActive() || !target)
        return false;
    boxFrame.UpdateWorld();
    target->UpdateWorld();
    // The target is taken into the box's unscaled space, where the planes are stated: offset, then
    // inverse rotation, then division by scale.
    Vec3 d = target->worldPosition - boxFrame.worldPosition;
    d = Quaternion::RotateInverse(boxFrame.worldOrientation, d);
    d = Vec3::DivideBy(boxFrame.worldScale, d);
    return PointInPolytope(d, planes);
}

CTriggerPolytope *CTriggerPolytope::AppendVolume(CTriggerPolytope *volume) {
    CTriggerPolytope *last = this;
    while (last->extra)
        last = last->extra.get();
    // The chain now owns the volume, so it must come from new and have no other owner. With A
    // owning B, appending C to A answers B.
    last->extra.reset(volume);
    return last;
}

bool CTriggerPolytope::Save() const {
    bool ok = SaveBeginObject();
    // The write stands before "&& ok" so that later fields and the block's end are still written
    // after a failure, which the result keeps.
    ok = SaveWriteString("Class", "Trigger") && ok;
    ok = SaveWriteInt("ID  ", id) && ok; // the key keeps the two trailing blanks that existing saves carry
    ok = SaveWriteBool("Active", IsActive()) && ok;
    return SaveEndObject() && ok;
}

CExitTrigger::CExitTrigger(const CTriggerPolytope &volume, bool withChain)
    : CTriggerPolytope(volume, withChain) {}
