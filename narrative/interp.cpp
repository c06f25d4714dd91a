// The interpreter object: its two constructions, the variables of the three levels, name lookups,
// the script clock, statement lists, the services the statements and waits call, and the
// listeners.
#include "narrative/interp.h"

#include "adventure/aengine.h"
#include "app/named_callback.h"
#include "entities/objman.h"
#include "framework/clock.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/sound_stream.h"
#include "narrative/ctr_prog.h"
#include "narrative/script_operand.h"
#include "world/level_world.h"

void CInterpScope::Clear() {
    values.reset();
    count = 0;
    base = 0;
    constants.Clear();
    variables.Clear();
    init.Clear();
    loop.Clear();
    exit.Clear();
    ctrBlocks.Clear();
}

CInterp::CInterp(CAEngine *engine, CLevelWorld *world, const char *scriptFolder, uint32_t side,
                 uint32_t quest, uint32_t chapter)
    : engine(engine), world(world), scriptFolder(scriptFolder ? scriptFolder : ""), side(side), quest(quest),
      chapter(chapter) {
    RegisterExternCommands(commands, engine, world);
    startSeconds = GetClockSeconds();
}

namespace {

// One position key of section "Int", as one unsigned value; fatal with the key's own text.
uint32_t ReadPositionKey(const char *key, const char *message) {
    SaveValue value[1] = {0};
    int32_t count = 0;
    if (!SaveReadKey(key, "u", value, count) || count != 1)
        ThrowError("%s", message);
    return static_cast<uint32_t>(value[0]);
}

// The nearest declaration of the name in that list of the levels, from `level` out to the game's
// (a level past the chapter looks from the chapter); null when none declares it.
const CNamedObject *FindDeclared(const CInterpScope *scopes, CObjList CInterpScope::*list, const char *name,
                                 int32_t level, int32_t &foundLevel) {
    if (!name || level < LevelGame)
        return nullptr;
    for (int32_t l = level < kInterpLevelCount ? level : LevelChapter; l >= LevelGame; --l)
        if (const CNamedObject *found = (scopes[l].*list).FindByName(name, nullptr, true)) {
            foundLevel = l;
            return found;
        }
    return nullptr;
}

} // namespace

CInterp::CInterp(CAEngine *engine, CLevelWorld *world, const char *scriptFolder, bool restoring)
    : engine(engine), world(world), scriptFolder(scriptFolder ? scriptFolder : "") {
    (void)restoring;
    RegisterExternCommands(commands, engine, world);
    if (!SaveSeekSection("Int", false))
        ThrowError("%s", "CInterp::CInterp(): archive corrompue\n(section 'Int' introuvable)");
    side =
        ReadPositionKey("Side", "CInterp::CInterp(): archive corrompue\n(cl\xe9 'Side' introuvable ou valeur "
                                "invalide)");
    quest = ReadPositionKey("Quest", "CInterp::CInterp(): archive corrompue (cl\xe9 'Quest' introuvable ou "
                                     "valeur invalide)");
    chapter = ReadPositionKey("Chapt", "CInterp::CInterp(): archive corrompue (cl\xe9 'Chapt' introuvable ou "
                                       "valeur invalide)");
    restoredArea = static_cast<int32_t>(ReadPositionKey(
        "Area", "CInterp::CInterp(): archive corrompue\n(cl\xe9 'Area' introuvable ou valeur invalide)"));
    restoredPositionPending = 1;
    startSeconds = GetClockSeconds();
}

// The scopes' statements point at commands of the registry, which outlives nothing that uses it:
// statements are destroyed with the scopes and never call their commands while dying.
CInterp::~CInterp() {
    ctrCursors.reset();
    ctrCursorCount = 0;
    resumeStatement = nullptr;
    for (CInterpScope &scope : scopes)
        scope.Clear();
}

// ---- variables and lookups ----

uint32_t CInterp::GetVar(int32_t globalIndex) const {
    for (const CInterpScope &scope : scopes)
        if (scope.values && globalIndex >= scope.base && globalIndex - scope.base < scope.count)
            return scope.values[globalIndex - scope.base];
    return 0;
}

bool CInterp::SetVar(int32_t globalIndex, uint32_t value) {
    for (CInterpScope &scope : scopes)
        if (scope.values && globalIndex >= scope.base && globalIndex - scope.base < scope.count) {
            scope.values[globalIndex - scope.base] = value;
            return true;
        }
    return false;
}

bool CInterp::FindConstant(const char *name, int32_t level, int32_t &value) const {
    int32_t found = 0;
    const CNamedObject *constant = FindDeclared(scopes, &CInterpScope::constants, name, level, found);
    if (constant)
        value = constant->key;
    return constant != nullptr;
}

bool CInterp::FindVariable(const char *name, int32_t level, int32_t &globalIndex) const {
    int32_t found = 0;
    const CNamedObject *variable = FindDeclared(scopes, &CInterpScope::variables, name, level, found);
    if (variable)
        globalIndex = variable->id + scopes[found].base;
    return variable != nullptr;
}

void CInterp::ResolveOperand(const CScriptOperand *operand, int32_t level, int32_t &value,
                             const char **text) const {
    if (!operand)
        return;
    switch (operand->Kind()) {
    case OperandNumber:
        value = operand->Number();
        return;
    case OperandName: {
        const char *written = operand->Text();
        if (!written || !written[0])
            return;
        int32_t found = 0;
        if (written[0] == '_' && FindConstant(written + 1, level, found))
            value = found;
        else if (written[0] == '$' && FindVariable(written + 1, level, found))
            value = found;
        return;
    }
    case OperandText:
        if (text)
            *text = operand->Text();
        return;
    default:
        return;
    }
}

// ---- the clock ----

void CInterp::PauseClock() {
    if (paused)
        return;
    pausedSeconds = GetClockSeconds() - startSeconds;
    paused = 1;
}

void CInterp::ResumeClock() {
    if (!paused)
        return;
    startSeconds = GetClockSeconds();
    paused = 0;
}

double CInterp::ReadClock() const {
    if (paused)
        return pausedSeconds;
    return GetClockSeconds() - startSeconds + pausedSeconds;
}

void CInterp::ResetClock() {
    pausedSeconds = 0.0;
    startSeconds = GetClockSeconds();
}

// ---- statement lists ----

namespace {

bool AreaMovePending(const CLevelWorld *world) {
    return world && world->objMan &&
           (world->objMan->areaChangeRequest || world->objMan->landscapeReturnRequest);
}

// One statement of a list run: a block's body runs when its test holds; any other statement
// executes, then what it asked for ends the run (the resume point is set where the LOOP goes on).
// ListDone lets the run go on.
int32_t RunStatement(CInterp &interp, CInterpStatement &statement) {
    if (statement.Kind() == InterpStatementBlock) {
        auto &block = static_cast<CScriptHandler &>(statement);
        if (block.Test(interp, true)) {
            if (const int32_t code = interp.RunList(block.body))
                return code;
            block.AfterBody(true);
        }
        return ListDone;
    }
    statement.Execute(interp, true);
    if (interp.endOfChapter)
        return ListEndOfChapter;
    if (interp.stop)
        return ListStopped;
    int32_t code = ListDone;
    if (interp.pendingCtr != kAdvNone)
        code = ListCtrPending;
    else if (!interp.pendingMovie.IsEmpty())
        code = ListMoviePending;
    else if (AreaMovePending(interp.world))
        code = ListAreaMove;
    if (code != ListDone)
        interp.resumeStatement = &statement;
    return code;
}

} // namespace

int32_t CInterp::RunList(CObjList &list) {
    for (CNamedObject *node = list.GetHead(); node; node = node->next)
        if (const int32_t code = RunStatement(*this, *static_cast<CInterpStatement *>(node)))
            return code;
    return ListDone;
}

int32_t CInterp::ResumeList(CObjList &list, const CNamedObject *target, bool &found) {
    for (CNamedObject *node = list.GetHead(); node; node = node->next) {
        auto *statement = static_cast<CInterpStatement *>(node);
        if (found) {
            if (const int32_t code = RunStatement(*this, *statement))
                return code;
            continue;
        }
        // Before the target: a block is searched, not tested. A block that is itself the target
        // is never matched, so resuming after a first statement that is a block runs nothing.
        if (statement->Kind() == InterpStatementBlock) {
            auto *block = static_cast<CScriptHandler *>(statement);
            const int32_t code = ResumeList(block->body, target, found);
            if (found) {
                if (code)
                    return code;
                block->AfterBody(true);
            }
        } else if (statement == target) {
            found = true;
        }
    }
    return ListDone;
}

// ---- CTR blocks ----

bool CInterp::StartCtr(int32_t number, bool waitForSpeech) {
    if (!scopes[LevelChapter].ctrBlocks.FindById(number))
        return false;
    pendingCtr = number;
    resumeStatement = scopes[LevelChapter].loop.GetHead();
    ctrStartRequested = 1;
    ctrWaitsForSpeech = waitForSpeech ? 1 : 0;
    return true;
}

// ---- movies ----

void CInterp::SetPendingMovie(const char *movieName) {
    pendingMovie = movieName ? movieName : "";
    if (world && world->objMan)
        world->objMan->Lock(-1, true);
}

int32_t CInterp::EndMovie() {
    pendingMovie = "";
    if (world && world->objMan)
        world->objMan->Lock(-1, false);
    const CNamedObject *target = resumeStatement;
    resumeStatement = nullptr;
    return ResumeAfter(target);
}

// ---- handlers started by the game ----

namespace {

// The first handler of that kind naming the id in the list, its blocks' bodies searched in turn.
CScriptHandler *FindHandlerIn(CInterp &interp, CObjList &list, int32_t id, int32_t kind) {
    for (CNamedObject *node = list.GetHead(); node; node = node->next) {
        auto *statement = static_cast<CInterpStatement *>(node);
        if (statement->Kind() != InterpStatementBlock)
            continue;
        auto *block = static_cast<CScriptHandler *>(statement);
        if (block->handlerKind == kind &&
            static_cast<int32_t>(OperandWord(block->first.get(), interp, block->Level())) == id)
            return block;
        if (CScriptHandler *inner = FindHandlerIn(interp, block->body, id, kind))
            return inner;
    }
    return nullptr;
}

} // namespace

bool CInterp::StartHandler(int32_t id, int32_t kind) {
    if (kind == HandlerIf || startedHandler || ctrCursors || ctrStartRequested || !pendingMovie.IsEmpty() ||
        resumeStatement)
        return false;
    for (int32_t level = LevelChapter; level >= LevelGame; --level) {
        CInterpScope &scope = scopes[level];
        for (CObjList *list : {&scope.loop, &scope.init, &scope.exit})
            if (CScriptHandler *handler = FindHandlerIn(*this, *list, id, kind)) {
                startedHandler = handler;
                startedHandlerRunning = 0;
                handlerDone = 0;
                return true;
            }
    }
    return false;
}

int32_t CInterp::EndHandlerRun(int32_t code) {
    if (!startedHandler || code == ListCtrPending || code == ListMoviePending || code == ListAreaMove)
        return code;
    if (code == ListDone)
        startedHandler->AfterBody(true);
    startedHandler = nullptr;
    startedHandlerRunning = 0;
    handlerDone = 1;
    return code;
}

int32_t CInterp::ResumeAfter(const CNamedObject *target) {
    bool found = false;
    if (startedHandler && startedHandlerRunning)
        return EndHandlerRun(ResumeList(startedHandler->body, target, found));
    return ResumeList(scopes[LevelChapter].loop, target, found);
}

// ---- services ----

bool CInterp::StartFight(int32_t group, int32_t combat) {
    return engine && engine->StartFight(group, combat, false);
}

bool CInterp::IsCombatDone(int32_t combat) const {
    int32_t count = 0;
    return engine && engine->GetCombatState(combat, count);
}

bool CInterp::HasStoppedTurning(int32_t character) const {
    if (!engine || !engine->FindPerso(character))
        return false;
    return !(world && world->objMan && world->objMan->IsTurning(character));
}

bool CInterp::IsVoiceLineShown() const {
    return engine && engine->VoiceLine != kAdvNone;
}

// ---- listeners ----

namespace {

bool AddByKey(CObjList &list, CNamedCallback *callback) {
    if (!callback)
        return false;
    list.Insert(callback, list.FindInsertPos(callback->key));
    return true;
}

// Quest listeners get (quest, no text, side, volume code) and read their user value themselves.
// A refusal stops the walk; a callback without keep goes once it has agreed.
bool NotifyQuestListeners(CObjList &list, uint32_t quest, uint32_t side, int32_t volumeCode) {
    CNamedObject *node = list.GetHead();
    while (node) {
        auto *callback = static_cast<CNamedCallback *>(node);
        node = node->next;
        if (callback->id != -1 && static_cast<uint32_t>(callback->id) != quest)
            continue;
        if (!callback->Fire(static_cast<int32_t>(quest), nullptr, static_cast<int32_t>(side), volumeCode))
            return false;
        if (!callback->keep) {
            list.Remove(callback);
            delete callback;
        }
    }
    return true;
}

// CTR callbacks get (CTR number, no text, user value, 0); their answers do not matter.
void NotifyCtrCallbacks(CObjList &list, int32_t number) {
    CNamedObject *node = list.GetHead();
    while (node) {
        auto *callback = static_cast<CNamedCallback *>(node);
        node = node->next;
        callback->Fire(number, nullptr, callback->value, 0);
        if (!callback->keep) {
            list.Remove(callback);
            delete callback;
        }
    }
}

} // namespace

bool CInterp::AddQuestStartListener(CNamedCallback *callback) {
    return AddByKey(questStartListeners, callback);
}
bool CInterp::AddQuestEndListener(CNamedCallback *callback) {
    return AddByKey(questEndListeners, callback);
}
bool CInterp::AddCtrStartCallback(CNamedCallback *callback) {
    return AddByKey(ctrStartCallbacks, callback);
}
bool CInterp::AddCtrEndCallback(CNamedCallback *callback) {
    return AddByKey(ctrEndCallbacks, callback);
}

bool CInterp::FireQuestStart() {
    return NotifyQuestListeners(questStartListeners, quest, side, volumeCode);
}
bool CInterp::FireQuestEnd() {
    return NotifyQuestListeners(questEndListeners, quest, side, volumeCode);
}

// ---- public values ----

void CInterp::RefreshPublicValues() {
    const CInterpScope &game = scopes[LevelGame];
    for (CPublicValue &pair : publicValues)
        if (pair.index != kAdvNone && game.values && pair.index >= 0 && pair.index < game.count)
            pair.value = game.values[pair.index];
}

// ---- CTR blocks ----

namespace {

// A block that is not declared behaves as one without PROG blocks.
const CCtrBlock *FindCtrBlock(const CInterpScope &chapter, int32_t number) {
    return static_cast<const CCtrBlock *>(chapter.ctrBlocks.FindById(number));
}

// Speech only plays through the two stream channels, which exist only with sound and streaming on.
bool SpeechStreamsSilent() {
    if (!SoundStreamsEnabled)
        return true;
    for (const CSndStream *track : SoundStreams)
        if (track && track->State() == kStreamPlaying)
            return false;
    return true;
}

} // namespace

void CInterp::BeginCtr() {
    const CCtrBlock *block = FindCtrBlock(scopes[LevelChapter], pendingCtr);
    const int32_t programs = block ? block->programs.GetCount() : 0;
    ctrCursors.reset();
    ctrCursorCount = 0;
    if (programs == 0) {
        resumeStatement = nullptr;
        pendingCtr = kAdvNone;
        return;
    }
    ctrCursors = std::make_unique<CNamedObject *[]>(static_cast<size_t>(programs));
    ctrCursorCount = programs;
    int32_t i = 0;
    for (CNamedObject *node = block->programs.GetHead(); node && i < programs; node = node->next, ++i)
        ctrCursors[i] = static_cast<CCtrProg *>(node)->statements.GetHead();
    if (world && world->objMan)
        world->objMan->Lock(-1, true);
    NotifyCtrCallbacks(ctrStartCallbacks, pendingCtr);
}

bool CInterp::StepCtr() {
    const double elapsed = ReadClock();
    bool done = true;
    for (int32_t i = 0; i < ctrCursorCount; ++i) {
        CNamedObject *&cursor = ctrCursors[i];
        if (!cursor)
            continue;
        // Completion is seen one step after the last statement ran.
        done = false;
        while (cursor) {
            auto *statement = static_cast<CInterpStatement *>(cursor);
            if (statement->Kind() == InterpStatementWait) {
                if (!static_cast<CSyncWait *>(statement)->Check(*this, elapsed))
                    break;
            } else {
                // A block is only tested here: its body never runs inside a PROG block.
                statement->Execute(*this, true);
            }
            cursor = cursor->next;
        }
    }
    if (done && ctrWaitsForSpeech)
        done = !SoundIsOpen || SpeechStreamsSilent();
    return done;
}

int32_t CInterp::FinishCtr() {
    NotifyCtrCallbacks(ctrEndCallbacks, pendingCtr);
    pendingCtr = kAdvNone;
    ctrCursors.reset();
    ctrCursorCount = 0;
    if (world && world->objMan)
        world->objMan->Lock(-1, false);
    ctrFinished = 1;
    const CNamedObject *target = resumeStatement;
    resumeStatement = nullptr;
    return ResumeAfter(target);
}

// ---- the step ----

namespace {

// The chapter ended: its EXIT list, then the next chapter, or the end of the quest (its listeners
// and EXIT list, then the next quest's header), or the end of the game (its EXIT list). 1, 2, 4,
// or -1 when a part of it failed.
int32_t ChapterTransition(CInterp &interp) {
    // The ENDC that got us here must not stop the EXIT lists at their first statement.
    interp.endOfChapter = 0;
    if (interp.RunList(interp.GetScope(LevelChapter).exit) != ListDone)
        return StepFailed;
    if (interp.engine)
        interp.engine->CloseChapter();
    ++interp.chapter;
    int32_t code = StepNewChapter;
    if (static_cast<int64_t>(interp.chapter) ==
        static_cast<int64_t>(interp.firstChapter) + interp.chapterCount) {
        if (!interp.FireQuestEnd())
            return StepFailed;
        if (interp.RunList(interp.GetScope(LevelQuest).exit) != ListDone)
            return StepFailed;
        ++interp.quest;
        code = StepNewQuest;
        if (static_cast<int64_t>(interp.quest) == static_cast<int64_t>(interp.firstQuest) + interp.questCount)
            return interp.RunList(interp.GetScope(LevelGame).exit) == ListDone ? StepGameFinished
                                                                               : StepFailed;
        if (interp.LoadQuestHeader(kAdvNone, true) != 0)
            return StepFailed;
        interp.chapter = static_cast<uint32_t>(interp.firstChapter);
    }
    if (!interp.LoadChapter())
        return StepFailed;
    return code;
}

} // namespace

int32_t CInterp::Step(bool run) {
    if (!pendingMovie.IsEmpty())
        return StepMoviePending;
    if (stop)
        return StepStopped;
    int32_t code = ListDone;
    if (ctrStartRequested) {
        BeginCtr();
        ctrStartRequested = 0;
        ctrFinished = 0;
        ResetClock();
        return code;
    }
    if (ctrCursors) {
        if (StepCtr())
            code = FinishCtr();
    } else if (startedHandler) {
        // The started handler takes the LOOP's turn until its body has run.
        if (!startedHandlerRunning) {
            startedHandlerRunning = 1;
            code = EndHandlerRun(RunList(startedHandler->body));
        } else if (resumeStatement) {
            const CNamedObject *target = resumeStatement;
            resumeStatement = nullptr;
            code = ResumeAfter(target);
        }
    } else if (run) {
        if (resumeStatement) {
            const CNamedObject *target = resumeStatement;
            resumeStatement = nullptr;
            code = ResumeAfter(target);
        } else {
            code = RunList(scopes[LevelChapter].loop);
        }
    }
    if (!run && startedHandler && code == ListCtrPending) {
        // The body's CTR block plays even in a step that runs no LOOP.
        ctrWaitsForSpeech = 0;
        BeginCtr();
        code = StepRunning;
    }
    if (run) {
        RefreshPublicValues();
        switch (code) {
        case ListAreaMove:
            code = StepRunning;
            break;
        case ListCtrPending:
            ctrWaitsForSpeech = 0;
            BeginCtr();
            code = StepRunning;
            break;
        case ListStopped:
            code = StepStopped;
            break;
        case ListEndOfChapter:
            code = ChapterTransition(*this);
            if (code == StepFailed || code == StepGameFinished)
                return code;
            break;
        default:
            break;
        }
    }
    // A CTR block without programs leaves nothing to go on after: the body is over there.
    if (startedHandler && startedHandlerRunning && !ctrCursors && !resumeStatement && pendingMovie.IsEmpty())
        EndHandlerRun(ListStopped);
    ResetClock();
    return code;
}
