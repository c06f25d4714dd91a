// The registration of each event kind: the declared values, cut to what the kind keeps, and the
// kind's own, then the common insertion.
#include "adventure/dialogs/evt_dial.h"
#include "adventure/events/event_server.h"
#include "adventure/events/evt_action.h"
#include "adventure/events/evt_give_use.h"
#include "adventure/events/evt_pick.h"

#include "framework/errors.h"
#include "media/sound_bank.h"

namespace {

// Filled by position in the calls below, so the field order is a contract: swapping two int32_t
// neighbours such as fx and journal would still compile and register wrong values. A list that
// stops at persist leaves chance at 100 and delay at 0.
struct Declared {
    int32_t level, id, area, camera;
    bool active, actionKey;
    int32_t comment;
    const char *sound;
    int32_t volume, fx, journal, doc;
    bool persist;
    int32_t chance = 100, delay = 0;
};

// The kind passed here has to match the event class built beside the call, because KindValues
// filters by it and nothing compares the two. Give and SubGive, for example, both end in an
// EvtGive but are filtered separately.
CEventValues ValuesOf(EEventKind kind, const Declared &d) {
    CEventValues values;
    values.Level = d.level;
    values.Id = d.id;
    values.Area = d.area;
    values.Camera = d.camera;
    values.Active = d.active;
    values.NeedsAction = d.actionKey;
    values.CommentText = d.comment;
    // Scripts may pass no sound at all; a null name leaves here as an empty string, so the field
    // is never filled from a null pointer.
    values.Sound = d.sound ? d.sound : "";
    values.SoundVolume = d.volume;
    values.Fx = d.fx;
    values.JournalEntry = d.journal;
    values.DocEntry = d.doc;
    values.Persist = d.persist;
    values.Chance = d.chance;
    values.Delay = d.delay;
    // The filtering is the last step, once all fields are set, so it works on the complete
    // declaration.
    return KindValues(kind, values);
}

// A height without its animation variant would post an automaton event and wait for a state that
// no automaton has.
bool HeightAccepted(const char *kind, int32_t id, int32_t height) {
    // The accepted heights are defined by IsEventHeight alone; the callers refuse the registration
    // on false and allocate nothing.
    if (IsEventHeight(height))
        return true;
    // The \xE9 escapes put one byte for the accented letter whatever the encoding of the source. A
    // hex escape swallows following hex digits, so text starting with a to f would need a split
    // literal. The id prints unsigned: -1 shows as 4294967295.
    ShowWarning("Serveur d'\xE9v\xE9nements:\nimpossible d'enregistrer evt %s #%u\n(hauteur %d invalide)",
                kind, static_cast<uint32_t>(id), height);
    return false;
}

} // namespace

// The height is tested before the event is allocated, so a refusal leaves nothing to release.
// After that the result is the one of InsertEvent, which receives the raw pointer together with
// the trigger values.
bool CEventServer::RegisterPick(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                                int32_t distance, int32_t triggerEntity, int32_t orient, int32_t object,
                                const CEventGain *gains, int32_t gainCount, int32_t height, bool active,
                                bool actionKey, int32_t comment, const char *sound, int32_t volume,
                                int32_t fx, int32_t journal, int32_t doc, bool persist) {
    if (!HeightAccepted("PICK", id, height))
        return false;
    // The trigger values (zone, distance, entity, orientation) stay out of this list: they go to
    // InsertEvent, not into the values of the event.
    const Declared d{level, id,     area, camera,  active, actionKey, comment,
                     sound, volume, fx,   journal, doc,    persist};
    return InsertEvent(
        new EvtPick(World, SoundBank.get(), ValuesOf(EEventKind::Pick, d), object, gains, gainCount, height),
        zone, distance, triggerEntity, orient);
}

// Takes no zone and no height: the event can only hang on an entity, so the entity is the one
// value checked here, and InsertEvent gets kAdvNone in the place of the zone.
bool CEventServer::RegisterPickCad(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t distance,
                                   int32_t triggerEntity, int32_t orient, int32_t corpse,
                                   const CEventGain *gains, int32_t gainCount, bool active, bool actionKey,
                                   int32_t comment, const char *sound, int32_t volume, int32_t fx,
                                   int32_t journal, int32_t doc, bool persist) {
    // Tested before the allocation, as the heights are elsewhere; without zone or entity the event
    // would have nothing to be triggered by.
    if (triggerEntity == kAdvNone) {
        ShowWarning("Serveur d'\xE9v\xE9nements:\nimpossible d'enregistrer evt PICK_CAD #%u\n(entit\xE9 "
                    "trigger invalide)",
                    static_cast<uint32_t>(id));
        return false;
    }
    const Declared d{level, id,     area, camera,  active, actionKey, comment,
                     sound, volume, fx,   journal, doc,    persist};
    return InsertEvent(
        new EvtPickCad(World, SoundBank.get(), ValuesOf(EEventKind::PickCad, d), corpse, gains, gainCount),
        kAdvNone, distance, triggerEntity, orient);
}

// Unlike the pick events, this one may come without an object, and then any height is let through
// unchecked and still handed to the event.
bool CEventServer::RegisterExplore(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                                   int32_t distance, int32_t triggerEntity, int32_t orient, int32_t object,
                                   const CEventGain *gains, int32_t gainCount, int32_t height, bool active,
                                   bool actionKey, int32_t comment, const char *sound, int32_t volume,
                                   int32_t fx, int32_t journal, int32_t doc, bool persist, int32_t delay) {
    // Without an object the height chooses nothing.
    if (object != kAdvNone && !HeightAccepted("EXPLORE", id, height))
        return false;
    // Not const, unlike the other declarations, because the delay is set afterwards. In a
    // positional list the delay comes after chance, which would then have to be spelled out; this
    // way chance keeps its default of 100.
    Declared d{level, id, area, camera, active, actionKey, comment, sound, volume, fx, journal, doc, persist};
    d.delay = delay;
    return InsertEvent(new EvtExplore(World, SoundBank.get(), ValuesOf(EEventKind::Explore, d), object, gains,
                                      gainCount, height),
                       zone, distance, triggerEntity, orient);
}

// The animation event, the animation name and the standby flag go straight to the constructor,
// past the filtering by kind. A null or empty name is valid and gives an action that completes
// without waiting for an animation.
bool CEventServer::RegisterAction(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                                  int32_t distance, int32_t triggerEntity, int32_t orient, int32_t animEvent,
                                  const char *anim, bool active, bool actionKey, int32_t comment,
                                  const char *sound, int32_t volume, int32_t journal, int32_t doc,
                                  bool persist, bool waitStandby) {
    // This kind has no effect parameter, so kAdvNone holds the place of fx between volume and
    // journal; leaving it out would shift the journal entry into fx.
    const Declared d{level, id,     area,     camera,  active, actionKey, comment,
                     sound, volume, kAdvNone, journal, doc,    persist};
    return InsertEvent(
        new EvtAction(World, SoundBank.get(), ValuesOf(EEventKind::Action, d), animEvent, anim, waitStandby),
        zone, distance, triggerEntity, orient);
}

// One of the two kinds whose chance is declared by the caller. There is no camera and no effect to
// declare, and the gains go directly to the constructor, which copies them.
bool CEventServer::RegisterComment(int32_t level, int32_t id, int32_t area, int32_t zone, int32_t distance,
                                   int32_t triggerEntity, int32_t orient, const CEventGain *gains,
                                   int32_t gainCount, bool active, bool actionKey, int32_t comment,
                                   const char *sound, int32_t volume, int32_t journal, int32_t doc,
                                   bool persist, int32_t chance, int32_t delay) {
    // All fifteen fields are given, chance before delay. The two kAdvNone stand for camera and fx.
    const Declared d{level,  id,       area,    kAdvNone, active,  actionKey, comment, sound,
                     volume, kAdvNone, journal, doc,      persist, chance,    delay};
    return InsertEvent(
        new EvtComment(World, SoundBank.get(), ValuesOf(EEventKind::Comment, d), gains, gainCount), zone,
        distance, triggerEntity, orient);
}

// Takes the same declaration as a comment event but no gains. A comment text is still accepted,
// since the sound event also starts its comment when it runs.
bool CEventServer::RegisterSound(int32_t level, int32_t id, int32_t area, int32_t zone, int32_t distance,
                                 int32_t triggerEntity, int32_t orient, bool active, bool actionKey,
                                 int32_t comment, const char *sound, int32_t volume, int32_t journal,
                                 int32_t doc, bool persist, int32_t chance, int32_t delay) {
    // The order has to stay that of the struct, which is not that of the parameters: the parameter
    // list has no camera and no fx.
    const Declared d{level,  id,       area,    kAdvNone, active,  actionKey, comment, sound,
                     volume, kAdvNone, journal, doc,      persist, chance,    delay};
    return InsertEvent(new EvtSound(World, SoundBank.get(), ValuesOf(EEventKind::Sound, d)), zone, distance,
                       triggerEntity, orient);
}

// Only the place, the active flag and persistence are chosen by the caller; the action key is
// fixed to false, so the declaration never asks for one.
bool CEventServer::RegisterSave(int32_t level, int32_t id, int32_t area, int32_t zone, int32_t distance,
                                int32_t triggerEntity, int32_t orient, bool active, bool persist) {
    // The empty sound, volume 0 and the kAdvNone entries fill the places up to persist, which must
    // be the thirteenth value.
    const Declared d{level, id, area,     kAdvNone, active,   false,  kAdvNone,
                     "",    0,  kAdvNone, kAdvNone, kAdvNone, persist};
    return InsertEvent(new EvtSave(World, SoundBank.get(), ValuesOf(EEventKind::Save, d)), zone, distance,
                       triggerEntity, orient);
}

namespace {

// Shared by the single use event and the sub-event of a multiple one, so both read their animation
// arguments alike. Most arguments are plain strings next to each other, and a swapped pair would
// go unnoticed by the compiler.
CUseAnims UseAnimsOf(int32_t animEvent, const char *anim, int32_t held, const char *attachAnim,
                     const char *detachAnim, const char *soundAnim, const char *fxFrame, bool fxOnHeld,
                     const char *fxStartAnim, const char *fxStopAnim, bool commentFirst) {
    // Each of the seven names may be null, and becomes an empty string before it is stored.
    auto text = [](const char *s) { return s ? s : ""; };
    CUseAnims anims;
    anims.AnimEvent = animEvent;
    anims.Anim = text(anim);
    anims.Held = held;
    anims.AttachAnim = text(attachAnim);
    anims.DetachAnim = text(detachAnim);
    anims.SoundAnim = text(soundAnim);
    anims.FxFrame = text(fxFrame);
    anims.FxOnHeld = fxOnHeld;
    anims.FxStartAnim = text(fxStartAnim);
    anims.FxStopAnim = text(fxStopAnim);
    anims.CommentFirst = commentFirst;
    return anims;
}

} // namespace

// Here items is read as one entry, not as an array with a count: only the object and the inventory
// of the first element are used.
bool CEventServer::RegisterGive(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                                int32_t distance, int32_t triggerEntity, int32_t orient,
                                const CEventGain *items, int32_t height, bool active, bool actionKey,
                                int32_t comment, const char *sound, int32_t volume, int32_t fx,
                                int32_t journal, int32_t doc, bool persist) {
    // A null item is refused silently and, being tested first, also hides the warning about a bad
    // height. It must stay ahead of the dereference below.
    if (!items || !HeightAccepted("GIVE", id, height))
        return false;
    const Declared d{level, id,     area, camera,  active, actionKey, comment,
                     sound, volume, fx,   journal, doc,    persist};
    return InsertEvent(new EvtGive(World, SoundBank.get(), ValuesOf(EEventKind::Give, d), items->Object,
                                   items->Inventory, height),
                       zone, distance, triggerEntity, orient);
}

// Registers the parent only, without any object to give; those are added by AddGiveSubEvent, which
// looks this event up, so this call has to come first. The height is given once, here, and handed
// on to each sub-event.
bool CEventServer::RegisterGiveM(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                                 int32_t distance, int32_t triggerEntity, int32_t orient, int32_t height,
                                 bool active, bool persist) {
    if (!HeightAccepted("GIVEM", id, height))
        return false;
    // The parent declares no comment, sound, effect, journal or document entry: each sub-event
    // brings its own.
    const Declared d{level, id, area,     camera,   active,   false,  kAdvNone,
                     "",    0,  kAdvNone, kAdvNone, kAdvNone, persist};
    return InsertEvent(new EvtGiveM(World, SoundBank.get(), ValuesOf(EEventKind::GiveM, d), height), zone,
                       distance, triggerEntity, orient);
}

// The sub-event does not pass through InsertEvent and gets no trigger of its own; it is handed to
// the parent, and is declared active with no action key.
bool CEventServer::AddGiveSubEvent(int32_t level, int32_t parentId, int32_t id, const CEventGain *items,
                                   int32_t comment, const char *sound, int32_t volume, int32_t fx,
                                   int32_t journal, int32_t doc, bool persist) {
    // The cast gives null both when no event is found and when the id belongs to another kind, so
    // either case returns false, without a warning.
    auto *parent = dynamic_cast<EvtGiveM *>(FindEventAtLevel(level, parentId));
    if (!parent || !items)
        return false;
    // The area comes from the parent, so that the two cannot disagree, and there is no camera to
    // declare.
    const Declared d{level, id,     parent->Area, kAdvNone, true, false,  comment,
                     sound, volume, fx,           journal,  doc,  persist};
    // The height is the parent's, already accepted by RegisterGiveM, and is not tested again.
    parent->AddSubEvent(new EvtGive(World, SoundBank.get(), ValuesOf(EEventKind::SubGive, d), items->Object,
                                    items->Inventory, parent->Height));
    return true;
}

// There is no height to check, since the animations are named by the caller. Those names and the
// held object travel in CUseAnims and so escape the filtering by kind, which sees only the
// declared values.
bool CEventServer::RegisterUse(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                               int32_t distance, int32_t triggerEntity, int32_t orient,
                               const CEventGain *items, int32_t animEvent, const char *anim, int32_t held,
                               const char *attachAnim, const char *detachAnim, bool active, bool actionKey,
                               int32_t comment, const char *sound, int32_t volume, const char *soundAnim,
                               int32_t fx, const char *fxFrame, bool fxOnHeld, const char *fxStartAnim,
                               const char *fxStopAnim, int32_t journal, int32_t doc, bool persist,
                               bool commentFirst) {
    // The object and inventory are read through items below, so null is refused before anything is
    // allocated.
    if (!items)
        return false;
    const Declared d{level, id,     area, camera,  active, actionKey, comment,
                     sound, volume, fx,   journal, doc,    persist};
    return InsertEvent(new EvtUse(World, SoundBank.get(), ValuesOf(EEventKind::Use, d), items->Object,
                                  items->Inventory,
                                  UseAnimsOf(animEvent, anim, held, attachAnim, detachAnim, soundAnim,
                                             fxFrame, fxOnHeld, fxStartAnim, fxStopAnim, commentFirst)),
                       zone, distance, triggerEntity, orient);
}

// Has no refusal of its own, as it takes neither a height nor an item; the result is that of
// InsertEvent. It must precede the AddUseSubEvent calls that name its id.
bool CEventServer::RegisterUseM(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                                int32_t distance, int32_t triggerEntity, int32_t orient, bool active,
                                bool persist) {
    const Declared d{level, id, area,     camera,   active,   false,  kAdvNone,
                     "",    0,  kAdvNone, kAdvNone, kAdvNone, persist};
    return InsertEvent(new EvtUseM(World, SoundBank.get(), ValuesOf(EEventKind::UseM, d)), zone, distance,
                       triggerEntity, orient);
}

// Works like AddGiveSubEvent, except that each sub-event carries its own animations instead of
// inheriting a height from the parent.
bool CEventServer::AddUseSubEvent(int32_t level, int32_t parentId, int32_t id, const CEventGain *items,
                                  int32_t animEvent, const char *anim, int32_t held, const char *attachAnim,
                                  const char *detachAnim, int32_t comment, const char *sound, int32_t volume,
                                  const char *soundAnim, int32_t fx, const char *fxFrame, bool fxOnHeld,
                                  const char *fxStartAnim, const char *fxStopAnim, int32_t journal,
                                  int32_t doc, bool persist, bool commentFirst) {
    // The parent has to be an EvtUseM: the id of a multiple give fails the cast and the call
    // returns false.
    auto *parent = dynamic_cast<EvtUseM *>(FindEventAtLevel(level, parentId));
    if (!parent || !items)
        return false;
    const Declared d{level, id,     parent->Area, kAdvNone, true, false,  comment,
                     sound, volume, fx,           journal,  doc,  persist};
    parent->AddSubEvent(new EvtUse(World, SoundBank.get(), ValuesOf(EEventKind::SubUse, d), items->Object,
                                   items->Inventory,
                                   UseAnimsOf(animEvent, anim, held, attachAnim, detachAnim, soundAnim,
                                              fxFrame, fxOnHeld, fxStartAnim, fxStopAnim, commentFirst)));
    return true;
}

// A dialog has two triggers on the same entity: InsertEvent receives the primary one, and the
// second is built here with its own place and orientation.
bool CEventServer::RegisterDialog(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t entity,
                                  int32_t primaryZone, int32_t primaryDistance, int32_t secondZone,
                                  int32_t secondDistance, int32_t triggerEntity, int32_t primaryOrient,
                                  int32_t secondOrient, bool active) {
    // The volume is fixed at 100 although no sound is declared, and a dialog is never declared
    // persistent.
    const Declared d{level, id,  area,     camera,   active,   false, kAdvNone,
                     "",    100, kAdvNone, kAdvNone, kAdvNone, false};
    auto *dialog = new EvtDial(World, SoundBank.get(), ValuesOf(EEventKind::Talk, d), entity);
    // The pointer is kept because the dialog is completed after the insertion. On false it is not
    // touched again, and nothing here deletes it, so InsertEvent has to settle its ownership in
    // both outcomes.
    if (!InsertEvent(dialog, primaryZone, primaryDistance, triggerEntity, primaryOrient))
        return false;
    auto second = std::make_unique<CEventTrigger>();
    // The zone wins over the distance. With no zone and a distance of 200, the trigger stores 200
    // and ByDistance true; with zone 7 it stores 7, the distance is ignored and ByDistance keeps
    // its initial value.
    if (secondZone == kAdvNone) {
        second->ZoneOrDistance = secondDistance;
        second->ByDistance = true;
    } else {
        second->ZoneOrDistance = secondZone;
    }
    second->Entity = triggerEntity;
    second->Orient = secondOrient;
    dialog->SecondTrigger = std::move(second);
    // Both inventories are taken as the server holds them at registration; nothing in this
    // function refreshes them later.
    dialog->ObjectsInventory = ObjectsInventory;
    dialog->CluesInventory = CluesInventory;
    return true;
}
