#pragma once
// An effect descriptor: the loaded form of one ".eff" file. A descriptor is an autonomous effect
// (AUTONOME: parts, each a small 3D object of its own playing a script on its model's frames) or a
// character effect (PERSO: a script played on a character's body frames). It creates, drives and
// removes the instances of the FX ids that name it, owns what they share (folders, shared meshes
// and model libraries, effect tables, the callbacks waiting on them, the sound group), and saves
// and restores its instances' records. Main thread only.
#include "app/named_callback.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "fx/fx_autonome.h"
#include "fx/fx_perso.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFrame3D;
class CSndBank;
class ObjMan;

// A callback waiting on an effect: fired once the instance of its FX id has played longer than
// the threshold (seconds; not equal), or, with a negative threshold, once it has finished. The
// descriptor calls Fire(FX id, null, user value, 0). One without keep is destroyed after firing; a
// kept one stays, marked fired until the instance starts again.
class CFXCallback : public CNamedCallback {
public:
    CFXCallback(int32_t id, int32_t key, int32_t fxId, double threshold, int32_t userValue)
        : CNamedCallback(nullptr, id, key, nullptr, userValue), FxId(fxId), Threshold(threshold) {}

    int32_t FxId = 0;
    double Threshold = 0.0;
    uint8_t Fired = 0;
};

// One part line of an AUTONOME file.
struct CFXPartDef {
    std::string Model;               // the part's ".db" model, and the key of its shared mesh
    std::string PartName;            // the parts are named "<PartName>_<FX id>"
    std::string Script;              // the ".ses" script
    uint8_t ZBuffer = 1;             // 0 when the line holds "nozbuffer"
    std::shared_ptr<CFXTable> Table; // shared by the lines naming one script
    std::string Frame;               // a character's frame to bind to; empty when none
    std::string Sound;               // empty when none
    int32_t Volume = 100;
    uint8_t Loop = 0;
};

class CFXEffet : public CNamedObject {
public:
    enum : int32_t { kPerso = 0, kAutonome = 1 };

    // An empty descriptor of that name; reads the folders of folder + "fxauto.cfg". The owner (its
    // decor manager places the parts) and the bank may be null.
    CFXEffet(ObjMan *owner, CSndBank *soundBank, const char *folder, const char *name);
    CFXEffet(const CFXEffet &) = delete;
    CFXEffet &operator=(const CFXEffet &) = delete;
    ~CFXEffet() override;

    // Reads folder + script folder + name + ".eff"; false (no message) when no data root holds it.
    bool LoadEff();

    // Creates the instance of the id (replacing any), placed on the box and in its module, or free
    // when the box is null. False, with a warning, when it cannot be made: a descriptor without a
    // part record, a part whose model cannot be set up, or a script that cannot be read.
    bool CreateAutonomes(int32_t fxId, CPlacedObject *box, int32_t area, int32_t size);
    // Creates the instance of the id bound to the character: parts follow (or are placed once on)
    // its frame of that name, else of their line's frame; a character effect plays on its frames.
    bool CreateLinked(int32_t fxId, Entite *character, const char *frameName, bool follow, int32_t size);
    // Destroys the instance of the id and the callbacks watching it; always true.
    bool RemoveInstance(int32_t fxId);

    // Rewinds and starts the instance (of an autonomous effect only its first part).
    bool StartInstance(int32_t fxId);
    bool StopInstance(int32_t fxId);
    bool PauseInstance(int32_t fxId);
    bool ResumeInstance(int32_t fxId);
    // The first part's (or the character effect's) finished flag; true without such an instance.
    bool IsInstanceDone(int32_t fxId) const;
    bool HasInstance(int32_t fxId) const;
    bool GetInstanceArea(int32_t fxId, int32_t &area) const;
    // Seconds since the instance started; 0 without such an instance.
    double GetElapsed(int32_t fxId) const;

    // Autonomous only: every part leaves what it follows, then follows the entity's frame of that
    // name (or is placed on it once).
    void LinkInstance(int32_t fxId, Entite *entity, const char *frameName, bool follow);
    bool UnlinkInstance(int32_t fxId);

    // Takes the callback, before the first one of a lower sort key.
    bool AddCallback(CFXCallback *callback);
    // Destroys the first callback of that id; false when none.
    bool RemoveCallback(int32_t callbackId);

    // One frame: the playing parts or character effects, then the callbacks.
    bool Update(double seconds);

    // The active parts of the autonomous instances standing in the decor manager's current area,
    // in the module or a module linked to it.
    CFXAutonome *IterFirst(int32_t module);
    CFXAutonome *IterNext(int32_t module);

    void DeleteSoundGroup();

    // The "CFXEffet" object with its instances' records; nothing when no record would be written.
    bool Save();
    // Reads the instance records of the descriptor's object: each record goes to the instance of
    // its own id. A record of another class is fatal.
    bool Restore();

    struct Instance {
        int32_t Id = 0;
        std::vector<CFXAutonome *> Parts; // owned through AllParts, in part-line order
    };

    CStr Name;
    int32_t InstanceCount = 0;
    int32_t Kind = kPerso;
    std::unique_ptr<CFXPersoDef> PersoDef;
    std::vector<std::unique_ptr<CFXPartDef>> PartDefs;
    std::vector<Instance> Autonomes;
    std::vector<std::pair<int32_t, Entite *>> PersoEntities;
    std::vector<std::pair<int32_t, std::unique_ptr<CFXPerso>>> Persos;
    ObjMan *Owner = nullptr; // not owned
    CStr Folder;
    CStr ScriptFolder;
    CStr MeshFolder, TextureFolder, AnimFolder, AutoFolder, ProgramFolder;
    CObjList SharedMeshes;
    CObjList ModelLibs;
    CObjList AllParts;
    CObjList Callbacks;            // CFXCallback, by descending sort key
    CSndBank *SoundBank = nullptr; // not owned
    int32_t SoundGroup = -1;

private:
    void ReadConfiguration();
    // The part of the record, set up on its shared mesh; null when it cannot be set up.
    CFXAutonome *CreateAutonome(const CFXPartDef &def, int32_t fxId, int32_t size);
    CMeshObject3D *GetSharedMesh(const CFXPartDef &def);
    // The table of the record's script (shared with the records naming the same script); null
    // when the script cannot be read.
    std::shared_ptr<CFXTable> GetEffectTable(CFXAutonome &part, const CFXPartDef &def);
    bool ReadScript(const char *script, std::string &text);
    // Creates the parts of a new instance; false (nothing kept) when one cannot be made.
    bool BuildParts(int32_t fxId, int32_t size, Instance &instance);
    void EnsureSoundGroup(int32_t fxId);
    void DestroyCallbacksOf(int32_t fxId);
    Instance *FindAutonome(int32_t fxId);
    const Instance *FindAutonome(int32_t fxId) const;
    CFXPerso *FindPerso(int32_t fxId) const;
    void FireCallbacks(int32_t fxId, bool finished, double elapsed);
    CFXAutonome *NextMatch(int32_t module);

    size_t iterInstance_ = 0;
    size_t iterPart_ = 0;
};
