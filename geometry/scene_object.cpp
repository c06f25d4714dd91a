/*
 * Constructs and copies the base classes of the world's objects. Each Clone allocates an object of
 * its own class without throwing, giving null when that allocation fails, and fills it through the
 * protected copy constructor, which passes the base part up the chain.
 */
#include "geometry/scene_object.h"

#include <new>

CSceneObject::CSceneObject(const char *name, int32_t id, int32_t key) : CNamedObject(name, id, key) {}

CSceneObject::CSceneObject(const CSceneObject &other)
    : CNamedObject(other.name, other.id, other.key), useCount(other.useCount) {
    // The base is built from name, id and key alone, so the flag byte has to be carried over
    // separately.
    flags = other.flags;
}

CSceneObject *CSceneObject::Clone() const {
    return new (std::nothrow) CSceneObject(*this);
}

CSceneNode::CSceneNode(const char *name, int32_t id, int32_t key, uint8_t activeFlag, int32_t ownerValue)
    : CSceneObject(name, id, key), owner(ownerValue) {
    active = activeFlag;
}

CSceneNode::CSceneNode(const CSceneNode &other)
    : CSceneObject(other), active(other.active), owner(other.owner) {}

CSceneNode *CSceneNode::Clone() const {
    return new (std::nothrow) CSceneNode(*this);
}

void CSceneNode::SetActive(int32_t value) {
    // The value is not reduced to 0 or 1: 256 is stored whole, yet IsActive reads its low byte and
    // answers false.
    active = value;
}

CPlacedObject::CPlacedObject(const char *name, int32_t id, int32_t key, uint8_t activeFlag,
                             int32_t ownerValue, uint8_t placementFlag)
    : CSceneNode(name, id, key, activeFlag, ownerValue), placement(placementFlag) {}

CPlacedObject::CPlacedObject(const CPlacedObject &other)
    : CSceneNode(other), frame(CFrame3D::CFrame3DCopy(other.frame)), placement(other.placement) {}

CPlacedObject::~CPlacedObject() = default;

CPlacedObject *CPlacedObject::Clone() const {
    return new (std::nothrow) CPlacedObject(*this);
}

CFrame3D *CPlacedObject::GetFrame() {
    return &frame;
}
