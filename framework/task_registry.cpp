/*
 * Starts, steps, draws and removes tasks. RunTask registers a task for its Init, then either
 * leaves it registered with a draw entry or moves it to the modal stack and runs the nested loop
 * until it ends. Draw entries are plain nodes tied to their tasks by id alone, so drawing looks
 * each task up again. gTasksActivated and gInputBlocked record whether the tasks have been told
 * that the display is usable. Task callbacks may change the lists, which is why the walks take
 * care over how they find the next node.
 */
#include "framework/task_registry.h"

#include "app/data_medium.h"
#include "app/startup.h"
#include "framework/str.h"
#include "platform/display_window.h"
#include "platform/input_state.h"
#include "ui/mouse.h"

uint8_t gTasksActivated = 0;
uint8_t gInputBlocked = 0;

namespace {
constexpr int32_t kFirstModalDrawKey = kFirstModalDrawOrder;

CNamedObject *FindDrawEntry(const CTask *task) {
    return GetDrawList().FindById(task->id);
}

void InsertByKey(CObjList &list, CNamedObject *node) {
    list.Insert(node, list.FindInsertPos(node->key));
}

CTask *AsTask(CNamedObject *node) {
    return static_cast<CTask *>(node);
}

// The registered task whose listener would come next after `task` ran: its successor when it is
// still linked, else the one after the remembered previous task.
CTask *NextAfterRun(CTask *task, CTask *previous) {
    CObjList &registry = GetTaskRegistry();
    // A task that was removed during its own run has no neighbours, but neither has a lone
    // registered one, hence the head test. With A, B and C registered, if B removes itself the
    // walk goes on from A's successor, C; if A does so as the first, it goes on from the new head.
    bool linked = task->previous || task->next || registry.head == task;
    if (linked)
        return AsTask(task->next);
    return AsTask(previous ? previous->next : registry.head);
}
} // namespace

CTask *GetModalTop() {
    return AsTask(GetModalStack().tail);
}

void QuitApplication() {
    FrameEvent.Unschedule();
    gApplication.Exit(1);
}

void ActivateRegisteredTasks(bool active, bool nonBackgroundOnly, bool backgroundOnly) {
    CTask *previous = nullptr;
    for (CTask *task = AsTask(GetTaskRegistry().head); task;) {
        if ((!nonBackgroundOnly || !task->background) && (!backgroundOnly || task->background))
            task->Activate(active);
        CTask *next = NextAfterRun(task, previous);
        previous = task;
        task = next;
    }
}

int RunTask(CTask *task, bool background, bool modal, bool quitOnFailure) {
    CObjList &registry = GetTaskRegistry();
    // Registered before Init, so the task can already be found by id or name while it initialises.
    InsertByKey(registry, task);
    // A modal task belongs to its caller from the start: when the program ends during its Init,
    // the caller deletes it, and the exit hook must not find it registered. A non-modal one stays
    // for the exit hook to delete.
    bool started = false;
    try {
        started = task->Init();
        if (!started && quitOnFailure) {
            if (modal)
                RemoveTask(task);
            QuitApplication();
        }
    } catch (...) {
        if (modal)
            RemoveTask(task);
        throw;
    }
    // Reached after a refusal only without quitOnFailure, since QuitApplication does not return.
    if (!started) {
        RemoveTask(task);
        return 0;
    }
    // Set after Init, so it overrides whatever Init stored there.
    task->background = background ? 1 : 0;
    // The entry is made after Init, so Init can still change `drawOrder`.
    auto *entry = new CNamedObject(task->name, task->id, task->drawOrder);
    CObjList &drawList = GetDrawList();
    if (!modal) {
        InsertByKey(drawList, entry);
        task->listener.enabled = 1;
        return 1;
    }

    // The new entry is not in the draw list yet, so this call cannot delete it. From here on the
    // task is stepped as the modal top, not as a registered task.
    RemoveTask(task);
    CObjList &stack = GetModalStack();
    if (stack.count == 0) {
        // Only the first modal task silences the non-background tasks; a nested one just suspends
        // the modal top below it.
        ActivateRegisteredTasks(false, true);
        entry->key = kFirstModalDrawKey;
    } else {
        CTask *top = GetModalTop();
        top->Activate(false);
        top->modalTop = 0;
        CNamedObject *topEntry = FindDrawEntry(top);
        // Each nested modal task draws over the one below: the first entry has key 1000, the
        // second 1001. Without an entry for the old top the key is 1000 again.
        entry->key = (topEntry ? topEntry->key : kFirstModalDrawKey - 1) + 1;
    }
    InsertByKey(drawList, entry);
    task->modalTop = 1;
    task->ended = 0;
    stack.Insert(task);
    task->inModalLoop = 1;
    task->listener.enabled = 1;

    // Also when a fatal error leaves the loop: a modal screen is often a local of its caller, and a
    // stack still naming it would hand the destroyed screen to whoever ends the program.
    auto leave = [&] {
        task->inModalLoop = 0;
        task->listener.enabled = 0;
        stack.Remove(task);
        task->modalTop = 0;
        if (CNamedObject *own = FindDrawEntry(task)) {
            drawList.Remove(own);
            delete own;
        }
        // The task has left the stack by now, so a count of 0 means that the outermost modal task
        // ended and the registered tasks wake up. Otherwise only the modal task below is resumed.
        if (stack.count == 0) {
            ActivateRegisteredTasks(true, true);
        } else {
            CTask *top = GetModalTop();
            top->Activate(true);
            top->modalTop = 1;
        }
    };
    uint8_t result = 0;
    try {
        result = RunModalLoop();
    } catch (...) {
        leave();
        throw;
    }
    // Must come after the loop has returned, because the loop reads the result from the task while
    // it is still on the stack.
    leave();
    return result;
}

void RemoveTask(CTask *task) {
    GetTaskRegistry().Remove(task);
    if (CNamedObject *entry = FindDrawEntry(task)) {
        GetDrawList().Remove(entry);
        delete entry;
    }
}

int32_t SetTaskDrawOrder(CTask *task, int32_t drawOrder) {
    CObjList &drawList = GetDrawList();
    CNamedObject *entry = FindDrawEntry(task);
    if (!entry)
        return task->drawOrder;
    int32_t old = entry->key;
    if (old != drawOrder) {
        // The list is sorted by key, so the entry is taken out before its key changes and then
        // inserted at its new place.
        drawList.Remove(entry);
        entry->key = drawOrder;
        InsertByKey(drawList, entry);
    }
    return old;
}

CTask *FindTaskById(int32_t id, const CTask *after) {
    return AsTask(GetTaskRegistry().FindById(id, after));
}

CTask *FindTask(const char *name, const CTask *after) {
    return AsTask(GetTaskRegistry().FindByName(name, after, true, true));
}

CTask *FindModalTask(int32_t id, const CTask *after) {
    return AsTask(GetModalStack().FindById(id, after));
}

uint8_t RunModalLoop() {
    // The top is fetched again on each pass, since the stack can change while tasks run. A modal
    // task started from inside a Run has its own nested call of this loop and is off the stack
    // when that call returns.
    for (CTask *top = GetModalTop(); top && !top->ended; top = GetModalTop()) {
        if (DisplayWindow.IsActive()) {
            if (!gTasksActivated) {
                // Only background tasks and the modal top are woken; the other registered tasks
                // stay inactive until the last modal task ends.
                ActivateRegisteredTasks(true, false, true);
                top->Activate(true);
                gTasksActivated = 1;
                gInputBlocked = 0;
                // Only what changed while away is mounted again (a disc put in or taken out).
                MountDataMedium();
            }
            CTask *previous = nullptr;
            for (CTask *task = AsTask(GetTaskRegistry().head); task;) {
                if (task->background && !task->paused) {
                    int code = task->Run();
                    if (code == -1)
                        QuitApplication();
                    // A 0 ends only the background runs of this pass; the modal top still runs and
                    // the frame is still drawn.
                    if (code == 0)
                        break;
                }
                CTask *next = NextAfterRun(task, previous);
                previous = task;
                task = next;
            }
            if (top->Run() == -1)
                QuitApplication();
            CObjList &drawList = GetDrawList();
            for (CNamedObject *entry = drawList.tail; entry;) {
                // Read before Draw, which may remove the entry.
                CNamedObject *before = entry->previous;
                // Modal tasks are not in the registry, so the modal top and the stack are searched
                // before it.
                CTask *task = entry->id == top->id ? top : FindModalTask(entry->id);
                if (!task)
                    task = FindTaskById(entry->id);
                if (task && !task->hidden && !task->Draw())
                    break;
                entry = before;
            }
            DisplayWindow.Flip();
        } else if (gTasksActivated) {
            // This branch runs once per loss of the display, because gTasksActivated is cleared at
            // its end. Input is blocked before any task is told.
            gInputBlocked = 1;
            ActivateRegisteredTasks(false, false, true);
            top->Activate(false);
            if (CheckDataCd(nullptr))
                SetDataMediumReady(false);
            gTasksActivated = 0;
        }
        // Pumped on both paths, so messages are still handled while the display is not active.
        if (MessagePumpEvent.updateCallback)
            MessagePumpEvent.updateCallback.Call(MessagePumpEvent);
    }
    // An ended task is still on the stack here, which makes its result readable; an empty stack
    // gives 0.
    CTask *top = GetModalTop();
    return top ? top->result : 0;
}

void DrawRegisteredTasks(int32_t limit) {
    CObjList &drawList = GetDrawList();
    // Keys rise from the tail towards the head, so the first one at or above the limit ends the
    // walk: with a limit of 1000, key 999 is drawn and 1000 is not. Entries of modal tasks find no
    // registered task and are skipped.
    for (CNamedObject *entry = drawList.tail; entry && entry->key < limit;) {
        CNamedObject *before = entry->previous;
        CTask *task = FindTaskById(entry->id);
        if (task && !task->hidden && !task->Draw())
            break;
        entry = before;
    }
}

void GetMousePos(CScreenPoint &point) {
    point.x = MouseX;
    point.y = MouseY;
}

void SetMouseCursor(int32_t cursorId) {
    // The cast gives null both when no such task is registered and when a task of that name has
    // another type.
    if (auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse")))
        mouse->SetCursor(cursorId);
}

void SetMouseBusy(bool busy) {
    if (auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse")))
        mouse->SetBusy(busy);
}
