/*
 * Sets up and tears down the adventure engine and provides its basic services: the pausable clock,
 * events sent to entities, accessories and floating effects filed by scope, and journal and card
 * notifications. Entity work goes through the world's entity manager, and the calls check for a
 * missing world or manager before using it. Journal entries and cards go straight into their
 * notification lists, while QueueRequest puts a request in the event server's queue. The inventory
 * ids exist both here and in the event server and must change together.
 */
#include "adventure/aengine.h"

#include "adventure/combat.h"
#include "adventure/dial_infos.h"
#include "docdb/bj_info.h"
#include "entities/auto_events.h"
#include "entities/objman.h"
#include "framework/catalog.h"
#include "framework/clock.h"
#include "geometry/frame.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <cstdio>

namespace {

bool IsScope(int32_t scope) {
    return scope >= kScopeGame && scope < kScopeCount;
}

// The combat group of the area whose entries hold the combat (any group with entries when the
// combat is none), in tree order; null when there is none.
CCombatGroup *FindFightGroup(const CLinker &groups, int32_t area, int32_t combat) {
    CAreaNode *node = groups.FindArea(area);
    if (!node)
        return nullptr;
    // The tree keeps the walk's position itself, and the return below can leave it halfway, so
    // each search has to rewind first.
    ScopeTreeRestart(&node->Root);
    while (CScenarioObject *object = ScopeTreeNext(&node->Root)) {
        // The cast is unchecked: the linker passed in must hold nothing but combat groups.
        auto *group = static_cast<CCombatGroup *>(object);
        for (CNamedObject *entry = group->Entries.GetHead(); entry; entry = entry->next)
            if (combat == kAdvNone || entry->key == combat)
                return group;
    }
    return nullptr;
}

} // namespace

CAEngine::CAEngine(CLevelWorld *world, const char *dialogFolder, const char *subtitleFolder,
                   const char *voiceFolder, const char *soundFolder, bool subtitlesOn, int32_t voiceVolume)
    : DialogFolder(dialogFolder), SubtitleFolder(subtitleFolder), VoiceFolder(voiceFolder), World(world),
      EventServer(world), SubtitlesOn(subtitlesOn), VoiceVolume(voiceVolume), SoundFolder(soundFolder) {
    EventServer.SetInventoryIds(ObjectsInventory, CluesInventory, DestinationsInventory);
    LastTime = GetClockSeconds();
    if (SoundIsOpen)
        GameBank = std::make_unique<CSndBank>(soundFolder, nullptr);
}

CAEngine::~CAEngine() {
    // The voice and the script stream end first, then the chapter closes before its quest, and
    // what belongs to the game scope goes last.
    EndVoiceLine(true);
    // A held voice that no forced end took (an untimed line's) has no one left to play it.
    DropHeldVoice();
    DeleteScriptStream();
    CloseChapter();
    CloseQuest();
    ObjMan *objMan = World ? World->objMan : nullptr;
    if (objMan) {
        for (CNamedObject *node = Accessories[kScopeGame].GetHead(); node; node = node->next)
            objMan->RemoveEntity(kListObjects, node->id);
        for (CNamedObject *node = FloatFX[kScopeGame].GetHead(); node; node = node->next)
            objMan->UnloadFX(node->id);
    }
    DeleteLinkedObjects();
    // The bank outlives the linked objects because a sound's destructor takes its voice off the
    // bank's list.
    GameBank.reset();
    Subtitles.reset();
    DialogTable.reset();
}

void CAEngine::PauseClock() {
    // A second pause would measure again and overwrite the frozen time with a longer one.
    if (Paused)
        return;
    ExtraTime = GetClockSeconds() - LastTime;
    Paused = true;
    HoldVoice();
}

void CAEngine::ResumeClock() {
    if (!Paused)
        return;
    // Restarting the measure here leaves out the time spent paused; the part before the pause is
    // still in ExtraTime.
    LastTime = GetClockSeconds();
    Paused = false;
    ReleaseVoice();
}

// With LastTime 10.0, a pause at 10.5 freezes 0.5. After a resume at 20.0, a call at 20.25 gives
// 0.25 + 0.5 = 0.75 seconds, so the 9.5 paused seconds do not count.
double CAEngine::FrameElapsed(double now) const {
    return Paused ? ExtraTime : (now - LastTime) + ExtraTime;
}

bool CAEngine::SetInventoryIds(int32_t objects, int32_t clues, int32_t destinations) {
    ObjectsInventory = objects;
    CluesInventory = clues;
    DestinationsInventory = destinations;
    EventServer.SetInventoryIds(objects, clues, destinations);
    return true;
}

int32_t CAEngine::GetPlayerId() const {
    return World ? World->GetPlayerId() : -1;
}

bool CAEngine::SendEvent(int32_t automatonEvent, int32_t entityId) {
    return World && World->objMan && World->objMan->PostEvent(automatonEvent, entityId);
}

bool CAEngine::SendEventToPlayer(int32_t automatonEvent) {
    // Entity id -1 stands for the player, as it does for GetFrame in AddJournalInfo.
    return SendEvent(automatonEvent, -1);
}

int32_t CAEngine::GetEventId(const char *name) const {
    if (!name || !World || !World->objMan || !World->objMan->eventNames)
        return -1;
    const CNamedObject *event = World->objMan->eventNames->FindByName(name, nullptr, true);
    return event ? event->id : -1;
}

bool CAEngine::SendEventByName(const char *name, int32_t entityId) {
    if (!World || !World->objMan || !World->objMan->FindEntityOrPlayer(entityId))
        return false;
    return SendEvent(GetEventId(name), entityId);
}

bool CAEngine::SetTrackerTarget(int32_t entityId) {
    return World && World->SetTrackerTarget(entityId);
}

bool CAEngine::LoadAccessory(int32_t scope, int32_t objectId, bool active) {
    if (!IsScope(scope) || !World || !World->objMan)
        return false;
    ObjMan &objMan = *World->objMan;
    // The object is created before it is filed, so a failed creation leaves no node in the scope's
    // list.
    if (!objMan.AddObject(objectId, -1, Area))
        return false;
    if (!active)
        objMan.SetActive(objectId, false);
    Accessories[scope].Insert(new CNamedObject(nullptr, objectId, 0));
    return true;
}

bool CAEngine::UnloadAccessory(int32_t scope, int32_t objectId) {
    if (!IsScope(scope))
        return false;
    // An object not filed under this scope is no error: the entity is removed all the same and the
    // answer is true.
    if (CNamedObject *node = Accessories[scope].FindById(objectId)) {
        Accessories[scope].Remove(node);
        delete node;
    }
    if (World && World->objMan)
        World->objMan->RemoveEntity(kListObjects, objectId);
    return true;
}

bool CAEngine::LoadFloatFX(int32_t scope, int32_t effectId) {
    if (!IsScope(scope) || !World || !World->objMan)
        return false;
    // Filed only once loaded, since the destructor unloads the game scope's effects from this
    // list.
    if (!World->objMan->LoadFXFloating(effectId))
        return false;
    FloatFX[scope].Insert(new CNamedObject(nullptr, effectId, 0));
    return true;
}

void CAEngine::AddJournalInfo(int32_t textBlock, int32_t eventId, int32_t subEventId, bool fight,
                              bool counter) {
    CFrame3D playerFrame;
    if (World && World->objMan)
        World->objMan->GetFrame(-1, playerFrame);
    // A fight entry without sub-event is written for the combat group that holds the fight: the
    // group becomes the event and the fight its sub-event. No such group, nothing is written.
    if (fight && subEventId == kAdvNone) {
        // For a fight, eventId comes in as the combat's id. If group 7 of the current area holds
        // combat 40, the arguments (40, none) become event 7, sub-event 40. An eventId of none
        // matches the first group that has entries.
        int32_t area = kAdvNone;
        if (World && World->decMan)
            World->decMan->GetCurrentAreaId(area);
        CCombatGroup *group = FindFightGroup(Groups, area, eventId);
        if (!group || group->id == kAdvNone)
            return;
        // The combat id must be saved as the sub-event before the group's id replaces it.
        subEventId = eventId;
        eventId = group->id;
    }
    auto record = std::make_unique<CBJInfo>(eventId, subEventId);
    record->playerId = GetPlayerId();
    record->characterId = kAdvNone;
    record->playerFrame = playerFrame;
    // No character is recorded, so its frame simply repeats the player's.
    record->characterFrame = playerFrame;
    record->fight = fight ? 1 : 0;
    record->ctr = counter ? 1 : 0;
    record->scenario = Paladin ? 1 : 0;
    record->quest = Quest;
    record->chapter = Chapter;
    // The record moves into the request, which owns it from here on; the local pointer is empty
    // afterwards.
    JournalEntries.Insert(new CAdvRequest(textBlock, std::move(record)));
}

void CAEngine::EnableDocCard(int32_t card) {
    DocCards.Insert(new CAdvRequest(ReqDocCard, card));
}

CStr CAEngine::ChapterFileName(const char *extension) const {
    CStr name;
    // Numbers are padded to at least two digits: quest 5, chapter 2 on the other side than
    // Paladin, with a null extension, gives "Q05C02_c".
    name.Format("Q%02uC%02u_%c%s", static_cast<uint32_t>(Quest), static_cast<uint32_t>(Chapter),
                Paladin ? 'p' : 'c', extension ? extension : "");
    return name;
}

// The request waits in the event server's queue until HandleRequests takes it from the head, so
// nothing has been carried out when this returns.
void CAEngine::QueueRequest(CAdvRequest *request) {
    EventServer.Requests.Insert(request);
}
