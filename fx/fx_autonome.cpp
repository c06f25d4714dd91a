// The autonomous effect part: binding its table, its play states, its per-frame step, its sound
// and its save record.
#include "fx/fx_autonome.h"

#include "entities/automaton.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Plays one effect part as an entity. A table is bound into slots, Start arms the play, and
// FrameUpdate then steps the animation, turns its time into a running frame total and evaluates
// the slot trees with that total. A play ends through Finish, when a tree reports its end, or
// through Stop; both go through Halt and differ in the Stopped and PartFinished flags they leave.
// Active alone gates the update, so a paused part still passes through it.
CFXAutonome::CFXAutonome(CDecMan *decMan_, int32_t fxId, const char *name_, CMeshObject3D *mesh,
                         CObjList *allParts, int32_t scalePercent_)
    : Entite(decMan_, name_, fxId, mesh, nullptr, 0, -1, scalePercent_, 0.0f, 90.0f, 30.0f, -1, -1),
      AllParts(allParts), DecorManager(decMan_) {}

CFXAutonome::~CFXAutonome() {
    Detach();
    Slots.clear();
    if (Voice)
        Voice->Stop();
}

bool CFXAutonome::SetEffects(const CFXTable &table) {
    // Slots already bound stay as they are; sub-effects are resolved from this index on.
    const size_t first = Slots.size();
    BindFXSlots(table, *this, true, Slots);
    // The FX id, as the part's name ends with it.
    const char *partName = name ? name : "";
    // The last underscore counts: in a part named "smoke_big_12" the suffix is "12", so a
    // sub-effect node "spark" is looked up as "spark_12".
    const char *underscore = std::strrchr(partName, '_');
    const char *suffix = underscore ? underscore + 1 : "";
    for (size_t i = first; i < Slots.size(); ++i)
        if (Slots[i].Root)
            RemplaceObjets(*Slots[i].Root, suffix, AllParts);
    // Later tables are not remembered, so a Rewind drops their slots.
    if (!FirstTable)
        FirstTable = &table;
    // Judged over all slots, so an endless loop from an earlier table still counts. Save writes no
    // record while this is set.
    Endless = FXSlotsHoldEndlessLoop(Slots) ? 1 : 0;
    return Endless != 0;
}

void CFXAutonome::Rewind() {
    Slots.clear();
    if (FirstTable)
        SetEffects(*FirstTable);
}

void CFXAutonome::RewindIfStarted() {
    if (WasStarted)
        Rewind();
}

void CFXAutonome::RemplaceObjets(CFXNode &tree, const char *suffix, CObjList *parts) {
    if (tree.Kind == CFXNode::kSubEffect) {
        const std::string wanted = std::string(tree.Name.Text() ? tree.Name.Text() : "") + "_" + suffix;
        CNamedObject *found = parts ? parts->FindByName(wanted.c_str(), nullptr, true, true) : nullptr;
        if (!found) {
            ShowWarning("CFXAutonome::RemplaceObjets()\n : Objet %s inconnu !!", tree.Name.Text());
            ThrowError("CFXAutonome::RemplaceObjets()\n : Objet %s inconnu !!", tree.Name.Text());
        }
        // The lookup goes by name only and the cast is unchecked: whatever the list holds under
        // such a name must be a CFXAutonome.
        tree.SubEffect = static_cast<CFXAutonome *>(found);
        return;
    }
    for (auto &child : tree.Children)
        RemplaceObjets(*child, suffix, parts);
}

void CFXAutonome::ResetComponents() {
    for (CFXSlot &slot : Slots) {
        int32_t index = static_cast<int32_t>(&slot - Slots.data());
        for (CFXSlotComponent &played : slot.Components) {
            if (played.Component->Started)
                continue;
            played.Component->EndCycle(index);
            // Must follow EndCycle, whose base version sets Finished; the other order would leave
            // the component finished.
            played.Component->Finished = 0;
        }
    }
}

void CFXAutonome::Start() {
    Paused = 0;
    Active = 1;
    Stopped = 0;
    PartFinished = 0;
    WasStarted = 1;
    TotalFrames = 0;
    LastFrame = 0;
    VFX = 1;
    if (animated) {
        animTime = -1.0;
        RunAni = 1;
    }
    ElapsedTime = 0.0;
    if (Voice)
        Voice->Play(SoundLoops ? 1 : 0);
    // Comes last because it needs the reset counters and Active. This zero-length step already
    // evaluates the trees, and one that ends on it calls Finish, so the part may be inactive again
    // when Start returns.
    FrameUpdate(0.0);
}

void CFXAutonome::Halt() {
    Paused = 0;
    Active = 0;
    VFX = -1;
    if (animated)
        RunAni = 0;
    ResetComponents();
    // A sound that does not loop plays to its end.
    if (Voice && SoundLoops)
        Voice->Stop();
}

void CFXAutonome::Stop() {
    Halt();
    Stopped = 1;
    PartFinished = 0;
}

void CFXAutonome::Finish() {
    Halt();
    Stopped = 0;
    PartFinished = 1;
}

// Active stays set, so ElapsedTime keeps growing; the timeline holds because the animation's frame
// number no longer changes.
void CFXAutonome::Pause() {
    Paused = 1;
    RunAni = 0;
    if (Voice && Voice->instance >= 0)
        Voice->Pause();
}

void CFXAutonome::Resume() {
    Paused = 0;
    RunAni = 1;
    if (Voice && Voice->instance >= 0)
        Voice->Resume();
}

// An automaton state's lastFrame is inclusive, so a state ending on frame 19 is 20 frames long;
// without an automaton the entity's own lastFrame is taken as the length itself.
int32_t CFXAutonome::WrappedLength() const {
    if (!animated)
        return 0;
    if (GetEffectiveAutomaton())
        return currentState ? currentState->lastFrame + 1 : 0;
    return lastFrame;
}

void CFXAutonome::FrameUpdate(double seconds) {
    if (!Active)
        return;
    Update(seconds);
    if (Voice) {
        Vec3 position;
        rootFrame->GetPosition(position, CFrame3D::WorldFrame());
        Voice->SetPosition(position, true);
    }
    ElapsedTime += seconds;

    // A time that is negative or not finite counts as frame 0, and a huge one is capped, since
    // converting it to int32_t would be undefined.
    int32_t frameNumber = -1;
    if (animated && std::isfinite(animTime))
        frameNumber = animTime >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(animTime);
    if (frameNumber < 0)
        frameNumber = 0;
    // After a wrap the previous frame is taken back by the animation's length, so that the
    // difference stays the number of frames played.
    if (frameNumber < LastFrame)
        LastFrame -= WrappedLength();
    // With a length of 20, going from frame 18 to frame 3 makes LastFrame -2 and adds 5 frames.
    // Unsigned arithmetic lets the total wrap instead of overflowing.
    TotalFrames = static_cast<int32_t>(static_cast<uint32_t>(TotalFrames) +
                                       static_cast<uint32_t>(frameNumber) - static_cast<uint32_t>(LastFrame));
    LastFrame = frameNumber;

    const uint32_t counter = static_cast<uint32_t>(TotalFrames) % 65536u;
    for (size_t i = 0; i < Slots.size(); ++i) {
        CFXSlot &slot = Slots[i];
        if (!slot.Root)
            continue;
        if (slot.Root->Evaluate(CFXNode::kInSequence, counter, 0, slot.FrameRef, static_cast<int32_t>(i),
                                seconds, true)) {
            // The first tree to end finishes the whole part: later slots are not evaluated and no
            // records are written in this update.
            Finish();
            return;
        }
    }
    WriteFXSlotRecords(Slots, *this, true);
}

bool CFXAutonome::AttachToFrame(Entite *entity, const char *frameName) {
    Following = 1;
    // Set even if attaching fails; Detach compares holder before it acts on this pointer.
    Followed = entity;
    // The carrier keeps the part: the descriptor destroys it.
    return entity && entity->Entite::AttachToFrame(this, frameName, 1);
}

void CFXAutonome::Detach() {
    // The carrier clears holder when it lets go (or goes), so a part whose carrier is gone is
    // never reached through it.
    if (Followed && holder == Followed)
        Followed->DetachFromFrame(this);
}

void CFXAutonome::PlaceAt(CFrame3D *target, bool withOrientation) {
    PlaceAtFrame(target, withOrientation);
}

void CFXAutonome::SetSound(CSndBank *bank, int32_t group, const char *sound, int32_t volume, uint8_t loop) {
    SoundBank = bank;
    SoundGroup = group;
    if (!bank || !sound)
        return;
    Voice = CreateFXVoice(*bank, group, sound, DecorManager, Mod(), volume);
    // The voice is only prepared here. Start plays it, and SoundLoops decides whether Halt cuts it
    // off.
    if (Voice)
        SoundLoops = loop;
}

bool CFXAutonome::Save() {
    if (Endless)
        return true;
    return SaveFXRecord("CFXAutonome", 11, id, WasStarted != 0);
}

bool CFXAutonome::Restore() {
    // A play that had begun counts as played: the restore does not start it again.
    if (ReadFXWasStarted(WasStarted) && WasStarted)
        PartFinished = 1;
    return true;
}
