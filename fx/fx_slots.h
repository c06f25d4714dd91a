#pragma once
// The frame slots an effect plays on: the runtime form of an effect table bound to one owner (an
// autonomous part or a character). Each slot holds the owner's frame, its own copy of the tree and
// its own copies of the components, so that every owner plays from its own state. Main thread
// only.
#include "fx/fx_script.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDecMan;
class CSndBank;
class CSndVoice3D;
class Entite;

struct CFXSlotComponent {
    CStr Name;
    int32_t Type = kFXTextureSequence;
    std::unique_ptr<CFXComponent> Component;
};

struct CFXSlot {
    char FrameName[kFXMaxNameLength + 3] = {};
    CFrame3D *FrameRef = nullptr; // the owner's frame of that name; null when it has none
    std::unique_ptr<CFXNode> Root;
    std::vector<CFXSlotComponent> Components;
};

using CFXSlots = std::vector<CFXSlot>;

// Appends one slot per table entry: the owner's frame of the entry's name, a copy of the tree and,
// per component reference, a copy of the component owned by the owner (as a part or as a
// character), with the copied tree's calls re-pointed from the declared component to the copy.
void BindFXSlots(const CFXTable &table, Entite &owner, bool ownerIsPart, CFXSlots &slots);

// Whether some slot's tree repeats endlessly.
bool FXSlotsHoldEndlessLoop(const CFXSlots &slots);

// Writes each slot's texture offset (its first started texture sequence) into the owner's part
// cache of the slot's index and, when it has one, the colour of the slot's chosen colour variation
// into the owner's material record of that index: a part takes its first started variation, a
// character its first unfinished one. Then the owner's two texture scale values become 1.
void WriteFXSlotRecords(const CFXSlots &slots, Entite &owner, bool ownerIsPart);

// Reads the effect script file at the path (relative to the data roots) whole from the first root
// that holds it. False when no root holds it or it cannot be read.
bool ReadFXScriptFile(const char *path, std::string &text);

// The 3D voice of an effect's sound in the bank's group, at the sound distances of the module it
// plays in (the defaults where the module gives none), at its volume; null when it cannot load.
CSndVoice3D *CreateFXVoice(CSndBank &bank, int32_t group, const char *sound, CDecMan *decor, int32_t module,
                           int32_t volume);

// The save record of an effect owner: its class and id, keys padded to `keyWidth`, and whether its
// play had begun.
bool SaveFXRecord(const char *className, size_t keyWidth, int32_t id, bool wasStarted);
// "WasStarted" of the current record into `wasStarted`; false (and left as it is) without one.
bool ReadFXWasStarted(uint8_t &wasStarted);
