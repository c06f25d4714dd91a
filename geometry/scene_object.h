#pragma once
// The short chain of base classes under every object of the 3D world: a scene object adds a use
// count, a scene node an active flag and an owner value, a placed object its own coordinate frame.
// Main thread only.
#include "framework/named_object.h"
#include "geometry/frame.h"

#include <cstdint>

class CSceneObject : public CNamedObject {
public:
    // A null name gives an object without a name.
    CSceneObject(const char *name, int32_t id, int32_t key);
    CSceneObject &operator=(const CSceneObject &) = delete;

    // A new CSceneObject: copy of the name, the same id, key, flag byte and use count, null links.
    CSceneObject *Clone() const override;

    // Raised and lowered by the users of a shared animation; nothing here acts on it.
    int32_t useCount = 0;

protected:
    // The copy that Clone makes: links null, name copied.
    CSceneObject(const CSceneObject &other);
};

class CSceneNode : public CSceneObject {
public:
    CSceneNode(const char *name, int32_t id, int32_t key, uint8_t activeFlag, int32_t ownerValue);
    CSceneNode &operator=(const CSceneNode &) = delete;

    CSceneNode *Clone() const override;
    // Writes the whole slot; the flag is its low byte.
    virtual void SetActive(int32_t value);

    bool IsActive() const { return (active & 0xFF) != 0; }

    // The low byte is the active flag; constructors write only that byte.
    int32_t active = 0;
    // The creator's value: a camera keeps the id of the decor module that made it, others 0.
    int32_t owner = 0;

protected:
    CSceneNode(const CSceneNode &other);
};

class CPlacedObject : public CSceneNode {
public:
    CPlacedObject(const char *name, int32_t id, int32_t key, uint8_t activeFlag, int32_t ownerValue,
                  uint8_t placementFlag);
    CPlacedObject &operator=(const CPlacedObject &) = delete;
    // The frame's children pass to the frame's parent, keeping their world placement.
    ~CPlacedObject() override;

    // Copies only the placed-object part, whatever the class: the frame gets the same parent and
    // local placement and no children.
    CPlacedObject *Clone() const override;
    // The frame that places the object; subclasses may answer another of their frames.
    virtual CFrame3D *GetFrame();

    CFrame3D frame;
    uint8_t placement = 0;

protected:
    CPlacedObject(const CPlacedObject &other);
};
