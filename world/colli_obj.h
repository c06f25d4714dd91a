#pragma once
// A collision object of the decor script: switches one collision mesh of a module's "Col" group
// in or out of the swept test. Main thread only.
#include "geometry/scene_object.h"

#include <cstdint>

class CMeshNodeGroup;
struct CGroupNamedFrame;

// No name; id = the script's object id; key = the collision number; owner = the declaring module.
class CColliObj : public CSceneNode {
public:
    // Binds to the first collision node of the group that answers to the number and sets its
    // collision flag from the active byte. Throws std::domain_error when no node answers.
    CColliObj(int32_t id, uint32_t number, CMeshNodeGroup *group, int32_t owner, uint8_t active);
    CColliObj &operator=(const CColliObj &) = delete;

    // Sets the bound frame's collision flag (1 for a non-zero byte, else 0) and stores the byte.
    void SetActive(int32_t value) override;

    CGroupNamedFrame *frame = nullptr; // not owned
};
