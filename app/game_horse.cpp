// The horse a landscape trip ends with. Arriving in a landscape after a trip, the rider (or the
// second rider) plays its mounting animation, locked; in the mode with a holder, the holder first
// stands at the entry box holding the horse, then plays its release and its pause, and leaves.
// The destinations page, switched off when the player left the area, comes back once the
// choreography is over. The interpreter's horse settings say who takes part.
#include "app/game.h"
#include "app/game_callbacks.h"
#include "entities/objman.h"
#include "narrative/interp.h"
#include "world/level_world.h"

#include <memory>

namespace {

enum HorseMode : int32_t {
    kRiderMounts = 0,       // the holder is sent away; the rider mounts
    kHolderBringsHorse = 1, // the holder holds the horse while the rider mounts, then leads it away
    kSecondRiderMounts = 2,
};

constexpr int32_t kHolderBoxOffset = 1000; // the holder's box is the entry box's partner
constexpr int32_t kReleaseHorseEvent = 29;

// Registers the callback on the entity; a callback the entity does not take is dropped.
void Register(ObjMan &objMan, std::unique_ptr<CMountCallback> callback, int32_t entity) {
    if (objMan.AddAnimCallback(callback.get(), entity))
        callback.release();
}

} // namespace

bool CGame::OnLandscapeEnter(int32_t entryBox) {
    if (!world)
        return true;
    ObjMan *objMan = world->objMan;
    int32_t area = 0, module = 0;
    if (objMan) {
        objMan->GetArea(-1, area);
        objMan->GetModule(-1, module);
    }
    // Set even when no mount follows; it stays so until the next landscape entry.
    mountPending = 1;
    auto callback = std::make_unique<CMountCallback>(0, "pause - monter", 0, this, 0, 0, 0);
    // Only a trip that ended in an ordinary entry (not one under the quest title's iris) mounts.
    if (!riding || !areaEntered || !interp || !objMan)
        return true;
    const int32_t rider = interp->horseRider;
    const int32_t holder = interp->horseHolder;
    int32_t mounting = rider;
    switch (interp->horseMode) {
    case kRiderMounts:
        objMan->SetActive(holder, false);
        break;
    case kHolderBringsHorse:
        objMan->SetAreaAndModule(holder, area, module);
        objMan->MoveToBox(holder, entryBox + kHolderBoxOffset, true);
        objMan->ClearEvents(holder);
        objMan->ResetAnimTime(holder);
        objMan->SetAutomatonState(holder, "tenir cheval");
        objMan->SetCollideObjects(holder, false);
        objMan->SetActive(holder, true);
        break;
    case kSecondRiderMounts:
        mounting = interp->horseSecondRider;
        break;
    default:
        return true;
    }
    Register(*objMan, std::move(callback), mounting);
    objMan->Lock(mounting, true);
    if (interp->horseMode == kHolderBringsHorse)
        objMan->SetCollideObjects(rider, false);
    objMan->ClearEvents(mounting);
    objMan->ResetAnimTime(mounting);
    objMan->SetAutomatonState(mounting, "pause - monter");
    return true;
}

bool CGame::OnMountAnimationEnd() {
    if (!world || !world->objMan || !interp)
        return true;
    ObjMan &objMan = *world->objMan;
    const int32_t rider = interp->horseRider;
    const int32_t holder = interp->horseHolder;
    if (mountPending) {
        mountPending = 0;
        switch (interp->horseMode) {
        case kRiderMounts:
            EnableDestinations();
            objMan.Lock(rider, false);
            break;
        case kHolderBringsHorse:
            dismountPending = 1;
            Register(objMan, std::make_unique<CMountCallback>(1, "tenir cheval - pause", 0, this, 0, 0, 0),
                     holder);
            objMan.PostEvent(kReleaseHorseEvent, holder);
            break;
        case kSecondRiderMounts:
            EnableDestinations();
            objMan.Lock(interp->horseSecondRider, false);
            break;
        default:
            break;
        }
    } else if (dismountPending) {
        objMan.Lock(rider, false);
        objMan.SetCollideObjects(rider, true);
        objMan.SetCollideObjects(holder, true);
        dismountPending = 0;
        Register(objMan, std::make_unique<CMountCallback>(2, "pause", 0, this, 0, 0, 0), holder);
    } else {
        // The holder's pause after the release: he leaves with the horse.
        objMan.SetActive(holder, false);
        EnableDestinations();
    }
    return true;
}
