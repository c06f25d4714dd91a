// Fights: the staging of the combatants, the end callbacks and the end of a combat.
#include "adventure/combat.h"

#include "adventure/adv_request.h"
#include "app/anim_callback.h"
#include "entities/objman.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "world/level_world.h"

namespace {

// Hand slots of a holder.
constexpr int32_t kLeftHand = 0;
constexpr int32_t kRightHand = 1;

// Gives null for a missing world as well as a missing manager, so callers need a single test.
ObjMan *ObjManOf(CLevelWorld *world) {
    return world ? world->objMan : nullptr;
}

// An inactive object of the entity manager, made for a fight's hands; an object that exists already
// is only made inactive.
void PrepareHandObject(ObjMan *objMan, int32_t objectId, int32_t area) {
    if (!objMan || objectId == kAdvNone)
        return;
    if (objMan->AddObject(objectId, -1, area))
        objMan->SetActive(objectId, false);
}

// Counterpart of PrepareHandObject; an empty hand (kAdvNone) is passed over.
void RemoveHandObject(ObjMan *objMan, int32_t objectId) {
    if (objMan && objectId != kAdvNone)
        objMan->RemoveEntity(kListObjects, objectId);
}

// Fires when a combatant's fight state ends; the combat may have gone first.
class CCombatAnimCallback : public CAnimCallback {
public:
    CCombatAnimCallback(const std::shared_ptr<CCombat *> &combat, int32_t id, const char *stateName)
        : CAnimCallback(id, stateName, 0, *combat, 0, 0, 0), combat_(combat) {}

    void Fire(int32_t, const char *, int32_t) override {
        if (std::shared_ptr<CCombat *> combat = combat_.lock())
            (*combat)->OnAnimEnd();
    }

private:
    // Watches a small shared cell that holds the combat's address, not the combat itself. The cell
    // goes with the combat, so lock() fails afterwards, and a callback never prolongs the combat's
    // life.
    std::weak_ptr<CCombat *> combat_;
};

// The callbacks of one combat share an id no other callback kind uses, so that a combat deleted
// while its fight plays can take its own back.
constexpr int32_t kCombatCallbackBase = 0x43420000;

} // namespace

CCombatant::CCombatant(int32_t character, int32_t box, int32_t left, int32_t right, int32_t animEvent,
                       const char *state, bool dies, const char *sound, int32_t volume, CLevelWorld *world)
    : CNamedObject(nullptr, character, box), Left(left), Right(right), AnimEvent(animEvent), State(state),
      Dies(dies), Sound(sound), Volume(volume), World(world) {}

CCombat::CCombat(int32_t id, int32_t level, CLevelWorld *world, int32_t area, CObjList &combatants,
                 int32_t camera, int32_t cameraTarget, const char *soundFolder)
    : CScenarioObject(id, level), World(world), Area(area), Camera(camera), CameraTarget(cameraTarget),
      SavedTarget(kAdvNone), SoundFolder(soundFolder), Alive(std::make_shared<CCombat *>(this)) {
    flags = 1;
    Combatants.Splice(combatants);
    // Prepared at construction, ahead of any Begin, so that staging only has to attach them.
    for (CNamedObject *node = Combatants.GetHead(); node; node = node->next) {
        const auto *combatant = static_cast<CCombatant *>(node);
        PrepareHandObject(ObjManOf(World), combatant->Left, Area);
        PrepareHandObject(ObjManOf(World), combatant->Right, Area);
    }
}

// The callbacks go first, while the list is still whole: DropCallbacks needs its order and ids to
// find them. The list itself is freed only after this body has run.
CCombat::~CCombat() {
    DropCallbacks();
    Bank.reset();
    for (CNamedObject *node = Combatants.GetHead(); node; node = node->next) {
        const auto *combatant = static_cast<CCombatant *>(node);
        RemoveHandObject(ObjManOf(World), combatant->Left);
        RemoveHandObject(ObjManOf(World), combatant->Right);
    }
}

// The chain stops at the first write that fails and returns false. Only the id, the done mark and
// the count are written; a fight in progress is not.
bool CCombat::Save() const {
    return SaveBeginObject() && SaveWriteString("Class ", "Combat") &&
           SaveWriteUInt("ID    ", static_cast<uint32_t>(id)) && SaveWriteBool("Done  ", Done) &&
           SaveWriteUInt("Count ", static_cast<uint32_t>(Count)) && SaveEndObject();
}

// The guard keeps the count from going below zero. CheckEnd waits for exactly 0, so at -1 the
// fight would not end and the player would stay locked.
void CCombat::OnAnimEnd() {
    if (PendingAnims > 0)
        --PendingAnims;
}

// Without an entity manager nothing is staged and Running is left alone. Otherwise the player is
// locked, the old callbacks dropped and each combatant staged, before camera and sounds start;
// CheckEnd later undoes the lock.
void CCombat::Begin(int32_t weapon) {
    ObjMan *objMan = ObjManOf(World);
    if (!objMan)
        return;
    // The first node only stands for the player's place. Its id is replaced before staging,
    // because moves, weapons and callbacks all address a combatant by id; with no player (-1) the
    // given id stays.
    CCombatant *first = static_cast<CCombatant *>(Combatants.GetHead());
    const int32_t playerId = World->GetPlayerId();
    if (first && playerId != -1)
        first->id = playerId;
    int32_t module = -1;
    objMan->GetModule(-1, module);
    if (weapon != kAdvNone)
        objMan->AttachHeld(-1, weapon, kRightHand);

    objMan->Lock(-1, true);
    // A fight staged again drops the callbacks left from the previous staging.
    DropCallbacks();
    // Must be zeroed before the loop, since StageCombatant adds one for each callback that was
    // accepted.
    PendingAnims = 0;
    int32_t index = 0;
    // Each callback id is the base plus the position in the list: 0x43420000 for the first
    // combatant, 0x43420001 for the second. DropCallbacks counts the same way, so the list must
    // not be reordered while callbacks are registered.
    for (CNamedObject *node = Combatants.GetHead(); node; node = node->next)
        StageCombatant(*static_cast<CCombatant *>(node), kCombatCallbackBase + index++);

    if (Camera != kAdvNone)
        CameraOn(module);
    else
        SavedTarget = kAdvNone;

    // Voices are created during staging and started together here, once everyone is in place. One
    // that fails to start only gives a warning; the fight goes on without it.
    if (Bank) {
        for (CNamedObject *node = Bank->voices.GetHead(); node; node = node->next) {
            auto *voice = static_cast<CSndVoice *>(node);
            if (!voice->Play(0))
                ShowWarning("CCombat::Begin() :\n\xE9" "chec lancement son '%s'...", voice->GetName());
        }
    }
    Done = false;
    // Set even if no callback was accepted; PendingAnims is then 0 and the next CheckEnd ends the
    // fight straight away.
    Running = true;
}

// Needs a valid entity manager, which Begin has checked. What is changed here on the hands and
// collisions is put back by CheckEnd.
void CCombat::StageCombatant(CCombatant &combatant, int32_t callbackId) {
    ObjMan &objMan = *World->objMan;
    const int32_t who = combatant.id;
    // Turned off before the move to the box, and on again when the fight ends.
    objMan.SetCollideObjects(who, false);
    objMan.MoveToBox(who, combatant.Box(), true);
    if (combatant.Left != kAdvNone)
        objMan.AttachHeld(who, combatant.Left, kLeftHand);
    if (combatant.Right != kAdvNone)
        objMan.AttachHeld(who, combatant.Right, kRightHand);
    if (!objMan.IsActive(who))
        objMan.SetActive(who, true);
    // Only a combatant whose fight state exists can ever report its end: one without it is not
    // waited for, or the fight (and the locked player) would never end.
    auto *callback = new CCombatAnimCallback(Alive, callbackId, combatant.State.Text());
    // Once accepted, the callback belongs to the manager; a refused one is still ours and is
    // deleted.
    if (objMan.AddAnimCallback(callback, who))
        ++PendingAnims;
    else
        delete callback;
    // The state is entered only after the callback is registered, so its end cannot slip by
    // uncounted.
    objMan.SetAutomatonState(who, combatant.State.Text());

    // The bank is made for the first combatant that has a sound, and the others share it. CheckEnd
    // discards it, so a fight staged again builds a new one. The voice is only placed here; Begin
    // plays it.
    if (SoundIsOpen && combatant.Sound.Length() > 0) {
        if (!Bank)
            Bank = std::make_unique<CSndBank>(SoundFolder.Text(), nullptr);
        if (CSndVoice3D *voice = Bank->CreateVoice3D(combatant.Sound.Text(), -1, false)) {
            voice->SetVolume(combatant.Volume);
            objMan.PlaceVoiceAtEntity(voice, who, true);
        }
    }
}

void CCombat::CameraOn(int32_t module) {
    // The tracker's present target is saved before it is replaced. If there is none to read,
    // kAdvNone tells CameraOff to leave the target alone.
    if (!World->GetTrackerTargetId(SavedTarget))
        SavedTarget = kAdvNone;
    World->SetTrackerTarget(CameraTarget);
    World->EnableCamera(Camera, module);
    World->SelectCamera(Camera, module, false);
    World->FixCameraAim();
}

void CCombat::CameraOff(int32_t module) {
    World->ReleaseCameraAim();
    World->DisableCamera(Camera, module);
    if (SavedTarget != kAdvNone)
        World->SetTrackerTarget(SavedTarget);
}

// Finds the callbacks by counting through the list as Begin did, so the third combatant's is the
// base plus 2.
void CCombat::DropCallbacks() {
    ObjMan *objMan = ObjManOf(World);
    if (!objMan)
        return;
    int32_t index = 0;
    for (CNamedObject *node = Combatants.GetHead(); node; node = node->next)
        objMan->RemoveAnimCallback(kCombatCallbackBase + index++, node->id);
}

// Returns true once per staging, because Running is cleared on the way. With two callbacks
// accepted, PendingAnims goes 2, 1, 0 and the fight ends on the first call after that.
bool CCombat::CheckEnd() {
    if (!Running || PendingAnims != 0)
        return false;
    ObjMan *objMan = ObjManOf(World);
    // The voices are stopped before the bank that holds them is destroyed.
    if (Bank) {
        Bank->StopAllVoices();
        Bank.reset();
    }
    int32_t module = -1;
    if (objMan) {
        objMan->GetModule(-1, module);
        objMan->DetachHeld(-1, kRightHand);
        objMan->Lock(-1, false);
        // Only hands that the combatant's entry filled are emptied; the player's right hand was
        // already freed above, whatever it held. Collisions come back for the dead as well.
        for (CNamedObject *node = Combatants.GetHead(); node; node = node->next) {
            const auto *combatant = static_cast<CCombatant *>(node);
            if (combatant->Left != kAdvNone)
                objMan->DetachHeld(combatant->id, kLeftHand);
            if (combatant->Right != kAdvNone)
                objMan->DetachHeld(combatant->id, kRightHand);
            if (combatant->Dies)
                objMan->SetDead(combatant->id);
            objMan->SetCollideObjects(combatant->id, true);
        }
    }
    Running = false;
    Done = true;
    // Counts finished fights, not started ones; Save writes it.
    ++Count;
    if (Camera != kAdvNone)
        CameraOff(module);
    return true;
}

CCombatGroup::CCombatGroup(int32_t id, int32_t level, CLevelWorld *world, int32_t area, CObjList &entries)
    : CScenarioObject(id, level), World(world), Area(area) {
    flags = 1;
    Entries.Splice(entries);
    // The choice weapons are prepared with the group, before any entry is chosen; entries without
    // a weapon are skipped by the helper.
    for (CNamedObject *node = Entries.GetHead(); node; node = node->next)
        PrepareHandObject(ObjManOf(World), static_cast<CCombatEntry *>(node)->Weapon, Area);
}

// Runs while the entries still exist, since their weapon ids are needed to remove the objects.
CCombatGroup::~CCombatGroup() {
    for (CNamedObject *node = Entries.GetHead(); node; node = node->next)
        RemoveHandObject(ObjManOf(World), static_cast<CCombatEntry *>(node)->Weapon);
}
