#pragma once
// The volumes of the decor: boxes (position and entry boxes), trigger volumes (camera zones and
// game triggers) and exit triggers (to modules, to interior areas, back to the landscape,
// teleports, virtual triggers). Built by the decor modules and areas, which own them. Main thread
// only.
#include "geometry/frame.h"
#include "geometry/geo_query.h"
#include "geometry/scene_object.h"

#include <cstdint>
#include <memory>

// A placed box: owner = the module number. Its box frame, a copy of the placement at
// construction, is the frame the rest of the world sees (GetFrame).
class CPolytope : public CPlacedObject {
public:
    // Copies the frame into the placement frame and into the box frame; active.
    CPolytope(const char *name, int32_t id, const CFrame3D &frame, int32_t module, uint8_t value);
    CPolytope &operator=(const CPolytope &) = delete;

    // Name, id, key, flags, use count, active byte, module, placement, value and box frame.
    CPolytope *Clone() const override;
    CFrame3D *GetFrame() override { return &boxFrame; }

    uint8_t value = 0;
    CFrame3D boxFrame;

protected:
    CPolytope(const CPolytope &other);
};

// A box with its convex planes (in the unscaled local space of the box frame, normals inward) and
// a chain of extra volumes, each owning the next.
class CTriggerPolytope : public CPolytope {
public:
    CTriggerPolytope(const char *name, int32_t id, const CFrame3D &frame, int32_t module, uint8_t value);

    // A copy with the plane list and a deep copy of the whole chain.
    CTriggerPolytope *Clone() const override;

    // Whether the frame's world position lies in this volume (not the chain): never while
    // inactive; with no planes, always.
    bool Contains(CFrame3D *frame);

    // Appends the volume (taken over) at the end of the chain; answers the volume it now follows.
    CTriggerPolytope *AppendVolume(CTriggerPolytope *volume);

    // Writes the "Trigger" object block (id and active state) of a save.
    virtual bool Save() const;

    PolytopePlaneList planes;
    std::unique_ptr<CTriggerPolytope> extra;

protected:
    CTriggerPolytope(const CTriggerPolytope &other, bool withChain);
};

// A trigger volume that leads somewhere. Cloned as a plain trigger volume (the copy has no exit
// fields).
class CExitTrigger : public CTriggerPolytope {
public:
    // A copy of the volume (with its chain when asked), exit fields 0.
    CExitTrigger(const CTriggerPolytope &volume, bool withChain);

    int32_t targetArea = 0; // exits to interior areas and virtual triggers
    int32_t targetBox = 0;  // entry box or position box
    uint8_t link = 0;       // exits to modules
};
