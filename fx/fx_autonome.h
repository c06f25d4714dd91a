#pragma once
// One part of an autonomous effect: an entity of its own showing a small model (fire, smoke, a
// glow) on whose frames a script of effects plays. The effect descriptor creates the parts, binds
// their tables, places them, and drives them; each update the part animates like any entity,
// steps the timeline of each of its frame slots with its frame counter, and writes the slots'
// texture offsets and colours into its part records. The first part of an effect is started by
// the game, the others by the first part's script. Main thread only.
#include "entities/entite.h"
#include "fx/fx_node.h"
#include "fx/fx_slots.h"

#include <cstdint>

class CSndBank;
class CSndVoice3D;

class CFXAutonome : public Entite, public CFXSubEffectPart {
public:
    // Inactive in no module, area 0, at the scale in percent; turn speeds 90 and 30 degrees per
    // second. The decor manager, mesh and parts list are not owned; Setup must follow.
    CFXAutonome(CDecMan *decMan, int32_t fxId, const char *name, CMeshObject3D *mesh, CObjList *allParts,
                int32_t scalePercent);
    // Leaves the frame it follows and stops its voice.
    ~CFXAutonome() override;

    // Binds the table: one slot per entry, sub-effects resolved among the parts list. The first
    // table bound is the one Rewind binds again. Returns whether some slot loops endlessly.
    bool SetEffects(const CFXTable &table);
    // Fresh slots from the first table (new trees, new component copies).
    void Rewind();
    void RewindIfStarted();
    // Gives each sub-effect node of the tree the part named "<node name>_<suffix>" (case ignored).
    // A name that no part has is fatal ("CFXAutonome::RemplaceObjets()\n : Objet %s inconnu !!").
    void RemplaceObjets(CFXNode &tree, const char *suffix, CObjList *parts);
    // Components not started end their cycle and are made playable again.
    void ResetComponents();

    void Start();
    void Stop();
    // The timeline is over.
    void Finish();
    // Halts the animation and the sound; the descriptor still updates the part.
    void Pause();
    void Resume();

    // One update of a playing part (nothing while not Active).
    void FrameUpdate(double seconds);

    // Follows the entity's frame of that name; false when the entity cannot carry it there.
    bool AttachToFrame(Entite *entity, const char *frameName);
    // Leaves the frame it follows (Following stays set).
    void Detach();
    void PlaceAt(CFrame3D *target, bool withOrientation);

    // A 3D voice of the sound in the bank's group, at the part's module distances (the sound
    // defaults when the module has none). Nothing without a bank or when the sound does not load.
    void SetSound(CSndBank *bank, int32_t group, const char *sound, int32_t volume, uint8_t loop);

    // The "CFXAutonome" record; nothing for a part that loops endlessly.
    bool Save() override;
    bool Restore() override;

    // What a sub-effect node asks of the part it starts.
    bool IsActivePart() const override { return Active != 0; }
    bool IsFinishedPart() const override { return PartFinished != 0; }
    void StartPart() override { Start(); }
    void ClearPartFinished() override { PartFinished = 0; }

    uint8_t Paused = 0;
    uint8_t Active = 0;
    uint8_t WasStarted = 0;
    uint8_t Stopped = 0;
    uint8_t PartFinished = 0;
    CFXSlots Slots;
    const CFXTable *FirstTable = nullptr; // not owned: the descriptor's
    int32_t LastFrame = 0;
    int32_t TotalFrames = 0;
    CObjList *AllParts = nullptr; // not owned
    Entite *Followed = nullptr;   // not owned
    uint8_t Following = 0;
    double ElapsedTime = 0.0;
    CSndBank *SoundBank = nullptr; // not owned
    int32_t SoundGroup = -1;
    CSndVoice3D *Voice = nullptr; // owned by the bank's group
    uint8_t SoundLoops = 0;
    CDecMan *DecorManager = nullptr; // not owned
    uint8_t Endless = 0;

private:
    // Every part of a finished or stopped play: flags, animation and looping voice.
    void Halt();
    // The length of the animation that just wrapped, in frames.
    int32_t WrappedLength() const;
};
