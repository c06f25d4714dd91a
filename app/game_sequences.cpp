// The three stretches of the game written into the game task rather than the scripts: the
// prologue of a new game, the final duel and the ending dialogue. Each set-up loads its characters
// and events into the adventure engine; each step runs once per frame until it answers true.
#include "app/game.h"
#include "app/game_callbacks.h"

#include "adventure/aengine.h"
#include "adventure/combat.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/evt_common.h"
#include "adventure/perso.h"
#include "entities/objman.h"
#include "ui/int_jeu.h"
#include "world/level_world.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int32_t kNone = kAdvNone;

// The player of the sequences and his counterpart (the guide, then the opponent).
constexpr int32_t kHero = 425;
constexpr int32_t kCounterpart = 424;

// Automaton events the sequences post.
constexpr int32_t kEventForward = 1;
constexpr int32_t kEventTalk = 13;
constexpr int32_t kEventDoorGesture = 19;
constexpr int32_t kEventFound = 22;
constexpr int32_t kEventDialogue = 29;

// ---- the prologue ----

constexpr int32_t kPrologueQuest = 20;
constexpr int32_t kPrologueChapter = 1;
constexpr int32_t kPrologueArea = 0;
constexpr int32_t kPrologueDialog = 14;
constexpr int32_t kPrologueCombat = 1;
constexpr int32_t kPrologueGroup = 1;
constexpr int32_t kPrologueDoor = 1;
constexpr int32_t kFirstVoiceOver = 22;
constexpr int32_t kLastVoiceOver = 27;
constexpr int32_t kGuideLine = 28;
constexpr int32_t kCelteChoiceLine = 29;
constexpr int32_t kPaladinChoiceLine = 30;
constexpr int32_t kFightOverLine = 40;
// The walks' targets and where a skipped opening leaves the player.
constexpr int32_t kFirstWalkBox = 13;
constexpr int32_t kSecondWalkBox = 15;
constexpr int32_t kSkipBox = 19;
constexpr int32_t kSkipCamera = 4;
// The opening ends at this step; a click from the first step up to it skips the rest.
constexpr int32_t kLastOpeningStep = 13;

struct PrologueCharacter {
    int32_t id;
    int32_t box;
    int32_t right;
    bool active;
    bool visible;
    bool collideDecor;
};

constexpr PrologueCharacter kPrologueCast[] = {
    {425, 11, kNone, true, true, true},    {424, 16, 1194, true, true, true},
    {427, 4, kNone, true, true, false},    {428, 3, kNone, true, true, false},
    {429, 5, kNone, true, true, false},    {572, 9, kNone, false, false, false},
    {573, 10, kNone, false, false, false}, {574, 6, kNone, false, false, false},
    {599, 17, kNone, false, false, false},
};

// Characters that the others walk through.
constexpr int32_t kNoObjectCollision[] = {572, 573, 574, 599};

// The text arguments of the registrations are all empty.
constexpr const char *kNoText = "";

// The prologue's explore events 5, 6 and 15-20: found at a zone of the decor with an object of
// the clues inventory.
struct ClueEvent {
    int32_t id;
    int32_t zone;
    int32_t trigger;
    int32_t orient;
    int32_t object;
    bool active;
    int32_t comment;
};

constexpr ClueEvent kClueEvents[] = {
    {5, 1, 572, 2, 88, true, 33},     {6, 2, 573, 2, 87, true, 33},     {15, 1, 572, 2, 88, false, 34},
    {16, 2, 573, 2, 87, false, 34},   {17, 1, 572, 2, 88, false, 36},   {18, 2, 573, 2, 87, false, 35},
    {19, 1, kNone, 0, 88, false, 38}, {20, 2, kNone, 0, 87, false, 37},
};

struct LinePair {
    int32_t player;
    int32_t npc;
};

// The entries of dialog 14: kind, id (an object for the subject and give kinds), give height, and
// the line pairs each one says.
struct DialogEntry {
    int32_t kind;
    int32_t id;
    int32_t height;
    std::initializer_list<LinePair> lines;
};

const DialogEntry kDialogEntries[] = {
    {kDialStand, 1, 0, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}}},
    {kDialFin, 1, 0, {{13, 14}}},
    {kDialRetour, 1, 0, {{15, 16}}},
    {kDialSujet, 87, 0, {{19, 21}}},
    {kDialSujet, 88, 0, {{19, 20}}},
    {kDialGive, 145, 2, {{17, 18}}},
    {kDialGive, 144, 2, {{17, 18}}},
};

// The dialog event's query codes for "this entry was chosen": the entry's kind + 1.
constexpr int32_t kQueryStand = 1;
constexpr int32_t kQuerySujet = 4;
constexpr int32_t kQueryGive = 5;

// ---- the final duel ----

constexpr int32_t kDuelChapter = 2;

struct DuelStep {
    int32_t character; // 0: start timer 0; -1: wait for it, then the end
    int32_t line;
};

constexpr DuelStep kStartTimer{0, 0};
constexpr DuelStep kWaitTimer{-1, 0};

constexpr DuelStep kCelteDuel[] = {
    {424, 1},  {425, 2},  {424, 3},  {425, 8},  {424, 9},  {425, 10},   {424, 11},
    {425, 12}, {424, 13}, {425, 14}, {424, 15}, {425, 16}, kStartTimer, kWaitTimer,
};
constexpr DuelStep kPaladinDuel[] = {
    {424, 1},  {425, 2},  {424, 3},  {425, 4},  {424, 5},  {425, 6},  {424, 7},  {425, 8},    {424, 9},
    {425, 10}, {424, 11}, {425, 12}, {424, 13}, {425, 17}, {424, 15}, {424, 16}, kStartTimer, kWaitTimer,
};

// How long the last words of the duel and of the ending stay before the end.
constexpr uint32_t kDuelEndMs = 3000;

// ---- the ending ----

constexpr int32_t kEndingQuest = 10;
constexpr int32_t kEndingChapter = 99;
constexpr uint32_t kEndingGapMs = 1000;
constexpr uint32_t kEndingLastGapMs = 2000;

struct EndingLines {
    int32_t count;
    int32_t lines[8];
};

constexpr EndingLines kEndings[] = {
    {6, {10, 11, 12, 13, 14, 9}},  {8, {24, 25, 26, 27, 28, 29, 30, 31}},
    {6, {18, 19, 20, 21, 22, 23}}, {4, {1, 2, 3, 4}},
    {4, {700, 15, 16, 17}},        {4, {5, 6, 7, 8}},
};
constexpr int32_t kEndingCount = static_cast<int32_t>(std::size(kEndings));

bool SpeaksLine(const CAEngine &engine) {
    return engine.VoiceLine != kNone;
}

// An event that fired at least once and is not playing its sequence now.
bool Triggered(const Event *event) {
    return event && event->Count > 0 && (event->Status == kStatusIdle || event->Status == kStatusDone);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The prologue

bool CGame::SetupPrologue() {
    // The prologue's whole world is this one area of quest 20: without it there is nothing to play.
    if (!engine->SetQuest(kPrologueQuest, false, false) || !engine->SetArea(kPrologueArea))
        return false;
    engine->OpenChapter(kPrologueChapter);

    // The prologue is played by its cast: one that cannot be made (its model has been warned
    // about) leaves nothing to play.
    for (const PrologueCharacter &c : kPrologueCast) {
        if (!engine->LoadCharacter(kScopeChapter, c.id, c.box, kPrologueArea, kNone, c.right, c.active,
                                   c.visible, c.collideDecor))
            return false;
        const Perso *perso = engine->FindPerso(c.id);
        if (!perso || (perso->IsCurrent() && !perso->HasEntity()))
            return false;
    }
    for (const int32_t c : kNoObjectCollision)
        engine->DisableObjectCollision(c);
    engine->SetAATarget(kCounterpart, 599);

    CEventServer &events = engine->EventServer;
    const int32_t scope = kScopeChapter;
    // Every event, the conversation and the door belong to the one area the prologue plays in:
    // filed under no area they would never be offered, and the door would never open.
    const int32_t area = kPrologueArea;
    // The picks of objects 145 and 144 from the two characters who hold them.
    const CEventGain pick1[] = {{145, 0}};
    events.RegisterPick(scope, 1, area, kNone, kNone, 130, 427, 2, 427, pick1, 1, 2, false, true, kNone,
                        kNoText, 0, kNone, kNone, kNone, false);
    const CEventGain pick2[] = {{144, 0}};
    events.RegisterPick(scope, 2, area, kNone, kNone, 130, 428, 2, 428, pick2, 1, 2, false, true, kNone,
                        kNoText, 0, kNone, kNone, kNone, false);
    events.RegisterExplore(scope, 3, area, kNone, kNone, 130, 427, 2, kNone, nullptr, 0, 2, true, true, 31,
                           kNoText, 0, kNone, kNone, kNone, true, 10);
    events.RegisterExplore(scope, 4, area, kNone, kNone, 130, 428, 2, kNone, nullptr, 0, 2, true, true, 32,
                           kNoText, 0, kNone, kNone, kNone, true, 10);
    events.RegisterExplore(scope, 7, area, kNone, kNone, 200, 429, 2, kNone, nullptr, 0, 2, true, true, 39,
                           kNoText, 0, kNone, kNone, kNone, false, 0);
    events.RegisterAction(scope, 21, area, kNone, kNone, 200, 429, 2, kNone, nullptr, false, true, kNone,
                          kNoText, 0, kNone, kNone, true, true);
    for (const ClueEvent &e : kClueEvents) {
        const CEventGain clue[] = {{e.object, 1}};
        events.RegisterExplore(scope, e.id, area, kNone, e.zone, kNone, e.trigger, e.orient, kNone, clue, 1,
                               2, e.active, true, e.comment, kNoText, 0, kNone, kNone, kNone, false, 0);
    }
    const CEventGain give8 = {145, 0};
    events.RegisterGive(scope, 8, area, kNone, kNone, 130, 424, 2, &give8, 2, true, false, kNone, kNoText, 0,
                        kNone, kNone, kNone, false);
    const CEventGain give9 = {144, 0};
    events.RegisterGive(scope, 9, area, kNone, kNone, 130, 424, 2, &give9, 2, true, false, kNone, kNoText, 0,
                        kNone, kNone, kNone, false);

    // The fight against 429, chosen from a group of one entry.
    CObjList combatants;
    combatants.Insert(new CCombatant(kHero, 7, kNone, kNone, kNone, "combat 29", false, "cb29", 100, world));
    combatants.Insert(new CCombatant(429, 5, kNone, kNone, kNone, "combat 29", false, "", 0, world));
    engine->AddCombat(scope, kPrologueCombat, area, combatants, 8, 574);
    CObjList entries;
    entries.Insert(new CCombatEntry(0, kPrologueCombat, kNone));
    engine->AddCombatGroup(scope, kPrologueGroup, area, entries);

    // The guide's conversation, switched on once the opening is over.
    events.RegisterDialog(scope, kPrologueDialog, area, kNone, kCounterpart, kNone, 200, kNone, 130,
                          kCounterpart, 0, 3, false);
    for (const DialogEntry &entry : kDialogEntries) {
        CObjList groups;
        for (const LinePair &pair : entry.lines)
            groups.Insert(new CTalkGroup(pair.player, pair.npc, {}));
        CSubDialValues values;
        values.Id = entry.id;
        values.Type = entry.kind;
        values.Height = entry.height;
        values.Volume = 0;
        SubDial *made = MakeSubDial(world, values, groups);
        if (made && !events.AddSubDialog(scope, kPrologueDialog, area, made))
            delete made;
    }

    engine->AddInventory(kHero, 0);
    engine->AddInventory(kHero, 1);
    world->SetPlayer(kHero);
    world->SetTrackerTarget(kHero);
    engine->SendEventToPlayer(kEventDialogue);
    world->CreateTimer(0);
    world->CreateTimer(1);

    prologueRunning = 1;
    firstArrival = secondArrival = eventsEnabled = 0;
    paladinSeen = paladinChosen = choiceLineQueued = choiceWait = 0;
    celteSeen = celteChosen = clue5Seen = clue6Seen = 0;
    object88Given = object87Given = event7Seen = fightRunning = 0;
    lastFightCount = 0;
    step = 0;
    nextLine = kFirstVoiceOver;
    currentLine = kNone;
    buttonsLocked = 1;
    clicked = 0;

    world->StartTimer(0);
    world->StartTimer(1);
    if (ObjMan *objMan = world->objMan) {
        objMan->Lock(-1, true);
        objMan->SetRandomAnim(kHero, false);
        objMan->SetRandomAnim(kCounterpart, false);
    }
    return true;
}

int32_t CGame::OnPrologueGoto() {
    if (step == 0 || step == 1)
        firstArrival = 1;
    else if (step == 4)
        step = 5;
    else
        secondArrival = 1;
    return 1;
}

namespace {

// The prologue's walks each end with a call back into the game.
void AddPrologueGoto(ObjMan &objMan, CGame *game) {
    auto *callback = new CPrologueGotoCallback("Goto", 0, 0, game, 0);
    if (!objMan.AddGotoCallback(callback, kHero))
        delete callback;
}

} // namespace

bool CGame::StepPrologue() {
    ObjMan &objMan = *world->objMan;
    CEventServer &events = engine->EventServer;
    if (prologueRunning) {
        buttonsLocked = 1;
        if (clicked && step > 0 && step < kLastOpeningStep) {
            // The opening is skipped: the player stands where the walk would have left him and the
            // guide's conversation opens.
            objMan.RemoveGotoCallback(0, kHero);
            objMan.PostEvent(kEventDialogue, kCounterpart);
            objMan.SetRandomAnim(kHero, true);
            objMan.SetRandomAnim(kCounterpart, true);
            objMan.Lock(kHero, false);
            prologueRunning = 0;
            events.EnableEvent(kPrologueDialog, true);
            buttonsLocked = 0;
            if (SpeaksLine(*engine))
                events.Requests.Insert(new CAdvRequest(ReqVoiceLine, kNone, 0, 0));
            objMan.StopGoto(kHero);
            objMan.MoveToBox(kHero, kSkipBox, true);
            objMan.SetAutomatonState(kHero, "pause");
            world->SelectCamera(kSkipCamera, -1, true);
            world->ReleaseCamera();
            return false;
        }
        // A click outside the walk is spent here: kept, it would skip the walk once it began.
        clicked = 0;

        // The voice-over: lines 22 to 27, one second apart.
        if (!SpeaksLine(*engine)) {
            if (currentLine != kNone) {
                world->StartTimer(1);
                currentLine = kNone;
            } else if (nextLine != kNone && world->GetTimerMs(1) > 1000) {
                world->StopTimer(1);
                engine->QueueDialogLine(nextLine);
                currentLine = nextLine;
                ++nextLine;
                if (nextLine > kLastVoiceOver)
                    nextLine = kNone;
            }
        }

        switch (step) {
        case 0:
            if (world->GetTimerMs(0) >= 3501) {
                AddPrologueGoto(objMan, this);
                objMan.GotoBox(kHero, kFirstWalkBox, 0, true);
                step = 1;
            }
            break;
        case 1:
            if (firstArrival && objMan.IsStandby(-1)) {
                objMan.PostEvent(kEventFound, -1);
                world->StartTimer(0);
                step = 2;
            }
            break;
        case 2:
            if (world->GetTimerMs(0) > 9500) {
                world->StopTimer(0);
                step = 3;
            }
            break;
        case 3:
            if (objMan.IsStandby(-1)) {
                AddPrologueGoto(objMan, this);
                objMan.GotoBox(kHero, kSecondWalkBox, 0, true);
                step = 4;
            }
            break;
        case 5:
            world->StartTimer(0);
            step = 6;
            break;
        case 6:
            if (world->GetTimerMs(0) > 3000 && objMan.IsStandby(-1)) {
                world->StopTimer(0);
                world->StartTimer(0);
                objMan.PostEvent(kEventDoorGesture, -1);
                step = 7;
            }
            break;
        case 7:
            if (world->GetTimerMs(0) >= 701) {
                world->StopTimer(0);
                engine->OpenDoor(kScopeChapter, kPrologueDoor, kPrologueArea, false);
                step = 8;
            }
            break;
        case 8:
            if (objMan.IsDoorOpen(kPrologueDoor)) {
                objMan.PostEvent(kEventForward, -1);
                world->StartTimer(0);
                step = 9;
            }
            break;
        case 9:
            if (world->GetTimerMs(0) < 2000) {
                // Through the door: keep walking forward.
                objMan.PostEvent(kEventForward, -1);
            } else if (objMan.IsStandby(-1)) {
                world->StopTimer(0);
                world->StartTimer(0);
                AddPrologueGoto(objMan, this);
                objMan.GotoEntity(kHero, kCounterpart, 0, true);
                world->StartTimer(0);
                step = 13;
            }
            break;
        case 13:
            if (secondArrival && currentLine == kNone && nextLine == kNone) {
                objMan.PostEvent(kEventDialogue, kCounterpart);
                step = 14;
            }
            break;
        case 14:
            if (objMan.IsStandby(kCounterpart)) {
                objMan.OrientToEntity(kCounterpart, kHero);
                step = 15;
            }
            break;
        case 15:
            if (!objMan.IsTurning(kCounterpart)) {
                engine->QueueDialogLine(kGuideLine);
                step = 16;
            }
            break;
        case 16:
            if (!SpeaksLine(*engine)) {
                objMan.SetRandomAnim(kHero, true);
                objMan.Lock(-1, false);
                prologueRunning = 0;
                events.EnableEvent(kPrologueDialog, true);
                buttonsLocked = 0;
            }
            break;
        default:
            // Step 4 waits for the walk's callback.
            break;
        }
        return false;
    }

    if (!fightRunning) {
        if (paladinChosen || celteChosen) {
            if (choiceWait && world->GetTimerMs(0) > 1500) {
                world->StopTimer(0);
                side = paladinChosen ? 1 : 0;
                engine->CloseChapter();
                return true;
            }
            if (choiceLineQueued) {
                if (!SpeaksLine(*engine) && !choiceWait) {
                    world->StartTimer(0);
                    choiceWait = 1;
                }
                return false;
            }
            if (world->GetTimerMs(0) > 2000) {
                world->HoldCamera();
                engine->QueueDialogLine(paladinChosen ? kPaladinChoiceLine : kCelteChoiceLine);
                world->SetTrackerTarget(paladinChosen ? 573 : 572);
                world->AimCamera(true);
                choiceLineQueued = 1;
                world->StopTimer(0);
                buttonsLocked = 1;
                ShowPointer(false);
                if (hud)
                    hud->HideAll(0);
            }
        } else {
            int32_t count = 0;
            auto chosen = [&](int32_t code, int32_t entry) {
                return events.QueryDialogAnyArea(kPrologueDialog, code, entry, count);
            };
            auto enable = [&](std::initializer_list<int32_t> ids, bool on) {
                for (const int32_t id : ids)
                    events.EnableEvent(id, on);
            };
            if (!eventsEnabled && chosen(kQueryStand, 1)) {
                enable({1, 2}, true);
                enable({3, 4, 5, 6, 15, 16}, false);
                enable({17, 18}, true);
                eventsEnabled = 1;
            }
            if (!paladinSeen && chosen(kQueryGive, 145)) {
                paladinChosen = paladinSeen = 1;
                events.EnableEvent(kPrologueDialog, false);
                world->StartTimer(0);
            }
            if (!celteSeen && chosen(kQueryGive, 144)) {
                celteChosen = celteSeen = 1;
                events.EnableEvent(kPrologueDialog, false);
                world->StartTimer(0);
            }
            if (!object88Given && chosen(kQuerySujet, 88)) {
                enable({5, 15, 17}, false);
                enable({19}, true);
                object88Given = 1;
            }
            if (!object87Given && chosen(kQuerySujet, 87)) {
                enable({6, 16, 18}, false);
                enable({20}, true);
                object87Given = 1;
            }
            if (!clue5Seen && Triggered(events.FindEvent(5))) {
                enable({6}, false);
                enable({16}, true);
                clue5Seen = 1;
            }
            if (!clue6Seen && Triggered(events.FindEvent(6))) {
                enable({5}, false);
                enable({15}, true);
                clue6Seen = 1;
            }
            if (!event7Seen && Triggered(events.FindEvent(7))) {
                enable({7}, false);
                enable({21}, true);
                event7Seen = 1;
            }
            const Event *challenge = events.FindEvent(21);
            if (challenge && static_cast<int32_t>(challenge->Count) != lastFightCount &&
                !SpeaksLine(*engine)) {
                lastFightCount = static_cast<int32_t>(challenge->Count);
                events.EnableEvent(21, false);
                engine->StartFight(kPrologueGroup, kPrologueCombat, false);
                fightRunning = 1;
            }
        }
    } else {
        int32_t count = 0;
        if (engine->GetCombatState(kPrologueCombat, count)) {
            events.EnableEvent(21, true);
            fightRunning = 0;
            engine->QueueDialogLine(kFightOverLine);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The final duel and the ending: the two characters face each other and talk.

namespace {

// Quest, area and chapter, the two characters in the middle of the area, locked, in conversation.
void StageTwoCharacters(CAEngine &engine, CLevelWorld &world, int32_t questNumber, bool paladin,
                        int32_t chapterNumber) {
    engine.SetQuest(questNumber, paladin, false);
    engine.SetArea(0);
    engine.OpenChapter(chapterNumber);
    engine.LoadCharacter(kScopeChapter, kHero, 1, 0, kNone, kNone, true, true, true);
    engine.LoadCharacter(kScopeChapter, kCounterpart, 2, 0, kNone, kNone, true, true, true);
    world.SetPlayer(kHero);
    world.SetTrackerTarget(kHero);
    if (world.objMan)
        world.objMan->Lock(-1, true);
    engine.SendEventToPlayer(kEventDialogue);
    engine.SendEvent(kEventDialogue, kCounterpart);
    world.CreateTimer(0);
}

} // namespace

bool CGame::SetupFinalDuel() {
    StageTwoCharacters(*engine, *world, kPrologueQuest, side == 1, kDuelChapter);
    step = 0;
    ShowPointer(false);
    if (hud)
        hud->HideAll(0);
    state = kGameFinalDuel;
    buttonsLocked = 1;
    clicked = 0;
    return true;
}

bool CGame::StepFinalDuel() {
    if (clicked)
        return true;
    buttonsLocked = 1;
    if (SpeaksLine(*engine))
        return false;
    const DuelStep *steps = side == 1 ? kPaladinDuel : kCelteDuel;
    const int32_t count = side == 1 ? static_cast<int32_t>(std::size(kPaladinDuel))
                                    : static_cast<int32_t>(std::size(kCelteDuel));
    if (step < 0 || step >= count)
        return true;
    const DuelStep &now = steps[step];
    if (now.character > 0) {
        engine->SendEvent(kEventTalk, now.character);
        engine->QueueDialogLine(now.line);
        ++step;
    } else if (now.character == 0) {
        world->StartTimer(0);
        ++step;
    } else if (world->GetTimerMs(0) > kDuelEndMs) {
        world->StopTimer(0);
        return true;
    }
    return false;
}

bool CGame::SetupEnding() {
    // The variant comes from the script's data: one outside the table would read past it.
    endingVariant = std::clamp(endingVariant, 0, kEndingCount - 1);
    StageTwoCharacters(*engine, *world, kEndingQuest, false, kEndingChapter);
    step = 0;
    endingWaiting = 0;
    endingLastLineSaid = 0;
    subState = 1;
    drawMode = 0;
    ShowPointer(false);
    if (hud)
        hud->HideAll(0);
    buttonsLocked = 1;
    clicked = 0;
    return true;
}

bool CGame::StepEnding() {
    if (clicked)
        return true;
    buttonsLocked = 1;
    if (endingWaiting) {
        if (world->GetTimerMs(0) < kEndingGapMs)
            return false;
        if (endingLastLineSaid) {
            if (world->GetTimerMs(0) < kEndingLastGapMs)
                return false;
            world->StopTimer(0);
            return true;
        }
        world->StopTimer(0);
        endingWaiting = 0;
    }
    const EndingLines &ending = kEndings[std::clamp(endingVariant, 0, kEndingCount - 1)];
    // Past the table's lines (a step the sequence never reaches on its own) nothing more is said.
    const int32_t k = std::min(step / 2, ending.count - 1);
    switch (step % 4) {
    case 0:
        world->objMan->PostEvent(kEventTalk, -1);
        engine->QueueDialogLine(ending.lines[k]);
        ++step;
        break;
    case 1:
        if (!SpeaksLine(*engine)) {
            world->StartTimer(0);
            endingWaiting = 1;
            ++step;
        }
        break;
    case 2:
        world->objMan->PostEvent(kEventTalk, kCounterpart);
        engine->QueueDialogLine(ending.lines[k]);
        ++step;
        break;
    default:
        if (!SpeaksLine(*engine)) {
            world->StartTimer(0);
            ++step;
            endingWaiting = 1;
            if (step / 2 == ending.count)
                endingLastLineSaid = 1;
        }
        break;
    }
    return false;
}
