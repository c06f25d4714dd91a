// VFX and SND: special effects, sounds and the script stream. Every body goes through the adventure
// engine, which keeps the story's record of effects and sounds and forwards to the entity manager
// and the sound banks.
#include "adventure/aengine.h"
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

// The script-stream fades take any non-zero, where the other yes/no arguments want 1.
bool NonZero(const CExternArg &arg) {
    // Differs from Yes for values other than 0 and 1: 2 is true here and false there. Replacing
    // one with the other would change what existing scripts do.
    return arg.number != 0;
}

// ---- VFX ----

int32_t VfxDoneValue(CExternCommand &command, int32_t, const CExternArg *args) {
    // The engine's answer is turned into exactly 1 or 0, the form in which a script compares it.
    return command.engine->IsFXDone(args[0].number) ? 1 : 0;
}

int32_t VfxPausedValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.engine->IsFXPaused(args[0].number) ? 1 : 0;
}

// The effect is named by its number alone, and the 0 returned says nothing about whether it
// started.
int32_t VfxStart(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->StartFX(args[0].number);
    return 0;
}

int32_t VfxStop(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->StopFX(args[0].number);
    return 0;
}

int32_t VfxPause(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->PauseFX(args[0].number);
    return 0;
}

int32_t VfxResume(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->ResumeFX(args[0].number);
    return 0;
}

// The third argument is read by nothing.
int32_t VfxLoad(CExternCommand &command, int32_t, const CExternArg *args) {
    // The row for LOAD asks for 3 arguments although two are used, so scripts must keep writing
    // the third.
    command.engine->LoadCharacterFX(args[0].number, args[1].number);
    return 0;
}

// Takes the scope, which LOAD does not pass on. The last flag goes through Yes, so only 1 sets it;
// LOADLINK below is looser and takes 2 as well.
int32_t VfxLoadBox(CExternCommand &command, int32_t scope, const CExternArg *args) {
    command.engine->LoadFXAtBox(scope, args[0].number, args[1].number, args[2].number, Yes(args[3]));
    return 0;
}

// The start argument goes to the load as written, so any non-zero value starts the effect.
int32_t VfxLoadLink(CExternCommand &command, int32_t, const CExternArg *args) {
    // The third argument is text, and without it the whole load is skipped, not just the link.
    if (args[2].text)
        command.engine->LoadLinkedFX(args[0].number, args[1].number, args[2].text, NonZero(args[3]));
    return 0;
}

int32_t VfxUnload(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->UnloadFX(args[0].number);
    return 0;
}

// The only load here that needs nothing but the effect number; the scope is passed along with it.
int32_t VfxLoadFloat(CExternCommand &command, int32_t scope, const CExternArg *args) {
    command.engine->LoadFloatFX(scope, args[0].number);
    return 0;
}

// Argument order is the same as in LOADLINK, minus the start flag, with the same rule that a
// missing text makes the statement do nothing.
int32_t VfxLink(CExternCommand &command, int32_t, const CExternArg *args) {
    if (args[2].text)
        command.engine->LinkFX(args[0].number, args[1].number, args[2].text);
    return 0;
}

// Two numbers are enough to undo a link; the text given to LINK is not asked for again, so there
// is no null test.
int32_t VfxUnlink(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->UnlinkFX(args[0].number, args[1].number);
    return 0;
}

// ---- SND ----

int32_t SndStreamingValue(CExternCommand &command, int32_t, const CExternArg *) {
    return command.engine->ScriptStreamPlaying() ? 1 : 0;
}

int32_t SndStrvolValue(CExternCommand &command, int32_t, const CExternArg *) {
    // The volume is returned only when the engine reports one; otherwise the answer is 0, which a
    // script cannot tell from a stream whose volume is really 0.
    int32_t volume = 0;
    return command.engine->GetScriptStreamVolume(volume) ? volume : 0;
}

// The sound is given by text at loading, while UNLOAD, PLAY and STOP refer to it by number. A
// missing text loads nothing.
int32_t SndLoad2D(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (args[0].text)
        command.engine->LoadSound2D(scope, args[0].text, args[1].number);
    return 0;
}

// Takes two more numbers than LOAD2D, which is why its row has 4 arguments instead of 2.
int32_t SndLoad3D(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (args[0].text)
        command.engine->LoadSound3D(scope, args[0].text, args[1].number, args[2].number, args[3].number);
    return 0;
}

int32_t SndUnload(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->UnloadSound(args[0].number);
    return 0;
}

// The third argument is a strict yes/no: 1 sets it and any other number leaves it off, unlike the
// flags of the stream commands below.
int32_t SndPlay(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->PlaySound(args[0].number, args[1].number, Yes(args[2]));
    return 0;
}

int32_t SndStop(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->StopSound(args[0].number);
    return 0;
}

// The stream is started by text and gets no number, so STOPSTR and the volume commands name no
// stream: they act on the one script stream.
int32_t SndStream2D(CExternCommand &command, int32_t, const CExternArg *args) {
    if (args[0].text)
        command.engine->PlayScriptStream(args[0].text, args[1].number);
    return 0;
}

// The single argument is the fade switch, not a stream number, so STOPSTR with 5 simply stops with
// the switch on.
int32_t SndStopStr(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->StopScriptStream(NonZero(args[0]));
    return 0;
}

// The volume comes first and the fade switch second; RSTSTRVOL has no volume to give, so its
// switch is args[0].
int32_t SndSetStrVol(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->SetScriptStreamVolume(args[0].number, NonZero(args[1]));
    return 0;
}

int32_t SndRstStrVol(CExternCommand &command, int32_t, const CExternArg *args) {
    command.engine->ResetScriptStreamVolume(NonZero(args[0]));
    return 0;
}

const CExternCommandDef kVfxValues[] = {
    {"DONE", 1, 0, VfxDoneValue},
    {"PAUSED", 1, 0, VfxPausedValue},
};

// The first number is the argument count a script must write, not the count the body reads: LOAD
// has 3 and uses 2.
const CExternCommandDef kVfxStatements[] = {
    {"START", 1, 1, VfxStart},       {"STOP", 1, 1, VfxStop},     {"PAUSE", 1, 1, VfxPause},
    {"RESUME", 1, 1, VfxResume},     {"LOAD", 3, 1, VfxLoad},     {"LOADBOX", 4, 1, VfxLoadBox},
    {"LOADLINK", 4, 1, VfxLoadLink}, {"UNLOAD", 1, 1, VfxUnload}, {"LOADFLOAT", 1, 1, VfxLoadFloat},
    {"LINK", 3, 1, VfxLink},         {"UNLINK", 2, 1, VfxUnlink},
};

const CExternCommandDef kSndValues[] = {
    {"STREAMING", 0, 0, SndStreamingValue},
    {"STRVOL", 0, 0, SndStrvolValue},
};

// STOP and UNLOAD are also VFX commands; the separate domain tables keep the two sets apart. The
// two DEC rows share one engine method and differ only in the bool fixed by the template.
const CExternCommandDef kSndStatements[] = {
    {"ENABLEDEC", 2, 1, EngineScopedSwitch<&CAEngine::SetDecorSoundLinkActive, true>},
    {"DISABLEDEC", 2, 1, EngineScopedSwitch<&CAEngine::SetDecorSoundLinkActive, false>},
    {"LOAD2D", 2, 1, SndLoad2D},
    {"LOAD3D", 4, 1, SndLoad3D},
    {"UNLOAD", 1, 1, SndUnload},
    {"PLAY", 3, 1, SndPlay},
    {"STOP", 1, 1, SndStop},
    {"STREAM2D", 2, 1, SndStream2D},
    {"STOPSTR", 1, 1, SndStopStr},
    {"SETSTRVOL", 2, 1, SndSetStrVol},
    {"RSTSTRVOL", 1, 1, SndRstStrVol},
};

} // namespace

// These four tables are what the rest of the program sees; the arrays and bodies stay private to
// this file.
const CExternDomainTable kVfxValuesRows = {kVfxValues, std::size(kVfxValues)};
const CExternDomainTable kVfxStatementsRows = {kVfxStatements, std::size(kVfxStatements)};
const CExternDomainTable kSndValuesRows = {kSndValues, std::size(kSndValues)};
const CExternDomainTable kSndStatementsRows = {kSndStatements, std::size(kSndStatements)};
