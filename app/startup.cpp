#include "app/startup.h"

#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/installation.h"
#include "framework/input.h"
#include "framework/master_input.h"
#include "framework/save_archive.h"
#include "framework/system_process.h"
#include "framework/task_registry.h"
#include "host/message_box.h"
#include "platform/display_window.h"

CTimedEvent FrameEvent;
CApplication gApplication;

namespace {
bool gShutDownDone = false;
// Pointer motion is doubled on its way to the screen.
constexpr float kPointerSpeed = 2.0f;

CTask* AsTask(CNamedObject* node) { return static_cast<CTask*>(node); }
} // namespace

bool StartUp(CApplication& application) {
    gApplication = application;
    IsNtFamily = GetOSVersionCode() == 5 || GetOSVersionCode() == 6;
    RegisterInputCallbacks(kPointerSpeed);
    AppFolders[kFolderSystem] = "System";
    if (!LocateInstallation())
        return false;
    DisplayWindow.Open(kDisplayWidth, kDisplayHeight);
    RunTask(new CMasterInput, false, false, true);
    SaveVersion = 4;
    SaveRevision = 54;
    FrameEvent.updateCallback = CEventCallback(&FrameCallback);
    FrameEvent.Start();
    return true;
}

void ShutDown() {
    if (gShutDownDone)
        return;
    gShutDownDone = true;
    FrameEvent.Unschedule();
    MessagePumpEvent.Unschedule();
    DisplayWindow.Close();
}

void ShowRunTimeException(const std::string& text) {
    host::ShowMessageBox("Error", "Run-Time Exception:\n\n" + text, host::BoxButtons::Ok, host::BoxIcon::Error);
    ShutDown();
}

int FrameCallback(CTimedEvent&) {
    if (!DisplayWindow.IsActive()) {
        if (gTasksActivated) {
            gInputBlocked = 1;
            ActivateRegisteredTasks(false);
            gTasksActivated = 0;
        }
        return 0;
    }
    if (!gTasksActivated) {
        ActivateRegisteredTasks(true);
        gTasksActivated = 1;
        gInputBlocked = 0;
    }

    CObjList& registry = GetTaskRegistry();
    CTask* previous = nullptr;
    for (CTask* task = AsTask(registry.head); task;) {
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
        CTask* next = AsTask(linked ? task->next : (previous ? previous->next : registry.head));
        if (linked)
            previous = task;
        task = next;
    }

    CObjList& drawList = GetDrawList();
    for (CNamedObject* entry = drawList.tail; entry;) {
        CNamedObject* before = entry->previous;
        CTask* task = FindTaskById(entry->id);
        if (task && !task->hidden && !task->Draw())
            break;
        entry = before;
    }
    DisplayWindow.Flip();
    return 0;
}
