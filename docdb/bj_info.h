#pragma once
// The journal scene record: which event and sub-event wrote a journal entry, where the player and
// the character it concerns stood, and the story's position at that moment. The adventure engine
// creates it, the game task fills in the place fields, and the journal's text block owns it and
// saves it as a "BJInfo" object. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "geometry/frame.h"

#include <cstdint>

class CBJInfo : public CNamedObject {
public:
    // No name; id (event) and key (sub-event) none; every id none, the flags false, the names
    // empty, both frames at the world origin without rotation.
    CBJInfo();
    // id = event, key = sub-event.
    CBJInfo(int32_t eventId, int32_t subEventId);
    CNamedObject *Clone() const override;

    // One object of the save archive at the current position.
    bool Save() const;
    // Reads the keys of the current object, each on its own; a missing "Module" gives 1, other
    // missing keys leave their fields as they are.
    bool Restore();

    int32_t playerId;
    int32_t characterId;
    CFrame3D playerFrame;    // child of the world frame
    CFrame3D characterFrame; // child of the world frame
    uint8_t fight = 0;
    uint8_t ctr = 0;
    uint32_t scenario = 0; // the side flag
    int32_t quest;
    int32_t chapter;
    CStr playerName;
    CStr characterName;
    int32_t target;
    int32_t area;
    int32_t module;
    uint8_t characterDead = 0;
};
