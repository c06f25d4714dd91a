// The engine's characters: their scenario states by area, the player, held objects and the
// inventories with the notifications that keep the HUD's pages in step.
#include "adventure/aengine.h"
#include "adventure/perso.h"

#include "entities/objman.h"
#include "world/dec_man.h"
#include "world/level_world.h"

namespace {

// HUD commands (kind 15).
constexpr int32_t kHudClearPage = 5;
constexpr int32_t kHudClearAll = 6;
// Item button states (kind 3).
constexpr int32_t kItemNormal = 1;
constexpr int32_t kItemUsable = 5;
// The player's pages refilled when the player changes: objects, clues, destinations.
constexpr int32_t kPlayerPages[] = {0, 1, 2};

} // namespace

// Areas are searched in list order and the first match wins, so the methods below can take a
// character id without knowing its area. Null means no area holds it.
Perso *CAEngine::FindPerso(int32_t characterId) const {
    for (CNamedObject *node = PLinker.GetHead(); node; node = node->next)
        if (CScenarioObject *found = ScopeTreeFind(&static_cast<CAreaNode *>(node)->Root, characterId))
            return static_cast<Perso *>(found);
    return nullptr;
}

Perso *CAEngine::FindPlayerPerso() const {
    const int32_t player = GetPlayerId();
    return player == -1 ? nullptr : FindPerso(player);
}

// Looks only in the node of the current area. A player filed elsewhere gives null here, while
// FindPlayerPerso would still find the record.
Perso *CAEngine::PlayerPersoInCurrentArea() const {
    int32_t current = kAdvNone;
    const int32_t player = GetPlayerId();
    if (player == -1 || !World || !World->decMan || !World->decMan->GetCurrentAreaId(current))
        return nullptr;
    CAreaNode *area = static_cast<CAreaNode *>(PLinker.FindById(current));
    return area ? static_cast<Perso *>(ScopeTreeFind(&area->Root, player)) : nullptr;
}

bool CAEngine::LoadCharacter(int32_t scope, int32_t characterId, int32_t box, int32_t area,
                             int32_t leftObject, int32_t rightObject, bool active, bool visible,
                             bool collideDecor) {
    auto *perso = new Perso(characterId, scope, World, area, box);
    perso->AccessG = leftObject;
    perso->AccessD = rightObject;
    perso->Active = active;
    // Bit 0 of flags repeats Active, so the two must be set together when the fields are written
    // directly as here.
    perso->flags = active ? 1 : 0;
    perso->Visible = visible;
    perso->ColliD = collideDecor;
    CAreaNode *node = static_cast<CAreaNode *>(PLinker.FindById(area));
    // Remembers whether the node is new. A new node joins PLinker only after the character was
    // accepted, so a refusal can free it and leave no empty area behind.
    const bool created = node == nullptr;
    if (created)
        node = new CAreaNode(area);
    // A negative scope would be filed in the game node; it is refused as the insertion refuses a
    // level deeper than a chapter.
    if (scope < kScopeGame || !ScopeTreeInsert(&node->Root, perso, Quest, Chapter)) {
        // Nothing else holds the character yet after a refusal, so it is freed here. A node that
        // already existed is kept, since it may hold others.
        delete perso;
        if (created)
            delete node;
        return false;
    }
    if (created)
        PLinker.Insert(node);
    // By now the character is filed and its fields are set, so the entity is created from complete
    // data. In any other area only the record exists, and the call still succeeds.
    if (perso->IsCurrent())
        perso->CreateEntity();
    return true;
}

bool CAEngine::UnloadCharacter(int32_t characterId) {
    for (CNamedObject *node = PLinker.GetHead(); node; node = node->next) {
        CScopeNode *root = &static_cast<CAreaNode *>(node)->Root;
        if (CScenarioObject *perso = ScopeTreeFind(root, characterId)) {
            // The character is unhooked from the tree before it is deleted. The area node stays in
            // PLinker even if this was its last character.
            ScopeTreeRemove(root, perso);
            delete perso;
            return true;
        }
    }
    return false;
}

// This and the similar setters below write the record first and then the entity if the character
// is in the current area. True means the character was found, so a change made while it is
// elsewhere is kept in the record.
bool CAEngine::ShowCharacter(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    perso->Visible = true;
    if (perso->IsCurrent() && World->objMan)
        World->objMan->SetVisible(characterId, true);
    return true;
}

bool CAEngine::HideCharacter(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    perso->Visible = false;
    if (perso->IsCurrent() && World->objMan)
        World->objMan->SetVisible(characterId, false);
    return true;
}

bool CAEngine::EnableCharacter(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    // The record's own SetActive is separate from the object manager's call below, and both are
    // needed when the character is in the current area.
    perso->SetActive(true);
    if (perso->IsCurrent() && World->objMan)
        World->objMan->SetActive(characterId, true);
    return true;
}

bool CAEngine::DisableCharacter(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    perso->SetActive(false);
    if (perso->IsCurrent() && World->objMan)
        World->objMan->SetActive(characterId, false);
    return true;
}

bool CAEngine::IsCharacterActive(int32_t characterId) const {
    const Perso *perso = FindPerso(characterId);
    return perso && perso->IsActive();
}

// The six methods from here to TakeOffHead differ only in the slot. Perso does the work, and false
// means either an unknown character or a refusal by Perso.
bool CAEngine::TakeLeft(int32_t characterId, int32_t objectId) {
    Perso *perso = FindPerso(characterId);
    return perso && perso->Take(kSlotLeft, objectId);
}

bool CAEngine::DropLeft(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    return perso && perso->Drop(kSlotLeft);
}

bool CAEngine::TakeRight(int32_t characterId, int32_t objectId) {
    Perso *perso = FindPerso(characterId);
    return perso && perso->Take(kSlotRight, objectId);
}

bool CAEngine::DropRight(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    return perso && perso->Drop(kSlotRight);
}

bool CAEngine::PutOnHead(int32_t characterId, int32_t objectId) {
    Perso *perso = FindPerso(characterId);
    return perso && perso->Take(kSlotHead, objectId);
}

bool CAEngine::TakeOffHead(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    return perso && perso->Drop(kSlotHead);
}

bool CAEngine::SetAATarget(int32_t characterId, int32_t targetId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    // Only the record changes; the object manager is not told.
    perso->AATarget = targetId;
    return true;
}

bool CAEngine::SetPlayer(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    if (!perso || !World)
        return false;
    // The previous player must be read before World->SetPlayer replaces it. Going from player 4 to
    // 9 asks the HUD to clear all pages, while going from none to 9, or from 9 to 9, does not.
    const int32_t player = GetPlayerId();
    if (player != -1 && player != characterId)
        HudCommands.Insert(new CAdvRequest(ReqHudCommand, kHudClearAll, 0));
    if (!World->SetPlayer(characterId))
        return false;
    // Refills the HUD from the new player's own inventories and skips a page the character has no
    // inventory for. The last argument of 1 is the value PutInPlayerInventory sends for a quiet
    // addition.
    for (const int32_t page : kPlayerPages) {
        const Inventaire *inventory = perso->FindInventory(page);
        if (!inventory)
            continue;
        for (CNamedObject *node = inventory->Nodes.GetHead(); node; node = node->next)
            ItemsAdded.Insert(new CAdvRequest(ReqPutItem, node->id, page, 1));
    }
    // Must follow World->SetPlayer, because the refresh looks up the player again by id and would
    // otherwise read the previous player's destinations.
    RefreshItemStates();
    return true;
}

// The inventory must already exist, as AddInventory creates it; a missing one is a failure. The
// HUD is not told here, so changes to the player's own pages go through PutInPlayerInventory.
bool CAEngine::PutInInventory(int32_t characterId, int32_t inventoryId, int32_t objectId) {
    Perso *perso = FindPerso(characterId);
    Inventaire *inventory = perso ? perso->FindInventory(inventoryId) : nullptr;
    if (!inventory)
        return false;
    inventory->Put(objectId);
    return true;
}

bool CAEngine::RemoveFromInventory(int32_t characterId, int32_t inventoryId, int32_t objectId) {
    Perso *perso = FindPerso(characterId);
    Inventaire *inventory = perso ? perso->FindInventory(inventoryId) : nullptr;
    return inventory && inventory->Remove(objectId);
}

bool CAEngine::AddInventory(int32_t characterId, int32_t inventoryId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    // The character's list takes the new inventory. DeleteInventory is the counterpart that
    // unlinks and frees it.
    perso->Inventories.Insert(new Inventaire(inventoryId));
    return true;
}

bool CAEngine::DeleteInventory(int32_t characterId, int32_t inventoryId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    // A missing inventory is no error: the page is still cleared and the result is true. False is
    // kept for an unknown character.
    if (Inventaire *inventory = perso->FindInventory(inventoryId)) {
        perso->Inventories.Remove(inventory);
        delete inventory;
    }
    HudCommands.Insert(new CAdvRequest(ReqHudCommand, kHudClearPage, inventoryId));
    return true;
}

bool CAEngine::HasInventory(int32_t characterId, int32_t inventoryId) const {
    const Perso *perso = FindPerso(characterId);
    return perso && perso->FindInventory(inventoryId);
}

// An unknown character, a missing inventory and an absent object all give false. MarkEntryItems
// relies on this to mark only the entries the player really carries.
bool CAEngine::HasObject(int32_t characterId, int32_t inventoryId, int32_t objectId) const {
    const Perso *perso = FindPerso(characterId);
    const Inventaire *inventory = perso ? perso->FindInventory(inventoryId) : nullptr;
    return inventory && inventory->Has(objectId);
}

// Zero stands for an empty inventory as well as for a missing one or an unknown character;
// HasInventory tells them apart.
int32_t CAEngine::GetInventoryCount(int32_t characterId, int32_t inventoryId) const {
    const Perso *perso = FindPerso(characterId);
    const Inventaire *inventory = perso ? perso->FindInventory(inventoryId) : nullptr;
    return inventory ? inventory->GetCount() : 0;
}

int32_t CAEngine::GetInventoryItem(int32_t characterId, int32_t inventoryId, int32_t n) const {
    const Perso *perso = FindPerso(characterId);
    const Inventaire *inventory = perso ? perso->FindInventory(inventoryId) : nullptr;
    // Zero is also the answer when there is no inventory, so it must not be taken as proof that
    // one was read.
    return inventory ? inventory->GetItem(n) : 0;
}

bool CAEngine::PutInPlayerInventory(int32_t inventoryId, int32_t objectId, bool quiet) {
    const int32_t player = GetPlayerId();
    // The object is stored as part of this test, so a failure returns before any request is queued
    // and the HUD never shows an item the player does not hold.
    if (player == -1 || !PutInInventory(player, inventoryId, objectId))
        return false;
    ItemsAdded.Insert(new CAdvRequest(ReqPutItem, objectId, inventoryId, quiet ? 1 : 0));
    // The new object may be a destination, whose button state depends on its trigger, so the
    // states are queued after the item itself.
    RefreshItemStates();
    return true;
}

bool CAEngine::RemoveFromPlayerInventory(int32_t inventoryId, int32_t objectId) {
    const int32_t player = GetPlayerId();
    const bool removed = player != -1 && RemoveFromInventory(player, inventoryId, objectId);
    // Queued even when there was no player or nothing was removed, so the request does not prove a
    // change. The return value does.
    ItemsRemoved.Insert(new CAdvRequest(ReqRemoveItem, objectId, inventoryId));
    return removed;
}

// Queues one state for each of the player's destinations, whether or not it changed. Without a
// player or a destinations inventory nothing is queued.
void CAEngine::RefreshItemStates() {
    const Perso *perso = FindPlayerPerso();
    const Inventaire *destinations = perso ? perso->FindInventory(DestinationsInventory) : nullptr;
    if (!destinations)
        return;
    for (CNamedObject *node = destinations->Nodes.GetHead(); node; node = node->next) {
        // A destination's item id is also the id of its virtual trigger. An active trigger makes
        // the button usable, and without a decor manager every destination is shown as normal.
        const bool usable = World->decMan && World->decMan->IsVirtualTriggerActive(node->id);
        ItemStates.Insert(new CAdvRequest(ReqItemState, node->id, DestinationsInventory,
                                          usable ? kItemUsable : kItemNormal));
    }
}

bool CAEngine::SetCharacterCollideDecor(int32_t characterId, bool on) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    perso->ColliD = on;
    if (perso->IsCurrent() && World->objMan)
        World->objMan->SetCollideDecor(characterId, on);
    return true;
}

bool CAEngine::SetCharacterCollideObjects(int32_t characterId, bool on) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    perso->ColliO = on;
    if (perso->IsCurrent() && World->objMan)
        World->objMan->SetCollideObjects(characterId, on);
    return true;
}

// A one-way shorthand; switching the collision back on goes through SetCharacterCollideObjects.
bool CAEngine::DisableObjectCollision(int32_t characterId) {
    return SetCharacterCollideObjects(characterId, false);
}

bool CAEngine::SetCharacterCollideBox(int32_t characterId, bool on) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    perso->ColliB = on;
    if (perso->IsCurrent() && World->objMan)
        World->objMan->SetCollideBox(characterId, on);
    return true;
}

// EndCombat calls this for combatants the object manager already reports dead, so it must cope
// with an entity that has died. The record keeps the death after the entity is gone.
bool CAEngine::KillCharacter(int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    perso->Dead = true;
    CStr state;
    // The automaton state is read before SetDead is called, so DeadState holds what the entity was
    // in at that moment and not a state caused by the call. Without an entity DeadState keeps its
    // old value.
    if (perso->HasEntity() && World->objMan->GetAutomatonState(characterId, state))
        perso->DeadState = state;
    if (perso->IsCurrent() && World->objMan)
        World->objMan->SetDead(characterId);
    return true;
}

bool CAEngine::IsCharacterTurned(int32_t characterId) const {
    const Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    // A character without an entity has nothing to turn and counts as turned, so a wait on this
    // answer can end. An unknown character gives false.
    return !perso->HasEntity() || !World->objMan->IsTurning(characterId);
}

// Moves the entity only. The record's Box is not changed, unlike in MoveToBox.
bool CAEngine::MoveToObject(int32_t characterId, int32_t targetId) {
    return FindPerso(characterId) && World->objMan &&
           World->objMan->PlaceAtEntity(characterId, targetId, true);
}

bool CAEngine::MoveToBox(int32_t characterId, int32_t boxId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    // The box is recorded even without an entity, and the call then succeeds on the record alone.
    perso->Box = boxId;
    if (perso->HasEntity())
        World->objMan->MoveToBox(characterId, boxId, true);
    return true;
}

bool CAEngine::LoadCharacterFX(int32_t effectId, int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    return perso->LoadOwnFX(effectId);
}

bool CAEngine::LoadLinkedFX(int32_t effectId, int32_t characterId, const char *frame, bool start) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    if (perso->HasEntity()) {
        ObjMan &objMan = *World->objMan;
        // An effect that is already loaded is only bound to the frame; otherwise it is loaded and
        // bound in one call. If either fails, the function returns before a node is recorded.
        const bool bound = objMan.IsFXLoaded(effectId) ? objMan.LinkFX(effectId, characterId, frame, true)
                                                       : objMan.LoadFXLinked(effectId, characterId, frame, 0);
        if (!bound)
            return false;
        if (start)
            objMan.StartFX(effectId);
    }
    // The node takes the character's own level, whereas LinkFX keeps the level of the free effect.
    // Without an entity this record is all that is made, including whether the effect should be
    // started.
    auto *node = new CLinkedFXNode(effectId, perso->Level(), frame);
    node->Started = start;
    perso->LinkedFX.Insert(node);
    return true;
}

// Only an effect waiting in FloatFX can be bound, so one already linked to a character must first
// be released with UnlinkFX.
bool CAEngine::LinkFX(int32_t effectId, int32_t characterId, const char *frame) {
    Perso *perso = FindPerso(characterId);
    if (!perso)
        return false;
    int32_t scope = kScopeGame;
    CNamedObject *free = nullptr;
    for (; scope < kScopeCount && !free; ++scope)
        free = FloatFX[scope].FindById(effectId);
    if (!free)
        return false;
    // The loop increments once more after the find. An effect found at scope 1 leaves the loop
    // with scope at 2, and this step brings it back to 1, the list the entry is removed from.
    --scope;
    FloatFX[scope].Remove(free);
    delete free;
    // A linked effect is always recorded, so that it can be unlinked and leaves with the entity.
    if (perso->HasEntity() && !World->objMan->LinkFX(effectId, characterId, frame, true))
        return false;
    // The scope travels in the node, so that UnlinkFX can return the effect to the list it came
    // from.
    perso->LinkedFX.Insert(new CLinkedFXNode(effectId, scope, frame));
    return true;
}

bool CAEngine::UnlinkFX(int32_t effectId, int32_t characterId) {
    Perso *perso = FindPerso(characterId);
    CNamedObject *node = perso ? perso->LinkedFX.FindById(effectId) : nullptr;
    if (!node)
        return false;
    // If the object manager refuses, the node stays, so the record still matches the bound effect.
    // The character's own effect is not in LinkedFX and cannot be released here.
    if (perso->HasEntity() && !World->objMan->UnlinkFX(effectId))
        return false;
    // Read before the node is deleted, as it decides which free list receives the effect.
    const int32_t scope = node->key;
    perso->LinkedFX.Remove(node);
    delete node;
    // A key outside the scopes falls back to the game list instead of indexing past the array. The
    // effect can then be bound again with LinkFX.
    FloatFX[scope >= kScopeGame && scope < kScopeCount ? scope : kScopeGame].Insert(
        new CNamedObject(nullptr, effectId, 0));
    return true;
}
