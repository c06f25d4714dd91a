// The effect descriptor at play: starting, stopping, pausing and resuming its instances, the
// per-frame update with the callbacks, the iteration of the parts to draw, and the save record.
#include "fx/fx_effet.h"

#include "entities/objman.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "media/sound_bank.h"
#include "world/dec_man.h"

#include <cstring>
#include <set>

// Clearing the fired marks lets kept callbacks fire again in the new run.
bool CFXEffet::StartInstance(int32_t fxId) {
    for (CNamedObject *node = Callbacks.GetHead(); node; node = node->next) {
        auto *callback = static_cast<CFXCallback *>(node);
        if (callback->FxId == fxId)
            callback->Fired = 0;
    }
    if (Kind == kPerso) {
        CFXPerso *perso = FindPerso(fxId);
        if (!perso)
            return false;
        perso->RewindIfStarted();
        perso->Start();
        return true;
    }
    Instance *instance = FindAutonome(fxId);
    if (!instance || instance->Parts.empty())
        return false;
    for (CFXAutonome *part : instance->Parts)
        part->RewindIfStarted();
    // The other parts are sub-effects: the first part's script starts them.
    instance->Parts.front()->Start();
    return true;
}

// Stops every part, not just the first, because the sub-effects that its script started play as
// parts of their own.
bool CFXEffet::StopInstance(int32_t fxId) {
    if (CFXPerso *perso = Kind == kPerso ? FindPerso(fxId) : nullptr) {
        perso->Stop();
        return true;
    }
    Instance *instance = Kind == kAutonome ? FindAutonome(fxId) : nullptr;
    if (!instance)
        return false;
    for (CFXAutonome *part : instance->Parts)
        part->Stop();
    return true;
}

bool CFXEffet::PauseInstance(int32_t fxId) {
    if (CFXPerso *perso = Kind == kPerso ? FindPerso(fxId) : nullptr) {
        perso->Pause();
        return true;
    }
    Instance *instance = Kind == kAutonome ? FindAutonome(fxId) : nullptr;
    if (!instance)
        return false;
    for (CFXAutonome *part : instance->Parts)
        part->Pause();
    return true;
}

bool CFXEffet::ResumeInstance(int32_t fxId) {
    if (CFXPerso *perso = Kind == kPerso ? FindPerso(fxId) : nullptr) {
        perso->Resume();
        return true;
    }
    Instance *instance = Kind == kAutonome ? FindAutonome(fxId) : nullptr;
    if (!instance)
        return false;
    for (CFXAutonome *part : instance->Parts)
        part->Resume();
    return true;
}

// Only the first part counts: sub-effects still playing do not hold the result back. A missing
// instance reports done, so a caller waiting for the end does not wait forever.
bool CFXEffet::IsInstanceDone(int32_t fxId) const {
    if (Kind == kPerso) {
        const CFXPerso *perso = FindPerso(fxId);
        return !perso || perso->PersoFinished;
    }
    const Instance *instance = FindAutonome(fxId);
    return !instance || instance->Parts.empty() || instance->Parts.front()->PartFinished;
}

bool CFXEffet::HasInstance(int32_t fxId) const {
    return Kind == kPerso ? FindPerso(fxId) != nullptr : FindAutonome(fxId) != nullptr;
}

// A character effect reports its character's current area, an autonomous one the area stored in
// its first part. On false, the caller's area variable is left untouched.
bool CFXEffet::GetInstanceArea(int32_t fxId, int32_t &area) const {
    if (Kind == kPerso) {
        for (const auto &entry : PersoEntities) {
            if (entry.first == fxId && entry.second) {
                area = entry.second->Area;
                return true;
            }
        }
        return false;
    }
    const Instance *instance = FindAutonome(fxId);
    if (!instance || instance->Parts.empty())
        return false;
    area = instance->Parts.front()->Area;
    return true;
}

// A result of 0 does not tell a missing instance from one that has not advanced; HasInstance does.
double CFXEffet::GetElapsed(int32_t fxId) const {
    if (Kind == kPerso) {
        const CFXPerso *perso = FindPerso(fxId);
        return perso ? perso->ElapsedTime : 0.0;
    }
    const Instance *instance = FindAutonome(fxId);
    return instance && !instance->Parts.empty() ? instance->Parts.front()->ElapsedTime : 0.0;
}

// The one frame name goes to every part; the frames of the part lines, which CreateLinked falls
// back on, are not consulted here. Each part is detached first so that it drops its old target
// before taking the new one.
void CFXEffet::LinkInstance(int32_t fxId, Entite *entity, const char *frameName, bool follow) {
    Instance *instance = Kind == kAutonome ? FindAutonome(fxId) : nullptr;
    if (!instance || !entity)
        return;
    for (CFXAutonome *part : instance->Parts) {
        part->Detach();
        if (follow)
            part->AttachToFrame(entity, frameName);
        else
            part->PlaceAt(entity->FindFrame(frameName), true);
    }
}

// Only parts that follow a frame are detached. Those merely placed once are left alone, and the
// result is still true.
bool CFXEffet::UnlinkInstance(int32_t fxId) {
    Instance *instance = Kind == kAutonome ? FindAutonome(fxId) : nullptr;
    if (!instance)
        return false;
    for (CFXAutonome *part : instance->Parts)
        if (part->Following)
            part->Detach();
    return true;
}

// On success the descriptor takes over the callback: it is deleted by RemoveCallback, by the
// removal of its instance, or after firing when it is not kept. The caller must not delete it as
// well.
bool CFXEffet::AddCallback(CFXCallback *callback) {
    if (!callback)
        return false;
    Callbacks.Insert(callback, Callbacks.FindInsertPos(callback->key));
    return true;
}

// The id is the callback's own, not the FX id it watches, which is what DestroyCallbacksOf
// compares.
bool CFXEffet::RemoveCallback(int32_t callbackId) {
    CNamedObject *found = Callbacks.FindById(callbackId);
    if (!found)
        return false;
    Callbacks.Remove(found);
    delete found;
    return true;
}

void CFXEffet::FireCallbacks(int32_t fxId, bool finished, double elapsed) {
    CNamedObject *node = Callbacks.GetHead();
    while (node) {
        // A callback may go when it fires: the next one is taken first.
        CNamedObject *next = node->next;
        auto *callback = static_cast<CFXCallback *>(node);
        // With a threshold of 2.0, an elapsed time of 2.0 is not yet due but 2.03 is. With -1.0
        // the time is ignored and only the finished flag counts.
        const bool due = callback->Threshold < 0.0 ? finished : callback->Threshold < elapsed;
        if (!callback->Fired && callback->FxId == fxId && due) {
            callback->Fire(fxId, nullptr, callback->value, 0);
            if (!callback->keep) {
                Callbacks.Remove(callback);
                delete callback;
            } else {
                callback->Fired = 1;
            }
        }
        node = next;
    }
}

// Each instance advances before its callbacks are tested, so they see the time and finished flag
// of this frame. The loops go by index and read the size again at each turn, because a callback
// runs while the vector is being walked.
bool CFXEffet::Update(double seconds) {
    if (Kind == kAutonome) {
        for (size_t i = 0; i < Autonomes.size(); ++i) {
            for (CFXAutonome *part : Autonomes[i].Parts)
                if (part->Active)
                    part->FrameUpdate(seconds);
            if (!Autonomes[i].Parts.empty()) {
                const CFXAutonome *first = Autonomes[i].Parts.front();
                FireCallbacks(Autonomes[i].Id, first->PartFinished != 0, first->ElapsedTime);
            }
        }
        return true;
    }
    for (size_t i = 0; i < Persos.size(); ++i) {
        // An effect without a character is neither advanced nor tested for callbacks, so its
        // elapsed time stands still.
        if (i >= PersoEntities.size() || !PersoEntities[i].second)
            continue;
        CFXPerso *perso = Persos[i].second.get();
        perso->FrameUpdate(seconds);
        FireCallbacks(Persos[i].first, perso->PersoFinished != 0, perso->ElapsedTime);
    }
    return true;
}

// Resumes from the stored cursor. The part index moves on before the part is tested, so the next
// call starts just after the part returned; it goes back to 0 whenever the instance index
// advances.
CFXAutonome *CFXEffet::NextMatch(int32_t module) {
    CDecMan *decMan = Owner ? Owner->decMan : nullptr;
    int32_t area = 0;
    int32_t current = -1;
    if (Kind != kAutonome || !decMan || !decMan->GetCurrentAreaId(area))
        return nullptr;
    decMan->GetCurrentModuleId(current);
    for (; iterInstance_ < Autonomes.size(); ++iterInstance_, iterPart_ = 0) {
        const std::vector<CFXAutonome *> &parts = Autonomes[iterInstance_].Parts;
        while (iterPart_ < parts.size()) {
            CFXAutonome *part = parts[iterPart_++];
            if (part->Active && part->Area == area &&
                (part->Mod() == current || decMan->IsModuleLinked(part->Mod(), module)))
                return part;
        }
    }
    return nullptr;
}

// There is one cursor per descriptor, so two iterations cannot be nested, and creating or removing
// instances in between shifts what it points at. Call this before IterNext and pass both the same
// module.
CFXAutonome *CFXEffet::IterFirst(int32_t module) {
    iterInstance_ = 0;
    iterPart_ = 0;
    return NextMatch(module);
}

CFXAutonome *CFXEffet::IterNext(int32_t module) {
    return NextMatch(module);
}

void CFXEffet::DeleteSoundGroup() {
    if (SoundBank && SoundGroup != -1)
        SoundBank->DeleteGroup(SoundGroup);
    // Back to -1, so that EnsureSoundGroup creates a new group for the next instance with a sound.
    SoundGroup = -1;
}

bool CFXEffet::Save() {
    if (InstanceCount == 0)
        return true;
    // A first pass looks for an instance that is not endless before anything is written, since an
    // object once begun would stay in the save even with no record in it. Having nothing to save
    // counts as success.
    bool anyRecord = false;
    if (Kind == kAutonome) {
        for (const Instance &instance : Autonomes)
            for (const CFXAutonome *part : instance.Parts)
                anyRecord |= part->Endless == 0;
    } else {
        for (const auto &entry : Persos)
            anyRecord |= entry.second->Endless == 0;
    }
    if (!anyRecord)
        return true;
    if (!SaveBeginObject() || !SaveWriteString("Class", "CFXEffet") || !SaveWriteString("Name", Name.Text()))
        return false;
    if (Kind == kAutonome) {
        for (const Instance &instance : Autonomes)
            for (CFXAutonome *part : instance.Parts)
                if (!part->Save())
                    return false;
    } else {
        for (const auto &entry : Persos)
            if (!entry.second->Save())
                return false;
    }
    return SaveEndObject();
}

// If instance 12 has three parts and writes three records, the first is restored into its first
// part and the other two are skipped. A record whose id has no instance here is skipped too.
bool CFXEffet::Restore() {
    CStr className;
    uint32_t id = 0;
    // Every part of an instance writes a record under the instance's id; the first one, the first
    // part's, is the instance's.
    std::set<int32_t> persosDone;
    std::set<int32_t> autonomesDone;
    while (SaveNextObject(true, className, id)) {
        const int32_t fxId = static_cast<int32_t>(id);
        const char *text = className.Text() ? className.Text() : "";
        // Each id's first record goes to the instance of that id, so that every id sharing this
        // descriptor gets its state back.
        if (std::strcmp(text, "CFXPerso") == 0) {
            CFXPerso *perso = FindPerso(fxId);
            // The insertion succeeds only for an id not seen before, which is what limits the
            // restore to each id's first record.
            if (perso && persosDone.insert(fxId).second)
                perso->Restore();
        } else if (std::strcmp(text, "CFXAutonome") == 0) {
            Instance *instance = FindAutonome(fxId);
            if (instance && !instance->Parts.empty() && autonomesDone.insert(fxId).second)
                instance->Parts.front()->Restore();
        } else {
            ThrowError("CFXEffet::Restore(): instance de type inconnue (%s;%d)\n", text, fxId);
        }
        // Runs for restored and ignored records alike, so that the next turn starts at the
        // following record.
        if (!SaveSkipBlock())
            break;
    }
    return true;
}
