// The eight waits of CTR programs, their callbacks, and their compilation.
#include "narrative/interp_waits.h"

#include "app/anim_callback.h"
#include "app/named_callback.h"
#include "entities/objman.h"
#include "fx/fx_effet.h"
#include "narrative/interp.h"
#include "narrative/narrative_parser.h"
#include "world/level_world.h"

namespace {

// Compiles the sync statements of CTR programs into wait objects and tells the interpreter,
// through Check, when a program may go on. CompileWait builds a wait with its operands, which
// Check evaluates as it arms, polls or counts. In a callback wait, one Check registers a callback
// with the manager of the current world, the callback sets done through the shared link, and the
// next Check returns true. Taking that result clears done, so the same wait object can serve
// again.
constexpr int32_t kStateCallbackId = 100;
constexpr int32_t kFxCallbackId = 100;
// Pulse and goto waits share this id and are told apart by the manager's separate add and remove
// calls. A remove call must pass the id its callback was built with.
constexpr int32_t kSyncCallbackId = 500;

int32_t Value(CInterpOperand *operand, CInterp &interp, int32_t level) {
    return operand ? operand->Evaluate(interp, level).number : kAdvNone;
}

ObjMan *Manager(CLevelWorld *world) {
    return world ? world->objMan : nullptr;
}

// The callbacks reach their wait only through the shared link, which the wait clears as it dies.
void Notify(const CSyncWaitLink &link) {
    // The callback owns a share of the slot, so the slot can still be read after the wait is gone;
    // it then holds null and nothing is notified.
    if (link && *link)
        (*link)->Fired();
}

class CSyncAnimCallback : public CAnimCallback {
public:
    CSyncAnimCallback(CSyncWaitLink waitLink, const char *state, uint8_t prefixFlag, uint8_t startFlag)
        : CAnimCallback(kStateCallbackId, state, 0, nullptr, 0, prefixFlag, startFlag),
          link(std::move(waitLink)) {}
    void Fire(int32_t, const char *, int32_t) override { Notify(link); }

    CSyncWaitLink link;
};

class CSyncFxCallback : public CFXCallback {
public:
    CSyncFxCallback(CSyncWaitLink waitLink, int32_t fxId, double threshold)
        : CFXCallback(kFxCallbackId, 0, fxId, threshold, 0), link(std::move(waitLink)) {
        SetName("FX Callback");
    }
    bool Fire(int32_t, const char *, int32_t, int32_t) override {
        Notify(link);
        return true;
    }

    CSyncWaitLink link;
};

class CSyncNamedCallback : public CNamedCallback {
public:
    CSyncNamedCallback(CSyncWaitLink waitLink, const char *name)
        : CNamedCallback(name, kSyncCallbackId, 0, nullptr, 0), link(std::move(waitLink)) {}
    bool Fire(int32_t, const char *, int32_t, int32_t) override {
        Notify(link);
        return true;
    }

    CSyncWaitLink link;
};

} // namespace

// ---- callback waits ----

CSyncCallbackWait::~CSyncCallbackWait() {
    *link = nullptr;
}

// Called from the destructor of each concrete wait, since in the base destructor the derived part
// is gone and the pure virtual Unregister could no longer be reached. Does nothing once the
// callback has fired.
void CSyncCallbackWait::Release() {
    if (registered && !done && Manager(world))
        Unregister(registeredTarget);
    registered = 0;
}

// With registered cleared, Release does not try to remove a callback that has already fired, and
// Check can arm a new one once done has been taken.
void CSyncCallbackWait::Fired() {
    registered = 0;
    done = 1;
}

// Needs at least two calls: one arms the callback, and one after the firing returns true. A
// refused registration leaves registered at 0, so the next Check evaluates the operand again and
// retries while the program stays blocked.
bool CSyncCallbackWait::Check(CInterp &interp, double) {
    if (done) {
        done = 0;
        return true;
    }
    if (!registered) {
        const int32_t target = Value(first.get(), interp, Level());
        if (Manager(interp.world) && Register(interp, target)) {
            registered = 1;
            // Release has no interpreter at hand, and a variable operand may have changed since,
            // so the world and target used for the registration are kept for the removal.
            world = interp.world;
            registeredTarget = target;
        }
    }
    return false;
}

CSyncState::~CSyncState() {
    Release();
}

// Once accepted, the callback belongs to the manager; if refused, it is still owned here and must
// be deleted. The wait keeps no pointer to it and removes it later by id and target.
bool CSyncState::Register(CInterp &interp, int32_t target) {
    const char *state = second ? second->text.Text() : nullptr;
    auto *callback = new CSyncAnimCallback(link, state, wide, begin);
    if (Manager(interp.world)->AddAnimCallback(callback, target))
        return true;
    delete callback;
    return false;
}

void CSyncState::Unregister(int32_t target) {
    Manager(world)->RemoveAnimCallback(kStateCallbackId, target);
}

CSyncFx::~CSyncFx() {
    Release();
}

bool CSyncFx::Register(CInterp &interp, int32_t target) {
    const int32_t milliseconds = Value(second.get(), interp, Level());
    // The callback takes seconds: 1500 ms gives 1.5. Zero becomes -1.0, which asks for the end of
    // the effect instead of a time.
    const double threshold = milliseconds == 0 ? -1.0 : milliseconds * 0.001;
    auto *callback = new CSyncFxCallback(link, target, threshold);
    if (Manager(interp.world)->AddFXCallback(callback))
        return true;
    delete callback;
    return false;
}

void CSyncFx::Unregister(int32_t target) {
    Manager(world)->RemoveFXCallback(kFxCallbackId, target);
}

CSyncPulse::~CSyncPulse() {
    Release();
}

bool CSyncPulse::Register(CInterp &interp, int32_t target) {
    auto *callback = new CSyncNamedCallback(link, "Sync");
    if (Manager(interp.world)->AddPulseCallback(callback, target))
        return true;
    delete callback;
    return false;
}

void CSyncPulse::Unregister(int32_t target) {
    Manager(world)->RemovePulseCallback(kSyncCallbackId, target);
}

CSyncGoto::~CSyncGoto() {
    Release();
}

bool CSyncGoto::Register(CInterp &interp, int32_t target) {
    auto *callback = new CSyncNamedCallback(link, "Goto");
    if (Manager(interp.world)->AddGotoCallback(callback, target))
        return true;
    delete callback;
    return false;
}

void CSyncGoto::Unregister(int32_t target) {
    Manager(world)->RemoveGotoCallback(kSyncCallbackId, target);
}

// ---- polled and timed waits ----

bool CSyncTime::Check(CInterp &interp, double elapsed) {
    // Putting accumulated back to -1.0 along with done makes a later run count from the start.
    if (done) {
        done = 0;
        accumulated = -1.0;
        return true;
    }
    // The step that reaches the wait does not count.
    if (accumulated == -1.0) {
        accumulated = 0.0;
        return false;
    }
    accumulated += elapsed;
    const uint32_t seconds = static_cast<uint32_t>(Value(first.get(), interp, Level()));
    // Fractions are cut off, so 1.9 does not satisfy 2 seconds. With 2 seconds and steps of 0.5,
    // the first Check starts the count, the fifth reaches 2.0 and sets done, and the sixth returns
    // true.
    if (accumulated >= 0.0 && static_cast<uint32_t>(accumulated) >= seconds)
        done = 1;
    return false;
}

bool CSyncFight::Check(CInterp &interp, double) {
    if (done) {
        done = 0;
        return true;
    }
    // A satisfied wait stays done: the next run of its CTR block passes it at once.
    done = interp.IsCombatDone(Value(first.get(), interp, Level())) ? 1 : 0;
    return done != 0;
}

bool CSyncOrient::Check(CInterp &interp, double) {
    if (done) {
        done = 0;
        return true;
    }
    // As in CSyncFight, a true answer is returned in the same step, and done stays set for the
    // next Check to take without asking again.
    done = interp.HasStoppedTurning(Value(first.get(), interp, Level())) ? 1 : 0;
    return done != 0;
}

// Needs at least three calls: the first only marks the start without looking at the voice line, a
// later one finds no line shown and sets done, and the one after returns true and resets both
// flags.
bool CSyncComm::Check(CInterp &interp, double) {
    if (done) {
        done = 0;
        started = 0;
        return true;
    }
    if (!started)
        started = 1;
    else if (!interp.IsVoiceLineShown())
        done = 1;
    return false;
}

// ---- compilation ----

namespace {

// A wait's operand: a variable stays a variable, read when the wait uses it; anything else is
// resolved now (a number, a constant's value; none when the name is unknown).
std::unique_ptr<CInterpOperand> WaitOperand(CInterp &interp, int32_t level, const CScriptOperand *operand) {
    if (!operand)
        return std::make_unique<CInterpOperand>(InterpNumber, kAdvNone);
    const char *written = operand->Kind() == OperandName ? operand->Text() : nullptr;
    if (written && written[0] == '$') {
        int32_t index = 0;
        // A '$' name that FindVariable does not know falls through and is resolved below, once,
        // like the other operands.
        if (interp.FindVariable(written + 1, level, index))
            return std::make_unique<CInterpOperand>(InterpVariable, index);
    }
    int32_t value = kAdvNone;
    const char *text = nullptr;
    interp.ResolveOperand(operand, level, value, &text);
    if (operand->Kind() == OperandText)
        return std::make_unique<CInterpOperand>(InterpText, 0, text);
    return std::make_unique<CInterpOperand>(InterpNumber, value);
}

} // namespace

bool CInterp::CompileWait(CNarrativeParser &, int32_t level, CScriptStatement &parsed, CObjList &output) {
    std::unique_ptr<CSyncWait> wait;
    const int32_t line = parsed.line;
    switch (parsed.Kind()) {
    case StatementSyncState: {
        auto state = std::make_unique<CSyncState>(level, line);
        state->wide = (parsed.flags & 1) ? 1 : 0;
        state->begin = static_cast<CSyncStateStatement &>(parsed).begin;
        wait = std::move(state);
        break;
    }
    case StatementSyncFx:
        wait = std::make_unique<CSyncFx>(level, line);
        break;
    case StatementSyncTime:
        wait = std::make_unique<CSyncTime>(level, line);
        break;
    case StatementSyncPulse:
        wait = std::make_unique<CSyncPulse>(level, line);
        break;
    case StatementSyncFight:
        wait = std::make_unique<CSyncFight>(level, line);
        break;
    case StatementSyncGoto:
        wait = std::make_unique<CSyncGoto>(level, line);
        break;
    case StatementSyncOrient:
        wait = std::make_unique<CSyncOrient>(level, line);
        break;
    case StatementSyncComm:
        wait = std::make_unique<CSyncComm>(level, line);
        break;
    default:
        return true;
    }
    // SYNCCOMM has no operand, and its Check reads none. For the other waits an operand missing
    // from the statement still yields an object holding kAdvNone.
    if (parsed.Kind() != StatementSyncComm)
        wait->first = WaitOperand(*this, level, parsed.first.get());
    if (parsed.Kind() == StatementSyncState || parsed.Kind() == StatementSyncFx)
        wait->second = WaitOperand(*this, level, parsed.second.get());
    output.Insert(wait.release());
    return true;
}
