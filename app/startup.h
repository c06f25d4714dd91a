#pragma once
// Start-up, shut-down and the frame of the application: the targets of the application hooks.
#include "framework/application.h"
#include "framework/scheduler.h"

#include <string>

// The start hook's target: true when the game may run; false after it has shown why it cannot.
bool StartUp(CApplication& application);
// The exit hook's target. Safe to call more than once; only the first call does the work.
void ShutDown();
// The error hook's target: shows "Run-Time Exception:\n\n" + text, then shuts down.
void ShowRunTimeException(const std::string& text);
// Update callback of the frame event: runs, draws and flips one frame.
int FrameCallback(CTimedEvent& event);

// The frame event: endless, period 0; started at the end of start-up.
extern CTimedEvent FrameEvent;
// The application object kept by start-up, for framework code that ends the process.
extern CApplication gApplication;

// Referenced by the program's main so that the hooks' static registration is linked in.
extern bool gAppCallbacksRegistered;

// The display size the game opens.
constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;
