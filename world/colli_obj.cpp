/*
 * Ties a script collision object to one named frame of a group and copies its on/off byte into
 * that frame, both at construction and on every later switch, so the two agree.
 */
#include "world/colli_obj.h"

#include "framework/errors.h"
#include "world/mesh_node_group.h"

CColliObj::CColliObj(int32_t id_, uint32_t number, CMeshNodeGroup *group, int32_t owner_, uint8_t active_)
    : CSceneNode(nullptr, id_, 0, active_, owner_) {
    key = static_cast<int32_t>(number);
    CGroupNamedFrame *found = group ? group->FindCollisionObject(number) : nullptr;
    if (!found)
        ThrowError("CColliObj::CColliObj (%u, %s) failed...\n", static_cast<uint32_t>(id_),
                   active_ ? "true" : "false");
    found->collisionFlag = active_ ? 1 : 0;
    frame = found;
}

void CColliObj::SetActive(int32_t value) {
    // Only the low byte counts, so 256 switches off.
    const uint8_t byte = static_cast<uint8_t>(value);
    if (frame)
        frame->collisionFlag = byte ? 1 : 0;
    active = byte;
}
