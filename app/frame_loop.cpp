#include "app/data_medium.h"
#include "app/launch.h"
#include "app/pictures.h"
#include "app/startup.h"
#include "framework/errors.h"
#include "framework/task_registry.h"
#include "platform/display_window.h"

#include <cstdio>
#include <utility>

namespace {

const char *const kCouldNotStart =
    "The game could not start with the data of this installation: the program ends.";

// Ends the program, which has no front end to go back to, when the game cannot start with the
// installation's data.
[[noreturn]] void EndWithoutAGame() {
    ThrowError("%s", kCouldNotStart);
}

// Ends the program when the player gave up at a disc question and there is no front end to go
// back to. The player's own choice is no error: one line names the disc, no error box is shown,
// and the code tells it from a failure.
[[noreturn]] void EndGivenUp(int32_t disc) {
    std::fprintf(stderr, "tamboath: disc %d was not inserted: the game was given up, and the program ends\n",
                 int(disc));
    std::fflush(stderr);
    FrameEvent.Unschedule();
    gApplication.Exit(kExitDiscRefused);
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
    // A disc refused at the game task's question (at its start, or at a quest's start) comes before
    // the data that failed for it: the disc is named then.
    const int32_t refusedDisc = std::exchange(GameDiscRefused, 0);
    if (!results.fromFrontEnd) {
        if (refusedDisc > 0)
            EndGivenUp(refusedDisc);
        if (dataFailed)
            EndWithoutAGame();
    }
    if (!PromptForDataCd()) {
        // With the front end the player chooses again; without it the next frame would ask again at
        // once, for ever.
        if (!results.fromFrontEnd)
            EndGivenUp(1);
        return;
    }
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
        if (!results.fromFrontEnd) {
            if (const int32_t disc = std::exchange(GameDiscRefused, 0))
                EndGivenUp(disc);
            EndWithoutAGame();
        }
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
