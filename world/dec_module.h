#pragma once
// One module of a decor area: a .db model whose named nodes give it cameras, lights and volumes,
// and the module block [mod, n] of the decor script that gives those nodes their roles. Main
// thread only.
#include "framework/named_object.h"
#include "geometry/frame.h"
#include "geometry/light.h"
#include "media/sound_bank.h"
#include "world/mesh_node_group.h"
#include "world/shadow_map.h"

#include <cstdint>
#include <memory>
#include <string>

class CDecorScript;
class CModelDbContent;
class CWaypointGraph;

// An active-layer object of the module block: key = position box id.
class CActiveObjectDef : public CNamedObject {
public:
    CActiveObjectDef(const char *entity, int32_t objectId, int32_t boxId, int32_t chanceValue,
                     const char *program)
        : CNamedObject(entity, objectId, boxId), chance(chanceValue), programName(program ? program : "") {}

    int32_t chance = 0;
    std::string programName;
};

// A door of the module block: key = position box id, flag byte = its flag argument.
class CDoorDef : public CNamedObject {
public:
    CDoorDef(const char *entity, int32_t doorId, int32_t boxId) : CNamedObject(entity, doorId, boxId) {}

    int32_t zoneId = 0;
    uint8_t openAtStart = 0;
    uint8_t locked = 0;
};

// What a decor voice carries: its schedule and state. Permanent when chance is 100 and interval 0.
class CDecorSoundCue : public CSoundCue {
public:
    CDecorSoundCue(int32_t chanceValue, int32_t intervalValue, int32_t volumeValue, bool enabledValue)
        : chance(chanceValue), interval(intervalValue), volume(volumeValue), enabled(enabledValue ? 1 : 0) {}

    bool IsPermanent() const { return chance == 100 && interval == 0; }

    int32_t chance = 0;   // percent
    int32_t interval = 0; // seconds
    int32_t volume = 0;   // 0..100 after scaling
    uint8_t enabled = 0;
    uint8_t playing = 0;
    double elapsed = 0.0; // seconds
};

class CDecModule : public CNamedObject {
public:
    // The name is the module's model file name; id = the module number of its block.
    CDecModule(const char *modelName, const char *folder, int32_t moduleNumber, int32_t sectionType,
               int32_t areaId, CDecorScript *script);
    ~CDecModule() override;

    // Runs the loading steps in order, stopping at the first that fails: false when the model
    // file is on no data root. Faults of the script are warned about and skipped, except the
    // fatal ones (std::domain_error).
    bool Load(CWaypointGraph *graph);

    // Only the active module keeps its shadow map unpacked.
    void SetActive(bool active);
    bool IsActive() const { return active != 0; }
    bool HasShadowMap() const;
    // From the unpacked map over the "Col" group's main extent; a clear bit is shadow.
    bool IsInShadow(const Vec3 &position);

    // Sound set-up of the loading: rolloff, default distances and volume scales from the block.
    bool LoadSounds();
    // The SNDDIST (or SNDDIST_E while 3D sound is emulated) values times 0.01; false when none.
    bool GetSoundDistances(float &minimum, float &maximum) const;
    // Per-frame scheduling; time is the decor clock in seconds.
    bool UpdateSounds(double time);
    // False when no voice of the module has that id. Enabling a permanent sound starts it at once.
    bool SetSoundEnabled(int32_t soundId, bool enabled);
    // The 3D bank's voice of that id, else the 2D bank's.
    CSndVoice *FindVoice(int32_t soundId) const;

    // Derives the shadow view frame and strength from the shadow light's frame.
    void SetupShadowLight(CFrame3D &light);

    // The first, or next after the cursor, entry of the cursor's list whose active byte is set;
    // remembered in the cursor. Null at the end (the cursor keeps its last value).
    CNamedObject *FirstActive(CNamedObject *&cursor, const CObjList &list) const;
    CNamedObject *NextActive(CNamedObject *&cursor, const CObjList &list) const;

    // The first trigger of the list (one of this module's) that belongs to the module and holds
    // the frame's position; null when none.
    CNamedObject *FindTriggerAt(CFrame3D *frame, int32_t frameModule, CObjList &triggers) const;
    void DeactivateCollisionObjects();
    // Empties the "Col" group's colliders and contacts.
    void ClearColGroup();

    // The module block must exist where a step needs it.
    void RequireBlock() const;

    std::string folder;
    CDecorScript *script = nullptr;
    int32_t sectionType = 0;
    int32_t areaId = 0;
    uint8_t active = 0;

    std::unique_ptr<GLight> ambientLamp;
    CNamedObject *lampCursor = nullptr;
    CObjList *lampList = nullptr;
    CNamedObject *mapLampCursor = nullptr;
    CObjList *mapLampList = nullptr;

    CObjList cameras;
    CObjList lamps;
    CObjList mapLamps;
    CObjList decorObjects;
    CObjList fixedObjects;
    CObjList activeObjects;
    CObjList doorDefs;
    CObjList cameraTriggers;
    CObjList gameTriggers;
    CObjList positionBoxes;
    CObjList entryBoxes;
    CObjList exitsToModule;
    CObjList exitsToArea;
    CObjList backToLandscape;
    CObjList collisionObjects;
    CObjList teleports;
    CObjList actionCameras;

    std::unique_ptr<CColNodeGroup> colGroup;
    std::unique_ptr<CMeshNodeGroup> lumGroup;

    std::unique_ptr<CPackedMap> packedMap;
    std::unique_ptr<uint8_t[]> bitmap;
    float xScale = 0.0f;
    float yScale = 0.0f;

    CFrame3D shadowViewFrame;
    CFrame3D shadowLightFrame;
    float shadowStrength = 0.0f;
    uint8_t hasShadowLight = 0;

    float rolloff = -1.0f;
    int32_t volumeScale2D = 100;
    int32_t volumeScale3D = 100;
    double lastSoundTime = 0.0;
    std::unique_ptr<CSndBank> soundBank3D;
    std::unique_ptr<CSndBank> soundBank2D;
    // Distances given to box sounds whose line names none.
    float defaultMinDistance = 0.0f;
    float defaultMaxDistance = 0.0f;

private:
    bool LoadGeometry(CWaypointGraph *graph);
    void LoadLamps(const CModelDbContent &model);
    void LoadCameras();
    void SetUpLamps();
    void LoadAmbientSounds();
    void LoadBoxSounds(bool withDistances);
    void LoadModelNodes(const CModelDbContent &model);
    void CoverCameras();
    void LoadBoxes();
    void LoadExits();
    void LoadGameTriggers();
    void LoadCollisionObjects();
    void LoadObjects();
    std::unique_ptr<CSndBank> NewBank() const;
};
