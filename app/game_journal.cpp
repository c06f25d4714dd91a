// The journal over the paused game, and the replay of one of its scenes: a second world, engine
// and interpreter of their own, built from the scene record, drawn inside the journal's picture
// while the main game stays paused and untouched underneath.
#include "adventure/aengine.h"
#include "app/app_settings.h"
#include "app/game.h"
#include "app/languages.h"
#include "docdb/int_base_jeu.h"
#include "entities/objman.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "narrative/interp.h"
#include "ui/int_jeu.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <string>

namespace {

std::string FolderOf(AppFolder folder) {
    CStr path;
    MakeFolderPath(AppFolders[folder].Text(), path);
    return path.Text();
}

void CopyScene(const CBJInfo &from, CBJInfo &to) {
    to.id = from.id;
    to.key = from.key;
    to.playerId = from.playerId;
    to.characterId = from.characterId;
    to.playerFrame = from.playerFrame;
    to.characterFrame = from.characterFrame;
    to.fight = from.fight;
    to.ctr = from.ctr;
    to.scenario = from.scenario;
    to.quest = from.quest;
    to.chapter = from.chapter;
    to.playerName = from.playerName;
    to.characterName = from.characterName;
    to.target = from.target;
    to.area = from.area;
    to.module = from.module;
    to.characterDead = from.characterDead;
}

} // namespace

void CGame::OpenJournal() {
    if (!journal)
        return;
    Hold(GameHolder::Journal);
    if (hud)
        hud->Suspend();
    hidden = 1;
    journal->Show();
    state = kGameJournal;
}

void CGame::CloseJournal() {
    if (!journal)
        return;
    journal->Hide();
    if (hud)
        hud->Resume();
    hidden = 0;
    LetGo(GameHolder::Journal);
    state = kGamePlay;
}

bool CGame::StartSceneReplay(const CBJInfo &record) {
    Hold(GameHolder::Replay);
    drawMode = 1;
    state = kGameReplay;
    // The scene's lines speak in the voice channel while the game's own line waits for the book to
    // close.
    if (engine)
        engine->SetVoiceAside();

    const std::string scenario = FolderOf(kFolderScenario);
    replayWorld = new CLevelWorld(FolderOf(kFolderScriptDecor).c_str(), FolderOf(kFolderModulesDecor).c_str(),
                                  FolderOf(kFolderObjets).c_str(), FolderOf(kFolderWarps).c_str(),
                                  FolderOf(kFolderSound).c_str(), ScriptAutomateFile.Text(), 0, 0, 0);
    CStr voices, catalogs;
    GetVoicesPath(voices);
    GetCatalogsPath(catalogs);
    replayEngine = new CAEngine(replayWorld, scenario.c_str(), catalogs.Text(), voices.Text(),
                                FolderOf(kFolderSound).c_str(), true, voicesVolume);
    replayInterp = new CInterp(replayEngine, replayWorld, scenario.c_str(), record.scenario != 0 ? 1u : 0u,
                               static_cast<uint32_t>(record.quest), static_cast<uint32_t>(record.chapter));
    // Made while something beyond the journal holds the game, the replay waits with it.
    if (IsReplayHeld())
        PauseReplay();

    // A scene that cannot be rebuilt is not worth ending the game for: the journal comes back.
    bool built = replayWorld->Init();
    if (built && journal) {
        const CIntBaseJeu::Rect frame = journal->GetPictureRect();
        const int32_t width = frame.right - frame.left + 1;
        const int32_t height = frame.bottom - frame.top + 1;
        replayWorld->SetViewport(frame.left, frame.top, width, height);
        replayWorld->SetProjectionArea(frame.left, frame.top, width, height);
    }
    built = built && replayEngine->SetInventoryIds(0, 1, 2);
    built = built && replayInterp->LoadScripts(record.area, false) == 0;
    if (!built) {
        EndSceneReplay();
        WarningBox("This scene of the journal cannot be shown again.");
        return false;
    }

    ObjMan *objMan = replayWorld->objMan;
    const int32_t player = record.playerId;
    if (objMan) {
        // The scene's player may not stand in the replayed area, or only as the alter ego that
        // stands in for him (the other riding mode of the landscape).
        if (!objMan->FindEntityByName(record.playerName.Text())) {
            if (objMan->FindEntity(player)) {
                objMan->SwapAlterEgo(player, true);
            } else {
                replayEngine->MovePerso(player, record.area);
                int32_t box = 0;
                replayWorld->GetFirstEntryBoxId(-1, box);
                int32_t area = 0;
                if (replayWorld->decMan)
                    replayWorld->decMan->GetCurrentAreaId(area);
                objMan->AddPerso(player, box, area, -1);
                if (!objMan->FindEntityByName(record.playerName.Text()))
                    objMan->SwapAlterEgo(player, true);
            }
        }
        CFrame3D playerFrame = record.playerFrame;
        objMan->SetModule(player, record.module);
        objMan->SetBaseFrame(player, &playerFrame);
        objMan->SnapEntity(player);
        objMan->SetActive(player, true);
        objMan->SetVisible(player, true);
        objMan->SetAutomatonState(player, "pause");
        if (record.characterId != kAdvNone) {
            const int32_t npc = record.characterId;
            objMan->SetActive(npc, true);
            objMan->SetVisible(npc, true);
            if (!record.characterName.IsEmpty()) {
                objMan->ClearEvents(npc);
                objMan->SetAutomatonState(npc, record.characterName.Text());
            }
            CFrame3D npcFrame = record.characterFrame;
            objMan->SetModule(npc, record.module);
            objMan->SetBaseFrame(npc, &npcFrame);
            objMan->SnapEntity(npc);
            if (record.characterDead)
                objMan->SetDead(npc);
        }
    }
    replayEngine->SetPlayer(player);
    replayEngine->SetTrackerTarget(record.target);
    replayWorld->AimCamera(false);
    if (objMan)
        objMan->Lock(player, true);

    // A script or fight scene plays among the area's events as they stood before anything
    // happened there; an event scene plays its event alone.
    int32_t area = -1;
    if (replayWorld->decMan)
        replayWorld->decMan->GetCurrentAreaId(area);
    if (record.ctr) {
        replayEngine->EventServer.ResetAreaEvents(kAdvNone, area);
        replayInterp->StartHandler(record.id, HandlerOnEvent);
    } else if (record.fight) {
        replayEngine->EventServer.ResetAreaEvents(kAdvNone, area);
        replayEngine->StartFight(record.id, record.key, false);
    } else {
        replayEngine->SceneEnded = false;
        replayEngine->SceneEnding = false;
        replayEngine->EventServer.ForceEvent(record.id, record.key);
    }

    hidden = 0;
    CopyScene(record, replayedScene);
    clicked = 0;
    return true;
}

bool CGame::StepSceneReplay() {
    if (replayEventReached || clicked) {
        replayEventReached = 0;
        clicked = 0;
        return true;
    }
    if (!replayEngine || !replayInterp)
        return true;
    replayEngine->Update();
    replayInterp->Step(false);
    if (replayedScene.ctr) {
        if (replayInterp->handlerDone) {
            replayInterp->handlerDone = 0;
            replayEventReached = 1;
        }
    } else if (replayedScene.fight) {
        // The combat of the group's entry the scene started (the group's first when it names none).
        if (replayEngine->GetGroupCombatDone(replayedScene.id, replayedScene.key))
            replayEventReached = 1;
    } else if (replayEngine->SceneEnded) {
        replayEventReached = 1;
    }
    return false;
}

void CGame::EndSceneReplay() {
    delete replayInterp;
    replayInterp = nullptr;
    delete replayEngine;
    replayEngine = nullptr;
    delete replayWorld;
    replayWorld = nullptr;
    if (engine)
        engine->TakeVoiceBack();
    if (journal)
        journal->ClearSceneToReplay();
    hidden = 1;
    drawMode = 0;
    state = kGameJournal;
    LetGo(GameHolder::Replay);
}
