// Quests, chapters and areas: what the engine loads, creates and deletes when the story opens a
// quest or a chapter, closes one, or when the player changes area.
#include "adventure/aengine.h"
#include "adventure/combat.h"
#include "adventure/dial_infos.h"
#include "adventure/perso.h"

#include "entities/objman.h"
#include "framework/catalog.h"
#include "framework/clock.h"
#include "framework/errors.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <vector>

namespace {

// The quest's opening area, its entry, and the companions the quest sets up there.
constexpr int32_t kQuestArea = 112;
constexpr int32_t kQuestEntry = 1;
constexpr int32_t kCeltePlayer = 109;
constexpr int32_t kPaladinPlayer = 108;
constexpr int32_t kCompanionA = 600;
constexpr int32_t kCompanionB = 540;
constexpr int32_t kPlayerBox = 3;
constexpr int32_t kCompanionABox = 1;
constexpr int32_t kCompanionBBox = 2;
// The companions' events that end an interlude, and how close and how faced they fire.
constexpr int32_t kCompanionAEvent = 5001;
constexpr int32_t kCompanionBEvent = 5000;
constexpr int32_t kCompanionDistance = 150;
constexpr int32_t kFacingCompanion = 2;
// The interlude's arrival line and the dialog operation giving a dialog event its test result.
constexpr uint32_t kInterludeColour = 0xFFFFFF;
constexpr int32_t kDialogOpResult = 6;

std::vector<Perso *> PersosOf(CAreaNode *node) {
    std::vector<Perso *> out;
    if (!node)
        return out;
    ScopeTreeRestart(&node->Root);
    while (CScenarioObject *object = ScopeTreeNext(&node->Root))
        out.push_back(static_cast<Perso *>(object));
    return out;
}

} // namespace

CAreaNode *CAEngine::FindOrAddPersoArea(int32_t area) {
    CAreaNode *node = static_cast<CAreaNode *>(PLinker.FindById(area));
    if (!node) {
        node = new CAreaNode(area);
        PLinker.Insert(node);
    }
    return node;
}

bool CAEngine::SetQuest(int32_t quest, bool paladin, bool withPlayer) {
    CloseQuest();
    if (!World || !World->LoadLandscape(quest, false))
        return false;
    Quest = quest;
    Paladin = paladin;
    // The quest's own events below are filed under this quest, so the server knows it before they
    // are registered: filed under the previous number they would outlive the quest.
    EventServer.SetQuest(quest);
    if (SoundIsOpen)
        QuestBank = std::make_unique<CSndBank>(SoundFolder.Text(), nullptr);
    if (withPlayer) {
        // The world reads the second value as "keep the area in memory": area 112 is entered at
        // its first entry box and kept when the player leaves it, which the interlude relies on.
        if (!World->EnterArea(kQuestArea, kQuestEntry, 0))
            return false;
        const int32_t player = paladin ? kPaladinPlayer : kCeltePlayer;
        LoadCharacter(kScopeQuest, player, kPlayerBox, kQuestArea, kAdvNone, kAdvNone, true, true, true);
        // Into an empty character list it is the player already; behind a character of the game's
        // scope that stayed, it is made the player.
        if (GetPlayerId() != player)
            World->SetPlayer(player);
        LoadCharacter(kScopeQuest, kCompanionA, kCompanionABox, kQuestArea, kAdvNone, kAdvNone, true, true,
                      false);
        LoadCharacter(kScopeQuest, kCompanionB, kCompanionBBox, kQuestArea, kAdvNone, kAdvNone, true, true,
                      false);
        for (const auto &[event, companion] :
             {std::pair{kCompanionAEvent, kCompanionA}, std::pair{kCompanionBEvent, kCompanionB}})
            EventServer.RegisterAction(kScopeQuest, event, kQuestArea, kAdvNone, kAdvNone, kCompanionDistance,
                                       companion, kFacingCompanion, kAdvNone, nullptr, true, true, kAdvNone,
                                       nullptr, 100, kAdvNone, kAdvNone, true, false);
    }
    return true;
}

void CAEngine::OpenChapter(int32_t chapter) {
    Chapter = chapter;
    EventServer.SetChapter(chapter);
    Subtitles.reset();
    if (SubtitlesOn) {
        const CStr name = ChapterFileName(".cat");
        CStr path;
        path.Format("%s%s", SubtitleFolder.Text() ? SubtitleFolder.Text() : "", name.Text());
        Subtitles = std::make_unique<CCatalog>();
        if (!Subtitles->Load(path.Text()))
            ShowWarning("CAEngine::OpenChapter() :\nimpossible de charger le catalogue '%s'", name.Text());
    }
    DialogTable.reset();
    const CStr name = ChapterFileName(".din");
    CStr path;
    path.Format("%s%s", DialogFolder.Text() ? DialogFolder.Text() : "", name.Text());
    DialogTable = std::make_unique<CDialInfos>();
    if (!DialogTable->Load(path.Text()))
        ShowWarning("CAEngine::OpenChapter() :\nimpossible de charger le script dialogue '%s'", name.Text());
    if (SoundIsOpen)
        ChapterBank = std::make_unique<CSndBank>(SoundFolder.Text(), nullptr);
}

void CAEngine::CloseChapter() {
    CloseScope(kScopeChapter);
}

void CAEngine::CloseQuest() {
    CloseScope(kScopeQuest);
}

void CAEngine::CloseScope(int32_t scope) {
    const bool chapter = scope == kScopeChapter;
    auto deleteScope = [this, chapter](CObjList &linker) {
        for (CNamedObject *node = linker.GetHead(); node; node = node->next) {
            CScopeGameNode &root = static_cast<CAreaNode *>(node)->Root;
            if (chapter)
                root.DeleteChapter(Quest, Chapter);
            else
                root.DeleteQuest(Quest);
        }
    };
    EndVoiceLine(true);
    if (const Perso *player = FindPlayerPerso(); player && player->Level() == scope) {
        PlayerRemoved = true;
        // What waits for the bar's pages was the removed player's: the game clears them all, and
        // the next player's come after.
        ItemsAdded.Clear();
        ItemsRemoved.Clear();
        ItemStates.Clear();
    }
    deleteScope(PLinker);
    ObjMan *objMan = World ? World->objMan : nullptr;
    for (CNamedObject *node = Accessories[scope].GetHead(); node && objMan; node = node->next)
        objMan->RemoveEntity(kListObjects, node->id);
    Accessories[scope].Clear();
    if (chapter)
        EventServer.CloseChapter();
    else
        EventServer.CloseQuest();
    // A pending group or a running combat of the closing scope goes with it: the engine forgets it
    // rather than keep a pointer to a deleted object.
    if (PendingGroup && PendingGroup->Level() >= scope)
        PendingGroup = nullptr;
    if (CurrentCombat && CurrentCombat->Level() >= scope)
        CurrentCombat = nullptr;
    deleteScope(Groups);
    deleteScope(Combats);
    deleteScope(CoLinker);
    deleteScope(FXLinker);
    for (CNamedObject *node = FloatFX[scope].GetHead(); node && objMan; node = node->next)
        objMan->UnloadFX(node->id);
    FloatFX[scope].Clear();
    // The decor sound and decor object switches outlive their scope: the decor keeps what the story
    // made of it.
    for (CLinker *linker : {&DLinker, &EZILinker, &EMoLinker, &ELaLinker, &ETeLinker})
        deleteScope(*linker);
    Sounds2D[scope].Clear();
    deleteScope(DecorSounds);
    if (chapter)
        ChapterBank.reset();
    else
        QuestBank.reset();
}

bool CAEngine::SetArea(int32_t area) {
    if (!World || !World->EnterArea(area, false, false))
        return false;
    EnterArea();
    return true;
}

int32_t CAEngine::GetCurrentArea() const {
    int32_t area = 0;
    if (!World || !World->decMan || !World->decMan->GetCurrentAreaId(area))
        return 0;
    return area;
}

bool CAEngine::MovePerso(int32_t characterId, int32_t area) {
    for (CNamedObject *node = PLinker.GetHead(); node; node = node->next) {
        CScopeNode *root = &static_cast<CAreaNode *>(node)->Root;
        auto *perso = static_cast<Perso *>(ScopeTreeFind(root, characterId));
        if (!perso)
            continue;
        if (perso->Area == area)
            return true;
        ScopeTreeRemove(root, perso);
        perso->Area = area;
        if (!ScopeTreeInsert(&FindOrAddPersoArea(area)->Root, perso, Quest, Chapter)) {
            // The new area already files a state under that id: the state goes back where it was.
            perso->Area = node->id;
            ScopeTreeInsert(root, perso, Quest, Chapter);
            return false;
        }
        return true;
    }
    return false;
}

void CAEngine::EnterArea() {
    int32_t newArea = kAdvNone;
    if (!World || !World->decMan || !World->decMan->GetCurrentAreaId(newArea) || newArea == Area)
        return;
    ObjMan *objMan = World->objMan;
    EndVoiceLine(true);
    if (VoiceLine != kAdvNone) {
        CutVoice();
        VoiceLine = kAdvNone;
    }

    const int32_t oldArea = Area;
    CAreaNode *oldNode = static_cast<CAreaNode *>(PLinker.FindById(oldArea));
    std::vector<Perso *> followers;
    for (Perso *perso : PersosOf(oldNode)) {
        int32_t at = kAdvNone;
        if (objMan && objMan->FindEntity(perso->id) && objMan->GetArea(perso->id, at) && at == newArea)
            followers.push_back(perso);
        else
            perso->LeaveArea();
    }
    CAreaNode *newNode = static_cast<CAreaNode *>(PLinker.FindById(newArea));
    for (Perso *perso : PersosOf(newNode)) {
        // Loaded while the world already stood in the area (the quest's opening party): its
        // entity is there and set up.
        if (perso->HasEntity())
            continue;
        if (objMan && !objMan->definitions.FindById(perso->id)) {
            ShowWarning("CAEngine::EnterArea() :\npersonnage #%d sans d\xE9"
                        "finition",
                        perso->id);
            continue;
        }
        perso->ArriveInArea();
    }
    newNode = FindOrAddPersoArea(newArea);
    for (Perso *perso : followers) {
        ScopeTreeRemove(&oldNode->Root, perso);
        perso->Area = newArea;
        if (!ScopeTreeInsert(&newNode->Root, perso, Quest, Chapter)) {
            // The new area already files a state for that character: the follower keeps its old
            // place rather than being lost.
            perso->Area = oldArea;
            ScopeTreeInsert(&oldNode->Root, perso, Quest, Chapter);
        }
    }

    MovePlacedFX(oldArea, newArea);
    MoveDecorSoundVoices(oldArea, newArea);
    ApplyDecorLinks(newArea);

    Area = newArea;
    EventServer.SetArea(newArea);
    if (InterludeArriving && newArea == kQuestArea) {
        InterludeArriving = false;
        QueueRequest(new CAdvRequest(ReqVoiceLine, InterludeLine, static_cast<int32_t>(kInterludeColour), 1));
    }
    if (InterludeReturning) {
        World->decMan->SetAreaKept(false);
        EventServer.ApplyDialogOp(InterludeEvent, Area, kDialogOpResult, InterludeSuccess ? 1 : 0, 0);
        InterludeReturning = false;
    }
    World->decMan->NotifyAreaEntered();
    if (objMan) {
        objMan->pausedElapsed = 0.0;
        objMan->lastTime = GetClockSeconds();
    }
}
