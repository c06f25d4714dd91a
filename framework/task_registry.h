#pragma once
// The task registry (running non-modal tasks by run priority), the draw list (by draw order) and
// the modal runner. Main thread only; a modal loop does not step the scheduler.
#include "framework/named_object.h"
#include "framework/task.h"

#include <climits>
#include <cstdint>

// The registry: non-modal tasks, highest run priority first, equal priorities in start order.
CObjList &GetTaskRegistry();
// Draw entries (plain named objects: the task's name, its id, key = draw order), highest key
// first; drawing walks it from the tail. The list owns its entries.
CObjList &GetDrawList();
// Running modal tasks in start order; the last one is the modal top.
CObjList &GetModalStack();

// 1 once the tasks were told that the display is usable (shared with the frame callback).
extern uint8_t gTasksActivated;
// 1 while the display is not usable: the input dispatch then swallows every event.
extern uint8_t gInputBlocked;

// Registers, initialises and starts the task. Non-modal: true when started, false when Init
// refused (the task is taken out again, not deleted). Modal: runs the task's own loop until it
// sets `ended` and returns its result byte; the caller then owns the task. With quitOnFailure,
// an Init refusal quits the application with exit code 1.
int RunTask(CTask *task, bool background, bool modal, bool quitOnFailure);
// Takes the task out of the registry and deletes its draw entry (the task is not deleted).
void RemoveTask(CTask *task);
// Moves the task's draw entry to the new order (after entries of equal order); returns the old
// one. The task's own drawOrder field keeps its value.
int32_t SetTaskDrawOrder(CTask *task, int32_t drawOrder);
// Registered tasks by id, or by whole name ignoring case, after the given task (or from the head).
CTask *FindTaskById(int32_t id, const CTask *after = nullptr);
CTask *FindTask(const char *name, const CTask *after = nullptr);
// The same search by id in the modal stack.
CTask *FindModalTask(int32_t id, const CTask *after = nullptr);
// The modal top, or null.
CTask *GetModalTop();

// The nested loop of a modal task: run, draw, flip and message pump until the modal top ends.
uint8_t RunModalLoop();

// The draw order of the first modal task: the registered tasks below it make the picture that
// modal screens run over.
constexpr int32_t kFirstModalDrawOrder = 1000;
// The main frame's drawing: the registered tasks whose entry's draw order is below `limit`, from
// the lowest order up; hidden tasks are passed over and a Draw that answers false ends it.
void DrawRegisteredTasks(int32_t limit = INT32_MAX);

// Unschedules the frame event and ends the application with exit code 1.
[[noreturn]] void QuitApplication();

// Calls Activate on every registered task (only those without the background byte when
// `nonBackgroundOnly`, only background ones when `backgroundOnly`).
void ActivateRegisteredTasks(bool active, bool nonBackgroundOnly = false, bool backgroundOnly = false);

struct CScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};
// The pointer position kept by the input state.
void GetMousePos(CScreenPoint &point);
// Forward to the task "Mouse" (which start-up creates); nothing when it does not exist.
void SetMouseCursor(int32_t cursorId);
void SetMouseBusy(bool busy);

// For tests: forgets every registered, drawn and modal task (without deleting them), the
// activation and the input block, and restarts the automatic ids.
void ResetTasksForTests();
// The automatic-id counter (starts at 20; the next automatic id is the first free one above it).
int32_t NextAutomaticTaskId();
