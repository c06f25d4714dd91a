// The game task's listeners of the world: area exits and entries, and the destinations page while
// the player changes area. The horse that a landscape trip ends with is in game_horse.cpp.
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/pictures.h"
#include "narrative/interp.h"
#include "ui/int_jeu.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <cstdio>

namespace {

// Areas entered and left without the area picture and the title iris: the menu area and none.
bool IsQuietArea(int32_t area) {
    return area == 112 || area == 0;
}

constexpr int32_t kQuestTitleIrisMs = 1500;

} // namespace

void CGame::DisableDestinations() {
    SetDestinationStates(false);
}

void CGame::EnableDestinations() {
    SetDestinationStates(true);
}

void CGame::SetDestinationStates(bool enable) {
    if (!engine || !hud || !world)
        return;
    int32_t player = engine->GetPlayerId();
    constexpr int32_t kDestinations = 2;
    if (!engine->HasInventory(player, kDestinations))
        return;
    int32_t count = engine->GetInventoryCount(player, kDestinations);
    for (int32_t k = 0; k < count; ++k) {
        int32_t item = engine->GetInventoryItem(player, kDestinations, k - 1);
        if (!enable)
            hud->SetItemState(kDestinations, item, 1);
        else if (world->decMan && world->decMan->IsVirtualTriggerActive(item))
            hud->SetItemState(kDestinations, item, 5);
    }
}

bool CGame::OnAreaExit(int32_t destination, int32_t) {
    riding =
        world && world->decMan && world->decMan->transitionKind == CDecMan::kTransitionToLandscape ? 1 : 0;
    if (hud)
        hud->HideAll(1);
    DisableDestinations();
    ShowPointer(false);
    char picture[16];
    std::snprintf(picture, sizeof picture, "Area%03u", static_cast<unsigned>(destination));
    int32_t leaving = 0;
    if (world && world->decMan && world->decMan->GetCurrentAreaId(leaving)) {
        previousArea = leaving;
        // A script that asked for plain area transitions gets the cross-fade without the picture.
        if (!IsQuietArea(leaving) && !IsQuietArea(destination) && (!interp || interp->areaTransition == 0))
            ShowPicture(picture, true);
    }
    return true;
}

bool CGame::OnAreaEnter(int32_t area, int32_t) {
    if (!world || !hud)
        return true;
    CStr region, icon;
    if (world->decMan && world->decMan->GetAreaRegionAndIcon(area, region, icon))
        hud->SetItem(region.Text(), icon.Text());
    if (!engine || engine->Quest >= 20)
        return true;
    if (state != kGameEnding) {
        if (IsQuietArea(previousArea) || IsQuietArea(area)) {
            areaFadeRequested = 1;
            return true;
        }
        if (interp && interp->areaTransition == 1)
            areaFadeRequested = 1;
        else
            FadeOutScreen();
    }
    if (questStarted) {
        questStarted = 0;
        questTitleIris.Start(kQuestTitleIrisMs, 0); // black
        irisRunning = 1;
        worldFrozen = 1;
        areaEntered = 0;
    } else {
        areaEntered = 1;
    }
    return true;
}
