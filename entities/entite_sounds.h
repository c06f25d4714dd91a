#pragma once
// What an entity keeps of its sound cues: the record each cue voice carries, and the random groups
// that play one member at a time. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "media/sound_bank.h"

#include <cstdint>

// The record of one cue voice (owned by the voice). Random-group members have their cumulative
// probability range [rangeStart, rangeEnd).
class CEntitySoundCue : public CSoundCue {
public:
    uint8_t enabled = 1;
    int32_t volume = 100;
    int32_t probability = 100; // percent
    int32_t period = 0;        // seconds between tries (ambient), silence after a play (random)
    uint8_t playing = 0;
    float timer = 0.0f;
    CStr stateName; // cues bound to a state
    uint8_t loop = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    uint8_t held = 0; // paused with the world, to resume with it
};

// A random group: one member, chosen by a draw over the members' probabilities, plays at a time,
// and the group keeps silent for the member's period afterwards. Its voices live in the bank's
// group of the same id.
class CEntitySoundGroup : public CNamedObject {
public:
    CEntitySoundGroup(const char *stateName, int32_t groupId, CSndBank *bank)
        : CNamedObject(stateName, groupId, 0), bank(bank) {}

    CSndBank *bank = nullptr; // not owned
    int32_t current = -1;     // voice id of the member playing, -1 when none
    int32_t total = 0;        // sum of the members' probabilities
    int32_t delay = 0;        // seconds
    float timer = 0.0f;
};

// Pauses the bank's entity cue voices that are playing where they are (hold), or resumes those the
// hold paused. Main thread only.
void HoldEntitySounds(CSndBank *bank, bool hold);
