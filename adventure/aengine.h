#pragma once
// The adventure engine: the story's state while a game runs (side, quest, chapter, area), the
// embedded event server with its request queue, the chapter's dialog table and subtitle catalog,
// the voice line being said, and the notification lists the game task reads each frame to refresh
// the HUD. The game task creates one per game (or per replayed journal scene), sets the action
// flags and the clicked item, then calls Update once per frame. Main thread only.
#include "adventure/adv_request.h"
#include "adventure/events/event_server.h"
#include "adventure/linkers.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <memory>

class CAdvDecorSound;
class CAdvDoor;
class CAdvFX;
class CCombat;
class CCombatGroup;
class CCatalog;
class CDialInfos;
class CAreaNode;
class CLevelWorld;
class CSndBank;
class CSndStream;
class Perso;

// The scope levels of the scenario objects.
enum : int32_t { kScopeGame = 0, kScopeQuest = 1, kScopeChapter = 2, kScopeCount = 3 };

class CAEngine {
public:
    // Folders end with a backslash. The game sound bank is made only when a sound driver is open.
    CAEngine(CLevelWorld *world, const char *dialogFolder, const char *subtitleFolder,
             const char *voiceFolder, const char *soundFolder, bool subtitlesOn, int32_t voiceVolume);
    CAEngine(const CAEngine &) = delete;
    CAEngine &operator=(const CAEngine &) = delete;
    virtual ~CAEngine();

    // One frame: the event test, the queued requests, then the world update. Returns the world's
    // result (-1 failure, 1 the player changed area), 2 when the event server ends the frame, and
    // 0 when a forced scene has just ended.
    int32_t Update();

    // The game clock: a pause freezes the time elapsed so far, which the next update counts once.
    // The voice of the current line is the game's time too: it waits paused in its channel while
    // the clock is held and speaks its rest when it runs again.
    void PauseClock();
    void ResumeClock();
    // Another engine is to speak while this one is held (the journal's replay over the game): the
    // held voice leaves the voice channel to it, and comes back, still waiting, once the other has
    // done; whatever the other left in the channel then goes.
    void SetVoiceAside();
    void TakeVoiceBack();

    bool SetInventoryIds(int32_t objects, int32_t clues, int32_t destinations);
    int32_t GetPlayerId() const;
    bool SendEvent(int32_t automatonEvent, int32_t entityId);
    bool SendEventToPlayer(int32_t automatonEvent);
    // The code of a named automaton event (letter case ignored); -1 when unknown.
    int32_t GetEventId(const char *name) const;
    // False when the entity does not exist.
    bool SendEventByName(const char *name, int32_t entityId);
    bool SetTrackerTarget(int32_t entityId);

    // Accessories: plain objects a script loads, filed by scope (0 game, 1 quest, 2 chapter; any
    // other scope is refused). The object is created without a position box.
    bool LoadAccessory(int32_t scope, int32_t objectId, bool active);
    bool UnloadAccessory(int32_t scope, int32_t objectId);
    // A free-floating effect filed by scope.
    bool LoadFloatFX(int32_t scope, int32_t effectId);

    // Queues a journal entry with its scene record in JournalEntries.
    void AddJournalInfo(int32_t textBlock, int32_t eventId, int32_t subEventId, bool fight, bool counter);
    // Hands the encyclopaedia card to the game task at once (DocCards), without the queue.
    void EnableDocCard(int32_t card);

    // Voice lines and subtitles.
    void StartVoiceLine();
    void EndVoiceLine(bool forced);
    // Queues a white, timed line: it starts, and TimedLine takes it, in the next update.
    void PlayComment(int32_t line);
    // The game's own request for a dialog line of the open chapter: white, and held as the current
    // line until it is over, so that a caller can wait for VoiceLine to be none again.
    void QueueDialogLine(int32_t line);
    // False when no line is shown or no catalog is open; otherwise the line's text (or a
    // placeholder naming the missing number) and its colour.
    bool GetSubtitle(CWStr &text, uint32_t &colour) const;
    // The script's own stream. Streaming is off in this engine (no stream channels), so these
    // succeed without effect, as the sound front end specifies for streaming off.
    bool PlayScriptStream(const char *name, int32_t volume);
    bool StopScriptStream(bool fade);
    bool SetScriptStreamVolume(int32_t volume, bool fade);
    bool ResetScriptStreamVolume(bool fade);
    bool GetScriptStreamVolume(int32_t &volume) const;
    bool DeleteScriptStream();
    // Whether the script stream (channel 1) plays: the STREAMING value.
    bool ScriptStreamPlaying() const;
    // Whether the voice of the current line (channel 0) plays; CutVoice stops and deletes it.
    static bool VoicePlaying();
    static void CutVoice();
    // Whether the current line is still being said: while its voice plays, or, for a line without
    // a voice that plays, for as long as a line without voice is shown. A forced scene waits on
    // it before its next line.
    bool LineGoesOn() const;

    // Characters' scenario states, found by character id in any area (first area node first).
    // Every operation answers false (or 0) when the character has no state.
    Perso *FindPerso(int32_t characterId) const;
    // The state of the world's player character, in any area; null when none.
    Perso *FindPlayerPerso() const;
    // Files a new state in the area's tree under the current quest and chapter; false when the
    // insertion fails. In the current area the entity is created and set up at once; an entity
    // that cannot be created is tried again at the next area entry.
    bool LoadCharacter(int32_t scope, int32_t characterId, int32_t box, int32_t area, int32_t leftObject,
                       int32_t rightObject, bool active, bool visible, bool collideDecor);
    // Deletes the state with its entity, held objects and effects.
    bool UnloadCharacter(int32_t characterId);
    bool ShowCharacter(int32_t characterId);
    bool HideCharacter(int32_t characterId);
    bool EnableCharacter(int32_t characterId);
    bool DisableCharacter(int32_t characterId);
    bool IsCharacterActive(int32_t characterId) const;
    bool TakeLeft(int32_t characterId, int32_t objectId);
    bool DropLeft(int32_t characterId);
    bool TakeRight(int32_t characterId, int32_t objectId);
    bool DropRight(int32_t characterId);
    bool PutOnHead(int32_t characterId, int32_t objectId);
    bool TakeOffHead(int32_t characterId);
    bool SetAATarget(int32_t characterId, int32_t targetId);
    bool SetCharacterCollideDecor(int32_t characterId, bool on);
    bool SetCharacterCollideObjects(int32_t characterId, bool on);
    bool DisableObjectCollision(int32_t characterId);
    bool SetCharacterCollideBox(int32_t characterId, bool on);
    // Dead in the automaton state its entity is in now, when it has one.
    bool KillCharacter(int32_t characterId);
    // True also when the character has no entity to turn.
    bool IsCharacterTurned(int32_t characterId) const;
    // Puts the entity on the target entity's frame at once; the state is not touched.
    bool MoveToObject(int32_t characterId, int32_t targetId);
    bool MoveToBox(int32_t characterId, int32_t boxId);
    // The character's own effect, loaded on its entity when it has one.
    bool LoadCharacterFX(int32_t effectId, int32_t characterId);
    // Effects bound to a named frame of the character.
    bool LoadLinkedFX(int32_t effectId, int32_t characterId, const char *frame, bool start);
    // A free effect becomes bound to the character's frame.
    bool LinkFX(int32_t effectId, int32_t characterId, const char *frame);
    // A bound effect becomes free again, in the scope it was bound with.
    bool UnlinkFX(int32_t effectId, int32_t characterId);
    // Makes the character the player and refills the HUD pages quietly from its inventories.
    bool SetPlayer(int32_t characterId);

    // Inventories of a character; false when the character or the inventory is missing.
    bool PutInInventory(int32_t characterId, int32_t inventoryId, int32_t objectId);
    bool RemoveFromInventory(int32_t characterId, int32_t inventoryId, int32_t objectId);
    bool AddInventory(int32_t characterId, int32_t inventoryId);
    // Tells the HUD to clear that inventory's page (kind 15, command 5).
    bool DeleteInventory(int32_t characterId, int32_t inventoryId);
    bool HasInventory(int32_t characterId, int32_t inventoryId) const;
    bool HasObject(int32_t characterId, int32_t inventoryId, int32_t objectId) const;
    int32_t GetInventoryCount(int32_t characterId, int32_t inventoryId) const;
    // The object at position n + 1 (n = -1: the first); -1 past the end, 0 without the inventory.
    int32_t GetInventoryItem(int32_t characterId, int32_t inventoryId, int32_t n) const;
    // The player's inventories, with their notifications for the HUD.
    bool PutInPlayerInventory(int32_t inventoryId, int32_t objectId, bool quiet);
    bool RemoveFromPlayerInventory(int32_t inventoryId, int32_t objectId);
    // One kind-3 notification per object of the player's destinations inventory: 5 when the
    // object's virtual trigger is active, 1 otherwise.
    void RefreshItemStates();

    // Doors, placed effects, scenario sounds and decor switches of an area, kept in the linkers and
    // carried out at once when the area is current. Objects made here belong to the scope given
    // and are filed under the current quest and chapter; every method answers false when its
    // object is missing or cannot be filed.
    bool LockDoor(int32_t scope, int32_t doorId, int32_t area, bool lock);
    bool OpenDoor(int32_t scope, int32_t doorId, int32_t area, bool atOnce);
    bool CloseDoor(int32_t scope, int32_t doorId, int32_t area, bool atOnce);
    // From the first door object of the area's tree (game level first); false without one.
    bool IsDoorLocked(int32_t doorId, int32_t area) const;
    bool LoadFXAtBox(int32_t scope, int32_t effectId, int32_t boxId, int32_t area, bool active);
    bool UnloadFX(int32_t effectId);
    // Placed effects first; otherwise the characters' own and frame-bound effects (starting: of
    // any area; stopping: of the current area only; pausing and resuming: the effect directly).
    bool StartFX(int32_t effectId);
    bool StopFX(int32_t effectId);
    bool PauseFX(int32_t effectId);
    bool ResumeFX(int32_t effectId);
    bool IsFXPaused(int32_t effectId) const;
    bool IsFXDone(int32_t effectId) const;
    // Scenario sounds: 2D ones per scope with a voice from their creation; 3D ones per area at a
    // position box, with a voice while their area is current.
    bool LoadSound2D(int32_t scope, const char *name, int32_t voiceId);
    bool LoadSound3D(int32_t scope, const char *name, int32_t voiceId, int32_t boxId, int32_t area);
    // A 3D sound of that id (any area) before the first 2D one (game, quest, chapter).
    bool UnloadSound(int32_t voiceId);
    bool PlaySound(int32_t voiceId, int32_t volume, bool loop);
    bool StopSound(int32_t voiceId);
    // The decor switches: the link of (element, area) is made on first use, then switched.
    bool SetCollisionLinkActive(int32_t scope, int32_t objectId, int32_t area, bool active);
    bool SetObjectDecorLinkActive(int32_t scope, int32_t objectId, int32_t area, bool active);
    bool SetDecorSoundLinkActive(int32_t scope, int32_t soundId, int32_t area, bool active);
    bool SetExitZILinkActive(int32_t scope, int32_t triggerId, int32_t area, bool active);
    bool SetExitModLinkActive(int32_t scope, int32_t triggerId, int32_t area, bool active);
    bool SetExitTelLinkActive(int32_t scope, int32_t triggerId, int32_t area, bool active);
    bool SetExitLandLinkActive(int32_t scope, int32_t triggerId, int32_t area, bool active);
    // On entering an area, in this order. The placed effects of the old area are unloaded, or
    // follow the player when the entity manager has them in the new area, and those of the new
    // area are loaded at their boxes; the 3D sounds of the old area lose their voices and those of
    // the new one get theirs; then the decor switches and doors of the new area are applied
    // (collision objects, the four exit kinds, doors, decor objects, decor sounds).
    void MovePlacedFX(int32_t oldArea, int32_t newArea);
    void MoveDecorSoundVoices(int32_t oldArea, int32_t newArea);
    void ApplyDecorLinks(int32_t area);
    // The sound bank of a scope (null without one).
    CSndBank *ScopeBank(int32_t scope) const;

    // Quests, chapters and areas. SetQuest closes the previous quest, loads the quest's landscape
    // and, with the player, enters area 112 with the player and the two companions and their
    // events; false, the quest left closed, when the landscape or that area cannot be entered.
    bool SetQuest(int32_t quest, bool paladin, bool withPlayer);
    // Opens the chapter's subtitle catalog and dialog table; one that does not load is reported
    // and the chapter opens without it.
    void OpenChapter(int32_t chapter);
    // Delete the objects of the chapter (or the quest, with its chapters).
    void CloseChapter();
    void CloseQuest();
    // False, nothing changed, when the world refuses the area.
    bool SetArea(int32_t area);
    // Follows the change of area the world has just made: characters leave or follow, the new
    // area's characters and links are applied, the interlude's arrival and return are finished.
    void EnterArea();
    // The decor manager's current area, 0 when there is none.
    int32_t GetCurrentArea() const;
    // Files the character's state under another area; false without a state.
    bool MovePerso(int32_t characterId, int32_t area);

    // Fights. AddCombat takes over the combatant list (CCombatant, the player's place first) and
    // AddCombatGroup the entry list (CCombatEntry); both file the object under the area and answer
    // false, the list left with the caller, when it cannot be filed. Camera none keeps the camera.
    bool AddCombat(int32_t scope, int32_t combatId, int32_t area, CObjList &combatants, int32_t camera,
                   int32_t cameraTarget);
    bool AddCombatGroup(int32_t scope, int32_t groupId, int32_t area, CObjList &entries);
    // Arms the combat of the group's entry (combat none: the first entry), which begins two updates
    // later; false when the group is missing.
    bool StartFight(int32_t groupId, int32_t combatId, bool keepEvent);
    // Done and the number of ends; false for an unknown combat.
    bool GetCombatState(int32_t combatId, int32_t &count) const;
    bool GetGroupCombatDone(int32_t groupId, int32_t combatId) const;
    bool IsFightRunning(int32_t combatId) const;
    bool GetCurrentCombatId(int32_t &combatId) const;

    // The "Adv" section of a save archive. Save writes it whole (false when a record cannot be
    // written). Restore runs on a loaded chapter whose scripts have made their objects again: it
    // checks the whole section first and changes nothing when anything is missing or malformed
    // (false), then puts back the state of the objects that exist. RestoreAreaState, after the
    // world's restore, applies the current area's characters and their effects to the world.
    bool Save();
    bool Restore();
    bool RestoreAreaState();

    // "Q03C12_p" + extension: the file name of a chapter's table or catalog for the side.
    CStr ChapterFileName(const char *extension) const;

    CStr DialogFolder;
    CStr SubtitleFolder;
    CStr VoiceFolder;
    CLevelWorld *World; // not owned
    CEventServer EventServer;
    CObjList PLinker;                  // CAreaNode holding Perso
    CObjList Accessories[kScopeCount]; // id nodes
    CObjList FloatFX[kScopeCount];     // id nodes
    CLinker Combats;                   // CCombat
    CLinker Groups;                    // CCombatGroup
    std::unique_ptr<CSndBank> GameBank;
    std::unique_ptr<CSndBank> QuestBank;
    std::unique_ptr<CSndBank> ChapterBank;
    CLinker CoLinker;               // LinkColliObj
    CLinker FXLinker;               // CAdvFX
    CLinker DLinker;                // CAdvDoor
    CLinker EZILinker;              // LinkExitZI
    CLinker EMoLinker;              // LinkExitMod
    CLinker ELaLinker;              // LinkExitLand
    CLinker ETeLinker;              // LinkExitTel
    CLinker SDLinker;               // LinkDecSnd
    CLinker ODLinker;               // LinkObjDec
    CLinker DecorSounds;            // 3D CAdvDecorSound
    CObjList Sounds2D[kScopeCount]; // 2D CAdvDecorSound
    int32_t OfferedGroup = kAdvNone;
    int32_t FightEvent = kAdvNone;
    CCombatGroup *PendingGroup = nullptr; // owned by Groups
    CCombat *CurrentCombat = nullptr;     // owned by Combats
    bool AttackClicked = false;
    int32_t BeginCountdown = 0;
    int32_t BeginArg = 0;
    // The combat was armed during this update: its countdown starts with the next one.
    bool ArmedThisUpdate = false;
    double ExtraTime = 0.0; // seconds; the frozen elapsed time while paused
    double LastTime = 0.0;
    bool Paused = false;
    // The line's voice the pause holds: in channel 0, or aside (owned here) while another engine
    // speaks.
    CSndStream *HeldVoice = nullptr;
    bool VoiceAside = false;
    // Notification lists, spliced out and emptied by the game task after each update.
    CObjList ItemsAdded;
    CObjList ItemsRemoved;
    CObjList ItemStates;
    CObjList HudCommands;
    CObjList DocCards;
    CObjList JournalEntries;
    bool Action1 = false;
    bool Action2 = false;
    int32_t ClickedObject = -1;
    int32_t ClickedInventory = -1;
    int32_t Quest = kAdvNone;
    int32_t Chapter = kAdvNone;
    int32_t Area = kAdvNone;
    int32_t InterludeReturnArea = kAdvNone;
    bool Paladin = false;
    std::unique_ptr<CCatalog> Subtitles;
    bool SubtitlesOn;
    int32_t VoiceVolume;
    int32_t VoiceLine = kAdvNone;
    uint32_t VoiceColour = 0xFFFFFF;
    int32_t InterludeMarker = kAdvNone;
    int32_t InterludeEvent = kAdvNone;
    int32_t InterludeLine = kAdvNone;
    int32_t InterludeBox = kAdvNone;
    bool InterludeArriving = false;
    bool InterludeReturning = false;
    bool InterludeSuccess = false;
    int32_t TimedLine = kAdvNone;
    double LineTime = 0.0;
    bool LineWithoutVoice = false;
    // Seconds the current line has been shown, timed or not.
    double LineShownTime = 0.0;
    std::unique_ptr<CDialInfos> DialogTable;
    bool HudContinue = false;
    bool HudDialogue = false;
    bool HudShowTarget = false;
    bool HudPageZero = false;
    int32_t HudTarget = kAdvNone;
    int32_t CluesInventory = 1;
    int32_t ObjectsInventory = 0;
    int32_t DestinationsInventory = 2;
    CStr SoundFolder;
    bool AutosaveWanted = false;
    bool SceneEnded = false;
    bool SceneEnding = false;
    int32_t SceneEndFrames = 0;
    bool EventBusy = false;
    // The player's own character went with its scope: the game clears the bar's item pages and
    // resets it.
    bool PlayerRemoved = false;

protected:
    // The event server's pass for this frame; virtual so that a test can stand in for the events.
    virtual int32_t OfferEvents(float seconds);

private:
    double FrameElapsed(double now) const;
    // The pause's side of the line's voice: a voice that plays is paused where it is; a held one
    // plays on, or goes with its line.
    void HoldVoice();
    void ReleaseVoice();
    void DropHeldVoice();
    bool HoldsVoice() const;
    // Takes every queued request from the head; in a forced scene only the line and character
    // requests act.
    void HandleRequests(bool forcedScene);
    // Carries out one request; true when it was moved into a notification list.
    bool HandleRequest(CAdvRequest *request);
    void StartInterlude(const CAdvRequest &request);
    void EndInterlude(const CAdvRequest &request);
    void QueueRequest(CAdvRequest *request);
    // The player's state when it stands in the decor manager's current area.
    Perso *PlayerPersoInCurrentArea() const;
    // Closing a quest or a chapter: the scope's objects go, linker by linker, in a fixed order.
    void CloseScope(int32_t scope);
    // The characters' area node, created when missing.
    CAreaNode *FindOrAddPersoArea(int32_t area);
    // The door object of (scope, door) in the area, made unlocked and closed when missing.
    CAdvDoor *FindOrAddDoor(int32_t scope, int32_t doorId, int32_t area);
    // The link of (element, area), made by the factory and filed when missing, then switched.
    template <class Link>
    bool SetLinkActive(CLinker &linker, int32_t scope, int32_t id, int32_t area, bool active);
    CAdvFX *FindPlacedFX(int32_t effectId) const;
    // The fight steps of the frame.
    void TakeOfferedFight();
    // A click on an item while a group is pending; true when it chose an entry.
    bool ChooseClickedEntry(int32_t objectId);
    void ChooseEntry(const CNamedObject &entry, bool started);
    // Marks usable (5) or normal (1) the group's entry objects the player holds.
    void MarkEntryItems(int32_t state);
    void StepCombat();
    void EndCombat();
    CAdvDecorSound *FindSound(int32_t voiceId) const;
    // The decor switches are dropped before the sounds, and the sounds before their banks.
    void DeleteLinkedObjects();
};
