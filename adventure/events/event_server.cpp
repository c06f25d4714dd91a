/*
 * Files events by area and scope, runs them frame by frame and carries their requests to the
 * engine's queue. InsertEvent builds the trees that Update, the searches, the resets and the save
 * code later walk. Forced and Current are plain pointers into those trees, so code that deletes a
 * scope must clear them as well. Quest and Chapter decide where an event is filed and what the
 * Close calls delete, so they are set before registration and changed only after closing.
 */
#include "adventure/events/event_server.h"

#include "framework/save_archive.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <cstring>
#include <unordered_set>

namespace {

// RuleOf fills this by position, so the field order here and in its rows must change together.
struct KindRule {
    bool camera, actionKey, comment, sound, fx, journal, persist, chance, delay;
};

// Which declared values each kind keeps (true) or replaces by its fixed value (false: camera,
// comment, sound, FX, journal and card none; no action key; not persistent; chance 100; delay 0).
KindRule RuleOf(EEventKind kind) {
    // For example, Comment keeps chance and delay but loses camera and FX, while Explore keeps the
    // delay and has its chance fixed at 100.
    switch (kind) {
    case EEventKind::Pick:
    case EEventKind::PickCad:
        return {true, true, true, true, true, true, true, false, false};
    case EEventKind::Explore:
        return {true, true, true, true, true, true, true, false, true};
    case EEventKind::Give:
    case EEventKind::Use:
        return {true, false, true, true, true, true, true, false, false};
    case EEventKind::SubGive:
    case EEventKind::SubUse:
        return {false, false, true, true, true, true, true, false, false};
    case EEventKind::GiveM:
    case EEventKind::UseM:
        return {true, false, false, false, false, false, true, false, false};
    case EEventKind::Action:
        return {true, true, true, true, false, true, true, false, false};
    case EEventKind::Comment:
    case EEventKind::Sound:
        return {false, true, true, true, false, true, true, true, true};
    case EEventKind::Save:
        return {false, false, false, false, false, false, true, false, false};
    case EEventKind::Talk:
        return {true, false, false, false, false, false, false, false, false};
    }
    // A kind without a case gets all flags false, so KindValues replaces everything the rules
    // cover.
    return {};
}

// Whether the event lies anywhere in the node's tree (by address: ids repeat across nodes).
bool TreeHolds(const CScopeNode &node, const Event *event) {
    for (const CNamedObject *object = node.Objects.GetHead(); object; object = object->next)
        if (object == event)
            return true;
    // The cast relies on Children holding nothing but scope nodes. The recursion goes through
    // quests down to chapters, so an event at a deeper level than the given node is found too.
    for (const CNamedObject *child = node.Children.GetHead(); child; child = child->next)
        if (TreeHolds(*static_cast<const CScopeNode *>(child), event))
            return true;
    return false;
}

// A quest is a child of the area's root and a chapter a child of its quest. The result is null
// when this area has nothing filed under that id, which callers must test.
const CScopeNode *ChildOf(const CScopeNode &node, int32_t id) {
    return static_cast<const CScopeNode *>(node.Children.FindById(id));
}

} // namespace

// Works on a copy: level, id, area, active flag and sound volume pass unchanged. A Comment
// declared with camera 3, chance 50 and delay 2 comes out with no camera, chance 50 and delay 2;
// the same values for a Pick keep camera 3 but give chance 100 and delay 0.
CEventValues KindValues(EEventKind kind, const CEventValues &declared) {
    const KindRule rule = RuleOf(kind);
    CEventValues values = declared;
    if (!rule.camera)
        values.Camera = kAdvNone;
    if (!rule.actionKey)
        values.NeedsAction = false;
    if (!rule.comment)
        values.CommentText = kAdvNone;
    if (!rule.sound)
        values.Sound = "";
    if (!rule.fx)
        values.Fx = kAdvNone;
    if (!rule.journal)
        values.JournalEntry = values.DocEntry = kAdvNone;
    if (!rule.persist)
        values.Persist = false;
    if (!rule.chance)
        values.Chance = 100;
    if (!rule.delay)
        values.Delay = 0;
    return values;
}

CEventServer::CEventServer(CLevelWorld *world) : World(world) {
    // Without a driver or world SoundBank stays null, so its users must allow for that. The group
    // numbers 0, 1 and 2 run from the widest scope to the narrowest, as the event levels do.
    if (SoundIsOpen && world) {
        SoundBank = std::make_unique<CSndBank>(world->soundFolder.Text(), nullptr);
        SoundBank->AddGroup("Game", 0);
        SoundBank->AddGroup("Quest", 1);
        SoundBank->AddGroup("Chapter", 2);
    }
}

CEventServer::~CEventServer() {
    // The bank goes first, with the voices the events point to; the events never free them.
    SoundBank.reset();
    Requests.Clear();
    Areas.Clear();
}

// Takes ownership of the event whatever the result: the tree holds it on success, and on failure
// it is already deleted, so the caller must not touch the pointer after false.
bool CEventServer::InsertEvent(Event *event, int32_t zone, int32_t distance, int32_t entity, int32_t orient) {
    event->SetTrigger(zone, distance, entity, orient);
    CAreaNode *node = FindArea(event->Area);
    // Area nodes are made on first use, and their creation order becomes the search and save
    // order. A node made here stays even if the insertion below is refused.
    if (!node) {
        node = new CAreaNode(event->Area);
        Areas.Insert(node);
    }
    if (!ScopeTreeInsert(&node->Root, event, Quest, Chapter)) {
        delete event;
        return false;
    }
    return true;
}

// Called after each event update in Update, on the busy and forced paths too, so that a request
// reaches the engine in the frame that posted it.
void CEventServer::MoveRequests(Event &event) {
    Requests.Splice(event.Requests);
}

int32_t CEventServer::Update(Perso *perso, CDialInfos *dialogTable, float seconds, bool actionKey,
                             bool secondKey, int32_t clickedObject, int32_t clickedInventory) {
    // An area without registered events ends the pass here, even when an event is forced.
    CAreaNode *node = FindArea(Area);
    if (!node)
        return 0;
    const CEventSelection selection{clickedObject, clickedInventory};
    if (Forced) {
        const int32_t result =
            Forced->ForcedUpdate(World, perso, dialogTable, seconds, ForcedArg, !ForcedContinuing);
        MoveRequests(*Forced);
        return result;
    }
    // A focused event that has been deactivated loses the focus and the normal walk below runs in
    // the same frame, so no frame is lost. An active one is updated alone, and the other events
    // wait at least until the next frame even if it has just finished.
    if (Current) {
        if (Current->IsActive()) {
            Event *focused = Current;
            const int32_t result =
                focused->Update(World, perso, dialogTable, seconds, actionKey, secondKey, selection);
            MoveRequests(*focused);
            if (!(result & kEventBusy))
                Current = nullptr;
            return result;
        }
        Current = nullptr;
    }
    int32_t result = 0;
    // The walk's position is kept with the tree, not in a local variable, so every walk restarts
    // it first. A second walk of the same tree begun inside the loop would move this one.
    ScopeTreeRestart(&node->Root);
    while (CScenarioObject *object = ScopeTreeNext(&node->Root)) {
        auto *event = static_cast<Event *>(object);
        result = event->Update(World, perso, dialogTable, seconds, actionKey, secondKey, selection);
        MoveRequests(*event);
        // The first busy event takes the focus and ends the walk, so events later in the tree are
        // not offered this frame.
        if (result & kEventBusy) {
            Current = event;
            return result;
        }
    }
    return result;
}

// With tellHud set, Current is dereferenced, so the call must come before any deletion that could
// free the focused event.
void CEventServer::DropFocus(bool tellHud) {
    if (tellHud && Current && Current->IsDialog())
        Requests.Insert(new CAdvRequest(ReqHudTarget, 0, 0));
    Current = nullptr;
}

// Drops the focus even when the new area equals the old one. The forced event is left as it is.
void CEventServer::SetArea(int32_t area) {
    DropFocus(true);
    Area = area;
}

void CEventServer::CloseQuest() {
    for (CNamedObject *area = Areas.GetHead(); area; area = area->next) {
        // The quest is looked up in every area, since each area's tree has its own node for it.
        CScopeGameNode &root = static_cast<CAreaNode *>(area)->Root;
        // A forced event deleted with its quest would be left dangling: the scene ends with it.
        if (const CScopeNode *quest = ChildOf(root, Quest); quest && Forced && TreeHolds(*quest, Forced))
            Forced = nullptr;
        root.DeleteQuest(Quest);
    }
    // The focused event may have been deleted above, so the focus is only cleared, without asking
    // whether it was a dialog.
    DropFocus(false);
}

void CEventServer::CloseChapter() {
    // Runs before the deletions, while Current can still be asked whether it is a dialog.
    DropFocus(true);
    for (CNamedObject *area = Areas.GetHead(); area; area = area->next) {
        CScopeGameNode &root = static_cast<CAreaNode *>(area)->Root;
        // Chapters hang below their quest, so an area without the quest node has no chapter to
        // check for the forced event.
        const CScopeNode *quest = ChildOf(root, Quest);
        const CScopeNode *chapter = quest ? ChildOf(*quest, Chapter) : nullptr;
        if (chapter && Forced && TreeHolds(*chapter, Forced))
            Forced = nullptr;
        root.DeleteChapter(Quest, Chapter);
    }
}

// Null until InsertEvent has filed a first event for that area.
CAreaNode *CEventServer::FindArea(int32_t area) const {
    return static_cast<CAreaNode *>(Areas.FindById(area));
}

Event *CEventServer::FindEvent(int32_t id) const {
    for (CNamedObject *area = Areas.GetHead(); area; area = area->next)
        if (CScenarioObject *event = ScopeTreeFind(&static_cast<CAreaNode *>(area)->Root, id))
            return static_cast<Event *>(event);
    return nullptr;
}

Event *CEventServer::FindEventInArea(int32_t id, int32_t area) const {
    CAreaNode *node = FindArea(area);
    return node ? static_cast<Event *>(ScopeTreeFind(&node->Root, id)) : nullptr;
}

// The level separates events that share an id in different scopes, where FindEvent would return
// whichever comes first.
Event *CEventServer::FindEventAtLevel(int32_t level, int32_t id) const {
    for (CNamedObject *area = Areas.GetHead(); area; area = area->next)
        if (CScenarioObject *event = ScopeTreeFindAtLevel(&static_cast<CAreaNode *>(area)->Root, level, id))
            return static_cast<Event *>(event);
    return nullptr;
}

bool CEventServer::EnableEvent(int32_t id, bool on) {
    Event *event = FindEvent(id);
    if (!event)
        return false;
    event->SetActive(on);
    return true;
}

bool CEventServer::ForceEvent(int32_t id, int32_t arg) {
    if (id == kAdvNone)
        arg = kAdvNone;
    // An unknown id clears any earlier forced event and returns before the other events are
    // touched.
    Forced = FindEvent(id);
    if (!Forced)
        return false;
    ForcedArg = arg;
    DisableOtherEvents(Forced->id, Area);
    return true;
}

bool CEventServer::DisableOtherEvents(int32_t exceptId, int32_t area) {
    // GetCurrentAreaId fills in area, which replaces the -1 for the lookup below.
    if (area == -1) {
        if (!World || !World->decMan || !World->decMan->GetCurrentAreaId(area))
            return false;
    }
    CAreaNode *node = FindArea(area);
    if (!node)
        return true;
    ScopeTreeRestart(&node->Root);
    while (CScenarioObject *object = ScopeTreeNext(&node->Root))
        if (object->id != exceptId)
            object->SetActive(false);
    return true;
}

void CEventServer::ResetAreaEvents(int32_t keptId, int32_t area) {
    for (CNamedObject *node = Areas.GetHead(); node; node = node->next) {
        // With area -1 no node is skipped; otherwise only the node with that id is walked.
        if (area != -1 && node->id != area)
            continue;
        CScopeGameNode &root = static_cast<CAreaNode *>(node)->Root;
        ScopeTreeRestart(&root);
        while (CScenarioObject *object = ScopeTreeNext(&root)) {
            if (keptId != kAdvNone && object->id == keptId)
                continue;
            auto *event = static_cast<Event *>(object);
            event->Count = 0;
            event->Status = kStatusIdle;
            event->Speaking = false;
            event->CommentQueued = false;
            event->Forced = false;
            // Status is idle again, so a focus left here would keep the event running alone ahead
            // of its neighbours.
            if (event == Current)
                Current = nullptr;
        }
    }
}

namespace {

// Folds a missing event and one of another kind into null, so the dialog calls below need a single
// test before forwarding.
Event *DialogOrNull(Event *event) {
    return event && event->IsDialog() ? event : nullptr;
}

} // namespace

bool CEventServer::ApplyDialogOp(int32_t id, int32_t area, int32_t op, int32_t entry, int32_t value) {
    Event *dialog = DialogOrNull(FindEventInArea(id, area));
    return dialog && dialog->ApplyOp(op, entry, value);
}

bool CEventServer::ApplyDialogOpAnyArea(int32_t id, int32_t op, int32_t entry, int32_t value) {
    Event *dialog = DialogOrNull(FindEvent(id));
    return dialog && dialog->ApplyOp(op, entry, value);
}

bool CEventServer::QueryDialog(int32_t id, int32_t area, int32_t code, int32_t entryId, int32_t &out) {
    Event *dialog = DialogOrNull(FindEventInArea(id, area));
    return dialog && dialog->Query(code, entryId, out);
}

bool CEventServer::QueryDialogAnyArea(int32_t id, int32_t code, int32_t entryId, int32_t &out) {
    Event *dialog = DialogOrNull(FindEvent(id));
    return dialog && dialog->Query(code, entryId, out);
}

bool CEventServer::AddSubDialog(int32_t level, int32_t dialogId, int32_t area, SubDial *entry) {
    CAreaNode *node = FindArea(area);
    if (!node || !entry)
        return false;
    // The cast comes before the kind check, which is sound because InsertEvent files only Event
    // objects in these trees.
    Event *dialog = DialogOrNull(static_cast<Event *>(ScopeTreeFindAtLevel(&node->Root, level, dialogId)));
    return dialog && dialog->AttachEntry(entry);
}

bool CEventServer::Save() {
    if (!SaveBeginObject() || !SaveWriteString("Class", "SrvEvt") ||
        !SaveWriteUInt("Quest", static_cast<uint32_t>(Quest)) ||
        !SaveWriteUInt("Chapt", static_cast<uint32_t>(Chapter)) ||
        !SaveWriteUInt("Area", static_cast<uint32_t>(Area)))
        return false;
    // Load pairs records with events by this order, areas as created and then tree order, so both
    // walks must stay the same.
    for (CNamedObject *area = Areas.GetHead(); area; area = area->next) {
        CScopeGameNode &root = static_cast<CAreaNode *>(area)->Root;
        ScopeTreeRestart(&root);
        while (CScenarioObject *object = ScopeTreeNext(&root))
            if (!static_cast<Event *>(object)->Save())
                return false;
    }
    return SaveEndObject();
}

bool CEventServer::Load() {
    CSaveReader *reader = SaveArchiveInfo.reader;
    if (!reader)
        return false;
    SaveValue value = 0;
    int32_t count = 0;
    if (!SaveReadKey("Area", "u", &value, count))
        return false;
    // Save wrote the area as unsigned, so an area of -1 went out as 4294967295; the cast turns it
    // back into -1.
    Area = static_cast<int32_t>(value);
    // The record holds no area: an id used in several areas is matched in the order Save wrote
    // the events, each registered event taking at most one saved record.
    std::unordered_set<const Event *> restored;
    // Restarts from the first area on each call and skips events already restored. If id 7 exists
    // in two areas, the first record with id 7 goes to the older area's event and the second to
    // the other; a third finds null and is passed over.
    auto nextWithId = [&](int32_t id) -> Event * {
        for (CNamedObject *area = Areas.GetHead(); area; area = area->next) {
            CScopeGameNode &root = static_cast<CAreaNode *>(area)->Root;
            ScopeTreeRestart(&root);
            while (CScenarioObject *object = ScopeTreeNext(&root))
                if (object->id == id && !restored.count(static_cast<Event *>(object)))
                    return static_cast<Event *>(object);
        }
        return nullptr;
    };
    CStr className;
    uint32_t id = 0;
    bool loaded = true;
    while (SaveNextObject(true, className, id)) {
        if (className.Text() && std::strcmp(className.Text(), "Event") == 0)
            if (Event *event = nextWithId(static_cast<int32_t>(id))) {
                restored.insert(event);
                // Load stands on the left so that it still runs after an earlier event has failed;
                // one failure makes the final result false but does not stop the others.
                loaded = event->Load() && loaded;
            }
        // Runs for unmatched records too, so that the reader leaves the block before the next one
        // is looked for.
        if (!SaveSkipBlock())
            return false;
    }
    return loaded;
}

// The parameter order is objects, clues, destinations, matching the defaults 0, 1 and 2; the
// fields are declared in another order.
void CEventServer::SetInventoryIds(int32_t objects, int32_t clues, int32_t destinations) {
    ObjectsInventory = objects;
    CluesInventory = clues;
    DestInventory = destinations;
}
