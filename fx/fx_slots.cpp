// Binding effect tables to their owners and writing the slots' results into the owner's records.
#include "fx/fx_slots.h"

#include "entities/entite.h"
#include "framework/datafile.h"
#include "framework/save_archive.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"

#include <algorithm>
#include <cstring>

namespace {

// A cloned tree still calls the declared components; this walks the whole tree and points the
// matching calls at the copy.
void Retarget(CFXNode &node, const CFXComponent *declared, CFXComponent *copy) {
    if (node.Kind == CFXNode::kCall && node.Target == declared)
        node.Target = copy;
    for (auto &child : node.Children)
        Retarget(*child, declared, copy);
}

} // namespace

void BindFXSlots(const CFXTable &table, Entite &owner, bool ownerIsPart, CFXSlots &slots) {
    for (const CFXTableEntry &entry : table) {
        CFXSlot slot;
        std::memcpy(slot.FrameName, entry.FrameName, sizeof slot.FrameName);
        slot.FrameName[sizeof slot.FrameName - 1] = '\0';
        slot.FrameRef = owner.FindFrame(slot.FrameName);
        // The clone keeps play state apart, since the entries of one "main" block share a single
        // root.
        if (entry.Root)
            slot.Root = entry.Root->Clone();
        for (const CFXComponentRef &ref : entry.Components) {
            if (!ref.Component)
                continue;
            CFXSlotComponent played;
            played.Name = ref.Name;
            played.Type = ref.Type;
            played.Component = ref.Component->Copy();
            if (ownerIsPart)
                played.Component->SetPartOwner(&owner);
            else
                played.Component->SetCharacterOwner(&owner);
            // The first copy takes over every call of its declared component in this tree. The
            // calls keep plain pointers, which stay valid when the slot is moved because the
            // copies live on the heap.
            if (slot.Root)
                Retarget(*slot.Root, ref.Component.get(), played.Component.get());
            slot.Components.push_back(std::move(played));
        }
        slots.push_back(std::move(slot));
    }
}

bool FXSlotsHoldEndlessLoop(const CFXSlots &slots) {
    for (const CFXSlot &slot : slots)
        if (slot.Root && slot.Root->HoldsEndlessLoop())
            return true;
    return false;
}

void WriteFXSlotRecords(const CFXSlots &slots, Entite &owner, bool ownerIsPart) {
    for (size_t i = 0; i < slots.size(); ++i) {
        for (const CFXSlotComponent &played : slots[i].Components) {
            // Only the first started sequence counts, even when the owner has no record at this
            // index. Without a started one the old offset stays.
            if (played.Type == kFXTextureSequence && played.Component->Started) {
                if (i < owner.partOffsets.size())
                    played.Component->GetOffset(owner.partOffsets[i].u, owner.partOffsets[i].v);
                break;
            }
        }
        for (const CFXSlotComponent &played : slots[i].Components) {
            if (played.Type != kFXVariation)
                continue;
            // With two variations of which the first has finished, a character shows the colour of
            // the second.
            const bool chosen =
                ownerIsPart ? played.Component->Started != 0 : played.Component->Finished == 0;
            if (!chosen)
                continue;
            // The cast relies on Type matching the component's class, as ReadDeclaration sets them
            // together.
            if (i < owner.partMaterials.size())
                owner.partMaterials[i].colour = static_cast<const CFXVariation &>(*played.Component).Colour;
            break;
        }
    }
    owner.textureScale[0] = 1.0f;
    owner.textureScale[1] = 1.0f;
}

bool ReadFXScriptFile(const char *path, std::string &text) {
    CDataFile file;
    if (!path || !file.Open(path, DF_READ | DF_SHARE_DENY_WRITE))
        return false;
    uint32_t size = 0;
    // Parse takes the length as int32_t, so larger files are refused.
    if (!file.GetSize(&size) || size > static_cast<uint32_t>(INT32_MAX - 1))
        return false;
    text.assign(size, '\0');
    // An empty file succeeds with an empty text. After a failed read the text has already been
    // resized, so its contents mean nothing when the answer is false.
    return size == 0 || file.Read(text.data(), size);
}

CSndVoice3D *CreateFXVoice(CSndBank &bank, int32_t group, const char *sound, CDecMan *decor, int32_t module,
                           int32_t volume) {
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    // Both distances are replaced together, so a module value is never paired with a default.
    if (!decor || !decor->GetModuleSoundDistances(module, nearDistance, farDistance)) {
        nearDistance = SoundDefaultMinDistance;
        farDistance = SoundDefaultMaxDistance;
    }
    CSndVoice3D *voice = bank.CreateGroupVoice3D(group, sound, 0, false);
    if (!voice)
        return nullptr;
    voice->SetVolume(volume);
    voice->SetDistances(nearDistance, farDistance, true);
    return voice;
}

bool SaveFXRecord(const char *className, size_t keyWidth, int32_t id, bool wasStarted) {
    std::string classKey = "Class";
    std::string idKey = "ID";
    // With a width of 8, "ID" gets six spaces; the max keeps a small width from cutting a key.
    classKey.resize(std::max(keyWidth, classKey.size()), ' ');
    idKey.resize(std::max(keyWidth, idKey.size()), ' ');
    bool ok = SaveBeginObject();
    // The &= does not short-circuit, so the object is closed even after a failed write.
    ok &= SaveWriteString(classKey.c_str(), className);
    ok &= SaveWriteInt(idKey.c_str(), id);
    ok &= SaveWriteBool("WasStarted", wasStarted);
    ok &= SaveEndObject();
    return ok;
}

bool ReadFXWasStarted(uint8_t &wasStarted) {
    SaveValue value = 0;
    int32_t count = 0;
    if (!SaveReadKey("WasStarted", "b", &value, count))
        return false;
    // Any nonzero value is stored as 1.
    wasStarted = value ? 1 : 0;
    return true;
}
