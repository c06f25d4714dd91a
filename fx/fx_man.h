#pragma once
// The effects manager of a level: it turns the FX ids that the entity configuration declares into
// effect descriptors, loads each descriptor once and shares it between the ids that name it, and
// lets the descriptors create, play, update, save and destroy the instances. The entity manager
// owns it and forwards every effect operation of the game to it. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <memory>

class CFXAutonome;
class CFXCallback;
class CFXEffet;
class CPlacedObject;
class CSndBank;
class Entite;
class ObjMan;

// An effect id declared by the entity configuration: the name is the descriptor's (the base name
// of its ".eff" file), the id the FX id, the sort key the record's flags (kept, not interpreted).
class CFXDefinition : public CNamedObject {
public:
    CFXDefinition(const char *name, int32_t id, int32_t flags, int32_t size)
        : CNamedObject(name, id, flags), Size(size) {}
    CNamedObject *Clone() const override { return new CFXDefinition(name, id, key, Size); }

    // The scale in percent given to the parts of autonomous instances.
    int32_t Size = 100;
};

class CFXMan {
public:
    // Every effect file is read below the folder. The sound bank (on folder + "Sound\") exists only
    // when a sound driver is open. The owner is not owned; it may be null (no decor manager).
    CFXMan(ObjMan *owner, const char *folder);
    CFXMan(const CFXMan &) = delete;
    CFXMan &operator=(const CFXMan &) = delete;
    // The descriptors with their instances, then the definitions, then the bank.
    ~CFXMan();

    bool RegisterFX(int32_t fxId, const char *name, int32_t flags, int32_t size);

    // Each loads the descriptor of the id when it is not loaded yet and creates the id's instance,
    // not started. False for an unknown id, a descriptor whose ".eff" cannot be read (it is dropped
    // again), an id that already has its instance, or an instance that cannot be made.
    // With a box the parts stand on it, in its module, in the area; without one they float (area
    // and module -1).
    bool LoadFXAtBox(int32_t fxId, CPlacedObject *box, int32_t area);
    // Bound to the character: the parts follow (or are placed once on) its frame of that name, or
    // the frame their line names when the name is null; a character effect plays on its frames.
    bool LoadFXLinked(int32_t fxId, Entite *character, const char *frameName, bool follow);
    bool LoadFXOnPerso(int32_t fxId, Entite *character);

    // Removes the id's instance; a descriptor left without instance goes, with its sound group.
    // True whenever the id's descriptor is loaded.
    bool UnloadFX(int32_t fxId);
    bool StartFX(int32_t fxId);
    bool StopFX(int32_t fxId);
    bool PauseFX(int32_t fxId);
    bool ResumeFX(int32_t fxId);
    // True also when the descriptor is loaded without an instance of the id; false when the id or
    // its descriptor is unknown.
    bool IsFXDone(int32_t fxId) const;
    bool IsFXLoaded(int32_t fxId) const;
    // The area of the first part, or of the character the effect is bound to.
    bool GetFXArea(int32_t fxId, int32_t &area) const;
    // The descriptor of the callback's FX id takes it (before the first one of a lower sort key);
    // false, the caller keeping it, when that descriptor is not loaded.
    bool AddFXCallback(CFXCallback *callback);
    bool RemoveFXCallback(int32_t callbackId, int32_t fxId);
    // Autonomous instances only: the parts leave what they follow, then follow the entity's frame
    // (or are placed on it once). True whenever the id's descriptor is loaded.
    bool LinkFX(int32_t fxId, Entite *entity, const char *frameName, bool follow);
    bool UnlinkFX(int32_t fxId);

    // The active parts standing in the decor manager's current area, in its current module or in
    // a module linked to the given one, descriptor by descriptor. IterNextFXObject is called only
    // while the previous call returned a part.
    CFXAutonome *IterFirstFXObject(int32_t module);
    CFXAutonome *IterNextFXObject(int32_t module);

    // One frame of every descriptor, in load order.
    void Update(double seconds);

    // The "CFXMan" object with the descriptors' records; false when a record cannot be written (the
    // object is then left open).
    bool Save();
    // Reads the object that follows the reader's position; records of descriptors that are not
    // loaded are skipped. Always true.
    bool Restore();

    // The descriptor of the id, when the id is declared and its descriptor loaded.
    CFXEffet *FindEffet(int32_t fxId) const;

    ObjMan *Owner = nullptr; // not owned
    CObjList Definitions;    // CFXDefinition, in registration order
    CObjList Effets;         // CFXEffet, in load order
    CStr Folder;
    CFXEffet *IterEffet = nullptr; // not owned
    CFXAutonome *IterResult = nullptr;

    struct SoundBankDeleter {
        void operator()(CSndBank *bank) const;
    };
    std::unique_ptr<CSndBank, SoundBankDeleter> SoundBank;
    CStr SoundFolder;

private:
    // The loaded descriptor of the definition, loading it when needed; null when its ".eff" cannot
    // be read, or (second) when the id already has its instance.
    CFXEffet *Prepare(int32_t fxId, const CFXDefinition *&definition);
    CFXAutonome *IterFrom(CFXAutonome *found, int32_t module);
};
