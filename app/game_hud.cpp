// The game task's HUD and database feeds: what the adventure engine queued during its update is
// taken over once per frame and shown on the HUD, the encyclopaedia and the journal.
#include "adventure/adv_request.h"
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/icons_database.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "entities/objman.h"
#include "media/sound_bank.h"
#include "ui/int_jeu.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <memory>

namespace {

// Page requests of the HUD command list.
enum : int32_t { kHudShowPage = 1, kHudClearPage = 5, kHudClearAll = 6 };

bool IsPage(int32_t page) {
    return page >= 0 && page < CIconsDatabase::kSectionCount;
}

// Moves every node of the engine's list into a list of our own, so that whatever the HUD calls
// queue meanwhile waits for the next frame.
void TakeOver(CObjList &from, CObjList &into) {
    into.Splice(from);
}

} // namespace

void CGame::RefreshHud() {
    if (!hud || !engine)
        return;
    ObjMan *objMan = world ? world->objMan : nullptr;
    if (objMan && !objMan->IsStandby(-1) && hud->mode == CIntJeu::kModeItem && hud->IsInfoPageShown()) {
        ShowPointer(false);
        hud->HideAll(0);
    }

    CObjList added, removed, states, commands;
    TakeOver(engine->ItemsAdded, added);
    TakeOver(engine->ItemsRemoved, removed);
    TakeOver(engine->ItemStates, states);
    TakeOver(engine->HudCommands, commands);

    for (CNamedObject *node = commands.GetHead(); node; node = node->next) {
        const auto *command = static_cast<const CAdvRequest *>(node);
        switch (command->Arg0) {
        case kHudClearPage:
            hud->ClearItems(command->Arg1);
            break;
        case kHudClearAll:
            hud->ClearItems(-1);
            break;
        case kHudShowPage:
            hud->ShowPage(command->Arg1, false);
            break;
        default:
            break;
        }
    }
    // The player's scope closed and its character with it: whatever the pages held was its own,
    // whoever the next player is (the engine sends no clear of its own when no player is left).
    if (engine->PlayerRemoved) {
        engine->PlayerRemoved = false;
        hud->ClearItems(-1);
    }

    bool announced = false;
    for (CNamedObject *node = added.GetHead(); node; node = node->next) {
        const auto *item = static_cast<const CAdvRequest *>(node);
        const int32_t page = item->Arg1;
        if (!IsPage(page))
            continue;
        AddIconItem(*hud, icons, iconCatalogs[page], page, item->Arg0, item->Arg2 == 0);
        announced = announced || item->Arg2 == 0;
    }
    // However many items came in this frame, the player hears one pick-up.
    if (announced && itemSound)
        itemSound->Play(0);

    for (CNamedObject *node = removed.GetHead(); node; node = node->next) {
        const auto *item = static_cast<const CAdvRequest *>(node);
        hud->RemoveItem(item->Arg1, item->Arg0);
    }
    for (CNamedObject *node = states.GetHead(); node; node = node->next) {
        const auto *item = static_cast<const CAdvRequest *>(node);
        hud->SetItemState(item->Arg1, item->Arg0, item->Arg2);
    }

    if (engine->HudPageZero) {
        hud->ShowPage(0, false);
        if (hud->IsInfoPageShown()) {
            hud->SetMode(CIntJeu::kModeItem, false);
        } else {
            hud->HideAll(1);
            ShowPointer(false);
        }
        targetShown = 0;
        buttonsLocked = 0;
    }
    if (engine->HudShowTarget) {
        targetShown = 1;
        buttonsLocked = 0;
        CStr name, typeName;
        if (objMan && objMan->GetEntityNames(engine->HudTarget, name, typeName))
            hud->SetTarget(name.Text(), typeName.Text());
        hud->ShowPage(1, false);
        hud->ShowBar(CIntJeu::kModeTarget);
        ShowPointer(true);
    }
    if (engine->HudDialogue) {
        hud->SetDialogueMode();
        buttonsLocked = 0;
    }
    if (engine->HudContinue) {
        hud->SetContinueMode();
        buttonsLocked = 1;
    }

    if (!targetShown) {
        const bool busy = engine->EventBusy || engine->VoiceLine != kAdvNone ||
                          engine->OfferedGroup != kAdvNone || engine->PendingGroup != nullptr;
        int32_t combat = kAdvNone;
        buttonsLocked = busy || engine->GetCurrentCombatId(combat) ? 1 : 0;
    }
}

void CGame::FeedEncyclopaedia() {
    if (!encyclopaedia || !engine)
        return;
    CObjList cards;
    TakeOver(engine->DocCards, cards);
    for (CNamedObject *node = cards.GetHead(); node; node = node->next)
        encyclopaedia->SetFicheActive(static_cast<const CAdvRequest *>(node)->Arg0, true);
    if (cards.GetHead() && encyclopaediaSound)
        encyclopaediaSound->Play(0);
}

void CGame::FeedJournal() {
    if (!journal || !engine)
        return;
    CObjList entries;
    TakeOver(engine->JournalEntries, entries);
    ObjMan *objMan = world ? world->objMan : nullptr;
    for (CNamedObject *node = entries.GetHead(); node; node = node->next) {
        auto *entry = static_cast<CAdvRequest *>(node);
        std::unique_ptr<CBJInfo> record = std::move(entry->Record);
        if (record) {
            // The story's position is kept when the event wrote one; the place is always now's.
            if (record->quest == kAdvNone) {
                record->scenario = engine->Paladin ? 1 : 0;
                record->quest = engine->Quest;
                record->chapter = engine->Chapter;
            }
            CStr name, typeName;
            if (objMan && objMan->GetEntityNames(record->playerId, name, typeName))
                record->playerName = name;
            else
                record->playerName = "";
            int32_t value = kAdvNone;
            if (world && world->GetTrackerTargetId(value))
                record->target = value;
            if (world && world->decMan && world->decMan->GetCurrentAreaId(value))
                record->area = value;
            if (objMan && objMan->GetModule(-1, value))
                record->module = value;
        }
        journal->ActivateTextBlock(entry->Arg0, engine->Quest, true, std::move(record));
        if (hud)
            hud->FlashJournalButton();
    }
    if (entries.GetHead() && journalSound)
        journalSound->Play(0);
}
