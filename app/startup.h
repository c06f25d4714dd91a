#pragma once
// Start-up, shut-down and the frame of the application: the targets of the application hooks.
// Main thread only.
#include "framework/application.h"
#include "framework/scheduler.h"

#include <string>

// The start hook's target: true when the game may run its main loop; false only when the player
// cancelled the request for the data CD. Every other failure ends the process inside it.
bool AppStart(CApplication &application);
// The exit hook's target: takes down what start-up brought up, whatever part of it ran. Only the
// first call after a start-up does the work.
void AppExit();
// The error hook's target: shows "Run-Time Exception:\n\n" + text (Windows-1252, like every engine
// message) in the "Error" box, then AppExit.
void ShowRunTimeException(const std::string &text);
// Update callback of the frame event: activation, the run pass, the draw pass and the flip.
int OnFrame(CTimedEvent &event);

// Start-up and shut-down steps.
void CreateStandardTasks();
void StartVoicesCopy();
// "LogoC" and "LogoD" at the [Sound] "Movies" volume, then "LogoD0", "LogoD1", ... at 100 while
// [Sound] "Movies" reads 0, ending at the first numbered movie that does not exist.
void PlayLogoMovies();
// Removes and deletes the task "Game" when there is one.
void RemoveGameTask();

// The frame event: endless, period 0; started at the end of start-up.
extern CTimedEvent FrameEvent;
// The application object kept by start-up, for the later ends of the process.
extern CApplication gApplication;
// AppStart completed; cleared by AppExit.
extern bool StartupDone;

// Referenced by the program's main so that the hooks' static registration is linked in.
extern bool gAppCallbacksRegistered;

// The window title and the message of a display that cannot be used.
extern const char kAppTitle[];         // "Tamber's Oath"
extern const char kDisplayErrorText[]; // "Could not initialize display:\nApplication aborted..."
// The single-instance mark.
extern const char kInstanceName[]; // "_TAMBER_OATH_"
// The exit code of a start refused because another copy runs (EX_TEMPFAIL: try again later).
constexpr int kExitAnotherCopy = 75;
// The version and revision every save header carries.
constexpr uint32_t kSaveVersion = 4;
constexpr uint32_t kSaveRevision = 54;
