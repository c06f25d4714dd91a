#include "world/dec_module.h"

#include "framework/errors.h"
#include "framework/random.h"
#include "geometry/basis.h"
#include "geometry/camera.h"
#include "geometry/mesh_geometry.h"
#include "geometry/model_db.h"
#include "geometry/model_lib.h"
#include "media/sound_flags.h"
#include "world/decor_script.h"
#include "world/waypoints.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c, char upper) {
    return c == upper || c == upper + ('a' - 'A');
}

// The argument values of every line of one keyword of the module block, one vector per line.
std::vector<std::vector<KeywordArg>> BlockLines(const CDecModule &m, int32_t keyword) {
    std::vector<std::vector<KeywordArg>> lines;
    int32_t count = 0, argCount = 0;
    if (!m.script->CountLines(m.sectionType, m.areaId, DECOR_BLOCK_MOD, m.id, keyword, count, argCount))
        return lines;
    for (int32_t i = 0; i < count; ++i) {
        std::vector<KeywordArg> args(argCount > 0 ? argCount : 1);
        if (m.script->GetLineArgs(m.sectionType, m.areaId, DECOR_BLOCK_MOD, m.id, keyword, i, args.data()))
            lines.push_back(std::move(args));
    }
    return lines;
}

int32_t Arg(const std::vector<KeywordArg> &line, size_t index) {
    return index < line.size() ? static_cast<int32_t>(line[index]) : 0;
}

// Takes the first light numbered n out of the list (the light's key holds its model number
// once placed; in the scratch list the id still does).
GLight *TakeLight(CObjList &list, int32_t number) {
    CNamedObject *found = list.FindById(number);
    if (found)
        list.Remove(found);
    return static_cast<GLight *>(found);
}

} // namespace

CDecModule::CDecModule(const char *modelName, const char *folderName, int32_t moduleNumber, int32_t section,
                       int32_t area, CDecorScript *decorScript)
    : CNamedObject(modelName, moduleNumber, 0), folder(folderName ? folderName : ""), script(decorScript),
      sectionType(section), areaId(area) {}

CDecModule::~CDecModule() = default;

void CDecModule::RequireBlock() const {
    if (!script || !script->FindBlockOf(sectionType, areaId, DECOR_BLOCK_MOD, id))
        ThrowError("Module %s:\npas de d\xE9"
                   "finition dans le script...\n",
                   GetName());
}

bool CDecModule::Load(CWaypointGraph *graph) {
    if (!LoadGeometry(graph))
        return false;
    LoadCameras();
    SetUpLamps();
    return LoadSounds();
}

bool CDecModule::LoadGeometry(CWaypointGraph *graph) {
    const std::string base = folder + GetName();
    CModelDbContent model;
    if (!OpenModelDatabase((base + ".db").c_str(), model))
        return false;

    for (const auto &[name, record] : model.cameras) {
        if (name.size() == 3 && IsLetter(name[0], 'C') && IsDigit(name[1]) && IsDigit(name[2]))
            cameras.Insert(new GCamera(name.c_str(), record.position, record.orientation, id));
    }

    LoadLamps(model);

    // Waypoints keep their compiled mesh after the table goes.
    ProcessedMeshTable meshes;
    if (graph) {
        for (const auto &[name, mesh] : model.meshes) {
            auto compiled = std::make_shared<CMeshGeometry>();
            CompileMeshGeometry(mesh, *compiled, kMeshCompileShading | kMeshCompileMarks);
            meshes.emplace(name, std::move(compiled));
        }
        for (const auto &[name, node] : model.nodes)
            if (IsWaypointNodeName(name))
                AddModuleWaypoint(*graph, GetName(), model, node, meshes);
    }

    packedMap = std::make_unique<CPackedMap>();
    packedMap->Read((base + ".smc").c_str());
    return true;
}

void CDecModule::LoadLamps(const CModelDbContent &model) {
    lamps.Insert(new GLight());
    for (const auto &[name, record] : model.lights) {
        if (name == "ombre" || name == "Ombre" || name == "OMBRE") {
            if (hasShadowLight) {
                ShowWarning("%s:\nplusieurs lights d'ombre port\xE9"
                            "e...",
                            (folder + GetName() + ".db").c_str());
                continue;
            }
            GLightDesc desc;
            GLightDesc::FromRecord(record, desc);
            SetupShadowLight(desc.frame);
            shadowLightFrame.CopyPlacement(desc.frame);
            continue;
        }
        if (name.size() >= 3 && IsLetter(name[0], 'L') && IsDigit(name[1]) && IsDigit(name[2]))
            lamps.Insert(GLight::GLightFromRecord(name.c_str(), record.position, record.orientation, record));
    }
}

void CDecModule::LoadCameras() {
    const auto zfar = BlockLines(*this, DK_ZFAR);
    if (!zfar.empty() && Arg(zfar.front(), 0) > 0) {
        const float farPlane = static_cast<float>(Arg(zfar.front(), 0)) * 0.01f * 1.7f;
        for (CNamedObject *c = cameras.GetHead(); c; c = c->next)
            static_cast<GCamera *>(c)->view.SetFar(farPlane);
    }
}

void CDecModule::SetUpLamps() {
    RequireBlock();
    const auto ambient = BlockLines(*this, DK_ALIGHT);
    GLight *taken = nullptr;
    if (ambient.empty()) {
        taken = TakeLight(lamps, 8888);
    } else {
        const int32_t number = Arg(ambient.front(), 1);
        taken = TakeLight(lamps, number);
        if (!taken)
            ShowWarning("Module %s: lampe #%u (ambient) inexistante...\n", GetName(),
                        static_cast<uint32_t>(number));
    }
    ambientLamp.reset(taken ? taken : new GLight());

    CObjList scratch;
    scratch.Splice(lamps);
    for (const auto &line : BlockLines(*this, DK_LIGHT)) {
        if (GLight *light = TakeLight(scratch, Arg(line, 1))) {
            light->id = Arg(line, 0);
            light->key = Arg(line, 1);
            lamps.Insert(light);
        } else {
            ShowWarning("Module %s: lampe #%u inexistante...\n", GetName(),
                        static_cast<uint32_t>(Arg(line, 1)));
        }
    }
    for (const auto &line : BlockLines(*this, DK_SLIGHT)) {
        if (GLight *light = TakeLight(scratch, Arg(line, 1))) {
            light->id = Arg(line, 0);
            light->key = Arg(line, 1);
            mapLamps.Insert(light);
        } else {
            ShowWarning("Module %s: lampe map #%u inexistante...\n", GetName(),
                        static_cast<uint32_t>(Arg(line, 1)));
        }
    }
    lampList = &lamps;
    mapLampList = &mapLamps;
    scratch.Clear();
}

void CDecModule::SetActive(bool activate) {
    if ((active != 0) == activate)
        return;
    if (!activate) {
        bitmap.reset();
        if (soundBank3D)
            soundBank3D->StopAllVoices();
        if (soundBank2D)
            soundBank2D->StopAllVoices();
    } else if (packedMap && packedMap->HasPayload()) {
        bitmap = packedMap->Unpack();
    }
    active = activate ? 1 : 0;
}

bool CDecModule::HasShadowMap() const {
    return packedMap && packedMap->HasPayload() && bitmap != nullptr;
}

void CDecModule::SetupShadowLight(CFrame3D &light) {
    CFrame3D *world = CFrame3D::WorldFrame();
    shadowViewFrame.CopyPlacement(*world);
    shadowViewFrame.SetParent(world, 0);

    Quaternion lightOrientation;
    light.GetOrientation(lightOrientation, world);
    const Vec3 direction = Quaternion::Rotate(lightOrientation, Vec3(0.0f, 0.0f, 1.0f));

    Matrix3 basis;
    BuildBasisFromDirection(basis, direction, Vec3(0.0f, -1.0f, 0.0f));
    shadowViewFrame.SetOrientation(world, Quaternion::FromMatrix(basis));

    Quaternion viewOrientation;
    shadowViewFrame.GetOrientation(viewOrientation, world);
    const float z = Quaternion::RotateInverse(viewOrientation, direction).z;
    shadowStrength = z >= 0.5f ? 1.0f : 2.0f * z;
    hasShadowLight = 1;
}

CNamedObject *CDecModule::FirstActive(CNamedObject *&cursor, const CObjList &list) const {
    cursor = nullptr;
    return NextActive(cursor, list);
}

CNamedObject *CDecModule::NextActive(CNamedObject *&cursor, const CObjList &list) const {
    for (CNamedObject *n = cursor ? cursor->next : list.GetHead(); n; n = n->next) {
        if (static_cast<CSceneNode *>(n)->IsActive()) {
            cursor = n;
            return n;
        }
    }
    return nullptr;
}

bool CDecModule::GetSoundDistances(float &minimum, float &maximum) const {
    uint32_t lo = 0, hi = 0;
    if (!script || !script->GetSoundDistances(sectionType, areaId, id, lo, hi))
        return false;
    minimum = static_cast<float>(lo) * 0.01f;
    maximum = static_cast<float>(hi) * 0.01f;
    return true;
}

bool CDecModule::LoadSounds() {
    uint32_t tenths = 0;
    if (script && script->GetRolloff(sectionType, areaId, id, tenths))
        rolloff = static_cast<float>(tenths) * 0.1f;
    if (!GetSoundDistances(defaultMinDistance, defaultMaxDistance)) {
        defaultMinDistance = SoundDefaultMinDistance;
        defaultMaxDistance = SoundDefaultMaxDistance;
    }
    const auto master = BlockLines(*this, DK_MASTERVOL);
    if (!master.empty()) {
        volumeScale2D = Arg(master.front(), 0);
        volumeScale3D = Arg(master.front(), 1);
    }
    if (!SoundIsOpen)
        return true;
    // Box sounds: the block must exist for both kinds.
    int32_t count = 0, argCount = 0;
    if (!script->CountBoxSounds(sectionType, areaId, id, count, argCount) ||
        !script->CountDistBoxSounds(sectionType, areaId, id, count, argCount))
        RequireBlock();
    LoadAmbientSounds();
    return true;
}

std::unique_ptr<CSndBank> CDecModule::NewBank() const {
    return std::make_unique<CSndBank>((folder + "Sound\\").c_str(), "");
}

void CDecModule::LoadAmbientSounds() {
    RequireBlock();
    const auto lines = BlockLines(*this, DK_ASND);
    if (lines.empty())
        return;
    if (!soundBank2D)
        soundBank2D = NewBank();
    for (const auto &line : lines) {
        const KeywordArg nameArg = line.size() > 5 ? line[5] : 0;
        const char *soundName = nameArg ? reinterpret_cast<const char *>(nameArg) : "";
        CSndVoice *voice = soundBank2D->CreateVoice(soundName, Arg(line, 0), true);
        if (!voice)
            continue;
        const uint32_t volume =
            static_cast<uint32_t>(Arg(line, 1)) * static_cast<uint32_t>(volumeScale2D) / 100u;
        voice->cue = std::make_unique<CDecorSoundCue>(Arg(line, 2), Arg(line, 3),
                                                      static_cast<int32_t>(volume), Arg(line, 4) == 1);
    }
}

bool CDecModule::UpdateSounds(double time) {
    const double dt = time - lastSoundTime;
    lastSoundTime = time;
    for (CSndBank *bank : {soundBank3D.get(), soundBank2D.get()}) {
        if (!bank)
            continue;
        for (CNamedObject *n = bank->voices.GetHead(); n; n = n->next) {
            auto *voice = static_cast<CSndVoice *>(n);
            auto *cue = static_cast<CDecorSoundCue *>(voice->cue.get());
            if (!cue || !cue->enabled || voice->IsPlaying())
                continue;
            if (cue->IsPermanent()) {
                voice->Play(1);
                voice->Apply3D();
                voice->SetVolume(cue->volume);
                cue->playing = 1;
                continue;
            }
            cue->playing = 0;
            cue->elapsed += dt;
            if (static_cast<int64_t>(cue->elapsed) < cue->interval)
                continue;
            cue->elapsed = 0.0;
            const int32_t r = EngineRand();
            const int32_t p = static_cast<int32_t>(static_cast<float>(r) * (1.0f / 32767.0f) * 100.0f);
            if (p > cue->chance)
                continue;
            cue->playing = 1;
            voice->Play(0);
            voice->SetVolume(cue->volume);
            voice->Apply3D();
        }
    }
    return true;
}

CSndVoice *CDecModule::FindVoice(int32_t soundId) const {
    for (CSndBank *bank : {soundBank3D.get(), soundBank2D.get()})
        if (bank)
            if (CNamedObject *n = bank->voices.FindById(soundId))
                return static_cast<CSndVoice *>(n);
    return nullptr;
}

bool CDecModule::SetSoundEnabled(int32_t soundId, bool enabled) {
    CSndVoice *voice = FindVoice(soundId);
    if (!voice)
        return false;
    auto *cue = static_cast<CDecorSoundCue *>(voice->cue.get());
    if (!cue)
        return true;
    cue->enabled = enabled ? 1 : 0;
    if (enabled && cue->IsPermanent()) {
        voice->Play(1);
        voice->SetVolume(cue->volume);
        cue->playing = 1;
    } else if (!enabled) {
        if (voice->IsPlaying())
            voice->Stop();
        cue->playing = 0;
    }
    return true;
}
