// The entity manager's effect operations: each finds the box or entity it names and hands the rest
// to the effects manager.
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/errors.h"
#include "fx/fx_man.h"
#include "world/dec_man.h"
#include "world/polytope.h"

// Without an effects manager this fails before the box is looked up, so no warning appears. The
// last parameter is left unnamed because it is ignored.
bool ObjMan::LoadFXAtBox(int32_t fxId, int32_t boxId, int32_t area, int32_t) {
    if (!fxMan)
        return false;
    // Stays null for a negative box id; the effect is then loaded without a box but still in the
    // given area, whereas LoadFXFloating passes area -1.
    CPolytope *box = nullptr;
    if (boxId >= 0) {
        // A missing decor manager counts as a missing box and gives the same warning.
        box = decMan ? decMan->FindPositionBox(boxId, -1) : nullptr;
        if (!box) {
            ShowWarning("FX #%u :\nboite de position #%u inexistante...", static_cast<uint32_t>(fxId),
                        static_cast<uint32_t>(boxId));
            return false;
        }
    }
    return fxMan->LoadFXAtBox(fxId, box, area);
}

bool ObjMan::LoadFXFloating(int32_t fxId) {
    return fxMan && fxMan->LoadFXAtBox(fxId, nullptr, -1);
}

namespace {

// The character of an effect: the character list only, without the player's -1.
Entite *FindCharacter(const CObjList &characters, int32_t fxId, int32_t characterId) {
    // The cast relies on the character list holding nothing but Entite nodes.
    if (CNamedObject *node = characters.FindById(characterId))
        return static_cast<Entite *>(node);
    // The ids are printed unsigned, so a character id of -1 shows as 4294967295.
    ShowWarning("FX #%u :\nentit\xE9 associ\xE9"
                "e #%u inexistante...",
                static_cast<uint32_t>(fxId), static_cast<uint32_t>(characterId));
    return nullptr;
}

} // namespace

bool ObjMan::LoadFXLinked(int32_t fxId, int32_t characterId, const char *frameName, int32_t) {
    if (!fxMan)
        return false;
    // Looked up only once the effects manager is known to exist, since a failed lookup shows a
    // warning.
    Entite *character = FindCharacter(lists[kListCharacters], fxId, characterId);
    return character && fxMan->LoadFXLinked(fxId, character, frameName, true);
}

bool ObjMan::LoadFXOnPerso(int32_t fxId, int32_t characterId, int32_t) {
    if (!fxMan)
        return false;
    Entite *character = FindCharacter(lists[kListCharacters], fxId, characterId);
    return character && fxMan->LoadFXOnPerso(fxId, character);
}

bool ObjMan::LinkFX(int32_t fxId, int32_t entityId, const char *frameName, bool follow) {
    // Unlike the two character loaders above, this accepts -1 and searches all six entity lists,
    // and a missing entity gives false without a warning.
    Entite *entity = FindEntityOrPlayer(entityId);
    return fxMan && entity && fxMan->LinkFX(fxId, entity, frameName, follow);
}

bool ObjMan::UnlinkFX(int32_t fxId) {
    return fxMan && fxMan->UnlinkFX(fxId);
}

bool ObjMan::UnloadFX(int32_t fxId) {
    return fxMan && fxMan->UnloadFX(fxId);
}

bool ObjMan::StartFX(int32_t fxId) {
    return fxMan && fxMan->StartFX(fxId);
}

bool ObjMan::StopFX(int32_t fxId) {
    return fxMan && fxMan->StopFX(fxId);
}

bool ObjMan::PauseFX(int32_t fxId) {
    return fxMan && fxMan->PauseFX(fxId);
}

bool ObjMan::ResumeFX(int32_t fxId) {
    return fxMan && fxMan->ResumeFX(fxId);
}

// False also covers a missing effects manager, so it does not prove that the effect is still
// running.
bool ObjMan::IsFXDone(int32_t fxId) const {
    return fxMan && fxMan->IsFXDone(fxId);
}

bool ObjMan::IsFXLoaded(int32_t fxId) const {
    return fxMan && fxMan->IsFXLoaded(fxId);
}

// Without an effects manager, area keeps the value the caller gave it.
bool ObjMan::GetFXArea(int32_t fxId, int32_t &area) const {
    return fxMan && fxMan->GetFXArea(fxId, area);
}

// On false, a missing effects manager included, the callback still belongs to the caller.
bool ObjMan::AddFXCallback(CFXCallback *callback) {
    return fxMan && fxMan->AddFXCallback(callback);
}

bool ObjMan::RemoveFXCallback(int32_t callbackId, int32_t fxId) {
    return fxMan && fxMan->RemoveFXCallback(callbackId, fxId);
}

CFXAutonome *ObjMan::IterFirstFXObject(int32_t module) {
    return fxMan ? fxMan->IterFirstFXObject(module) : nullptr;
}

CFXAutonome *ObjMan::IterNextFXObject(int32_t module) {
    return fxMan ? fxMan->IterNextFXObject(module) : nullptr;
}
