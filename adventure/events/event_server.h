#pragma once
// The event server embedded in the adventure engine: it owns every scenario event, one area node
// per area with the area's events in a scope tree, offers the events of the player's area their
// chance once per frame while keeping the focus on the busy one, and keeps the queue of requests
// that the events hand to the engine, the player's three inventory ids, the story's quest, chapter
// and area, and the forced event of a replayed scene. Saved as "SrvEvt". Main thread only.
#include "adventure/adv_request.h"
#include "adventure/events/event.h"
#include "adventure/events/scope_tree.h"
#include "framework/named_object.h"

#include <cstdint>
#include <memory>

class CLevelWorld;
class CDialInfos;
class CSndBank;
class Perso;
struct CEventGain;
struct CUseAnims;
class SubDial;

// The scripts' event kinds, for the values each passes on to the common constructor.
enum class EEventKind {
    Pick,
    PickCad,
    Explore,
    Give,
    Use,
    SubGive, // a give inside a multi-event
    SubUse,  // a use inside a multi-event
    GiveM,
    UseM,
    Action,
    Comment,
    Sound,
    Save,
    Talk,
};

// The declared values as the kind passes them: some kinds fix the camera, the action key, the
// comment, the sound, the FX, the journal entries, persistence, chance or delay.
CEventValues KindValues(EEventKind kind, const CEventValues &declared);

class CEventServer {
public:
    // The sound bank, with its groups "Game", "Quest" and "Chapter", exists only with an open
    // sound driver and a world.
    explicit CEventServer(CLevelWorld *world);
    ~CEventServer();
    CEventServer(const CEventServer &) = delete;
    CEventServer &operator=(const CEventServer &) = delete;

    // The common path of every top-level registration: sets the trigger (zone, distance, entity,
    // orientation test) and files the event in its area's tree under the current quest and
    // chapter. False, the event deleted, when that scope node already holds its id or its level
    // is above a chapter.
    bool InsertEvent(Event *event, int32_t zone, int32_t distance, int32_t entity, int32_t orient);

    // Registration of each kind, with the values its declaration gives (zone and distance: the
    // trigger pair; none for what is not given). Gains and names are copied. False, and no event
    // left, when the event cannot be inserted or its declaration is refused (a height outside 0-3,
    // a corpse search without trigger entity), each refusal with a warning naming the event.
    bool RegisterPick(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone, int32_t distance,
                      int32_t triggerEntity, int32_t orient, int32_t object, const CEventGain *gains,
                      int32_t gainCount, int32_t height, bool active, bool actionKey, int32_t comment,
                      const char *sound, int32_t volume, int32_t fx, int32_t journal, int32_t doc,
                      bool persist);
    bool RegisterPickCad(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t distance,
                         int32_t triggerEntity, int32_t orient, int32_t corpse, const CEventGain *gains,
                         int32_t gainCount, bool active, bool actionKey, int32_t comment, const char *sound,
                         int32_t volume, int32_t fx, int32_t journal, int32_t doc, bool persist);
    bool RegisterExplore(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                         int32_t distance, int32_t triggerEntity, int32_t orient, int32_t object,
                         const CEventGain *gains, int32_t gainCount, int32_t height, bool active,
                         bool actionKey, int32_t comment, const char *sound, int32_t volume, int32_t fx,
                         int32_t journal, int32_t doc, bool persist, int32_t delay);
    bool RegisterAction(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                        int32_t distance, int32_t triggerEntity, int32_t orient, int32_t animEvent,
                        const char *anim, bool active, bool actionKey, int32_t comment, const char *sound,
                        int32_t volume, int32_t journal, int32_t doc, bool persist, bool waitStandby);
    bool RegisterComment(int32_t level, int32_t id, int32_t area, int32_t zone, int32_t distance,
                         int32_t triggerEntity, int32_t orient, const CEventGain *gains, int32_t gainCount,
                         bool active, bool actionKey, int32_t comment, const char *sound, int32_t volume,
                         int32_t journal, int32_t doc, bool persist, int32_t chance, int32_t delay);
    bool RegisterSound(int32_t level, int32_t id, int32_t area, int32_t zone, int32_t distance,
                       int32_t triggerEntity, int32_t orient, bool active, bool actionKey, int32_t comment,
                       const char *sound, int32_t volume, int32_t journal, int32_t doc, bool persist,
                       int32_t chance, int32_t delay);
    bool RegisterSave(int32_t level, int32_t id, int32_t area, int32_t zone, int32_t distance,
                      int32_t triggerEntity, int32_t orient, bool active, bool persist);
    // Items: the (object, inventory) pair that must be given or used (false without one).
    bool RegisterGive(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone, int32_t distance,
                      int32_t triggerEntity, int32_t orient, const CEventGain *items, int32_t height,
                      bool active, bool actionKey, int32_t comment, const char *sound, int32_t volume,
                      int32_t fx, int32_t journal, int32_t doc, bool persist);
    bool RegisterGiveM(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone,
                       int32_t distance, int32_t triggerEntity, int32_t orient, int32_t height, bool active,
                       bool persist);
    // A give inside the multi-event of that level and id; false when there is no such give
    // multi-event.
    bool AddGiveSubEvent(int32_t level, int32_t parentId, int32_t id, const CEventGain *items,
                         int32_t comment, const char *sound, int32_t volume, int32_t fx, int32_t journal,
                         int32_t doc, bool persist);
    // The names: animation, held object's attach and detach, sound, FX start and stop (null or
    // empty: none).
    bool RegisterUse(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone, int32_t distance,
                     int32_t triggerEntity, int32_t orient, const CEventGain *items, int32_t animEvent,
                     const char *anim, int32_t held, const char *attachAnim, const char *detachAnim,
                     bool active, bool actionKey, int32_t comment, const char *sound, int32_t volume,
                     const char *soundAnim, int32_t fx, const char *fxFrame, bool fxOnHeld,
                     const char *fxStartAnim, const char *fxStopAnim, int32_t journal, int32_t doc,
                     bool persist, bool commentFirst);
    bool RegisterUseM(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t zone, int32_t distance,
                      int32_t triggerEntity, int32_t orient, bool active, bool persist);
    bool AddUseSubEvent(int32_t level, int32_t parentId, int32_t id, const CEventGain *items,
                        int32_t animEvent, const char *anim, int32_t held, const char *attachAnim,
                        const char *detachAnim, int32_t comment, const char *sound, int32_t volume,
                        const char *soundAnim, int32_t fx, const char *fxFrame, bool fxOnHeld,
                        const char *fxStartAnim, const char *fxStopAnim, int32_t journal, int32_t doc,
                        bool persist, bool commentFirst);

    // A conversation with the character: the primary trigger (zone or distance, trigger entity,
    // orientation) brings the character to the player, the secondary one lets the player choose.
    // False, no event left, when it cannot be inserted.
    bool RegisterDialog(int32_t level, int32_t id, int32_t area, int32_t camera, int32_t entity,
                        int32_t primaryZone, int32_t primaryDistance, int32_t secondZone,
                        int32_t secondDistance, int32_t triggerEntity, int32_t primaryOrient,
                        int32_t secondOrient, bool active);

    // The per-frame pass over the events of the player's area: the forced event alone, else the
    // focused one, else the area's events in tree order up to the first busy one. Result bits.
    int32_t Update(Perso *perso, CDialInfos *dialogTable, float seconds, bool actionKey, bool secondKey,
                   int32_t clickedObject, int32_t clickedInventory);

    // Each change drops the focus; leaving while a dialog holds it tells the HUD (kind 14).
    void SetArea(int32_t area);
    void CloseQuest();
    void CloseChapter();

    // The first event with that id, areas in creation order, each tree depth first; null when none.
    Event *FindEvent(int32_t id) const;
    Event *FindEventInArea(int32_t id, int32_t area) const;
    Event *FindEventAtLevel(int32_t level, int32_t id) const;
    CAreaNode *FindArea(int32_t area) const;

    // Switches the first event with that id (FindEvent) on or off through its own SetActive;
    // false when there is no such event.
    bool EnableEvent(int32_t id, bool on);
    // Forces the event (none: arg none too) and deactivates the other events of the current area.
    bool ForceEvent(int32_t id, int32_t arg);
    // Deactivates every event of the area (-1: the decor manager's current area, false without
    // one) but exceptId; true also when the area holds no events.
    bool DisableOtherEvents(int32_t exceptId, int32_t area);
    // Puts every event of the area (-1: of every area) but keptId (none: keeps none) back as it
    // was registered, so that a replayed scene finds them unplayed: trigger count 0, no comment
    // being said, not forced, idle (also when done). Their active flags stay; a reset event that
    // held the focus loses it.
    void ResetAreaEvents(int32_t keptId, int32_t area);

    // The dialog operations: the dialog event with that id in that area's tree (AnyArea: the
    // first area holding the id) applies the operation or answers the query (out carries the
    // query's argument in and its answer out). False when that event is missing or is not a
    // dialog.
    bool ApplyDialogOp(int32_t id, int32_t area, int32_t op, int32_t entry, int32_t value);
    bool ApplyDialogOpAnyArea(int32_t id, int32_t op, int32_t entry, int32_t value);
    bool QueryDialog(int32_t id, int32_t area, int32_t code, int32_t entryId, int32_t &out);
    bool QueryDialogAnyArea(int32_t id, int32_t code, int32_t entryId, int32_t &out);
    // Hands the entry to the dialog event with that id at that scope level in the area's tree;
    // false, the entry left with the caller, when there is no such dialog.
    bool AddSubDialog(int32_t level, int32_t dialogId, int32_t area, SubDial *entry);

    // The "SrvEvt" record with every event's own record nested, in tree order.
    bool Save();
    // False without its "Area" key or when a nested block cannot be skipped. Each saved event goes
    // to the next not yet restored registered event with its id, in the order Save writes them.
    bool Load();

    void SetInventoryIds(int32_t objects, int32_t clues, int32_t destinations);
    void SetQuest(int32_t quest) { Quest = quest; }
    void SetChapter(int32_t chapter) { Chapter = chapter; }

    CObjList Areas; // CAreaNode, creation order
    CLevelWorld *World;
    CObjList Requests; // CAdvRequest, emptied by the engine every update
    int32_t Quest = kAdvNone;
    int32_t Chapter = kAdvNone;
    int32_t Area = kAdvNone;
    Event *Current = nullptr; // the focused event (not owned)
    int32_t CluesInventory = 1;
    int32_t ObjectsInventory = 0;
    int32_t DestInventory = 2;
    std::unique_ptr<CSndBank> SoundBank;
    int32_t ForcedArg = kAdvNone;
    Event *Forced = nullptr; // the forced event (not owned)
    bool ForcedContinuing = false;

private:
    void MoveRequests(Event &event);
    void DropFocus(bool tellHud);
};
