#pragma once
// The base of every scheduled piece of the application, and the listener through which each task
// receives keyboard and mouse events. Main thread only.
#include "framework/named_object.h"

#include <cstdint>

class CTask;

// The node a task embeds in the global listener chain. Its key is the task's run priority; the
// chain runs from the highest key, equal keys in creation order.
class CInputListener : public CNamedObject {
public:
    CInputListener(const char *name, int32_t id, int32_t key, CTask *owner);
    ~CInputListener() override;

    // kind 1: key released, otherwise pressed. True when the task consumed the event.
    virtual bool OnKey(int32_t kind, int32_t key, int32_t character, uint32_t flags);
    // type 2 left, 3 right, 4 middle button, 5 pointer moved; kind 1 released, 2 pressed.
    virtual bool OnMouse(int32_t type, int32_t kind, int32_t x, int32_t y, uint32_t flags);

    uint8_t enabled = 0;
    CTask *owner;

private:
    // enabled, no modal task or a background task or the modal top, input not blocked.
    bool PassesGate() const;
};

// A task's name, id and key (its run priority) are those of the named object. RunTask registers
// and initialises it; until then it is only linked into the listener chain.
class CTask : public CNamedObject {
public:
    // An id of -1 takes the next automatic id: the first one from 21 up that no registered task has.
    CTask(const char *name, int32_t id, int32_t runPriority, int32_t drawOrder);
    // Unlinks the listener. The task must already be out of the registry (RemoveTask).
    ~CTask() override;

    // False refuses the start.
    virtual bool Init() = 0;
    // 0 ends the runs of this pass, -1 quits the application, 2 (main loop) removes the task; any
    // other value goes on.
    virtual int Run() = 0;
    // False stops the drawing of this frame.
    virtual bool Draw() = 0;
    // The input slots return true when they consumed the event.
    virtual bool OnKeyUp(int32_t key, int32_t character, uint32_t flags) { return false; }
    virtual bool OnKeyDown(int32_t key, int32_t character, uint32_t flags) { return false; }
    virtual bool OnLButtonDown(int32_t x, int32_t y, uint32_t flags) { return false; }
    virtual bool OnMButtonDown(int32_t x, int32_t y, uint32_t flags) { return false; }
    virtual bool OnRButtonDown(int32_t x, int32_t y, uint32_t flags) { return false; }
    virtual bool OnLButtonUp(int32_t x, int32_t y, uint32_t flags) { return false; }
    virtual bool OnMButtonUp(int32_t x, int32_t y, uint32_t flags) { return false; }
    virtual bool OnRButtonUp(int32_t x, int32_t y, uint32_t flags) { return false; }
    virtual bool OnMouseMove(int32_t x, int32_t y, uint32_t flags) { return false; }
    virtual bool Activate(bool active) { return false; }

    uint8_t paused = 0;
    uint8_t hidden = 0;
    uint8_t background = 0; // keeps running, active and listening while a modal task runs
    uint8_t ended = 0;      // set by a modal task to end its loop, after `result`
    uint8_t result = 0;
    uint8_t modalTop = 0;
    CInputListener listener;
    int32_t drawOrder; // lower draws first
    int32_t inputBlockCount = 0;
    uint8_t inModalLoop = 0;
};

// The global listener chain. It does not own its listeners.
CObjList &GetListenerChain();
