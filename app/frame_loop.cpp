#include "app/data_medium.h"
#include "app/launch.h"
#include "app/pictures.h"
#include "app/startup.h"
#include "framework/errors.h"
#include "framework/task_registry.h"
#include "platform/display_window.h"

#include <utility>

namespace {

const char *const kCouldNotStart =
    "The game could not start with the data of this installation: the program ends.";

// Ends the program, which has no front end to go back to, telling why the game did not go on: the
// disc the player did not insert, or else the installation's data.
[[noreturn]] void EndWithoutAGame(int32_t refusedDisc) {
    if (refusedDisc > 0)
        ThrowError("Disc %d was not inserted: the game was given up, and the program ends.",
                   int(refusedDisc));
    ThrowError("%s", kCouldNotStart);
}

CTask *AsTask(CNamedObject *node) {
    return static_cast<CTask *>(node);
}

// The launch flow and the game task, when none exists and the game task can be built.
void StartGameIfNone() {
    if (!CreateGameTask || FindTask("Game"))
        return;
    LaunchResults results;
    results.voicesVolume = 100;
    results.moviesVolume = 100;
    if (!LaunchGame(results)) {
        FrameEvent.Unschedule();
        gApplication.Exit(0);
    }
    const bool dataFailed = std::exchange(GameDataFailed, false);
    // The prologue's end counts a disc refused at its quest's start among the data that failed: the
    // disc is named then.
    const int32_t refusedDisc = std::exchange(GameDiscRefused, 0);
    if (dataFailed && !results.fromFrontEnd)
        EndWithoutAGame(refusedDisc);
    if (!PromptForDataCd())
        return;
    CTask *game = CreateGameTask(results);
    if (!game)
        return;
    if (RunTask(game, false, false, false)) {
        GameStartedOnce = true;
        FadeOutScreen();
    } else {
        delete game;
        // The task has told why it could not start. Without a front end the next frame would build
        // the same game from the same data and fail again, for ever: the program ends instead.
        if (!results.fromFrontEnd)
            EndWithoutAGame(std::exchange(GameDiscRefused, 0));
    }
}

void RunPass() {
    CObjList &registry = GetTaskRegistry();
    CTask *previous = nullptr;
    for (CTask *task = AsTask(registry.head); task;) {
        int code = task->paused ? 1 : task->Run();
        if (code == 0)
            break;
        if (code == -1)
            QuitApplication();
        if (code == 2) {
            RemoveTask(task);
            delete task;
            task = AsTask(previous ? previous->next : registry.head);
            continue;
        }
        // A task may have taken itself out during its run; go on after the one before it.
        bool linked = task->previous || task->next || registry.head == task;
        CTask *next = AsTask(linked ? task->next : (previous ? previous->next : registry.head));
        if (linked)
            previous = task;
        task = next;
    }
}

} // namespace

int OnFrame(CTimedEvent &) {
    if (!DisplayWindow.IsActive()) {
        if (gTasksActivated) {
            gInputBlocked = 1;
            ActivateRegisteredTasks(false);
            if (CheckDataCd(nullptr))
                SetDataMediumReady(false);
            gTasksActivated = 0;
        }
        return 0;
    }
    StartGameIfNone();
    if (!gTasksActivated) {
        ActivateRegisteredTasks(true);
        gTasksActivated = 1;
        gInputBlocked = 0;
        // Only what changed while away is mounted again (a disc put in or taken out).
        MountDataMedium();
    }
    RunPass();
    DrawRegisteredTasks();
    DisplayWindow.Flip();
    return 0;
}
