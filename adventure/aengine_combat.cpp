// The engine's fights: combats and groups filed by area, the offer and the attack click, the choice
// of an entry, the countdown to a combat's beginning and its end.
#include "adventure/aengine.h"

#include "adventure/combat.h"
#include "adventure/events/event.h"
#include "entities/objman.h"
#include "world/dec_man.h"
#include "world/level_world.h"

namespace {

constexpr int32_t kItemNormal = 1;
constexpr int32_t kItemUsable = 5;
// The dialog operation that closes a dialog event, and the query of its character.
constexpr int32_t kDialogOpClose = 38;
constexpr int32_t kDialogQueryCharacter = 17;
// Updates from arming a combat to its beginning.
constexpr int32_t kBeginUpdates = 2;

bool IsScopeLevel(int32_t scope) {
    return scope >= kScopeGame && scope < kScopeCount;
}

// The entry whose combat is the one given, or the first entry for none.
CCombatEntry *FindEntry(const CCombatGroup &group, int32_t combatId) {
    CNamedObject *entry = combatId == kAdvNone ? group.Entries.GetHead() : group.Entries.FindByKey(combatId);
    return static_cast<CCombatEntry *>(entry);
}

} // namespace

bool CAEngine::AddCombat(int32_t scope, int32_t combatId, int32_t area, CObjList &combatants, int32_t camera,
                         int32_t cameraTarget) {
    if (!IsScopeLevel(scope))
        return false;
    auto *combat =
        new CCombat(combatId, scope, World, area, combatants, camera, cameraTarget, SoundFolder.Text());
    if (Combats.Insert(area, combat, Quest, Chapter))
        return true;
    // Refused: the combatants go back to the caller.
    combatants.Splice(combat->Combatants);
    delete combat;
    return false;
}

bool CAEngine::AddCombatGroup(int32_t scope, int32_t groupId, int32_t area, CObjList &entries) {
    if (!IsScopeLevel(scope))
        return false;
    auto *group = new CCombatGroup(groupId, scope, World, area, entries);
    if (Groups.Insert(area, group, Quest, Chapter))
        return true;
    entries.Splice(group->Entries);
    delete group;
    return false;
}

bool CAEngine::StartFight(int32_t groupId, int32_t combatId, bool keepEvent) {
    if (!keepEvent)
        FightEvent = kAdvNone;
    auto *group = static_cast<CCombatGroup *>(Groups.FindAnywhere(groupId));
    CCombatEntry *entry = group ? FindEntry(*group, combatId) : nullptr;
    // Without an entry nothing can be chosen: the group is not left pending, which would keep the
    // player's actions ignored.
    if (!entry)
        return false;
    PendingGroup = group;
    ChooseEntry(*entry, true);
    return true;
}

bool CAEngine::GetCombatState(int32_t combatId, int32_t &count) const {
    const auto *combat = static_cast<const CCombat *>(Combats.FindAnywhere(combatId));
    if (!combat)
        return false;
    count = combat->Count;
    return combat->Done;
}

bool CAEngine::GetGroupCombatDone(int32_t groupId, int32_t combatId) const {
    const auto *group = static_cast<const CCombatGroup *>(Groups.FindAnywhere(groupId));
    const CCombatEntry *entry = group ? FindEntry(*group, combatId) : nullptr;
    const auto *combat =
        entry ? static_cast<const CCombat *>(Combats.FindAnywhere(entry->Combat())) : nullptr;
    return combat && combat->Done;
}

bool CAEngine::IsFightRunning(int32_t combatId) const {
    return CurrentCombat && CurrentCombat->id == combatId;
}

bool CAEngine::GetCurrentCombatId(int32_t &combatId) const {
    combatId = CurrentCombat ? CurrentCombat->id : kAdvNone;
    return CurrentCombat != nullptr;
}

void CAEngine::TakeOfferedFight() {
    const int32_t groupId = OfferedGroup;
    OfferedGroup = kAdvNone;
    VoiceLine = kAdvNone;
    CutVoice();
    HudDialogue = true;
    PendingGroup = static_cast<CCombatGroup *>(Groups.FindAnywhere(groupId));
    if (PendingGroup)
        MarkEntryItems(kItemUsable);
}

void CAEngine::MarkEntryItems(int32_t state) {
    const int32_t player = GetPlayerId();
    if (!PendingGroup || player == -1)
        return;
    for (CNamedObject *entry = PendingGroup->Entries.GetHead(); entry; entry = entry->next) {
        if (HasObject(player, ObjectsInventory, entry->id))
            ItemStates.Insert(new CAdvRequest(ReqItemState, entry->id, ObjectsInventory, state));
    }
}

bool CAEngine::ChooseClickedEntry(int32_t objectId) {
    CNamedObject *entry = PendingGroup ? PendingGroup->Entries.FindById(objectId) : nullptr;
    if (!entry)
        return false;
    ChooseEntry(*entry, false);
    return true;
}

void CAEngine::ChooseEntry(const CNamedObject &entry, bool started) {
    if (!started)
        MarkEntryItems(kItemNormal);
    auto *combat = static_cast<CCombat *>(Combats.FindAnywhere(entry.key));
    if (!combat)
        return;
    CurrentCombat = combat;
    if (FightEvent != kAdvNone) {
        int32_t area = 0;
        if (World && World->decMan)
            World->decMan->GetCurrentAreaId(area);
        EventServer.ApplyDialogOp(FightEvent, area, kDialogOpClose, 0, 0);
    }
    BeginCountdown = kBeginUpdates;
    BeginArg = static_cast<const CCombatEntry &>(entry).Weapon;
    ArmedThisUpdate = true;
    PendingGroup = nullptr;
}

void CAEngine::StepCombat() {
    if (CurrentCombat && BeginCountdown == 0 && CurrentCombat->CheckEnd())
        EndCombat();
    // A combat armed in this update counts down from the next, so it begins on the second update
    // after the one that armed it.
    if (CurrentCombat && BeginCountdown != 0 && !ArmedThisUpdate) {
        if (--BeginCountdown == 0)
            CurrentCombat->Begin(BeginArg);
    }
}

void CAEngine::EndCombat() {
    CCombat *combat = CurrentCombat;
    ObjMan *objMan = World ? World->objMan : nullptr;
    for (combat->DeadCursor = combat->Combatants.GetHead(); combat->DeadCursor;
         combat->DeadCursor = combat->DeadCursor->next) {
        if (objMan && objMan->IsDead(combat->DeadCursor->id))
            KillCharacter(combat->DeadCursor->id);
    }
    if (FightEvent != kAdvNone) {
        int32_t character = kAdvNone;
        EventServer.QueryDialogAnyArea(FightEvent, kDialogQueryCharacter, 0, character);
        const CNamedObject *combatant = combat->Combatants.FindById(character);
        const bool characterDied = combatant && objMan && objMan->IsDead(character);
        if (!characterDied) {
            if (Event *event = EventServer.FindEvent(FightEvent))
                event->SetActive(true);
        }
        FightEvent = kAdvNone;
    }
    CurrentCombat = nullptr;
}
