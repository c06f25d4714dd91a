#pragma once
// The story's own objects in an area's decor: doors, effects placed at position boxes and sounds.
// The engine keeps them per area (sounds in 2D also per scope) because the decor is loaded fresh
// on every area entry; they are applied again when their area is entered. Main thread only.
#include "adventure/events/scope_tree.h"
#include "framework/str.h"

#include <cstdint>

class CLevelWorld;
class CSndBank;
class CSndVoice;

// A door: the active byte is the locked state. Made unlocked and closed.
class CAdvDoor : public CScenarioObject {
public:
    CAdvDoor(int32_t level, int32_t doorId, int32_t area, CLevelWorld *world);

    // In its area: the door entity takes the locked state first, then opens or closes at once,
    // without its animation. Nothing elsewhere.
    bool Apply() override;
    bool IsCurrent() const;

    bool Locked() const { return IsActive(); }

    int32_t Area;
    CLevelWorld *World; // not owned
    bool Closed = true;
};

// An effect placed at a position box of an area, with the script's last word on it.
class CAdvFX : public CScenarioObject {
public:
    CAdvFX(int32_t level, int32_t effectId, int32_t area, int32_t box, bool active, CLevelWorld *world);
    // Unloads the effect when it is loaded.
    ~CAdvFX() override;

    bool IsCurrent() const;
    // Loads the effect at its box in the current area, active or not as it is, and starts it when
    // the script started it. The load's result.
    bool LoadInArea();
    // Its area is left: it stays started only while the effect is not done, and it is unloaded.
    void LeaveArea();

    bool Active;
    int32_t Area;
    int32_t Box;
    bool Started = false;
    bool Stopped = false;
    bool Paused = false;
    bool Resumed = false;
    bool Done = false;
    CLevelWorld *World; // not owned
};

// A scenario sound: id = voice id, name = the sound's name in its bank. A 3D sound is placed at a
// position box of its area and has a voice only while that area is current; a 2D sound has one
// from its creation. A missing bank or sound leaves no voice.
class CAdvDecorSound : public CScenarioObject {
public:
    // 3D: area and box; 2D: both kAdvNone.
    CAdvDecorSound(int32_t level, const char *name, int32_t voiceId, int32_t area, int32_t box, bool is3D,
                   CSndBank *bank, CLevelWorld *world);
    // Deletes the voice.
    ~CAdvDecorSound() override;

    // Replaces any voice by a new one from the bank; a 3D voice is placed at the box. True when a
    // voice exists afterwards.
    bool CreateVoice();
    // Stops the voice and deletes it from the bank.
    void DeleteVoice();

    bool Active = true;
    int32_t Area;
    int32_t Box;
    bool Is3D;
    CSndBank *Bank;             // not owned; the bank of the sound's scope
    CLevelWorld *World;         // not owned
    CSndVoice *Voice = nullptr; // owned by the bank's voice list
};
