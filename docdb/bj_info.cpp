/*
 * Holds the record of one event, with its ids, names, flags and the placements of the player and a
 * character, and carries it to and from the save archive. Save writes the fields in a fixed order,
 * with placements in world coordinates as whole thousandths. Restore fetches them by key through
 * small helpers that leave their target untouched when the key cannot be read, so what the record
 * held before the call serves as the default.
 */
#include "docdb/bj_info.h"

#include "framework/save_archive.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"

#include <cstdint>

namespace {

constexpr int32_t kNone = 0x8888888;

// Thousandths, truncated toward zero (a saved placement is read back within a thousandth). A value
// beyond 32 bits of thousandths is held at the limit (the conversion alone would be undefined).
int32_t Milli(float value) {
    const float milli = value * 1000.0f;
    // Only NaN differs from itself, and it is saved as 0. The limits below are exact powers of two
    // in float, which INT32_MAX is not: 2^31 itself is already too large, hence >=, while -2^31
    // still fits, hence <. In range, 1.2345 becomes 1234.
    if (!(milli == milli))
        return 0;
    if (milli >= 2147483648.0f)
        return INT32_MAX;
    if (milli < -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(milli);
}

bool SaveFrame(const char *translationKey, const char *rotationKey, const CFrame3D &frame) {
    // Save is const but the frame's getters are called on a non-const object, hence the cast.
    CFrame3D &placed = const_cast<CFrame3D &>(frame);
    Vec3 position;
    Quaternion orientation;
    placed.GetPosition(position, CFrame3D::WorldFrame());
    placed.GetOrientation(orientation, CFrame3D::WorldFrame());
    return SaveWriteInt3(translationKey, Milli(position.x), Milli(position.y), Milli(position.z)) &&
           SaveWriteInt4(rotationKey, Milli(orientation.x), Milli(orientation.y), Milli(orientation.z),
                         Milli(orientation.w));
}

float FromMilli(SaveValue value) {
    // The inner cast brings back the sign: a stored -1500 becomes -1.5 rather than a huge positive
    // number.
    return static_cast<float>(static_cast<int32_t>(value)) * 0.001f;
}

void RestoreFrame(const char *translationKey, const char *rotationKey, CFrame3D &frame) {
    SaveValue values[4] = {};
    int32_t count = 0;
    // Position and rotation are read independently, so either can be missing without affecting the
    // other.
    if (SaveReadKey(translationKey, "ddd", values, count))
        frame.SetPosition(CFrame3D::WorldFrame(),
                          Vec3{FromMilli(values[0]), FromMilli(values[1]), FromMilli(values[2])});
    if (SaveReadKey(rotationKey, "dddd", values, count)) {
        Quaternion q;
        q.x = FromMilli(values[0]);
        q.y = FromMilli(values[1]);
        q.z = FromMilli(values[2]);
        q.w = FromMilli(values[3]);
        frame.SetOrientation(CFrame3D::WorldFrame(), q);
    }
}

void ReadIdAndName(const char *key, int32_t &id, CStr &name) {
    SaveValue values[2] = {};
    int32_t count = 0;
    if (SaveReadKey(key, "us", values, count)) {
        id = static_cast<int32_t>(values[0]);
        // The name must be taken before SaveFreeValues, which is handed the string pointer in
        // values[1]. The id and the name change together or not at all.
        name = reinterpret_cast<const char *>(values[1]);
        SaveFreeValues(values, "us");
    }
}

void ReadId(const char *key, int32_t &id) {
    SaveValue value = 0;
    int32_t count = 0;
    if (SaveReadKey(key, "u", &value, count))
        id = static_cast<int32_t>(value);
}

void ReadFlag(const char *key, uint8_t &flag) {
    SaveValue value = 0;
    int32_t count = 0;
    // Any value but 1 clears the flag; a key that cannot be read leaves it as it was.
    if (SaveReadKey(key, "b", &value, count))
        flag = value == 1 ? 1 : 0;
}

} // namespace

CBJInfo::CBJInfo() : CBJInfo(kNone, kNone) {}

// The scenario, the flags, the names and the frames are not set here and start with their own
// defaults.
CBJInfo::CBJInfo(int32_t eventId, int32_t subEventId)
    : CNamedObject(nullptr, eventId, subEventId), playerId(kNone), characterId(kNone), quest(kNone),
      chapter(kNone), target(kNone), area(kNone), module(kNone) {}

// Copies field by field, so a field added to the class has to be added here too, or clones will
// lose it. The caller owns the new object.
CNamedObject *CBJInfo::Clone() const {
    CBJInfo *copy = new CBJInfo(id, key);
    copy->flags = flags;
    copy->playerId = playerId;
    copy->characterId = characterId;
    copy->playerFrame = playerFrame;
    copy->characterFrame = characterFrame;
    copy->fight = fight;
    copy->ctr = ctr;
    copy->scenario = scenario;
    copy->quest = quest;
    copy->chapter = chapter;
    copy->playerName = playerName;
    copy->characterName = characterName;
    copy->target = target;
    copy->area = area;
    copy->module = module;
    copy->characterDead = characterDead;
    return copy;
}

bool CBJInfo::Save() const {
    // A null name is written as an empty string.
    const char *player = playerName.Text() ? playerName.Text() : "";
    const char *character = characterName.Text() ? characterName.Text() : "";
    return SaveBeginObject() && SaveWriteString("Class   ", "BJInfo") &&
           SaveWriteUInt("Event   ", static_cast<uint32_t>(id)) &&
           SaveWriteUInt("Sub     ", static_cast<uint32_t>(key)) &&
           SaveWriteUIntString("Player  ", static_cast<uint32_t>(playerId), player) &&
           SaveFrame("PlTrans ", "PlRotat ", playerFrame) &&
           SaveWriteUIntString("NPC     ", static_cast<uint32_t>(characterId), character) &&
           SaveFrame("NPCTrans", "NPCRotat", characterFrame) &&
           SaveWriteBool("NPCDead ", characterDead != 0) && SaveWriteBool("Fight   ", fight != 0) &&
           SaveWriteBool("CTR     ", ctr != 0) &&
           SaveWriteUInt3("Scenario", scenario, static_cast<uint32_t>(quest),
                          static_cast<uint32_t>(chapter)) &&
           SaveWriteUInt("Target  ", static_cast<uint32_t>(target)) &&
           SaveWriteUInt("Area    ", static_cast<uint32_t>(area)) &&
           SaveWriteUInt("Module  ", static_cast<uint32_t>(module)) && SaveEndObject();
}

// The result is true even when keys are missing, so it does not tell whether anything was read.
bool CBJInfo::Restore() {
    ReadId("Event", id);
    ReadId("Sub", key);
    ReadIdAndName("Player", playerId, playerName);
    ReadIdAndName("NPC", characterId, characterName);
    ReadId("Target", target);
    ReadId("Area", area);
    // Unlike the other fields, the module does not keep its earlier value when its key is missing:
    // it becomes 1.
    module = 1;
    ReadId("Module", module);
    ReadFlag("Fight", fight);
    ReadFlag("CTR", ctr);
    SaveValue values[3] = {};
    int32_t count = 0;
    // The three numbers are taken together or not at all.
    if (SaveReadKey("Scenario", "uuu", values, count)) {
        scenario = static_cast<uint32_t>(values[0]);
        quest = static_cast<int32_t>(values[1]);
        chapter = static_cast<int32_t>(values[2]);
    }
    RestoreFrame("PlTrans", "PlRotat", playerFrame);
    RestoreFrame("NPCTrans", "NPCRotat", characterFrame);
    ReadFlag("NPCDead", characterDead);
    return true;
}
