/*
 * Routes effect operations from an FX id to the descriptor that plays it. RegisterFX only records
 * an id with its descriptor name; the load calls go through Prepare, which reads the descriptor on
 * first use and otherwise reuses the one already in Effets. The other operations on an id resolve
 * it with FindEffet and pass the id on, because one descriptor may hold instances for several ids.
 * Update, Save and the iteration walk the Effets list instead. An id must therefore be registered,
 * then loaded, before it can be started, linked or given a callback.
 */
#include "fx/fx_man.h"

#include "framework/save_archive.h"
#include "fx/fx_effet.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"

#include <cstring>

// The header only forward-declares CSndBank; the delete has to stand where the class is complete
// so that its destructor runs.
void CFXMan::SoundBankDeleter::operator()(CSndBank *bank) const {
    delete bank;
}

CFXMan::CFXMan(ObjMan *owner, const char *folder) : Owner(owner), Folder(folder ? folder : "") {
    SoundFolder = Folder;
    SoundFolder.AppendText("Sound\\");
    if (SoundIsOpen)
        SoundBank.reset(new CSndBank(SoundFolder.Text(), ""));
}

CFXMan::~CFXMan() {
    // The parts' voices belong to the bank's groups: the descriptors go before the bank.
    IterEffet = nullptr;
    IterResult = nullptr;
    // The explicit clearing is needed because members are destroyed in reverse order of
    // declaration, which would free SoundBank before Effets.
    Effets.Clear();
    Definitions.Clear();
    SoundBank.reset();
}

bool CFXMan::RegisterFX(int32_t fxId, const char *name, int32_t flags, int32_t size) {
    Definitions.Insert(new CFXDefinition(name, fxId, flags, size));
    return true;
}

// Goes from id to definition, then by the definition's name to a loaded descriptor. If ids 5 and 6
// share a name and only 5 was loaded, asking for 6 still finds the descriptor, so a result does
// not prove that the id has an instance; IsFXLoaded asks HasInstance for that.
CFXEffet *CFXMan::FindEffet(int32_t fxId) const {
    const CNamedObject *definition = Definitions.FindById(fxId);
    if (!definition || !definition->GetName())
        return nullptr;
    return static_cast<CFXEffet *>(Effets.FindByName(definition->GetName(), nullptr, true, true));
}

CFXEffet *CFXMan::Prepare(int32_t fxId, const CFXDefinition *&definition) {
    definition = static_cast<const CFXDefinition *>(Definitions.FindById(fxId));
    if (!definition || !definition->GetName())
        return nullptr;
    if (auto *loaded = static_cast<CFXEffet *>(Effets.FindByName(definition->GetName(), nullptr, true, true)))
        // An id is loaded once: the first instance stays as it is.
        return loaded->HasInstance(fxId) ? nullptr : loaded;
    // The descriptor stays owned by the unique_ptr until LoadEff succeeds, so a failed load frees
    // it and leaves Effets unchanged. After the insertion it belongs to the list, until UnloadFX
    // or the destructor deletes it.
    auto effet = std::make_unique<CFXEffet>(Owner, SoundBank.get(), Folder.Text(), definition->GetName());
    if (!effet->LoadEff())
        return nullptr;
    CFXEffet *result = effet.release();
    Effets.Insert(result);
    return result;
}

bool CFXMan::LoadFXAtBox(int32_t fxId, CPlacedObject *box, int32_t area) {
    const CFXDefinition *definition = nullptr;
    CFXEffet *effet = Prepare(fxId, definition);
    // Prepare returns a descriptor only when it has also set the definition, so testing effet
    // first makes reading Size valid.
    return effet && effet->CreateAutonomes(fxId, box, area, definition->Size);
}

bool CFXMan::LoadFXLinked(int32_t fxId, Entite *character, const char *frameName, bool follow) {
    const CFXDefinition *definition = nullptr;
    CFXEffet *effet = Prepare(fxId, definition);
    return effet && effet->CreateLinked(fxId, character, frameName, follow, definition->Size);
}

bool CFXMan::LoadFXOnPerso(int32_t fxId, Entite *character) {
    return LoadFXLinked(fxId, character, nullptr, true);
}

bool CFXMan::UnloadFX(int32_t fxId) {
    CFXEffet *effet = FindEffet(fxId);
    if (!effet)
        return false;
    effet->RemoveInstance(fxId);
    // The descriptor is shared, so it goes only with its last instance: with ids 5 and 6 on one
    // descriptor, unloading 5 leaves a count of 1 and keeps it, and unloading 6 then deletes it.
    if (effet->InstanceCount == 0) {
        effet->DeleteSoundGroup();
        // Clearing the cursor keeps the iteration off a deleted descriptor; the next
        // IterNextFXObject then returns null.
        if (IterEffet == effet) {
            IterEffet = nullptr;
            IterResult = nullptr;
        }
        Effets.Remove(effet);
        delete effet;
    }
    return true;
}

bool CFXMan::StartFX(int32_t fxId) {
    CFXEffet *effet = FindEffet(fxId);
    return effet && effet->StartInstance(fxId);
}

bool CFXMan::StopFX(int32_t fxId) {
    CFXEffet *effet = FindEffet(fxId);
    return effet && effet->StopInstance(fxId);
}

bool CFXMan::PauseFX(int32_t fxId) {
    CFXEffet *effet = FindEffet(fxId);
    return effet && effet->PauseInstance(fxId);
}

bool CFXMan::ResumeFX(int32_t fxId) {
    CFXEffet *effet = FindEffet(fxId);
    return effet && effet->ResumeInstance(fxId);
}

bool CFXMan::IsFXDone(int32_t fxId) const {
    const CFXEffet *effet = FindEffet(fxId);
    return effet && effet->IsInstanceDone(fxId);
}

bool CFXMan::IsFXLoaded(int32_t fxId) const {
    const CFXEffet *effet = FindEffet(fxId);
    return effet && effet->HasInstance(fxId);
}

bool CFXMan::GetFXArea(int32_t fxId, int32_t &area) const {
    const CFXEffet *effet = FindEffet(fxId);
    return effet && effet->GetInstanceArea(fxId, area);
}

bool CFXMan::AddFXCallback(CFXCallback *callback) {
    if (!callback)
        return false;
    CFXEffet *effet = FindEffet(callback->FxId);
    return effet && effet->AddCallback(callback);
}

bool CFXMan::RemoveFXCallback(int32_t callbackId, int32_t fxId) {
    CFXEffet *effet = FindEffet(fxId);
    return effet && effet->RemoveCallback(callbackId);
}

bool CFXMan::LinkFX(int32_t fxId, Entite *entity, const char *frameName, bool follow) {
    CFXEffet *effet = FindEffet(fxId);
    if (!effet)
        return false;
    effet->LinkInstance(fxId, entity, frameName, follow);
    return true;
}

bool CFXMan::UnlinkFX(int32_t fxId) {
    CFXEffet *effet = FindEffet(fxId);
    return effet && effet->UnlinkInstance(fxId);
}

// Moves on through the descriptors until one offers a part. If the first has none and the second
// has one, the cursor stops on the second; when none is left, both the cursor and the result
// become null, which ends the iteration.
CFXAutonome *CFXMan::IterFrom(CFXAutonome *found, int32_t module) {
    while (!found && IterEffet) {
        IterEffet = static_cast<CFXEffet *>(IterEffet->next);
        if (IterEffet)
            found = IterEffet->IterFirst(module);
    }
    IterResult = found;
    return found;
}

CFXAutonome *CFXMan::IterFirstFXObject(int32_t module) {
    IterEffet = static_cast<CFXEffet *>(Effets.GetHead());
    return IterFrom(IterEffet ? IterEffet->IterFirst(module) : nullptr, module);
}

CFXAutonome *CFXMan::IterNextFXObject(int32_t module) {
    if (!IterEffet)
        return nullptr;
    return IterFrom(IterEffet->IterNext(module), module);
}

// The next link is read after the descriptor's own Update, so a descriptor must not be unloaded
// while it is being updated.
void CFXMan::Update(double seconds) {
    for (CNamedObject *node = Effets.GetHead(); node; node = node->next)
        static_cast<CFXEffet *>(node)->Update(seconds);
}

bool CFXMan::Save() {
    // The class key is padded as the manager has always written it.
    if (!SaveBeginObject() || !SaveWriteString("Class      ", "CFXMan"))
        return false;
    for (CNamedObject *node = Effets.GetHead(); node; node = node->next)
        if (!static_cast<CFXEffet *>(node)->Save())
            return false;
    return SaveEndObject();
}

bool CFXMan::Restore() {
    CSaveReader *reader = SaveArchiveInfo.reader;
    if (!reader)
        return true;
    CStr className;
    uint32_t id = 0;
    if (!SaveNextObject(false, className, id))
        return true;
    if (!className.Text() || std::strcmp(className.Text(), "CFXMan") != 0) {
        SaveSkipBlock();
        return true;
    }
    // The position is kept while the records are walked, so that after the loop the reader can
    // return to the manager's object and skip it as a whole, wherever the walk stopped.
    reader->PushPosition();
    while (SaveNextObject(false, className, id)) {
        SaveValue name = 0;
        int32_t count = 0;
        // The descriptors were loaded again before the world is read; others are not made here.
        if (SaveReadKey("Name", "s", &name, count) && count == 1)
            if (auto *effet = static_cast<CFXEffet *>(
                    Effets.FindByName(reinterpret_cast<const char *>(name), nullptr, true, true))) {
                // Brackets the descriptor's reading in the same way: the skip below starts from
                // the record's own position, however much of it Restore has consumed.
                reader->PushPosition();
                effet->Restore();
                reader->PopPosition();
            }
        // Freed only after the lookup, which still uses the string. This also runs when the key
        // was not read, which is why name starts at 0.
        SaveFreeValues(&name, "s");
        if (!SaveSkipBlock())
            break;
    }
    reader->PopPosition();
    SaveSkipBlock();
    return true;
}
