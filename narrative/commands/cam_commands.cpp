// CAM, TIM and DEC: cameras and camera triggers, script timers and decor areas. These act on the
// level world and its decor manager rather than on the adventure engine (but CAM TRACK, which goes
// through the engine). Statements drop the world's answer and give 0.
#include "adventure/aengine.h"
#include "narrative/commands/extern_bodies.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <iterator>

namespace {

// The value DEC AREA gives when no area is current; not the engine's usual none value.
constexpr int32_t kNoDecorArea = 88888888;

// Cameras and camera triggers named by a script belong to the current area's first module.
constexpr int32_t kFirstModule = -1;

// ---- CAM ----

int32_t CamLockedValue(CExternCommand &command, int32_t, const CExternArg *) {
    return command.world && command.world->IsCameraHeld() ? 1 : 0;
}

int32_t CamFixedValue(CExternCommand &command, int32_t, const CExternArg *) {
    return command.world && command.world->IsCameraAimFixed() ? 1 : 0;
}

// A test of the tracker's current camera, not of the camera's enabled state.
int32_t CamActiveValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.world && command.world->IsCurrentCamera(args[0].number) ? 1 : 0;
}

int32_t CamTrigactiveValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.world && command.world->IsCurrentCameraZone(args[0].number) ? 1 : 0;
}

int32_t CamTrackStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->SetTrackerTarget(args[0].number);
    return 0;
}

int32_t CamLockStatement(CExternCommand &command, int32_t, const CExternArg *) {
    if (command.world)
        command.world->HoldCamera();
    return 0;
}

int32_t CamUnlockStatement(CExternCommand &command, int32_t, const CExternArg *) {
    if (command.world)
        command.world->ReleaseCamera();
    return 0;
}

int32_t CamFixStatement(CExternCommand &command, int32_t, const CExternArg *) {
    if (command.world)
        command.world->FixCameraAim();
    return 0;
}

int32_t CamUnfixStatement(CExternCommand &command, int32_t, const CExternArg *) {
    if (command.world)
        command.world->ReleaseCameraAim();
    return 0;
}

// (camera, re-aim): the selected camera stays held until a script releases it.
int32_t CamForceStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->SelectCamera(args[0].number, kFirstModule, Yes(args[1]));
    return 0;
}

int32_t CamEnableStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->EnableCamera(args[0].number, kFirstModule);
    return 0;
}

int32_t CamDisableStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->DisableCamera(args[0].number, kFirstModule);
    return 0;
}

int32_t CamEnabletrigStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->EnableCameraZone(args[0].number, kFirstModule);
    return 0;
}

int32_t CamDisabletrigStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->DisableCameraZone(args[0].number, kFirstModule);
    return 0;
}

// (gradual): at once, or over the next frames of the tracker.
int32_t CamRetargetStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->AimCamera(Yes(args[0]));
    return 0;
}

// ---- TIM ---- (timer). Scripts hold and release only their own pause source; the world's pause
// (menus, saves) is independent of it.

constexpr bool kScriptSource = false;

int32_t TimActiveValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.world && command.world->IsTimerRunning(args[0].number) ? 1 : 0;
}

int32_t TimPauseValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.world && command.world->IsTimerPaused(args[0].number) ? 1 : 0;
}

// Milliseconds; a count past the signed range wraps as the 32-bit word it is.
int32_t TimValueValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.world ? static_cast<int32_t>(command.world->GetTimerMs(args[0].number)) : 0;
}

int32_t TimAddStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->CreateTimer(args[0].number);
    return 0;
}

int32_t TimDelStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->DeleteTimer(args[0].number);
    return 0;
}

int32_t TimStartStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->StartTimer(args[0].number);
    return 0;
}

int32_t TimStopStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->StopTimer(args[0].number);
    return 0;
}

int32_t TimPauseStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->PauseTimer(args[0].number, kScriptSource);
    return 0;
}

int32_t TimContStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.world)
        command.world->ResumeTimer(args[0].number, kScriptSource);
    return 0;
}

// ---- DEC ----

CDecMan *DecorOf(const CExternCommand &command) {
    return command.world ? command.world->decMan : nullptr;
}

int32_t DecAreaValue(CExternCommand &command, int32_t, const CExternArg *) {
    int32_t area = kNoDecorArea;
    if (const CDecMan *decMan = DecorOf(command))
        decMan->GetCurrentAreaId(area);
    return area;
}

int32_t DecAreaziValue(CExternCommand &command, int32_t, const CExternArg *) {
    const CDecMan *decMan = DecorOf(command);
    return decMan && decMan->areaKind == CDecMan::kInteriorArea ? 1 : 0;
}

// Only an interior area has a landscape area to return to.
int32_t DecPushparentStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    CDecMan *decMan = DecorOf(command);
    if (decMan && decMan->areaKind == CDecMan::kInteriorArea)
        decMan->parentAreaId = args[0].number;
    return 0;
}

const CExternCommandDef kCamValues[] = {
    {"LOCKED", 0, 0, CamLockedValue},
    {"FIXED", 0, 0, CamFixedValue},
    {"ACTIVE", 1, 0, CamActiveValue},
    {"TRIGACTIVE", 1, 0, CamTrigactiveValue},
};

const CExternCommandDef kCamStatements[] = {
    {"TRACK", 1, 1, CamTrackStatement},           {"LOCK", 0, 1, CamLockStatement},
    {"UNLOCK", 0, 1, CamUnlockStatement},         {"FIX", 0, 1, CamFixStatement},
    {"UNFIX", 0, 1, CamUnfixStatement},           {"FORCE", 2, 1, CamForceStatement},
    {"ENABLE", 1, 1, CamEnableStatement},         {"DISABLE", 1, 1, CamDisableStatement},
    {"ENABLETRIG", 1, 1, CamEnabletrigStatement}, {"DISABLETRIG", 1, 1, CamDisabletrigStatement},
    {"RETARGET", 1, 1, CamRetargetStatement},
};

const CExternCommandDef kTimValues[] = {
    {"ACTIVE", 1, 0, TimActiveValue},
    {"PAUSE", 1, 0, TimPauseValue},
    {"VALUE", 1, 0, TimValueValue},
};

const CExternCommandDef kTimStatements[] = {
    {"ADD", 1, 1, TimAddStatement},   {"DEL", 1, 1, TimDelStatement},     {"START", 1, 1, TimStartStatement},
    {"STOP", 1, 1, TimStopStatement}, {"PAUSE", 1, 1, TimPauseStatement}, {"CONT", 1, 1, TimContStatement},
};

const CExternCommandDef kDecValues[] = {
    {"AREA", 0, 0, DecAreaValue},
    {"AREAZI", 0, 0, DecAreaziValue},
};

const CExternCommandDef kDecStatements[] = {
    {"PUSHPARENT", 1, 1, DecPushparentStatement},
};

} // namespace

const CExternDomainTable kCamValuesRows = {kCamValues, std::size(kCamValues)};
const CExternDomainTable kCamStatementsRows = {kCamStatements, std::size(kCamStatements)};
const CExternDomainTable kTimValuesRows = {kTimValues, std::size(kTimValues)};
const CExternDomainTable kTimStatementsRows = {kTimStatements, std::size(kTimStatements)};
const CExternDomainTable kDecValuesRows = {kDecValues, std::size(kDecValues)};
const CExternDomainTable kDecStatementsRows = {kDecStatements, std::size(kDecStatements)};
