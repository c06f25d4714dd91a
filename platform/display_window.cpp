#include "platform/display_window.h"

#include "framework/application.h"
#include "host/display.h"
#include "host/process.h"

CDirectDrawWindow DisplayWindow;
CDirectDrawWindow* ActiveDisplayWindow = nullptr;
CTimedEvent MessagePumpEvent;

bool CDirectDrawWindow::Open(int width, int height) {
    opening = 1;
    host::GetDisplay().Open(width, height);
    ActiveDisplayWindow = this;
    if (!MessagePumpEvent.IsScheduled() && MessagePumpEvent.updateCallback.IsEmpty()) {
        MessagePumpEvent.updateCallback = CEventCallback(&DXDispatch);
        MessagePumpEvent.Start();
    }
    opening = 0;
    return true;
}

void CDirectDrawWindow::Close() {
    host::GetDisplay().Close();
    if (ActiveDisplayWindow == this)
        ActiveDisplayWindow = nullptr;
}

bool CDirectDrawWindow::IsActive() const { return host::GetDisplay().IsActive(); }

void CDirectDrawWindow::Flip() { host::GetDisplay().Flip(); }

int CDirectDrawWindow::GetWidth() const { return host::GetDisplay().Width(); }
int CDirectDrawWindow::GetHeight() const { return host::GetDisplay().Height(); }
uint16_t* CDirectDrawWindow::GetBackBuffer() { return host::GetDisplay().BackBuffer(); }

int DXDispatch(CTimedEvent&) {
    // Input comes with the input layer; here only the message queue is emptied.
    int code = 0;
    if (host::TakeQuitMessage(code)) {
        CApplication application;
        application.Exit(0);
    }
    return 0;
}
