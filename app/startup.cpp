#include "app/startup.h"

#include "host/files.h"
#include "host/message_box.h"
#include "host/options.h"
#include "platform/display_window.h"

CTimedEvent FrameEvent;
CApplication gApplication;

namespace {
bool gShutDownDone = false;
}

bool StartUp(CApplication& application) {
    gApplication = application;
    const std::string& install = host::GetOptions().install;
    if (!install.empty() && !host::IsDirectory(install)) {
        host::ShowMessageBox("Error", "Installation folder not found: " + install, host::BoxButtons::Ok,
                             host::BoxIcon::Error);
        return false;
    }
    DisplayWindow.Open(kDisplayWidth, kDisplayHeight);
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
    if (DisplayWindow.IsActive())
        DisplayWindow.Flip();
    return 0;
}
