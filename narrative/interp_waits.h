#pragma once
// The waits of CTR programs. Four register a callback with the entity manager or the effects
// manager and wait for it to fire (SYNCSTATE, SYNCFX, SYNCPULSE, SYNCGOTO); two ask each step
// (SYNCFIGHT, SYNCORIENT); SYNCTIME counts script time and SYNCCOMM waits for the voice line to
// end. Operands are numbers or constants resolved at compile time, or variables read when the wait
// uses them. Main thread only.
#include "narrative/interp_statement.h"

#include <cstdint>
#include <memory>

// What a callback wait shares with the callback it registered: the callback outlives nothing it
// points to, as the wait clears this when it goes away.
using CSyncWaitLink = std::shared_ptr<class CSyncCallbackWait *>;

// A wait satisfied by a callback of the entity manager or the effects manager.
class CSyncCallbackWait : public CSyncWait {
public:
    CSyncCallbackWait(int32_t level, int32_t sourceLine) : CSyncWait(level, sourceLine) {}
    // Disarms the callback should it outlive the wait.
    ~CSyncCallbackWait() override;

    bool Check(CInterp &interp, double elapsed) override;
    // The callback fired: the next Check lets the program go on.
    void Fired();

    uint8_t registered = 0;

protected:
    // Creates and hands over the callback for `target`; false when the manager refused it.
    virtual bool Register(CInterp &interp, int32_t target) = 0;
    virtual void Unregister(int32_t target) = 0;
    // Removes a callback still registered; each kind calls it as it is destroyed.
    void Release();

    CSyncWaitLink link = std::make_shared<CSyncCallbackWait *>(this);
    class CLevelWorld *world = nullptr; // where the callback was registered
    int32_t registeredTarget = 0;       // the entity or effect it was registered on
};

// first: the entity; second: the state name (text).
class CSyncState : public CSyncCallbackWait {
public:
    using CSyncCallbackWait::CSyncCallbackWait;
    ~CSyncState() override;

    uint8_t wide = 0;  // the name is a prefix of state names
    uint8_t begin = 0; // when the state starts rather than when its animation ends

protected:
    bool Register(CInterp &interp, int32_t target) override;
    void Unregister(int32_t target) override;
};

// first: the effect id; second: the time in milliseconds (0: when the effect has finished).
class CSyncFx : public CSyncCallbackWait {
public:
    using CSyncCallbackWait::CSyncCallbackWait;
    ~CSyncFx() override;

protected:
    bool Register(CInterp &interp, int32_t target) override;
    void Unregister(int32_t target) override;
};

// first: the entity.
class CSyncPulse : public CSyncCallbackWait {
public:
    using CSyncCallbackWait::CSyncCallbackWait;
    ~CSyncPulse() override;

protected:
    bool Register(CInterp &interp, int32_t target) override;
    void Unregister(int32_t target) override;
};

// first: the entity.
class CSyncGoto : public CSyncCallbackWait {
public:
    using CSyncCallbackWait::CSyncCallbackWait;
    ~CSyncGoto() override;

protected:
    bool Register(CInterp &interp, int32_t target) override;
    void Unregister(int32_t target) override;
};

// first: the seconds.
class CSyncTime : public CSyncWait {
public:
    using CSyncWait::CSyncWait;
    bool Check(CInterp &interp, double elapsed) override;

    double accumulated = -1.0; // -1: not started
};

// first: the combat.
class CSyncFight : public CSyncWait {
public:
    using CSyncWait::CSyncWait;
    bool Check(CInterp &interp, double elapsed) override;
};

// first: the character.
class CSyncOrient : public CSyncWait {
public:
    using CSyncWait::CSyncWait;
    bool Check(CInterp &interp, double elapsed) override;
};

class CSyncComm : public CSyncWait {
public:
    using CSyncWait::CSyncWait;
    bool Check(CInterp &interp, double elapsed) override;

    uint8_t started = 0;
};
